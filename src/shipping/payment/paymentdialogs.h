#pragma once
// The dialogs that complete one receipt or payment row, or the data behind it:
//
//   TfrmHuokuan      "货款登记"   a goods payment with its refund and deduction
//   TfrmHuoyun       "收款单位信息" the payee of a fee
//   TfrmYingshouhui  "收汇登记"   an FX receipt with its bank charge as a second row
//   TfrmInvoice      "外销发票"   the invoice picker (its own query, read as it scrolls)
//   TfrmYunbaofei    fee list     an invoice's freight, insurance and fee payables
//   TfrmKoukuan      "扣款"       the deduction of one purchase contract
//
// The row dialogs work on the current row of the rows their opener hands them. "放弃" puts
// back that row as it was when the dialog opened (no other row). A dialog given writes
// ("确定" of a payable row, the receipt, a fee payment) runs them in one transaction; a
// failure is reported and the dialog stays open with the edits.
#include "data/engine/writegroup.h"
#include "data/rights.h"
#include "forms/picktarget.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLineEdit;
class QPushButton;

namespace kv {
class Dataset;
}
namespace kv::forms {
class Form;
class LineGrid;
}

namespace kv::shipping {

// How the payment windows show their modal dialogs: exec() unless replaced (tests answer a
// dialog without a running event loop). An empty function restores exec().
using DialogRunner = std::function<int(QDialog &)>;
void setPaymentDialogRunner(DialogRunner runner);
int runPaymentDialog(QDialog &dialog);

// Sets the goods-payment mode of the rules on a payment dataset (the data module's
// adodtstPayment through its module, any other dataset directly).
void setGoodsPaymentMode(Dataset &rows, bool on);

// A dialog over the current row of a payment dataset.
class PaymentRowDialog : public QDialog {
    Q_OBJECT
public:
    PaymentRowDialog(const QString &title, Dataset *rows, QWidget *parent);
    Dataset *rows() const { return rows_; }
    forms::Form *form() const { return form_; }
    // Writes that "确定" runs in one transaction (none: the opener writes the row later).
    void setWrites(std::function<QList<GroupWrite>()> writes) { writes_ = std::move(writes); }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    // "确定" and "放弃" as the buttons run them.
    void confirm();
    void abandon();

protected:
    // The work of "确定" before the writes; false keeps the dialog open.
    virtual bool prepareConfirm() { return true; }
    // After a failed write (what prepareConfirm added is taken back).
    virtual void confirmFailed() {}
    void addButtons();
    Dataset *rows_ = nullptr;
    forms::Form *form_ = nullptr;

private:
    QVariantMap snapshot_;
    bool wasEditing_ = false;
    std::function<QList<GroupWrite>()> writes_;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

class TfrmHuokuan : public PaymentRowDialog {
    Q_OBJECT
public:
    // `payableRow`: opened on a prepared goods-payable row ("开票日期" hidden).
    TfrmHuokuan(Dataset *rows, bool payableRow, QWidget *parent);
    ~TfrmHuokuan() override;
    QLineEdit *deductionEdit() const { return deduction_; }

protected:
    bool prepareConfirm() override;

private:
    void pickFactory();
    QLineEdit *deduction_ = nullptr;
};

class TfrmHuoyun : public PaymentRowDialog {
    Q_OBJECT
public:
    TfrmHuoyun(Dataset *rows, QWidget *parent);

private:
    void pickPayee();
};

class TfrmYingshouhui : public PaymentRowDialog {
    Q_OBJECT
public:
    TfrmYingshouhui(Dataset *rows, QWidget *parent);
    QLineEdit *chargeEdit() const { return charge_; }

protected:
    bool prepareConfirm() override;
    void confirmFailed() override;

private:
    QLineEdit *charge_ = nullptr;
    bool chargeAdded_ = false;
};

// The invoice picker: the shipping documents by number, through its own query read as the
// grid scrolls; "取发票资料" delivers the current document to the target.
class TfrmInvoice : public QDialog {
    Q_OBJECT
public:
    TfrmInvoice(forms::PickTargetPtr target, QWidget *parent);
    // The one shared window (modeless), opened or raised with a new target.
    static TfrmInvoice *pick(QWidget *parent, forms::PickTargetPtr target);
    static TfrmInvoice *instance();
    Dataset *documents() const { return documents_; }
    forms::LineGrid *grid() const { return grid_; }
    // "取发票资料".
    void takeInvoice();

private:
    forms::PickTargetPtr target_;
    Dataset *documents_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
};

// The freight, insurance and fee payables of one invoice in this session's own fee table.
class TfrmYunbaofei : public QDialog {
    Q_OBJECT
public:
    struct PageRow {
        QString invoice;
        QString salesman;
        QString depart;
    };
    TfrmYunbaofei(const PageRow &row, QWidget *parent);
    bool loaded() const { return loaded_; }
    Dataset *fees() const;
    forms::LineGrid *grid() const { return grid_; }
    // "登记运费" on the current fee row.
    void registerPayment();

private:
    PageRow row_;
    forms::LineGrid *grid_ = nullptr;
    Dataset *payments_ = nullptr;
    bool loaded_ = false;
};

// The deduction of one purchase contract, read and written through its own query with the
// opener's rights. Closing without "确定" writes nothing.
class TfrmKoukuan : public QDialog {
    Q_OBJECT
public:
    struct PayableRow {
        QString invoice;
        QString contract;
        QString supplier;
    };
    // Shows the refusal and returns false when the rights do not allow changing the contract
    // (or it cannot be read); otherwise runs the dialog.
    static bool open(const PayableRow &row, const ItemRights &rights, QWidget *parent);
    TfrmKoukuan(const PayableRow &row, Dataset *contract, QWidget *parent);
    QLineEdit *amountEdit() const;
    void confirm();
    // The contract read by its number, or the refusal of the opener's rights on it.
    static std::optional<QString> loadRefusal(Dataset &contract, const QString &number, const ItemRights &rights);

private:
    Dataset *contract_ = nullptr;
    forms::Form *form_ = nullptr;
};

} // namespace kv::shipping
