// Rule hooks of TdtmdlDocument. Each function installs the rules of one dataset: it hands the
// rule set of src/data/rules/ the datasets of the same module that the rules read or write
// (the document's lines and cost sheet, the header of the lines), the module's form queue
// and payment mode, and the module's rule context.
#include "data/rulehooks.h"

#include "data/documentdata.h"
#include "data/rules/catalogue.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/costsheetrules.h"
#include "data/rules/feerules.h"
#include "data/rules/paymentrules.h"
#include "data/rules/purchaseviewrules.h"
#include "data/rules/shippingdocrules.h"
#include "data/rules/shippinglinerules.h"
#include "data/rules/taxrefundrules.h"
#include "data/rules/verificationrules.h"
#include "data/rules/warehouserules.h"

namespace kv::hooks::document {

namespace {

// The module that declared the dataset (nullptr for a dataset of its own).
TdtmdlDocument *moduleOf(Dataset &ds) { return qobject_cast<TdtmdlDocument *>(ds.parent()); }

Dataset *sibling(Dataset &ds, const char *name)
{
    TdtmdlDocument *m = moduleOf(ds);
    return m ? m->dataset(QString::fromLatin1(name)) : nullptr;
}

} // namespace

// adodtstDocument: shipping-document header rules.
// Change rules: cust_id, consigneer, curency, loadport, destport, transport, transManner, salesman, checkout, process, companyName, totalamt, shrq, prcsize.
// Calculated: totalnetamt, 报关金额净价.
void adodtstDocument(Dataset &ds, const rules::RuleContext &ctx)
{
    TdtmdlDocument *m = moduleOf(ds);
    rules::DocumentRuleLinks links;
    links.lines = sibling(ds, "adodtstDetails");
    links.cost = sibling(ds, "adodtstCost");
    links.forms = m ? &m->verificationForms() : nullptr;
    rules::installDocumentRules(ds, links, ctx);
}

// adodtstDocument1: shipping-document header rules.
// Calculated: 报关金额净价, TotalNetamt, totalcost.
void adodtstDocument1(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installDocumentListRules(ds);
}

// adodtstDetails: shipping line rules.
// Change rules: gsitem, quantity, unit, unitprice, packnum, grsctn, netctn, length, width, height, qtyctn, commodity, bg_price, punit, pcrate, 报关数量, taxinvoice, taxinvcode.
void adodtstDetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Dataset *header = sibling(ds, "adodtstDocument");
    rules::installShippingLineRules(ds, header, ctx);
    // An item number fills the line from the catalogue for the document's customer; a
    // settled document (shje not 0) is kind 19, a shipped one 18.
    ds.onChange(QStringLiteral("gsitem"), [header, ctx](Dataset &d) {
        if (d.importing())
            return;
        const bool open = header && header->isOpen() && header->recNo() >= 0;
        const int kind = open && header->num(QStringLiteral("shje")) != 0 ? rules::DocKind::ShippingB
                                                                          : rules::DocKind::ShippingA;
        rules::fillLineFromCatalogue(d, kind, open ? header->str(QStringLiteral("cust_id")) : QString(), {},
                                     open ? header->str(QStringLiteral("curency")) : QString(), ctx);
    });
}

// adodtstAssort: warehouse slips, assortments and tasks.
// Change rules: colorno.
// Calculated: quantity, gross, meas, subttl, net.
void adodtstAssort(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    // A colour change has no effect; the figures follow the row's own category.
    rules::installAssortRules(ds);
}

// adodtstPurchaseQty: purchase and shipment quantities.
// Calculated: amount, 换汇成本, 剩余数量, tax, 预测购货金额, yjtax, ghrmb, kgunit, taxamt, kgrmb, addtaxamt.
void adodtstPurchaseQty(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installPurchaseViewRules(ds);
}

