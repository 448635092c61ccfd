/*
 * Turns a purchase price into an export price, and a quotation's totals into an estimate of
 * income, cost and profit. The functions work on their arguments alone and share no state. Line
 * figures pass the carton volume they have just computed to the price build-up; the header
 * estimate chains amounts that are already rounded, and the cost forecast then reads that
 * estimate. Rounding scales up, calls roundEven and scales back: 100 keeps cents, 10000 four
 * decimals. An empty Opt marks a figure that could not be computed, as distinct from 0.
 */
#include "data/rules/quotation.h"

#include "data/rules/commodity.h"

namespace kv::rules {

using num::roundEven;

// Case and surrounding blanks are ignored, so " cny " is RMB. An empty code is not, which makes
// foreignCosts count a fee without a currency as foreign.
bool isRmbCurrency(const QString &currency)
{
    const QString c = currency.trimmed().toUpper();
    return c == QStringLiteral("RMB") || c == QStringLiteral("CNY");
}

// Example without freight or insurance: gcprice 82, rate 8.2 and usdrate1 1 give fob 10; feerate 5
// adds 0.5; lrrate 10 adds 10 % of 10.5, that is 1.05, so gross is 11.55; crate 2 adds 0.231, and
// with prcsize 2 the price 11.781 becomes 11.78.
PriceBuildUp priceBuildUp(Real gcprice, Opt cartonVolume, Real grsctn, Real qtyctn,
                          const PriceParams &p, bool weightNeedsGross)
{
    PriceBuildUp b;
    if (p.rate == 0 || p.usdrate1 == 0)
        return b;
    const Real fob = roundEven(p.usdrate1 * gcprice * 10000 / p.rate) / 10000;
    b.fob = fob;

    const bool imperial = isImperial(p.metric);
    const bool byVolume = p.frtway.trimmed() == QStringLiteral("体积");
    const Real meas = orZero(cartonVolume);
    // The flag matters only for metric freight by weight: without a carton weight the freight then
    // stays empty instead of becoming 0. The price below counts an empty freight as 0 either way.
    if (qtyctn != 0 && !(weightNeedsGross && !imperial && !byVolume && grsctn == 0)) {
        // US dollars per piece, then × usdrate1 into the document currency.
        Real perPiece = 0;
        // The freight is worked out for a whole carton, so each branch divides by qtyctn. By
        // metric weight, 20 kg at 100 per tonne with 10 pieces gives 20 × 0.001 × 100 / 10 = 0.2.
        if (!imperial && byVolume)
            perPiece = p.frate * meas / qtyctn;
        else if (!imperial)
            perPiece = grsctn * 0.001L * p.frate / qtyctn;
        else if (byVolume)
            perPiece = meas * 0.0283168L * p.frate / qtyctn;
        else
            perPiece = grsctn * 0.454L * 0.001L * p.frate / qtyctn;
        b.freight = roundEven(perPiece * 10000 * p.usdrate1) / 10000;
    }
    const Real freight = orZero(b.freight);
    const Real fee = roundEven(fob * 10000 * p.feerate * 0.01L) / 10000;
    const Real profit = roundEven((fob + fee) * 10000 * p.lrrate * 0.01L) / 10000;
    b.fee = fee;
    b.profit = profit;
    // Insurance on 110 % of the value: gross the price up so that the premium is included.
    const Real denom = 1 - p.irate * 1.1L * 0.01L;
    // A zero divisor ends the build-up early: fob, fee and profit are filled, while premium,
    // commission and price stay empty.
    if (denom == 0)
        return b;
    const Real gross = (freight + fob + fee + profit) / denom;
    // The premium is what remains of gross after the other parts, so it needs no formula of its
    // own.
    b.premium = num::roundHalfEven(gross - fob - freight - fee - profit, 4);
    // Commission is a percentage of gross and is added on top, so it is not that percentage of the
    // final price.
    const Real commission = roundEven(p.crate * (gross * 10000) * 0.01L) / 10000;
    b.commission = commission;
    Real price = gross + commission;
    if (p.prcsize >= 1 && p.prcsize <= 6)
        price = num::roundHalfEven(price, p.prcsize);
    b.price = price;
    return b;
}

Opt standardPrice(Opt price, int prcsize)
{
    if (!price || prcsize < 0 || prcsize > 6)
        return std::nullopt;
    return prcsize == 0 ? *price : num::roundHalfEven(*price, prcsize);
}

Real purchaseRefund(Real amount, Real vatPercent, Real refundPercent)
{
    // The division takes the VAT out before the refund rate applies: 117 with 17 % VAT and a 13 %
    // refund gives 117 / 1.17 × 0.13 = 13.00.
    return roundEven(amount / (vatPercent * 0.01L + 1) * 100 * (refundPercent * 0.01L)) / 100;
}

QuotationPurchaseFigures quotationPurchaseFigures(Real gcprice, Real mod, Real taxrate, Real vatPercent)
{
    QuotationPurchaseFigures f;
    f.yjghamt = gcprice * mod;
    f.tax = purchaseRefund(f.yjghamt, vatPercent, taxrate);
    return f;
}

QuotationLineFigures quotationLineFigures(const QuotationLineInput &in, const PriceParams &p,
                                          Real vatPercent)
{
    QuotationLineFigures f;
    const Real lwh = in.length * in.width * in.height;
    if (isMetricSystem(p.metric))
        f.meas = roundEven(lwh * 10000 / 1000000) / 10000;
    else if (isImperial(p.metric))
        f.meas = roundEven(lwh * 10000 / 1728) / 10000;
    f.gross = in.grsctn * in.packnum;
    f.net = in.netctn * in.packnum;
    // An unknown measuring system leaves meas empty; the line volume is then 0.
    f.meas1 = roundEven(orZero(f.meas) * 1000 * in.packnum) / 1000;
    const QuotationPurchaseFigures purchase = quotationPurchaseFigures(in.gcprice, in.mod, in.taxrate, vatPercent);
    f.yjghamt = purchase.yjghamt;
    f.tax = purchase.tax;
    f.build = priceBuildUp(in.gcprice, f.meas, in.grsctn, in.qtyctn, p);
    return f;
}

Real quotationAmount(Real mod, Real unitprice, const QString &punit)
{
    // A unit without a known factor prices by the single piece. With a factor of 12, 250 pieces at
    // 3 give 250 × 3 / 12 = 62.50.
    const Real factor = num::priceUnitFactor(punit).value_or(1);
    return roundEven(mod * 100 * unitprice / factor) / 100;
}

Opt cartonsAfterPackingChange(Real quantity, Real qtyctn)
{
    if (qtyctn == 0)
        return std::nullopt;
    const Real packnum = quantity / qtyctn;
    // Whole counts pass unchanged; 100 pieces at 12 per carton give 8.33…, returned as 8.3.
    if (packnum != roundEven(packnum) && packnum != 0)
        return roundEven(quantity / qtyctn * 10) / 10;
    return packnum;
}

Real foreignCosts(Real frtrmb, const QString &frtcurency, Real othrmb, const QString &othcurency)
{
    return (isRmbCurrency(frtcurency) ? 0 : frtrmb) + (isRmbCurrency(othcurency) ? 0 : othrmb);
}

Real managementFee(Real feerate, Real amountRmb, Real commissionRmb, Real frtrmb, Real othrmb)
{
    // feerate is a percentage, and the closing division by 100 both applies it and leaves cents: 2
    // on a net 1000 gives 20.00.
    return roundEven(feerate * 100 * 0.01L * (amountRmb - commissionRmb - frtrmb - othrmb)) / 100;
}

Opt netIncomeUsd(Real amountRmb, Real commissionRmb, Real foreign, Real yjusdrate)
{
    if (yjusdrate == 0)
        return std::nullopt;
    return roundEven((amountRmb - commissionRmb - foreign) * 100 / yjusdrate) / 100;
}

Real profitPerUsd(Real yjusdrate, Real costPerUsd)
{
    return roundEven((yjusdrate - costPerUsd) * 10000) / 10000;
}

Opt costPerUsd(Real expenditure, Real refund, Real commissionRmb, Real foreign, Opt netUsd)
{
    if (!netUsd || *netUsd == 0)
        return std::nullopt;
    // With expenditure 8500, refund 500, commission 160, no foreign costs and 1000 net dollars,
    // the result is 7840 / 1000 = 7.84.
    return roundEven((expenditure - refund - commissionRmb - foreign) * 10000 / *netUsd) / 10000;
}

QuotationEstimate quotationEstimate(const QuotationEstimateInput &in)
{
    QuotationEstimate e;
    e.amountRmb = roundEven(in.amount * 100 * in.yjrate) / 100;
    e.incomeRmb = e.amountRmb + in.tax;
    e.commission = roundEven(in.amount * 100 * in.commission * 0.01L) / 100;
    e.commissionRmb = roundEven(e.commission * 100 * in.yjrate) / 100;
    e.managementFee = managementFee(in.feerate, e.amountRmb, e.commissionRmb, in.frtrmb, in.othrmb);
    e.expenditure = e.commissionRmb + in.frtrmb + in.othrmb + e.managementFee + in.gnfee + in.yjamt;
    const Real foreign = foreignCosts(in.frtrmb, in.frtcurency, in.othrmb, in.othcurency);
    e.netUsd = netIncomeUsd(e.amountRmb, e.commissionRmb, foreign, in.yjusdrate);
    // Without an expected purchase amount the expenditure is incomplete, so both profit figures
    // stay empty rather than show a misleading gain.
    if (in.yjamt != 0) {
        e.profitPerUsd = profitPerUsd(in.yjusdrate, in.yccost);
        e.profitTotal = e.incomeRmb - e.expenditure;
    }
    return e;
}

FieldUpdate quotationForecastCost(const QuotationEstimate &e, Real yjamt, Real tax, Real foreign)
{
    if (yjamt == 0)
        return FieldUpdate::set(std::nullopt);
    // Only expenditure, commissionRmb and netUsd are taken from the estimate. None of them depends
    // on yccost, so the old cost cannot influence the new one.
    const Opt c = costPerUsd(e.expenditure, tax, e.commissionRmb, foreign, e.netUsd);
    return c ? FieldUpdate::set(c) : FieldUpdate::keep();
}

ForecastResult forecastRates(const QString &currency, const std::optional<ForecastRates> &month,
                             const std::optional<CurrencyRates> &currencyRow,
                             const std::optional<CurrencyRates> &cnyRow)
{
    ForecastResult r;
    const QString c = currency.trimmed().toUpper();
    Real usd = 0;
    if (month) {
        usd = month->usd.value_or(0);
        const std::optional<double> *col = nullptr;
        if (c == QStringLiteral("USD")) col = &month->usd;
        else if (c == QStringLiteral("JPY")) col = &month->jpy;
        else if (c == QStringLiteral("EUR")) col = &month->eur;
        else if (c == QStringLiteral("HKD")) col = &month->hkd;
        else if (c == QStringLiteral("GBP")) col = &month->gbp;
        else if (c == QStringLiteral("AUD")) col = &month->aud;
        // A listed currency whose column is empty gets 0, but a currency outside the list leaves
        // yjrate empty. The currency table is not consulted for yjrate once the month has a row.
        if (col)
            r.yjrate = col->value_or(0);
        r.yjusdrate = usd;
    } else {
        r.yjrate = currencyRow ? Real(currencyRow->rmbrate) : Real(0);
        if (cnyRow)
            r.yjusdrate = cnyRow->usdrate;
    }
    // This comes last because it overrides both branches: RMB converts to itself at 1, whatever
    // the tables hold. The CNY row's units per US dollar are RMB per US dollar, which is why they
    // can stand in for yjusdrate.
    if (isRmbCurrency(c)) {
        r.yjrate = 1;
        if (usd != 0)
            r.yjusdrate = usd;
        else if (cnyRow)
            r.yjusdrate = cnyRow->usdrate; // also when the month's row has no US dollar rate
    }
    return r;
}

UnitCaptions unitCaptions(const QString &metric)
{
    if (isImperial(metric))
        return {QStringLiteral("IN"), QStringLiteral("lbs"), QStringLiteral("CBFT")};
    return {QStringLiteral("CM"), QStringLiteral("KGS"), QStringLiteral("CBM")};
}

} // namespace kv::rules
