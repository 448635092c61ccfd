// Quotation figures: the price build-up chain, line figures, amount and cartons, and the
// header's cost estimate with its forecast rates.
#include "data/rules/quotation.h"
#include "data/rules/shippingline.h"

#include <QtTest>

using namespace kv::rules;

namespace {
// A dollar quotation by carton volume that each build-up test copies and then changes in a field
// or two. With usdrate1 at 1 the dollar figures need no conversion, so a changed expectation
// points to the field the test touched.
PriceParams baseParams()
{
    PriceParams p;
    p.rate = 6.5; p.usdrate1 = 1; p.metric = "公制"; p.frtway = "体积"; p.frate = 100;
    p.feerate = 2; p.lrrate = 10; p.irate = 0.5; p.crate = 3; p.prcsize = 2;
    return p;
}
// An empty figure fails here instead of being read as 0. The tolerance is absolute and far below
// the last rounded digit, so 0.3535 does not pass for an unrounded 0.353544.
bool near(Opt v, double expected) { return v && std::fabs(double(*v) - expected) < 1e-9; }
} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it fills the rows for the slot of the same name, which then runs once per row.
class TestQuotation : public QObject {
    Q_OBJECT
private slots:
    void buildUpChain();
    void freight_data();
    void freight();
    void buildUpGuards();
    void standardPrice_data();
    void standardPrice();
    void lineFigures();
    void amountAndCartons_data();
    void amountAndCartons();
    void estimate();
    void forecast_data();
    void forecast();
};

// Purchase price 65 RMB, rate 6.5, USD: fob 10; freight 100 × 0.06 / 12 = 0.5; fee 2 % =
// 0.2; profit 10 % of 10.2 = 1.02; L = 11.72 / (1 − 0.5 × 1.1 %) = 11.72 / 0.9945 =
// 11.7848165…; premium 0.0648; commission 3 % of L = 0.3535; price 12.1383165… → 12.14.
void TestQuotation::buildUpChain()
{
    // The carton weight 8 has no part in these figures, since baseParams() charges freight by
    // volume; 12 is the pieces per carton that the carton's freight is divided by.
    PriceParams p = baseParams();
    PriceBuildUp b = priceBuildUp(65, 0.06L, 8, 12, p);
    QVERIFY(near(b.fob, 10));
    QVERIFY(near(b.freight, 0.5));
    QVERIFY(near(b.fee, 0.2));
    QVERIFY(near(b.profit, 1.02));
    QVERIFY(near(b.premium, 0.0648));
    QVERIFY(near(b.commission, 0.3535));
    QVERIFY(near(b.price, 12.14));
    // Only the price loses its rounding. The commission is still the four-decimal 0.3535, not
    // 0.353544…, and the expected sum below depends on that.
    p.prcsize = 0; // unrounded: L + commission
    b = priceBuildUp(65, 0.06L, 8, 12, p);
    QVERIFY(near(b.price, 11.72 / 0.9945 + 0.3535));

    // A euro quotation (0.9 EUR per USD): the purchase price and the freight both go
    // into euros the same way: fob 9, freight 0.45.
    p = baseParams();
    p.usdrate1 = 0.9;
    b = priceBuildUp(65, 0.06L, 8, 12, p);
    QVERIFY(near(b.fob, 9));
    QVERIFY(near(b.freight, 0.45));
}

// The units of meas and grsctn follow the row's system: cubic metres and kilograms for metric,
// cubic feet and pounds for imperial. A volume row ignores the weight and a weight row the volume,
// and the results are kept to four decimals.
void TestQuotation::freight_data()
{
    QTest::addColumn<QString>("metric");
    QTest::addColumn<QString>("frtway");
    QTest::addColumn<double>("meas");
    QTest::addColumn<double>("grsctn");
    QTest::addColumn<double>("frate");
    QTest::addColumn<double>("freight");
    // 5 kg × 0.001 t × 200 / 10 pieces = 0.1
    QTest::newRow("metric weight") << "公制" << "重量" << 0.06 << 5.0 << 200.0 << 0.1;
    // 2 ft³ × 0.0283168 × 100 / 10 = 0.566336 → 0.5663
    QTest::newRow("imperial volume") << "英制" << "体积" << 2.0 << 5.0 << 100.0 << 0.5663;
    // 40 lb × 0.454 × 0.001 × 150 / 10 = 0.2724
    QTest::newRow("imperial weight") << "英制" << "重量" << 2.0 << 40.0 << 150.0 << 0.2724;
    // An unknown system counts as metric; an empty volume counts 0.
    QTest::newRow("unknown system by volume") << "" << "体积" << 0.0 << 5.0 << 100.0 << 0.0;
}

