#pragma once
// `TfrmCommodityEdit` ("商品资料编辑"): one commodity of the catalogue with the rows that hang
// on it — five pictures and the technical standard (`photo`), quantity price tiers (`minqty`),
// suppliers' prices (`othersupplier`) — on the pages "商品资料", "包装及供货商价格" and
// "技术标准", the five price histories ("以往价格情况", historypage.h) and the material lines
// with the cost sheet ("商品成本核算", costpage.h). The data sheet's outputs and the print
// options are in comprint.h.
//
// The record buffer is the main data module's `adodtstCommodity` with `adoMinqty` and
// `adoOtherSupplier`, and the technical standard held by its pane until the save: all of it is
// written in one transaction by "存盘" and by closing with "保存". Pictures are written at once
// by their commands. The editor steps through the commodity page's list ("第一条记录" …
// "最后一条记录"), asking to save, discard or stay when the record shown has unsaved changes.
//
// One window at a time: the page's Edit opens it modally, the number dialog modeless.
#include "forms/deferredpages.h"
#include "forms/editorbase.h"
#include "forms/lookupsearch.h"
#include "forms/picktarget.h"
#include "masterdata/commodity/commoditylogic.h"

#include <QPointer>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace kv {
class Dataset;
namespace forms {
class Form;
class LineGrid;
}
namespace picture {
class PicturePane;
}
namespace rtf {
class RichTextEditor;
}
}

namespace kv::commodity {

class CostPage;
class HistoryPages;
struct DataSheetContext;

class TfrmCommodityEdit : public forms::EditorBase {
    Q_OBJECT
public:
    enum class Move { First, Prior, Next, Last };

    // Shows commodity `code` (loaded by its key into the main data module's datasets). An open
    // editor showing another commodity is closed first (it asks about unsaved changes and
    // refuses to go when the user stays). `list` is the page list that navigation steps through
    // and that is brought up to date after a save; `modal` blocks the other windows while the
    // editor is open (the page's Edit) without blocking the caller.
    static TfrmCommodityEdit *open(QWidget *parent, const QString &code, Dataset *list, bool modal);
    static TfrmCommodityEdit *instance();

    QString code() const { return loadedKey_; }

    // ---- commands (also for the tests) --------------------------------------------------------
    // Navigation through the page list; false when the user stayed or there is nowhere to go.
    bool navigate(Move move);
    void lockRecord();
    void unlockRecord();
    void deleteCommodity();
    // Pictures 1 to 5: insert from a file (written at once), delete, enlarge.
    bool insertPicture(int slot, const QString &file);
    void deletePicture(int slot);
    void enlargePicture(int slot);
    // Quantity price tiers.
    void addTier();
    void deleteTier();
    // Dictionaries and pickers of the main and packing pages.
    void pickCategory(int level); // 0 大类 … 3 细类
    void pickHsCode();
    void pickColour();
    void pickSource();
    void findSupplier();
    void showSupplier();
    void clearBuyer();
    void pickPacking();
    void setPriceCodes();
    // "输入供货商价格": TfrmOtherSupplier over this commodity's rows.
    void enterSupplierPrices();
    // "计算所有商品的集装箱装箱数": the container text of the record shown.
    void recalculateContainer();
    // The user chose another measurement system in "度量制度".
    void chooseMeasurement(const QString &metric);
    // Supplier e-mail and web address of the current supplier row.
    void mailSupplier();
    void visitSupplierSite();
    // Material lines of the cost sheet (guarded) and the material list onto the current line.
    void addMaterial();
    void deleteMaterial();
    void pickMaterial();
    // The price summary of the commodity shown.
    void loadSummary();
    // What the data sheet's outputs and the print options need of the editor.
    DataSheetContext outputContext();

