// The statistics panel "综合统计" on both databases, one small fixture worked out by hand: its
// seven kinds by view scope and choice, the footers and average costs, the ten reports, and
// the page driven through its controls.
#include "data/databusiness.h"
#include "data/levels.h"
#include "forms/messages.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reportrender.h"
#include "statistics/figurerun.h"
#include "statistics/statpanel.h"
#include "statistics/statquery.h"
#include "support/reportfolder.h"
#include "support/session.h"
#include "support/testdb.h"
#include "tipfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using tipfixture::createDb;
using tipfixture::u;
using M = QVariantMap;

namespace {

// Departments 业务一部 (张三, 李四) and 业务二部 (王五); the signed-in person is 张三.
//
// Contracts (USD, dollar rate 1; yjrate = yjusdrate = 7, so 实际折美元 = amount; no commission,
// freight or fees, so 实际支出 = ghamt and 预计支出 = yjamt):
//   C1 出口合同 张三 业务一部 K1 03-02 ship 0  amount 1,000 ghamt 6,000  yjamt 6,500  盈亏总计 500 / 1,000
//   C2 出口合同 王五 业务二部 K2 03-31 18:00 ship 1 amount 2,000 ghamt 13,000 yjamt 12,000 盈亏总计 -100 / 0
//   C3 出口合同 李四 业务一部 K1 04-01: outside March
//   P1 购货合同 张三 业务一部 K1 03-05 amount 500: no sales amount (ckamt), so no 实际折美元; its
//      outlay 实际支出 = 预计支出 = 500 × 7 = 3,500
//   I1 进口合同 李四 业务一部 K2 03-06 amount 100: an import has no RMB income, so U = 0
// March, export: U = 3,000, A = 19,000, E = 18,500 → AvgCost 6.3333, AvgCost1 6.1667.
// 王五 alone: 13,000 / 2,000 = 6.5000 and 12,000 / 2,000 = 6.0000; 张三 alone: 6.0000, 6.5000.
//
// Shipping documents (usdamt, cost per dollar, 实际盈亏):
//   INV1  张三 K1 invoiced 03-05 shipped 04-02 1,000 6.5 300
//   INV'2 李四 K1 invoiced 02-25 shipped 03-03 3,000 6.0 -100
//   INV3  王五 K2 invoiced 01-10
// By invoice date March holds INV1 (avg 6.5000), by shipment date INV'2 (6.0000).
//
// Receipts and payments (03-15 unless said; rmb1, tax):
//   张三 收入 结汇款 INV1 F1 1,000.125 tax 10.25;  张三 支出 货款 INV1 F1 300 (S1, P1)
//   李四 支出 海运费 INV'2 F2 50.375;  王五 收入 结汇款 INV3 F3 200;  王五 收入 结汇款 INV3 F3 50 on 04-02
// Profit by salesman, each to 0.01 half to even from the unrounded sums:
//   张三 1,000.12 / 300 / 700.12 (700.125) / 10.25 / 710.38 (710.375)
//   李四 0 / 50.38 (50.375) / -50.38 / 0 / -50.38;  王五 200 / 0 / 200 / 0 / 200
//   totals 1,200.12 / 350.38 / 849.74 / 10.25 / 860.00
bool fixture(const Db &db)
{
    bool ok = tipfixture::addStaff(db);
    const auto add = [&](const char *table, const M &values) { ok = ok && kvtest::insert(db, QString::fromLatin1(table), values); };
    add("customer", M{{"cust_id", "K1"}, {"brief", u("甲")}, {"customer", u("甲公司")}});
    add("customer", M{{"cust_id", "K2"}, {"brief", u("乙")}, {"customer", u("乙公司")}});
    add("customer", M{{"cust_id", "S1"}, {"brief", u("厂")}, {"customer", u("一厂")}});
    const auto contract = [&](const char *id, const char *kind, const char *who, const char *dep, const char *cust, QDateTime when,
                              const char *ship, double amount, double gh, double yj, double yjyk, double sjyk) {
        add("contract", M{{"cntr_id", id}, {"cntr_type", u(kind)}, {"salesman", u(who)}, {"depart", u(dep)}, {"cust_id", cust},
                          {"sdate", when}, {"ship", ship}, {"curency", "USD"}, {"amount", amount}, {"yjrate", 7.0},
                          {"yjusdrate", 7.0}, {"ghamt", gh}, {"yjamt", yj}, {"cost", gh / amount}, {"yccost", yj / amount},
                          {u("预计盈亏总计"), yjyk}, {u("实际盈亏总计"), sjyk}});
    };
    const auto day = [](int m, int d, int h = 0) { return QDateTime(QDate(2026, m, d), QTime(h, 0)); };
    contract("C1", "出口合同", "张三", "业务一部", "K1", day(3, 2), "0", 1000, 6000, 6500, 500, 1000);
    contract("C2", "出口合同", "王五", "业务二部", "K2", day(3, 31, 18), "1", 2000, 13000, 12000, -100, 0);
    contract("C3", "出口合同", "李四", "业务一部", "K1", day(4, 1), "0", 4000, 1, 1, 0, 0);
    contract("P1", "购货合同", "张三", "业务一部", "K1", day(3, 5), "0", 500, 0, 0, 0, 0);
    contract("I1", "进口合同", "李四", "业务一部", "K2", day(3, 6), "0", 100, 0, 0, 0, 0);
    const auto document = [&](const char *id, const char *who, const char *cust, QDate inv, QDate ship, double usd, double cost, double yk) {
        add("document", M{{"invoice_id", u(id)}, {"salesman", u(who)}, {"depart", u(who == QByteArray("王五") ? "业务二部" : "业务一部")},
                          {"cust_id", cust}, {"invoicedate", inv}, {"shipment", ship.isValid() ? QVariant(ship) : QVariant()},
                          {"curency", "USD"}, {"totalamt", usd}, {"usdamt", usd}, {"cost", cost}, {u("实际盈亏"), yk}});
    };
    document("INV1", "张三", "K1", QDate(2026, 3, 5), QDate(2026, 4, 2), 1000, 6.5, 300);
    document("INV'2", "李四", "K1", QDate(2026, 2, 25), QDate(2026, 3, 3), 3000, 6.0, -100);
    document("INV3", "王五", "K2", QDate(2026, 1, 10), QDate(), 500, 7, 0);
    const auto money = [&](const char *who, const char *dep, const char *item, const char *what, const char *inv, const char *form,
                           double rmb, double tax, QDate date, const M &more = {}) {
        M m{{"salesman", u(who)}, {"depart", u(dep)}, {"item", u(item)}, {"descriptio", u(what)}, {"invoice_id", u(inv)},
            {"bank", form}, {"rmb1", rmb}, {"tax", tax}, {"wdate", date}, {"curency", "RMB"}, {"amount", rmb}};
        m.insert(more);
        add("sfmx", m);
    };
    const QDate mid(2026, 3, 15);
    money("张三", "业务一部", "收入", "结汇款", "INV1", "F1", 1000.125, 10.25, mid, M{{"wxht_id", "C1"}});
    money("张三", "业务一部", "支出", "货款", "INV1", "F1", 300, 0, mid, M{{"cust_id", "S1"}, {"cntr_id", "P1"}});
    money("李四", "业务一部", "支出", "海运费", "INV'2", "F2", 50.375, 0, mid);
    money("王五", "业务二部", "收入", "结汇款", "INV3", "F3", 200, 0, mid, M{{"wxht_id", "C2"}});
    money("王五", "业务二部", "收入", "结汇款", "INV3", "F3", 50, 0, QDate(2026, 4, 2), M{{"wxht_id", "C2"}});
    return ok;
}

dash::StatLists listsOf(int scope)
{
    const QStringList departs{u("业务一部"), u("业务二部")}, persons{u("张三"), u("李四"), u("王五")};
    return dash::statLists(scope, departs, persons, {u("张三"), u("李四")}, u("张三"), u("业务一部"));
}

dash::StatTable runTable(const Db &db, const dash::StatQuery &q, QString *error)
{
    QList<dash::Rows> all;
    for (const BoundQuery &b : dash::statQueries(q)) {
        dash::Rows rows;
        DbError err;
        if (!dash::readRows(db, b, &rows, &err))
            *error = err.message + err.cause;
        all << rows;
    }
    return dash::statTable(q, all);
}

// The first column of every row, sorted (the databases order Chinese text each their own way).
QString keys(const dash::StatTable &t)
{
    QStringList out;
    for (const QVariantList &r : t.rows)
        out << dash::statText(t.columns.first(), r.first());
    out.sort();
    return out.join(QLatin1Char(','));
}

QString footers(const dash::StatTable &t)
{
    QStringList out;
    for (const dash::StatColumn &c : t.columns)
        if (!t.footers.value(c.field).isEmpty() && c.field != t.columns.first().field)
            out << c.field + QLatin1Char('=') + t.footers.value(c.field);
    return out.join(QLatin1Char(' '));
}

QString rowText(const dash::StatTable &t, int row)
{
    QStringList out;
    for (int c = 0; c < t.columns.size(); ++c)
        out << dash::statText(t.columns[c], t.rows[row].value(c));
    return out.join(QLatin1Char('|'));
}

// With KV_SHOT_DIR set, the window is saved there as a picture (to look at, not compared).
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

} // namespace

class TestStatPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        kvtest::startSession();
        QVERIFY(kvtest::installReportTemplates());
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("stat");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("choice");   // contract kind, customer choice or payment kind
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("number");   // "F:…" by form number
        QTest::addColumn<QString>("datechoice");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("footers");
        struct Case {
            const char *name;
            int stat, scope;
            const char *depart, *salesman, *choice, *partner, *number, *datechoice, *rows, *footers;
        };
        const int all = ScopeAll, dep = ScopeDepart, own = ScopeOwn, none = ScopeMissing;
        const char *both = "usdamt=3000.00 cost=6.3333 yccost=6.1667 yjykzj=400.00 sjykzj=1000.00";
        const char *c1 = "usdamt=1000.00 cost=6.0000 yccost=6.5000 yjykzj=500.00 sjykzj=1000.00";
        const char *c2 = "usdamt=2000.00 cost=6.5000 yccost=6.0000 yjykzj=-100.00 sjykzj=0.00";
        // C1 and P1: (6,000 + 3,500) / 1,000 and (6,500 + 3,500) / 1,000.
        const char *k1 = "usdamt=1500.00 cost=9.5000 yccost=10.0000 yjykzj=500.00 sjykzj=1000.00";
        const char *zero = "usdamt=0.00 yjykzj=0.00 sjykzj=0.00";
        const char *profitAll = "income=1200.12 expense=350.38 profit=849.74 tax=10.25 profit_tax=860.00";
        const char *profitOne = "income=1000.12 expense=300.00 profit=700.12 tax=10.25 profit_tax=710.38";
        const QList<Case> cases{
            // 成交 by view scope and choice; a salesman wins over a department.
            {"deals all", 1, all, "全公司", "全部", "出口合同", "", "", "", "C1,C2", both},
            {"deals department", 1, all, "业务二部", "全部", "出口合同", "", "", "", "C2", c2},
            {"deals salesman wins", 1, all, "业务二部", "张三", "出口合同", "", "", "", "C1", c1},
            {"deals own department", 1, dep, "业务一部", "全部", "出口合同", "", "", "", "C1", c1},
            {"deals own records", 1, own, "业务一部", "张三", "出口合同", "", "", "", "C1", c1},
            {"deals missing scope", 1, none, "", "", "出口合同", "", "", "", "", zero},
            {"deals typed department", 1, dep, "业务二部", "全部", "出口合同", "", "", "", "", zero},
            {"deals typed salesman", 1, dep, "业务一部", "王五", "出口合同", "", "", "", "", zero},
            {"deals unshipped", 1, all, "全公司", "全部", "未出货出口合同", "", "", "", "C1", c1},
            {"deals purchases", 1, all, "全公司", "全部", "购货合同", "", "", "", "P1", "usdamt=500.00 yjykzj=0.00 sjykzj=0.00"},
            {"deals no dollar value", 1, all, "全公司", "全部", "进口合同", "", "", "", "I1", "usdamt=100.00 yjykzj=0.00 sjykzj=0.00"},
            // 出运 by the date that yuqi.datechoice names.
            {"shipments invoice date", 2, all, "全公司", "全部", "", "", "", "发票日期", "INV1", "usdamt=1000.00 cost=6.5000 sjyk=300.00"},
            {"shipments shipment date", 2, all, "全公司", "全部", "", "", "", "装船日期", "INV'2", "usdamt=3000.00 cost=6.0000 sjyk=-100.00"},
            {"shipments other department", 2, all, "业务二部", "全部", "", "", "", "发票日期", "", "usdamt=0.00 sjyk=0.00"},
            // 利润: halves rounded to even from the unrounded sums.
            {"profit all", 3, all, "全公司", "全部", "", "", "", "", "张三,李四,王五", profitAll},
            {"profit salesman", 3, all, "全公司", "张三", "", "", "", "", "张三", profitOne},
            {"profit department", 3, dep, "业务一部", "全部", "", "", "", "", "张三,李四",
             "income=1000.12 expense=350.38 profit=649.74 tax=10.25 profit_tax=660.00"},
            // 流水帐 with and without a payment kind.
            {"journal all", 4, all, "全公司", "全部", "", "", "", "", "海运费,结汇款,结汇款,货款", "rmb1=1550.50"},
            {"journal goods", 4, all, "全公司", "全部", "货款", "", "", "", "货款", "rmb1=300.00"},
            {"journal own", 4, own, "业务一部", "张三", "", "", "", "", "结汇款,货款", "rmb1=1300.12"},
            // 客户: contracts, proceeds and goods payments, within the scope.
            {"customer export K1", 5, all, "", "", "出口合同", "K1", "", "", "C1", c1},
            {"customer any K1", 5, all, "", "", "", "K1", "", "", "C1,P1", k1},
            {"customer any, department", 5, dep, "", "", "", "", "", "", "C1,I1,P1", "usdamt=1600.00 cost=9.5000 yccost=10.0000 yjykzj=500.00 sjykzj=1000.00"},
            {"customer proceeds", 5, all, "", "", "收汇情况", "", "", "", "2026-03-15,2026-03-15", "rmb1=1200.12"},
            {"customer proceeds K2", 5, all, "", "", "收汇情况", "K2", "", "", "2026-03-15", "rmb1=200.00"},
            {"customer proceeds own", 5, own, "", "", "收汇情况", "", "", "", "2026-03-15", "rmb1=1000.12"},
            {"customer goods S1", 5, all, "", "", "付货款情况", "S1", "", "", "2026-03-15", "rmb1=300.00"},
            // 单票利润: a number ignores the dates; a quote is a character like any other.
            {"invoice profit INV1", 6, all, "", "", "", "", "INV1", "", "INV1", profitOne},
            {"invoice profit quote", 6, all, "", "", "", "", "INV'2", "", "INV'2", "income=0.00 expense=50.38 profit=-50.38 tax=0.00 profit_tax=-50.38"},
            {"invoice profit form", 6, all, "", "", "", "", "F:F1", "", "INV1", profitOne},
            {"invoice profit outside scope", 6, own, "", "", "", "", "INV'2", "", "", "income=0.00 expense=0.00 profit=0.00 tax=0.00 profit_tax=0.00"},
            {"invoice profit period", 6, all, "", "", "", "", "", "", "INV'2,INV1,INV3",
             "income=1200.12 expense=350.38 profit=849.74 tax=10.25 profit_tax=860.00"},
            // 单票流水帐.
            {"invoice journal INV1", 7, all, "", "", "", "", "INV1", "", "结汇款,货款", "rmb1=1300.12"},
            {"invoice journal goods", 7, all, "", "", "货款", "", "INV1", "", "货款", "rmb1=300.00"},
            {"invoice journal form F3", 7, all, "", "", "", "", "F:F3", "", "结汇款,结汇款", "rmb1=250.00"},
            {"invoice journal outside scope", 7, dep, "", "", "", "", "F:F3", "", "", "rmb1=0.00"},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const Case &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(c.name))))
                    << QString::fromLatin1(kind) << c.stat << c.scope << u(c.depart) << u(c.salesman) << u(c.choice) << u(c.partner)
                    << u(c.number) << u(c.datechoice) << u(c.rows) << u(c.footers);
    }
    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(int, stat);
        QFETCH(int, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(QString, choice);
        QFETCH(QString, partner);
        QFETCH(QString, number);
        QFETCH(QString, datechoice);
        QFETCH(QString, rows);
        QFETCH(QString, footers);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        dash::StatRequest r;
        r.kind = stat;
        r.scope = scope;
        r.lists = listsOf(scope);
        r.from = QDate(2026, 3, 1);
        r.to = QDate(2026, 3, 31);
        r.depart = depart;
        r.salesman = salesman;
        r.contractKind = choice;
        if (stat == dash::StatJournal || stat == dash::StatInvoiceJournal)
            r.paymentKind = choice;
        r.partner = partner;
        r.byForm = number.startsWith(QStringLiteral("F:"));
        r.number = r.byForm ? number.mid(2) : number;
        if (!number.isEmpty()) // a number ignores the dates
            r.from = r.to = QDate(2025, 1, 1);
        r.datechoice = datechoice;
        QString error;
        const dash::StatTable t = runTable(*db, dash::statQuery(r), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(keys(t), rows);
        QCOMPARE(::footers(t), footers);
    }

    // The shaped rows of one contract and one profit line, column by column.
    void rowsShown()
    {
        const Db *db = dbs_.get(QStringLiteral("sqlite"));
        dash::StatRequest r;
        r.kind = dash::StatDeals;
        r.scope = ScopeAll;
        r.lists = listsOf(ScopeAll);
        r.from = QDate(2026, 3, 31);
        r.to = QDate(2026, 3, 31);
        r.contractKind = u("出口合同");
        QString error;
        dash::StatTable t = runTable(*db, dash::statQuery(r), &error);
        QCOMPARE(t.rows.size(), 1);
        // C2 on the last day at 18:00: 每美元盈亏 = yjusdrate − cost per dollar: 7 − 6 and 7 − 6.5.
        QCOMPARE(rowText(t, 0), u("C2|2026-03-31|乙|||USD|2000.00|2000.00|王五|业务二部|6.5000|6.0000|1.0000|0.5000|-100.00|0.00"));
        r.kind = dash::StatProfit;
        r.salesman = u("李四");
        t = runTable(*db, dash::statQuery(r), &error);
        QCOMPARE(t.rows.size(), 0); // 李四's line is on 03-15, outside 03-31
        r.from = QDate(2026, 3, 1);
        t = runTable(*db, dash::statQuery(r), &error);
        QCOMPARE(rowText(t, 0), u("李四|0.00|50.38|-50.38|0.00|-50.38"));
    }

    void scopeLists()
    {
        QCOMPARE(listsOf(ScopeAll).persons, (QStringList{u("全部"), u("张三"), u("李四"), u("王五")}));
        QCOMPARE(listsOf(ScopeAll).departs, (QStringList{u("全公司"), u("业务一部"), u("业务二部")}));
        QVERIFY(listsOf(ScopeAll).departEnabled && listsOf(ScopeAll).personEnabled);
        QCOMPARE(listsOf(ScopeDepart).persons, (QStringList{u("全部"), u("张三"), u("李四")}));
        QCOMPARE(listsOf(ScopeDepart).departs, QStringList{u("业务一部")});
        QVERIFY(!listsOf(ScopeDepart).departEnabled && listsOf(ScopeDepart).personEnabled);
        QCOMPARE(listsOf(ScopeOwn).persons, QStringList{u("张三")});
        QVERIFY(!listsOf(ScopeOwn).departEnabled && !listsOf(ScopeOwn).personEnabled);
        QVERIFY(listsOf(ScopeMissing).persons.isEmpty() && !listsOf(ScopeMissing).runs);
    }

    // Each report on the fixture: a PDF is written, its texts are Chinese as written, and its
    // sums are the grid's footers.
    void reports_data()
    {
        QTest::addColumn<int>("stat");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("title");
        QTest::newRow("contractlist") << 1 << u("出口合同") << u("contractlist") << u("出口合同统计表");
        QTest::newRow("purchaselist") << 1 << u("购货合同") << u("purchaselist") << u("购货合同统计表");
        QTest::newRow("chengjiao") << 1 << u("未出货出口合同") << u("chengjiao") << u("合同成交统计表");
        QTest::newRow("doclist") << 2 << QString() << u("doclist") << u("出运统计表");
        QTest::newRow("profit") << 3 << QString() << u("profit") << u("业务员利润统计表");
        QTest::newRow("fee") << 4 << QString() << u("fee") << u("收付款流水帐");
        QTest::newRow("jhbb") << 5 << u("收汇情况") << u("jhbb") << u("客户收汇统计表");
        QTest::newRow("gchk") << 5 << u("付货款情况") << u("gchk") << u("付货款统计表");
        QTest::newRow("profit1") << 6 << QString() << u("profit1") << u("单票利润统计表");
        QTest::newRow("fee1") << 7 << QString() << u("fee1") << u("单票收付款流水帐");
    }
    void reports()
    {
        QFETCH(int, stat);
        QFETCH(QString, choice);
        QFETCH(QString, templateName);
        QFETCH(QString, title);
        const Db *db = dbs_.get(QStringLiteral("sqlite"));
        Db conn = *db;
        dtmdlBusiness = new TdtmdlBusiness(this);
        DbError err;
        QVERIFY2(dtmdlBusiness->DataModuleCreate(conn, &err), qPrintable(err.message + err.cause));
        QList<QPair<QString, QString>> seen;
        setMessageHooks([&](const QString &t, const QString &m) { seen.append({t, m}); }, {});
        {
            dash::StatPanel page;
            page.resize(1100, 600);
            page.show();
            PageContext ctx;
            ctx.caption = u("综合统计");
            ctx.rights.granted = true;
            ctx.rights.exportRight = true;
            ctx.rights.viewScope = ScopeAll;
            page.load(ctx);
            page.fromDate->setDate(QDate(2026, 3, 1));
            page.toDate->setDate(QDate(2026, 3, 31));
            page.kindButtons[stat - 1]->setChecked(true);
            page.dealKindBox->setCurrentText(choice);
            page.customerContentBox->setCurrentText(choice);
            QTest::mouseClick(page.printButton, Qt::LeftButton);
            QVERIFY(page.run()->waitForDone());
            QVERIFY2(seen.isEmpty(), qPrintable(seen.isEmpty() ? QString() : seen.first().second));
            QCOMPARE(page.query().templateName, templateName);
            const report::PreparedReport &rep = page.lastReport();
            QVERIFY(rep.pageCount() >= 1);
            const QString text = rep.pageText(0);
            QVERIFY2(text.contains(title), qPrintable(text));
            QVERIFY(text.contains(u("统计期间：2026-03-01 至 2026-03-31")));
            // Every footer of the grid stands in the report's sums (the same 2 or 4 decimals,
            // with thousands separators there).
            const dash::StatTable &t = page.table();
            QVERIFY(!t.rows.isEmpty());
            for (const dash::StatColumn &c : t.columns) {
                const QString f = t.footers.value(c.field);
                // The footers of the columns the kind shows.
                if (f.isEmpty() || c.field == t.columns.first().field || page.query().hidden.contains(c.field))
                    continue;
                const QString shown = QLocale(QLocale::English, QLocale::UnitedStates).toString(f.toDouble(), 'f', c.format == dash::StatColumn::Cost ? 4 : 2);
                if (templateName == u("purchaselist") && c.field == QLatin1String("yccost"))
                    continue; // purchases show no forecast
                if (c.format == dash::StatColumn::Cost || t.columns[t.column(c.field)].sum)
                    QVERIFY2(text.contains(shown), qPrintable(c.field + QLatin1Char(' ') + shown + QLatin1Char('\n') + text));
            }
            QTemporaryDir dir;
            const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
            QString error;
            QVERIFY2(report::writePdf(rep, pdf, &error), qPrintable(error));
            QVERIFY(QFileInfo(pdf).size() > 1000);
            if (page.preview()) {
                page.preview()->resize(1000, 700);
                shot(page.preview(), qPrintable(QStringLiteral("report-") + templateName));
                page.preview()->close();
            }
        }
        setMessageHooks({}, {});
        delete dtmdlBusiness;
        dtmdlBusiness = nullptr;
    }

    // The page through its controls: no kind, no print right, a run with its footers, a
    // cancel that keeps the rows, and two quick runs of which only the later shows.
    void page_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }
    void page()
    {
        QFETCH(QString, kind);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        Db conn = *db;
        dtmdlBusiness = new TdtmdlBusiness(this);
        DbError err;
        QVERIFY2(dtmdlBusiness->DataModuleCreate(conn, &err), qPrintable(err.message + err.cause));
        QStringList seen;
        setMessageHooks([&](const QString &, const QString &m) { seen << m; }, {});
        {
            dash::StatPanel page;
            page.resize(1100, 600);
            page.show();
            PageContext ctx;
            ctx.caption = u("综合统计");
            ctx.rights.granted = true;
            ctx.rights.viewScope = ScopeDepart;
            page.load(ctx);
            QCOMPARE(page.dealSalesmanBox->count(), 3); // 全部, 张三, 李四
            QVERIFY(!page.dealDepartBox->isEnabled());
            QCOMPARE(page.dealDepartBox->currentText(), u("业务一部"));
            page.fromDate->setDate(QDate(2026, 3, 1));
            page.toDate->setDate(QDate(2026, 3, 31));
            // No kind yet.
            QTest::mouseClick(page.statButton, Qt::LeftButton);
            QCOMPARE(seen, QStringList{u("请选择统计条件!")});
            QCOMPARE(page.pages->currentIndex(), 0);
            shot(&page, "statpanel-conditions");
            // No print right.
            QTest::mouseClick(page.kindButtons[2], Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(page.StatKind(), int(dash::StatProfit));
            QTest::mouseClick(page.printButton, Qt::LeftButton);
            QCOMPARE(seen.last(), u("您没有打印的权限。"));
            // 利润 of the department: 张三 and 李四.
            QTest::mouseClick(page.statButton, Qt::LeftButton);
            QVERIFY(page.run()->waitForDone());
            QCOMPARE(page.pages->currentIndex(), 1);
            QCOMPARE(page.resultGrid->objectName(), QStringLiteral("DBGridEh3"));
            QCOMPARE(page.resultGrid->model()->rowCount(), 2);
            const auto footer = [&](int c) { return page.footerGrid->item(0, c) ? page.footerGrid->item(0, c)->text() : QString(); };
            QCOMPARE(footer(1), QStringLiteral("1000.12"));
            QCOMPARE(footer(3), QStringLiteral("649.74"));
            QCOMPARE(page.resultGrid->model()->headerData(3, Qt::Horizontal).toString(), u("退税前利润"));
            // 李四 chosen by keys in the salesman box: one row.
            page.pages->setCurrentIndex(0);
            page.profitSalesmanBox->setFocus();
            QTest::keyClick(page.profitSalesmanBox, Qt::Key_End);
            QCOMPARE(page.profitSalesmanBox->currentText(), u("李四"));
            QTest::mouseClick(page.statButton, Qt::LeftButton);
            QVERIFY(page.run()->waitForDone());
            QCOMPARE(page.resultGrid->model()->rowCount(), 1);
            QCOMPARE(footer(3), QStringLiteral("-50.38"));
            // A cancelled run leaves those rows.
            QTest::mouseClick(page.kindButtons[3], Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(page.statButton, Qt::LeftButton);
            QTest::mouseClick(page.cancelButton, Qt::LeftButton);
            QVERIFY(page.run()->waitForDone());
            QTest::qWait(50);
            QCOMPARE(page.resultGrid->objectName(), QStringLiteral("DBGridEh3"));
            QCOMPARE(footer(3), QStringLiteral("-50.38"));
            // Two quick runs: the journal, then 单票利润 of INV1; only the later shows.
            QTest::mouseClick(page.statButton, Qt::LeftButton);
            QTest::mouseClick(page.kindButtons[5], Qt::LeftButton, {}, QPoint(5, 5));
            page.invoiceProfitNumberEdit->setFocus();
            QTest::keyClicks(page.invoiceProfitNumberEdit, QStringLiteral("INV1"));
            QTest::mouseClick(page.statButton, Qt::LeftButton);
            QVERIFY(page.run()->waitForDone());
            QTest::qWait(50);
            QCOMPARE(page.query().kind, int(dash::StatInvoiceProfit));
            QCOMPARE(page.resultGrid->model()->rowCount(), 1);
            QCOMPARE(page.resultGrid->model()->index(0, 0).data().toString(), QStringLiteral("INV1"));
            QCOMPARE(footer(5), QStringLiteral("710.38"));
            shot(&page, "statpanel-results");
            QCOMPARE(seen.size(), 2);
        }
        setMessageHooks({}, {});
        delete dtmdlBusiness;
        dtmdlBusiness = nullptr;
    }

    // A cancel stops the statement itself: the worker of a query that would run for many
    // minutes ends.
    void cancelStopsStatement_data() { page_data(); }
    void cancelStopsStatement()
    {
        QFETCH(QString, kind);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        const QString endless = db->isSqlite()
                                    ? QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<10000000000)"
                                                     " select count(*) from n")
                                    : QStringLiteral("select pg_sleep(3600)");
        dash::FigureRun run;
        run.start(*db, {BoundQuery{endless, {}}});
        QTest::qWait(300); // the statement is under way
        QVERIFY(!run.idle());
        run.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(run.idle(), 20000);
    }

private:
    tipfixture::FixtureDbs dbs_{fixture};
};

QTEST_MAIN(TestStatPanel)
#include "test_statpanel.moc"
