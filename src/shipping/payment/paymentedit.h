#pragma once
// TfrmPayment ("收付款登记"): the receipts and payments register over the rows its opener
// hands it. The list page's New and Edit open the one modeless window on a dataset of its
// own (a new row of the person, or the page's row read by its bound id); the shipping
// document's payments page opens a modal window on the document's payment rows. It never
// reads or writes other rows.
//
// "保存" and closing write the window's rows in one transaction (paymentlogic.h): rows it
// added that never got a direction are left out, and closing locks the rows it added or
// changed. A failed write names the rows, rolls back and keeps the window open.
#include "data/engine/dataset.h"
#include "data/rights.h"
#include "lists/documenteditor.h"
#include "shipping/payment/paymentlogic.h"

#include <QPointer>

class QAbstractButton;
class QComboBox;

namespace kv::forms {
class Form;
}

namespace kv::shipping {

// The record a register's rows belong to when it is opened from that record (the shipping
// document): its department and salesman decide the scope of the access test, and a record
// shown read-only (reviewed, outside the person's scope) opens the register read-only.
struct PaymentOwner {
    forms::RecordFacts facts;
    bool readOnly = false;
};

class TfrmPayment : public lists::DocumentEditor {
    Q_OBJECT
public:
    // The list page: New (a new row) or Edit (the page's row), one shared modeless window.
    static TfrmPayment *openFromPage(const lists::RecordRequest &request);
    // The shipping document's payments: its rows, positioned as handed, a modal window with
    // the opener's rights.
    static TfrmPayment *openOnRows(Dataset *rows, const ItemRights &rights, QWidget *parent,
                                   const std::optional<PaymentOwner> &owner = std::nullopt);
    // The shared window of the list page, or nullptr.
    static TfrmPayment *pageWindow();

    Dataset *rows() const { return rows_; }
    forms::Form *form() const { return form_; }
    QAbstractButton *kindButton() const;
    QComboBox *kindBox() const;

    // The commands.
    void addRow();       // "新增"
    void deleteRow();    // "删除"
    void unlockRow();    // "解除锁定"
    // Leaving the kind box (always false: only a kind that changed acts), the kind button.
    void changeKind(bool always = true);
    void invoiceLeft();  // leaving the invoice field
    void pickInvoice();  // the invoice field's button
    void pickParty();    // the button beside "相关单位"

    QString recordKey() const override;
    bool showRecord(const QString &key) override;

protected:
    const lists::DocumentKind &documentKind() const override;
    forms::RecordFacts recordFacts() const override;
    bool decideReadOnly() const override;
    void applyReadOnly(bool readOnly) override;
    void onActivate() override;
    void prepareSave() override;
    std::optional<QString> validate() const override;
    QList<GroupWrite> recordWrites() override;
    QString saveErrorText(const QString &failedPart, const DbError &err) const override;
    void afterSave() override;
    void closeEvent(QCloseEvent *event) override;

private:
    TfrmPayment(Dataset *rows, bool ownRows, const ItemRights &rights, QWidget *parent);
    void build();
    // The page's row by its id, or a new row of the person (invalid id).
    bool loadPageRow(const QVariant &id);
    void rowMoved();
    void showKindButton(bool shown);
    RegisterState state() const;
    // False (after saying so) while the owning record is read-only.
    bool ownerAllowsChange();

    Dataset *rows_ = nullptr;
    bool ownRows_ = false;
    std::optional<PaymentOwner> owner_;
    forms::Form *form_ = nullptr;
    QList<RemovedDeduction> removed_;
    QList<Dataset::RowToken> editedRows_; // rows written by this window's saves
    bool conflictShown_ = false; // another user's change was reported once
    QString shownKind_;     // the kind last acted on for the current row
    QString shownInvoice_;  // the invoice last looked up for the current row
};

} // namespace kv::shipping
