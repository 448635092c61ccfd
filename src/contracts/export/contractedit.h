#pragma once
// `TfrmContractEdit` ("合同管理"): one export contract, import contract or proforma invoice —
// the header of `contract`, its lines in `cdetails` with their side rows and its attachments
// in `priceatch` — with approval, review and the cost figures. One window at a time,
// modeless.
//
// The window edits the main data module's datasets (adodtstContract, adodtstCdetails,
// adodtstPriceattch), whose field rules compute the lines and the header's estimate. Every
// edit stays in memory until the save, which writes the header, the lines (the default
// delivery filled in), the side rows of deleted lines, the attachments and what the rules
// queued, then gives new lines their own line number, in one transaction
// (TdtmdlBusiness::recordWrites). Approval and withdrawal write the record at once.
// Deleting removes the contract with every side row in one transaction and closes the window.
//
// The record's `cntr_type` decides its kind (kind.h), whatever page opened it.
#include "contracts/export/contractlogic.h"
#include "contracts/order/linesides.h"
#include "data/engine/dataset.h"
#include "lists/documenteditor.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"

#include <QPointer>

class QLabel;
class QTabWidget;
class QToolButton;

namespace kv {
namespace forms {
class Form;
}
namespace lists {
struct RecordRequest;
}
}

namespace kv::contracts {

class TfrmContractEdit : public lists::DocumentEditor {
    Q_OBJECT
public:
    // Shows the editor on the contract `r.key` (loaded into the data module); the one open
    // window shows it when it is already open. `r.list` is the page list that finds the
    // contract again after a save.
    static TfrmContractEdit *open(const lists::RecordRequest &r);
    static TfrmContractEdit *instance();

    // The kind of the record shown (by its `cntr_type`).
    const lists::DocumentKind &kind() const;
    const lists::DocumentKind &documentKind() const override { return kind(); }
    QString number() const;

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void addLine();
    void insertLine();
    void copyLine();
    void deleteLine();
    void undoDelete();
    void sortLines();
    void deleteContract();
    bool approveContract();
    void review();
    void withdrawReview();
    void pickCustomer();
    void pickPort(bool loading);
    void pickClause(const QString &category);
    void pickExecution();
    void pickHsCode();
    void importFromCatalogue();
    // "制作要求": the production requirements of the current line.
    void openRequirements();
    void showCustomer();
    void mailCustomer();
    // CalculateCost from the lines held (display only while read-only).
    void CalculateCost();

    forms::Form *form() const { return form_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QTabWidget *pages() const { return pages_; }
    QToolButton *reviewButton() const { return reviewButton_; }
    QToolButton *withdrawReviewButton() const { return withdrawReviewButton_; }
    // Ids of the stored lines deleted since the last save (their side rows go with the save).
    QList<QVariant> deletedLineIds() const { return deletedLines_ + removedLines_; }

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
    explicit TfrmContractEdit(QWidget *parent, Dataset *list);
    bool loadRecord(const QString &key);
    void build();
    void buildToolBar();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildLines(QWidget *parent);
    QWidget *buildAttachments(QWidget *parent);
    void loaded();
    void headerChanged();
    void loadCustomer();
    void applyColumns();
    void applyMetric();
    void applyReview();

    Dataset *contract_ = nullptr;
    Dataset *lines_ = nullptr;
    Dataset *attachments_ = nullptr;
    Dataset *customers_ = nullptr; // the customers (or suppliers) the header offers
    Dataset *card_ = nullptr;      // the header's partner: tel, fax, e-mail, state, address
    forms::Form *form_ = nullptr;
    forms::Form *cardForm_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    forms::LineGrid *attachmentGrid_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QLabel *stateLabel_ = nullptr;
    QToolButton *reviewButton_ = nullptr;
    QToolButton *withdrawReviewButton_ = nullptr;
    // Stored lines deleted since the last save: hidden until the save removes them, so that
    // "撤消删除" brings back exactly these; then removed, their side rows deleted by the save.
    QList<QVariant> deletedLines_;
    QList<QVariant> removedLines_;
    void hideDeletedLines();
    void showNewLine(bool added, const DbError &err);
    // Opens a picker by name with the command's check on its target.
    void pickThrough(ContractCommand command, const QString &picker, forms::PickTargetPtr target, const QVariantMap &params = {});
    void removeDeletedLines();
    QString shownKey_, shownCustomer_, shownMetric_;
    bool deletingContract_ = false; // the close after a delete asks nothing
    // The lines' requirements, plans, sizes and order assortments, written by the save.
    LineSideRows *sides_ = nullptr;
};

} // namespace kv::contracts
