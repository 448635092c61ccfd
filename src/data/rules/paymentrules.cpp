/*
 * Connects the payment, payable and receivable arithmetic to datasets. Each install function
 * declares the calculated fields, then sets a calc rule that reads the current row, calls one
 * figure function and writes the results with setCalc. The payment register also gets change
 * rules, which write stored fields such as rate and rmb1 with setValue.
 */
#include "data/rules/paymentrules.h"

#include "data/engine/dataset.h"
#include "data/rules/payment.h"
#include "data/rules/shippingdatasetio.h"
#include "data/rules/shippingdoc.h"

namespace kv::rules {

namespace {
// A null variant keeps "not overdue" apart from a count of 0 days.
QVariant optInt(const std::optional<int> &x) { return x ? QVariant(*x) : QVariant(); }
} // namespace

void installPaymentRules(Dataset &ds, const PaymentRuleOptions &options, const RuleContext &ctx)
{
    // Copied into a local so that the rule holds its own bool and not a reference to the caller's
    // options. The same flag picks the declared fields and the fields written, and the two must
    // stay in step.
    const bool dollars = options.dollarFigures;
    if (dollars)
        io::declare(ds, {"rmb", "usdamt", "fusd", "rmb2", "amount2"});
    else
        io::declare(ds, {"rmb", "rmb2", "amount2"});
    ds.setCalcRule([dollars](Dataset &d) {
        const PaymentFigures p = paymentFigures(io::real(d, QStringLiteral("amount")), io::real(d, QStringLiteral("rate")),
                                                io::real(d, QStringLiteral("usdrate")), io::real(d, QStringLiteral("jhrate")),
                                                d.str(QStringLiteral("item")));
        d.setCalc(QStringLiteral("rmb"), io::variant(p.rmb));
        d.setCalc(QStringLiteral("rmb2"), io::variant(p.rmb2));
        d.setCalc(QStringLiteral("amount2"), io::variant(p.amount2));
        if (dollars) {
            io::calc(d, QStringLiteral("usdamt"), p.usdamt);
            io::calc(d, QStringLiteral("fusd"), p.fusd);
        }
    });

    // The calculated figures are already installed here, so a list without change rules still
    // shows them.
    if (!options.changeRules)
        return;
    ds.onChange(QStringLiteral("curency"), [ctx](Dataset &d) {
        const QString currency = d.str(QStringLiteral("curency"));
        std::optional<CurrencyRates> row = ctx.currency ? ctx.currency(currency) : std::nullopt;
        // Tries the other spelling when the first has no row: "CNY" looks up "RMB", and any other
        // text that isRmb accepts looks up "CNY".
        if (!row && isRmb(currency) && ctx.currency) // RMB and CNY are one currency
            row = ctx.currency(currency.compare(QStringLiteral("CNY"), Qt::CaseInsensitive) == 0 ? QStringLiteral("RMB") : QStringLiteral("CNY"));
        const PaymentRates r = paymentRates(currency, row);
        io::setIf(d, QStringLiteral("rate"), r.rate);
        io::setIf(d, QStringLiteral("usdrate"), r.usdrate);
    });

    const bool goods = options.goodsPayment;
    ds.onChange(QStringLiteral("amount"), [goods](Dataset &d) {
        const PaymentAmountFigures p =
            paymentAmount(io::real(d, QStringLiteral("amount")), io::real(d, QStringLiteral("rate")), d.str(QStringLiteral("descriptio")),
                          io::real(d, QStringLiteral("addtax")), io::real(d, QStringLiteral("taxrate")), goods);
        d.setValue(QStringLiteral("rmb1"), num::toStored(p.rmb1));
        // These three are empty outside the goods-payment window and then leave the row alone.
        // Inside it, a payment of another kind returns zeros, which do overwrite the old values.
        io::setIf(d, QStringLiteral("tax"), p.tax);
        io::setIf(d, QStringLiteral("addtax"), p.addtax);
        io::setIf(d, QStringLiteral("taxrate"), p.taxrate);
    });
    // A rate changed (by hand or by the currency) keeps rmb1 = amount * rate as well.
    ds.onChange(QStringLiteral("rate"), [](Dataset &d) {
        // With false, paymentAmount returns right after rmb1, so the two zeros passed as VAT and
        // refund rate are never used.
        const PaymentAmountFigures p = paymentAmount(io::real(d, QStringLiteral("amount")), io::real(d, QStringLiteral("rate")),
                                                     d.str(QStringLiteral("descriptio")), 0, 0, false);
        d.setValue(QStringLiteral("rmb1"), num::toStored(p.rmb1));
    });
}

void installGoodsPayableRules(Dataset &ds, const RuleContext &ctx)
{
    io::declare(ds, {"payamount", "yqts"});
    // The due date is declared apart from the figures because it needs the Date type.
    io::declare(ds, {"yfkrq"}, FieldType::Date);
    ds.setCalcRule([ctx](Dataset &d) {
        // `amount1` is what has been paid. An empty `fkqx` converts to 0 days, which makes the
        // shipment date the due date. The current date is asked for at each calculation, not once
        // at installation.
        const GoodsPayable g = goodsPayable(io::real(d, QStringLiteral("amount")), io::real(d, QStringLiteral("amount1")),
                                            io::real(d, QStringLiteral("扣款")), d.date(QStringLiteral("shipment")),
                                            d.value(QStringLiteral("fkqx")).toInt(), ctx.currentDate());
        d.setCalc(QStringLiteral("payamount"), io::variant(g.payamount));
        d.setCalc(QStringLiteral("yfkrq"), g.dueDate ? QVariant(*g.dueDate) : QVariant());
        d.setCalc(QStringLiteral("yqts"), optInt(g.overdueDays));
    });
}

void installReceivableRules(Dataset &ds, const RuleContext &ctx)
{
    io::declare(ds, {"totalnetamt", "amtbalance", "delaydays"});
    ds.setCalcRule([ctx](Dataset &d) {
        // Here `amount` is the money already received, and it is subtracted from the net amount.
        const Receivable r = receivable(d.str(QStringLiteral("cmethod")), io::real(d, QStringLiteral("totalamt")),
                                        io::real(d, QStringLiteral("commission")), io::real(d, QStringLiteral("扣减费用")),
                                        io::real(d, QStringLiteral("amount")), d.date(QStringLiteral("shrq")), ctx.currentDate());
        d.setCalc(QStringLiteral("totalnetamt"), io::variant(r.totalnetamt));
        d.setCalc(QStringLiteral("amtbalance"), io::variant(r.amtbalance));
        d.setCalc(QStringLiteral("delaydays"), optInt(r.delaydays));
    });
}

} // namespace kv::rules
