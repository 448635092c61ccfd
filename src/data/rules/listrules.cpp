/*
 * Connects the pure calculations to datasets: each install function declares calculated fields and
 * sets a rule that reads a row's fields, calls the calculation and stores the results with
 * setCalc. Fields are declared before the rule that fills them. Rules that need the price code,
 * the settings or today's date take them from a RuleContext, which they copy because they outlive
 * the install call.
 */
#include "data/rules/listrules.h"

#include "data/rules/commodity.h"
#include "data/rules/contract.h"
#include "data/rules/lists.h"
#include "data/rules/utils.h"

namespace kv::rules {

void installOpenBalanceRule(Dataset &ds, const QString &resultField, const QString &totalField,
                            const QString &doneField)
{
    rio::declare(ds, {resultField});
    // Captures the field names by value: the inline wrappers in the header pass temporaries, which
    // are gone once this function returns. With a total of 100 and 30 done the result is 70.
    ds.setCalcRule([=](Dataset &d) {
        d.setCalc(resultField, num::toStored(openBalance(d.num(totalField), d.num(doneField))));
    });
}

void installContractBalanceRules(Dataset &ds)
{
    rio::declare(ds, {"qtybalance", "discountprice"});
    ds.setCalcRule([](Dataset &d) {
        d.setCalc("qtybalance", num::toStored(quantityBalance(d.num("quantity"), d.num("qty3"))));
        // The discount belongs to the contract, which is the master row; without a master it
        // counts as 0 and the price is undiscounted.
        const Real discount = d.master() ? d.master()->num("discount") : 0;
        d.setCalc("discountprice", num::toStored(discountedPrice(d.num("unitprice"), discount)));
    });
}

void installCodedPriceRules(Dataset &ds, const RuleContext &ctx)
{
    rio::declare(ds, {"密码价格"}, true);
    ds.setCalcRule([ctx](Dataset &d) {
        // Asked again at each calculation, so a changed code shows when the row is next
        // calculated. A context without priceCode gives an empty text, as does a missing code.
        const auto code = ctx.priceCode ? ctx.priceCode() : std::nullopt;
        d.setCalc("密码价格", code ? codedPrice(d.num("usdprice"), *code) : QString());
    });
}

void installOrderSummaryRules(Dataset &ds, const RuleContext &ctx)
{
    rio::declare(ds, {"zt"}, true);
    rio::declare(ds, {"未出数量", "meas0", "meas1", "库存天数", "htamt"});
    // Three decimals match the 0.001 m³ to which orderSummary rounds meas0.
    ds.setFieldFormat("meas0", "0.000");
    ds.setFieldFormat("meas1", "0.000");
    ds.setCalcRule([ctx](Dataset &d) {
        OrderSummaryInput in;
        in.quantity = d.num("quantity");
        in.chqty = d.num("chqty");
        in.length = d.num("length");
        in.width = d.num("width");
        in.height = d.num("height");
        in.packnum = d.num("packnum");
        in.submeas = d.num("submeas");
        in.sdate1 = d.date("sdate1");
        in.exportPrice = d.num("unitprice");
        in.exportPunit = d.str("punit");
        // currentDate is called without a test, so the context has to supply it.
        const OrderSummary s = orderSummary(in, ctx.currentDate());
        d.setCalc("zt", s.state);
        d.setCalc("未出数量", num::toStored(s.unshipped));
        d.setCalc("meas0", num::toStored(s.meas0));
        d.setCalc("meas1", num::toStored(s.meas1));
        // Stays empty instead of 0 when there is no day count, because 0 would mean a contract
        // dated today.
        d.setCalc("库存天数", s.stockDays ? QVariant(*s.stockDays) : QVariant());
        d.setCalc("htamt", num::toStored(s.htamt));
    });
}

void installFollowUpRules(Dataset &ds, const RuleContext &ctx)
{
    rio::declare(ds, {"yssbalance", "yffbalance", "margin", "marginrate", "profit"});
    ds.setCalcRule([ctx](Dataset &d) {
        FollowUpInput in;
        // Without a settings function, or with any other text, the contract amounts are the basis.
        in.byShipment = ctx.setting && ctx.setting("chyue").toString().trimmed() == QStringLiteral("按出货金额");
        in.contractAmount = d.num("合同金额");
        in.shippedAmount = d.num("出货金额");
        in.purchaseContractAmount = d.num("采购合同金额");
        in.purchasedAmount = d.num("采购金额");
        in.ssdj = d.num("ssdj");
        in.sfamt = d.num("sfamt");
        in.ysbalance = d.num("ysbalance");
        in.yfbalance = d.num("yfbalance");
        in.lossamt = d.num("lossamt");
        in.zcamt = d.num("zcamt");
        in.bgfee = d.num("bgfee");
        in.gzfee = d.num("gzfee");
        in.ccAmt = d.num("ccAmt");
        in.managefee = d.num("managefee");
        in.rate = d.num("rate");
        const FollowUp f = followUp(in);
        d.setCalc("yssbalance", num::toStored(f.yssbalance));
        d.setCalc("yffbalance", num::toStored(f.yffbalance));
        d.setCalc("margin", num::toStored(f.margin));
        d.setCalc("profit", num::toStored(f.profit));
        d.setCalc("marginrate", QVariant());
    });
}

} // namespace kv::rules
