// Contract rules on real datasets: chains, writes to other records at save time, stored
// figures left alone on load, and figures that do not depend on the current page.
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/rules/contractrules.h"
#include "data/rules/utils.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv::rules;

namespace {
void exec(const kv::Db &db, const QString &sql)
{
    kv::DbError err;
    QVERIFY2(db.exec(sql, {}, &err).has_value(), qPrintable(err.cause));
}

struct Fixture {
    kv::Db db = kvtest::sqliteDb();
    kv::Dataset head{db}, lines{db};
    RuleContext ctx;
    QStringList messages;
    Fixture(const QString &type, double discount = 0, double vat = 0)
    {
        exec(db, "create table contract (cntr_id text primary key, cntr_type text, delivery text, curency text,"
                 " discount double, metric text, rate double, usdrate1 double, frtway text, frate double,"
                 " feerate double, lrrate double, irate double, commission double, prcsize integer,"
                 " amount double, yjrate double, wxht text, cust_id text, order_id text)");
        exec(db, "create table cdetails (id integer primary key autoincrement, cntr_id text, gsitem text,"
                 " quantity double, unit text, unitprice double, punit text, amount double, inner double,"
                 " outer double, qtyctn double, packnum double, length double, width double, height double,"
                 " meas double, grsctn double, netctn double, gcprice double, yjcgdj double, ghrmb double,"
                 " djrmb double, taxrate double, item double, xvhao integer, delivery text)");
        exec(db, "create table cntrdelivery (id integer primary key autoincrement, cntr_id text, gsitem text,"
                 " line_id integer, quantity double, delivery text, unit text)");
        exec(db, "create table orderdetails (id integer primary key, quantity double)");
        kv::DbError err;
        db.exec("insert into contract (cntr_id,cntr_type,delivery,curency,discount,metric,amount) values"
                " ('C1',:t,'2026-12-31','USD',:d,'公制',0)", {{"t", type}, {"d", discount}}, &err);
        db.exec("insert into cdetails (cntr_id,gsitem,quantity,unitprice,amount,length,width,height) values"
                " ('C1','A1',10,2,999,50,40,30)", {}, &err);
        exec(db, "insert into orderdetails values (1, 10)");
        head.setSql("select * from contract where cntr_id='C1'");
        head.setUpdateTable("contract", {"cntr_id"});
        head.setBatch(true);
        lines.setSql("select * from cdetails where cntr_id=:cntr_id");
        lines.setUpdateTable("cdetails", {"id"});
        lines.setBatch(true);
        lines.setMaster(&head, {"cntr_id"});
        ctx.pending = std::make_shared<PendingWrites>();
        ctx.message = [this](const QString &m) { messages << m; };
        if (vat != 0)
            ctx.setting = [vat](const QString &field) { return field == "addtax" ? QVariant(vat) : QVariant(); };
        installContractLineRules(lines, ctx);
        installContractHeaderRules(head, &lines, ctx);
        head.open();
        lines.open();
    }
};
} // namespace

class TestContractRules : public QObject {
    Q_OBJECT
private slots:
    void storedFiguresStayOnLoad();
    void packingChain();
    void quantityWritesAtSave();
    void discountRefusedIsRestored();
    void figuresIgnoreCurrentPage();
    void lineSumsInPlace_data();
    void lineSumsInPlace();
    void summaryFollowsChanges();
};

void TestContractRules::storedFiguresStayOnLoad()
{
    Fixture f("出口合同");
    QCOMPARE(f.lines.num("amount"), 999.0); // 10 × 2 would be 20: the stored figure stays
    QVERIFY(!f.lines.hasPendingChanges());
    QVERIFY(f.ctx.pending->isEmpty());
}

// Inner packing → pieces per carton → cartons → line volume.
void TestContractRules::packingChain()
{
    Fixture f("出口合同");
    f.lines.setValue("quantity", 100);
    f.lines.setValue("inner", 6);
    f.lines.setValue("outer", 4);
    QCOMPARE(f.lines.num("qtyctn"), 24.0);
    QCOMPARE(f.lines.num("packnum"), 4.2);               // 100 / 24 = 4.17 → 4.2
    QVERIFY(std::fabs(f.lines.num("meas") - 0.252) < 1e-12); // 4.2 × 0.06 m³
    QCOMPARE(f.lines.num("measctn"), 0.06);
    // Proforma invoices keep no line volume.
    Fixture p("形式发票");
    p.lines.setValue("packnum", 3);
    QCOMPARE(p.lines.num("meas"), 0.0);
}