// adodtstCost: cost and profit sheet.
// Change rules: curency, rmbrate, usdfreight, usdinsur, rmbusdrate.
// Calculated: rmbinterest, taxinterest, managefee, netamount, totalcost, totalincome, profit, usdcost, usdprofit, wtf_profit, ttlqt, ttlusdqt, usdamount, net_shouhui, rmb_yj, rmb_bxf, rmb_yhfy, rmb_lx, rmb_pef, rmb_jsh, rmb_cjzj, totalincome0, profit0, usdcost0, usdprofit0, rmb_hyf, yunbaofee, yctotalcost, yctotalincome, ycprofit.
void adodtstCost(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installCostSheetRules(ds, ctx, sibling(ds, "adodtstDocument"));
}

// adoYWCost: purchase and shipment quantities.
// Calculated: cost.
void adoYWCost(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installYwCostRules(ds);
}

// adodtstJincheng: purchase and shipment quantities.
// Calculated: 备货进度, 出货进度, 成本测算.
void adodtstJincheng(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installContractProgressRules(ds);
}

// adodtstPayment: payments, fees and payables.
// Change rules: curency, amount, addtax, taxrate.
// Calculated: rmb, usdamt, fusd, amount2, rmb2.
void adodtstPayment(Dataset &ds, const rules::RuleContext &ctx)
{
    // The goods-payment mode is the module's setting for this dataset, chosen by the window
    // that edits it (TdtmdlDocument::setGoodsPaymentMode reinstalls the rules).
    TdtmdlDocument *m = moduleOf(ds);
    rules::PaymentRuleOptions options;
    options.goodsPayment = m && m->goodsPaymentMode();
    rules::installPaymentRules(ds, options, ctx);
}

// adodtstPayment1: payments, fees and payables.
// Calculated: amount2, rmb, rmb2.
void adodtstPayment1(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::PaymentRuleOptions options;
    options.dollarFigures = false;
    options.changeRules = false;
    rules::installPaymentRules(ds, options, ctx);
}

// adodtstShipment: purchase and shipment quantities.
// Calculated: 退税前利润, 退税后利润, 应收汇, 应付货款, 总金额.
void adodtstShipment(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installShipmentSummaryRules(ds);
}

// adodtstFukuanMX: payments, fees and payables.
// Calculated: payamount, yfkrq, yqts.
void adodtstFukuanMX(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installGoodsPayableRules(ds, ctx);
}

// adoYingShouhui: payments, fees and payables.
// Calculated: totalnetamt, amtbalance, delaydays.
void adoYingShouhui(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installReceivableRules(ds, ctx);
}

// adoYingfuyunbaofei: payments, fees and payables.
// Calculated: 其他费用, 应付海运费, 应付国内运费, 应付其他费用, 应付保险费.
void adoYingfuyunbaofei(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installFeePayablesListRules(ds);
}

// adodtstFee: payments, fees and payables.
// Calculated: amount2, yifurmb, yingfurmb.
void adodtstFee(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installFeeRules(ds);
}

// adodtstHxdb: verification-form and tax-refund rows.
// Change rules: HGFXRQ.
void adodtstHxdb(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installVerificationFormRules(ds, ctx);
}

// adodtstTaxSB: verification-form and tax-refund rows.
// Calculated: taxamt, kgrmb, ghrmb, kgunit, tax, addtaxamt, netpc.
void adodtstTaxSB(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installTaxDeclarationRules(ds);
}

// adodtstWhdetails: warehouse slips, assortments and tasks.
// Change rules: quantity, unitprice.
// Calculated: 成本单价, 增值税, 退税额, 税差, 进货成本.
void adodtstWhdetails(Dataset &ds, const rules::RuleContext &ctx)
{
    Q_UNUSED(ctx);
    rules::installWarehouseLineRules(ds);
}

// adodtstTask: warehouse slips, assortments and tasks.
// Change rules: salesman.
void adodtstTask(Dataset &ds, const rules::RuleContext &ctx)
{
    rules::installMemoRules(ds, ctx);
}

} // namespace kv::hooks::document
