// The customer, supplier and product-deal rankings on both databases, one fixture worked out
// by hand, and the dashboards driven through their controls.
#include "data/databusiness.h"
#include "statistics/chartview.h"
#include "statistics/figurerun.h"
#include "statistics/rankingboard.h"
#include "statistics/rankings.h"
#include "support/session.h"
#include "support/testdb.h"
#include "tipfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace kv;
using tipfixture::u;
using M = QVariantMap;

namespace {

// March 2026. Customers (short name, type, founding year): K1 甲 A 2020, K2 乙 B 2024, K3 without a
// short name D 2024, K4 丁 C 2019. Suppliers S1 一厂 2018, S2 二厂 2024.
// Shipping documents (customer, salesman, department, usdamt1):
//   D1 K1 张三 业务一部 30,000; D2 K2 李四 业务一部 20,000; D3 K3 王五 业务二部 50,000;
//   D4 K4 王五 业务二部 20,000; D5 K1 张三 on 04-02: outside.
//   By short name: 甲 3, 乙 2, 丁 2 (K3 left out); by type D 5, A 3, B 2, C 2 (B and C tie).
//   Customers per founding year with shipments: 2024 2 (K2, K3), 2020 1, 2019 1.
// Export contract C1 K1 张三 10,000 → 成交 甲 1.
// Purchase contracts (amount × yjrate): P1 S1 张三 1,000 × 7; P2 S2 李四 2,000 × 6.5; P3 S1 王五
//   500 × 7 → 二厂 1.30, 一厂 1.05 (10,000 RMB); per founding year 2024 1, 2018 1.
// Shipped lines (product, item, amount, quantity): D1 玩具 G1 1,000 5,000; D2 杯子 G2 3,000 20,000;
//   D4 玩具 G1 500 1,000; D3 unnamed G3 9 1 → 杯子 0.30 (66.7 %), 玩具 0.15 (33.3 %); quantities
//   杯子 2.0, 玩具 0.6 (10,000). Items G1 founded 2020, G2 2025 (G3 not in the catalogue):
//   2025 0.30 and one item, 2020 0.15 and one item.
// Quotations: Q1 (报价, 张三) lines 玩具, 玩具, 杯子; Q2 (询价) 杯子 → 玩具 2, 杯子 1.
bool fixture(const Db &db)
{
    bool ok = tipfixture::addStaff(db);
    const auto add = [&](const char *table, const M &values) { ok = ok && kvtest::insert(db, QString::fromLatin1(table), values); };
    const auto partner = [&](const char *id, const char *brief, const char *type, int year) {
        M m{{"cust_id", id}, {"leixing", type}, {"wdate", QDate(year, 5, 1)}};
        if (brief)
            m.insert(QStringLiteral("brief"), u(brief));
        add("customer", m);
    };
    partner("K1", "甲", "A", 2020);
    partner("K2", "乙", "B", 2024);
    partner("K3", nullptr, "D", 2024);
    partner("K4", "丁", "C", 2019);
    partner("S1", "一厂", "", 2018);
    partner("S2", "二厂", "", 2024);
    const auto dep = [](const char *who) { return u(QByteArray(who) == QByteArray("王五") ? "业务二部" : "业务一部"); };
    const auto doc = [&](const char *id, const char *cust, const char *who, double usd, QDate date) {
        add("document", M{{"invoice_id", id}, {"cust_id", cust}, {"salesman", u(who)}, {"depart", dep(who)}, {"usdamt1", usd},
                          {"invoicedate", date}, {"shipment", date}});
    };
    const QDate march(2026, 3, 10);
    doc("D1", "K1", "张三", 30000, march);
    doc("D2", "K2", "李四", 20000, march);
    doc("D3", "K3", "王五", 50000, march);
    doc("D4", "K4", "王五", 20000, march);
    doc("D5", "K1", "张三", 90000, QDate(2026, 4, 2));
    const auto contract = [&](const char *id, const char *kind, const char *cust, const char *who, double amount, double rate, double usd) {
        add("contract", M{{"cntr_id", id}, {"cntr_type", u(kind)}, {"cust_id", cust}, {"salesman", u(who)}, {"depart", dep(who)},
                          {"amount", amount}, {"yjrate", rate}, {"usdamt1", usd}, {"sdate", march}});
    };
    contract("C1", "出口合同", "K1", "张三", 10000, 7, 10000);
    contract("P1", "购货合同", "S1", "张三", 1000, 7, 0);
    contract("P2", "购货合同", "S2", "李四", 2000, 6.5, 0);
    contract("P3", "购货合同", "S1", "王五", 500, 7, 0);
    const auto line = [&](const char *inv, const char *item, const char *name, double amount, double qty) {
        add("details", M{{"invoice_id", inv}, {"gsitem", item}, {"description_c", u(name)}, {"amount", amount}, {"quantity", qty}});
    };
    line("D1", "G1", "玩具", 1000, 5000);
    line("D2", "G2", "杯子", 3000, 20000);
    line("D4", "G1", "玩具", 500, 1000);
    line("D3", "G3", "", 9, 1);
    add("commodity", M{{"bianhao", "G1"}, {"wdate", QDate(2020, 1, 1)}});
    add("commodity", M{{"bianhao", "G2"}, {"wdate", QDate(2025, 1, 1)}});
    add("price", M{{"pricelist_id", "Q1"}, {"category", u("报价")}, {"salesman", u("张三")}, {"depart", u("业务一部")}, {"wdate", march}});
    add("price", M{{"pricelist_id", "Q2"}, {"category", u("询价")}, {"salesman", u("张三")}, {"depart", u("业务一部")}, {"wdate", march}});
    for (const char *name : {"玩具", "玩具", "杯子"})
        add("pricelst", M{{"pricelist_id", "Q1"}, {"description_c", u(name)}});
    add("pricelst", M{{"pricelist_id", "Q2"}, {"description_c", u("杯子")}});
    return ok;
}

QString ranking(const QList<dash::RankRow> &rows, bool second = false)
{
    QStringList out;
    for (const dash::RankRow &r : rows)
        out << r.label + QLatin1Char(':') + QString::number(r.value) + (second ? QLatin1Char('/') + QString::number(r.second) : QString());
    return out.join(QLatin1Char(' '));
}

// With KV_SHOT_DIR set, the window is saved there as a picture (to look at, not compared).
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

} // namespace

