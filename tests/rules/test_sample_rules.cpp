// Rules of samples, partners, the small records beside contracts and the list figures, on
// real datasets over SQLite: what a field change fills in, what it leaves alone, and what
// reaches other tables only when the owning record is saved.
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/rules/contractrules.h"
#include "data/rules/listrules.h"
#include "data/rules/partnerrules.h"
#include "data/rules/samplerules.h"
#include "data/rules/utils.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv::rules;

namespace {

// Runs one statement with named parameters such as :s. QVERIFY2 returns only from this helper,
// which therefore has to be void: a failure is recorded with its cause and the SQL, and the
// calling test carries on.
void exec(const kv::Db &db, const QString &sql, const QVariantMap &params = {})
{
    kv::DbError err;
    QVERIFY2(db.exec(sql, params, &err).has_value(), qPrintable(err.cause + " in " + sql));
}

// Applies the pending writes the way a save does: inside the save's transaction.
bool save(const kv::Db &db, kv::Dataset &ds, PendingWrites &pending)
{
    kv::DbError err;
    kv::Transaction t(db);
    // The rows are written first; if that fails the pending writes are not tried. Either failure
    // leaves the function before commit().
    if (!ds.updateBatch(&err) || !pending.apply(db, &err))
        return false;
    return t.commit();
}

// Prepares a dataset but, despite the name, doesn't open it. The callers install their rules first
// and then call open() themselves. The key is the single column that identifies a row of the
// update table.
std::unique_ptr<kv::Dataset> openTable(const kv::Db &db, const QString &sql, const QString &table,
                                       const QString &key)
{
    auto ds = std::make_unique<kv::Dataset>(db);
    ds->setSql(sql);
    ds->setUpdateTable(table, {key});
    // In batch mode the edits wait for updateBatch(), which save() calls.
    ds->setBatch(true);
    return ds;
}

// A sample S1 with one line, a catalogue of two items (A1 with pictures, B2 without) and a
// supplier that has its own number for A1.
struct SampleFixture {
    // picturesCopiedAtSave keeps three fixtures alive at once, and each creates the same tables,
    // so each needs a database of its own. Declared first, it is also destroyed last, after the
    // datasets built on it.
    kv::Db db = kvtest::sqliteDb();
    // The lines hold a raw pointer to the head as their master. Members are destroyed in reverse
    // order, so the lines go before the head; keep this order.
    std::unique_ptr<kv::Dataset> head, lines;
    RuleContext ctx;
    // The supplier goes into the header of S1. The default empty text means a sample without a
    // supplier.
    explicit SampleFixture(const QString &supplier = {})
    {
        exec(db, "create table sample (bianhao text primary key, cust_id text, address text, tel text, fax text,"
                 " zip text, contactor text, state text, salesman text, depart text, supplier_id text)");
        exec(db, "create table sampledetails (id integer primary key autoincrement, bianhao text, gsitem text,"
                 " description text, description_c text, commodity text, commodity_c text, khitem text,"
                 " 工厂货号 text, unit text, quantity double, unitprice double, amount double, rmbprice double)");
        exec(db, "create table commodity (bianhao text primary key, description text, description_c text,"
                 " commodity text, commodity_c text, khitem text, usdprice double, rmbprice double, unit text,"
                 " gcitem text)");
        exec(db, "create table othersupplier (supplier_id text, gsitem text, gcitem text)");
        exec(db, "create table photo (bianhao text, photo blob, smallphoto blob, 图片二 blob, 图片三 blob,"
                 " 图片四 blob, 图片五 blob)");
        exec(db, "create table dayang (id integer primary key autoincrement, bianhao text, gsitem text, photo blob,"
                 " smallphoto blob, 图片二 blob, 图片三 blob, 图片四 blob, 图片五 blob)");
        // The header keeps its address fields and state null; only the supplier varies between
        // tests.
        exec(db, "insert into sample (bianhao, supplier_id) values ('S1', :s)", {{"s", supplier}});
        // The line starts consistent, 4 × 9 = 36, so a test can tell a kept amount (36) from a
        // recalculated one.
        exec(db, "insert into sampledetails (bianhao, gsitem, description, description_c, unitprice, quantity,"
                 " amount, rmbprice) values ('S1', '', 'old', 'old c', 9, 4, 36, 0)");
        // The two prices differ clearly, 2.5 and 17, so a fill that took the wrong one would show
        // in unitprice.
        exec(db, "insert into commodity values ('A1', 'Mug', '陶瓷杯描述', 'MUG', '陶瓷杯', 'K-1', 2.5, 17, 'PCS',"
                 " 'G-C')");
        exec(db, "insert into commodity values ('B2', 'Plate', '盘子描述', 'PLATE', '盘子', 'K-2', 1.25, 8, 'SETS',"
                 " 'G-B')");
        // F1 has a number for A1 only. B2 is the case where the supplier is known but the
        // catalogue's own factory number has to serve.
        exec(db, "insert into othersupplier values ('F1', 'A1', 'OWN-1')");
        // Short, distinct bytes make the source of a picture readable in hex: 0102 and 03 come
        // from the catalogue, FF and EE from the copies already kept.
        exec(db, "insert into photo (bianhao, photo, smallphoto) values ('A1', x'0102', x'03')");
        // Pictures already kept: an earlier copy for this line, and another sample's picture.
        exec(db, "insert into dayang (bianhao, gsitem, photo) values ('S1', 'A1', x'ff')");
        // Same item, other sample: this row shows whether the copy is limited to the sample being
        // saved.
        exec(db, "insert into dayang (bianhao, gsitem, photo) values ('S9', 'A1', x'ee')");
        head = openTable(db, "select * from sample", "sample", "bianhao");
        lines = openTable(db, "select * from sampledetails where bianhao=:bianhao", "sampledetails", "id");
        // The head's bianhao supplies the :bianhao parameter of the lines' query.
        lines->setMaster(head.get(), {"bianhao"});
        // Held by shared pointer, so that what the rules queue through the context is what the
        // test later hands to save() or clears.
        ctx.pending = std::make_shared<PendingWrites>();
        // Knows one partner, C1. Any other id gives nullopt, the answer for an unknown partner, on
        // which the header must stay as it was.
        ctx.partner = [](const QString &id) -> std::optional<PartnerContact> {
            if (id != "C1")
                return std::nullopt;
            return PartnerContact{"1 Harbour Rd", "555-1", "555-2", "200000", "Ms Lin", "CHINA", "net 30"};
        };
        // Likewise only Wang has a department; another name gives nullopt.
        ctx.personDepart = [](const QString &p) -> std::optional<QString> {
            return p == "Wang" ? std::optional<QString>("业务一部") : std::nullopt;
        };
        // Rules go in before the datasets are opened, as in the other tests here.
        installSampleRules(*head, ctx);
        installSampleLineRules(*lines, ctx);
        // The head opens first, because the lines need its current row, S1, for their query.
        head->open();
        lines->open();
    }
};

} // namespace

