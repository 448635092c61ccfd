// The cost and profit sheet: own export and the three agency settlement methods.
#include "data/rules/costsheet.h"
#include "shippingchecks.h"

#include <QTest>

using namespace kv::rules;

namespace {
// A USD shipment of 10,000 at 8.27 with 300 commission and 500 ocean freight; purchase cost
// 60,000 tied up 30 days at 5.31 %, refund 5,000, inland freight 1,000.
// rmb_cjzj 82,700; rmb_yj 2,481; rmb_hyf 4,135; rmb_jsh 76,084; netamount 9,200.
// rmbinterest = 5.31 / 365 / 100 * 1,800,000 = 261.863013698630…
// step-1 totalcost = 60,000 + 261.8630… + 1,000 = 61,261.8630136986…
CostSheetInput baseSheet()
{
    // The base case is a complete own export. jsfs and jurate are left unset, and the table-driven
    // tests overwrite them together with ckfs to turn the same shipment into an agency one.
    CostSheetInput in;
    in.ckfs = kOwnExport;
    in.rmbrate = 8.27L;
    // The shipment is in dollars, so its own rate and the dollar rate are the same number.
    // guards() sets only this one to 0 to show which figures depend on it.
    in.rmbusdrate = 8.27L;
    in.amount = 10000;
    in.commission = 300;
    in.usdfreight = 500;
    in.cost = 60000;
    // In the formulas worked out below, yccost and yjtax enter only through ycprofit: 76,084 +
    // 4,800 = 80,884 replaces the 81,084 that uses the refund of 5,000.
    in.yccost = 58000;
    in.tax = 5000;
    in.yjtax = 4800;
    in.rmbday = 30;
    in.inrate = 5.31L;
    in.rmbfreight = 1000;
    return in;
}
// Both constants follow from baseSheet(): 60,000 + kInterest + 1,000 = kStep1Cost. A change to
// cost, rmbday, inrate or rmbfreight there makes them stale, along with the rows of
// results_data().
constexpr double kStep1Cost = 61261.86301369863;
constexpr double kInterest = 261.86301369863013;
} // namespace

// Qt Test runs each private slot as a test, except that a slot named with the suffix _data fills a
// table first and the slot it belongs to then runs once per row. The tests share no state:
// whichever needs a sheet builds a fresh one from baseSheet().
class TestCostSheet : public QObject {
    Q_OBJECT
private slots:
    // Takes the sheet unchanged, so these figures come before any agency share and a failure here
    // points at the inputs of the later formulas.
    void conversions()
    {
        const CostSheetFigures f = costSheet(baseSheet());
        KV_COMPARE_OPT(f.rmb_cjzj, 82700.0);
        KV_COMPARE_OPT(f.rmb_yj, 2481.0);
        KV_COMPARE_OPT(f.rmb_hyf, 4135.0);
        KV_COMPARE_OPT(f.rmb_jsh, 76084.0);
        KV_COMPARE_OPT(f.netamount, 9200.0);
        // Only the commission is off here: 10,000 - 300 = 9,700. Taking off the 500 freight as
        // well gives the 9,200 of netamount.
        KV_COMPARE_OPT(f.usdamount, 9700.0);
        KV_COMPARE_OPT(f.net_shouhui, 9200.0);
        KV_COMPARE_OPT(f.rmbinterest, kInterest);
        // This stays in dollars, while rmb_hyf above is the same 500 at 8.27.
        KV_COMPARE_OPT(f.yunbaofee, 500.0);
    }