// The rows' expected figures assume the 10 pieces per carton passed here. Rate and usdrate1 stay
// as in baseParams(), because a zero rate would empty the freight along with the rest.
void TestQuotation::freight()
{
    QFETCH(QString, metric);
    QFETCH(QString, frtway);
    QFETCH(double, meas);
    QFETCH(double, grsctn);
    QFETCH(double, frate);
    QFETCH(double, freight);
    PriceParams p = baseParams();
    p.metric = metric; p.frtway = frtway; p.frate = frate;
    QVERIFY(near(priceBuildUp(65, meas, grsctn, 10, p).freight, freight));
}

// A zero in a parameter the chain divides by must give empty figures, not infinities. How much
// goes empty depends on the input: a zero rate empties the whole build-up, zero pieces per carton
// the freight but not the premium.
void TestQuotation::buildUpGuards()
{
    PriceParams p = baseParams();
    p.rate = 0;
    PriceBuildUp b = priceBuildUp(65, 0.06L, 8, 12, p);
    QVERIFY(!b.fob && !b.freight && !b.fee && !b.profit && !b.premium && !b.commission && !b.price);
    p = baseParams();
    p.usdrate1 = 0;
    QVERIFY(!priceBuildUp(65, 0.06L, 8, 12, p).price);
    // No pieces per carton: freight empty and counted as 0 in the gross-up.
    p = baseParams();
    b = priceBuildUp(65, 0.06L, 8, 0, p);
    QVERIFY(!b.freight);
    // (10 + 0.2 + 1.02) / 0.9945 − 11.22 = 0.06205… → 0.0621
    QVERIFY(near(b.premium, 0.0621));
}

// 2.125 and 2.375 are exact in binary, so they are true ties: rounding half up would give 2.13 for
// the first, and rounding half down 2.37 for the second. An invalid QVariant stands for no result,
// which tells the caller to keep the price it has.
void TestQuotation::standardPrice_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("prcsize");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("2.125 to even") << 2.125 << 2 << QVariant(2.12);
    QTest::newRow("2.375 to even") << 2.375 << 2 << QVariant(2.38);
    QTest::newRow("none: unrounded") << 2.12345 << 0 << QVariant(2.12345);
    QTest::newRow("six decimals") << 1.23456789 << 6 << QVariant(1.234568);
    QTest::newRow("out of range keeps") << 2.125 << 7 << QVariant();
}

void TestQuotation::standardPrice()
{
    QFETCH(double, price);
    QFETCH(int, prcsize);
    QFETCH(QVariant, expected);
    // The namespace is spelled out because the test slot of the same name hides the function
    // inside this class.
    const Opt got = kv::rules::standardPrice(Real(price), prcsize);
    // Presence is compared first; otherwise a result that is wrongly empty would skip the value
    // check below and pass.
    QCOMPARE(got.has_value(), expected.isValid());
    if (got)
        QCOMPARE(double(*got), expected.toDouble());
    QVERIFY(!kv::rules::standardPrice(std::nullopt, 2));
}