// Each test builds its own tables, puts the rules under test on a dataset, opens it and then
// either changes a field with setValue or just reads calculated fields. Lookups such as partner,
// department, today's date or settings come from lambdas in a RuleContext, so the answers are
// fixed by the test. Rules that touch other tables queue their writes in ctx.pending; save()
// applies them together with the dataset's own rows, and the tests look at the database before and
// after it.
class TestSampleRules : public QObject {
    Q_OBJECT
private slots:
    void sampleLineFill_data();
    void sampleLineFill();
    void sampleLineAmounts_data();
    void sampleLineAmounts();
    void picturesCopiedAtSave();
    void importSkipsFillAndPictures();
    void sampleHeaderPartnerAndSalesman();
    void customerRules();
    void plainAmounts_data();
    void plainAmounts();
    void attachmentKeys_data();
    void attachmentKeys();
    void assortmentPlanAndMaterialWriteAtSave();
    void openBalances_data();
    void openBalances();
    void orderSummary_data();
    void orderSummary();
    void followUp_data();
    void followUp();
    void codedPriceAndContractBalance();
    void contractListPage();
};

void TestSampleRules::sampleLineFill_data()
{
    // Each row gives the supplier of S1 and the item typed into its line, followed by the values
    // the line must then show.
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("descriptionC");
    QTest::addColumn<QString>("commodityC");
    QTest::addColumn<QString>("factoryItem");
    QTest::addColumn<double>("unitprice");
    QTest::addColumn<double>("amount");
    // Chinese name and description swap columns; the price is the export price.
    QTest::newRow("no supplier") << "" << "A1" << "陶瓷杯" << "陶瓷杯描述" << "G-C" << 2.5 << 10.0;
    // With F1 and A1 the supplier's OWN-1 wins over the catalogue's G-C; everything else is as
    // without a supplier.
    QTest::newRow("supplier's own number") << "F1" << "A1" << "陶瓷杯" << "陶瓷杯描述" << "OWN-1" << 2.5 << 10.0;
    // F1 has no entry for B2, so G-B comes from the catalogue. The amount follows the new price: 4
    // × 1.25 = 5.
    QTest::newRow("supplier without one") << "F1" << "B2" << "盘子" << "盘子描述" << "G-B" << 1.25 << 5.0;
    // ZZ is not found, so the line keeps what it had: "old c", the price 9 and the amount 36. The
    // other two texts were never set and stay empty.
    QTest::newRow("not in the catalogue") << "F1" << "ZZ" << "old c" << "" << "" << 9.0 << 36.0;
}

