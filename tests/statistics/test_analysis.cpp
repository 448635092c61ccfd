// The business analysis on both databases, one fixture worked out by hand.
#include "data/levels.h"
#include "data/databusiness.h"
#include "statistics/analysis.h"
#include "statistics/analysispage.h"
#include "statistics/chartview.h"
#include "statistics/figurerun.h"
#include "support/session.h"
#include "support/testdb.h"
#include "tipfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

using namespace kv;
using tipfixture::createDb;
using tipfixture::u;
using M = QVariantMap;

namespace {

// March 2026. Export contracts (salesman, department, customer, usdamt1, yjrate/yjusdrate, lines):
//   A1 张三 业务一部 C1 (甲) 30,000, 7/7: G1 1,000 (class 玩具), G2 500 (no class), G9 200 (not in
//      the catalogue)
//   A2 李四 业务一部 C2 (乙) 20,000, 6.5/0: G1 800 (left out of the line rankings: rate 0)
//   A3 王五 业务二部 C1 (甲) 20,000, 7/7: G1 300
//   A4 赵六 业务二部 1 April: outside
//   by salesman: 张三 3, 李四 2, 王五 2 (10,000 USD); by department 业务一部 5, 业务二部 2;
//   by customer 甲 5, 乙 2; by class 玩具 0.13 (1,300), 未分类商品 0.05, "" 0.02, one line left out.
// A purchase contract 张三 5,000 counts nowhere above.
// Shipping documents: D1 张三 invoiced 03-05 shipped 04-02 10,000; D2 李四 invoiced 02-25 shipped
//   03-03 4,000: by invoice date 张三 1, by shipment date 李四 0.4.
// Receipts and payments: 张三 收入 1,000 and 支出 300, 李四 支出 50: profit 张三 700, 李四 −50.
bool fixture(const Db &db)
{
    bool ok = true;
    // The && short-circuits: after the first failed insert ok stays false, later calls insert
    // nothing, and the function returns false. The lambdas below write through add, so they share
    // this one flag.
    const auto add = [&](const char *table, const M &values) { ok = ok && kvtest::insert(db, QString::fromLatin1(table), values); };
    add("customer", M{{"cust_id", "C1"}, {"brief", u("甲")}});
    add("customer", M{{"cust_id", "C2"}, {"brief", u("乙")}});
    add("commodity", M{{"bianhao", "G1"}, {"category", u("玩具")}});
    // G2 has a row with an empty category, while G9 gets no row at all. The class ranking must
    // tell them apart: it labels the first 未分类商品 and leaves the second with an empty label.
    add("commodity", M{{"bianhao", "G2"}, {"category", ""}});
    const auto contract = [&](const char *id, const char *kind, const char *who, const char *dep, const char *cust, double usd,
                              double rate, double usdRate, QDate date) {
        add("contract", M{{"cntr_id", id}, {"cntr_type", u(kind)}, {"salesman", u(who)}, {"depart", u(dep)}, {"cust_id", cust},
                          {"usdamt1", usd}, {"yjrate", rate}, {"yjusdrate", usdRate}, {"sdate", date}});
    };
    const auto line = [&](const char *cntr, const char *item, double amount) {
        add("cdetails", M{{"cntr_id", cntr}, {"gsitem", item}, {"amount", amount}});
    };
    contract("A1", "出口合同", "张三", "业务一部", "C1", 30000, 7, 7, QDate(2026, 3, 2));
    contract("A2", "出口合同", "李四", "业务一部", "C2", 20000, 6.5, 0, QDate(2026, 3, 10));
    // 31 March is the last day of the period the tests ask for and A4 falls on the day after, so
    // the pair pins the end date as inclusive.
    contract("A3", "出口合同", "王五", "业务二部", "C1", 20000, 7, 7, QDate(2026, 3, 31));
    contract("A4", "出口合同", "赵六", "业务二部", "C1", 10000, 7, 7, QDate(2026, 4, 1));
    contract("P1", "购货合同", "张三", "业务一部", "C1", 5000, 7, 7, QDate(2026, 3, 2));
    // Both rates of A1 and A3 are 7, so their line amounts reach the rankings unchanged: G1 is
    // 1,000 + 300 = 1,300, which is 0.13 in units of 10,000.
    line("A1", "G1", 1000);
    line("A1", "G2", 500);
    line("A1", "G9", 200);
    line("A2", "G1", 800);
    line("A3", "G1", 300);
    // Each document has one date inside March and the other outside, so a ranking by the wrong
    // date column would return the other salesman.
    add("document", M{{"invoice_id", "D1"}, {"salesman", u("张三")}, {"depart", u("业务一部")}, {"invoicedate", QDate(2026, 3, 5)},
                      {"shipment", QDate(2026, 4, 2)}, {"usdamt1", 10000.0}});
    add("document", M{{"invoice_id", "D2"}, {"salesman", u("李四")}, {"depart", u("业务一部")}, {"invoicedate", QDate(2026, 2, 25)},
                      {"shipment", QDate(2026, 3, 3)}, {"usdamt1", 4000.0}});
    const auto money = [&](const char *who, const char *item, double rmb) {
        add("sfmx", M{{"salesman", u(who)}, {"depart", u("业务一部")}, {"item", u(item)}, {"rmb1", rmb}, {"wdate", QDate(2026, 3, 15)}});
    };
    money("张三", "收入", 1000);
    money("张三", "支出", 300);
    money("李四", "支出", 50);
    return ok;
}

// Flattens the series to "label:value" items, so a whole ranking, order included, fits in one
// compared string. A read error comes back as text and shows up in the failed comparison.
QString ranking(const Db &db, const dash::AnalysisQuery &q, int *skipped = nullptr)
{
    dash::Rows rows;
    DbError err;
    if (!dash::readRows(db, q.rows, &rows, &err))
        return QStringLiteral("error: ") + err.message + err.cause;
    // -1 says the query has no statement for left-out lines, which differs from a count of 0.
    // After a failed read the caller's value stays as it was.
    if (skipped)
        *skipped = q.skipped.sql.isEmpty() ? -1 : db.scalar(q.skipped.sql, q.skipped.params).toInt();
    QStringList out;
    // QString::number drops trailing zeros, so 5.0 becomes "5". An item with an empty label begins
    // with the colon, as in ":0.02".
    for (const auto &p : dash::analysisSeries(q, rows))
        out << p.label + QLatin1Char(':') + QString::number(p.value);
    return out.join(QLatin1Char(' '));
}

// The fixed order makes two snapshots comparable. toString turns a null into an empty string, so
// the mark at the end of the row keeps a null category apart from an empty one.
QString commodityRows(const Db &db)
{
    QStringList out;
    auto q = db.exec(QStringLiteral("select bianhao, category, category1, category2, category3 from commodity order by bianhao"));
    while (q && q->next())
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                                                   q->value(3).toString(), q->value(4).toString())
                   + (q->isNull(1) ? QStringLiteral("(null)") : QString());
    return out.join(QLatin1Char('\n'));
}

} // namespace