    // Results per way of business and settlement method. Per method (jurate):
    //  rate 8:      W = 8.27 * (9,200 - 60,000 / 8) = 14,059; share = 60,000 + 14,059 - 61,261.86…
    //               so the final totalcost is 60,000 + 14,059 = 74,059
    //  fee 0.1:     share = 5,000 + 76,084 - 61,261.86… - 920 = 18,902.13…; totalcost 80,164
    //  percent 1:   share = 5,000 + 76,084 - 61,261.86… - 8.27 * 92 = 19,061.29…; totalcost 80,323.16
    // profit = 81,084 - totalcost, profit0 = 76,084 - totalcost, per dollar over 9,200;
    // ycprofit = 80,884 - (58,000 + 1,261.86… + share).
    void results_data()
    {
        // The first three columns are inputs, the rest expected figures. Each row streams its
        // values in exactly this order and with these types, so a new column needs a value in
        // every row and a QFETCH in results().
        QTest::addColumn<QString>("ckfs");
        QTest::addColumn<QString>("jsfs");
        QTest::addColumn<double>("jurate");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("totalcost");
        QTest::addColumn<double>("profit");
        QTest::addColumn<double>("profit0");
        QTest::addColumn<double>("ycprofit");
        QTest::addColumn<double>("usdcost");
        QTest::addColumn<double>("usdcost0");
        QTest::addColumn<double>("usdprofit");
        QTest::addColumn<double>("usdprofit0");
        QTest::addColumn<double>("ttlqt");

        // No agency share is expected, so totalcost stays at the step-1 sum. Per dollar: usdcost =
        // (61,261.86 - 5,000) / 9,200 = 6.1154 takes the refund off the cost, usdcost0 = 61,261.86
        // / 9,200 = 6.659 does not.
        QTest::newRow("own export") << kOwnExport << QString() << 0.0 << kEmpty << kStep1Cost
                                    << 19822.136986301370 << 14822.136986301370
                                    << 21622.136986301370 << 6.1154 << 6.659 << 2.155 << 1.611
                                    << 1261.8630136986301;
        // Here ttlqt remains interest plus inland freight, 261.86 + 1,000, although totalcost has
        // grown by the share. The two other agency rows expect totalcost - cost instead, for
        // example 80,164 - 60,000 = 20,164.
        QTest::newRow("agency, settlement rate")
            << kAgencyExport << kSettleByRate << 8.0 << 12797.136986301370 << 74059.0 << 7025.0
            << 2025.0 << 8825.0 << 7.5064 << 8.050 << 0.764 << 0.220 << 1261.8630136986301;
        // What is left as profit is the fee itself: 0.1 * 9,200 = 920, so usdprofit comes back as
        // 0.1. Without the refund it turns negative: 76,084 - 80,164 = -4,080.
        QTest::newRow("agency, fee per dollar")
            << kAgencyExport << kSettleByFee << 0.1 << 18902.136986301370 << 80164.0 << 920.0
            << -4080.0 << 2720.0 << 8.17 << 8.713 << 0.1 << -0.443 << 20164.0;
        // One percent of 9,200 dollars is 92, and 92 * 8.27 = 760.84 is the profit left; per
        // dollar that is 760.84 / 9,200 = 0.083.
        QTest::newRow("agency, percentage")
            << kAgencyExport << kSettleByPercent << 1.0 << 19061.296986301370 << 80323.16
            << 760.84 << -4239.16 << 2560.84 << 8.1873 << 8.731 << 0.083 << -0.461 << 20323.16;
    }
    void results()
    {
        QFETCH(QString, ckfs);
        QFETCH(QString, jsfs);
        QFETCH(double, jurate);
        QFETCH(double, share);
        QFETCH(double, totalcost);
        QFETCH(double, profit);
        QFETCH(double, profit0);
        QFETCH(double, ycprofit);
        QFETCH(double, usdcost);
        QFETCH(double, usdcost0);
        QFETCH(double, usdprofit);
        QFETCH(double, usdprofit0);
        QFETCH(double, ttlqt);
        // Only the three inputs that differ between rows are replaced; the shipment itself is the
        // same in all four.
        CostSheetInput in = baseSheet();
        in.ckfs = ckfs;
        in.jsfs = jsfs;
        in.jurate = jurate;
        const CostSheetFigures f = costSheet(in);
        KV_COMPARE_OPT(f.wtf_profit, share);
        KV_COMPARE_OPT(f.totalcost, totalcost);
        // Not a column, because the income is the same for every row: 76,084 + 5,000 refund.
        KV_COMPARE_OPT(f.totalincome, 81084.0);
        KV_COMPARE_OPT(f.profit, profit);
        KV_COMPARE_OPT(f.profit0, profit0);
        KV_COMPARE_OPT(f.ycprofit, ycprofit);
        KV_COMPARE_OPT(f.usdcost, usdcost);
        KV_COMPARE_OPT(f.usdcost0, usdcost0);
        KV_COMPARE_OPT(f.usdprofit, usdprofit);
        KV_COMPARE_OPT(f.usdprofit0, usdprofit0);
        KV_COMPARE_OPT(f.ttlqt, ttlqt);
    }