void TestSampleRules::sampleLineFill()
{
    QFETCH(QString, supplier);
    QFETCH(QString, item);
    QFETCH(QString, descriptionC);
    QFETCH(QString, commodityC);
    QFETCH(QString, factoryItem);
    QFETCH(double, unitprice);
    QFETCH(double, amount);
    SampleFixture f(supplier);
    // This one change sets off the whole fill. The checks read the edited line in the dataset;
    // nothing is saved.
    f.lines->setValue("gsitem", item);
    QCOMPARE(f.lines->str("description_c"), descriptionC);
    QCOMPARE(f.lines->str("commodity_c"), commodityC);
    QCOMPARE(f.lines->str("工厂货号"), factoryItem);
    QCOMPARE(f.lines->num("unitprice"), unitprice);
    QCOMPARE(f.lines->num("amount"), amount); // the new price reaches the amount (quantity 4)
}

void TestSampleRules::sampleLineAmounts_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("unitprice");
    QTest::addColumn<double>("rmbprice");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("amountRmb");
    // The quantity is set first (3 × 9 = 27), then the price.
    QTest::newRow("zero price keeps the amount") << 3.0 << 0.0 << 0.0 << 27.0 << 0.0;
    // Setting the quantity to 0 leaves the original 36, and the price 5 that follows can't change
    // it either, as the quantity is still 0. The RMB amount has no such exception: 0 × 1 = 0.
    QTest::newRow("zero quantity keeps the amount") << 0.0 << 5.0 << 1.0 << 36.0 << 0.0;
    // The two amounts differ in rounding: 3 × 1.005 stays 3.015, while 3 × 2.345 = 7.035 becomes
    // 7.04.
    QTest::newRow("product, not rounded") << 3.0 << 1.005 << 2.345 << 3.015 << 7.04; // 703.5 → 704
    QTest::newRow("RMB amount to even") << 2.0 << 1.5 << 2.345 << 3.0 << 4.69;
    // 12.5 cents lie exactly between 12 and 13 and go to the even 12; rounding halves up would
    // give 0.13.
    QTest::newRow("half cent to even") << 1.0 << 1.0 << 0.125 << 1.0 << 0.12;
}

void TestSampleRules::sampleLineAmounts()
{
    QFETCH(double, quantity);
    QFETCH(double, unitprice);
    QFETCH(double, rmbprice);
    QFETCH(double, amount);
    QFETCH(double, amountRmb);
    SampleFixture f;
    // The order counts for the kept amounts. With the quantity set before the price, "zero price"
    // ends on 3 × 9 = 27; the other way round, the zero price would come first and the 36 would
    // stay.
    f.lines->setValue("rmbprice", rmbprice);
    f.lines->setValue("quantity", quantity);
    f.lines->setValue("unitprice", unitprice);
    // The tolerance is far below a cent, so a rounded amount fails: 3.02 instead of 3.015 is off
    // by 0.005.
    QVERIFY(std::fabs(f.lines->num("amount") - amount) < 1e-12);
    // The table has no amount_c column; the field exists only because the line rules add it.
    QCOMPARE(f.lines->num("amount_c"), amountRmb);
}

void TestSampleRules::picturesCopiedAtSave()
{
    SampleFixture f;
    // Choosing the item fills the line at once but only queues the copy of its pictures.
    f.lines->setValue("gsitem", "A1");
    // Nothing reaches the pictures before the save.
    QCOMPARE(f.db.scalar("select hex(photo) from dayang where bianhao='S1'").toString(), QString("FF"));
    // Line and pictures are written in the same transaction, so neither is stored without the
    // other.
    QVERIFY(save(f.db, *f.lines, *f.ctx.pending));
    // Both pictures now match the catalogue's, including smallphoto, which the earlier copy of
    // this line did not have.
    QCOMPARE(f.db.scalar("select hex(photo) || '/' || hex(smallphoto) from dayang where bianhao='S1' and gsitem='A1'")
                 .toString(), QString("0102/03"));
    // Still one row: the earlier copy was replaced, not joined by a second one.
    QCOMPARE(f.db.scalar("select count(*) from dayang where bianhao='S1'").toInt(), 1);
    // The other sample's picture of the same item is untouched.
    QCOMPARE(f.db.scalar("select hex(photo) from dayang where bianhao='S9'").toString(), QString("EE"));
    QCOMPARE(f.db.scalar("select gsitem from sampledetails where bianhao='S1'").toString(), QString("A1"));

    // An item without pictures leaves the sample's pictures alone; a cancel drops the copy.
    SampleFixture g;
    // B2 is in the catalogue but has no row in photo, so the save must not clear or replace the FF
    // kept for S1.
    g.lines->setValue("gsitem", "B2");
    QVERIFY(save(g.db, *g.lines, *g.ctx.pending));
    QCOMPARE(g.db.scalar("select hex(photo) from dayang where bianhao='S1'").toString(), QString("FF"));
    SampleFixture h;
    h.lines->setValue("gsitem", "A1");
    // A cancel has two halves: clear() drops the queued picture copy and cancelBatch() the edits
    // of the line. Without the first, the save below would still apply the copy.
    h.ctx.pending->clear();
    h.lines->cancelBatch();
    QVERIFY(save(h.db, *h.lines, *h.ctx.pending));
    QCOMPARE(h.db.scalar("select hex(photo) from dayang where bianhao='S1'").toString(), QString("FF"));
}

