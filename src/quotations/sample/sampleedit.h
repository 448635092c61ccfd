#pragma once
// `TfrmSample` ("寄样管理", "寄样管理--(只读)"): one sample dispatch — the header of `sample`
// (through the view `vw_sample`), its lines in `sampledetails`, each line's making sheet in
// `dayang` (one per sample number and item number) and the follow-up rows with attached files
// (page "样品跟踪", `priceatch` rows of category "样品"). One window, modeless, above the main
// window; the list page's New and Edit show it on their sample.
//
// Everything stays in memory until the save, which writes in one transaction the header, the
// lines, the sheets (a sheet goes only when no line of the sample holds its item any more, and
// follows a line whose item changed: samplelogic.h planSheets) and the follow-up rows. A failed
// save names the part, keeps the window and every edit. Closing asks "确认退出吗？" and saves.
// Deleting removes the header, lines, sheets and follow-up rows of this sample in one
// transaction.
//
// The rights are the editor's own snapshot of "寄样管理" taken when it opens. An approved sample,
// one outside the modify scope or without the modify right reads only (CheckSp); approving
// needs `ypsp`, withdrawing is the approver's own.
#include "data/engine/dataset.h"
#include "lists/documenteditor.h"
#include "quotations/followup/attachwindow.h"
#include "quotations/sample/kind.h"
#include "quotations/sample/samplelogic.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QTabWidget;

namespace kv {
namespace forms {
class Form;
class LineGrid;
}
namespace lists {
struct RecordRequest;
struct PrintRequest;
}
}

namespace kv::quotations {

class FollowUpPage;
class TfrmDayang;

class TfrmSample : public lists::DocumentEditor {
    Q_OBJECT
    friend struct lists::EditorAccess;
public:
    // Shows the editor on sample `r.key`; the one open window shows it when it is open already.
    static TfrmSample *open(const lists::RecordRequest &r);
    static TfrmSample *instance();

    const lists::DocumentKind &documentKind() const override { return sampleSpec(); }
    QString number() const;

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void addLine();
    void deleteLine(bool ask = true);
    void deleteSample();
    bool approveSample();
    bool withdrawSample();
    void importLines();
    // The catalogue update of the sample's lines (its window when installed).
    void updateCatalogue();
    void searchItem();
    // The making sheet of the current line ("打样要求": "请先输入公司货号" without an item).
    TfrmDayang *openSheet(bool modal = true);
    void openReference(int kind); // 0 contract, 1 quotation, 2 invoice
    void openDestinations();
    void openSources();
    void pickParty(bool customer);
    bool printEnvelope();
    bool preview();
    bool mailNotice();
    bool exportWord();
    bool designTemplate();

    int printOption() const;
    void setPrintOption(int option);

    forms::Form *form() const { return form_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QTabWidget *pages() const { return pages_; }
    QComboBox *optionBox() const { return optionBox_; }
    QLabel *stateLabel() const { return stateLabel_; }
    Dataset *sheets() const { return sheets_; }
    Dataset *notes() const { return notes_; }
    FollowUpPage *followUps() const { return followUps_; }
    // The sheet row of an item (found without case), made pending with the line's item,
    // customer item, order and kind when it has none; false when no row could be made.
    bool locateSheet(bool create);
    // The destinations the header offers (read again after the destination dialog).
    Dataset *destinations() const { return destinations_; }

    bool showRecord(const QString &key) override;
    bool isDirty() const override;

    // The mail's recipients are asked for when the partner has none stored (tests answer).
    static void setAddressHook(std::function<QString(const QString &who)> hook);

protected:
    bool approvalSwitch() const override { return true; }
    void applyReadOnly(bool readOnly) override;
    void onActivate() override;
    void prepareSave() override;
    QList<GroupWrite> recordWrites() override;
    void discardRecord() override;
    void afterSave() override;
    std::optional<QString> closeQuestion() const override { return QStringLiteral("确认退出吗？"); }

private:
    explicit TfrmSample(QWidget *parent, Dataset *list);
    void build();
    void buildToolBar();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildLines(QWidget *parent);
    QWidget *buildTracking(QWidget *parent);
    void loaded();
    bool outputAllowed(SampleCommand command);
    lists::PrintRequest printRequest() const;
    bool runOutput(SampleCommand command);
    AttachmentOpener attachmentOpener();

    Dataset *sample_ = nullptr;
    Dataset *lines_ = nullptr;
    Dataset *sheets_ = nullptr;       // the making sheets of this sample
    Dataset *notes_ = nullptr;        // the follow-up rows of this sample
    Dataset *destinations_ = nullptr; // `SampleTo`
    Dataset *sources_ = nullptr;      // `samplefrom` of category "样品"
    Dataset *parties_ = nullptr;      // customers, factories and couriers the header offers
    forms::Form *form_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    FollowUpPage *followUps_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QComboBox *optionBox_ = nullptr;
    QLabel *stateLabel_ = nullptr;
    QString loadedKey_;
    // Item numbers of stored lines deleted since the last save: their sheets go with the save
    // when no other line holds the item.
    QStringList deletedItems_;
};

} // namespace kv::quotations