    // Sheets whose guards fail keep the figures that need them empty.
    void guards_data()
    {
        // The first six columns are inputs; the four flags say which groups of figures must have a
        // value.
        QTest::addColumn<QString>("ckfs");
        QTest::addColumn<QString>("jsfs");
        QTest::addColumn<double>("jurate");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("yccost");
        QTest::addColumn<double>("rmbusdrate");
        QTest::addColumn<bool>("hasIncome");
        QTest::addColumn<bool>("hasProfit");
        QTest::addColumn<bool>("hasYcProfit");
        QTest::addColumn<bool>("hasPerDollar");

        // A purchase cost of 0 leaves profit and the per-dollar figures empty, but ycprofit rests
        // on the forecast cost of 58,000 and is still worked out.
        QTest::newRow("own export, no purchase cost")
            << kOwnExport << QString() << 0.0 << 0.0 << 58000.0 << 8.27 << true << false << true << false;
        // Without a dollar rate there is no netamount to divide by, so only the per-dollar figures
        // drop out; the yuan profits remain.
        QTest::newRow("own export, no dollar rate")
            << kOwnExport << QString() << 0.0 << 60000.0 << 58000.0 << 0.0 << true << true << true << false;
        QTest::newRow("agency, no method")
            << kAgencyExport << QString() << 0.0 << 60000.0 << 58000.0 << 8.27 << false << false << false << false;
        // The method divides the cost by the settlement rate (60,000 / 8 in the results above), so
        // a rate of 0 must stop it before the share is formed.
        QTest::newRow("agency, settlement rate 0")
            << kAgencyExport << kSettleByRate << 0.0 << 60000.0 << 58000.0 << 8.27 << false << false << false << false;
        // The fee is charged per dollar of netamount. With no netamount there is no share, and the
        // income and all that follows from it stay empty.
        QTest::newRow("agency, no dollar rate")
            << kAgencyExport << kSettleByFee << 0.1 << 60000.0 << 58000.0 << 0.0 << false << false << false << false;
        QTest::newRow("agency fee, no forecast cost")
            << kAgencyExport << kSettleByFee << 0.1 << 60000.0 << 0.0 << 8.27 << true << true << false << true;
    }
    void guards()
    {
        QFETCH(QString, ckfs);
        QFETCH(QString, jsfs);
        QFETCH(double, jurate);
        QFETCH(double, cost);
        QFETCH(double, yccost);
        QFETCH(double, rmbusdrate);
        QFETCH(bool, hasIncome);
        QFETCH(bool, hasProfit);
        QFETCH(bool, hasYcProfit);
        QFETCH(bool, hasPerDollar);
        CostSheetInput in = baseSheet();
        in.ckfs = ckfs;
        in.jsfs = jsfs;
        in.jurate = jurate;
        in.cost = cost;
        in.yccost = yccost;
        in.rmbusdrate = rmbusdrate;
        const CostSheetFigures f = costSheet(in);
        // These two must have a value in every row, whichever guard fails.
        QVERIFY(f.rmb_jsh.has_value());
        QVERIFY(f.totalcost.has_value());
        // Derived from the input rather than held in a column: netamount is empty exactly when the
        // dollar rate is 0.
        QCOMPARE(f.netamount.has_value(), rmbusdrate != 0);
        QCOMPARE(f.totalincome.has_value(), hasIncome);
        QCOMPARE(f.profit.has_value(), hasProfit);
        QCOMPARE(f.profit0.has_value(), hasProfit);
        QCOMPARE(f.ycprofit.has_value(), hasYcProfit);
        QCOMPARE(f.usdcost.has_value(), hasPerDollar);
        QCOMPARE(f.usdcost0.has_value(), hasPerDollar);
        QCOMPARE(f.usdprofit.has_value(), hasPerDollar);
        // This holds because each row without an income keeps the base cost of 60,000. A new row
        // with hasIncome false and another cost would need its own expected sum.
        if (!hasIncome)
            KV_COMPARE_OPT(f.totalcost, kStep1Cost); // the step-1 sum, no share added
    }

    void currencyChange_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("hasUsdRow");
        QTest::addColumn<double>("rmbrate");
        QTest::addColumn<double>("rmbusdrate");
        QTest::newRow("EUR takes the dollar rate of the USD row") << "EUR" << true << 9.8 << 8.27;
        QTest::newRow("USD takes its own rate twice") << "USD" << true << 8.27 << 8.27;
        // An empty rmbusdrate is how the result says that there is no new dollar rate to take
        // over; the picked currency's own rate is still returned.
        QTest::newRow("no USD row keeps the dollar rate") << "EUR" << false << 9.8 << kEmpty;
    }
    void currencyChange()
    {
        QFETCH(QString, currency);
        QFETCH(bool, hasUsdRow);
        QFETCH(double, rmbrate);
        QFETCH(double, rmbusdrate);
        // Stands for the row of the chosen currency: 8.27 for USD, 9.8 for anything else, matching
        // the rmbrate column.
        const CurrencyRates picked{currency == QLatin1String("USD") ? 8.27 : 9.8, 1};
        const auto usd = hasUsdRow ? std::optional<CurrencyRates>(CurrencyRates{8.27, 1}) : std::nullopt;
        const SheetCurrencyRates r = sheetCurrencyRates(currency, picked, usd);
        KV_COMPARE_OPT(r.rmbrate, rmbrate);
        KV_COMPARE_OPT(r.rmbusdrate, rmbusdrate);
        // Does not depend on the row, so it is simply repeated for each: 500 * 8.27 = 4,135 and 20
        // * 8.27 = 165.4.
        const ChargesRmb c = chargesInRmb(500, 20, 8.27L);
        QCOMPARE(double(c.frmb), 4135.0);
        QCOMPARE(double(c.inrmb), 165.4);
    }
};

// Runs under a QCoreApplication without a GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCostSheet)
#include "test_costsheet.moc"
