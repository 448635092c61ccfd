// Contract figures: line amounts, discount, RMB values, line figures by kind, and the header
// estimate shared by the editor and the lists.
#include "data/rules/contract.h"

#include <QtTest>

using namespace kv::rules;

namespace {
// An empty figure fails here instead of counting as 0. The tolerance is absolute and tight, so a
// rounded expectation also proves that the tested code rounds: netUsd is 132,500 / 7 =
// 18,928.5714…, and matches 18,928.57 only once rounded to cents.
bool near(Opt v, double expected, double eps = 1e-9)
{
    return v && std::fabs(double(*v) - expected) < eps;
}

// Returns a fresh input each time, so exportEstimate and otherKindsAndZeroes can alter their own
// copy, such as the kind or the rates, without affecting each other.
ContractEstimateInput exportContract()
{
    ContractEstimateInput in;
    in.kind = ContractKind::Export;
    in.amount = 20000; in.commission = 5; in.yjrate = 7; in.feerate = 2;
    // The two currencies differ on purpose: the 500 in dollars comes off the net dollars, the
    // 2,000 in RMB does not. Both still count as RMB expenditure.
    in.frtrmb = 2000; in.frtcurency = "RMB"; in.othrmb = 500; in.othcurency = "USD";
    in.gnfee = 300; in.yjamt = 100000; in.ghamt = 98000; in.yjtax = 9000; in.ghtax = 8800;
    // yccost and cost are inputs to the estimate, and are also the values contractCosts computes
    // back from it. 7 − 5.0669 = 1.9331 and 7 − 4.9718 = 2.0282 agree with the expected profits
    // per dollar, so these numbers have to change together.
    in.yjusdrate = 7; in.yccost = 5.0669; in.cost = 4.9718; in.usdrate = 1;
    return in;
}
} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. The tests share no members, so their order does not matter. Q_OBJECT
// in a .cpp file needs the .moc include at the end of the file.
class TestContract : public QObject {
    Q_OBJECT
private slots:
    void kinds();
    void lineAmount_data();
    void lineAmount();
    void discount();
    void rmbValues();
    void lineFigures();
    void freightGuards_data();
    void freightGuards();
    void exportEstimate();
    void purchaseEstimate();
    void otherKindsAndZeroes();
    void calculateCost_data();
    void calculateCost();
};

void TestContract::kinds()
{
    QCOMPARE(contractKind("出口合同"), ContractKind::Export);
    // The trailing space is deliberate: a padded kind text must still be recognised.
    QCOMPARE(contractKind("购货合同 "), ContractKind::Purchase);
    QCOMPARE(contractKind("我的订单"), ContractKind::FactoryOrder);
    QCOMPARE(contractKindCode(contractKind("委托加工")), 13);
    QCOMPARE(contractKindCode(contractKind("形式发票")), 11);
    QVERIFY(contractKeepsLineVolume(ContractKind::Sales));
    // The dataset rules depend on this answer: in packingChain a proforma line keeps meas at 0
    // after its carton count is set.
    QVERIFY(!contractKeepsLineVolume(ContractKind::Proforma));
}

void TestContract::lineAmount_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("punit");
    QTest::addColumn<double>("amount");
    // 250 × 3.2 / 100 = 8: the price is for a hundred pieces, so the unit divides the amount.
    QTest::newRow("per hundred") << 250.0 << 3.2 << 0.0 << "百" << 8.0;
    // Rounding to cents would give 3.33, which the 1e-9 tolerance in lineAmount rejects.
    QTest::newRow("not rounded to cents") << 3.0 << 1.111 << 0.0 << "一" << 3.333;
    QTest::newRow("discount 0.9") << 100.0 << 2.0 << 0.9 << "" << 180.0;
    QTest::newRow("discount 1") << 100.0 << 2.0 << 1.0 << "" << 200.0;
    // The discount applies to the price before the unit divides: 20 × 0.95 = 19, then 5,000 × 19 /
    // 1,000 = 95.
    QTest::newRow("discount and unit") << 5000.0 << 20.0 << 0.95 << "千" << 95.0;
}