// One carton is 50 × 40 × 30 cm = 0.06 m³. The line totals multiply the carton's figures by the 10
// cartons in packnum: gross 8 × 10 = 80, net 7 × 10 = 70, volume 0.06 × 10 = 0.6. The purchase
// amount takes the quantity in mod instead: 11.7 × 1000.
void TestQuotation::lineFigures()
{
    QuotationLineInput in;
    in.length = 50; in.width = 40; in.height = 30; in.grsctn = 8; in.netctn = 7;
    in.packnum = 10; in.gcprice = 11.7; in.mod = 1000; in.taxrate = 13; in.qtyctn = 12;
    const PriceParams p = baseParams();
    // The last argument is the VAT rate in percent, which the refund needs to take the tax out of
    // the purchase amount.
    const QuotationLineFigures f = quotationLineFigures(in, p, 17);
    QVERIFY(near(f.meas, 0.06));
    QCOMPARE(double(f.gross), 80.0);
    QCOMPARE(double(f.net), 70.0);
    QCOMPARE(double(f.meas1), 0.6);
    QCOMPARE(double(f.yjghamt), 11700.0);
    // 11700 / 1.17 = 10000 without VAT; 13 % refund = 1300.
    QCOMPARE(double(f.tax), 1300.0);
    QVERIFY(f.build.price);

    // An unknown system leaves the carton volume empty; the line volume is then 0.
    PriceParams other = p;
    // The same empty system that freight() shows counting as metric gives no carton volume here,
    // so the two rules must not be merged into one default.
    other.metric = "";
    const QuotationLineFigures g = quotationLineFigures(in, other, 17);
    QVERIFY(!g.meas);
    QCOMPARE(double(g.meas1), 0.0);
    // Rate 0: no build-up, but the other figures stay.
    other = p;
    other.rate = 0;
    const QuotationLineFigures h = quotationLineFigures(in, other, 17);
    QVERIFY(!h.build.price);
    QCOMPARE(double(h.tax), 1300.0);
}

// The two counts part in the 3.5 row: cartonCount keeps the full quotient 2.857… while
// cartonsAfterPackingChange rounds it to 2.9. With 12 per carton both round 83.33… to 83.3, and a
// packing of 0 leaves both empty.
void TestQuotation::amountAndCartons_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("qtyctn");
    QTest::addColumn<QVariant>("byQuantity");
    QTest::addColumn<QVariant>("byPacking");
    QTest::newRow("1005 / 10") << 1005.0 << 10.0 << QVariant(100.5) << QVariant(100.5);
    QTest::newRow("1000 / 12") << 1000.0 << 12.0 << QVariant(83.3) << QVariant(83.3);
    QTest::newRow("100 / 2.5") << 100.0 << 2.5 << QVariant(40.0) << QVariant(40.0);
    QTest::newRow("10 / 3.5") << 10.0 << 3.5 << QVariant(10.0 / 3.5) << QVariant(2.9);
    QTest::newRow("no packing") << 10.0 << 0.0 << QVariant() << QVariant();
}

void TestQuotation::amountAndCartons()
{
    QFETCH(double, qty);
    QFETCH(double, qtyctn);
    QFETCH(QVariant, byQuantity);
    QFETCH(QVariant, byPacking);
    const Opt a = cartonCount(qty, qtyctn);
    const Opt b = cartonsAfterPackingChange(qty, qtyctn);
    QCOMPARE(a.has_value(), byQuantity.isValid());
    QCOMPARE(b.has_value(), byPacking.isValid());
    // The tolerance is tight enough to tell a rounded 83.3 from the raw quotient 83.333…
    if (a)
        QVERIFY(std::fabs(double(*a) - byQuantity.toDouble()) < 1e-12);
    if (b)
        QVERIFY(std::fabs(double(*b) - byPacking.toDouble()) < 1e-12);

    // 千 prices per thousand: 2500 / 1000 × 12.34 = 30.85.
    QCOMPARE(double(quotationAmount(2500, 12.34, "千")), 30.85);
    QCOMPARE(double(quotationAmount(1, 0.125, "")), 0.12); // 12.5 cents to even
    QCOMPARE(double(quotationAmount(3, 2, "打")), 6.0);    // unknown unit counts per 1
    QCOMPARE(double(quotationAmount(0, 2, "")), 0.0);
}