void TestSampleRules::importSkipsFillAndPictures()
{
    SampleFixture f;
    {
        // The guard marks the dataset as importing for as long as it lives. The braces end it
        // right after the item is set.
        kv::ImportingRows importing(*f.lines);
        f.lines->setValue("gsitem", "A1");
    }
    // Only the item number changed; text and price keep what the line had, as imported rows bring
    // their own values.
    QCOMPARE(f.lines->str("description"), QString("old"));
    QCOMPARE(f.lines->num("unitprice"), 9.0);
    // The import is over by now, yet the picture stays FF: the copy is queued when the item is
    // set, not worked out at the save.
    QVERIFY(save(f.db, *f.lines, *f.ctx.pending));
    QCOMPARE(f.db.scalar("select hex(photo) from dayang where bianhao='S1'").toString(), QString("FF"));
}

void TestSampleRules::sampleHeaderPartnerAndSalesman()
{
    SampleFixture f;
    // A state is set beforehand so that the unknown partner has something it could wrongly clear.
    f.head->setValue("state", "JAPAN");
    f.head->setValue("cust_id", "C9"); // unknown partner: nothing copied
    QCOMPARE(f.head->str("state"), QString("JAPAN"));
    // A known partner overwrites fields that already hold a value: JAPAN becomes CHINA.
    f.head->setValue("cust_id", "C1");
    QCOMPARE(QStringList({f.head->str("address"), f.head->str("tel"), f.head->str("fax"), f.head->str("zip"),
                          f.head->str("contactor"), f.head->str("state")}),
             QStringList({"1 Harbour Rd", "555-1", "555-2", "200000", "Ms Lin", "CHINA"}));
    f.head->setValue("salesman", "Wang");
    QCOMPARE(f.head->str("depart"), QString("业务一部"));
    // An unknown salesman doesn't empty the department; Wang's stays.
    f.head->setValue("salesman", "Nobody");
    QCOMPARE(f.head->str("depart"), QString("业务一部"));
}

void TestSampleRules::customerRules()
{
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table customer (cust_id text primary key, salesman text, depart text, state text,"
             " state_c text)");
    // The fields start empty, so whatever state_c and depart show later was put there by the
    // rules.
    exec(db, "insert into customer values ('C1', '', '', '', '')");
    auto ds = openTable(db, "select * from customer", "customer", "cust_id");
    RuleContext ctx;
    ctx.personDepart = [](const QString &p) -> std::optional<QString> {
        return p == "Wang" ? std::optional<QString>("业务一部") : std::nullopt;
    };
    // Knows JAPAN only; nullopt stands for a country without a Chinese name.
    ctx.countryChinese = [](const QString &c) -> std::optional<QString> {
        return c == "JAPAN" ? std::optional<QString>("日本") : std::nullopt;
    };
    installCustomerRules(*ds, ctx);
    ds->open();
    // Two independent fills on one row: state leads to state_c, and salesman to depart.
    ds->setValue("state", "JAPAN");
    ds->setValue("salesman", "Wang");
    QCOMPARE(ds->str("state_c"), QString("日本"));
    QCOMPARE(ds->str("depart"), QString("业务一部"));
    ds->setValue("state", "ATLANTIS"); // unknown country: the Chinese name stays
    QCOMPARE(ds->str("state_c"), QString("日本"));
}

void TestSampleRules::plainAmounts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("priceField");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("amount");
    // Cost components store the amount; the others calculate it. None is rounded.
    QTest::newRow("cost component") << "goods" << "unitprice" << 2.5 << 1.333 << 3.3325;
    // Unlike a sample line, a zero quantity here does reach the amount, which becomes 0 instead of
    // keeping its old value.
    QTest::newRow("cost component, zero") << "goods" << "unitprice" << 0.0 << 1.333 << 0.0;
    QTest::newRow("processing item") << "jiagong" << "unitprice" << 3.0 << 0.125 << 0.375;
    // 7 × 0.001 = 0.007 is less than a cent and would vanish if the amount were rounded to two
    // decimals.
    QTest::newRow("packing detail") << "pkdetails" << "unitprice" << 7.0 << 0.001 << 0.007;
    // Here the price column is called price, not unitprice: 1200 × 0.235 = 282.
    QTest::newRow("opportunity") << "opportunity" << "price" << 1200.0 << 0.235 << 282.0;
}

