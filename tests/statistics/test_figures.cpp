// The default dashboard's figures on both databases, from one fixture worked out by hand.
#include "statistics/dashboard.h"
#include "statistics/figurerun.h"
#include "statistics/figures.h"
#include "support/session.h"
#include "support/testdb.h"
#include "tipfixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kv;
using tipfixture::createDb;
using tipfixture::u;
using M = QVariantMap;

namespace {

// Today is 2026-03-10.
// Export contracts (sdate, usdamt1): 2026-01-15 12,340; 2026-02-28 10,000; 2026-03-01 08:30
// 20,000; today 23:00 5,000; 2025-03-31 50,000; 2022-06-01 7,000; 2021-12-31 9,999 (before the
// five years); a purchase contract 2026-03-05 100,000 (not counted).
//   per month 2026: 1月 1.23 (1.234), 2月 1, 3月 2.5
//   per year: 2022 0.7, 2025 5, 2026 4.73 (47,340)
//   this month 2.5, last month 1, March 2025 5: 月环比+150% (bars 82 and 82 × 1 / 2.5 = 32.8 → 33),
//   月同比-50% (bars 82 × 2.5 / 5 = 41 and 82)
// Shipping documents (invoicedate, shipment, usdamt1, usdamt): 2026-03-02, 2026-02-27, 30,000,
// 29,000; 2026-02-10, 2026-03-03, 10,000, 9,000.
//   by invoice date: 2月 1, 3月 3; this month 3 against 1 (+200%) and 0 (+100%); 2026 per year 3.8
//   by shipment date: 2月 3, 3月 1; this month 1 against 3: 月环比-67% (bars 82 / 3 = 27.3 → 27, 82)
bool fixture(const Db &db)
{
    // Both lambdas below share ok and n. Once one insert fails, ok && skips the later ones and the
    // fixture returns false. n runs on across the two tables, so the contracts get K1 to K8 and
    // the documents S9 and S10.
    bool ok = true;
    int n = 0;
    // sdate is a QVariant so that a row can carry either a plain date or a date with a time.
    const auto contract = [&](const char *kind, const QVariant &sdate, double usd) {
        ok = ok && kvtest::insert(db, QStringLiteral("contract"), M{{QStringLiteral("cntr_id"), QStringLiteral("K%1").arg(++n)}, {QStringLiteral("cntr_type"), u(kind)},
                                                                   {QStringLiteral("sdate"), sdate}, {QStringLiteral("usdamt1"), usd}});
    };
    contract("出口合同", QDate(2026, 1, 15), 12340);
    contract("出口合同", QDate(2026, 2, 28), 10000);
    contract("出口合同", QDateTime(QDate(2026, 3, 1), QTime(8, 30)), 20000);
    // Late on the last counted day: an upper bound at the start of 10 March would drop this row
    // and March would show 2 instead of 2.5.
    contract("出口合同", QDateTime(QDate(2026, 3, 10), QTime(23, 0)), 5000);
    // The 31st lies after today's day of the month. The expected 5 for March 2025 therefore needs
    // the whole month, not only its first ten days.
    contract("出口合同", QDate(2025, 3, 31), 50000);
    contract("出口合同", QDate(2022, 6, 1), 7000);
    contract("出口合同", QDate(2021, 12, 31), 9999);
    // If the contract type were ignored, this row would lift March from 2.5 to 12.5.
    contract("购货合同", QDate(2026, 3, 5), 100000);
    const auto document = [&](QDate invoiced, QDate shipped, double usd1, double usd) {
        ok = ok && kvtest::insert(db, QStringLiteral("document"), M{{QStringLiteral("invoice_id"), QStringLiteral("S%1").arg(++n)}, {QStringLiteral("invoicedate"), invoiced},
                                                                   {QStringLiteral("shipment"), shipped}, {QStringLiteral("usdamt1"), usd1}, {QStringLiteral("usdamt"), usd}});
    };
    // The two documents have their months crossed, so switching the date choice swaps February and
    // March. usdamt differs from usdamt1 to tell the columns apart: the months add up to 3 + 1 = 4
    // from usdamt1, while the year's 3.8 is (29,000 + 9,000) / 10,000 from usdamt.
    document(QDate(2026, 3, 2), QDate(2026, 2, 27), 30000, 29000);
    document(QDate(2026, 2, 10), QDate(2026, 3, 3), 10000, 9000);
    return ok;
}

// QString::number keeps up to six significant digits and drops trailing zeros. 2.5 and 1 print as
// such, while an unrounded 1.234 would show up and fail the comparison with 1.23.
QString text(const dash::Series &s)
{
    QStringList out;
    for (const auto &p : s)
        out << p.label + QLatin1Char(':') + QString::number(p.value);
    return out.join(QLatin1Char(' '));
}

QString bars(const dash::BarPair &p) { return QStringLiteral("%1 %2 %3").arg(p.thisHeight).arg(p.prevHeight).arg(p.text); }

} // namespace