    // ---- what the tests look at ---------------------------------------------------------------
    // The pages after "商品资料" are built when they first show; asking for one of their parts
    // builds its page now.
    QTabWidget *pages() const { return pages_; }
    forms::Form *form() const { return form_; }
    forms::Form *packingForm() const { return needPage(packingPage_) ? packingForm_ : nullptr; }
    forms::LineGrid *tiersGrid() const { return tiersGrid_; }
    forms::LineGrid *suppliersGrid() const { return needPage(packingPage_) ? suppliersGrid_ : nullptr; }
    rtf::RichTextEditor *techPane() const { return needPage(techPage_) ? techPane_ : nullptr; }
    picture::PicturePane *picturePane(int slot) const;
    CostPage *costPage() const { return needPage(costPageIndex_) ? costPage_ : nullptr; }
    HistoryPages *historyPages() const { return needPage(historyPage_) ? histories_ : nullptr; }
    bool pageBuilt(int page) const { return pageBuilds_.built(page); }
    QString summaryText(int index) const; // 0 最高价, 1 最低价, 2 平均价, 3 最新价
    QString unitCaption(const QString &which) const; // "weight", "length", "volume"
    QComboBox *mainSupplierBox() const;
    bool isDirty() const override;

protected:
    bool decideReadOnly() const override;
    void applyReadOnly(bool readOnly) override;
    std::optional<QString> validate() const override;
    QList<GroupWrite> recordWrites() override;
    void discardRecord() override;
    bool reloadRecord() override;
    bool mendConflict() override;
    // The refund rate that the HS codes spread while the window was in the background shows.
    void onActivate() override;
    QString saveErrorText(const QString &failedPart, const DbError &err) const override;
    std::optional<QString> closeQuestion() const override { return QStringLiteral("确认退出吗？"); }
    void prepareSave() override;
    void afterSave() override;
    void changeEvent(QEvent *event) override;

private:
    TfrmCommodityEdit(QWidget *parent, Dataset *list);
    void buildToolBar();
    QWidget *buildMainPage();
    QWidget *buildPackingPage(QWidget *parent);
    QWidget *buildTechPage(QWidget *parent);
    void addLatePages();
    QWidget *needPage(int page) const { return pageBuilds_.need(page); }
    // The controls of a page just built follow the record, the read-only state and the sight.
    void newPageBuilt();
    bool loadRecord(const QString &code);
    void showRecord();
    void loadPictures();
    void loadTech();
    void reloadCategoryLists();
    void reloadMainSupplierList();
    void reloadOwnList(Dataset *list, const QString &field, forms::Form *form);
    void applyPriceVisibility();
    // The navigation buttons for the list's current row, and whether a tool-bar command is on.
    NavigationButtons navigation(int *row, int *count, bool *more) const;
    NavigationButtons navigation() const;
    bool commandOn(Command command) const;
    void updateNavigation();
    bool commandAllowed();
    std::optional<QString> commandGuard() const;
    EditorState state() const;
    bool stageTech(DbError *err);
    void storeTechNow();
    void pageChanged(int index);
    forms::PickTargetPtr guardedTarget(forms::PickTargetPtr target);

    Dataset *commodity_ = nullptr;
    Dataset *photo_ = nullptr;
    Dataset *tiers_ = nullptr;
    Dataset *suppliers_ = nullptr;
    Dataset *goods_ = nullptr;
    Dataset *costs_ = nullptr;
    // The window's own lists: the customers within the reference scope (typed), the sources, the four
    // category levels (each by the record's category of the level above).
    forms::LookupSource buyers_;
    Dataset *sources_ = nullptr;
    Dataset *categories_[4] = {};
    forms::Form *form_ = nullptr;
    forms::Form *packingForm_ = nullptr;
    forms::Form *textForm_ = nullptr;
    QTabWidget *pages_ = nullptr;
    forms::LineGrid *tiersGrid_ = nullptr;
    forms::LineGrid *suppliersGrid_ = nullptr;
    rtf::RichTextEditor *techPane_ = nullptr;
    picture::PicturePane *pictures_[5] = {};
    QList<QToolButton *> pictureButtons_;
    QGroupBox *summaryBox_ = nullptr;
    QLineEdit *summaryEdits_[4] = {};
    CostPage *costPage_ = nullptr;
    HistoryPages *histories_ = nullptr;
    QGroupBox *tiersBox_ = nullptr;
    QToolButton *supplierPricesButton_ = nullptr;
    QToolButton *containerButton_ = nullptr;
    QLabel *positionLabel_ = nullptr;
    QList<QAction *> costCommands_; // the cost page's commands, made with the window
    // The packing, technical standard, history and cost pages, built when first shown.
    mutable forms::DeferredPages pageBuilds_;
    int packingPage_ = -1, techPage_ = -1, historyPage_ = -1, costPageIndex_ = -1;
    QString loadedKey_;
    QString shownMetric_;
    QString categoryParents_[3];
    PriceVisibility prices_;
};

// Registers the editor for the commodity page (module code 1): Edit and a double click open it

} // namespace kv::commodity