// The amount follows the discounted price whichever input changed.
void TestContract::lineAmount()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, discount);
    QFETCH(QString, punit);
    QFETCH(double, amount);
    const Real got = contractLineAmount(qty, discountedPrice(price, discount), punit);
    QVERIFY(std::fabs(double(got) - amount) < 1e-9);
}

void TestContract::discount()
{
    // Both ends of the range are accepted, and both leave the price unchanged: 0 stands for no
    // discount, not for a price of zero.
    QVERIFY(discountAccepted(0));
    QVERIFY(discountAccepted(1));
    QVERIFY(discountAccepted(0.95));
    QVERIFY(!discountAccepted(1.2));
    QVERIFY(!discountAccepted(-0.1));
    QCOMPARE(double(discountedPrice(2, 0)), 2.0);
}

void TestContract::rmbValues()
{
    QCOMPARE(double(rmbAmount(1000, "USD", 6.8)), 6800.0);
    // The currency code is matched whatever its case, and CNY counts as RMB, so the rate is
    // ignored.
    QCOMPARE(double(rmbAmount(1000, "cny", 6.8)), 1000.0);
    // 1.23456 × 6.8 = 8.395008 → 8.395
    QCOMPARE(double(rmbUnitPrice(1.23456, "USD", 6.8)), 8.395);
    // A price already in RMB keeps all its decimals; the rounding applies to the converted price.
    QCOMPARE(double(rmbUnitPrice(1.23456, "RMB", 6.8)), 1.23456);
    QVERIFY(near(purchasePriceFromExport(2.5, 6.8), 17.0));
    // With a zero price or a zero rate the result is empty, not a purchase price of 0.
    QVERIFY(!purchasePriceFromExport(0, 6.8));
    QVERIFY(!purchasePriceFromExport(2.5, 0));
    // Halves go to the even number. The pair is needed: rounding half up would turn 10.5 into 11,
    // and truncating would turn 11.5 into 11.
    QCOMPARE(factoryOrderQuantity(10.5), 10);
    QCOMPARE(factoryOrderQuantity(11.5), 12);
    QCOMPARE(double(quantityBalance(100, 30)), 70.0);
}

void TestContract::lineFigures()
{
    ContractLineInput in;
    in.length = 50; in.width = 40; in.height = 30; in.packnum = 10; in.grsctn = 8; in.netctn = 7;
    in.qtyctn = 12; in.gcprice = 65; in.unitprice = 12; in.quantity = 500; in.punit = "";
    in.ckprice = 120; in.ckpunit = "百"; in.yjcgdj = 11.7; in.ghrmb = 11700; in.taxrate = 13;
    in.declaredPrice = 11.5;
    ContractHeaderParams h;
    h.kind = ContractKind::Export;
    h.price.rate = 6.5; h.price.usdrate1 = 1; h.price.metric = "公制"; h.price.frtway = "体积";
    h.price.frate = 100; h.price.feerate = 2; h.price.lrrate = 10; h.price.irate = 0.5;
    h.price.crate = 3; h.price.prcsize = 2;
    h.discount = 0.9; h.vatPercent = 17;
    const ContractLineFigures f = contractLineFigures(in, h);
    // 50 × 40 × 30 cm is 60,000 cm³, or 0.06 m³ per carton. The gross and net weights below are
    // per-carton weights times the 10 cartons.
    QCOMPARE(double(f.measctn), 0.06);
    QCOMPARE(double(f.gross), 80.0);
    QCOMPARE(double(f.net), 70.0);
    QVERIFY(near(f.build.price, 12.14)); // the same chain as the quotation example
    QVERIFY(std::fabs(double(f.discountPrice) - 10.8) < 1e-12);
    QCOMPARE(double(f.ckamt), 600.0);    // 500 × 120 per hundred
    // This equals ghrmb as entered; 500 × the gcprice of 65 would be 32,500. The forecast yjghamt
    // below is computed instead: 500 × 11.7 = 5,850.
    QCOMPARE(double(f.gcamt), 11700.0);
    QCOMPARE(double(f.yjghamt), 5850.0);
    QCOMPARE(double(f.tax), 650.0);      // 5850 / 1.17 × 13 %
    QVERIFY(near(f.ghtax, 1300.0));      // 11700 / 1.17 × 13 %
    QCOMPARE(double(f.declaredAmount), 5750.0);

    // The same line under another kind: the purchase refund becomes empty, although ghrmb and
    // taxrate are still filled in.
    h.kind = ContractKind::Import;
    QVERIFY(!contractLineFigures(in, h).ghtax);
    in.ckprice.reset();
    // A missing export price gives an amount of 0, unlike the refund above, which becomes empty.
    QCOMPARE(double(contractLineFigures(in, h).ckamt), 0.0);
}

