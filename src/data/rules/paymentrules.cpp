#include "data/rules/paymentrules.h"

#include "data/dataset.h"
#include "data/rules/payment.h"
#include "data/rules/shippingdatasetio.h"
#include "data/rules/shippingdoc.h"

namespace kv::rules {

namespace {
QString f(const char *name) { return QString::fromUtf8(name); }
QVariant optInt(const std::optional<int> &x) { return x ? QVariant(*x) : QVariant(); }
} // namespace

void installPaymentRules(Dataset &ds, const PaymentRuleOptions &options, const RuleContext &ctx)
{
    const bool dollars = options.dollarFigures;
    if (dollars)
        io::declare(ds, {"rmb", "usdamt", "fusd", "rmb2", "amount2"});
    else
        io::declare(ds, {"rmb", "rmb2", "amount2"});
    ds.setCalcRule([dollars](Dataset &d) {
        const PaymentFigures p = paymentFigures(io::real(d, f("amount")), io::real(d, f("rate")),
                                                io::real(d, f("usdrate")), io::real(d, f("jhrate")),
                                                d.str(f("item")));
        d.setCalc(f("rmb"), io::variant(p.rmb));
        d.setCalc(f("rmb2"), io::variant(p.rmb2));
        d.setCalc(f("amount2"), io::variant(p.amount2));
        if (dollars) {
            io::calc(d, f("usdamt"), p.usdamt);
            io::calc(d, f("fusd"), p.fusd);
        }
    });

    if (!options.changeRules)
        return;
    ds.onChange(f("curency"), [ctx](Dataset &d) {
        const QString currency = d.str(f("curency"));
        std::optional<CurrencyRates> row = ctx.currency ? ctx.currency(currency) : std::nullopt;
        if (!row && isRmb(currency) && ctx.currency) // RMB and CNY are one currency
            row = ctx.currency(currency.compare(f("CNY"), Qt::CaseInsensitive) == 0 ? f("RMB") : f("CNY"));
        const PaymentRates r = paymentRates(currency, row);
        io::setIf(d, f("rate"), r.rate);
        io::setIf(d, f("usdrate"), r.usdrate);
    });

    const bool goods = options.goodsPayment;
    ds.onChange(f("amount"), [goods](Dataset &d) {
        const PaymentAmountFigures p =
            paymentAmount(io::real(d, f("amount")), io::real(d, f("rate")), d.str(f("descriptio")),
                          io::real(d, f("addtax")), io::real(d, f("taxrate")), goods);
        d.setValue(f("rmb1"), num::toStored(p.rmb1));
        io::setIf(d, f("tax"), p.tax);
        io::setIf(d, f("addtax"), p.addtax);
        io::setIf(d, f("taxrate"), p.taxrate);
    });
}

void installGoodsPayableRules(Dataset &ds, const RuleContext &ctx)
{
    io::declare(ds, {"payamount", "yqts"});
    io::declare(ds, {"yfkrq"}, FieldType::Date);
    ds.setCalcRule([ctx](Dataset &d) {
        const GoodsPayable g = goodsPayable(io::real(d, f("amount")), io::real(d, f("amount1")),
                                            io::real(d, f("扣款")), d.date(f("shipment")),
                                            d.value(f("fkqx")).toInt(), ctx.currentDate());
        d.setCalc(f("payamount"), io::variant(g.payamount));
        d.setCalc(f("yfkrq"), g.dueDate ? QVariant(*g.dueDate) : QVariant());
        d.setCalc(f("yqts"), optInt(g.overdueDays));
    });
}

void installReceivableRules(Dataset &ds, const RuleContext &ctx)
{
    io::declare(ds, {"totalnetamt", "amtbalance", "delaydays"});
    ds.setCalcRule([ctx](Dataset &d) {
        const Receivable r = receivable(d.str(f("cmethod")), io::real(d, f("totalamt")),
                                        io::real(d, f("commission")), io::real(d, f("扣减费用")),
                                        io::real(d, f("amount")), d.date(f("shrq")), ctx.currentDate());
        d.setCalc(f("totalnetamt"), io::variant(r.totalnetamt));
        d.setCalc(f("amtbalance"), io::variant(r.amtbalance));
        d.setCalc(f("delaydays"), optInt(r.delaydays));
    });
}

} // namespace kv::rules