class TestRankings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kvtest::startSession(); }

    void boxes_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QStringList>("departs");
        QTest::addColumn<bool>("departEnabled");
        QTest::addColumn<bool>("personVisible");
        QTest::addColumn<bool>("personEnabled");
        QTest::addColumn<QStringList>("persons");
        const QStringList all{u("全部"), u("业务一部"), u("业务二部")};
        QTest::newRow("administrator") << u("系统管理员") << all << true << false << true << QStringList();
        QTest::newRow("general manager") << u("总经理") << all << true << false << true << QStringList();
        QTest::newRow("department manager") << u("部门经理") << QStringList{u("业务一部")} << false << true << true << QStringList();
        QTest::newRow("salesman") << u("业务员") << QStringList{u("业务一部")} << false << true << false << QStringList{u("张三")};
        QTest::newRow("unknown position") << u("司机") << QStringList{u("业务一部")} << false << true << false << QStringList{u("张三")};
    }
    void boxes()
    {
        QFETCH(QString, position);
        QFETCH(QStringList, departs);
        QFETCH(bool, departEnabled);
        QFETCH(bool, personVisible);
        QFETCH(bool, personEnabled);
        QFETCH(QStringList, persons);
        const dash::RankBoxes b = dash::rankBoxes(position, {u("业务一部"), u("业务二部")}, u("业务一部"), u("张三"));
        QCOMPARE(b.departs, departs);
        QCOMPARE(b.departEnabled, departEnabled);
        QCOMPARE(b.personVisible, personVisible);
        QCOMPARE(b.personEnabled, personEnabled);
        QCOMPARE(b.persons, persons);
    }

    void rankings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("board");
        QTest::addColumn<int>("analysis");
        QTest::addColumn<int>("measure");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("expected");
        struct Case {
            const char *name;
            int board, analysis, measure, top;
            const char *depart, *salesman, *expected;
        };
        const QList<Case> cases{
            {"customers by name", 0, 0, 0, 15, "全部", "", "甲:3 丁:2 乙:2"},
            // N = 3 with B and C tied at the third place: the first by the group's order.
            {"customers by type, tie at N", 0, 1, 0, 3, "全部", "", "D:5 A:3 B:2"},
            {"customers by type, N 4", 0, 1, 0, 4, "全部", "", "D:5 A:3 B:2 C:2"},
            {"customers department", 0, 0, 0, 15, "业务一部", "全部", "甲:3 乙:2"},
            {"customers salesman", 0, 0, 0, 15, "业务一部", "李四", "乙:2"},
            {"customers other department", 0, 0, 0, 15, "业务二部", "全部", "丁:2"},
            {"customers salesman not offered", 0, 0, 0, 15, "业务一部", "王五", ""},
            {"customers deals", 0, 0, 1, 15, "全部", "", "甲:1"},
            {"customers counted by year", 0, 4, 2, 15, "全部", "", "2024:2 2020:1 2019:1"},
            {"suppliers by name", 1, 0, 1, 15, "全部", "", "二厂:1.3 一厂:1.05"},
            {"suppliers counted by year", 1, 1, 1, 15, "全部", "", "2024:1 2018:1"},
            {"suppliers amount by year", 1, 1, 0, 15, "全部", "", "2024:1.3 2018:1.05"},
            {"products amount", 2, 0, 0, 15, "全部", "", "杯子:0.3 玩具:0.15"},
            {"products quantity", 2, 0, 1, 15, "全部", "", "杯子:2 玩具:0.6"},
            {"products quantity, N 1", 2, 0, 1, 1, "全部", "", "杯子:2"},
            {"quoted products", 2, 1, 0, 15, "全部", "", "玩具:2 杯子:1"},
            {"products by founding year", 2, 2, 0, 1, "全部", "", "2025:0.3 2020:0.15"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const Case &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(c.name))))
                    << QString::fromLatin1(kind) << c.board << c.analysis << c.measure << c.top << u(c.depart) << u(c.salesman) << u(c.expected);
    }
    void rankings()
    {
        QFETCH(QString, kind);
        QFETCH(int, board);
        QFETCH(int, analysis);
        QFETCH(int, measure);
        QFETCH(int, top);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(QString, expected);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        dash::RankRequest r;
        r.board = dash::RankBoard(board);
        r.analysis = analysis;
        r.measure = measure;
        r.top = top;
        r.period = {QDate(2026, 3, 1), QDate(2026, 3, 31)};
        r.depart = depart;
        r.salesman = salesman;
        r.departItems = {u("全部"), u("业务一部"), u("业务二部")};
        r.personItems = {u("全部"), u("张三"), u("李四")};
        r.kind = db->kind();
        const dash::RankQuery q = dash::rankQuery(r);
        dash::Rows rows;
        DbError err;
        QVERIFY2(dash::readRows(*db, q.rows, &rows, &err), qPrintable(err.message + err.cause));
        QList<dash::RankRow> shown = dash::rankRows(q, rows);
        // Equal figures next to each other may come in either order from the two databases
        // (their collations differ): such runs are put in label order. Years are listed
        // newest first whatever their figures.
        const bool years = std::all_of(shown.begin(), shown.end(), [](const dash::RankRow &r) { return r.label.size() == 4 && r.label.toInt() > 0; });
        for (qsizetype i = 0; i < shown.size() && !years;) {
            qsizetype j = i + 1;
            while (j < shown.size() && shown[j].value == shown[i].value)
                ++j;
            std::sort(shown.begin() + i, shown.begin() + j, [](const dash::RankRow &a, const dash::RankRow &b) { return a.label < b.label; });
            i = j;
        }
        QCOMPARE(ranking(shown), expected);
    }

    void captions()
    {
        dash::RankRequest r;
        r.period = {QDate(2026, 3, 1), QDate(2026, 3, 31)};
        r.measure = 2;
        r.analysis = 4;
        dash::RankQuery q = dash::rankQuery(r);
        QCOMPARE(q.title, u("【2026-03-01--2026-03-31】期间出运客户个数分析图表(建立年份)"));
        QCOMPARE(q.keyCaption, u("客户建立年份"));
        QCOMPARE(q.valueCaption, u("客户个数"));
        QCOMPARE(q.axis, u("个数(个)"));
        QVERIFY(q.percentMarks);
        r.measure = 1;
        r.analysis = 0;
        QCOMPARE(dash::rankQuery(r).title, u("【2026-03-01--2026-03-31】期间出客户成交金额对比图表(客户简称)"));
        r.board = dash::RankBoard::Supplier;
        q = dash::rankQuery(r);
        QCOMPARE(q.forcedMeasure, 0);
        QVERIFY(!q.measureVisible && !q.percentMarks);
        QCOMPARE(q.axis, u("采购金额(万元)"));
        r.board = dash::RankBoard::Product;
        r.analysis = 1;
        q = dash::rankQuery(r);
        QCOMPARE(q.forcedMeasure, 1);
        QVERIFY(!q.measureVisible);
        r.analysis = 2;
        q = dash::rankQuery(r);
        QVERIFY(q.twoSeries && !q.measureVisible);
        QCOMPARE(q.title, u("【2026-03-01--2026-03-31】期间出运产品个数按年分析图表"));
        QCOMPARE(q.secondCaption, u("出运产品|个数"));
        // Each bar's share of the bars shown, to 0.1 %.
        QCOMPARE(dash::percentMarks({{u("杯子"), 0.3, 0}, {u("玩具"), 0.15, 0}}), (QStringList{u("66.7%"), u("33.3%")}));
        QCOMPARE(dash::percentMarks({{u("甲"), 1, 0}, {u("乙"), 7, 0}}), (QStringList{u("12.5%"), u("87.5%")}));
    }

    // The product-deal dashboard through its controls, as a department manager of 业务一部.
    void board()
    {
        kvtest::startSession({.position = u("部门经理")});
        Db db = *dbs_.get(QStringLiteral("sqlite"));
        dash::RankingBoard b(dash::RankBoard::Product);
        b.resize(1100, 600);
        b.show();
        b.fromDate->setDate(QDate(2026, 3, 1));
        b.toDate->setDate(QDate(2026, 3, 31));
        dash::FigureContext ctx;
        ctx.kind = db.kind();
        b.load(db, ctx);
        QVERIFY(b.run()->waitForDone());
        QVERIFY(!b.departBox->isEnabled());
        QCOMPARE(b.personBox->count(), 3); // 全部, 张三, 李四
        const auto grid = [&] {
            QStringList rows;
            for (int r = 0; r < b.grid->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < b.grid->columnCount(); ++c)
                    cells << (b.grid->item(r, c) ? b.grid->item(r, c)->text() : QString());
                rows << cells.join(QLatin1Char(' '));
            }
            return rows.join(QLatin1Char('|'));
        };
        // 业务一部: D1 and D2 only.
        QCOMPARE(grid(), u("杯子 0.30|玩具 0.10|合计： 0.40"));
        QCOMPARE(b.chart->title(), u("【2026-03-01--2026-03-31】期间出运产品金额分析图表"));
        QVERIFY(b.chart->summary().contains(u("杯子 75.0%")));
        shot(&b, "ranking-products");
        // 报价产品 by keys: the measure is set to 数量 and hidden.
        b.analysisBox->setFocus();
        QTest::keyClick(b.analysisBox, Qt::Key_Down);
        QVERIFY(b.run()->waitForDone());
        QCOMPARE(b.measureBox->currentText(), u("数量"));
        QVERIFY(b.measureBox->isHidden());
        QCOMPARE(grid(), u("玩具 2|杯子 1|合计： 3"));
        // 产品建档年份: the two-series chart and the third column.
        QTest::keyClick(b.analysisBox, Qt::Key_Down);
        QVERIFY(b.run()->waitForDone());
        QVERIFY(b.yearChart->isVisible() && !b.chart->isVisible());
        QCOMPARE(b.grid->columnCount(), 3);
        QCOMPARE(grid(), u("2025 0.30 1|2020 0.10 1|合计： 0.40 2"));
        shot(&b, "ranking-years");
        // Back to 出运产品: the measure shows again, on 数量.
        QTest::keyClick(b.analysisBox, Qt::Key_Home);
        QVERIFY(b.run()->waitForDone());
        QVERIFY(!b.measureBox->isHidden());
        QCOMPARE(grid(), u("杯子 2.0|玩具 0.5|合计： 2.5"));
        // 李四 alone.
        b.personBox->setCurrentIndex(2);
        QVERIFY(b.run()->waitForDone());
        QCOMPARE(grid(), u("杯子 2.0|合计： 2.0"));
        kvtest::startSession();
    }

private:
    tipfixture::FixtureDbs dbs_{fixture};
};

QTEST_MAIN(TestRankings)
#include "test_rankings.moc"
