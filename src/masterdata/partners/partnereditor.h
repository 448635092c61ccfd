#pragma once
// What the customer, supplier and service-provider editors share: the partner row of the main
// data module with the satellites that every kind has (activities, finished activities,
// opportunities, contacts, bank row, complaints), the main panel's common controls, the grids
// of those satellites, the tool bar and the grid menus, the read-only state by the rights
// snapshot of the editor's own item, the close checks, the delete command and the single
// window per kind.
//
// Every kind has the lock commands ("锁定记录", "解除锁定"), written at once.
//
// The commands are declared (forms::CommandSpec) with their ids (PartnerCommand): their
// enabled states follow the read-only state, the lock and the page shown; tests and the grid
// menus address them by id, commandAction(int(PartnerCommand::Lock)).
//
// A kind's editor adds its own parts and pages, says on which pages "增加一行" and "删除一行"
// work (rowDataset) and what they do there (addRow, deleteRow), and extends applyReadOnly.
#include "data/engine/dataset.h"
#include "forms/deferredpages.h"
#include "forms/deferredreads.h"
#include "forms/editorbase.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "masterdata/partners/partnerlogic.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QVBoxLayout;
class QRadioButton;
class QTabWidget;
class QToolBar;

namespace kv::partners {

// The commands of the partner editors; a kind has those its tool bar declares (保存 the
// customer's, 显示图片 the supplier's).
enum class PartnerCommand {
    DeletePartner, // "删除客户" / "删除供应商" / "删除服务商"
    AddRow,        // "增加一行" on the pages that take rows
    DeleteRow,     // "删除一行"
    Panel,         // "显示/隐藏…资料"
    Lock,          // "锁定"
    Unlock,        // "解锁"
    EditRecord,    // "编辑记录" (the contacts' menu, Ctrl+E)
    ShowPicture,   // "显示图片"
    Print,         // "打印"
    Save,          // "保存"
    Close,         // "关闭"
};

class PartnerEditor : public forms::EditorBase {
    Q_OBJECT
public:
    QString custId() const { return loadedKey_; }
    PartnerKind kind() const { return kind_; }

    QTabWidget *pages() const { return pages_; }
    forms::Form *form() const { return form_; }
    // A grid by name; a grid page not shown yet is built now.
    forms::LineGrid *grid(const QString &name) const;
    void showPage(int index);

    // Commands (also for the tests): "增加一行", "删除一行" of the current page, "编辑记录" of a
    // contact, and the delete command of the partner.
    virtual void addRow();
    virtual void deleteRow();
    virtual void editRecord();
    void editContact();
    void deletePartner();
    // "锁定记录" and "解除锁定": the partner's `lock` is written at once, in one transaction
    // with the record (as approval is), so that every other user finds it locked; unlocking
    // is for levels 0 and 1 only.
    void lockRecord();
    void unlockRecord();

protected:
    // `stateTitle` is the editable caption of the activation ("客户管理"); the read-only caption
    // adds "(只读)".
    PartnerEditor(PartnerKind kind, const QString &rightsItem, const QString &title, const QString &stateTitle,
                  QWidget *parent, Dataset *list);

    // Loads the partner into the main data module's partner dataset (unless it holds it
    // already); false after a message when it cannot.
    static bool loadPartner(QWidget *parent, const QString &custId, const QString &title);
    // The one window of a kind: the open one when it shows the wanted partner, else the open
    // one is closed (a refusal keeps it) and a new one is made on the loaded partner.
    // `sameMode` adds to "shows the same partner" what else must match (the customer's mode).
    template <class T, class Make>
    static T *openSingle(QPointer<T> &slot, QWidget *parent, const QString &custId, const QString &title,
                         Make make, bool sameMode = true)
    {
        if (slot) {
            if (sameMode && slot->custId().compare(custId.trimmed(), Qt::CaseInsensitive) == 0) {
                slot->show();
                slot->raise();
                slot->activateWindow();
                return slot;
            }
            if (!slot->close())
                return slot;
        }
        // The partner editors of every kind work on the one partner dataset: another kind's
        // open window settles its changes and closes first.
        if (!closeOtherPartnerEditors(slot))
            return nullptr;
        if (!loadPartner(parent, custId, title))
            return nullptr;
        slot = make();
        slot->show();
        slot->refreshState();
        return slot;
    }

