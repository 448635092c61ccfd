// Quotation rules on real datasets: the line chain and the header's standard price refresh.
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/rules/contractrules.h"
#include "data/rules/quotationrules.h"
#include "data/rules/utils.h"
#include "support/testdb.h"

#include <QtTest>

#include <optional>

using namespace kv::rules;

class TestQuotationRules : public QObject {
    Q_OBJECT
private slots:
    void lineAndHeader();
    void lineSumsInPlace();
    void keptSumsFollowEdits();
    void keptSumsComputeWhatChanged_data();
    void keptSumsComputeWhatChanged();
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

namespace {

// Quotation Q1's header and the lines table, with the header fields the line rules read.
bool makeQuotationTables(const kv::Db &db)
{
    return db.exec("create table price (pricelist_id text primary key, category text, rate double,"
                   " usdrate1 double, metric text, frtway text, frate double, feerate double, lrrate double,"
                   " irate double, crate double, prcsize integer)")
        && db.exec("create table pricelst (id integer primary key autoincrement, pricelist_id text, gsitem text,"
                   " MOD double, amount double, gcprice double, taxrate double, qtyctn double, packnum double, remark text)")
        && db.exec("insert into price values ('Q1','报价',6.5,1,'公制','体积',100,2,10,0.5,3,2)");
}

// Q1's header and its lines (batch writes) following it.
void followQuotation(kv::Dataset &head, kv::Dataset &lines)
{
    head.setSql("select * from price where pricelist_id='Q1'");
    lines.setSql("select * from pricelst where pricelist_id=:pricelist_id order by id");
    lines.setUpdateTable("pricelst", {"id"});
    lines.setBatch(true);
    lines.setMaster(&head, {"pricelist_id"});
}

} // namespace

// The quotation's line sums computed from each row in place: the sums of what the rows'
// calculated fields hold, also with an edit pending in a line.
void TestQuotationRules::lineSumsInPlace()
{
    kv::Db db = kvtest::sqliteDb();
    kv::DbError err;
    QVERIFY(makeQuotationTables(db));
    QVERIFY(db.exec("insert into pricelst (pricelist_id,gsitem,MOD,amount,gcprice,taxrate) values"
                    " ('Q1','A',10,50,11.7,13), ('Q1','B',20,70,5.85,9), ('Q1','C',5,30,null,null)", {}, &err));
    kv::Dataset head(db), lines(db);
    followQuotation(head, lines);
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

// The sums kept line by line match a sum over every line to the last digit after each kind of
// change: one line of many edited, lines added and removed, edits while the controls are off,
// another VAT rate, the rows read again. The prices have digits that do not add exactly in
// binary, so a sum made in another order or from stale lines would differ.
void TestQuotationRules::keptSumsFollowEdits()
{
    kv::Db db = kvtest::sqliteDb();
    kv::DbError err;
    QVERIFY(makeQuotationTables(db));
    for (int i = 0; i < 300; ++i)
        QVERIFY(db.exec("insert into pricelst (pricelist_id,gsitem,MOD,amount,gcprice,taxrate) values ('Q1',:g,:m,:a,:p,:t)",
                        {{"g", QStringLiteral("G%1").arg(i)}, {"m", 7 + i % 13}, {"a", 0.1 * (i + 1) + 0.07},
                         {"p", 1.13 * (i % 17) + 0.01}, {"t", i % 3 ? 13 : 9}}, &err));
    kv::Dataset head(db), lines(db);
    followQuotation(head, lines);
    auto vat = std::make_shared<double>(17);
    RuleContext ctx;
    ctx.setting = [vat](const QString &field) { return field == "addtax" ? QVariant(*vat) : QVariant(); };
    installQuotationLineRules(lines, ctx);
    QVERIFY(head.open() && lines.open());
    QuotationLineSummary summary(lines, ctx);
    auto same = [&] {
        const QuotationLineSums kept = summary.sums(), whole = quotationLineSums(lines, ctx);
        return kept.amount == whole.amount && kept.yjghamt == whole.yjghamt && kept.tax == whole.tax && whole.yjghamt != 0;
    };
    QVERIFY(same());
    // One line of many.
    QVERIFY(lines.moveTo(150));
    lines.setValue("gcprice", 3.33);
    lines.setValue("amount", 12.34);
    QVERIFY(same());
    QVERIFY(lines.moveTo(7));
    lines.setValue("MOD", 1001);
    QVERIFY(same());
    // A line added in the middle and one at the end, then one removed.
    QVERIFY(lines.moveTo(20));
    lines.insert();
    lines.setValue("gcprice", 0.7);
    lines.setValue("MOD", 3);
    lines.setValue("taxrate", 13);
    lines.setValue("amount", 0.3);
    QVERIFY(same());
    lines.append();
    lines.setValue("gcprice", 1.1);
    lines.setValue("MOD", 11);
    QVERIFY(same());
    QVERIFY(lines.moveTo(3));
    QVERIFY(lines.remove());
    QVERIFY(same());
    // Edits while the controls are off, seen before and after they are on again.
    {
        kv::Dataset::ControlsDisabled quiet(lines);
        for (int r = 0; r < 40; ++r) {
            QVERIFY(lines.moveTo(r * 5));
            lines.setValue("taxrate", 5 + r % 4);
        }
        QVERIFY(same());
    }
    QVERIFY(same());
    // Another VAT rate changes every line's refund.
    *vat = 13;
    QVERIFY(same());
    // An edit undone.
    QVERIFY(lines.moveTo(60));
    lines.setValue("gcprice", 99.99);
    lines.cancel();
    QVERIFY(same());
    // The rows written and read again.
    QVERIFY(lines.updateBatch());
    QVERIFY(lines.requery());
    QVERIFY(same());
}

// Which lines the kept sums compute again after a change: those whose amount or purchase
// inputs (price, quantity, tax rate) may have changed, not those where only a field that no
// figure uses changed (a remark, the packing that only the cartons follow). An edit undone
// may have changed any value. Each change is posted line by line as the editor posts it,
// with the controls on, or off as code moving over the lines has them; the sums stay those
// of a sum over every line.
void TestQuotationRules::keptSumsComputeWhatChanged_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("everyLine"); // else line 7 alone
    QTest::addColumn<bool>("quiet");     // the controls off while the lines change
    QTest::addColumn<bool>("undone");    // the edit cancelled instead of posted
    QTest::addColumn<int>("computed");
    QTest::newRow("remark, every line, controls off") << "remark" << true << true << false << 0;
    QTest::newRow("remark, every line") << "remark" << true << false << false << 0;
    QTest::newRow("remark, one line") << "remark" << false << false << false << 0;
    QTest::newRow("packing, every line, controls off") << "qtyctn" << true << true << false << 0;
    QTest::newRow("purchase price, every line, controls off") << "gcprice" << true << true << false << 40;
    QTest::newRow("purchase price, one line") << "gcprice" << false << false << false << 1;
    QTest::newRow("quantity, every line, controls off") << "MOD" << true << true << false << 40;
    QTest::newRow("tax rate, one line, controls off") << "taxrate" << false << true << false << 1;
    QTest::newRow("amount, every line") << "amount" << true << false << false << 40;
    QTest::newRow("remark undone, one line") << "remark" << false << false << true << 1;
}

void TestQuotationRules::keptSumsComputeWhatChanged()
{
    QFETCH(QString, field);
    QFETCH(bool, everyLine);
    QFETCH(bool, quiet);
    QFETCH(bool, undone);
    QFETCH(int, computed);
    kv::Db db = kvtest::sqliteDb();
    kv::DbError err;
    QVERIFY(makeQuotationTables(db));
    const int n = 40;
    for (int i = 0; i < n; ++i)
        QVERIFY(db.exec("insert into pricelst (pricelist_id,gsitem,MOD,amount,gcprice,taxrate,qtyctn) values ('Q1',:g,:m,:a,:p,:t,6)",
                        {{"g", QStringLiteral("G%1").arg(i)}, {"m", 5 + i % 11}, {"a", 0.3 * (i + 1) + 0.01},
                         {"p", 2.17 * (i % 13) + 0.03}, {"t", i % 2 ? 13 : 9}}, &err));
    kv::Dataset head(db), lines(db);
    followQuotation(head, lines);
    RuleContext ctx;
    ctx.setting = [](const QString &f) { return f == "addtax" ? QVariant(17) : QVariant(); };
    installQuotationLineRules(lines, ctx);
    QVERIFY(head.open() && lines.open());
    // The lines' calculated fields as a grid shows them, so the lines know what they read.
    QVERIFY(lines.valueAt(0, lines.fieldIndex("meas")).isValid());
    QuotationLineSummary summary(lines, ctx);
    QVERIFY(summary.sums().yjghamt != 0);
    QCOMPARE(summary.linesComputed(), n);
    {
        std::optional<kv::Dataset::ControlsDisabled> off;
        if (quiet)
            off.emplace(lines);
        for (int r = everyLine ? 0 : 7; r < (everyLine ? n : 8); ++r) {
            QVERIFY(lines.moveTo(r));
            lines.setValue(field, field == "remark" ? QVariant(QStringLiteral("checked %1").arg(r)) : QVariant(3.71 + r));
            if (undone)
                lines.cancel();
            else
                QVERIFY(lines.post());
        }
    }
    const QuotationLineSums kept = summary.sums(), whole = quotationLineSums(lines, ctx);
    QCOMPARE(summary.linesComputed(), computed);
    QCOMPARE(double(kept.amount), double(whole.amount));
    QCOMPARE(double(kept.yjghamt), double(whole.yjghamt));
    QCOMPARE(double(kept.tax), double(whole.tax));
}

QTEST_GUILESS_MAIN(TestQuotationRules)
#include "test_quotation_rules.moc"
