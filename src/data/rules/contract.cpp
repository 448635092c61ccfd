/*
 * Computes the money, weight and volume figures of trade contracts from plain input structs;
 * nothing here reads or writes a record. contractKind turns the kind text into the enum that the
 * other functions branch on. For a line, contractLineFigures gathers the results of the small
 * price functions, with the purchase part split off so that a sum over lines can ask for it alone.
 * For a header, contractCostFigures rounds the line sums, runs contractEstimate on them and passes
 * the result to contractCosts. An empty optional means that a figure does not apply or cannot be
 * computed, which is not the same as 0.
 */
#include "data/rules/contract.h"

#include "data/rules/commodity.h"

namespace kv::rules {

using num::roundEven;

ContractKind contractKind(const QString &cntrType)
{
    // Blanks around the text are dropped; apart from that the match is exact, so an empty or
    // unlisted text becomes Other.
    const QString t = cntrType.trimmed();
    if (t == QStringLiteral("出口合同")) return ContractKind::Export;
    if (t == QStringLiteral("进口合同")) return ContractKind::Import;
    if (t == QStringLiteral("形式发票")) return ContractKind::Proforma;
    if (t == QStringLiteral("购货合同")) return ContractKind::Purchase;
    if (t == QStringLiteral("销售合同")) return ContractKind::Sales;
    if (t == QStringLiteral("委托加工")) return ContractKind::Processing;
    if (t == QStringLiteral("我的订单")) return ContractKind::FactoryOrder;
    return ContractKind::Other;
}

int contractKindCode(ContractKind k)
{
    switch (k) {
    case ContractKind::Export: return 4;
    case ContractKind::Purchase: return 5;
    case ContractKind::Import: return 6;
    case ContractKind::Sales: return 7;
    case ContractKind::FactoryOrder: return 10;
    case ContractKind::Proforma: return 11;
    case ContractKind::Processing: return 13;
    case ContractKind::Other: break;
    }
    return 0;
}

bool contractKeepsLineVolume(ContractKind k)
{
    return k == ContractKind::Export || k == ContractKind::Purchase || k == ContractKind::Import
           || k == ContractKind::Sales || k == ContractKind::Processing;
}

Real discountedPrice(Real unitprice, Real discount)
{
    // The discount is the factor that remains to be paid, not the part taken off: a price of 100
    // at 0.95 gives 95.
    return discount != 0 ? unitprice * discount : unitprice;
}

bool discountAccepted(Real discount)
{
    return discount >= 0 && discount <= 1;
}

Real perUnitAmount(Real quantity, Real price, const QString &punit)
{
    // With a unit factor of 12, a quantity of 24 at 10 gives 24 × 10 / 12 = 20.
    return quantity * price / num::priceUnitFactor(punit).value_or(1);
}

Real contractLineAmount(Real quantity, Real discountedUnitPrice, const QString &punit)
{
    return perUnitAmount(quantity, discountedUnitPrice, punit);
}

ContractPurchaseFigures contractPurchaseFigures(const ContractPurchaseInput &in, ContractKind kind, Real vatPercent)
{
    ContractPurchaseFigures f;
    f.yjghamt = in.yjcgdj * in.quantity;
    f.tax = purchaseRefund(f.yjghamt, vatPercent, in.taxrate);
    // For the other kinds ghtax stays empty, so the field shows nothing where a 0 would read as a
    // computed refund.
    if (kind == ContractKind::Export || kind == ContractKind::Purchase)
        f.ghtax = purchaseRefund(in.ghrmb, vatPercent, in.taxrate);
    return f;
}

ContractLineFigures contractLineFigures(const ContractLineInput &in, const ContractHeaderParams &h)
{
    ContractLineFigures f;
    f.measctn = contractCartonVolume(in.length, in.width, in.height, h.price.metric);
    f.gross = in.packnum * in.grsctn;
    f.net = in.packnum * in.netctn;
    // The build-up takes the carton volume computed above, so measctn has to be set first.
    f.build = priceBuildUp(in.gcprice, f.measctn, in.grsctn, in.qtyctn, h.price, true);
    f.discountPrice = discountedPrice(in.unitprice, h.discount);
    // The export price is quoted per the export line's own price unit.
    f.ckamt = perUnitAmount(in.quantity, orZero(in.ckprice), in.ckpunit);
    f.gcamt = in.ghrmb;
    // The four inputs go in by position and share one type, so their order must follow
    // ContractPurchaseInput; a swap would still compile.
    const ContractPurchaseFigures p = contractPurchaseFigures({in.yjcgdj, in.quantity, in.ghrmb, in.taxrate}, h.kind, h.vatPercent);
    f.yjghamt = p.yjghamt;
    f.tax = p.tax;
    f.ghtax = p.ghtax;
    f.declaredAmount = perUnitAmount(in.declaredPrice, in.quantity, in.punit);
    return f;
}

Real rmbUnitPrice(Real unitprice, const QString &currency, Real yjrate)
{
    // Scaling before rounding keeps four decimals: 1.23456 at a rate of 7 is 8.64192, which
    // becomes 8.6419.
    return isRmbCurrency(currency) ? unitprice : roundEven(unitprice * 10000 * yjrate) / 10000;
}

Real rmbAmount(Real amount, const QString &currency, Real yjrate)
{
    return isRmbCurrency(currency) ? amount : roundEven(amount * 100 * yjrate) / 100;
}

Opt purchasePriceFromExport(Real ckprice, Real rate)
{
    if (ckprice == 0 || rate == 0)
        return std::nullopt;
    return ckprice * rate;
}

int factoryOrderQuantity(Real quantity)
{
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int(roundEven(quantity));
}

ContractEstimate contractEstimate(const ContractEstimateInput &in)
{
    ContractEstimate e;
    const bool exportKind = in.kind == ContractKind::Export;
    const bool purchaseKind = in.kind == ContractKind::Purchase;
    // Dividing by the rate turns the amount into dollars: 710 at 7.1 units per dollar gives 100.
    // Without a rate, or with a rate of 0, usdamt stays empty.
    if (in.usdrate && *in.usdrate != 0)
        e.usdamt = roundEven(in.amount * 100 / *in.usdrate) / 100;
    // The commission is a percentage: 1000 at 5 leaves 950.
    e.netAmount = roundEven(in.amount * 100 * (1 - in.commission * 0.01L)) / 100;
    if (exportKind) {
        e.amountRmb = roundEven(in.amount * 100 * in.yjrate) / 100;
    } else if (purchaseKind) {
        // A purchase contract earns what its goods are exported for, so its income comes from
        // ckamt, while its own amount is the outlay in purchaseRmb.
        e.amountRmb = isRmbCurrency(in.ckcurency) ? in.ckamt
                                                  : roundEven(in.ckamt * 100 * in.yjckrate) / 100;
        e.purchaseRmb = roundEven(in.amount * 100 * in.yjrate) / 100;
    }
    const Real amountRmb = orZero(e.amountRmb);
    e.incomeExpected = amountRmb + in.yjtax;
    e.incomeActual = amountRmb + in.ghtax;
    if (exportKind)
        e.commission = roundEven(in.amount * 100 * in.commission * 0.01L) / 100;
    else if (purchaseKind)
        e.commission = roundEven(in.ckamt * 100 * in.commission * 0.01L) / 100;
    // The rate must belong to the amount that the commission was taken from: yjrate for an export
    // contract, yjckrate for a purchase contract.
    e.commissionRmb = roundEven(orZero(e.commission) * 100 * (exportKind ? in.yjrate : in.yjckrate)) / 100;
    e.managementFee = managementFee(in.feerate, amountRmb, e.commissionRmb, in.frtrmb, in.othrmb);
    const Real foreign = foreignCosts(in.frtrmb, in.frtcurency, in.othrmb, in.othcurency);
    e.netUsd = netIncomeUsd(amountRmb, e.commissionRmb, foreign, in.yjusdrate);

    const Real common = e.commissionRmb + in.frtrmb + in.othrmb + e.managementFee + in.gnfee;
    if (exportKind) {
        e.expenditureExpected = common + in.yjamt;
        e.expenditureActual = common + in.ghamt;
        // Without a purchase amount the whole income would look like profit, so the profit figures
        // stay empty. The profit per dollar uses the cost held in the input, the total uses the
        // expenditure computed here.
        if (in.yjamt != 0) {
            e.profitPerUsdExpected = profitPerUsd(in.yjusdrate, in.yccost);
            e.profitExpected = e.incomeExpected - *e.expenditureExpected;
        }
        if (in.ghamt != 0) {
            e.profitPerUsdActual = profitPerUsd(in.yjusdrate, in.cost);
            e.profitActual = e.incomeActual - *e.expenditureActual;
        }
    } else if (purchaseKind) {
        // purchaseRmb was set in the purchase branch above, so it holds a value here.
        e.expenditureExpected = common + *e.purchaseRmb;
        e.expenditureActual = e.expenditureExpected;
        if (in.amount != 0) {
            e.profitPerUsdActual = profitPerUsd(in.yjusdrate, in.cost);
            e.profitActual = e.incomeActual - *e.expenditureActual;
        }
    }
    return e;
}

// `e` must be the estimate of this same `in`: expenditure and commission are taken from the one,
// freight and refunds from the other.
ContractCosts contractCosts(const ContractEstimateInput &in, const ContractEstimate &e)
{
    ContractCosts c;
    const Real foreign = foreignCosts(in.frtrmb, in.frtcurency, in.othrmb, in.othcurency);
    auto figure = [&](bool applies, Opt expenditure, Real refund) {
        if (!applies)
            return FieldUpdate::set(std::nullopt);
        return FieldUpdate::set(costPerUsd(orZero(expenditure), refund, e.commissionRmb, foreign, e.netUsd));
    };
    if (in.kind == ContractKind::Export) {
        c.cost = figure(in.ghamt != 0, e.expenditureActual, in.ghtax);
        c.yccost = figure(in.yjamt != 0, e.expenditureExpected, in.yjtax);
    } else if (in.kind == ContractKind::Purchase) {
        c.cost = figure(in.amount != 0, e.expenditureActual, in.ghtax);
    }
    return c;
}

ContractCostFigures contractCostFigures(const ContractLineSums &sums, ContractEstimateInput header)
{
    auto four = [](Real v) { return roundEven(v * 10000) / 10000; };
    ContractCostFigures f;
    f.amount = four(sums.amount);
    f.ghamt = four(sums.ghrmb);
    f.yjamt = four(sums.yjghamt);
    f.yjtax = four(sums.tax);
    f.ghtax = four(sums.ghtax);
    // The estimate has to work on the rounded totals that are returned, so they replace those of
    // the header, which is a copy.
    header.amount = f.amount;
    header.ghamt = f.ghamt;
    header.yjamt = f.yjamt;
    header.yjtax = f.yjtax;
    header.ghtax = f.ghtax;
    // The amount in dollars at the rates forecast for the delivery.
    if (header.yjusdrate != 0)
        f.usdamt1 = roundEven(f.amount * header.yjrate * 100 / header.yjusdrate) / 100;
    const ContractCosts c = contractCosts(header, contractEstimate(header));
    f.cost = c.cost;
    f.yccost = c.yccost;
    // The profit totals do not depend on the costs per dollar.
    const ContractEstimate e = contractEstimate(header);
    f.profitExpected = e.profitExpected;
    f.profitActual = e.profitActual;
    return f;
}

} // namespace kv::rules
