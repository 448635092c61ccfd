// Warehouse lines and assortment rows.
#include "data/rules/assort.h"
#include "data/rules/warehouse.h"

#include <QTest>

using namespace kv::rules;

// Checks the figures of a warehouse line and the piece count, volume and weights of an assortment
// row, all on plain values without a database. The warehouse tests follow a price that contains
// VAT through each rounding step: unit cost to six decimals, then cost, VAT and refund to cents.
// Two of the assortment tests share one size breakdown of 2, 2 and 4 pieces and look at how a
// multiplier or a carton count scales these 8.
class TestWarehouse : public QObject {
    Q_OBJECT
private slots:
    void lineFigures_data()
    {
        QTest::addColumn<double>("unitprice");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("addtaxrate");
        QTest::addColumn<double>("unitCost");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("refund");
        QTest::addColumn<double>("gap");
        // The price contains the VAT: 11.70 / 1.17 = 10 unit cost, * 100 = 1000 cost; 17 % of that
        // is 170 VAT, 13 % is 130 refund, and 170 - 130 leaves the gap of 40.
        QTest::newRow("17 % VAT") << 11.70 << 100.0 << 17.0 << 10.0 << 1000.0 << 170.0 << 130.0 << 40.0;
        // Nothing is taken out of the price, yet the refund is still worked out: 13 % of 1170 =
        // 152.10, so the gap turns negative.
        QTest::newRow("no VAT") << 11.70 << 100.0 << 0.0 << 11.70 << 1170.0 << 0.0 << 152.10 << -152.10;
        // 10 / 1.17 = 8.5470085… -> 8.547009; * 3 = 25.641027 -> 25.64; VAT 4.3588 -> 4.36;
        // refund 3.3332 -> 3.33
        QTest::newRow("rounded unit cost") << 10.0 << 3.0 << 17.0 << 8.547009 << 25.64 << 4.36 << 3.33 << 1.03;
    }
    void lineFigures()
    {
        QFETCH(double, unitprice);
        QFETCH(double, quantity);
        QFETCH(double, addtaxrate);
        QFETCH(double, unitCost);
        QFETCH(double, cost);
        QFETCH(double, vat);
        QFETCH(double, refund);
        QFETCH(double, gap);
        const WarehouseFigures f = warehouseLine(unitprice, quantity, addtaxrate, 13);
        QCOMPARE(double(f.unitCost), unitCost);
        QCOMPARE(double(f.cost), cost);
        QCOMPARE(double(f.vat), vat);
        QCOMPARE(double(f.refund), refund);
        QCOMPARE(double(f.taxGap), gap);
        // The amount keeps the VAT in: 10 * 3 = 30 in the third row, which is the cost of 25.64
        // plus the VAT of 4.36.
        QCOMPARE(double(warehouseAmount(unitprice, quantity)), unitprice * quantity);
    }

    // The figures at other refund rates, a zero quantity and a half-cent tie at each step to
    // cents (ties go to the even cent). Worked by hand:
    //   23.4 / 1.17 = 20; * 50 = 1000; VAT 17 % 170; refund 15 % 150; gap 20.
    //   23.4 / 1.13 = 20.7079646… -> 20.707965; * 50 = 1035.39825 -> 1035.40;
    //   VAT 13 % 134.602 -> 134.60; refund 9 % 93.186 -> 93.19; gap 41.41.
    //   0.125 / 1 = 0.125; * 1 = 0.125 -> 0.12 (tie to even); 0.375 -> 0.38.
    //   15.625 / 1.25 = 12.5; * 1 = 12.50; VAT 25 % 3.125 -> 3.12; refund 1 % 0.125 -> 0.12;
    //   refund 3 % 0.375 -> 0.38.
    void lineFiguresByRate_data()
    {
        QTest::addColumn<double>("unitprice");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("addtaxrate");
        QTest::addColumn<double>("taxrate");
        QTest::addColumn<QList<double>>("figures"); // unit cost, cost, VAT, refund, gap
        using L = QList<double>;
        QTest::newRow("VAT 17, refund 15") << 23.4 << 50.0 << 17.0 << 15.0 << L{20, 1000, 170, 150, 20};
        // The gap is taken from the rounded figures: 134.60 - 93.19 = 41.41, while the unrounded
        // 134.602 - 93.186 = 41.416 would give 41.42.
        QTest::newRow("VAT 13, refund 9") << 23.4 << 50.0 << 13.0 << 9.0 << L{20.707965, 1035.40, 134.60, 93.19, 41.41};
        // The unit cost depends on price and VAT rate alone, so it stays 20 while the figures
        // built on the quantity fall to 0.
        QTest::newRow("quantity 0") << 23.4 << 0.0 << 17.0 << 15.0 << L{20, 0, 0, 0, 0};
        QTest::newRow("cost tie down") << 0.125 << 1.0 << 0.0 << 0.0 << L{0.125, 0.12, 0, 0, 0};
        QTest::newRow("cost tie up") << 0.375 << 1.0 << 0.0 << 0.0 << L{0.375, 0.38, 0, 0, 0};
        QTest::newRow("VAT and refund ties down") << 15.625 << 1.0 << 25.0 << 1.0 << L{12.5, 12.5, 3.12, 0.12, 3.0};
        QTest::newRow("refund tie up") << 15.625 << 1.0 << 25.0 << 3.0 << L{12.5, 12.5, 3.12, 0.38, 2.74};
    }
    void lineFiguresByRate()
    {
        QFETCH(double, unitprice);
        QFETCH(double, quantity);
        QFETCH(double, addtaxrate);
        QFETCH(double, taxrate);
        QFETCH(QList<double>, figures);
        const WarehouseFigures f = warehouseLine(unitprice, quantity, addtaxrate, taxrate);
        // Same order as the lists in the data rows. The loop below runs over the row's list, so a
        // row needs its five figures to be checked in full.
        const QList<double> got{double(f.unitCost), double(f.cost), double(f.vat), double(f.refund), double(f.taxGap)};
        // The tolerance is absolute, because a relative one has no room around an expected 0.
        for (int i = 0; i < figures.size(); ++i)
            QVERIFY2(qAbs(got.at(i) - figures.at(i)) < 1e-9, qPrintable(QStringLiteral("figure %1: %2 instead of %3").arg(i).arg(got.at(i), 0, 'g', 12).arg(figures.at(i))));
    }

