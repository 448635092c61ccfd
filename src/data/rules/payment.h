#pragma once
// Receipts and payments (table sfmx): RMB, US-dollar and signed figures of a row, the rates
// that a currency brings, the refund of a goods payment, and the goods payables and
// receivables with their overdue days.
#include "data/rules/numeric.h"
#include "data/rules/rulecontext.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kv::rules {

using num::Opt;
using num::Real;

inline const QString kIncome = QStringLiteral("收入");
inline const QString kGoodsPayment = QStringLiteral("货款");
inline const QString kProceeds = QStringLiteral("结汇款");

struct PaymentFigures {
    Real rmb = 0;     // amount * rate
    Opt usdamt;       // R2(amount / usdrate), empty when usdrate is 0
    Opt fusd;         // R2(rmb / jhrate), empty when jhrate is 0
    Real rmb2 = 0;    // signed: expenses negative
    Real amount2 = 0;
};
PaymentFigures paymentFigures(Real amount, Real rate, Real usdrate, Real jhrate,
                              const QString &item);

// Rates of a row after its currency changes: RMB and CNY have rate 1; any other currency
// its table RMB rate. The dollar rate comes from the currency's own row (for RMB, from the
// row of either spelling). A currency missing from the table leaves the rates as they were.
struct PaymentRates {
    Opt rate;
    Opt usdrate;
};
PaymentRates paymentRates(const QString &currency, const std::optional<CurrencyRates> &row);

// After the amount changes: rmb1 = rate * amount; in the goods-payment window a goods
// payment also gets its refund R2(rmb1 / (VAT% / 100 + 1) * (refund% / 100)), and any other
// kind has refund, VAT rate and refund rate cleared.
struct PaymentAmountFigures {
    Real rmb1 = 0;
    Opt tax;       // nullopt: unchanged
    Opt addtax;    // nullopt: unchanged (0 when cleared)
    Opt taxrate;   // nullopt: unchanged (0 when cleared)
};
PaymentAmountFigures paymentAmount(Real amount, Real rate, const QString &descriptio,
                                   Real addtax, Real taxrate, bool goodsPaymentMode);

// CalculateTaxReturn: the refund of a goods payment after a deduction. `rmb1` is the RMB
// amount as stored before the refund is computed, `deduction` is in the payment's currency
// (so it is taken at `rate`). A goods payment gets
//   tax = R2((rmb1 - rate * deduction) / (1 + VAT% / 100) * refund% / 100);
// any other kind has refund, VAT rate and refund rate 0.
struct TaxReturn {
    Real tax = 0;
    Real addtax = 0;
    Real taxrate = 0;
};
TaxReturn taxReturn(Real rmb1, Real rate, Real deduction, Real addtax, Real taxrate,
                    const QString &descriptio);
// A deduction typed as text: a number, or 0 for anything that is no number (empty included).
Real deductionValue(const QString &text);

// How purchase contracts' deductions (contract.扣款) move when payment rows change: each
// row's stored deduction leaves its stored contract and its new deduction joins its new
// contract. A row added has no stored values, a row deleted no new ones. Moves on one
// contract are summed; contracts whose deduction does not move are left out.
struct DeductionChange {
    QString oldContract;
    Real oldDeduction = 0;
    QString newContract;
    Real newDeduction = 0;
};
struct DeductionMove {
    QString contract;
    Real amount = 0;
};
QList<DeductionMove> deductionMoves(const QList<DeductionChange> &changes);

// A supplier's goods payable on one invoice.
struct GoodsPayable {
    Real payamount = 0;       // still to pay
    std::optional<QDate> dueDate;
    std::optional<int> overdueDays; // only while something is to pay and the due date passed
};
GoodsPayable goodsPayable(Real amount, Real paid, Real deduction, const QDate &shipment,
                          int termDays, const QDate &today);

// Proceeds still to receive on an invoice.
struct Receivable {
    Real totalnetamt = 0;
    Real amtbalance = 0;
    std::optional<int> delaydays; // while something is open and the expected date passed
};
Receivable receivable(const QString &cmethod, Real totalamt, Real commission, Real deduction,
                      Real received, const QDate &shrq, const QDate &today);

} // namespace kv::rules