// The header example: USD 10,000 at 6.5, commission 3 %, fee 2 %, freight 1,000 paid in
// RMB, other costs 500, purchase 50,000, refund 4,000.
void TestQuotation::estimate()
{
    // The management fee is 2 % of what is left after commission and freight: (65000 − 1950 −
    // 1000) × 0.02 = 1241. Expenditure adds up purchase 50000, commission 1950, fee 1241, freight
    // 1000 and other costs 500 to 54691. Income is 65000 plus the refund 4000, and the profit is
    // the difference, 14309.
    QuotationEstimateInput in;
    in.amount = 10000; in.yjrate = 6.5; in.commission = 3; in.feerate = 2; in.frtrmb = 1000;
    in.frtcurency = "RMB"; in.othcurency = "RMB"; in.gnfee = 500; in.yjamt = 50000;
    in.tax = 4000; in.yjusdrate = 6.5; in.yccost = 5.0248;
    const QuotationEstimate e = quotationEstimate(in);
    QCOMPARE(double(e.amountRmb), 65000.0);
    QCOMPARE(double(e.commission), 300.0);
    QCOMPARE(double(e.commissionRmb), 1950.0);
    QCOMPARE(double(e.managementFee), 1241.0);
    QCOMPARE(double(e.expenditure), 54691.0);
    QCOMPARE(double(e.incomeRmb), 69000.0);
    QVERIFY(near(e.profitTotal, 14309));
    QVERIFY(near(e.netUsd, 9700));
    QVERIFY(near(e.profitPerUsd, 1.4752));
    // Cost per dollar: (54691 − 4000 − 1950) / 9700 = 5.02484… → 5.0248.
    QVERIFY(near(costPerUsd(e.expenditure, in.tax, e.commissionRmb, 0, e.netUsd), 5.0248));
    // With no net dollars to divide by, the cost is empty.
    QVERIFY(!costPerUsd(e.expenditure, in.tax, e.commissionRmb, 0, Real(0)));

    // Freight paid in dollars reduces the dollar income: (65000 − 1950 − 1000) / 6.5.
    in.frtcurency = "USD";
    // 62050 / 6.5 = 9546.1538…, kept to two decimals.
    QVERIFY(near(quotationEstimate(in).netUsd, 9546.15));
    // The input carries over from step to step, so the freight is still in dollars here. Without a
    // purchase amount both profit figures are empty rather than showing the whole income as
    // profit.
    in.yjamt = 0;
    const QuotationEstimate z = quotationEstimate(in);
    QVERIFY(!z.profitPerUsd && !z.profitTotal);
    in.yjusdrate = 0;
    QVERIFY(!quotationEstimate(in).netUsd);
}

// An empty yjrate means that the header keeps its rate. The dollar rate falls back to 6.9 when
// there is no month, and also when the month's dollar rate is 0. RMB and CNY are 1 in either case.
void TestQuotation::forecast_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<bool>("monthRow");
    QTest::addColumn<double>("monthUsd");
    QTest::addColumn<QVariant>("yjrate");
    QTest::addColumn<QVariant>("yjusdrate");
    QTest::newRow("EUR with month") << "EUR" << true << 7.0 << QVariant(7.8) << QVariant(7.0);
    QTest::newRow("unknown column keeps rate") << "CHF" << true << 7.0 << QVariant() << QVariant(7.0);
    QTest::newRow("no month: currency table") << "EUR" << false << 0.0 << QVariant(7.6) << QVariant(6.9);
    QTest::newRow("CNY with month") << "CNY" << true << 7.0 << QVariant(1.0) << QVariant(7.0);
    QTest::newRow("RMB without month") << "RMB" << false << 0.0 << QVariant(1.0) << QVariant(6.9);
    QTest::newRow("CNY, month without dollar") << "CNY" << true << 0.0 << QVariant(1.0) << QVariant(6.9);
}

void TestQuotation::forecast()
{
    QFETCH(QString, currency);
    QFETCH(bool, monthRow);
    QFETCH(double, monthUsd);
    QFETCH(QVariant, yjrate);
    QFETCH(QVariant, yjusdrate);
    std::optional<ForecastRates> month;
    if (monthRow) {
        // Only the dollar and euro rates are filled, so a CHF quotation finds nothing to take from
        // the month.
        month = ForecastRates{};
        month->usd = monthUsd;
        month->eur = 7.8;
    }
    // The first table entry is the quotation currency's own, the second gives the dollar rate 6.9.
    // The RMB and CNY rows also get the 7.6 entry, which shows that their 1 does not come from the
    // table.
    const ForecastResult r = forecastRates(currency, month, CurrencyRates{7.6, 0.9},
                                           CurrencyRates{1, 6.9});
    QCOMPARE(r.yjrate.has_value(), yjrate.isValid());
    if (r.yjrate)
        QCOMPARE(double(*r.yjrate), yjrate.toDouble());
    QCOMPARE(r.yjusdrate.has_value(), yjusdrate.isValid());
    if (r.yjusdrate)
        QCOMPARE(double(*r.yjusdrate), yjusdrate.toDouble());
}

QTEST_APPLESS_MAIN(TestQuotation)
#include "test_quotation.moc"