    static bool closeOtherPartnerEditors(QWidget *except);

    // ---- building -------------------------------------------------------------------------------
    // A read-only query of the window's own on the partner's connection.
    Dataset *ownQuery(const char *name, const QString &sql);
    // A writable query of the window's own on the partner's connection (batch).
    Dataset *ownPart(const char *name, const BoundQuery &query, const QString &table);
    // Opens a history query with its bound values; a failure is shown.
    void openQuery(Dataset *d, const BoundQuery &q);
    // Money columns of a history query shown as "#,0.00".
    static void formatMoney(Dataset *d);
    // The tool bar with its common commands: delete partner, add and delete a row, show or
    // hide the data panel, lock and unlock; `own` adds the kind's commands before 关闭.
    void buildToolBar(const QString &deleteText, const QString &deleteTip, const QString &panelText,
                      const QList<forms::CommandSpec> &own = {});
    // The window's layout: the data panel above the pages; `buildPanel` fills the panel.
    void buildLayout(const std::function<void(QWidget *)> &buildPanel);
    // The country choice ("常用国家", "全部国家") beside the main panel.
    QWidget *countryChoice(QWidget *host);
    void loadCountries(bool all);
    // A grid page; `editable` grids follow the read-only state, the others stay read-only.
    // The grid is built when its page first shows (or grid() asks for it), and `ready` then
    // runs on it (its menus and signals); its rows are the dataset's whether it is built or not.
    void addGridPage(const QString &caption, const QString &name, Dataset *ds, const QList<forms::LineColumn> &columns,
                     bool editable, std::function<void(forms::LineGrid *)> ready = {});
    // The menu of the satellite grids: "增加记录" (Ctrl+A), "删除记录" (Ctrl+L) and, where
    // `withEdit`, "编辑记录".
    void addRowMenu(forms::LineGrid *grid, bool withEdit);
    // The bank page (with the VAT data of suppliers and providers, or the bill-of-lading data
    // and special requirements of customers).
    QWidget *buildBankPage(bool vat);
    // A form over the partner row or a satellite whose controls follow the read-only state.
    forms::Form *switchedForm(Dataset *ds);

    // The main panel: the form over the partner row (three label-control pairs a row) and, at
    // its right, the country choice; the returned column takes the kind's own controls.
    QVBoxLayout *buildMainForm(QWidget *host, const QList<forms::FieldSpec> &fields);
    // Field specs shared by the main panels, in their order on the panel:
    // 编号, 性质, 分类 (`fenlei`), 名称, 细分类 (`xifeng`); the kind lists of 分类 and 细分类, and
    // whether 性质 and 分类 stay as they are.
    QList<forms::FieldSpec> identityFields(const QStringList &fenlei, const QStringList &xifeng, bool fixedKind);
    // 简称 (after the kind's names), 地址, 国家, 国家中文名, 邮政编码, 我方联系人, 部门, 状态.
    QList<forms::FieldSpec> placeFields();
    // 负责人, 职务 (`withPosition`), 电话, 传真, 移动电话, MSN, SKYPE, 电子邮件, 网址, 经营商品.
    QList<forms::FieldSpec> contactFields(bool withPosition);
    // 类型 and 来源 (`withTypeAndSource`), 年营业额, 建立日期.
    QList<forms::FieldSpec> businessFields(bool withTypeAndSource);
    forms::FieldSpec notesField(const QString &caption, forms::Control control, int span);

