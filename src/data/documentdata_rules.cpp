// Rule hooks of TdtmdlDocument. Each function installs the rules of one dataset.
#include "data/rulehooks.h"

namespace kv::hooks::document {

// adodtstDocument: shipping-document header rules.
// Change rules: cust_id, consigneer, curency, loadport, destport, transport, transManner, salesman, checkout, process, companyName, totalamt, shrq, prcsize.
// Calculated: totalnetamt, 报关金额净价.
void adodtstDocument(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstDocument1: shipping-document header rules.
// Calculated: 报关金额净价, TotalNetamt, totalcost.
void adodtstDocument1(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstDetails: shipping line rules.
// Change rules: gsitem, quantity, unit, unitprice, packnum, grsctn, netctn, length, width, height, qtyctn, commodity, bg_price, punit, pcrate, 报关数量, taxinvoice, taxinvcode.
void adodtstDetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstAssort: warehouse slips, assortments and tasks.
// Change rules: colorno.
// Calculated: quantity, gross, meas, subttl, net.
void adodtstAssort(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPurchaseQty: purchase and shipment quantities.
// Calculated: amount, 换汇成本, 剩余数量, tax, 预测购货金额, yjtax, ghrmb, kgunit, taxamt, kgrmb, addtaxamt.
void adodtstPurchaseQty(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstCost: cost and profit sheet.
// Change rules: curency, rmbrate, usdfreight, usdinsur, rmbusdrate.
// Calculated: rmbinterest, taxinterest, managefee, netamount, totalcost, totalincome, profit, usdcost, usdprofit, wtf_profit, ttlqt, ttlusdqt, usdamount, net_shouhui, rmb_yj, rmb_bxf, rmb_yhfy, rmb_lx, rmb_pef, rmb_jsh, rmb_cjzj, totalincome0, profit0, usdcost0, usdprofit0, rmb_hyf, yunbaofee, yctotalcost, yctotalincome, ycprofit.
void adodtstCost(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adoYWCost: purchase and shipment quantities.
// Calculated: cost.
void adoYWCost(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstJincheng: purchase and shipment quantities.
// Calculated: 备货进度, 出货进度, 成本测算.
void adodtstJincheng(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPayment: payments, fees and payables.
// Change rules: curency, amount, addtax, taxrate.
// Calculated: rmb, usdamt, fusd, amount2, rmb2.
void adodtstPayment(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstPayment1: payments, fees and payables.
// Calculated: amount2, rmb, rmb2.
void adodtstPayment1(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstShipment: purchase and shipment quantities.
// Calculated: 退税前利润, 退税后利润, 应收汇, 应付货款, 总金额.
void adodtstShipment(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstFukuanMX: payments, fees and payables.
// Calculated: payamount, yfkrq, yqts.
void adodtstFukuanMX(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adoYingShouhui: payments, fees and payables.
// Calculated: totalnetamt, amtbalance, delaydays.
void adoYingShouhui(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adoYingfuyunbaofei: payments, fees and payables.
// Calculated: 其他费用, 应付海运费, 应付国内运费, 应付其他费用, 应付保险费.
void adoYingfuyunbaofei(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstFee: payments, fees and payables.
// Calculated: amount2, yifurmb, yingfurmb.
void adodtstFee(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstHxdb: verification-form and tax-refund rows.
// Change rules: HGFXRQ.
void adodtstHxdb(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstWhdetails: warehouse slips, assortments and tasks.
// Change rules: quantity, unitprice.
// Calculated: 成本单价, 增值税, 退税额, 税差, 进货成本.
void adodtstWhdetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

// adodtstTask: warehouse slips, assortments and tasks.
// Change rules: salesman.
void adodtstTask(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ds);
    Q_UNUSED(ctx);
}

} // namespace kv::hooks::document