void TestContract::freightGuards_data()
{
    QTest::addColumn<double>("grsctn");
    QTest::addColumn<double>("qtyctn");
    QTest::addColumn<QVariant>("freight");
    // The freight is shared out over the pieces in a carton, so zero pieces would mean dividing by
    // zero; the figure has to be empty.
    QTest::newRow("no pieces per carton") << 5.0 << 0.0 << QVariant();
    QTest::newRow("no carton weight") << 0.0 << 10.0 << QVariant();
    // 5 kg / 10 pieces = 0.5 kg each, and 0.5 × 200 / 1,000 = 0.1.
    QTest::newRow("5 kg, 10 pieces, 200 per tonne") << 5.0 << 10.0 << QVariant(0.1);
}

void TestContract::freightGuards()
{
    QFETCH(double, grsctn);
    QFETCH(double, qtyctn);
    QFETCH(QVariant, freight);
    ContractLineInput in;
    in.grsctn = grsctn; in.qtyctn = qtyctn; in.gcprice = 10;
    ContractHeaderParams h;
    h.price.rate = 6.5; h.price.usdrate1 = 1; h.price.metric = "公制"; h.price.frtway = "重量";
    h.price.frate = 200;
    const Opt got = contractLineFigures(in, h).build.freight;
    // Presence is compared first, so a freight of 0 cannot pass for a missing one, nor the
    // reverse.
    QCOMPARE(got.has_value(), freight.isValid());
    if (got)
        QVERIFY(near(got, freight.toDouble()));
}

// Export contract of 20,000 at 7 with 5 % commission, fee 2 %, freight 2,000 paid in RMB,
// other fees 500 paid in dollars, other expenses 300, purchase 100,000 forecast and
// 98,000 actual, refunds 9,000 and 8,800.
void TestContract::exportEstimate()
{
    const ContractEstimateInput in = exportContract();
    const ContractEstimate e = contractEstimate(in);
    QCOMPARE(double(e.netAmount), 19000.0);
    QVERIFY(near(e.commission, 1000));
    QVERIFY(near(e.amountRmb, 140000));
    QCOMPARE(double(e.commissionRmb), 7000.0);
    QVERIFY(near(e.usdamt, 20000));
    // 2 % of (140000 − 7000 − 2000 − 500)
    QCOMPARE(double(e.managementFee), 2610.0);
    // (140000 − 7000 − 500 paid abroad) / 7
    QVERIFY(near(e.netUsd, 18928.57));
    // 100,000 + 7,000 + 2,610 + 2,000 + 500 + 300 = 112,410; the actual figure swaps in the
    // purchase of 98,000.
    QVERIFY(near(e.expenditureExpected, 112410));
    QVERIFY(near(e.expenditureActual, 110410));
    QCOMPARE(double(e.incomeExpected), 149000.0);
    QVERIFY(near(e.profitExpected, 36590));
    // 140,000 + 8,800 − 110,410: the actual profit takes the actual refund as well as the actual
    // purchase.
    QVERIFY(near(e.profitActual, 38390));
    QVERIFY(near(e.profitPerUsdExpected, 1.9331));
    QVERIFY(near(e.profitPerUsdActual, 2.0282));

    // Cost per dollar: (112410 − 9000 − 7000 − 500) / 18928.57 = 5.06694… and
    // (110410 − 8800 − 7000 − 500) / 18928.57 = 4.97185…
    const ContractCosts c = contractCosts(in, e);
    // change says that the stored figure is to be replaced, value says with what. Both are checked
    // because a change with an empty value is a valid result, meaning the old figure is cleared.
    QVERIFY(c.yccost.change && near(c.yccost.value, 5.0669));
    QVERIFY(c.cost.change && near(c.cost.value, 4.9718));
}