    // The shared satellite columns.
    static QList<forms::LineColumn> activityColumns();
    static QList<forms::LineColumn> finishedColumns();
    static QList<forms::LineColumn> opportunityColumns();
    static QList<forms::LineColumn> contactColumns();
    // The quotation lines of a customer, or (`inquiry`) the inquiry lines of a supplier.
    static QList<forms::LineColumn> priceHistoryColumns(bool inquiry);
    // The contract lines of a customer (with the purchase price), or (`supplier`) of a
    // supplier (with the factory's item number).
    static QList<forms::LineColumn> contractHistoryColumns(bool supplier);
    // Complaints; `partyCaption` names the complaint's other party and `partyKind` the partner
    // list its picker shows.
    QList<forms::LineColumn> complaintColumns(const QString &partyCaption, const QString &partyKind);

    // ---- commands ---------------------------------------------------------------------------------
    // "打印": with the export right, the print options over the named grids (caption, grid
    // name), `initial` chosen at start; else "您没有打印的权限。".
    void printGrids(const QString &dialogName, const QList<QPair<QString, QString>> &grids, int initial);
    // Opens a phrase dictionary that writes into a field of the partner.
    void pickPhrase(const QString &picker, const QString &field, const QVariantMap &options);
    // Appends a satellite row of the partner; activities and opportunities start open.
    void appendSatellite(Dataset *d);
    // Deletes the current row of a satellite after the guard (and `question` when given).
    void deleteCurrent(Dataset *d, const QString &question = {});
    // The dataset that "增加一行"/"删除一行" work on for a page (nullptr: none).
    virtual Dataset *rowDataset(int page) const = 0;
    // Whether "增加一行" works on a page (by default where a row dataset is).
    virtual bool addsOn(int page) const { return rowDataset(page) != nullptr; }
    virtual bool deletesOn(int page) const { return rowDataset(page) != nullptr; }
    // Whether "编辑记录" shows on a page (the contacts page).
    virtual bool editsOn(int page) const;
    virtual void pageChanged(int index);
    // A history page's rows are read when they are first needed (its page shown, or the
    // dataset asked for through history()), not when the window opens.
    void deferHistory(int page, Dataset *d, std::function<void()> open);
    // A deferred history's dataset, its rows read now if they were not yet.
    Dataset *history(Dataset *d) const;
    // Brings the commands in line with the page and the state.
    void updateRowCommands();
    int currentPage() const;

    // ---- state ------------------------------------------------------------------------------------
    bool locked() const;
    virtual bool viewMode() const { return false; }
    EditorState state() const;
    std::optional<bool> readOnlyOverride() const override;
    bool decideReadOnly() const override;
    void applyReadOnly(bool readOnly) override;
    std::optional<QString> closeChecks() const override;
    QList<GroupWrite> recordWrites() override;
    void afterSave() override;
    void beforeClose() override;
    void refreshList();

    PartnerKind kind_;
    QString stateTitle_;
    QPointer<Dataset> list_;
    QString loadedKey_;
    Dataset *customer_ = nullptr;
    Dataset *activity_ = nullptr, *finished_ = nullptr, *opportunity_ = nullptr, *contactor_ = nullptr;
    Dataset *bank_ = nullptr, *complaint_ = nullptr;
    Dataset *countries_ = nullptr, *types_ = nullptr, *sources_ = nullptr;
    Dataset *partnerNames_ = nullptr; // every partner's number and name (the complaints' party)
    forms::Form *form_ = nullptr;
    forms::Form *bankForm_ = nullptr;
    forms::DeferredReads histories_; // the histories not read yet
    QList<forms::Form *> switchedForms_;
    QTabWidget *pages_ = nullptr;
    int bankPage_ = -1;
    QHash<QString, forms::LineGrid *> grids_;
    // Pages built when they first show (the grid pages, a customer's default marks) and the
    // page of each grid page, by grid name.
    forms::DeferredPages pageBuilds_;
    QHash<QString, int> gridPages_;
    QWidget *dataPanel_ = nullptr;
    QRadioButton *commonCountries_ = nullptr, *allCountries_ = nullptr;
};

} // namespace kv::partners
