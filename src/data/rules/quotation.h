#pragma once
// Quotation arithmetic: the export-price build-up from the purchase price (shared with the
// contract lines), the line figures, amount and cartons, and the header's cost estimate
// with its forecast rates.
//
// Rates: `rate` is RMB per US dollar; `usdrate1` is units of the document currency per US
// dollar (like curency.usdrate). A price in RMB becomes US dollars by ÷ rate and document
// currency by × usdrate1; the freight rate is quoted in US dollars and therefore also goes
// × usdrate1 into the document currency.
#include "data/rules/numeric.h"
#include "data/rules/rulecontext.h"

#include <QString>
#include <optional>

namespace kv::rules {

using num::Opt;
using num::Real;

inline Real orZero(Opt v) { return v.value_or(0); }

// What a rule does to a stored field: keep it (change false) or set it to `value`
// (nullopt: empty).
struct FieldUpdate {
    bool change = false;
    Opt value;
    static FieldUpdate keep() { return {}; }
    static FieldUpdate set(Opt v) { return {true, v}; }
};

// A currency counts as RMB when its code is "RMB" or "CNY"; any other code is foreign.
bool isRmbCurrency(const QString &currency);

// Pricing parameters of a quotation or contract header.
struct PriceParams {
    Real rate = 0;     // RMB per US dollar
    Real usdrate1 = 0; // document currency per US dollar
    QString metric;    // "英制" imperial, anything else metric
    QString frtway;    // "体积" by volume, anything else by weight
    Real frate = 0;    // freight in US dollars per m³ / ft³ (volume) or per tonne (weight)
    Real feerate = 0, lrrate = 0, irate = 0, crate = 0; // per cent
    int prcsize = 0;   // price decimals
};

// Per-piece build-up, each step in the document currency. Empty when the header's rate or
// usdrate1 is 0; the freight is empty without pieces per carton.
struct PriceBuildUp {
    Opt fob, freight, fee, profit, premium, commission, price;
};
// `cartonVolume` in m³ or ft³ (empty counts 0). `weightNeedsGross`: a metric weight basis
// without a carton weight leaves the freight empty (contract lines).
PriceBuildUp priceBuildUp(Real gcprice, Opt cartonVolume, Real grsctn, Real qtyctn,
                          const PriceParams &p, bool weightNeedsGross = false);

// Standard unit price from the computed price: unrounded for 0 decimals, rounded for 1 to 6;
// nullopt (keep the stored value) for other decimals or when no price could be computed.
Opt standardPrice(Opt price, int prcsize);

// Export tax refund on a purchase amount that includes VAT, to 0.01.
Real purchaseRefund(Real amount, Real vatPercent, Real refundPercent);

// ---- quotation lines ----------------------------------------------------------------------
struct QuotationLineInput {
    Real length = 0, width = 0, height = 0;
    Real grsctn = 0, netctn = 0, packnum = 0;
    Real gcprice = 0, mod = 0, taxrate = 0, qtyctn = 0;
};
struct QuotationLineFigures {
    Opt meas;          // carton volume, four decimals; empty for an unknown system
    Real gross = 0, net = 0;
    Real meas1 = 0;    // line volume, three decimals
    Real yjghamt = 0;  // expected purchase amount (RMB)
    Real tax = 0;      // expected refund (RMB)
    PriceBuildUp build;
};
// The purchase side of a line's figures, the part that the cost forecast sums: the expected
// purchase amount (gcprice × MOD) and its refund.
struct QuotationPurchaseFigures {
    Real yjghamt = 0, tax = 0;
};
QuotationPurchaseFigures quotationPurchaseFigures(Real gcprice, Real mod, Real taxrate, Real vatPercent);
QuotationLineFigures quotationLineFigures(const QuotationLineInput &in, const PriceParams &p,
                                          Real vatPercent);

// Amount from the quoted quantity: round(MOD × 100 × price ÷ factor) ÷ 100, also for 0.
Real quotationAmount(Real mod, Real unitprice, const QString &punit);
// Cartons after the pieces per carton changed: a fractional count is rounded to one
// decimal whatever the pieces per carton (a quantity change uses cartonCount instead).
Opt cartonsAfterPackingChange(Real quantity, Real qtyctn);

// ---- quotation header ---------------------------------------------------------------------
struct QuotationEstimateInput {
    Real amount = 0, yjrate = 0, tax = 0, commission = 0, feerate = 0;
    Real frtrmb = 0, othrmb = 0, gnfee = 0, yjamt = 0, yjusdrate = 0, yccost = 0;
    QString frtcurency, othcurency;
};
struct QuotationEstimate {
    Real amountRmb = 0;      // 折人民币
    Real incomeRmb = 0;      // 预计人民币
    Real commission = 0;     // 佣金
    Real commissionRmb = 0;  // 佣金人民币
    Real managementFee = 0;  // 管理费
    Real expenditure = 0;    // 预计支出
    Opt netUsd;              // 预计折美元
    Opt profitPerUsd;        // 预计盈亏
    Opt profitTotal;         // 盈亏合计
};
QuotationEstimate quotationEstimate(const QuotationEstimateInput &in);

// Freight and other fees paid in a foreign currency (they reduce the foreign income).
Real foreignCosts(Real frtrmb, const QString &frtcurency, Real othrmb, const QString &othcurency);

// Management fee: feerate % of the income net of commission, freight and other fees.
Real managementFee(Real feerate, Real amountRmb, Real commissionRmb, Real frtrmb, Real othrmb);
// Net income in US dollars; empty when the US dollar rate is 0.
Opt netIncomeUsd(Real amountRmb, Real commissionRmb, Real foreign, Real yjusdrate);
// Profit per US dollar: round((yjusdrate − cost) × 10000) ÷ 10000.
Real profitPerUsd(Real yjusdrate, Real costPerUsd);

// Cost per US dollar earned: the RMB spent at home (expenditure less refund, less the
// commission and foreign costs that already reduce the income) per net US dollar. Empty
// (keep the stored value) when the net income is 0 or empty.
Opt costPerUsd(Real expenditure, Real refund, Real commissionRmb, Real foreign, Opt netUsd);

// Forecast cost per US dollar of a quotation: empty without a forecast purchase amount,
// kept when the net income is 0.
FieldUpdate quotationForecastCost(const QuotationEstimate &e, Real yjamt, Real tax, Real foreign);

// Forecast rates of a delivery month for a currency. A field left empty keeps its value.
struct ForecastResult {
    Opt yjrate;    // RMB per unit of the currency
    Opt yjusdrate; // RMB per US dollar
};
ForecastResult forecastRates(const QString &currency, const std::optional<ForecastRates> &month,
                             const std::optional<CurrencyRates> &currencyRow,
                             const std::optional<CurrencyRates> &cnyRow);

// Unit captions of a document: {length, weight, volume}.
struct UnitCaptions { QString length, weight, volume; };
UnitCaptions unitCaptions(const QString &metric);

} // namespace kv::rules