// The rows of rankings() share the databases in dbs_, which works because the queries under test
// leave the data unchanged. A new test that writes needs a database of its own, as page() has.
class TestAnalysis : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the test functions. The requests below name no user, so the
    // rows with own and department scope depend on the session; their expected results fit 张三 in
    // 业务一部.
    void initTestCase() { kvtest::startSession(); }

    void rankings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("datechoice");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("skipped");
        struct Case {
            const char *name;
            dash::Content content;
            dash::Target target;
            int top, scope;
            const char *datechoice, *expected;
            int skipped;
        };
        // Deal amounts are in units of 10,000: 业务一部 is (30,000 + 20,000) / 10,000 = 5. Profit is
        // not scaled: 1,000 − 300 stays 700. Department scope drops 王五 of 业务二部, and a missing
        // scope yields an empty ranking, not an error.
        const QList<Case> cases{
            // N = 2 with a tie at the boundary: both kept.
            {"export by salesman, 2", dash::Content::Export, dash::Target::Salesman, 2, ScopeAll, "", "张三:3 李四:2 王五:2", -1},
            {"export by salesman, 1", dash::Content::Export, dash::Target::Salesman, 1, ScopeAll, "", "张三:3", -1},
            {"export by department", dash::Content::Export, dash::Target::Depart, 20, ScopeAll, "", "业务一部:5 业务二部:2", -1},
            {"export by customer", dash::Content::Export, dash::Target::Partner, 20, ScopeAll, "", "甲:5 乙:2", -1},
            {"export by class", dash::Content::Export, dash::Target::Class0, 20, ScopeAll, "", "玩具:0.13 未分类商品:0.05 :0.02", 1},
            {"export by item", dash::Content::Export, dash::Target::Item, 20, ScopeAll, "", "G1:0.13 G2:0.05 G9:0.02", 1},
            {"export, department scope", dash::Content::Export, dash::Target::Salesman, 20, ScopeDepart, "", "张三:3 李四:2", -1},
            {"export, own scope", dash::Content::Export, dash::Target::Salesman, 20, ScopeOwn, "", "张三:3", -1},
            {"export, missing scope", dash::Content::Export, dash::Target::Salesman, 20, ScopeMissing, "", "", -1},
            {"purchase by salesman", dash::Content::Purchase, dash::Target::Salesman, 20, ScopeAll, "", "张三:0.5", -1},
            {"shipments by invoice date", dash::Content::Shipment, dash::Target::Salesman, 20, ScopeAll, "发票日期", "张三:1", -1},
            {"shipments by shipment date", dash::Content::Shipment, dash::Target::Salesman, 20, ScopeAll, "装船日期", "李四:0.4", -1},
            // Profit lists every salesman, whatever N says.
            {"profit by salesman", dash::Content::Profit, dash::Target::Salesman, 1, ScopeAll, "", "张三:700 李四:-50", -1},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const Case &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(c.name))))
                    << QString::fromLatin1(kind) << int(c.content) << int(c.target) << c.top << c.scope << u(c.datechoice) << u(c.expected)
                    << c.skipped;
    }
    void rankings()
    {
        QFETCH(QString, kind);
        QFETCH(int, content);
        QFETCH(int, target);
        QFETCH(int, top);
        QFETCH(int, scope);
        QFETCH(QString, datechoice);
        QFETCH(QString, expected);
        QFETCH(int, skipped);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        dash::AnalysisRequest r;
        r.content = dash::Content(content);
        r.target = dash::Target(target);
        r.top = top;
        r.scope = scope;
        r.datechoice = datechoice;
        r.period = {QDate(2026, 3, 1), QDate(2026, 3, 31)};
        const QString before = commodityRows(*db);
        // ranking() writes -1 or a count, so a -2 that survives means it returned early on an
        // error. The text is compared first, so the log shows the error message.
        int left = -2;
        QCOMPARE(ranking(*db, dash::analysisQuery(r), &left), expected);
        QCOMPARE(left, skipped);
        // Read-only: the catalogue is as it was, byte for byte.
        QCOMPARE(commodityRows(*db), before);
    }

    // A new request stands for export by salesman, as the first title shows with neither field
    // set. The request is then changed step by step, so later checks depend on the fields set
    // before them.
    void titles()
    {
        dash::AnalysisRequest r;
        r.period = {QDate(2026, 3, 1), QDate(2026, 3, 10)};
        r.top = 20;
        QCOMPARE(dash::analysisQuery(r).title, u("2026-03-01至2026-03-10出口成交前20名业务员示意图"));
        r.content = dash::Content::Purchase;
        r.target = dash::Target::Partner;
        QCOMPARE(dash::analysisQuery(r).title, u("2026-03-01至2026-03-10采购成交前20名工厂示意图"));
        QCOMPARE(dash::analysisQuery(r).keyCaption, u("工厂"));
        r.content = dash::Content::Inspection;
        // target and top still hold Partner and 20 here, but the inspection title uses neither.
        QCOMPARE(dash::analysisQuery(r).title, u("2026-03-01至2026-03-10产品验货情况示意图"));
        QCOMPARE(dash::analysisQuery(r).amountCaption, u("产品个数"));
        QCOMPARE(dash::analysisTargets(dash::Content::Profit), (QStringList{u("业务员"), u("部门")}));
    }

    // The page driven through its controls: the content box by keys, the period, the grid.
    void page()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(createDb(db));
        QVERIFY(fixture(db));
        // The test object owns the module, so it is still freed when a failed QVERIFY leaves the
        // function early.
        dtmdlBusiness = new TdtmdlBusiness(this);
        DbError err;
        QVERIFY2(dtmdlBusiness->DataModuleCreate(db, &err), qPrintable(err.message + err.cause));
        dash::AnalysisPage page;
        page.resize(1000, 600);
        page.show();
        page.fromDate->setDate(QDate(2026, 3, 1));
        page.toDate->setDate(QDate(2026, 3, 31));
        PageContext ctx;
        ctx.caption = u("业务分析");
        ctx.rights.granted = true;
        ctx.rights.viewScope = ScopeAll;
        page.load(ctx);
        // The grid is filled by a run that finishes later, so it is read after waitForDone. The
        // waits below serve the same purpose once a control has changed.
        QVERIFY(page.run()->waitForDone());
        // The total row is included. Every row must have items in its first two columns, because
        // text() is called on them directly.
        const auto grid = [&] {
            QStringList rows;
            for (int r = 0; r < page.resultGrid->rowCount(); ++r)
                rows << page.resultGrid->item(r, 0)->text() + QLatin1Char(' ') + page.resultGrid->item(r, 1)->text();
            return rows.join(QLatin1Char('|'));
        };
        QCOMPARE(grid(), u("张三 3.00|李四 2.00|王五 2.00|合计： 7.00"));
        QCOMPARE(page.resultGrid->horizontalHeaderItem(1)->text(), u("金额(万美元)"));
        // "出货金额", two steps down the content box.
        page.contentBox->setFocus();
        QTest::keyClick(page.contentBox, Qt::Key_Down);
        QTest::keyClick(page.contentBox, Qt::Key_Down);
        QCOMPARE(page.contentBox->currentText(), u("出货金额"));
        QVERIFY(page.run()->waitForDone());
        // D1 alone was invoiced in March, so the page ranks by invoice date here; the shipment
        // date would give 李四 0.40.
        QCOMPARE(grid(), u("张三 1.00|合计： 1.00"));
        QCOMPARE(page.chart->title(), u("2026-03-01至2026-03-31出货前20名业务员示意图"));
        // Export deals by class: the line with a rate of 0 is counted under the grid.
        QTest::keyClick(page.contentBox, Qt::Key_Home);
        // This run has to end before the target is switched, so that the next wait belongs to the
        // class ranking.
        QVERIFY(page.run()->waitForDone());
        page.targetBox->setCurrentIndex(3);
        QVERIFY(page.run()->waitForDone());
        // The total is 0.13 + 0.05 + 0.02 and leaves out the 800 of A2. The blank before 0.02 is
        // the separator after the empty class of G9.
        QCOMPARE(grid(), u("玩具 0.13|未分类商品 0.05| 0.02|合计： 0.20"));
        QCOMPARE(page.skippedLabel->text(), u("汇率为0或空的明细1条未计入。"));
        // The pointer is a global, so it is reset to keep it from pointing at the deleted module.
        delete dtmdlBusiness;
        dtmdlBusiness = nullptr;
    }

private:
    tipfixture::FixtureDbs dbs_{fixture};
};

QTEST_MAIN(TestAnalysis)
#include "test_analysis.moc"