// The slots do not depend on each other's data, as each one asks for its own database and fills it
// if needed. defaultDashboard checks the computed figures on both database kinds; panel and
// failure use SQLite only.
class TestFigures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kvtest::startSession(); }

    void defaultDashboard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("datechoice");
        QTest::addColumn<QString>("shipMonths");
        QTest::addColumn<QString>("shipMonthBars");
        QTest::addColumn<QString>("shipYearBars");
        // Two database kinds by two date choices give four rows. The year bars are 82 and 10 in
        // all of them: March 2025 has no shipments, and a value of 0 is still drawn 10 high.
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 invoice date").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << u("发票日期") << u("2月:1 3月:3") << u("82 27 月环比+200%") << u("82 10 月同比+100%");
            QTest::newRow(qPrintable(QStringLiteral("%1 shipment date").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << u("装船日期") << u("2月:3 3月:1") << u("27 82 月环比-67%") << u("82 10 月同比+100%");
        }
    }
    void defaultDashboard()
    {
        QFETCH(QString, kind);
        QFETCH(QString, datechoice);
        QFETCH(QString, shipMonths);
        QFETCH(QString, shipMonthBars);
        QFETCH(QString, shipYearBars);
        std::optional<Db> db = kind == QStringLiteral("sqlite") ? std::optional<Db>(kvtest::sqliteDb()) : kvtest::serverDb();
        // The skip ends only the current data row, so the SQLite rows still run without a server.
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        QVERIFY(createDb(*db));
        QVERIFY(fixture(*db));
        dash::DefaultDashboard d;
        DbError err;
        // Today is passed in as a fixed date, so the expected figures do not move with the clock.
        QVERIFY2(dash::loadDefaultDashboard(*db, QDate(2026, 3, 10), datechoice, &d, &err), qPrintable(err.message + err.cause));
        QCOMPARE(text(d.contractsPerMonth), u("1月:1.23 2月:1 3月:2.5"));
        QCOMPARE(text(d.contractsPerYear), u("2022:0.7 2025:5 2026:4.73"));
        // 1.23 + 1 + 2.5; QCOMPARE compares doubles with a tolerance, so a rounding error in the
        // last bits of the sum does no harm.
        QCOMPARE(dash::seriesTotal(d.contractsPerMonth), 4.73);
        QCOMPARE(bars(d.contractMonth), u("82 33 月环比+150%"));
        QCOMPARE(bars(d.contractYear), u("41 82 月同比-50%"));
        QCOMPARE(text(d.shipmentsPerMonth), shipMonths);
        QCOMPARE(bars(d.shipmentMonth), shipMonthBars);
        QCOMPARE(bars(d.shipmentYear), shipYearBars);
        QCOMPARE(text(d.shipmentsPerYear), u("2026:3.8"));
        QCOMPARE(d.contractsMonthTitle(), u("2026年每月出口成交示意图"));
        // The title spans all five years although only 2026 has shipments.
        QCOMPARE(d.shipmentsYearTitle(), u("2022年--2026年出货金额"));
    }

    // The default dashboard's panel: the queries run on a worker, the tiles show the figures.
    void panel()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(createDb(db));
        QVERIFY(fixture(db));
        dash::installDashboards();
        const dash::DashboardSpec *spec = dash::dashboardSpec(u("默认统计"));
        // Stops the test here on a null spec, which is dereferenced below.
        QVERIFY(spec);
        QCOMPARE(spec->flag, QStringLiteral("mrtj"));
        dash::DashboardPanel panel(*spec);
        panel.resize(1200, 800);
        panel.show();
        dash::FigureContext ctx{db.kind(), QDate(2026, 3, 10), u("发票日期")};
        panel.load(db, ctx);
        // The widgets may be read only after this wait, since load returns while the worker may
        // still be busy.
        QVERIFY(panel.run()->waitForDone());
        QCOMPARE(panel.chart(QStringLiteral("DBChart1"))->title(), u("2026年每月出口成交示意图"));
        QCOMPARE(panel.chart(QStringLiteral("DBChart1"))->summary(), u("1月 1.23\n2月 1\n3月 2.5\n"));
        QCOMPARE(panel.chart(QStringLiteral("DBChart5"))->title(), u("2022年--2026年出货金额"));
        QTableWidget *grid = panel.grid(QStringLiteral("DBGridEh7"));
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), u("2026年"));
        // Three months with contracts plus the total in row 3; months without rows get no line.
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->item(3, 0)->text(), u("合计:"));
        QCOMPARE(grid->item(3, 1)->text(), u("4.73"));
        const auto pairs = panel.pairs(QStringLiteral("contractPairs"))->pairs();
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs[0].bars.text, u("月环比+150%"));
        QCOMPARE(pairs[1].prevCaption, u("上年同月"));
        QVERIFY(panel.status->text().isEmpty());
        // The picture is taken before the failing load below, while the status line is still
        // empty.
        if (qEnvironmentVariableIsSet("KV_GRAB"))
            panel.grab().save(qEnvironmentVariable("KV_GRAB"));
        // A run that fails shows its error; the figures shown stay.
        Db empty = kvtest::sqliteDb();
        // createDb was not called on this database, so the queries find no tables.
        panel.load(empty, ctx);
        QVERIFY(panel.run()->waitForDone());
        QVERIFY(panel.status->text().startsWith(u("统计出错")));
        QCOMPARE(panel.grid(QStringLiteral("DBGridEh7"))->item(3, 1)->text(), u("4.73"));
        // A newer run drops an older one's result.
        panel.load(db, ctx);
        // There is no wait between the two loads, so the March run may still be going. A 2月 or 3月
        // line in the summary would mean that its result got through.
        panel.load(db, dash::FigureContext{db.kind(), QDate(2026, 2, 10), u("发票日期")});
        QVERIFY(panel.run()->waitForDone());
        QCOMPARE(panel.chart(QStringLiteral("DBChart1"))->summary(), u("1月 1.23\n")); // up to 10 February: January only
    }

    // A failing query is reported, not shown as zeros.
    void failure()
    {
        Db db = kvtest::sqliteDb();
        dash::DefaultDashboard d;
        DbError err;
        QVERIFY(!dash::loadDefaultDashboard(db, QDate(2026, 3, 10), {}, &d, &err)); // no tables
        // The error text may arrive in either field, so one of them is enough.
        QVERIFY(!err.message.isEmpty() || !err.cause.isEmpty());
    }
};

// The panel needs a QApplication, which this macro creates in a widgets build. The moc file is
// included below it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFigures)
#include "test_figures.moc"
