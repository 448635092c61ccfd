// Shipping-line arithmetic: amounts, cartons, weights, volumes, declared figures.
#include "data/rules/shippingline.h"
#include "shippingchecks.h"

#include <QTest>

using namespace kv::rules;

// Qt Test runs a slot that has a partner named with _data once per row of that table; weights and
// lineTexts have no table and run once. The values streamed into a row must follow the order and
// the exact types of the addColumn calls, so a double column takes 0.0 and not 0.
class TestShippingLine : public QObject {
    Q_OBJECT
private slots:
    void amount_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("punit");
        QTest::addColumn<double>("expected");
        // 1,000 * 100 * 1.235 / 100 = 1,235 -> 12.35
        QTest::newRow("per hundred") << 1000.0 << 1.235 << "百" << 12.35;
        // The unit texts are narrow literals, which Qt Test turns into QString as UTF-8; the
        // source must stay UTF-8 for them to match.
        QTest::newRow("per one") << 3.0 << 2.5 << "一" << 7.5;
        QTest::newRow("empty unit counts per one") << 3.0 << 2.5 << "" << 7.5;
        QTest::newRow("unknown unit counts per one") << 3.0 << 2.5 << "打" << 7.5;
        // The price is for 10,000 pieces: 25,000 / 10,000 * 3.0 = 7.5.
        QTest::newRow("per ten thousand") << 25000.0 << 3.0 << "万" << 7.5;
        // 0.125 * 100 = 12.5 rounds to 12 (half to even)
        QTest::newRow("half to even") << 1.0 << 0.125 << "一" << 0.12;
        // A zero quantity or price expects no result at all rather than 0.00, so the caller can
        // tell "nothing to compute" from a real amount.
        QTest::newRow("quantity 0 keeps") << 0.0 << 2.5 << "一" << kEmpty;
        QTest::newRow("price 0 keeps") << 3.0 << 0.0 << "一" << kEmpty;
    }
    void amount()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, punit);
        QFETCH(double, expected);
        // Both functions run on the same rows, so a change of units or rounding in one has to be
        // made in the other as well.
        KV_COMPARE_OPT(lineAmount(quantity, price, punit), expected);
        KV_COMPARE_OPT(declaredAmount(quantity, price, punit), expected);
    }

    void cartons_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("qtyctn");
        QTest::addColumn<double>("expected");
        // 245 / 20 = 12.25 is a tie at one decimal and goes to the even digit, 12.2.
        QTest::newRow("12.25 rounds to 12.2") << 245.0 << 20.0 << 12.2;
        QTest::newRow("12.5 stays") << 250.0 << 20.0 << 12.5;
        QTest::newRow("whole") << 240.0 << 20.0 << 12.0;
        // 10 / 3.2 = 3.125 keeps its three decimals; the rows above, with whole pieces per carton,
        // are the ones held to one decimal.
        QTest::newRow("fractional per carton stays unrounded") << 10.0 << 3.2 << 3.125;
        QTest::newRow("no pieces per carton keeps") << 245.0 << 0.0 << kEmpty;
    }
    void cartons()
    {
        QFETCH(double, quantity);
        QFETCH(double, qtyctn);
        QFETCH(double, expected);
        KV_COMPARE_OPT(cartonCount(quantity, qtyctn), expected);
    }

    void volume_data()
    {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("packnum");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("expected");
        // 50 * 40 * 30 cm is 0.06 m³ a carton, times 10 cartons. Box rows have diameter 0;
        // cylinder rows have a diameter and leave length and width at 0.
        QTest::newRow("metric box") << kMetric << 10.0 << 50.0 << 40.0 << 30.0 << 0.0 << 0.6;
        // 20 * 16 * 12 * 10 / 1728 = 22.2222… cubic feet
        QTest::newRow("imperial box") << kImperial << 10.0 << 20.0 << 16.0 << 12.0 << 0.0 << 22.222;
        // 3 * 3140 * 0.1 * 0.1 * 0.5 = 47.1 -> 47
        QTest::newRow("metric cylinder") << kMetric << 3.0 << 0.0 << 0.0 << 50.0 << 20.0 << 0.047;
        // 2 * 3140 * (12 / 24)^2 * 36 / 12 = 4,710 -> 4.71 cubic feet
        QTest::newRow("imperial cylinder") << kImperial << 2.0 << 0.0 << 0.0 << 36.0 << 12.0 << 4.71;
        // the carton's 0.00055 m³ is not rounded first (that would give 7 * 0.001 = 0.007):
        // 7 * 0.00055 = 0.00385 -> 0.004
        QTest::newRow("line rounded once") << kMetric << 7.0 << 10.0 << 10.0 << 5.5 << 0.0 << 0.004;
        QTest::newRow("no measurement system keeps") << QString() << 10.0 << 50.0 << 40.0 << 30.0 << 0.0 << kEmpty;
    }
    void volume()
    {
        QFETCH(QString, metric);
        CartonData c;
        QFETCH(double, packnum);
        QFETCH(double, length);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, diameter);
        QFETCH(double, expected);
        c.packnum = packnum;
        c.length = length;
        c.width = width;
        c.height = height;
        c.diameter = diameter;
        KV_COMPARE_OPT(lineVolume(c, metric), expected);
    }

    void weights()
    {
        CartonData c;
        c.packnum = 12.5;
        c.grsctn = 10.4;
        c.netctn = 0;
        // The empty measurement system leaves meas without a value but must not stop the weights:
        // gross is 12.5 * 10.4 = 130.
        const LineWeights w = lineWeights(c, QString());
        KV_COMPARE_OPT(w.gross, 130.0);
        KV_COMPARE_OPT(w.net, kEmpty); // no net weight per carton: the line keeps its own
        KV_COMPARE_OPT(w.meas, kEmpty);
        // Without cartons the gross weight has no value either, although the weight per carton is
        // still set.
        c.packnum = 0;
        KV_COMPARE_OPT(lineWeights(c, kMetric).gross, kEmpty);
    }

    void declaredPieces_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("pcrate");
        QTest::addColumn<double>("pieces");
        // 4.5 declared units of 10 pieces are 45 pieces, not round(4.5) * 10 = 40.
        QTest::newRow("half unit of ten") << 4.5 << 10.0 << 45.0;
        QTest::newRow("whole quantity") << 12.0 << 24.0 << 288.0;
        // 2.5 * 3 = 7.5 -> 8 (even); 1.5 * 3 = 4.5 -> 4 (even): halves go to the even piece.
        QTest::newRow("half product up to even") << 2.5 << 3.0 << 8.0;
        QTest::newRow("half product down to even") << 1.5 << 3.0 << 4.0;
        QTest::newRow("no pieces per unit") << 7.0 << 0.0 << 0.0;
    }
    void declaredPieces()
    {
        QFETCH(double, qty);
        QFETCH(double, pcrate);
        QFETCH(double, pieces);
        // The slot has the same name as the function under test and would hide it, hence the full
        // qualification. The cast gives QCOMPARE two operands of one type.
        QCOMPARE(double(kv::rules::declaredPieces(qty, pcrate)), pieces);
    }

    void lineTexts()
    {
        // Both parts are trimmed before they are joined, and the leading zeros of the second one
        // stay.
        QCOMPARE(purchaseReference(QStringLiteral(" A12 "), QStringLiteral(" 0034")),
                 QStringLiteral("A120034"));
        QCOMPARE(unitPriceFormat(0), QStringLiteral("0"));
        QCOMPARE(unitPriceFormat(3), QStringLiteral("0.000"));
        QCOMPARE(unitPriceFormat(6), QStringLiteral("0.000000"));
        // Six decimals is the last format given; beyond it the result is an empty text.
        QCOMPARE(unitPriceFormat(7), QString());
    }
};

// No test here needs a window, so a core application is enough. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestShippingLine)
#include "test_shippingline.moc"
