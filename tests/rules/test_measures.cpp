// Carton measures switched between the metric and the imperial system.
#include "data/rules/measures.h"

#include <QtTest>

using namespace kv::rules;

// Checks the conversion of carton sizes and weights between 公制 (metric) and 英制 (imperial), and the
// unit names that go with each system. The rows of switchMeasures_data say whether a conversion is
// due at all and, if so, the rounded length and weight; units needs no rows.
class TestMeasures : public QObject {
    Q_OBJECT
private slots:
    // Worked by hand: 50 ÷ 2.54 = 19.685… → 19.69; 19.69 × 2.54 = 50.0126 → 50.01;
    // 10 ÷ 0.454 = 22.026… → 22.03; 22.03 × 0.454 = 10.00162 → 10.00; 0.5 ÷ 0.454 = 1.1013 → 1.10;
    // 40 ÷ 2.54 = 15.748 → 15.75; 30 ÷ 2.54 = 11.811 → 11.81; 9 ÷ 0.454 = 19.8237 → 19.82.
    void switchMeasures_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("weight");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<double>("newLength");
        QTest::addColumn<double>("newWeight");
        QTest::newRow("50 cm to inches") << "公制" << "英制" << 50.0 << 10.0 << true << 19.69 << 22.03;
        // Starts from the rounded results of the row above, so the round trip ends at 50.01 and
        // not at 50.
        QTest::newRow("back to cm") << "英制" << "公制" << 19.69 << 22.03 << true << 50.01 << 10.0;
        QTest::newRow("small weight") << "公制" << "英制" << 0.0 << 0.5 << true << 0.0 << 1.10;
        QTest::newRow("same system twice: nothing") << "英制" << "英制" << 19.69 << 22.03 << false << 0.0 << 0.0;
        // The stray blank before the name must not lead to a conversion either.
        QTest::newRow("metric again: nothing") << "公制" << " 公制" << 50.0 << 10.0 << false << 0.0 << 0.0;
        QTest::newRow("unknown system: nothing") << "" << "英制" << 50.0 << 10.0 << false << 0.0 << 0.0;
    }
    void switchMeasures()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, length);
        QFETCH(double, weight);
        QFETCH(bool, converted);
        QFETCH(double, newLength);
        QFETCH(double, newWeight);
        // The varied weight comes back as grsctn and the constant 9 as netctn.
        const auto m = kv::rules::switchMeasures({length, 40, 30, weight, 9}, from, to);
        QCOMPARE(m.has_value(), converted);
        // Without a conversion there is no result to read; the zeros in those rows are only
        // fillers.
        if (!m)
            return;
        QCOMPARE(m->length, newLength);
        QCOMPARE(m->grsctn, newWeight);
        // The constant 40, 30 and 9 are worked out for the way to imperial only.
        if (to == QStringLiteral("英制")) {
            QCOMPARE(m->width, 15.75);
            QCOMPARE(m->height, 11.81);
            QCOMPARE(m->netctn, 19.82);
        }
    }

    void units()
    {
        QCOMPARE(measureUnits(QStringLiteral("公制"))->length, QStringLiteral("CM"));
        QCOMPARE(measureUnits(QStringLiteral("英制"))->weight, QStringLiteral("LBS"));
        QCOMPARE(measureUnits(QStringLiteral("英制"))->volume, QStringLiteral("CUFT"));
        // Only the Chinese names are known here; another word gives an empty result, not a default
        // system.
        QVERIFY(!measureUnits(QStringLiteral("metric")));
    }
};

QTEST_GUILESS_MAIN(TestMeasures)
#include "test_measures.moc"
