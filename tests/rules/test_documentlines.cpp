// Positions of new shipping lines, the quantity text by unit and the line totals.
#include "data/rules/documentlines.h"

#include <QTest>
#include <cmath>

using namespace kv::rules;

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Applies a position and its moves to the positions, as the editor does with its lines.
void place(std::vector<Real> &positions, const LinePosition &p)
{
    for (const auto &[index, to] : p.moves)
        positions[index] = to;
    positions.push_back(p.position);
}

} // namespace

class TestDocumentLines : public QObject {
    Q_OBJECT
private slots:
    // One addition or insertion: the new position and how many lines move.
    void position_data()
    {
        QTest::addColumn<std::vector<double>>("positions");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("after");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("moves");
        QTest::newRow("after line 1") << std::vector<double>{1} << 0 << true << 1.01 << 0;
        // The second addition after line 1 meets 1.01: the midpoint, not a second 1.01.
        QTest::newRow("after line 1 again") << std::vector<double>{1, 1.01} << 0 << true << 1.005 << 0;
        QTest::newRow("before line 1") << std::vector<double>{1} << 0 << false << 0.99 << 0;
        QTest::newRow("before line 2 beside 1.99") << std::vector<double>{1, 1.99, 2} << 2 << false << 1.995 << 0;
        // 1.99 + 0.01 would be 2.00 and join line 2's group.
        QTest::newRow("after 1.99 beside 2") << std::vector<double>{1, 1.99, 2} << 1 << true << 1.995 << 0;
        QTest::newRow("after the last 1.99") << std::vector<double>{1, 1.99} << 1 << true << 1.995 << 0;
        QTest::newRow("before a part line") << std::vector<double>{1, 1.5} << 1 << false << 1.49 << 0;
        QTest::newRow("after the last whole line") << std::vector<double>{1, 2, 3} << 2 << true << 3.01 << 0;
        QTest::newRow("no line") << std::vector<double>{} << 0 << true << 1.0 << 0;
        // No room between 1 and 1.000001: the group is numbered again, 0.01 apart.
        QTest::newRow("too narrow") << std::vector<double>{1, 1.000001, 2} << 0 << true << 1.01 << 1;
        // Two lines at one position: the new line between them, the group renumbered
        // (1.01, the new line 1.02, 1.03), whichever of the two it is added beside.
        QTest::newRow("after the first of two at 1.5") << std::vector<double>{1.5, 2, 1.5} << 0 << true << 1.02 << 2;
        QTest::newRow("before the second of two at 1.5") << std::vector<double>{1.5, 2, 1.5} << 2 << false << 1.02 << 2;
    }
    void position()
    {
        QFETCH(std::vector<double>, positions);
        QFETCH(int, current);
        QFETCH(bool, after);
        QFETCH(double, expected);
        QFETCH(int, moves);
        const std::vector<Real> p(positions.begin(), positions.end());
        const LinePosition r = newLinePosition(p, std::size_t(current), after);
        QCOMPARE(double(r.position), expected);
        QCOMPARE(int(r.moves.size()), moves);
    }

    // Many additions after one line: every position distinct, in the order added after line 1
    // (each new line stands right after line 1), and every whole part kept.
    void manyAdditions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("after");
        QTest::newRow("200 after line 1") << 200 << true;
        QTest::newRow("200 before line 2") << 200 << false;
    }
    void manyAdditions()
    {
        QFETCH(int, count);
        QFETCH(bool, after);
        std::vector<Real> positions{1, 2, 3};
        const std::size_t anchor = after ? 0 : 1;
        for (int n = 0; n < count; ++n)
            place(positions, newLinePosition(positions, anchor, after));
        QCOMPARE(positions[0], Real(1)); // the whole lines stay where they were
        QCOMPARE(positions[1], Real(2));
        QCOMPARE(positions[2], Real(3));
        std::vector<Real> sorted = positions;
        std::sort(sorted.begin(), sorted.end());
        QVERIFY(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()); // distinct
        for (std::size_t i = 3; i < positions.size(); ++i)
            QCOMPARE(std::floor(positions[i]), Real(1)); // all in line 1's group
        // Added after line 1, the latest addition stands nearest to it; before line 2 the
        // latest nearest to line 2.
        for (std::size_t i = 4; i < positions.size(); ++i)
            QVERIFY(after ? positions[i] < positions[i - 1] : positions[i] > positions[i - 1]);
    }

    void quantityText_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two units, one empty")
            << QStringList{QStringLiteral("SETS"), QStringLiteral("PCS"), QString(), QStringLiteral("PCS")}
            << QList<double>{30, 1000, 7, 200} << QStringLiteral("1200PCS+30SETS");
        QTest::newRow("case of a unit") << QStringList{QStringLiteral("pcs"), QStringLiteral("PCS")} << QList<double>{2.5, 1}
                                        << QStringLiteral("3.5PCS");
        QTest::newRow("no unit") << QStringList{QString()} << QList<double>{5} << QString();
        // 0.1 + 0.2 is written as the shortest text of its sum.
        QTest::newRow("shortest decimal") << QStringList{QStringLiteral("M"), QStringLiteral("M")} << QList<double>{0.1, 0.2}
                                          << QStringLiteral("0.3M");
    }
    void quantityText()
    {
        QFETCH(QStringList, units);
        QFETCH(QList<double>, quantities);
        QFETCH(QString, expected);
        std::vector<std::pair<QString, Real>> rows;
        for (int i = 0; i < units.size(); ++i)
            rows.emplace_back(units[i], quantities[i]);
        QCOMPARE(kv::rules::quantityText(rows), expected);
    }

    void totals()
    {
        QVERIFY(!totalPackages(0));
        QCOMPARE(double(*totalPackages(12.5)), 12.0); // half to even
        QCOMPARE(double(*totalPackages(13.5)), 14.0);
        // 0.00005 + 1.23450 = 1.23455 → 1.2346 (four decimals, the 5 goes to even 6)
        QCOMPARE(double(lineTotal(1.23455L)), 1.2346);
        QCOMPARE(double(lineTotal(2.00004L)), 2.0);
    }
};

QTEST_GUILESS_MAIN(TestDocumentLines)
#include "test_documentlines.moc"
