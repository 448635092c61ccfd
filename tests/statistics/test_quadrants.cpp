// The business and documents dashboards on both databases, one fixture worked out by hand,
// driven through their quadrants' controls.
#include "data/databusiness.h"
#include "data/levels.h"
#include "statistics/dashboardarea.h"
#include "statistics/chartview.h"
#include "statistics/figurerun.h"
#include "statistics/quadrantboard.h"
#include "statistics/scopeselector.h"
#include "support/session.h"
#include "support/testdb.h"
#include "tipfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace kv;
using tipfixture::u;
using M = QVariantMap;

namespace {

// 张三 (P1) and 李四 (P2) of 业务一部, 王五 (P3) of 业务二部; the signed-in person is 张三, who sees
// every export contract and quotation and the shipping documents of his department.
// Export contracts (usdamt1): 张三 2026-03-02 30,000; 李四 2026-03-20 10,000; 王五 2026-05-05
//   20,000; 张三 2025-07-01 5,000. Year 2026: 3月 4, 5月 2, total 6 (10,000 USD); 业务二部 5月 2.
// Quotations (报价): 张三 03-05 "成交"; 李四 03-06 "客户's回复"; 王五 03-07 no note; 张三 03-08
//   "客户's回复" → the note "客户's回复": 张三 1, 李四 1; the pie: 成交 1, 客户's回复 2, the one
//   without a note 0; 3 in all.
// Shipping documents (invoice date, shipment date, usdamt1): INV1 张三 03-05 04-02 10,000; INV2
//   李四 02-25 03-03 4,000; INV3 王五 03-10 none 6,000.
//   业务一部 by invoice date: 2月 1, 3月 1 (2 in all), 2月 0.4, 3月 1 (1.4); by shipment date:
//   3月 1, 4月 1 (INV3 counted nowhere). March per salesman by invoice date: 张三 1, 王五 1
//   (1 and 0.6); by shipment date: 李四 1.
// More quotations for the feedback, today being Tuesday 2026-03-10 (ISO week 11): Q5 03-09 张三
//   (week 11); Q6 2025-12-29 李四 "客户's回复" and Q7 2026-01-04 张三 (both week 1 of 2026);
//   Q8 2025-12-28 张三 executed (week 52 of 2025); Q9 2016 and Q10 2017. Q1 is executed.
//   Sources of March: 展会 2 (Q1, Q3), 网络 1 (Q2), none 0.
//   Per week (half a year): 52周 1/1, 1周 2/0, 10周 4/1, 11周 1/0 (quotations/executed);
//   with "客户's回复": 0, 1, 2, 0. Per year (2017 to 2026): 2017 1, 2025 2, 2026 6.
//   This month per salesman: 张三 3 (Q1, Q4, Q5), 李四 1, 王五 1; this week 张三 1.
// New customers of 2026: 3月 2 (K1 A X, K2 B Y), 5月 1 (K3 A X); the factory F1 is left out.
// Commodities (created, updated): G1 03-01 04-01 (张三); G2 03-15 never (王五); G3 2025-02-01 →
//   2026: created 3月 2, updated 4月 1. Samples (requested, destination): S1 03-03 DE, S2 03-04 US,
//   S3 06-01 US. Inspection states of shipped lines: INV1 (03-05) OK, OK, NG; INV2 (02-25) OK →
//   March: NG 1, OK 2; OK per month of 2026: 2月 1, 3月 2.
bool fixture(const Db &db)
{
    bool ok = tipfixture::addStaff(db);
    const auto add = [&](const char *table, const M &values) { ok = ok && kvtest::insert(db, QString::fromLatin1(table), values); };
    int k = 0;
    for (const auto &[item, scope] : {std::pair{"出口合同", "全部"}, std::pair{"报价单", "全部"}, std::pair{"已托运单证", "本部门"}})
        add("permit", M{{"person_id", "P1"}, {"item", u(item)}, {"k_id", ++k}, {"enter", true}, {"scope", u(scope)}});
    const auto dep = [](const char *who) { return u(QByteArray(who) == QByteArray("王五") ? "业务二部" : "业务一部"); };
    const auto contract = [&](const char *id, const char *who, QDate date, double usd) {
        add("contract", M{{"cntr_id", id}, {"cntr_type", u("出口合同")}, {"salesman", u(who)}, {"depart", dep(who)}, {"sdate", date}, {"usdamt1", usd}});
    };
    contract("A", "张三", QDate(2026, 3, 2), 30000);
    contract("B", "李四", QDate(2026, 3, 20), 10000);
    contract("C", "王五", QDate(2026, 5, 5), 20000);
    contract("D", "张三", QDate(2025, 7, 1), 5000);
    const auto quote = [&](const char *id, const char *who, QDate date, const char *note, const char *from, bool done) {
        M m{{"pricelist_id", id}, {"category", u("报价")}, {"salesman", u(who)}, {"depart", dep(who)}, {"wdate", date}, {"zx", done}};
        if (note)
            m.insert(QStringLiteral("zxsm"), u(note));
        if (from)
            m.insert(QStringLiteral("inquiryfrom"), u(from));
        add("price", m);
    };
    quote("Q1", "张三", QDate(2026, 3, 5), "成交", "展会", true);
    quote("Q2", "李四", QDate(2026, 3, 6), "客户's回复", "网络", false);
    quote("Q3", "王五", QDate(2026, 3, 7), nullptr, "展会", false);
    quote("Q4", "张三", QDate(2026, 3, 8), "客户's回复", nullptr, false);
    quote("Q5", "张三", QDate(2026, 3, 9), nullptr, nullptr, false);
    quote("Q6", "李四", QDate(2025, 12, 29), "客户's回复", nullptr, false);
    quote("Q7", "张三", QDate(2026, 1, 4), nullptr, nullptr, false);
    quote("Q8", "张三", QDate(2025, 12, 28), nullptr, nullptr, true);
    quote("Q9", "张三", QDate(2016, 6, 1), nullptr, nullptr, false);
    quote("Q10", "张三", QDate(2017, 6, 1), nullptr, nullptr, false);
    // New customers (created, type, source) and a factory, which is no customer.
    const auto partner = [&](const char *id, const char *kind, QDate date, const char *type, const char *from) {
        add("customer", M{{"cust_id", id}, {"fenlei", u(kind)}, {"wdate", date}, {"leixing", type}, {"laiyuan", from}});
    };
    partner("K1", "客户", QDate(2026, 3, 1), "A", "X");
    partner("K2", "客户", QDate(2026, 3, 20), "B", "Y");
    partner("K3", "客户", QDate(2026, 5, 1), "A", "X");
    partner("F1", "工厂", QDate(2026, 3, 2), "A", "X");
    for (const char *type : {"A", "B"})
        add("leixing", M{{"mc", type}});
    for (const auto &[category, item] : {std::pair{"客户", "X"}, std::pair{"客户", "Y"}, std::pair{"报价", "展会"}, std::pair{"报价", "网络"}})
        add("samplefrom", M{{"category", u(category)}, {"item", u(item)}});
    add("scope", M{{"category", u("执行")}, {"mc", u("成交")}});
    add("scope", M{{"category", u("执行")}, {"mc", u("客户's回复")}});
    const auto doc = [&](const char *id, const char *who, QDate inv, QDate ship, double usd) {
        add("document", M{{"invoice_id", id}, {"salesman", u(who)}, {"depart", dep(who)}, {"invoicedate", inv},
                          {"shipment", ship.isValid() ? QVariant(ship) : QVariant()}, {"usdamt1", usd}});
    };
    doc("INV1", "张三", QDate(2026, 3, 5), QDate(2026, 4, 2), 10000);
    doc("INV2", "李四", QDate(2026, 2, 25), QDate(2026, 3, 3), 4000);
    doc("INV3", "王五", QDate(2026, 3, 10), QDate(), 6000);
    add("permit", M{{"person_id", "P1"}, {"item", u("商品资料")}, {"k_id", ++k}, {"enter", true}, {"scope", u("全部")}});
    add("commodity", M{{"bianhao", "G1"}, {"wdate", QDate(2026, 3, 1)}, {"updatedate", QDate(2026, 4, 1)}, {"salesman", u("张三")}, {"depart", u("业务一部")}});
    add("commodity", M{{"bianhao", "G2"}, {"wdate", QDate(2026, 3, 15)}, {"salesman", u("王五")}, {"depart", u("业务二部")}});
    add("commodity", M{{"bianhao", "G3"}, {"wdate", QDate(2025, 2, 1)}});
    for (const char *to : {"US", "DE"})
        add("sampleto", M{{"item", to}});
    add("sample", M{{"bianhao", "S1"}, {"requestdate", QDate(2026, 3, 3)}, {"sampleto", "DE"}});
    add("sample", M{{"bianhao", "S2"}, {"requestdate", QDate(2026, 3, 4)}, {"sampleto", "US"}});
    add("sample", M{{"bianhao", "S3"}, {"requestdate", QDate(2026, 6, 1)}, {"sampleto", "US"}});
    for (const char *state : {"OK", "NG"})
        add("samplefrom", M{{"category", u("验货")}, {"item", state}});
    for (const auto &[inv, state] : {std::pair{"INV1", "OK"}, std::pair{"INV1", "OK"}, std::pair{"INV1", "NG"}, std::pair{"INV2", "OK"}})
        add("details", M{{"invoice_id", inv}, {"yhzt", state}});
    return ok;
}

// The chart's points, sorted where the groups are names (the databases order them each their way).
QString points(const dash::ChartView *c, bool sorted)
{
    QStringList lines = c->summary().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (sorted)
        lines.sort();
    return lines.join(QLatin1Char('|'));
}

bool waitAll(dash::QuadrantBoard &b)
{
    for (int i = 0; i < 4; ++i)
        if (!b.quadrant(i)->figures()->waitForDone())
            return false;
    return true;
}

// With KV_SHOT_DIR set, the window is saved there as a picture (to look at, not compared).
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

} // namespace

