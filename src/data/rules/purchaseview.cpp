/*
 * Computes the figures of purchase lines, shipments and contract progress from plain input
 * structs. Divisors that may be 0 are tested first and leave their figure empty, and figures built
 * on an empty one stay empty too.
 */
#include "data/rules/purchaseview.h"

#include "data/rules/shippingdoc.h"

namespace kv::rules {

using num::roundEven;

namespace {
Real r2(Real x) { return roundEven(x * 100) / 100; }
Real r4(Real x) { return roundEven(x * 10000) / 10000; }
} // namespace

Opt netOfFreight(Real declared, Real declaredTotal, Real freightPremium)
{
    if (declaredTotal == 0)
        return std::nullopt;
    // A line declared at 300 of a total 1000, with 50 freight and insurance, bears 15 and keeps
    // 285.
    return declared - r2(declared / declaredTotal * freightPremium);
}

PurchaseLineFigures purchaseLine(const PurchaseLineInput &in)
{
    PurchaseLineFigures f;
    const Real q = in.quantity != 0 ? in.quantity : in.invoicedQty;
    const std::optional<Real> factor = num::priceUnitFactor(in.punit);
    // VAT-inclusive amounts are divided by this factor to get the net amount; 13 percent gives
    // 1.13.
    const Real vat = 1 + in.addtaxrate * 0.01L;
    if (factor) {
        f.amount = in.unitprice * q / *factor;
        if (in.amt != 0)
            f.exchangeCost = r2(*f.amount / in.amt);
        f.ghrmb = in.djrmb * q / *factor;
    }
    f.remainingQty = in.contractQty - q;
    if (in.yjcgdj) {
        // Uses the shipped quantity alone, without the fallback to the invoiced quantity that q
        // has.
        f.forecastAmount = *in.yjcgdj * in.quantity;
        f.yjtax = r2(in.taxrate * 0.01L * *f.forecastAmount / vat);
    }
    f.kgunit = QStringLiteral("千克");
    // The line's share of the document's freight and insurance, in money (0.01).
    f.ckamt = in.declared;
    if (in.declared)
        if (const Opt net = netOfFreight(*in.declared, in.declaredTotal, in.freightPremium))
            f.ckamt = net;
    if (f.ghrmb) {
        const Real gh = *f.ghrmb;
        f.tax = r2(in.taxrate * 0.01L * gh / vat);
        if (in.net != 0)
            f.kgrmb = r4(gh / vat / in.net);
        f.taxamt = r2(gh / vat);
        // The rate is still in percent, so the product is already in cents: 1130 * 13 / 1.13 =
        // 13000, which gives 130.00.
        if (in.addtaxrate != 0)
            f.addtaxamt = roundEven(gh * in.addtaxrate / vat) / 100;
    }
    return f;
}

ShipmentFigures shipmentSummary(const ShipmentInput &in)
{
    ShipmentFigures f;
    f.netAmount = netAmount(in.cmethod, in.invoiceAmount, in.commission, in.deduction);
    f.profitBeforeRefund = in.proceedsRmb - in.goodsPaidRmb - in.freightRmb - in.inlandFreight
        - in.otherFees;
    f.profitAfterRefund = f.profitBeforeRefund + in.refund;
    f.goodsPayable = in.stockInAmount - in.goodsPaid;
    f.receivable = f.netAmount - in.proceeds;
    return f;
}

ContractProgress contractProgress(const ContractProgressInput &in)
{
    ContractProgress p;
    if (in.contractQty != 0) {
        // Ties go to the even percent: 1 of 8 is 12.5 and shows as 12. Nothing caps the result at
        // 100.
        p.stockProgress = roundEven(in.stockQty * 100 / in.contractQty);
        p.shipProgress = roundEven(in.shippedQty * 100 / in.contractQty);
    }
    // A contract of 1000 with 5 percent commission counts as 950.
    const Real netContract = in.contractAmount - in.commission * in.contractAmount * 0.01L;
    if (netContract != 0)
        p.costEstimate = r2((in.stockAmount + in.gnfee) / netContract);
    return p;
}

Opt exchangeCost(Real rmb, Real usd)
{
    if (usd == 0)
        return std::nullopt;
    return r2(rmb / usd);
}

} // namespace kv::rules