    void assortment_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("xishu");
        QTest::addColumn<int>("subtotal");
        // 2 + 2 + 4 = 8 pieces, times a xishu of 10 gives 80; with the category 订单 the 8 stays as
        // it is.
        QTest::newRow("shipping line multiplies") << "发票" << 10 << 80;
        QTest::newRow("order does not") << "订单" << 10 << 8;
        QTest::newRow("shipping line, no multiplier") << "发票" << 0 << 0;
    }
    void assortment()
    {
        QFETCH(QString, category);
        QFETCH(int, xishu);
        QFETCH(int, subtotal);
        const std::array<int, 12> sizes = {2, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QCOMPARE(assortSubtotal(sizes, xishu, category), subtotal);
    }

    void assortVolumes()
    {
        // Sides in centimetres, result in cubic metres: 60 * 40 * 35 = 84000 cm³ = 0.084 m³, * 10
        // cartons = 0.84.
        QCOMPARE(double(assortVolume(60, 40, 35, 10)), 0.84);
        // 33 * 22 * 11 cm = 0.007986 m³ * 3 = 0.023958 -> 0.024
        QCOMPARE(double(assortVolume(33, 22, 11, 3)), 0.024);
        // No cartons give a volume of 0, whereas assortTotals() leaves its totals empty in that
        // case.
        QCOMPARE(double(assortVolume(60, 40, 35, 0)), 0.0);
    }

    void assortTotals_data()
    {
        QTest::addColumn<QVariant>("packnum");
        QTest::addColumn<QVariant>("grsctn");
        QTest::addColumn<QVariant>("netctn");
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("gross");
        QTest::addColumn<QVariant>("net");
        // An invalid QVariant stands for an empty figure, in the input and in the expected totals
        // alike.
        const QVariant none;
        QTest::newRow("ten cartons") << QVariant(10.0) << QVariant(12.5) << QVariant(11.0)
                                     << QVariant(80.0) << QVariant(125.0) << QVariant(110.0);
        QTest::newRow("weights not rounded") << QVariant(3.0) << QVariant(1.005) << QVariant(0.333)
                                             << QVariant(24.0) << QVariant(3.015) << QVariant(0.999);
        // A missing net weight empties the net total alone; quantity and gross weight still come
        // out.
        QTest::newRow("no net weight") << QVariant(10.0) << QVariant(12.5) << none << QVariant(80.0)
                                       << QVariant(125.0) << none;
        QTest::newRow("no cartons") << none << QVariant(12.5) << QVariant(11.0) << none << none << none;
        // Zero cartons count like none entered, so the quantity is empty too and not 0.
        QTest::newRow("zero cartons") << QVariant(0.0) << QVariant(12.5) << QVariant(11.0) << none << none << none;
    }
    void assortTotals()
    {
        QFETCH(QVariant, packnum);
        QFETCH(QVariant, grsctn);
        QFETCH(QVariant, netctn);
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, gross);
        QFETCH(QVariant, net);
        const auto opt = [](const QVariant &v) { return v.isValid() ? Opt(v.toDouble()) : std::nullopt; };
        const auto same = [](const Opt &x, const QVariant &want) {
            return want.isValid() ? (x && qFuzzyCompare(double(*x), want.toDouble())) : !x;
        };
        const std::array<int, 12> sizes = {2, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Qualified, because inside the class the plain name finds the test slot of the same name.
        const AssortTotals t = kv::rules::assortTotals(sizes, opt(packnum), opt(grsctn), opt(netctn));
        QVERIFY(same(t.quantity, quantity));
        QVERIFY(same(t.gross, gross));
        QVERIFY(same(t.net, net));
    }
};

QTEST_GUILESS_MAIN(TestWarehouse)
#include "test_warehouse.moc"
