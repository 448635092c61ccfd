#pragma once
// What the receipts and payments register and its dialogs decide, without windows.
//
// A register window works on the rows its opener hands it (a dataset over `sfmx`): the list
// page's own row, or a shipping document's payments. The rules here read and write only
// those rows, and the invoice and contract they name, always by bound values.
//
// - The kinds: the 19 kinds of the pick list with the direction each gives and the dialog it
//   opens; a typed kind outside the list is paid ("支出") and opens the payee dialog.
// - The access test of "新增", "删除" and the kind change: the modify right and scope of the
//   opener's rights snapshot against the row's `depart` and `salesman`.
// - The state: read-only and caption from the rights, the row and its lock (`zt` "已锁定").
// - The writes: the rows of the window in one transaction, rows without a direction left
//   out, the rows it added or changed locked, and the purchase contracts' deductions moved
//   by the difference between each row's stored and new deduction.
#include "data/engine/dataset.h"
#include "data/engine/writegroup.h"
#include "data/rules/payment.h"
#include "forms/changeguard.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv {
class Db;
struct DbError;
}
namespace kv::rules { struct RuleContext; }

namespace kv::shipping {

inline const QString kPaymentLocked = QStringLiteral("已锁定");
inline const QString kPaid = QStringLiteral("支出");
inline const QString kBankCharge = QStringLiteral("银行费用");

// ---- the kinds ----------------------------------------------------------------------------

enum class KindDialog { None, GoodsPayment, Payee };
struct PaymentKindSpec {
    QString kind;       // `descriptio`
    QString item;       // the direction it gives
    KindDialog dialog;  // the dialog that choosing it opens
};
// The kinds in the order of the pick list.
const QList<PaymentKindSpec> &paymentKinds();
QStringList paymentKindNames();
// The direction a kind gives: "收入" for "结汇款", "支出" for anything else (typed text too).
QString directionOf(const QString &kind);
// The dialog a kind opens; a text outside the list opens the payee dialog.
KindDialog dialogOf(const QString &kind);
// Whether the kind button shows after a kind change (every kind that opens a dialog).
bool kindButtonAfterChange(const QString &kind);
// Whether the kind button shows when the window becomes active ("货款", "海运费", "国内运杂费").
bool kindButtonOnActivate(const QString &kind);

// ---- rights and state -----------------------------------------------------------------------

bool isLocked(const QString &zt);
// The lock reads from `zt`, which approval does not use on payments.
forms::RecordFacts paymentFacts(const Dataset &rows);
// The access test: the modify right, then "本部门" by `depart` ("您没有修改数据的权限。") and
// "本人" by `salesman` ("您没有修改本单数据的权限。"); an unknown scope refuses.
std::optional<QString> accessRefusal(const forms::GuardContext &context, const forms::RecordFacts &row);
// "删除" of a locked row: "该记录已被锁定，不能删除."
std::optional<QString> deleteRefusal(const forms::RecordFacts &row);
// "解除锁定": levels 0 and 1, or the position "财务"; else "你没有解除锁定的权限。".
std::optional<QString> unlockRefusal(int personLevel, const QString &position);

struct RegisterState {
    bool readOnly = true;
    QString caption;
};
// "收付款登记", "收付款登记(只读)" (no right, outside the scope) or "收付款登记(已锁定)".
RegisterState registerState(const forms::GuardContext &context, const forms::RecordFacts &row);

// ---- rows ----------------------------------------------------------------------------------

// The person and place a new row takes.
struct NewPayment {
    QString invoice;
    QDate date;
    QString salesman;
    QString depart;
};
// Appends a row: the person's salesman and department, invoice and date when given, and the
// dollar rate of the row's currency from the currency table (CNY while it has none).
void appendPayment(Dataset &rows, const NewPayment &row, const rules::RuleContext &ctx);
// The dollar rate of a currency by the currency rule (CNY for an empty code); nullopt when the
// table has no row for it.
std::optional<double> dollarRateOf(const QString &currency, const rules::RuleContext &ctx);

// What the register takes from an export invoice (table `document`).
struct InvoiceFacts {
    QString invoice;
    QString contract;   // cntr_id
    QString checkout;   // the verification-form number
    QString customer;   // cust_id
    QString salesman;
    QString depart;
    QString currency;
    double netAmount = 0; // the receivable's net amount (totalnetamt)
};
// The facts of a document row by column name (lower case): its net amount is
// `totalnetamt` when the row has it, else computed from its total, commission and deduction.
InvoiceFacts invoiceFacts(const QVariantMap &row);
// The invoice by its number, bound and ignoring letter case; nullopt when there is none.
std::optional<InvoiceFacts> findInvoice(const Db &db, const QString &number, DbError *err = nullptr);
// The warnings of "新增" for the current row's invoice: "发票号码不能为空", or
// "外销发票：" + number + "不存在".
std::optional<QString> invoiceWarning(const Db &db, const QString &number);
// Leaving the invoice field: contract, form number, salesman and department; for proceeds
// also the customer, and the net amount while the amount is 0.
void fillFromInvoice(Dataset &row, const InvoiceFacts &doc);
// "取发票资料" of the invoice picker: the number, contract, form number and salesman; for
// proceeds also the currency (with its rates), the customer, and the amount while it is 0.
void pickInvoice(Dataset &row, const InvoiceFacts &doc);

// The refund of the current row with a deduction typed as text (CalculateTaxReturn), the
// deduction kept in `koukuan`, then rmb1 = amount × rate.
void CalculateTaxReturn(Dataset &row, const QString &deductionText);

// ---- writes ----------------------------------------------------------------------------------

// A row deleted from the window: its stored contract and deduction, so the save takes the
// deduction back from the contract.
struct RemovedDeduction {
    QString contract;
    double deduction = 0;
};
RemovedDeduction removedDeductionOf(const Dataset &rows);
// The deduction moves of the window's pending rows (and of the rows it deleted).
QList<rules::DeductionChange> pendingDeductions(Dataset &rows, const QList<RemovedDeduction> &removed);
// Raises each contract's `扣款` by its move, inside the caller's transaction.
bool applyDeductions(const Db &db, const QList<rules::DeductionMove> &moves, DbError *err);

// Drops the rows added to the window that never got a direction (they are not written).
void dropRowsWithoutDirection(Dataset &rows);
// The rows with unwritten changes.
QList<Dataset::RowToken> pendingRows(Dataset &rows);
// Locks the rows the window added or changed: those pending and those it wrote before
// (`written`), no other. Returns the rows it locked now.
QList<Dataset::RowToken> lockEditedRows(Dataset &rows, const QList<Dataset::RowToken> &written);
// Takes the lock back from those rows (their write failed).
void unlockRows(Dataset &rows, const QList<Dataset::RowToken> &locked);
// The writes of the window's rows: the deductions' moves, then the rows, named for the
// message of a failure.
QList<GroupWrite> paymentWrites(Dataset &rows, const QList<RemovedDeduction> &removed);
// The name of a row in a message: its date and kind ("2026-11-20 海运费").
QString rowName(const Dataset &rows, const Dataset::RowToken &row);

// What a row that the register writes must hold: a date, a currency and an amount. The first
// pending row that lacks one (its place and field, and what the user is asked), or nullopt.
struct RowGap {
    int row = -1;
    QString field;
    QString message;
};
std::optional<RowGap> missingBeforeWrite(Dataset &rows);
// Whether a number field's text is a number: empty is none, "-" and "." are not numbers.
bool isNumberText(const QString &text);
// The deduction typed beside a goods payment: empty is none; otherwise a finite number, or
// "输入错误！" (never a silent 0 for text that is no number).
std::optional<QString> deductionRefusal(const QString &text);

// ---- the FX receipt --------------------------------------------------------------------------

// "确定" of the receipt: the bank charge and the rate as typed. Which field is wrong and why
// (no number: "输入错误！"; a negative charge or a rate not above 0: its range), with the
// focus there, or the charge row to add (none for a charge of 0).
struct ReceiptInput {
    QString charge;
    QString rate;
};
enum class ReceiptField { None, Charge, Rate };
struct ReceiptCheck {
    ReceiptField wrong = ReceiptField::None;
    QString message;
    double charge = 0;
    double rate = 0;
};
ReceiptCheck checkReceipt(const ReceiptInput &in);
// Appends the bank-charge row of a receipt (the current row): "银行费用", "支出", today,
// the receipt's person, invoice, contract and currency, its dollar rate from the currency
// table, the receipt's rate and the charge as amount. The receipt stays current.
void appendBankCharge(Dataset &rows, double charge, double rate, const QDate &today, const rules::RuleContext &ctx);

} // namespace kv::shipping
