#pragma once
// `TfrmPurchaseEdit` ("合同编辑"): one purchase contract with a factory, sales contract or
// processing contract — the header of `contract`, its lines in `cdetails` with the export
// line each serves, its processing materials in `jiagong` and its follow-up rows in
// `priceatch` — with approval, review, generated shipping marks and the cost per export
// dollar. One window at a time, modeless.
//
// The window edits the main data module's datasets (adodtstContract, adodtstCdetails,
// adodtstJiagong, adodtstPriceattch; adoCkPrice gives the export prices), which the export
// contract editor edits too: opening one settles and closes the other first. Every edit
// stays in memory until the save, which — while the contract may be changed — computes the
// cost per export dollar, fills the default delivery, gives every line its marks and the
// link stamp, then writes header, lines, materials, follow-ups, the side rows of deleted
// lines, the freeing of the export lines they served and what the rules queued, in one
// transaction (TdtmdlBusiness::recordWrites). Approval writes the record the same way.
// Deleting removes the contract with every side row and frees its export lines in one
// transaction and closes the window.
//
// The record's `cntr_type` decides its kind (kind.h), whatever page opened it.
#include "contracts/purchase/purchaselogic.h"
#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "lists/documenteditor.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace kv {
namespace forms {
class Form;
}
namespace lists {
struct RecordRequest;
}
namespace quotations {
class FollowUpPage;
}
}

namespace kv::contracts {

class TfrmPurchaseEdit : public lists::DocumentEditor {
    Q_OBJECT
public:
    // Shows the editor on the contract `r.key` (loaded into the data module); the one open
    // window shows it when it is already open. `r.list` is the page list that finds the
    // contract again after a save.
    static TfrmPurchaseEdit *open(const lists::RecordRequest &r);
    static TfrmPurchaseEdit *instance();

    const lists::DocumentKind &kind() const;
    const lists::DocumentKind &documentKind() const override { return kind(); }
    QString number() const;

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void addRow();      // on the page shown: a line, a material or a follow-up note
    void addLine();
    void insertLine();
    void copyLine();
    void deleteRow();   // on the page shown
    void deleteLine();
    void undoDelete();
    void sortLines();
    void deleteContract();
    bool approveContract();
    void review();
    void withdrawReview();
    void pickPartner();
    void pickClause(const QString &category, const QString &field);
    void pickExecution();
    void pickHsCode();
    void importFromCatalogue();
    void mailPartner();
    void linkExportLines();
    void applyRateBox();
    void showMarks();
    void showStandard();
    void deleteDuplicatePictures();
    void openCostForecast();
    // CalculateCost from the lines held (display only while read-only).
    void CalculateCost();

    forms::Form *form() const { return form_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    forms::LineGrid *materialGrid() const { return materialGrid_; }
    QTabWidget *pages() const { return pages_; }
    quotations::FollowUpPage *followUpPage() const { return followUpPage_; }
    QLineEdit *rateBox() const { return rateBox_; }
    QLabel *costLabel() const { return costLabel_; }
    QToolButton *reviewButton() const { return reviewButton_; }
    QToolButton *withdrawReviewButton() const { return withdrawReviewButton_; }
    QList<QVariant> deletedLineIds() const;

    bool showRecord(const QString &key) override;
    bool isDirty() const override;

protected:
    QString readOnlyText() const override;
    void applyReadOnly(bool readOnly) override;
    std::optional<QString> closeChecks() const override;
    void onActivate() override;
    void prepareSave() override;
    QList<GroupWrite> recordWrites() override;
    void discardRecord() override;
    void afterSave() override;

private:
    explicit TfrmPurchaseEdit(QWidget *parent, Dataset *list);
    void build();
    void buildToolBar();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildLines(QWidget *parent);
    QWidget *buildMaterials(QWidget *parent);
    bool loadFollowUps();
    void loaded();
    void headerChanged();
    void loadPartner();
    void applyKind();
    void applyColumns();
    void applyMetric();
    void applyReview();
    void pageChanged(int index);
    void showNewLine(bool added, const DbError &err);
    void linesShownChanged();
    void removeDeletedLines();
    void openMarks();
    MarkSets markSets() const;
    // Opens a picker by name with the command's check on its target.
    void pickThrough(PurchaseCommand command, const QString &picker, forms::PickTargetPtr target, const QVariantMap &params = {});

    Dataset *contract_ = nullptr;
    Dataset *lines_ = nullptr;
    Dataset *materials_ = nullptr;
    Dataset *followUps_ = nullptr;      // the contract's follow-up notes (priceatch, "合同"), its own
    Dataset *exportLines_ = nullptr; // adoCkPrice: the lines of the export contract named in wxht
    Dataset *marks_[4] = {};         // adoCntrmark1 .. adoCntrMark4
    Dataset *partners_ = nullptr;    // the factories (or buyers) the header offers
    Dataset *card_ = nullptr;        // the header's partner: tel, fax, e-mail, state, address
    forms::Form *form_ = nullptr;
    forms::Form *cardForm_ = nullptr;
    forms::Form *lineTop_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    forms::LineGrid *materialGrid_ = nullptr;
    quotations::FollowUpPage *followUpPage_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QLabel *stateLabel_ = nullptr;
    QLabel *costLabel_ = nullptr;
    QLineEdit *rateBox_ = nullptr;
    QToolButton *reviewButton_ = nullptr;
    QToolButton *withdrawReviewButton_ = nullptr;
    // Stored lines deleted since the last save: hidden until the save removes them, so that
    // "撤消删除" brings back exactly these; then removed, their side rows deleted and their
    // export lines freed by the save.
    LineDeletions deletions_;
    QList<DeletedLine> removedLines_;
    QString shownKey_, shownPartner_, shownMetric_, shownLink_;
    bool deletingContract_ = false; // the close after a delete asks nothing
};

} // namespace kv::contracts
