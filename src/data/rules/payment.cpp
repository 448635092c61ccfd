/*
 * Does the arithmetic of payment rows, refunds, deductions, payables and receivables on plain
 * arguments, without touching a dataset. Results go back in structs, where an empty optional means
 * no figure or no change and is distinct from 0. Today's date is passed in, so the same input
 * gives the same result.
 */
#include "data/rules/payment.h"

#include "data/rules/shippingdoc.h"

#include <cmath>

namespace kv::rules {

using num::roundEven;

namespace {
// Ties go to the even cent: 0.125 becomes 12.5, then 12, then 0.12.
Real r2(Real x) { return roundEven(x * 100) / 100; }
} // namespace

PaymentFigures paymentFigures(Real amount, Real rate, Real usdrate, Real jhrate,
                              const QString &item)
{
    PaymentFigures f;
    f.rmb = amount * rate;
    if (usdrate != 0)
        f.usdamt = r2(amount / usdrate);
    if (jhrate != 0)
        f.fusd = r2(f.rmb / jhrate);
    // Any other text, empty included, counts as an expense and turns the signed figures negative.
    const bool income = item.trimmed() == kIncome;
    f.rmb2 = income ? f.rmb : -f.rmb;
    f.amount2 = income ? amount : -amount;
    return f;
}

PaymentRates paymentRates(const QString &currency, const std::optional<CurrencyRates> &row)
{
    PaymentRates r;
    if (isRmb(currency))
        r.rate = 1;
    if (row) {
        // The fixed rate 1 of RMB wins over the row's rate; the dollar rate is taken from the row
        // in both cases.
        if (!r.rate)
            r.rate = row->rmbrate;
        r.usdrate = row->usdrate;
    }
    return r;
}

PaymentAmountFigures paymentAmount(Real amount, Real rate, const QString &descriptio,
                                   Real addtax, Real taxrate, bool goodsPaymentMode)
{
    PaymentAmountFigures f;
    f.rmb1 = rate * amount;
    if (!goodsPaymentMode)
        return f;
    if (descriptio.trimmed() == kGoodsPayment) {
        // With rmb1 1130, VAT 13 and refund rate 13: 1130 / 1.13 = 1000, and 1000 * 0.13 = 130.
        f.tax = r2(f.rmb1 / (addtax / 100 + 1) * (taxrate / 100));
    } else {
        f.tax = 0;
        f.addtax = 0;
        f.taxrate = 0;
    }
    return f;
}

TaxReturn taxReturn(Real rmb1, Real rate, Real deduction, Real addtax, Real taxrate,
                    const QString &descriptio)
{
    TaxReturn t;
    if (descriptio.trimmed() != kGoodsPayment)
        return t;
    t.addtax = addtax;
    t.taxrate = taxrate;
    t.tax = r2((rmb1 - rate * deduction) / (1 + addtax / 100) * (taxrate / 100));
    return t;
}

Real deductionValue(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? Real(d) : 0;
}

QList<DeductionMove> deductionMoves(const QList<DeductionChange> &changes)
{
    QList<DeductionMove> moves;
    const auto add = [&moves](const QString &contract, Real amount) {
        const QString c = contract.trimmed();
        // Also drops the empty side of an added or deleted row.
        if (c.isEmpty() || amount == 0)
            return;
        for (DeductionMove &m : moves)
            if (m.contract.compare(c, Qt::CaseInsensitive) == 0) {
                m.amount += amount;
                return;
            }
        moves.append({c, amount});
    };
    // A deduction raised from 100 to 150 on one contract gives -100 + 150 = 50; moved from A to B,
    // 100 gives A -100 and B +100.
    for (const DeductionChange &c : changes) {
        add(c.oldContract, -c.oldDeduction);
        add(c.newContract, c.newDeduction);
    }
    // Sums can cancel to 0 only once every change is in, so zeros are removed last.
    moves.removeIf([](const DeductionMove &m) { return m.amount == 0; });
    return moves;
}

GoodsPayable goodsPayable(Real amount, Real paid, Real deduction, const QDate &shipment,
                          int termDays, const QDate &today)
{
    GoodsPayable g;
    g.payamount = amount - paid - deduction;
    if (shipment.isValid())
        g.dueDate = shipment.addDays(termDays);
    if (g.payamount > 0 && g.dueDate) {
        const qint64 days = g.dueDate->daysTo(today);
        // On the due date itself the difference is 0 and the row is not yet overdue.
        if (days > 0)
            g.overdueDays = int(days);
    }
    return g;
}

Receivable receivable(const QString &cmethod, Real totalamt, Real commission, Real deduction,
                      Real received, const QDate &shrq, const QDate &today)
{
    Receivable r;
    r.totalnetamt = netAmount(cmethod, totalamt, commission, deduction);
    r.amtbalance = r.totalnetamt - received;
    if (r.amtbalance > 0 && shrq.isValid() && shrq < today)
        r.delaydays = int(shrq.daysTo(today));
    return r;
}

} // namespace kv::rules