void TestContractRules::quantityWritesAtSave()
{
    Fixture f("出口合同");
    f.lines.setValue("quantity", 11.5);
    QCOMPARE(f.lines.num("amount"), 23.0);
    // Nothing is written to other tables before the save …
    QCOMPARE(f.db.scalar("select count(*) from cntrdelivery").toInt(), 0);
    QCOMPARE(f.db.scalar("select quantity from orderdetails where id=1").toDouble(), 10.0);
    // … a cancel drops it …
    f.ctx.pending->clear();
    f.lines.setValue("quantity", 12.5);
    kv::DbError err;
    {
        kv::Transaction t(f.db);
        QVERIFY(f.lines.updateBatch(&err));
        QVERIFY(f.ctx.pending->apply(f.db, &err));
        QVERIFY(t.commit());
    }
    // … and the save writes the delivery row and this line's factory-order quantity (to even).
    QCOMPARE(f.db.scalar("select quantity from cntrdelivery where gsitem='A1' and line_id=1").toDouble(), 12.5);
    QVERIFY(f.db.scalar("select delivery from cntrdelivery").toString().startsWith("2026-12-31"));
    QCOMPARE(f.db.scalar("select quantity from orderdetails where id=1").toDouble(), 12.0);
}

void TestContractRules::discountRefusedIsRestored()
{
    Fixture f("出口合同", 0.9);
    f.head.setValue("discount", 1.2);
    QCOMPARE(f.messages, QStringList{"单价折扣率必须是大于0小于1的数字..."});
    QCOMPARE(f.head.num("discount"), 0.9);
    QCOMPARE(f.lines.num("amount"), 18.0); // lines at the kept discount
    f.head.setValue("discount", 0.5);
    QCOMPARE(f.lines.num("amount"), 10.0);
    f.lines.setValue("quantity", 20);      // a quantity change keeps the discount too
    QCOMPARE(f.lines.num("amount"), 20.0);
}

void TestContractRules::figuresIgnoreCurrentPage()
{
    QList<double> seen;
    for (int page : {2, 4, 5, 18}) {
        kv::session().ModuleCode = page;
        Fixture f("购货合同");
        f.lines.setValue("ghrmb", 11700);
        f.lines.setValue("taxrate", 13);
        f.lines.setValue("quantity", 100);
        seen << f.lines.num("amount") << f.lines.num("packnum") << f.lines.value("ghtax").toDouble();
    }
    for (int i = 3; i < seen.size(); ++i)
        QCOMPARE(seen.at(i), seen.at(i % 3));
}

void TestContractRules::lineSumsInPlace_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("ghtax"); // the purchase refund: export and purchase contracts only
    QTest::newRow("export") << QStringLiteral("出口合同") << 1345.0;
    QTest::newRow("purchase") << QStringLiteral("购货合同") << 1345.0;
    QTest::newRow("import") << QStringLiteral("进口合同") << 0.0;
}

// The sums computed from each row in place are the sums of what the rows' calculated fields
// hold, also with an edit pending in a line.
void TestContractRules::lineSumsInPlace()
{
    QFETCH(QString, type);
    QFETCH(double, ghtax);
    Fixture f(type, 0, 17);
    exec(f.db, "insert into cdetails (cntr_id,gsitem,quantity,amount,yjcgdj,taxrate,ghrmb) values"
               " ('C1','A2',10,100,11.7,13,11700), ('C1','B2',20,200,5.85,9,585)");
    QVERIFY(f.lines.requery());
    auto same = [](const ContractLineSums &a, const ContractLineSums &b) {
        return double(a.amount) == double(b.amount) && double(a.ghrmb) == double(b.ghrmb)
            && qFuzzyCompare(1 + double(a.yjghamt), 1 + double(b.yjghamt)) && qFuzzyCompare(1 + double(a.tax), 1 + double(b.tax))
            && qFuzzyCompare(1 + double(a.ghtax), 1 + double(b.ghtax));
    };
    // 10 × 11.7 and 20 × 5.85: 117 each; refunds at 17 % VAT: 117 / 1.17 × 13 % = 13 and × 9 % = 9;
    // the purchase amounts 11700 and 585: 1300 and 45.
    ContractLineSums s = contractLineSums(f.lines, &f.ctx);
    QCOMPARE(double(s.amount), 1299.0);
    QCOMPARE(double(s.ghrmb), 12285.0);
    QCOMPARE(double(s.yjghamt), 234.0);
    QCOMPARE(double(s.tax), 22.0);
    QCOMPARE(double(s.ghtax), ghtax);
    QVERIFY(same(s, contractLineSums(f.lines)));
    // A line edited and not saved counts as it stands: 20 × 11.7 = 234, refund 18.
    QVERIFY(f.lines.locate("gsitem", "B2"));
    f.lines.setValue("yjcgdj", 11.7);
    s = contractLineSums(f.lines, &f.ctx);
    QCOMPARE(double(s.yjghamt), 351.0);
    QCOMPARE(double(s.tax), 31.0);
    QVERIFY(same(s, contractLineSums(f.lines)));
}

