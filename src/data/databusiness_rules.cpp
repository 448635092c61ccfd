// Rule hooks of TdtmdlBusiness. Each function installs the rules of one dataset.
#include "data/rulehooks.h"

namespace kv::hooks::business {

// adodtstPerson: the person level of the login.
// Calculated: permit.
void adodtstPerson(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    installPersonLevel(ds);
}

// adodtstPermit: the scope level of the item rights.
// Calculated: permit.
void adodtstPermit(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    installScopeLevel(ds);
}

// adoQryCheckPermit: the scope level of the item rights.
// Calculated: permit.
void adoQryCheckPermit(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    installScopeLevel(ds);
}

// adodtstCommodity: commodity record rules.
// Change rules: description_c, rmbprice, salesman, qtyctn, grsctn, rate, metric, length, width, height, commodity, inner, outer, prcsize, c20, c40, c40hq, c20wt, c40wt, c40hqwt.
// Calculated: meas, qtyctner, LengthUnit, WidthUnit, HeightUnit, VolUnit, 密码价格, 20cnterqty.
void adodtstCommodity(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstGoods: sample, partner and other field rules.
// Change rules: quantity, unitprice.
void adodtstGoods(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstCommodity1: commodity record rules.
// Calculated: LengthUnit, WidthUnit, HeightUnit, VolUnit, meas.
void adodtstCommodity1(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstCommodity2: commodity record rules.
// Calculated: LengthUnit, WidthUnit, HeightUnit, VolUnit, Meas.
void adodtstCommodity2(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adoComReport: list and summary figures.
// Calculated: 密码价格.
void adoComReport(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstCustomer: sample, partner and other field rules.
// Change rules: state, salesman.
void adodtstCustomer(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstOpportunity: sample, partner and other field rules.
// Calculated: amount.
void adodtstOpportunity(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstShipment: list and summary figures.
// Calculated: 欠收金额.
void adodtstShipment(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPurchase: list and summary figures.
// Calculated: 欠付金额.
void adodtstPurchase(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPrice: quotation header rules.
// Change rules: salesman, curency, frate, prcsize, metric, rate, irate, usdrate1, frtway, feerate, lrrate, crate, delivery.
// Calculated: 长度单位, 重量单位, 体积单位, 佣金, 管理费, 佣金人民币, 折人民币, 预计折美元, 预计支出, 预计盈亏, 预计人民币, 盈亏合计.
void adodtstPrice(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPricelst: quotation line rules.
// Change rules: description_c, unitprice, qtyctn, gsitem, inner, outer, commodity, usdprice, MOD, punit.
// Calculated: gross, net, meas1, meas, freight, fob, premium, price, fee, commission, profit, tax, yjghamt.
void adodtstPricelst(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPrice1: quotation header rules.
// Calculated: 预计盈亏.
void adodtstPrice1(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPriceattch: sample, partner and other field rules.
// Change rules: subject, filename, wdate.
void adodtstPriceattch(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstSample: sample, partner and other field rules.
// Change rules: cust_id, salesman.
void adodtstSample(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstSampleDetails: sample, partner and other field rules.
// Change rules: gsitem, quantity, unitprice.
// Calculated: amount_c.
void adodtstSampleDetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstContract: contract header rules.
// Change rules: cust_id, salesman, curency, prcsize, metric, usdrate1, feerate, discount, delivery, rate, frate, irate, frtway, lrrate.
// Calculated: usdamt, 长度单位, 重量单位, 体积单位, 总金额, 折人民币, 预计人民币, 实际人民币, 预计折美元, 实际折美元, 佣金, 佣金人民币, 预计支出, 实际支出, 管理费, 预计盈亏, 实际盈亏, 预计盈亏合计, 实际盈亏合计, 购货人民币.
void adodtstContract(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstContract1: contract header rules.
// Change rules: cust_id, salesman, curency.
// Calculated: 预计盈亏, 实际盈亏, 折人民币, 佣金, 实际折美元, 实际支出, 佣金人民币, 管理费, 预计支出, 购货人民币, usdamt.
void adodtstContract1(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstCdetails: contract line rules.
// Change rules: description_c, quantity, unitprice, amount, packnum, gsitem, length, width, height, inner, outer, qtyctn, commodity, rate, punit, 报关单价, ghrmb.
// Calculated: measctn, gross, net, ckamt, gcamt, fob, freight, premium, price, fee, profit, commission, yjghamt, tax, ghtax, 报关金额, disCountPrice.
void adodtstCdetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstMycdetails: contract line rules.
// Calculated: qtybalance, discountprice.
void adodtstMycdetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstOrderDetails: sample, partner and other field rules.
// Change rules: material.
void adodtstOrderDetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstJiagong: sample, partner and other field rules.
// Calculated: amount.
void adodtstJiagong(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPkdetails: sample, partner and other field rules.
// Calculated: amount.
void adodtstPkdetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstAstPlan: sample, partner and other field rules.
// Change rules: quantity.
void adodtstAstPlan(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstContractList: list and summary figures.
// Calculated: qtybalance.
void adodtstContractList(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adoOrderSumary: list and summary figures.
// Calculated: zt, 未出数量, meas0, meas1, htamt, 库存天数.
void adoOrderSumary(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adoVw_ywtrace: list and summary figures.
// Calculated: yssbalance, yffbalance, margin, marginrate, profit.
void adoVw_ywtrace(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstKucun: list and summary figures.
// Calculated: 库存数量.
void adodtstKucun(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

} // namespace kv::hooks::business
