// Figures of the list and summary pages.
#include "data/rules/lists.h"

#include <QtTest>

using namespace kv::rules;

// Checks the figures behind the list and summary pages against values worked by hand. orderSummary
// and followUp run once per row of their _data slot and fetch its columns by name; volumes runs
// once on set input. Every run builds its own input, and the date is passed in, so no state is
// shared and the clock plays no part.
class TestLists : public QObject {
    Q_OBJECT
private slots:
    void orderSummary_data();
    void orderSummary();
    void volumes();
    void followUp_data();
    void followUp();
};

void TestLists::orderSummary_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("chqty");
    QTest::addColumn<QString>("state");
    QTest::addColumn<double>("unshipped");
    QTest::addColumn<QVariant>("stockDays");
    // From 2026-11-14 to the 2026-12-14 passed as today is 30 days; an invalid QVariant marks the
    // rows that expect no count.
    QTest::newRow("not shipped") << 100.0 << 0.0 << "尚未出货" << 100.0 << QVariant(30);
    QTest::newRow("partly") << 100.0 << 40.0 << "部分出货" << 60.0 << QVariant(30);
    QTest::newRow("complete") << 100.0 << 100.0 << "出货完成" << 0.0 << QVariant();
    QTest::newRow("over") << 100.0 << 120.0 << "出货超出" << -20.0 << QVariant();
    QTest::newRow("nothing ordered or shipped") << 0.0 << 0.0 << "尚未出货" << 0.0 << QVariant();
}

void TestLists::orderSummary()
{
    QFETCH(double, quantity);
    QFETCH(double, chqty);
    QFETCH(QString, state);
    QFETCH(double, unshipped);
    QFETCH(QVariant, stockDays);
    OrderSummaryInput in;
    in.quantity = quantity; in.chqty = chqty; in.sdate1 = QDate(2026, 11, 14);
    in.exportPrice = 250; in.exportPunit = "百";
    // Qualified, because inside this slot a plain orderSummary would find the slot itself.
    const OrderSummary s = kv::rules::orderSummary(in, QDate(2026, 12, 14));
    QCOMPARE(s.state, state);
    QCOMPARE(double(s.unshipped), unshipped);
    QCOMPARE(s.stockDays.has_value(), stockDays.isValid());
    if (s.stockDays)
        QCOMPARE(*s.stockDays, stockDays.toInt());
    QCOMPARE(double(s.htamt), quantity * 2.5); // the export price is per hundred pieces
}

void TestLists::volumes()
{
    OrderSummaryInput in;
    in.length = 50; in.width = 40; in.height = 30; in.packnum = 10; in.submeas = 0.24;
    const OrderSummary s = kv::rules::orderSummary(in, QDate(2026, 12, 14));
    // 50 × 40 × 30 ÷ 1,000,000 = 0.06, times 10 is 0.6; less submeas 0.24 leaves 0.36 for meas1.
    QCOMPARE(double(s.meas0), 0.6);
    QVERIFY(std::fabs(double(s.meas1) - 0.36) < 1e-12);
    QCOMPARE(double(openBalance(1000, 250)), 750.0);
}

void TestLists::followUp_data()
{
    QTest::addColumn<bool>("byShipment");
    QTest::addColumn<double>("yss");
    QTest::addColumn<double>("yff");
    QTest::newRow("by shipped amount") << true << 7000.0 << 4000.0;
    QTest::newRow("by contract amount") << false << 9000.0 << 5000.0;
}

void TestLists::followUp()
{
    QFETCH(bool, byShipment);
    QFETCH(double, yss);
    QFETCH(double, yff);
    FollowUpInput in;
    in.byShipment = byShipment;
    in.contractAmount = 10000; in.shippedAmount = 8000; in.ssdj = 1000;
    in.purchaseContractAmount = 60000; in.purchasedAmount = 59000; in.sfamt = 55000;
    in.ysbalance = 7000; in.yfbalance = 4000; in.lossamt = 100; in.rate = 6.5;
    in.bgfee = 200; in.gzfee = 300; in.zcamt = 50; in.ccAmt = 400; in.managefee = 500;
    const FollowUp f = kv::rules::followUp(in);
    // By shipment 8000 − 1000 = 7000 and 59000 − 55000 = 4000; by contract 10000 − 1000 = 9000 and
    // 60000 − 55000 = 5000.
    QCOMPARE(double(f.yssbalance), yss);
    QCOMPARE(double(f.yffbalance), yff);
    // (7000 + 1000 − 100) × 6.5 − 55000 − 4000 − 200 − 300 + 50 = −8100
    QCOMPARE(double(f.margin), -8100.0);
    // −8100 − 400 − 500 = −9000 in both rows, as the margin starts from ysbalance and yfbalance,
    // not from the balances that byShipment changes.
    QCOMPARE(double(f.profit), -9000.0);
}

QTEST_APPLESS_MAIN(TestLists)
#include "test_lists.moc"
