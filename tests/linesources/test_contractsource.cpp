// An export contract as a line source, on both databases: the contract list by kind, reference
// scope, period (whole days) and number search; the lines with what is already placed on
// purchase contracts or shipped and what is still open; the initial ticks and the refusal of a
// used-up line; the purchase price priority; and the ticked lines exported into an open
// purchase contract through its editor's line target, written only by the editor's save (the
// satellites once however often exported) and undone by its discard.
#include "app/install.h"
#include "contracts/purchase/kind.h"
#include "contracts/purchase/purchaseedit.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/linegrid.h"
#include "linesources/contractsource.h"
#include "linesources/mycontract.h"
#include "lists/recordcommands.h"
#include "shell/shellfixture.h"
#include "quotations/sample/sampleedit.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/kind.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>

using namespace kv;
using namespace kv::linesources;

namespace {

using M = QVariantMap;
using kvtest::insert;

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

QVariant lineId(const Db &db, const QString &no, int item)
{
    return one(db, QStringLiteral("select id from cdetails where cntr_id=:c and item=:i"), {{"c", no}, {"i", item}});
}

// Export contract E1 of 张三 (delivery 2026-06-10): line 1 G1 of 80 (expected purchase price
// 7, factory price 0), line 2 G'Q of 10 (factory price 4); its own lines' xvhao are their ids.
// Purchase contracts PA (20 of line 1) and PB (30 of line 1) serve it. The catalogue's G'Q
// costs 3, F1's price of G1 is 6. E2 of 李四 without purchase contracts, E3 of 王五 in
// 业务二部 signed 2026-01-31 23:30. Open purchase contract P1 of 张三 with factory F1 and
// no lines; line 1 of E1 has production requirements and an assortment.
bool fill(const Db &db)
{
    auto contract = [&](const char *no, const char *type, const char *salesman, const char *depart, const QDateTime &sdate, M more = {}) {
        M v{{"cntr_id", no}, {"cntr_type", type}, {"salesman", salesman}, {"depart", depart}, {"sdate", sdate}, {"zt", "未审批"},
            {"curency", "USD"}, {"prcsize", 2}, {"paixv", "序号"}, {"metric", "公制"}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v.insert(it.key(), it.value());
        return insert(db, QStringLiteral("contract"), v);
    };
    const QDateTime jan(QDate(2026, 1, 10), QTime(9, 0));
    bool ok = shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"购货合同", 15, 12, true, "全部"}, {"出口合同", 13, 12, true, "全部"},
                                                              {"已托运单证", 19, 18, true, "全部"}, {"寄样管理", 70, 1, true, "全部"}})
        && insert(db, QStringLiteral("customer"), {{"cust_id", "F1"}, {"customer", "宁波工厂"}, {"fenlei", "供应商"}})
        && contract("E1", "出口合同", "张三", "业务一部", jan, {{"delivery", QDateTime(QDate(2026, 6, 10), QTime(0, 0))}, {"mark", "N/M"}})
        && contract("E2", "出口合同", "李四", "业务一部", jan)
        && contract("E3", "出口合同", "王五", "业务二部", QDateTime(QDate(2026, 1, 31), QTime(23, 30)))
        && contract("PA", "购货合同", "张三", "业务一部", jan, {{"wxht", "E1"}, {"cust_id", "F1"}})
        && contract("PB", "购货合同", "张三", "业务一部", jan, {{"wxht", "E1"}, {"cust_id", "F1"}})
        && contract("P1", "购货合同", "张三", "业务一部", jan, {{"cust_id", "F1"}, {"delivery", QDateTime(QDate(2026, 7, 1), QTime(0, 0))}})
        && insert(db, QStringLiteral("cdetails"), {{"cntr_id", "E1"}, {"item", 1}, {"gsitem", "G1"}, {"quantity", 80}, {"yjcgdj", 7.0},
                                                   {"gcprice", 0.0}, {"unit", "PCS"}, {"punit", "一"}})
        && insert(db, QStringLiteral("cdetails"), {{"cntr_id", "E1"}, {"item", 2}, {"gsitem", "G'Q"}, {"quantity", 10}, {"yjcgdj", 5.0},
                                                   {"gcprice", 4.0}, {"unit", "PCS"}, {"punit", "一"}})
        && exec(db, QStringLiteral("update cdetails set xvhao=id where cntr_id='E1'"))
        && insert(db, QStringLiteral("commodity"), {{"bianhao", "G'Q"}, {"rmbprice", 3.0}})
        && insert(db, QStringLiteral("othersupplier"), {{"supplier_id", "F1"}, {"gsitem", "g1"}, {"unitprice", 6.0}});
    const QVariant l1 = lineId(db, QStringLiteral("E1"), 1);
    return ok
        && insert(db, QStringLiteral("cdetails"), {{"cntr_id", "PA"}, {"item", 1}, {"gsitem", "G1"}, {"quantity", 20}, {"xvhao", l1}, {"wxht", "E1"}})
        && insert(db, QStringLiteral("cdetails"), {{"cntr_id", "PB"}, {"item", 1}, {"gsitem", "g1"}, {"quantity", 30}, {"xvhao", l1}, {"wxht", "E1"}})
        && insert(db, QStringLiteral("orderdetails"), {{"id", l1}, {"cntr_id", "E1"}, {"gsitem", "G1"}, {"category", "订单"}, {"material", "短毛绒"}})
        && insert(db, QStringLiteral("assort"), {{"id", l1}, {"invoice_id", "E1"}, {"gsitem", "G1"}, {"category", "订单"}, {"colorno", "红"},
                                                 {"astname", "A"}, {"S1", 4}});
}