void TestSampleRules::plainAmounts()
{
    QFETCH(QString, table);
    QFETCH(QString, priceField);
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, amount);
    kv::Db db = kvtest::sqliteDb();
    // Only goods gets an amount column. For the other tables the field has to come from the rules
    // themselves.
    const bool stored = table == "goods";
    exec(db, QString("create table %1 (id integer primary key, quantity double, %2 double%3)")
                 .arg(table, priceField, stored ? ", amount double" : ""));
    // For goods this becomes "insert into goods (id, quantity, unitprice, amount) values (1, 1, 1,
    // 5)". The 5 is not 1 × 1 on purpose, so a recalculated amount can't be mistaken for the
    // stored one. The other tables get just id, quantity and price.
    exec(db, QString("insert into %1 (id, quantity, %2%3) values (1, 1, 1%4)")
                 .arg(table, priceField, stored ? ", amount" : "", stored ? ", 5" : ""));
    auto ds = openTable(db, "select * from " + table, table, "id");
    // jiagong and pkdetails share the plain rule; cost components and opportunities have
    // installers of their own.
    if (table == "goods")
        installCostComponentRules(*ds);
    else if (table == "opportunity")
        installOpportunityRules(*ds);
    else
        installPlainAmountRules(*ds);
    ds->open();
    ds->setValue("quantity", quantity);
    ds->setValue(priceField, price);
    QVERIFY(std::fabs(ds->num("amount") - amount) < 1e-12);
    // Besides the value, the kind of field matters: a stored amount is a data field, a calculated
    // one is not a column of the table.
    QCOMPARE(ds->fieldDef(ds->fieldIndex("amount")).kind,
             stored ? kv::FieldKind::Data : kv::FieldKind::Calculated);
}

void TestSampleRules::attachmentKeys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("importing");
    QTest::addColumn<QString>("pricelistId");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("custId");
    // Every attachment starts as OLD, 旧 and K0. A column that still shows one of these was left
    // alone by the rule.
    QTest::newRow("contract") << 4 << false << "HT-1" << "合同" << "K0";
    QTest::newRow("processing contract") << 13 << false << "HT-1" << "合同" << "K0";
    QTest::newRow("quotation") << 2 << false << "HT-1" << "报价" << "K0";
    // A shipping document sets the number and the customer, but keeps the category. The contract,
    // quotation and sample rows do the reverse: number and category change, the customer stays.
    QTest::newRow("shipping document") << 18 << false << "HT-1" << "旧" << "K7";
    QTest::newRow("sample") << 40 << false << "HT-1" << "样品" << "K0";
    QTest::newRow("other kind") << 10 << false << "OLD" << "旧" << "K0";
    // Same kind as the first row, but nothing is filled while rows are being imported.
    QTest::newRow("during import") << 4 << true << "OLD" << "旧" << "K0";
}

void TestSampleRules::attachmentKeys()
{
    QFETCH(int, kind);
    QFETCH(bool, importing);
    QFETCH(QString, pricelistId);
    QFETCH(QString, category);
    QFETCH(QString, custId);
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table priceatch (id integer primary key, pricelist_id text, category text, cust_id text,"
             " subject text, wdate text, filename text)");
    exec(db, "insert into priceatch values (1, 'OLD', '旧', 'K0', '', null, '')");
    auto ds = openTable(db, "select * from priceatch", "priceatch", "id");
    // The owner is asked for through a function. It always offers number and customer; the kind
    // decides which of them the attachment takes.
    installAttachmentRules(*ds, [kind]() -> std::optional<AttachmentOwner> {
        return AttachmentOwner{kind, "HT-1", "K7"};
    });
    ds->open();
    // Either field sets off the keys, the subject as well as the file name, so both go through the
    // same checks.
    for (const char *field : {"subject", "filename"}) {
        // The first pass leaves the new keys behind. They are put back so that the second pass
        // proves its own field, and this happens before any import guard exists.
        ds->setValue("pricelist_id", "OLD");
        ds->setValue("category", "旧");
        ds->setValue("cust_id", "K0");
        // Declared inside the loop, so the guard ends with the pass and the next reset runs
        // outside an import.
        std::optional<kv::ImportingRows> held;
        if (importing)
            held.emplace(*ds);
        ds->setValue(field, "x");
        QCOMPARE(ds->str("pricelist_id"), pricelistId);
        QCOMPARE(ds->str("category"), category);
        QCOMPARE(ds->str("cust_id"), custId);
    }
}

