// Quotation rules on real datasets: the line chain and the header's standard price refresh.
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/rules/contractrules.h"
#include "data/rules/quotationrules.h"
#include "data/rules/utils.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv::rules;

class TestQuotationRules : public QObject {
    Q_OBJECT
private slots:
    void lineAndHeader();
    void lineSumsInPlace();
};

void TestQuotationRules::lineAndHeader()
{
    kv::Db db = kvtest::sqliteDb();
    kv::DbError err;
    QVERIFY(db.exec("create table price (pricelist_id text primary key, category text, rate double,"
                    " usdrate1 double, metric text, frtway text, frate double, feerate double, lrrate double,"
                    " irate double, crate double, prcsize integer, amount double, curency text, delivery text,"
                    " yjrate double, yjusdrate double, yjamt double, yccost double, tax double)", {}, &err));
    QVERIFY(db.exec("create table pricelst (id integer primary key autoincrement, pricelist_id text, gsitem text,"
                    " MOD double, unitprice double, usdprice double, punit text, amount double, gcprice double,"
                    " unitprice1 double, inner double, outer double, qtyctn double, packnum double, grsctn double,"
                    " netctn double, length double, width double, height double, taxrate double)", {}, &err));
    QVERIFY(db.exec("insert into price values ('Q1','报价',6.5,1,'公制','体积',100,2,10,0.5,3,2,0,'USD',"
                    "'2027-01-15',0,0,0,0,0)", {}, &err));
    QVERIFY(db.exec("insert into pricelst (pricelist_id,gcprice,length,width,height,MOD) values ('Q1',65,50,40,30,0)", {}, &err));
    kv::Dataset head(db), lines(db);
    head.setSql("select * from price where pricelist_id='Q1'");
    head.setUpdateTable("price", {"pricelist_id"});
    lines.setSql("select * from pricelst where pricelist_id=:pricelist_id");
    lines.setUpdateTable("pricelst", {"id"});
    lines.setMaster(&head, {"pricelist_id"});
    RuleContext ctx;
    ctx.currency = [](const QString &c) -> std::optional<CurrencyRates> {
        if (c == "CNY") return CurrencyRates{1, 6.9};
        if (c == "EUR") return CurrencyRates{7.6, 0.9};
        return std::nullopt;
    };
    installQuotationLineRules(lines, ctx);
    installQuotationHeaderRules(head, &lines, ctx);
    QVERIFY(head.open() && lines.open());

    // 1000 pieces per thousand at 12.34 → 12.34; 6 × 2 per carton → 1000 / 12 = 83.3 cartons.
    lines.setValue("punit", QString::fromUtf8("千"));
    lines.setValue("unitprice", 12.34);
    lines.setValue("MOD", 1000);
    lines.setValue("inner", 6);
    lines.setValue("outer", 2);
    QCOMPARE(lines.num("amount"), 12.34);
    QCOMPARE(lines.num("qtyctn"), 12.0);
    QCOMPARE(lines.num("packnum"), 83.3);
    QCOMPARE(lines.num("price"), 12.14); // the build-up example: 12.1383… to two decimals

    // While the header is written from elsewhere (a new record's plan), parameter changes
    // leave the standard price alone.
    {
        kv::ImportingRows creating(head);
        head.setValue("frate", 200);
    }
    QVERIFY(lines.isNull("unitprice1"));
    head.setValue("frate", 100);
    QCOMPARE(lines.num("unitprice1"), 12.14);

    // No forecast month: the currency table gives the rates.
    head.setValue("curency", "EUR");
    QCOMPARE(head.num("yjrate"), 7.6);
    QCOMPARE(head.num("yjusdrate"), 6.9);
}

// The quotation's line sums computed from each row in place: the sums of what the rows'
// calculated fields hold, also with an edit pending in a line.
void TestQuotationRules::lineSumsInPlace()
{
    kv::Db db = kvtest::sqliteDb();
    kv::DbError err;
    QVERIFY(db.exec("create table price (pricelist_id text primary key, category text, rate double,"
                    " usdrate1 double, metric text, frtway text, frate double, feerate double, lrrate double,"
                    " irate double, crate double, prcsize integer)", {}, &err));
    QVERIFY(db.exec("create table pricelst (id integer primary key autoincrement, pricelist_id text, gsitem text,"
                    " MOD double, amount double, gcprice double, taxrate double, qtyctn double, packnum double)", {}, &err));
    QVERIFY(db.exec("insert into price values ('Q1','报价',6.5,1,'公制','体积',100,2,10,0.5,3,2)", {}, &err));
    QVERIFY(db.exec("insert into pricelst (pricelist_id,gsitem,MOD,amount,gcprice,taxrate) values"
                    " ('Q1','A',10,50,11.7,13), ('Q1','B',20,70,5.85,9), ('Q1','C',5,30,null,null)", {}, &err));
    kv::Dataset head(db), lines(db);
    head.setSql("select * from price where pricelist_id='Q1'");
    lines.setSql("select * from pricelst where pricelist_id=:pricelist_id");
    lines.setUpdateTable("pricelst", {"id"});
    lines.setBatch(true);
    lines.setMaster(&head, {"pricelist_id"});
    RuleContext ctx;
    ctx.setting = [](const QString &field) { return field == "addtax" ? QVariant(17) : QVariant(); };
    installQuotationLineRules(lines, ctx);
    QVERIFY(head.open() && lines.open());
    auto fieldSums = [&lines] {
        double y = 0, t = 0;
        for (int r = 0; r < lines.recordCount(); ++r) {
            y += lines.valueAt(r, lines.fieldIndex("yjghamt")).toDouble();
            t += lines.valueAt(r, lines.fieldIndex("tax")).toDouble();
        }
        return std::pair{y, t};
    };
    // 11.7 × 10 and 5.85 × 20: 117 each; refunds at 17 % VAT: 13 and 9; a line without a
    // purchase price adds nothing.
    QuotationLineSums s = quotationLineSums(lines, ctx);
    QCOMPARE(double(s.amount), 150.0);
    QCOMPARE(double(s.yjghamt), 234.0);
    QCOMPARE(double(s.tax), 22.0);
    auto [y, t] = fieldSums();
    QCOMPARE(double(s.yjghamt), y);
    QCOMPARE(double(s.tax), t);
    // An edit not saved yet counts as it stands: 5 × 11.7 = 58.5, refund 6.5.
    QVERIFY(lines.locate("gsitem", "C"));
    lines.setValue("gcprice", 11.7);
    lines.setValue("taxrate", 13);
    s = quotationLineSums(lines, ctx);
    QCOMPARE(double(s.yjghamt), 292.5);
    QCOMPARE(double(s.tax), 28.5);
    std::tie(y, t) = fieldSums();
    QCOMPARE(double(s.yjghamt), y);
    QCOMPARE(double(s.tax), t);
}

QTEST_GUILESS_MAIN(TestQuotationRules)
#include "test_quotation_rules.moc"