QStringList balances(const ContractLines &lines)
{
    QStringList out;
    for (int r = 0; r < lines.rows.size(); ++r)
        out << QStringLiteral("%1:%2:%3").arg(lines.value(r, QStringLiteral("gsitem")).toString())
                   .arg(lines.value(r, QStringLiteral("qty3")).toDouble()).arg(lines.balance(r));
    return out;
}

QStringList listed(const Db &db, const ContractListRequest &r)
{
    const BoundQuery q = contractListQuery(db.kind(), r);
    DbError err;
    auto rows = db.exec(q.sql, q.params, &err);
    QStringList out;
    while (rows && rows->next())
        out << rows->value(QStringLiteral("cntr_id")).toString();
    if (!rows)
        out << err.message;
    return out;
}

} // namespace

class TestContractSource : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }

    // E1's line 1: 80 less 20 and 30 on PA and PB (one of them spelling the item in lower
    // case) leaves 30; line 2, with a quote in its item, is all open. Kind 18 lists the two
    // purchase lines (nothing shipped yet) and titles its quantity "购货合同数量"; E2 has no
    // purchase lines, so kind 18 lists its own (none) with PurchaseLinesListed false.
    void balances_data() { kvtest::addDbKinds(); }
    void balances()
    {
        KV_WINDOW_ENV(env, fill);
        DbError err;
        auto lines = readContractLines(env->db, 5, QStringLiteral("E1"), QStringLiteral("F1"), &err);
        QVERIFY2(lines, qPrintable(err.message));
        QCOMPARE(::balances(*lines), (QStringList{"G1:50:30", "G'Q:0:10"}));
        QCOMPARE(lines->value(0, QStringLiteral("rmbprice")).toDouble(), 6.0);
        QCOMPARE(lines->value(1, QStringLiteral("gcprice1")).toDouble(), 3.0);
        QVERIFY(!lines->purchaseLines);
        // Shipped 5 of PA's line on a shipping document of E1.
        QVERIFY(insert(env->db, QStringLiteral("details"), {{"invoice_id", "INV1"}, {"order_id", "E1"}, {"ps_id", "PA"}, {"gsitem", "G1"},
                                                             {"xvhao", lineId(env->db, QStringLiteral("E1"), 1)}, {"quantity", 5}}));
        auto shipping = readContractLines(env->db, 18, QStringLiteral("E1"), {}, &err);
        QVERIFY2(shipping, qPrintable(err.message));
        QVERIFY(shipping->purchaseLines);
        QCOMPARE(::balances(*shipping), (QStringList{"G1:5:15", "g1:0:30"}));
        QCOMPARE(contractSourceKind(18)->quantityTitle, QStringLiteral("购货合同数量"));
        auto own = readContractLines(env->db, 19, QStringLiteral("E2"), {}, &err);
        QVERIFY(own);
        QVERIFY(!own->purchaseLines);
        QCOMPARE(own->rows.size(), 0);
    }

    // Scope × reference row, period bounds at midnight, the number search bound with % and _
    // taken literally.
    void list_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        const QStringList db{"sqlite", "postgres"};
        for (const QString &kind : db) {
            auto row = [&](const char *name, const char *scope, QuotePeriod p, const char *today, const char *search, QStringList e) {
                QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(name)))
                    << QString::fromUtf8(scope) << int(p) << QString::fromLatin1(today) << QString::fromUtf8(search) << e;
            };
            row("全部, all", "全部", QuotePeriod::All, "2026-03-01", "", {"E1", "E2", "E3"});
            row("本部门", "本部门", QuotePeriod::All, "2026-03-01", "", {"E1", "E2"});
            row("no reference row: own", "", QuotePeriod::All, "2026-03-01", "", {"E1"});
            row("anything else: own", "本人", QuotePeriod::All, "2026-03-01", "", {"E1"});
            // 30 days before 2026-03-02 is 2026-01-31: E3 signed that evening is in.
            row("30 days, first day whole", "全部", QuotePeriod::RecentDays, "2026-03-02", "", {"E3"});
            row("30 days, one day later", "全部", QuotePeriod::RecentDays, "2026-03-03", "", {});
            row("this year", "全部", QuotePeriod::ThisYear, "2026-12-31", "", {"E1", "E2", "E3"});
            row("search ignores the period", "全部", QuotePeriod::RecentDays, "2030-01-01", "e1", {"E1"});
            row("search % literal", "全部", QuotePeriod::All, "2026-03-01", "%", {});
            row("search _ literal", "全部", QuotePeriod::All, "2026-03-01", "E_", {});
        }
    }
    void list()
    {
        QFETCH(QString, scope);
        QFETCH(int, period);
        QFETCH(QString, today);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        KV_WINDOW_ENV_OF(env, QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0), fill);
        const ContractListRequest r{.documentKind = 5, .period = QuotePeriod(period), .today = QDate::fromString(today, Qt::ISODate),
                                    .recentDays = 30, .search = search, .scope = scope};
        QCOMPARE(listed(env->db, r), expected);
    }

    // The ticks a line starts with, and the click on a used-up line's tick.
    void ticks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("psId");
        QTest::addColumn<bool>("allowZero");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("purchase, open") << 5 << 30.0 << "" << false << true;
        QTest::newRow("purchase, open, already linked") << 5 << 30.0 << "PA" << false << false;
        QTest::newRow("purchase, used up") << 5 << 0.0 << "" << false << false;
        QTest::newRow("purchase, used up, allowed") << 5 << 0.0 << "" << true << true;
        QTest::newRow("shipping, open, linked") << 18 << 1.0 << "PA" << false << true;
        QTest::newRow("shipping, over-shipped") << 19 << -2.0 << "" << false << false;
        QTest::newRow("sample, used up") << 40 << 0.0 << "" << false << true;
    }
    void ticks()
    {
        QFETCH(int, kind);
        QFETCH(double, balance);
        QFETCH(QString, psId);
        QFETCH(bool, allowZero);
        QFETCH(bool, ticked);
        QCOMPARE(initialTick(kind, balance, psId, allowZero), ticked);
    }
    void usedUpClick()
    {
        ContractLines lines;
        lines.columns = {"cntr_id", "qtybalance"};
        lines.rows = {{"E1 ", 0.0}, {"E1 ", 5.0}};
        lines.ticked = {false, false};
        QCOMPARE(tickRefusal(5, lines, 0).value_or(QString()), QStringLiteral("出口合同：E1,该商品已备好货."));
        QCOMPARE(tickRefusal(18, lines, 0).value_or(QString()), QStringLiteral("出口合同：E1,该商品已出货完毕."));
        QVERIFY(!tickRefusal(5, lines, 1));
        QVERIFY(!tickRefusal(40, lines, 0));
    }

    // The purchase price: the expected purchase price when the setting is on, else the first
    // price that is not 0 of the line's factory price, the supplier's and the catalogue's.
    void price_data()
    {
        QTest::addColumn<bool>("expectedFirst");
        QTest::addColumn<double>("yjcgdj");
        QTest::addColumn<double>("gcprice");
        QTest::addColumn<double>("supplier");
        QTest::addColumn<double>("catalogue");
        QTest::addColumn<double>("price");
        QTest::newRow("setting on") << true << 7.0 << 4.0 << 6.0 << 3.0 << 7.0;
        QTest::newRow("setting on, expected 0") << true << 0.0 << 4.0 << 6.0 << 3.0 << 0.0;
        QTest::newRow("factory price") << false << 7.0 << 4.0 << 6.0 << 3.0 << 4.0;
        QTest::newRow("supplier's") << false << 7.0 << 0.0 << 6.0 << 3.0 << 6.0;
        QTest::newRow("catalogue's") << false << 7.0 << 0.0 << 0.0 << 3.0 << 3.0;
        QTest::newRow("all 0") << false << 7.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void price()
    {
        QFETCH(bool, expectedFirst);
        QFETCH(double, yjcgdj);
        QFETCH(double, gcprice);
        QFETCH(double, supplier);
        QFETCH(double, catalogue);
        QFETCH(double, price);
        QCOMPARE(purchasePrice(expectedFirst, yjcgdj, gcprice, supplier, catalogue), price);
    }

    // Into P1 through the purchase editor: nothing ticked is refused and changes nothing; the
    // ticked lines come with their balances (30 and 10), positions 1 and 2, prices 6 (F1's)
    // and 4 (the factory price), `wxht` E1, the delivery 5 days before E1's; nothing is
    // stored until the save; a second export (overwrite, asked first) leaves the satellites
    // once; a discard restores the stored contract.
    void intoPurchase_data() { kvtest::addDbKinds(); }
    void intoPurchase()
    {
        KV_WINDOW_ENV(env, fill);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        lists::RecordRequest req;
        req.moduleCode = 5;
        req.key = QStringLiteral("P1");
        auto *ed = contracts::TfrmPurchaseEdit::open(req);
        QVERIFY(ed);
        Dataset *contract = dtmdlBusiness->dataset(QStringLiteral("adodtstContract"));
        Dataset *lines = ed->lineGrid()->dataset();
        // The editor's own target, as its chooser gets it: "覆盖" deletes the stored lines the way
        // the editor does, so their side rows go in the save.
        auto target = ed->lineSourceTarget(int(contracts::PurchaseCommand::DataChoice));
        DbError err;
        auto source = readContractLines(db, 5, QStringLiteral("E1"), QStringLiteral("F1"), &err);
        QVERIFY(source);
        // (Opening works out the header's figures, so the header is compared field by field.)
        const QVariant wxhtBefore = contract->value(QStringLiteral("wxht"));
        const int linesBefore = lines->recordCount();
        ContractExportOutcome none = exportToContract(db, *target, QStringLiteral("E1"), *source, ExportMode::Overwrite);
        QCOMPARE(none.message, QStringLiteral("没有选定任何商品"));
        QVERIFY(!none.done);
        QCOMPARE(contract->value(QStringLiteral("wxht")), wxhtBefore);
        QCOMPARE(lines->recordCount(), linesBefore);
        QVERIFY(!lines->hasPendingChanges());
        setInitialTicks(*source, 5, false);
        QCOMPARE(source->ticked, (QList<bool>{true, true}));
        const ContractExportOutcome out = exportToContract(db, *target, QStringLiteral("E1"), *source, ExportMode::Overwrite);
        QVERIFY2(out.done, qPrintable(out.message));
        QCOMPARE(out.message, QStringLiteral("合同:E1的数据已导入."));
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id='P1'")), 0);
        QVERIFY(ed->save());
        QStringList got;
        auto q = db.exec(QStringLiteral("select item, gsitem, quantity, unitprice from cdetails where cntr_id='P1' order by item"), {}, &err);
        while (q && q->next())
            got << QStringLiteral("%1:%2:%3:%4").arg(q->value(0).toDouble()).arg(q->value(1).toString()).arg(q->value(2).toDouble())
                       .arg(q->value(3).toDouble());
        QCOMPARE(got, (QStringList{"1:G1:30:6", "2:G'Q:10:4"}));
        QCOMPARE(one(db, QStringLiteral("select wxht from contract where cntr_id='P1'")).toString(), QStringLiteral("E1"));
        QCOMPARE(one(db, QStringLiteral("select delivery from contract where cntr_id='P1'")).toDateTime().date(), QDate(2026, 6, 5));
        QCOMPARE(one(db, QStringLiteral("select mark from contract where cntr_id='P1'")).toString(), QStringLiteral("N/M"));
        const QString sats = QStringLiteral("select count(*) from orderdetails where cntr_id='P1'");
        QCOMPARE(count(db, sats), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from assort where invoice_id='P1'")), 1);

        // Again, over the lines there are: asked first; "否" changes nothing.
        bool asked = false;
        const ContractExportOutcome no = exportToContract(db, *target, QStringLiteral("E1"), *source, ExportMode::Overwrite,
                                                          [&](const QString &) { asked = true; return false; });
        QVERIFY(asked && !no.done);
        QCOMPARE(lines->recordCount(), 2);
        QVERIFY(exportToContract(db, *target, QStringLiteral("E1"), *source, ExportMode::Overwrite, [](const QString &) { return true; }).done);
        QVERIFY(ed->save());
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id='P1'")), 2);
        QCOMPARE(count(db, sats), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from assort where invoice_id='P1'")), 1);

        // A discard restores the stored lines and header.
        QVERIFY(exec(db, QStringLiteral("update contract set delivery=null where cntr_id='E1'")));
        source->ticked = {true, false};
        QVERIFY(exportToContract(db, *target, QStringLiteral("E1"), *source, ExportMode::Overwrite, [](const QString &) { return true; }).done);
        QCOMPARE(lines->recordCount(), 1);
        // E1 without a delivery date: P1 keeps its own.
        QCOMPARE(contract->value(QStringLiteral("delivery")).toDateTime().date(), QDate(2026, 6, 5));
        ed->discard();
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id='P1'")), 2);
        QCOMPARE(lines->recordCount(), 2);
        kvtest::closeQuietly(ed);
    }

    // E1's lines into sample S1 through the picker: every line starts ticked (samples take
    // used-up lines too); the sample takes E1's number and partner, each line its names with
    // the two Chinese ones crossed; "覆盖" over S1's own line asks first. Nothing is stored
    // until the editor saves.
    void intoSample_data() { kvtest::addDbKinds(); }
    void intoSample()
    {
        KV_WINDOW_ENV(env, fill);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        QVERIFY(exec(db, QStringLiteral("update contract set cust_id='K2' where cntr_id='E1'")));
        QVERIFY(exec(db, QStringLiteral("update cdetails set commodity_c='毛绒熊', description_c='玩具', gcitem='F-1', unitprice=10"
                                        " where cntr_id='E1' and item=1")));
        QVERIFY(insert(db, QStringLiteral("sample"), {{"bianhao", "S1"}, {"salesman", "张三"}, {"depart", "业务一部"}, {"zt", "未审批"}}));
        QVERIFY(insert(db, QStringLiteral("sampledetails"), {{"bianhao", "S1"}, {"gsitem", "OLD"}, {"quantity", 1}}));
        lists::RecordRequest req;
        req.moduleCode = 40;
        req.key = QStringLiteral("S1");
        auto *ed = quotations::TfrmSample::open(req);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        auto target = headerLineTarget(40, dtmdlBusiness->dataset(QStringLiteral("adodtstSample")), lines);
        TfrmMyContract dlg(db, target);
        dlg.show();
        QTest::keyClicks(dlg.numberEdit(), QStringLiteral("E1"));
        QTest::keyClick(dlg.numberEdit(), Qt::Key_Return);
        QCOMPARE(dlg.lines().ticked, (QList<bool>{true, true}));
        QTest::mouseClick(dlg.exportButton(), Qt::LeftButton);
        QCOMPARE(boxes.shown, (QStringList{"您选择了覆盖，当前资料的所有商品明细将被所选的商品覆盖？", "合同:E1的数据已导入."}));
        QCOMPARE(count(db, QStringLiteral("select count(*) from sampledetails where bianhao='S1' and gsitem<>'OLD'")), 0);
        QVERIFY(ed->save());
        QStringList got;
        DbError err;
        auto q = db.exec(QStringLiteral("select gsitem, commodity_c, description_c, 工厂货号, unitprice, bianhao from sampledetails"
                                        " where bianhao='S1' order by gsitem"), {}, &err);
        while (q && q->next())
            got << QStringLiteral("%1:%2:%3:%4:%5:%6").arg(q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                                                        q->value(3).toString()).arg(q->value(4).toDouble()).arg(q->value(5).toString());
        QCOMPARE(got, (QStringList{"G'Q::::0:S1", "G1:玩具:毛绒熊:F-1:10:S1"}));
        QCOMPARE(one(db, QStringLiteral("select cntr_id from sample where bianhao='S1'")).toString(), QStringLiteral("E1"));
        QCOMPARE(one(db, QStringLiteral("select cust_id from sample where bianhao='S1'")).toString(), QStringLiteral("K2"));
        dlg.close();
        kvtest::closeQuietly(ed);
    }

    // Lines of export contract E1 into shipping document INV9 through the picker's controls.
    // E1 has purchase lines, so they are listed: PA 20 of which 5 are on another document
    // (15 open), PB 30; each priced at its export line's 10 less E1's discount 0.95 = 9.5,
    // customs price 10 (yuqi.ckdj on, the undiscounted export price). The document takes E1's
    // partner, company, terms and freight, is saved, and E1 is marked shipped. Then E4's own
    // line (no purchase lines: its price 4 as it is) is added: "E1\E4", numbered 3.
    void intoShipping_data() { kvtest::addDbKinds(); }
    void intoShipping()
    {
        KV_WINDOW_ENV(env, fill);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        const QVariant l1 = lineId(db, QStringLiteral("E1"), 1);
        QVERIFY(exec(db, QStringLiteral("update cdetails set unitprice=10 where cntr_id='E1' and item=1")));
        QVERIFY(exec(db, QStringLiteral("update contract set discount=0.95, company_id='C1', cust_id='K1', freight=120, gnfee=800,"
                                        " loadport='NINGBO', terms='FOB', order_id='PO-7' where cntr_id='E1'")));
        QVERIFY(exec(db, QStringLiteral("update yuqi set ckdj=:on"), {{"on", true}}));
        QVERIFY(insert(db, QStringLiteral("company"), {{"company_id", "C1"}, {"name_c", "本公司"}, {"name_e", "OUR CO"}, {"addr_e", "NINGBO CHINA"}}));
        QVERIFY(insert(db, QStringLiteral("customer"), {{"cust_id", "K1"}, {"customer", "ACME"}, {"state", "USA"}, {"fenlei", "客户"}}));
        // (The database is shared by this program's tests: what an earlier one shipped goes.)
        QVERIFY(exec(db, QStringLiteral("delete from details where order_id='E1'")));
        QVERIFY(exec(db, QStringLiteral("delete from cdetails where cntr_id='P1'")));
        // Purchase lines name their own contract and factory, as the purchase editor stamps them.
        QVERIFY(exec(db, QStringLiteral("update cdetails set ps_id=cntr_id, supplier_id='F1' where cntr_id in ('PA', 'PB')")));
        QVERIFY(insert(db, QStringLiteral("details"), {{"invoice_id", "INV0"}, {"order_id", "E1"}, {"ps_id", "PA"}, {"gsitem", "G1"},
                                                       {"xvhao", l1}, {"quantity", 5}}));
        QVERIFY(insert(db, QStringLiteral("document"), {{"invoice_id", "INV9"}, {"salesman", "张三"}, {"depart", "业务一部"},
                                                        {"zt", "未审核"}, {"paixv", "序号"}, {"prcsize", 2}}));
        QVERIFY(insert(db, QStringLiteral("contract"), {{"cntr_id", "E4"}, {"cntr_type", "出口合同"}, {"salesman", "张三"},
                                                        {"depart", "业务一部"}, {"zt", "未审批"}, {"curency", "USD"}}));
        QVERIFY(insert(db, QStringLiteral("cdetails"), {{"cntr_id", "E4"}, {"item", 1}, {"gsitem", "G9"}, {"quantity", 7}, {"unitprice", 4.0},
                                                        {"unit", "PCS"}}));
        lists::RecordRequest req;
        req.moduleCode = 18;
        req.key = QStringLiteral("INV9");
        auto *ed = shipping::TfrmDocument1::open(req);
        QVERIFY(ed);
        TfrmMyContract dlg(db, ed->lineSourceTarget(int(shipping::Command::ImportFromModules)));
        dlg.show();
        auto exportContract = [&](const char *number) {
            dlg.numberEdit()->clear();
            QTest::keyClicks(dlg.numberEdit(), QString::fromLatin1(number));
            QTest::keyClick(dlg.numberEdit(), Qt::Key_Return);
            boxes.shown.clear();
            QTest::mouseClick(dlg.exportButton(), Qt::LeftButton);
        };
        exportContract("E1");
        QCOMPARE(dlg.lines().purchaseLines, true);
        QCOMPARE(dlg.contracts()->str(QStringLiteral("customer")), QStringLiteral("ACME"));
        QVERIFY2(boxes.shown == QStringList{QStringLiteral("出口合同:E1的数据已导入.")}, qPrintable(boxes.shown.join(QLatin1Char('|'))));
        auto shipped = [&] {
            QStringList got;
            DbError err;
            auto q = db.exec(QStringLiteral("select item, gsitem, quantity, unitprice, bg_price, ps_id, order_id, yhzt from details"
                                            " where invoice_id='INV9' order by item"), {}, &err);
            while (q && q->next())
                got << QStringLiteral("%1:%2:%3:%4:%5:%6:%7:%8").arg(q->value(0).toDouble()).arg(q->value(1).toString())
                           .arg(q->value(2).toDouble()).arg(q->value(3).toDouble()).arg(q->value(4).toDouble())
                           .arg(q->value(5).toString(), q->value(6).toString(), q->value(7).toString());
            return got;
        };
        QCOMPARE(shipped(), (QStringList{"1:G1:15:9.5:10:PA:E1:待验", "2:g1:30:9.5:10:PB:E1:待验"}));
        QCOMPARE(count(db, QStringLiteral("select count(*) from details where invoice_id='INV9' and xvhao=:x"), {{"x", l1}}), 2);
        const QString head = QStringLiteral("select %1 from document where invoice_id='INV9'");
        const QList<std::pair<const char *, QString>> header = {
            {"cntr_id", "E1"}, {"cust_id", "K1"}, {"companyName", "本公司"}, {"issuer", "OUR CO"},
            {"shipper", "OUR CO\r\nNINGBO CHINA"}, {"destCountry", "USA"}, {"term", "FOB"}, {"ref", "PO-7"}, {"loadport", "NINGBO"}};
        for (const auto &[field, value] : header)
            QCOMPARE(one(db, head.arg(QString::fromLatin1(field))).toString(), value);
        QCOMPARE(one(db, QStringLiteral("select usdfreight from cost where bianhao='INV9'")).toDouble(), 120.0);
        QCOMPARE(one(db, QStringLiteral("select rmbfreight from cost where bianhao='INV9'")).toDouble(), 800.0);
        QCOMPARE(one(db, QStringLiteral("select ship from contract where cntr_id='E1'")).toString(), QStringLiteral("1"));

        // Without the editor's save: the lines wait for it, and a discard drops them and the
        // shipped mark.
        {
            auto waiting = ed->lineSourceTarget(int(shipping::Command::ImportFromModules));
            waiting->setSaver({});
            auto e4 = readContractLines(db, 18, QStringLiteral("E4"), {}, nullptr);
            QVERIFY(e4);
            setInitialTicks(*e4, 18, false);
            QVERIFY(exportToShipping(db, *waiting, QStringLiteral("E4"), *e4, ExportMode::Add).done);
            QCOMPARE(waiting->lines()->recordCount(), 3);
            ed->discard();
            QCOMPARE(waiting->lines()->recordCount(), 2);
            QVERIFY(one(db, QStringLiteral("select ship from contract where cntr_id='E4'")).toString().isEmpty());
        }
        QTest::mouseClick(dlg.addButton(), Qt::LeftButton);
        exportContract("E4");
        QCOMPARE(one(db, QStringLiteral("select ship from contract where cntr_id='E4'")).toString(), QStringLiteral("1"));
        QCOMPARE(dlg.lines().purchaseLines, false);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("出口合同:E4的数据已导入.")});
        QCOMPARE(shipped().value(2), QStringLiteral("3:G9:7:4:4::E4:待验"));
        QCOMPARE(one(db, head.arg(QStringLiteral("cntr_id"))).toString(), QStringLiteral("E1\\E4"));
        // Nothing ticked: refused, nothing written.
        QPushButton *none = nullptr;
        for (QPushButton *b : dlg.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("全不选"))
                none = b;
        QVERIFY(none);
        QTest::mouseClick(none, Qt::LeftButton);
        boxes.shown.clear();
        QTest::mouseClick(dlg.exportButton(), Qt::LeftButton);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("没有选定任何商品")});
        QCOMPARE(shipped().size(), 3);
        dlg.close();
        kvtest::closeQuietly(ed);
    }
};

QTEST_MAIN(TestContractSource)
#include "test_contractsource.moc"