void TestContract::purchaseEstimate()
{
    ContractEstimateInput in;
    in.kind = ContractKind::Purchase;
    // For a purchase contract, amount is the purchase side and ckamt the export side, each with
    // its own rate: 50,000 × 1 and 8,000 × 7 = 56,000.
    in.amount = 50000; in.yjrate = 1; in.ckamt = 8000; in.ckcurency = "USD"; in.yjckrate = 7;
    in.commission = 3; in.yjusdrate = 7; in.cost = 6.2; in.frtcurency = in.othcurency = "RMB";
    const ContractEstimate e = contractEstimate(in);
    QVERIFY(near(e.amountRmb, 56000));
    QVERIFY(near(e.purchaseRmb, 50000));
    // The commission is taken on the export amount, 3 % of 8,000, and converted at 7 to 1,680,
    // which joins the 50,000 in the expenditure.
    QVERIFY(near(e.commission, 240));
    QCOMPARE(double(e.commissionRmb), 1680.0);
    QVERIFY(near(e.expenditureExpected, 51680));
    QVERIFY(near(e.expenditureActual, 51680));
    QVERIFY(near(e.profitActual, 56000 - 51680.0));
    // The dollar rate less the cost per dollar: 7 − 6.2. The input has no yccost, so the expected
    // counterpart stays empty.
    QVERIFY(near(e.profitPerUsdActual, 0.8));
    QVERIFY(!e.profitPerUsdExpected);
    // An export amount already in RMB is taken as it is.
    in.ckcurency = "RMB";
    QVERIFY(near(contractEstimate(in).amountRmb, 8000));

    in.amount = 0;
    const ContractEstimate z = contractEstimate(in);
    QVERIFY(!z.profitPerUsdActual && !z.profitActual);
    const ContractCosts c = contractCosts(in, z);
    // With a zero amount the cost is cleared, while the forecast cost of a purchase contract is
    // left untouched.
    QVERIFY(c.cost.change && !c.cost.value);
    QVERIFY(!c.yccost.change);
}

void TestContract::otherKindsAndZeroes()
{
    ContractEstimateInput in = exportContract();
    in.kind = ContractKind::Import;
    const ContractEstimate e = contractEstimate(in);
    QVERIFY(!e.amountRmb && !e.commission && !e.expenditureExpected && !e.profitActual);
    // The net amount is still computed for this kind, 20,000 less 5 %, while the RMB figures are
    // empty and the stored cost is not touched.
    QCOMPARE(double(e.netAmount), 19000.0);
    QVERIFY(!contractCosts(in, e).cost.change);

    in = exportContract();
    in.yjusdrate = 0;
    // The two dollar figures rest on different rates: netUsd on yjusdrate, usdamt on usdrate. Both
    // rates are removed to empty both.
    in.usdrate.reset();
    const ContractEstimate z = contractEstimate(in);
    QVERIFY(!z.netUsd && !z.usdamt);
    const ContractCosts c = contractCosts(in, z); // division impossible: no stale figure stays
    QVERIFY(c.cost.change && !c.cost.value);
    QVERIFY(c.yccost.change && !c.yccost.value);
}