// The export amounts (quantity × the export line's price per its price unit) and the refunds
// that an editor keeps between activations follow every change of what they are computed
// from: the lines, the export lines they look up, the VAT rate and the contract's kind.
void TestContractRules::summaryFollowsChanges()
{
    Fixture f("购货合同");
    exec(f.db, "insert into cdetails (id,cntr_id,gsitem,quantity,unitprice,punit) values"
               " (101,'E1','A2',10,2.5,null), (102,'E1','B2',20,30,'百')");
    exec(f.db, "insert into cdetails (cntr_id,gsitem,quantity,amount,yjcgdj,taxrate,ghrmb,xvhao) values"
               " ('C1','A2',10,100,11.7,13,11700,101), ('C1','B2',20,200,5.85,9,585,102)");
    kv::Dataset exportLines(f.db);
    exportLines.setSql("select * from cdetails where cntr_id='E1'");
    exportLines.setUpdateTable("cdetails", {"id"});
    f.lines.addLookupField("ckprice", "xvhao", &exportLines, "id", "unitprice");
    f.lines.addLookupField("ckpunit", "xvhao", &exportLines, "id", "punit");
    QVERIFY(exportLines.open());
    QVERIFY(f.lines.requery());
    auto vat = std::make_shared<double>(17);
    RuleContext ctx;
    ctx.setting = [vat](const QString &field) { return field == "addtax" ? QVariant(*vat) : QVariant(); };
    ContractLineSummary summary(f.lines, ctx);
    auto sums = [&summary] { return QList<double>{double(summary.exportAmount()), double(summary.lineSums().ghtax)}; };

    // A1 has no export line; 10 × 2.5 and 20 × 30 per hundred: 25 + 6. Refunds at 17 % VAT:
    // 11,700 ÷ 1.17 × 13 % and 585 ÷ 1.17 × 9 %: 1,300 + 45. The calculated fields sum alike.
    QCOMPARE(sums(), (QList<double>{31, 1345}));
    QCOMPARE(double(contractExportAmountSum(f.lines)), 31.0);
    QCOMPARE(sums(), (QList<double>{31, 1345}));
    // A line now serving the other export line: B2 20 × 2.5 = 50.
    QVERIFY(f.lines.locate("gsitem", "B2"));
    f.lines.setValue("xvhao", 101);
    QCOMPARE(sums(), (QList<double>{75, 1345}));
    // An edit while the controls are off is told only when they are on again: A2 10 × 30 per
    // hundred = 3.
    {
        kv::Dataset::ControlsDisabled quiet(f.lines);
        QVERIFY(f.lines.locate("gsitem", "A2"));
        f.lines.setValue("xvhao", 102);
        QCOMPARE(sums(), (QList<double>{53, 1345}));
    }
    QCOMPARE(sums(), (QList<double>{53, 1345}));
    // The export line's price: B2 20 × 3.
    QVERIFY(exportLines.locate("id", 101));
    exportLines.setValue("unitprice", 3);
    QVERIFY(exportLines.post());
    QCOMPARE(sums(), (QList<double>{63, 1345}));
    // The export lines read again, A2's now priced per ten: 10 × 30 ÷ 10 = 30.
    exec(f.db, "update cdetails set punit='十' where id=102");
    QVERIFY(exportLines.requery());
    QCOMPARE(sums(), (QList<double>{90, 1345}));
    // A line added (1 × 3), then removed.
    f.lines.append();
    f.lines.setValue("gsitem", "C3");
    f.lines.setValue("xvhao", 101);
    f.lines.setValue("quantity", 1);
    QCOMPARE(sums(), (QList<double>{93, 1345}));
    QVERIFY(f.lines.remove());
    QCOMPARE(sums(), (QList<double>{90, 1345}));
    // No VAT: 11,700 × 13 % + 585 × 9 %.
    *vat = 0;
    QCOMPARE(sums(), (QList<double>{90, 1573.65}));
    // An import contract has no purchase refund.
    f.head.setValue("cntr_type", QStringLiteral("进口合同"));
    QCOMPARE(sums(), (QList<double>{90, 0}));
}

QTEST_GUILESS_MAIN(TestContractRules)
#include "test_contract_rules.moc"