void TestSampleRules::assortmentPlanAndMaterialWriteAtSave()
{
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table contract (cntr_id text primary key)");
    exec(db, "create table cdetails (id integer primary key, cntr_id text, gsitem text, wxht text)");
    exec(db, "create table astplan (id integer primary key, astname text, quantity integer)");
    exec(db, "create table assort (id integer primary key, invoice_id text, gsitem text, astname text, qty1 integer)");
    exec(db, "create table orderdetails (id integer primary key, material text)");
    exec(db, "create table details (id integer primary key, order_id text, gsitem text, yhremark text)");
    exec(db, "insert into contract values ('P1')");
    // The line links two sides: contract P1 with item A1 for the assortment, and order E1 (its
    // wxht) with the same item for the production remark.
    exec(db, "insert into cdetails values (1, 'P1', 'A1', 'E1')");
    exec(db, "insert into astplan values (1, 'RED', 10)");
    // Row 1 matches contract, item and name. Each of the others differs in exactly one of them, so
    // a condition missing from the update would show up as a second 24.
    exec(db, "insert into assort values (1, 'P1', 'A1', 'RED', 10), (2, 'P1', 'A1', 'BLUE', 10),"
             " (3, 'P1', 'B2', 'RED', 10), (4, 'P2', 'A1', 'RED', 10)");
    exec(db, "insert into orderdetails values (1, '')");
    // Again one match, then a row with another item and one with another order.
    exec(db, "insert into details values (1, 'E1', 'A1', ''), (2, 'E1', 'B2', ''), (3, 'E2', 'A1', '')");
    // Head and lines only supply the current contract and line. The rules get pointers to them, so
    // they are declared before the datasets that use them and outlive them.
    kv::Dataset head(db), lines(db);
    head.setSql("select * from contract");
    lines.setSql("select * from cdetails");
    head.open();
    lines.open();
    auto plan = openTable(db, "select * from astplan", "astplan", "id");
    auto materials = openTable(db, "select * from orderdetails", "orderdetails", "id");
    RuleContext ctx;
    // One list for both rule sets, which is what lets a single save carry the writes of both.
    ctx.pending = std::make_shared<PendingWrites>();
    installAssortmentPlanRules(*plan, &head, &lines, ctx);
    installProductionRequirementRules(*materials, &lines, ctx);
    plan->open();
    materials->open();
    plan->setValue("quantity", 24);
    materials->setValue("material", "100% cotton");
    QCOMPARE(db.scalar("select qty1 from assort where id=1").toInt(), 10); // not before the save
    QCOMPARE(db.scalar("select yhremark from details where id=1").toString(), QString());
    // One save applies both: the writes are kept in the context the editor shares.
    QVERIFY(save(db, *plan, *ctx.pending));
    kv::DbError err;
    // The inner query fixes the order, so the joined text can be read row by row: 24 for row 1, an
    // unchanged 10 for the rest.
    auto q = db.exec("select group_concat(qty1) from (select qty1 from assort order by id)", {}, &err);
    QVERIFY(q && q->next());
    QCOMPARE(q->value(0).toString(), QString("24,10,10,10"));
    // The remarks start as empty text and not null, since group_concat skips nulls; the two
    // trailing bars are the untouched rows 2 and 3.
    q = db.exec("select group_concat(yhremark, '|') from (select yhremark from details order by id)", {}, &err);
    QVERIFY(q && q->next());
    QCOMPARE(q->value(0).toString(), QString("100% cotton||"));
}

void TestSampleRules::openBalances_data()
{
    // An index into the array of installers in openBalances(); rows and array must keep the same
    // order.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("done");
    QTest::newRow("receivable") << 0 << "欠收金额" << "应收金额" << "已收金额";
    QTest::newRow("payable") << 1 << "欠付金额" << "进仓金额" << "已付金额";
    QTest::newRow("stock") << 2 << "库存数量" << "进仓数量" << "出仓数量";
    QTest::newRow("contract line") << 3 << "qtybalance" << "quantity" << "qtyused";
}