class TestQuadrants : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kvtest::startSession({.personId = QStringLiteral("P1")}); }

    void boards_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }

    void business_data() { boards_data(); }
    void business()
    {
        QFETCH(QString, kind);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        dash::QuadrantBoard b(u("业务统计"), dash::businessQuadrants());
        b.resize(1200, 800);
        b.show();
        dash::Quadrant *deals = b.quadrant(QStringLiteral("YwChart1")), *monthly = b.quadrant(QStringLiteral("YwChart2"));
        dash::Quadrant *handled = b.quadrant(QStringLiteral("YwChart3")), *notes = b.quadrant(QStringLiteral("YwChart4"));
        for (dash::Quadrant *q : {deals, handled, notes}) {
            q->fromDate->setDate(QDate(2026, 3, 1));
            q->toDate->setDate(QDate(2026, 3, 31));
        }
        monthly->yearBox->setValue(2026);
        b.load(*db, {db->kind(), QDate(2026, 12, 17), QString()});
        QVERIFY(waitAll(b));
        QCOMPARE(points(deals->chart, true), u("张三 3|李四 1"));
        // The year: months with rows in order, the total equal to the chart's sum.
        QCOMPARE(points(monthly->chart, false), u("3月 4|5月 2"));
        QCOMPARE(monthly->totalLabel->text(), u("年合计: 6万"));
        // 业务二部 chosen in the scope box.
        monthly->scope->box->setCurrentText(u("业务二部"));
        QVERIFY(monthly->figures()->waitForDone());
        QCOMPARE(points(monthly->chart, false), u("5月 2"));
        QCOMPARE(monthly->totalLabel->text(), u("年合计: 2万"));
        // A year without rows: an empty chart and 0; the year before by keys.
        monthly->yearBox->setFocus();
        QTest::keyClick(monthly->yearBox, Qt::Key_Down);
        QVERIFY(monthly->figures()->waitForDone());
        QCOMPARE(points(monthly->chart, false), QString());
        QCOMPARE(monthly->totalLabel->text(), u("年合计: 0万"));
        monthly->scope->box->setCurrentIndex(0); // 全公司
        QVERIFY(monthly->figures()->waitForDone());
        QCOMPARE(points(monthly->chart, false), u("7月 0.5"));
        // The execution note holding a quote, chosen by keys.
        QCOMPARE(handled->chart->title(), u("业务员报价处理情况--成交"));
        QCOMPARE(points(handled->chart, true), u("张三 1"));
        handled->noteBox->setFocus();
        QTest::keyClick(handled->noteBox, Qt::Key_Down);
        QVERIFY(handled->figures()->waitForDone());
        QCOMPARE(handled->chart->title(), u("业务员报价处理情况--客户's回复"));
        QCOMPARE(points(handled->chart, true), u("张三 1|李四 1"));
        // The pie of the notes, the one without a note a slice of 0.
        QCOMPARE(notes->chart->title(), u("业务员报价处理情况--共3票"));
        QCOMPARE(points(notes->chart, true), u(" 0|客户's回复 2|成交 1"));
        shot(&b, "business");
    }

    void documents_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("datechoice");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("yearCounts");
        QTest::addColumn<QString>("yearTotal");
        QTest::addColumn<QString>("amounts");
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 invoice date").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << u("发票日期") << u("张三 1|王五 1") << u("2月 1|3月 1") << u("年合计: 2票") << u("张三 1|王五 0.6");
            QTest::newRow(qPrintable(QStringLiteral("%1 shipment date").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << u("装船日期") << u("李四 1") << u("3月 1|4月 1") << u("年合计: 2票") << u("李四 0.4");
        }
    }
    void documents()
    {
        QFETCH(QString, kind);
        QFETCH(QString, datechoice);
        QFETCH(QString, counts);
        QFETCH(QString, yearCounts);
        QFETCH(QString, yearTotal);
        QFETCH(QString, amounts);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        dash::QuadrantBoard b(u("单证统计"), dash::documentQuadrants());
        b.resize(1200, 800);
        b.show();
        dash::Quadrant *count = b.quadrant(QStringLiteral("dzChart1")), *amount = b.quadrant(QStringLiteral("dzChart3"));
        dash::Quadrant *yearCount = b.quadrant(QStringLiteral("dzChart2"));
        for (dash::Quadrant *q : {count, amount}) {
            q->fromDate->setDate(QDate(2026, 3, 1));
            q->toDate->setDate(QDate(2026, 3, 31));
        }
        b.quadrant(QStringLiteral("dzChart2"))->yearBox->setValue(2026);
        b.quadrant(QStringLiteral("dzChart4"))->yearBox->setValue(2026);
        b.load(*db, {db->kind(), QDate(2026, 12, 17), datechoice});
        QVERIFY(waitAll(b));
        QCOMPARE(count->caption->text(), datechoice);
        QCOMPARE(amount->caption->text(), datechoice);
        QCOMPARE(points(count->chart, true), counts);
        QCOMPARE(points(amount->chart, true), amounts);
        // The person's scope "本部门": the department, not only the person.
        QCOMPARE(yearCount->scope->box->currentText(), u("本部门"));
        QVERIFY(yearCount->scope->personButton->isChecked());
        QCOMPARE(points(yearCount->chart, false), yearCounts);
        QCOMPARE(yearCount->totalLabel->text(), yearTotal);
        // The person alone.
        yearCount->scope->box->setCurrentText(u("李四"));
        QVERIFY(yearCount->figures()->waitForDone());
        QCOMPARE(yearCount->totalLabel->text(), u("年合计: 1票"));
        shot(&b, "documents");
    }

    // The captions beside the document pickers follow yuqi.datechoice, also when the setting
    // changes while the dashboard is up (the user window refreshes it on closing).
    void documentsFollowSetting()
    {
        Db db = *dbs_.get(QStringLiteral("sqlite"));
        dtmdlBusiness = new TdtmdlBusiness(this);
        DbError err;
        QVERIFY2(dtmdlBusiness->DataModuleCreate(db, &err), qPrintable(err.message + err.cause));
        const auto setChoice = [&](const char *choice) {
            QVERIFY(db.exec(QStringLiteral("update yuqi set datechoice=:d"), {{QStringLiteral("d"), u(choice)}}));
        };
        setChoice("发票日期");
        {
            DashboardArea area;
            area.resize(1200, 800);
            area.showDashboard(u("单证统计"));
            auto *board = dynamic_cast<dash::QuadrantBoard *>(area.view(u("单证统计")));
            QVERIFY(board);
            QVERIFY(waitAll(*board));
            QCOMPARE(board->quadrant(QStringLiteral("dzChart1"))->caption->text(), u("发票日期"));
            setChoice("装船日期");
            area.refresh(u("单证统计"));
            QVERIFY(waitAll(*board));
            QCOMPARE(board->quadrant(QStringLiteral("dzChart1"))->caption->text(), u("装船日期"));
            QCOMPARE(board->quadrant(QStringLiteral("dzChart3"))->caption->text(), u("装船日期"));
            // Every dashboard of the menu is built: none says it is not installed.
            for (const auto &entry : dash::dashboardMenu()) {
                area.showDashboard(entry.caption);
                QVERIFY2(area.view(entry.caption), qPrintable(entry.caption));
            }
            for (const auto &entry : dash::dashboardMenu())
                if (auto *v = area.view(entry.caption))
                    for (auto *run : v->findChildren<dash::FigureRun *>())
                        QVERIFY(run->waitForDone());
        }
        setChoice("发票日期");
        delete dtmdlBusiness;
        dtmdlBusiness = nullptr;
    }

    void products_data() { boards_data(); }
    void products()
    {
        QFETCH(QString, kind);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        dash::QuadrantBoard b(u("产品统计"), dash::productQuadrants());
        b.resize(1200, 800);
        b.show();
        dash::Quadrant *created = b.quadrant(QStringLiteral("cpChart1")), *updated = b.quadrant(QStringLiteral("cpChart2"));
        dash::Quadrant *samples = b.quadrant(QStringLiteral("cpChart3")), *inspected = b.quadrant(QStringLiteral("cpChart4"));
        for (dash::Quadrant *q : {created, updated, samples})
            q->yearBox->setValue(2026);
        inspected->yearBox->setValue(2026);
        inspected->fromDate->setDate(QDate(2026, 3, 1));
        inspected->toDate->setDate(QDate(2026, 3, 31));
        b.load(*db, {db->kind(), QDate(2026, 12, 17), QString()});
        QVERIFY(waitAll(b));
        QCOMPARE(points(created->chart, false), u("3月 2"));
        QCOMPARE(created->totalLabel->text(), u("年合计: 2个"));
        QCOMPARE(points(updated->chart, false), u("4月 1"));
        // The destination always applies: DE first, then US by keys.
        QCOMPARE(samples->valueBox->currentText(), QStringLiteral("DE"));
        QCOMPARE(samples->chart->title(), u("每月样品去向--DE"));
        QCOMPARE(points(samples->chart, false), u("3月 1"));
        samples->valueBox->setFocus();
        QTest::keyClick(samples->valueBox, Qt::Key_Down);
        QVERIFY(samples->figures()->waitForDone());
        QCOMPARE(points(samples->chart, false), u("3月 1|6月 1"));
        QCOMPARE(samples->totalLabel->text(), u("年合计: 2个"));
        // The inspection pie, then one state by month of the year, then the pie again.
        QCOMPARE(inspected->chart->title(), u("验货情况示意图"));
        QCOMPARE(points(inspected->chart, true), u("NG 1|OK 2"));
        QVERIFY(inspected->fromDate->isVisible() && !inspected->yearBox->isVisible());
        inspected->valueBox->setFocus();
        QTest::keyClick(inspected->valueBox, Qt::Key_End);
        QCOMPARE(inspected->valueBox->currentText(), QStringLiteral("OK"));
        QVERIFY(inspected->figures()->waitForDone());
        QCOMPARE(inspected->chart->title(), u("验货状况--OK"));
        QCOMPARE(points(inspected->chart, false), u("2月 1|3月 2"));
        QVERIFY(!inspected->fromDate->isVisible() && inspected->yearBox->isVisible());
        QCOMPARE(inspected->separator->text(), u("年"));
        shot(&b, "products");
        QTest::keyClick(inspected->valueBox, Qt::Key_Home);
        QVERIFY(inspected->figures()->waitForDone());
        QCOMPARE(inspected->chart->title(), u("验货情况示意图"));
        QCOMPARE(points(inspected->chart, true), u("NG 1|OK 2"));
        QCOMPARE(inspected->separator->text(), QStringLiteral("~"));
    }

    void marketing_data() { boards_data(); }
    void marketing()
    {
        QFETCH(QString, kind);
        const Db *db = dbs_.get(kind);
        if (!db)
            QSKIP("no test server (KORVALIS_TEST_PG)");
        dash::MarketingBoard b;
        b.resize(1400, 800);
        b.show();
        dash::Quadrant *sources = b.quadrant(QStringLiteral("yxChart1")), *types = b.quadrant(QStringLiteral("yxChart3"));
        dash::Quadrant *origin = b.quadrant(QStringLiteral("yxChart4"));
        for (dash::Quadrant *q : {sources, origin}) {
            q->fromDate->setDate(QDate(2026, 3, 1));
            q->toDate->setDate(QDate(2026, 3, 31));
        }
        types->yearBox->setValue(2026);
        origin->yearBox->setValue(2026);
        b.load(*db, {db->kind(), QDate(2026, 3, 10), QString()});
        const auto wait = [&] {
            bool ok = b.feedback->figures()->waitForDone();
            for (dash::Quadrant *q : {sources, types, origin})
                ok = q->figures()->waitForDone() && ok;
            return ok;
        };
        QVERIFY(wait());
        QCOMPARE(points(sources->chart, true), u(" 0|展会 2|网络 1"));
        QCOMPARE(points(types->chart, false), u("3月 2|5月 1"));
        QCOMPARE(types->totalLabel->text(), u("年合计: 3个"));
        types->valueBox->setCurrentText(QStringLiteral("A"));
        QVERIFY(wait());
        QCOMPARE(types->chart->title(), u("每月客户统计---A"));
        QCOMPARE(points(types->chart, false), u("3月 1|5月 1"));
        // The customer source swaps the pie for that source per month, and back.
        QCOMPARE(points(origin->chart, true), u("X 1|Y 1"));
        origin->valueBox->setCurrentText(QStringLiteral("X"));
        QVERIFY(wait());
        QCOMPARE(origin->chart->title(), u("每月客户来源统计---X"));
        QCOMPARE(points(origin->chart, false), u("3月 1|5月 1"));
        QCOMPARE(origin->totalLabel->text(), u("年合计: 2个"));
        origin->valueBox->setCurrentIndex(0);
        QVERIFY(wait());
        QCOMPARE(origin->chart->title(), u("客户来源示意图"));
        // Feedback per week: both counts on every week, across the turn of the year.
        dash::FeedbackQuadrant *f = b.feedback;
        QCOMPARE(f->chart->title(), u("报价单处理情况反馈"));
        QCOMPARE(f->chart->summary(), u("报价票数: 52周=1 1周=2 10周=4 11周=1\n成交: 52周=1 1周=0 10周=1 11周=0\n"));
        f->feedbackBox->setCurrentText(u("客户's回复"));
        QVERIFY(wait());
        QCOMPARE(f->chart->summary(), u("报价票数: 52周=1 1周=2 10周=4 11周=1\n客户's回复: 52周=0 1周=1 10周=2 11周=0\n"));
        // Ten years ending with this one, by keys on the period box.
        f->periodBox->setFocus();
        QTest::keyClick(f->periodBox, Qt::Key_End);
        QVERIFY(wait());
        QCOMPARE(f->chart->summary(), u("报价票数: 2017年=1 2025年=2 2026年=6\n客户's回复: 2017年=0 2025年=1 2026年=2\n"));
        shot(&b, "marketing");
        // Per salesman this month.
        f->feedbackBox->setCurrentText(u("成交"));
        QVERIFY(wait());
        f->periodBox->setCurrentIndex(1);
        QVERIFY(wait());
        QTest::mouseClick(f->scope->personButton, Qt::LeftButton, {}, QPoint(5, f->scope->personButton->height() / 2));
        QVERIFY(wait());
        QCOMPARE(f->scope->box->currentText(), u("个人对比"));
        QCOMPARE(f->chart->title(), u("本月报价对比"));
        QStringList lines = f->chart->summary().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(u("张三=3")) && lines[0].contains(u("李四=1")) && lines[0].contains(u("王五=1")), qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(u("张三=1")) && lines[1].contains(u("李四=0")), qPrintable(lines[1]));
        // A double click on the feedback chart folds the left half; another gives it back.
        QWidget *viewport = f->chart->findChildren<QWidget *>().value(0);
        QVERIFY(viewport);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!b.left->isVisible());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(b.left->isVisible());
        // An own-records person compares only himself.
        QVERIFY(db->exec(QStringLiteral("update permit set scope=:s where item=:i"), {{QStringLiteral("s"), u("本人")}, {QStringLiteral("i"), u("报价单")}}));
        b.load(*db, {db->kind(), QDate(2026, 3, 10), QString()});
        QVERIFY(wait());
        QCOMPARE(f->scope->box->currentText(), u("个人对比"));
        QCOMPARE(f->chart->summary(), u("报价票数: 张三=3\n成交: 张三=1\n"));
        QVERIFY(db->exec(QStringLiteral("update permit set scope=:s where item=:i"), {{QStringLiteral("s"), u("全部")}, {QStringLiteral("i"), u("报价单")}}));
    }

private:
    tipfixture::FixtureDbs dbs_{fixture};
};

QTEST_MAIN(TestQuadrants)
#include "test_quadrants.moc"
