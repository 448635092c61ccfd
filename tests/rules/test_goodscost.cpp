// The commodity cost sheet: fees from rates or typed, price including tax and its tax,
// rounded half to even to the cent; the material cost to four decimals.
#include "data/rules/goodscost.h"

#include <QtTest>

using namespace kv::rules;

class TestGoodsCost : public QObject {
    Q_OBJECT
private slots:
    void fees_data();
    void fees();
    void materialCostFourDecimals();
};

// Columns: M, method, rates (mng, sales, profit), typed amounts, tax rate → fees, price, tax.
void TestGoodsCost::fees_data()
{
    QTest::addColumn<double>("m");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<QList<double>>("typed");
    QTest::addColumn<double>("taxrate");
    QTest::addColumn<QList<double>>("fees");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("tax");
    // M 100, rates 10 / 5 / 8, tax 17: fees 10, 5, profit 8; 123 × 1.17 = 143.91;
    // tax 0.17 × 143.91 / 1.17 = 20.91.
    QTest::newRow("by rates") << 100.0 << kShareByMaterialCost << QList<double>{10, 5, 8} << QList<double>{0, 0, 0} << 17.0
                              << QList<double>{10, 5, 8} << 143.91 << 20.91;
    // Direct: typed 3, 2, 1 with M 50: 56 × 1.17 = 65.52; tax 0.17 × 56 = 9.52. The rates are
    // not used.
    QTest::newRow("direct") << 50.0 << kShareDirect << QList<double>{10, 10, 10} << QList<double>{3, 2, 1} << 17.0
                            << QList<double>{3, 2, 1} << 65.52 << 9.52;
    // Back to the rates: the typed amounts are overwritten from them (M 50: 5, 2, 4;
    // 61 × 1.17 = 71.37; tax 0.17 × 61 = 10.37).
    QTest::newRow("typed replaced by rates") << 50.0 << kShareByMaterialCost << QList<double>{10, 4, 8} << QList<double>{3, 2, 1} << 17.0
                                             << QList<double>{5, 2, 4} << 71.37 << 10.37;
    // Tax rate 0: tax 0 and price = M + fees + profit = 123.
    QTest::newRow("no tax") << 100.0 << kShareByMaterialCost << QList<double>{10, 5, 8} << QList<double>{0, 0, 0} << 0.0
                            << QList<double>{10, 5, 8} << 123.0 << 0.0;
    // A method that is neither (an old empty row) counts as by rates.
    QTest::newRow("no method") << 100.0 << QString() << QList<double>{1, 0, 0} << QList<double>{7, 0, 0} << 0.0
                               << QList<double>{1, 0, 0} << 101.0 << 0.0;
    // Halves to the even cent: M 0.25 × 10 % = 0.025 → 0.02 (not 0.03).
    QTest::newRow("half to even") << 0.25 << kShareByMaterialCost << QList<double>{10, 0, 0} << QList<double>{0, 0, 0} << 0.0
                                  << QList<double>{0.02, 0, 0} << 0.27 << 0.0;
}

void TestGoodsCost::fees()
{
    QFETCH(double, m);
    QFETCH(QString, choice);
    QFETCH(QList<double>, rates);
    QFETCH(QList<double>, typed);
    QFETCH(double, taxrate);
    QFETCH(QList<double>, fees);
    QFETCH(double, price);
    QFETCH(double, tax);
    GoodsCostInput in;
    in.materialCost = m;
    in.choice = choice;
    in.mngfeerate = rates[0];
    in.salesfeerate = rates[1];
    in.profitrate = rates[2];
    in.mngfee = typed[0];
    in.salesfee = typed[1];
    in.proft = typed[2];
    in.taxrate = taxrate;
    const GoodsCostFigures f = CalculateFee(in);
    QCOMPARE(double(f.mngfee), fees[0]);
    QCOMPARE(double(f.salesfee), fees[1]);
    QCOMPARE(double(f.proft), fees[2]);
    QCOMPARE(double(f.price), price);
    QCOMPARE(double(f.tax), tax);
}

// "计算价格" alone keeps the typed amounts whatever the method; M keeps four decimals.
void TestGoodsCost::materialCostFourDecimals()
{
    QCOMPARE(double(materialCost(12.345678)), 12.3457);
    QCOMPARE(double(materialCost(1.0 / 3)), 0.3333);
    GoodsCostInput in;
    in.materialCost = 100;
    in.choice = kShareByMaterialCost;
    in.mngfeerate = 50;
    in.mngfee = 1; // typed, not from the rate
    in.taxrate = 10;
    // (100 + 1) × 1.1 = 111.1; tax 0.1 × 101 = 10.1
    const GoodsCostFigures f = calculateGoodsPrice(in);
    QCOMPARE(double(f.mngfee), 1.0);
    QCOMPARE(double(f.price), 111.1);
    QCOMPARE(double(f.tax), 10.1);
}

QTEST_APPLESS_MAIN(TestGoodsCost)
#include "test_goodscost.moc"