// CalculateCost of an export contract whose lines sum to amount 10,000 (USD), purchase
// 50,000 RMB (forecast 52,000), refunds 3,800 (forecast 4,000); rates 7 and 7, no
// commission, no management fee, freight 700 RMB worth.
//   freight paid abroad: F = 700, net dollars (70,000 − 700) / 7 = 9,900;
//     cost   = (700 + 50,000 − 3,800 − 700) / 9,900 = 46,200 / 9,900 = 4.66666… → 4.6667
//     yccost = (700 + 52,000 − 4,000 − 700) / 9,900 = 48,000 / 9,900 = 4.84848… → 4.8485
//   freight in RMB: F = 0, net dollars 10,000; cost 46,900 / 10,000 = 4.69, yccost 4.87
//   profit totals: (70,000 + 4,000) − 52,700 = 21,300 and (70,000 + 3,800) − 50,700 = 23,100
void TestContract::calculateCost_data()
{
    QTest::addColumn<QString>("frtcurency");
    QTest::addColumn<double>("ghrmb");
    QTest::addColumn<double>("yjusdrate");
    QTest::addColumn<QVariant>("usdamt1");
    QTest::addColumn<QVariant>("cost");
    QTest::addColumn<QVariant>("yccost");
    QTest::addColumn<QVariant>("profitActual");
    // An invalid QVariant in these columns means that the figure must be empty, so a computed 0
    // would fail the row.
    QTest::newRow("freight abroad") << "USD" << 50000.0 << 7.0 << QVariant(10000.0) << QVariant(4.6667) << QVariant(4.8485) << QVariant(23100.0);
    QTest::newRow("freight in RMB") << "RMB" << 50000.0 << 7.0 << QVariant(10000.0) << QVariant(4.69) << QVariant(4.87) << QVariant(23100.0);
    QTest::newRow("freight in CNY") << "CNY" << 50000.0 << 7.0 << QVariant(10000.0) << QVariant(4.69) << QVariant(4.87) << QVariant(23100.0);
    // No purchase contracts yet: no actual cost, the forecast stays.
    QTest::newRow("no purchase") << "RMB" << 0.0 << 7.0 << QVariant(10000.0) << QVariant() << QVariant(4.87) << QVariant();
    // No dollar rate: nothing per dollar can be computed, and nothing stale is kept.
    QTest::newRow("zero net dollars") << "RMB" << 50000.0 << 0.0 << QVariant() << QVariant() << QVariant() << QVariant(23100.0);
}

void TestContract::calculateCost()
{
    QFETCH(QString, frtcurency);
    QFETCH(double, ghrmb);
    QFETCH(double, yjusdrate);
    QFETCH(QVariant, usdamt1);
    QFETCH(QVariant, cost);
    QFETCH(QVariant, yccost);
    QFETCH(QVariant, profitActual);
    ContractEstimateInput h;
    h.kind = ContractKind::Export;
    h.yjrate = 7;
    h.yjusdrate = yjusdrate;
    h.frtrmb = 700;
    h.frtcurency = frtcurency;
    h.othcurency = "RMB";
    h.cost = 9.99; // stale figures that must not survive
    h.yccost = 9.99;
    ContractLineSums sums;
    // The header above sets no amount, purchase or refund, so these totals can reach the result
    // through the line sums alone.
    sums.amount = 10000; sums.ghrmb = ghrmb; sums.yjghamt = 52000; sums.tax = 4000; sums.ghtax = 3800;
    const ContractCostFigures f = contractCostFigures(sums, h);
    QCOMPARE(double(f.amount), 10000.0);
    QCOMPARE(double(f.ghamt), ghrmb);
    QCOMPARE(double(f.yjamt), 52000.0);
    QCOMPARE(double(f.yjtax), 4000.0);
    QCOMPARE(double(f.ghtax), 3800.0);
    auto same = [](Opt got, const QVariant &want) { return want.isValid() ? near(got, want.toDouble()) : !got; };
    QVERIFY(same(f.usdamt1, usdamt1));
    // change must be set in every row, also where no cost can be computed; otherwise the 9.99 in
    // the header would stay.
    QVERIFY(f.cost.change && same(f.cost.value, cost));
    QVERIFY(f.yccost.change && same(f.yccost.value, yccost));
    // The same in every row: the forecast profit is an RMB total, so neither the freight currency,
    // a missing actual purchase nor a zero dollar rate affects it.
    QVERIFY(same(f.profitExpected, 21300));
    QVERIFY(same(f.profitActual, profitActual));
}

// No application object is created: these tests call plain calculations and need no event loop.
QTEST_APPLESS_MAIN(TestContract)
#include "test_contract.moc"
