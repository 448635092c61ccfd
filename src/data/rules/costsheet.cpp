/*
 * Works out a shipment's cost and profit sheet from plain values, without touching a dataset. The
 * order in costSheet matters: converted amounts give the net proceeds, these give the management
 * fee, the fee completes the expenses, and the agency share and profits build on those totals.
 * Figures are stored as they are found, so an early return hands back what was reached and leaves
 * the rest empty. Two cost totals run side by side, one from cost and one from yccost, with the
 * same expenses and share.
 */
#include "data/rules/costsheet.h"

namespace kv::rules {

using num::roundEven;

namespace {
// Scales up, rounds to a whole number and scales back: 12.344 becomes 1234.4, then 1234, then
// 12.34.
Real r2(Real x) { return roundEven(x * 100) / 100; }
Real r3(Real x) { return roundEven(x * 1000) / 1000; }
Real r4(Real x) { return roundEven(x * 10000) / 10000; }

// The RMB expenses besides the purchase cost, in the sheet's order.
Real expensesWithoutCost(const CostSheetInput &in, Real rmbinterest, Real taxinterest,
                         Real managefee)
{
    return rmbinterest + taxinterest + in.rmbfreight + in.baoganfee + in.customfee
        + in.inspectfee + in.xunzhengfee + in.rmbbankfee + managefee + in.jjfee + in.portfee;
}
} // namespace

CostSheetFigures costSheet(const CostSheetInput &in)
{
    CostSheetFigures f;
    // Conversions and expenses, for every sheet.
    f.yunbaofee = in.usdfreight + in.usdinsur;
    // A yearly percentage spread over 365 days, left unrounded: inrate 7.3 on a cost of 100000 for
    // 30 days gives 0.0002 * 3000000 = 600.
    const Real rmbinterest = in.inrate / 365 / 100 * (in.cost * in.rmbday);
    const Real taxinterest = in.inrate / 365 / 100 * (in.tax * in.taxday);
    f.rmbinterest = rmbinterest;
    f.taxinterest = taxinterest;
    const Real cjzj = r2(in.amount * in.rmbrate);
    const Real yj = r2(in.commission * in.rmbrate);
    const Real hyf = r2(in.usdfreight * in.rmbusdrate);
    const Real bxf = r2(in.usdinsur * in.rmbusdrate);
    const Real pef = r2(in.quote * in.rmbusdrate);
    const Real lx = r2(in.negoinst * in.rmbusdrate);
    const Real yhfy = r2(in.usdbankfee * in.rmbusdrate);
    f.rmb_cjzj = cjzj;
    f.rmb_yj = yj;
    f.rmb_hyf = hyf;
    f.rmb_bxf = bxf;
    f.rmb_pef = pef;
    f.rmb_lx = lx;
    f.rmb_yhfy = yhfy;
    // Subtracts the rounded amounts, not the raw products, so the result agrees with the RMB
    // figures stored above.
    const Real jsh = cjzj - yj - hyf - bxf - pef - lx - yhfy;
    f.rmb_jsh = jsh;
    if (in.rmbusdrate != 0) {
        f.usdamount = r2((cjzj - yj) / in.rmbusdrate);
        f.netamount = r2(jsh / in.rmbusdrate);
    }
    if (in.rmbrate != 0)
        f.net_shouhui = r2(jsh / in.rmbrate);
    const Real managefee = in.managefeerate * 0.01L * jsh;
    f.managefee = managefee;
    const Real expenses = expensesWithoutCost(in, rmbinterest, taxinterest, managefee);
    Real totalcost = in.cost + expenses;
    Real yctotalcost = in.yccost + expenses;
    f.totalcost = totalcost;
    f.yctotalcost = yctotalcost;

    const bool agency = in.ckfs.trimmed() == kAgencyExport;
    Real share = 0;
    if (agency) {
        const QString method = in.jsfs.trimmed();
        // Tests for presence, not for zero: netamount is empty when rmbusdrate is 0.
        if (!f.netamount)
            return f;
        const Real net = *f.netamount;
        if (method == kSettleByRate) {
            if (in.jurate == 0)
                return f;
            // Adding the share turns totalcost into cost + w. With net 1000, cost 6300, jurate 7
            // and rmbusdrate 7.2, w is 7.2 * (1000 - 900) = 720; expenses of 200 make the share
            // 520.
            const Real w = in.rmbusdrate * (net - in.cost / in.jurate);
            share = in.cost + (r2(w) - totalcost);
        } else if (method == kSettleByFee) {
            // Chosen so that the profit left is jurate * net: 0.1 on 1000 net dollars leaves 100.
            share = in.tax + (jsh - totalcost - in.jurate * net);
        } else if (method == kSettleByPercent) {
            // Here the profit left is jurate percent of net in RMB: 2 on 1000 at 7.2 leaves 144.
            share = in.tax + (jsh - totalcost - in.rmbusdrate * (in.jurate * net * 0.01L));
        } else {
            return f;
        }
        f.wtf_profit = share;
        totalcost += share;
        yctotalcost += share;
        f.totalcost = totalcost;
        f.yctotalcost = yctotalcost;
    }

    // Results.
    const Real totalincome = jsh + in.tax;
    f.totalincome = totalincome;
    f.yctotalincome = jsh + in.yjtax;
    f.totalincome0 = jsh;
    if (in.cost != 0) {
        f.profit = totalincome - totalcost;
        f.profit0 = jsh - totalcost;
    }
    if (in.yccost != 0)
        f.ycprofit = *f.yctotalincome - yctotalcost;
    // Repeats the cost test that fills profit and profit0, so both hold a value when dereferenced
    // below.
    if (in.cost != 0 && f.netamount && *f.netamount != 0) {
        const Real net = *f.netamount;
        f.usdcost = r4((totalcost - in.tax) / net);
        f.usdcost0 = r3(totalcost / net);
        f.usdprofit = r3(*f.profit / net);
        f.usdprofit0 = r3(*f.profit0 / net);
    }
    f.ttlusdqt = in.quote + in.usdbankfee + in.negoinst;
    Real ttlqt = expenses;
    // Unknown methods have already returned, so this adds the share for the fee and percent
    // methods.
    if (agency && in.jsfs.trimmed() != kSettleByRate)
        ttlqt += share;
    f.ttlqt = ttlqt;
    return f;
}

SheetCurrencyRates sheetCurrencyRates(const QString &currency,
                                      const std::optional<CurrencyRates> &picked,
                                      const std::optional<CurrencyRates> &usdRow)
{
    SheetCurrencyRates r;
    if (picked)
        r.rmbrate = picked->rmbrate;
    if (currency.trimmed().compare(QLatin1String("USD"), Qt::CaseInsensitive) == 0) {
        // For USD the usdRow argument is not consulted; without a picked row both rates stay
        // empty.
        if (picked)
            r.rmbusdrate = picked->rmbrate;
    } else if (usdRow) {
        r.rmbusdrate = usdRow->rmbrate;
    }
    return r;
}

ChargesRmb chargesInRmb(Real usdfreight, Real usdinsur, Real rmbusdrate)
{
    return {usdfreight * rmbusdrate, usdinsur * rmbusdrate};
}

} // namespace kv::rules