void TestSampleRules::openBalances()
{
    QFETCH(int, which);
    QFETCH(QString, result);
    QFETCH(QString, total);
    QFETCH(QString, done);
    kv::Db db = kvtest::sqliteDb();
    // The columns take their names from the data row, so each installer meets the field names it
    // works with.
    exec(db, QString("create table t (id integer primary key, %1 double, %2 double)").arg(total, done));
    // First row: 1000.5 − 250.25 = 750.25, exact in binary. The second has null for the part
    // already done, which must count as 0 and not make the balance null.
    exec(db, "insert into t values (1, 1000.5, 250.25), (2, 80, null)");
    kv::Dataset ds(db);
    ds.setSql("select * from t order by id");
    void (*install[])(kv::Dataset &) = {installReceivableRules, installPayableRules, installStockRules,
                                         installContractListRules};
    install[which](ds);
    QVERIFY(ds.open());
    QCOMPARE(ds.num(result), 750.25);
    ds.next();
    QCOMPARE(ds.num(result), 80.0); // nothing done yet: all open
}

void TestSampleRules::orderSummary_data()
{
    QTest::addColumn<double>("chqty");
    QTest::addColumn<QString>("state");
    QTest::addColumn<double>("unshipped");
    // An invalid value means the field must be null, which is not the same as 0 days. Complete and
    // over-shipped orders have no stock left to age.
    QTest::addColumn<QVariant>("stockDays");
    QTest::newRow("not shipped") << 0.0 << "尚未出货" << 100.0 << QVariant(30);
    QTest::newRow("partly shipped") << 40.0 << "部分出货" << 60.0 << QVariant(30);
    QTest::newRow("complete") << 100.0 << "出货完成" << 0.0 << QVariant();
    // The open quantity isn't cut off at 0: 100 − 120 = −20.
    QTest::newRow("over-shipped") << 120.0 << "出货超出" << -20.0 << QVariant();
}

void TestSampleRules::orderSummary()
{
    QFETCH(double, chqty);
    QFETCH(QString, state);
    QFETCH(double, unshipped);
    QFETCH(QVariant, stockDays);
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table os (id integer primary key, quantity double, chqty double, length double, width double,"
             " height double, packnum double, submeas double, sdate1 date, unitprice double, punit text)");
    exec(db, "insert into os values (1, 100, :c, 50, 40, 30, 10, 0.25, '2026-11-01', 1.5, '')", {{"c", chqty}});
    kv::Dataset ds(db);
    ds.setSql("select * from os");
    RuleContext ctx;
    // A fixed date keeps the stock days independent of the clock: 1 November to 1 December is 30
    // days.
    ctx.today = [] { return QDate(2026, 12, 1); };
    installOrderSummaryRules(ds, ctx);
    QVERIFY(ds.open());
    QCOMPARE(ds.str("zt"), state);
    QCOMPARE(ds.num("未出数量"), unshipped);
    // In metres, 0.5 × 0.4 × 0.3 = 0.06 per carton, times 10 cartons = 0.6.
    QCOMPARE(ds.num("meas0"), 0.6); // 50 × 40 × 30 cm, 10 cartons
    // What remains after the submeas of 0.25: 0.6 − 0.25.
    QCOMPARE(ds.num("meas1"), 0.35);
    // Quantity times unit price, 100 × 1.5, whatever has been shipped.
    QCOMPARE(ds.num("htamt"), 150.0);
    QCOMPARE(ds.isNull("库存天数"), !stockDays.isValid());
    if (stockDays.isValid())
        QCOMPARE(ds.num("库存天数"), stockDays.toDouble());
}

void TestSampleRules::followUp_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<double>("yss");
    QTest::addColumn<double>("yff");
    // The shipped side on both ends: 800 − 100 received = 700, and 400 − 50 paid = 350.
    QTest::newRow("by shipped amount") << "按出货金额" << 700.0 << 350.0;
    QTest::newRow("by contract amount") << "按合同金额" << 900.0 << 550.0;
    // Without a setting the contract amounts count: 1000 − 100 = 900 and 600 − 50 = 550.
    QTest::newRow("no setting") << "" << 900.0 << 550.0;
}

void TestSampleRules::followUp()
{
    QFETCH(QString, basis);
    QFETCH(double, yss);
    QFETCH(double, yff);
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table yw (id integer primary key, 合同金额 double, 出货金额 double, 采购合同金额 double,"
             " 采购金额 double, ssdj double, sfamt double, ysbalance double, yfbalance double, lossamt double,"
             " zcamt double, bgfee double, gzfee double, ccAmt double, managefee double, rate double)");
    exec(db, "insert into yw values (1, 1000, 800, 600, 400, 100, 50, 10, 20, 5, 3, 2, 1, 4, 6, 6.8333)");
    kv::Dataset ds(db);
    ds.setSql("select * from yw");
    RuleContext ctx;
    // Answers for the field chyue alone, and only if the row names a basis; anything else gets an
    // invalid value, as for a setting never made.
    ctx.setting = [basis](const QString &f) { return f == "chyue" && !basis.isEmpty() ? QVariant(basis) : QVariant(); };
    installFollowUpRules(ds, ctx);
    QVERIFY(ds.open());
    QCOMPARE(ds.num("yssbalance"), yss);
    QCOMPARE(ds.num("yffbalance"), yff);
    // (10 + 100 − 5) × 6.8333 − 50 − 20 − 2 − 1 + 3 = 647.4965 → 647.50
    QCOMPARE(ds.num("margin"), 647.5);
    // The margin less ccAmt and managefee: 647.5 − 4 − 6.
    QCOMPARE(ds.num("profit"), 637.5);
    QVERIFY(ds.isNull("marginrate"));
}

void TestSampleRules::codedPriceAndContractBalance()
{
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table comreport (bianhao text, usdprice double)");
    exec(db, "insert into comreport values ('A1', 12.5)");
    kv::Dataset report(db);
    report.setSql("select * from comreport");
    RuleContext ctx;
    // The context has no priceCode function at this point, and the rule has to cope with that.
    installCodedPriceRules(report, ctx);
    QVERIFY(report.open());
    QCOMPARE(report.str("密码价格"), QString()); // no price code: empty
    PriceCode code;
    const QString digits = "0123456789.";
    // Codes run from A for 0 to J for 9, with K for the point. 12.5 is therefore written B, C, K,
    // F.
    for (int i = 0; i < digits.size(); ++i)
        code.codes.insert(digits.at(i), QString(QChar('A' + i)));
    // The lambda copies the code table, so it has to be created after the loop has filled it.
    ctx.priceCode = [code] { return std::optional<PriceCode>(code); };
    // Installed a second time on the same dataset; the requery then works out the field with the
    // price code.
    installCodedPriceRules(report, ctx);
    QVERIFY(report.requery());
    QCOMPARE(report.str("密码价格"), QString("BCKF"));

    exec(db, "create table picker (cntr_id text, discount double)");
    exec(db, "create table balance (cntr_id text, quantity double, qty3 double, unitprice double)");
    exec(db, "insert into picker values ('E1', 0.9), ('E2', 0)");
    exec(db, "insert into balance values ('E1', 100, 30, 2), ('E2', 50, 0, 2)");
    kv::Dataset head(db), lines(db);
    head.setSql("select * from picker order by cntr_id");
    lines.setSql("select * from balance where cntr_id=:cntr_id");
    lines.setMaster(&head, {"cntr_id"});
    // Only the lines are passed in, although the discount is a column of picker: the rule reaches
    // it through the master, which must be set before the values are read.
    installContractBalanceRules(lines);
    QVERIFY(head.open());
    QVERIFY(lines.open());
    // 100 − 30 = 70, and below it the price with discount, 2 × 0.9 = 1.8.
    QCOMPARE(lines.num("qtybalance"), 70.0);
    QCOMPARE(lines.num("discountprice"), 1.8);
    // Moving the head also loads the lines of E2, so the figures below belong to another balance
    // row. A discount of 0 means none, not a price of 0.
    head.next(); // no discount: the unit price itself
    QCOMPARE(lines.num("qtybalance"), 50.0);
    QCOMPARE(lines.num("discountprice"), 2.0);
}

void TestSampleRules::contractListPage()
{
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table contract (cntr_id text primary key, cntr_type text, amount double, commission double,"
             " yjrate double, yjusdrate double, curency text, salesman text, depart text, feerate double,"
             " frtrmb double, othrmb double, frtcurency text, othcurency text)");
    // A commission of 5 is a percentage here, and both rates are 7, so the figures below can be
    // worked out by hand.
    exec(db, "insert into contract values ('E1', '出口合同', 20000, 5, 7, 7, 'USD', '', '', 0, 0, 0, '', '')");
    auto list = openTable(db, "select * from contract", "contract", "cntr_id");
    RuleContext ctx;
    ctx.personDepart = [](const QString &p) -> std::optional<QString> {
        return p == "Wang" ? std::optional<QString>("业务一部") : std::nullopt;
    };
    installContractListPageRules(*list, ctx);
    QVERIFY(list->open());
    // 5 % of 20,000. The next two are the amount and this commission, each times 7.
    QCOMPARE(list->num("佣金"), 1000.0);
    QCOMPARE(list->num("折人民币"), 140000.0);
    QCOMPARE(list->num("佣金人民币"), 7000.0);
    QCOMPARE(list->num("实际折美元"), 19000.0); // (140000 − 7000) / 7
    // The page's calculated figures don't make it read-only: the salesman can be changed in the
    // list and brings the department along.
    list->setValue("salesman", "Wang");
    QCOMPARE(list->str("depart"), QString("业务一部"));
}

QTEST_GUILESS_MAIN(TestSampleRules)
#include "test_sample_rules.moc"
