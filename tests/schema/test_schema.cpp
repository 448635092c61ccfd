// The business database's declaration, its DDL on SQLite and PostgreSQL, the default rows,
// writable views, migration of older databases and per-session scratch tables.
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/password.h"
#include "data/database.h"
#include "data/seed.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <stdexcept>

using namespace kv;
using namespace kv::schema;

namespace {

// Checks the business schema from its declaration to live databases of several versions. The first
// tests work on the parsed declaration alone and passwordHash() on plain text; the others take an
// empty database from KVTEST_DB, fill it through createdDb() and look at it with the helpers
// below. The migration tests make a current database look old by removing what it gained later and
// setting the version in kv_schema back, then expect ensureSchema() to bring it up to date and
// keep its rows. The version must be set back before that call, as ensureSchema() goes by it.
QVariant one(const Db &db, const QString &sql, const QVariantMap &params = {})
{
    DbError err;
    const QVariant v = db.scalar(sql, params, &err);
    // The value goes back without its error, so a failing query shows up here in the log and then
    // as a wrong value in the caller's comparison.
    if (err.isSet())
        qWarning("%s: %s", qPrintable(sql), qPrintable(err.cause));
    return v;
}

// Runs one statement and gives a bool that fits into QVERIFY. The driver's cause goes to the log
// first, because a failing QVERIFY prints no more than its expression.
bool run(const Db &db, const QString &sql, const QVariantMap &params = {})
{
    DbError err;
    if (db.exec(sql, params, &err))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(err.cause));
    return false;
}

// DDL runs unprepared: the server prepares only queries and data changes.
bool ddl(const Db &db, const QString &sql)
{
    QSqlQuery q(db.qdb());
    if (q.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Returns the column names of a table or view in lower case and in stored order. An empty list
// means that the relation can't be read on this connection, which the tests use to prove that a
// scratch table isn't there.
QStringList fieldsOf(const Db &db, const QString &relation)
{
    QStringList out;
    // The condition is false for every row, so the result carries the column names and no data,
    // whatever the table holds.
    auto q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(sqlName(relation)));
    if (!q)
        return out;
    const QSqlRecord r = q->record();
    for (int i = 0; i < r.count(); ++i)
        out.append(r.fieldName(i).toLower());
    return out;
}

// Creates the schema and the default rows in an empty database and returns its handle. The
// optional parameter takes both the database of KVTEST_DB and the optional one of dbForRow(); it
// is read without a check, so it must hold a value.
Db createdDb(std::optional<Db> db, const QString &password = {})
{
    DbError err;
    // Ends the whole run: without a schema the checks that follow would mean nothing.
    if (!createDatabase(*db, &err, password))
        qFatal("createDatabase: %s %s", qPrintable(err.message), qPrintable(err.cause));
    return *db;
}

} // namespace

// A slot whose name ends in _data fills the rows for the slot of the same name, which then runs
// once per row. For the database tests addDbKinds() supplies the rows, so the same checks run on
// each kind of database. Every run starts from an empty database, because createDatabase() refuses
// one that already has a schema.
class TestSchema : public QObject {
    Q_OBJECT

private slots:
    // ---- the declaration ------------------------------------------------------------------
    void declarationErrors_data();
    void declarationErrors();
    void keysFollowTheDeclaration();
    void oneNumberHasOneWidth_data();
    void oneNumberHasOneWidth();
    void datasetFieldsAreColumns_data();
    void datasetFieldsAreColumns();

    // ---- a new database -------------------------------------------------------------------
    void createsEveryTableAndView_data() { kvtest::addDbKinds(); }
    void createsEveryTableAndView();
    void codesCompareIgnoringCase_data() { kvtest::addDbKinds(); }
    void codesCompareIgnoringCase();
    void defaultRows_data() { kvtest::addDbKinds(); }
    void defaultRows();
    void adminEntersEveryNavigationItem_data() { kvtest::addDbKinds(); }
    void adminEntersEveryNavigationItem();
    void adminPassword_data() { kvtest::addDbKinds(); }
    void adminPassword();
    void figureRanges_data() { kvtest::addDbKinds(); }
    void figureRanges();
    void writesThroughViews_data() { kvtest::addDbKinds(); }
    void writesThroughViews();
    void followUpViewSums_data() { kvtest::addDbKinds(); }
    void followUpViewSums();

    // ---- versions and scratch tables ------------------------------------------------------
    void migrationKeepsRows_data() { kvtest::addDbKinds(); }
    void migrationKeepsRows();
    void satellitesMigrateToLineIds_data() { kvtest::addDbKinds(); }
    void satellitesMigrateToLineIds();
    void forgottenPagesMigrate_data() { kvtest::addDbKinds(); }
    void forgottenPagesMigrate();
    void commodityColumnMap_data() { kvtest::addDbKinds(); }
    void commodityColumnMap();
    void contactTelephonesMigrate_data() { kvtest::addDbKinds(); }
    void contactTelephonesMigrate();
    void pictureJoinIndexes_data() { kvtest::addDbKinds(); }
    void pictureJoinIndexes();
    void formDepartmentWidens_data() { kvtest::addDbKinds(); }
    void formDepartmentWidens();
    void refusesNewerDatabase_data() { kvtest::addDbKinds(); }
    void refusesNewerDatabase();
    void scratchTablesArePerSession_data() { kvtest::addDbKinds(); }
    void scratchTablesArePerSession();

    void passwordHash();
};

// Each text breaks one rule of the declaration language, in which columns are indented lines under
// their table and a view runs to its end line.
void TestSchema::declarationErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown type") << "table t\n  a money\n";
    QTest::newRow("unknown number kind") << "table t\n  a @nothing\n";
    QTest::newRow("column outside a table") << "  a integer\n";
    // Column names are compared without regard to case, so A repeats a.
    QTest::newRow("column twice") << "table t\n  a integer\n  A text\n";
    QTest::newRow("index of unknown column") << "table t\n  a integer\nindex t(b)\n";
    QTest::newRow("view without end") << "view v\n  select 1\n";
    // A view that writes to a table needs a key to find the row by; the rest of this view, its end
    // line included, is in order.
    QTest::newRow("writable view without key") << "table t\n  a integer\nview v writes t\n  select a from t\nend\n";
    QTest::newRow("two autonumbers") << "table t\n  a autonumber\n  b autonumber\n";
    QTest::newRow("range of a text") << "table t\n  a text(5) min=0\n";
    QTest::newRow("range without a figure") << "table t\n  a double min=x\n";
    // An upper bound can't be declared as excluded. The ranges tried in figureRanges() accept
    // their upper limit as a value.
    QTest::newRow("upper bound excluded") << "table t\n  a double max>4\n";
}

void TestSchema::declarationErrors()
{
    QFETCH(QString, text);
    // A new Schema for every row, so that what one broken text left behind can't affect the next.
    Schema s;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, s.parse(text));
}

void TestSchema::keysFollowTheDeclaration()
{
    const Schema &s = Schema::business();
    // An autonumber beside a text key: the autonumber is the key, the text key unique.
    const Table *commodity = s.table(QStringLiteral("COMMODITY"));
    QVERIFY(commodity);
    QCOMPARE(commodity->primaryKey(), QStringList{QStringLiteral("id")});
    QCOMPARE(commodity->autoNumberColumn(), QStringLiteral("id"));
    // Asked for in capitals here and in small letters by the item row of
    // oneNumberHasOneWidth_data(): the lookup doesn't mind the case of a name. Though it is not
    // the key, the code stays unique, not null and blind to case.
    const Column *bianhao = commodity->column(QStringLiteral("BIANHAO"));
    QVERIFY(bianhao && bianhao->unique && bianhao->notNull && bianhao->nocase);
    QVERIFY(commodity->blobColumns().contains(QStringLiteral("photo")));
    // No key: a hidden surrogate.
    const Table *custmark = s.table(QStringLiteral("custmark"));
    // custmark declares no key and so gets the column kv_id. Old tables have to receive it as
    // well, see migrationKeepsRows().
    QVERIFY(custmark->hiddenKey);
    QCOMPARE(custmark->primaryKey(), QStringList{QStringLiteral("kv_id")});
    // A two-column key.
    QCOMPARE(s.table(QStringLiteral("yqrate"))->primaryKey(), (QStringList{QStringLiteral("nian"), QStringLiteral("yue")}));
    // Scratch tables are declared but not stored.
    QVERIFY(s.table(QStringLiteral("fee"))->scratch);
    // The quoted name with a bracket after it is how a CREATE TABLE for fee would begin;
    // statements that mention the name in another place don't match.
    for (const QString &ddl : s.ddl(1))
        QVERIFY2(!ddl.contains(QLatin1String("\"fee\" (")), qPrintable(ddl));
}

// Each row lists columns of different tables that hold the same kind of number. If one of them
// were narrower than the others, a number that fits its own table would be refused by the server
// when it is entered in another.
void TestSchema::oneNumberHasOneWidth_data()
{
    QTest::addColumn<QString>("columns"); // table.column pairs that hold the same number
    QTest::newRow("contract") << "contract.cntr_id cdetails.cntr_id jiagong.cntr_id ywtrace.cntr_id cdetails.wxht "
                                 "cdetails.ps_id details.order_id details.ps_id sfmx.cntr_id sfmx.wxht_id cost.cntr_id "
                                 "paymentapply.cntr_id warehouse.cntr_id warehouse.wxht sample.cntr_id agreement.cntr_id";
    QTest::newRow("invoice") << "document.invoice_id details.invoice_id sfmx.invoice_id cost.invoice_id cost.bianhao "
                                "warehouse.invoice_id sample.invoice_id hxdb.SYH midname.invoice_id fee.invoice_id";
    QTest::newRow("partner") << "customer.cust_id freight.cust_id agreement.cust_id complaint.supplier_id "
                                "details.supplier_id cdetails.supplier_id commodity.buyer_id custagent.shipagent_id "
                                "document.shipagent_id contactor.cust_id custbank.cust_id equipment.cust_id";
    QTest::newRow("item") << "commodity.bianhao photo.bianhao minqty.bianhao goods.bianhao pricelst.gsitem "
                             "cdetails.gsitem details.gsitem assort.gsitem astplan.gsitem whdetails.gsitem "
                             "othersupplier.gsitem sampledetails.gsitem";
    QTest::newRow("quotation") << "price.pricelist_id pricelst.pricelist_id pricephoto.pricelist_id sample.pricelist_id";
}

void TestSchema::oneNumberHasOneWidth()
{
    QFETCH(QString, columns);
    const Schema &s = Schema::business();
    // Not known yet: the first column of the row sets the width, and the rest are measured against
    // it.
    int width = -1;
    for (const QString &tc : columns.split(QLatin1Char(' '))) {
        // document.invoice_id splits at the dot into the table document and the column invoice_id.
        const Table *t = s.table(tc.section(QLatin1Char('.'), 0, 0));
        QVERIFY2(t, qPrintable(tc));
        const Column *c = t->column(tc.section(QLatin1Char('.'), 1));
        QVERIFY2(c, qPrintable(tc));
        // Equal width isn't enough: a join between a column that ignores case and one that doesn't
        // could miss matches.
        QVERIFY2(c->nocase, qPrintable(tc));
        if (width < 0)
            width = c->size;
        QVERIFY2(c->size == width, qPrintable(QStringLiteral("%1 is %2 wide, not %3").arg(tc).arg(c->size).arg(width)));
    }
    // Records of every kind are named in the attachments and assortments.
    QVERIFY(s.table(QStringLiteral("priceatch"))->column(QStringLiteral("pricelist_id"))->size >= width);
    // These two columns take numbers of several kinds, so they need to be at least as wide and not
    // equal. The check repeats for every row, and so for every kind.
    QVERIFY(s.table(QStringLiteral("assort"))->column(QStringLiteral("invoice_id"))->size >= width);
}

// The row name tells which dataset needs the columns. Where it has a dot, the part after it is the
// table, so a dataset that reads two tables gets two rows. A column renamed in the declaration
// makes its row fail until the readers and this list follow.
void TestSchema::datasetFieldsAreColumns_data()
{
    // The columns that datasets read by name, their links and their lookups.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fields");
    QTest::newRow("adodtstPermit") << "permit" << "person_id k_id item enter modify export price new scope scope1 category p_id";
    QTest::newRow("adodtstReference") << "reference" << "id person_id item category scope k_id p_id";
    QTest::newRow("adodtstPerson") << "person" << "person_id name depart_id zhiwu ypsp bCode sp bjsp xjsp ghsp jksp xssp wtsp fksp dzsp updt cksh ghsh jksh xssh wtsh caigou xiaoshou yingkui showjhamt mrtj dztj ywtj yxtj cptj updateprice custtj suptj cpcjtj";
    QTest::newRow("adodtstCurency") << "curency" << "curency name name_e HBXH rmbrate usdrate cyhb";
    QTest::newRow("adodtstStatename") << "statename" << "GJDM gjmc gjmc_e cybz";
    QTest::newRow("adodtstUnit") << "gunit" << "unit_e unit_c";
    QTest::newRow("adodtstPackage") << "package" << "package_e package_c";
    QTest::newRow("adoprice_unit") << "price_unit" << "punit_c punit_e";
    QTest::newRow("adodtstMaterial") << "material" << "item unit dm";
    QTest::newRow("adodtstColor") << "color" << "colorno color_c color_e";
    QTest::newRow("adodtstComCategory") << "commoditycategory" << "category parent item";
    QTest::newRow("adoZM") << "zm" << "zm sz";
    QTest::newRow("adoYqrate") << "yqrate" << "nian yue usd jpy eur hkd gbp aud";
    QTest::newRow("adodtstGoods") << "goods" << "bianhao xh dm supplier_id quantity unitprice";
    QTest::newRow("adoMainSupplier") << "othersupplier" << "bz supplier_id gsitem unitprice";
    QTest::newRow("adoComCat") << "commodity" << "bianhao category updatedate rmbprice usdprice buyer_id cust_id khItem gcItem 型号 中文报关品名 英文报关品名";
    QTest::newRow("adodtstCustomer1") << "customer" << "cust_id webadd customer brief state scope xifeng leixing fax tel email zip notes wdate salesman contactor msn skype mobile laiyuan address";
    QTest::newRow("adodtstActivity") << "activity" << "cust_id finish";
    QTest::newRow("adodtstCustbank") << "custbank" << "cust_id bank account";
    QTest::newRow("adoMark1") << "custmark" << "cust_id leibie xh description category";
    QTest::newRow("adodtstCustAgent") << "custagent" << "shipagent_id cust_id";
    QTest::newRow("adoCustPic") << "custpicture" << "cust_id custpic";
    QTest::newRow("adodtstPrice1") << "price" << "id pricelist_id comcategory company_id wdate cust_id salesman depart zt spr sprq zx zxsm expiry yccost yjusdrate yjamt inquiryfrom trace";
    QTest::newRow("adoHisPrice1.price") << "price" << "pricelist_id wdate salesman depart curency terms cust_id category";
    QTest::newRow("adoHisPrice1.pricelst") << "pricelst" << "pricelist_id mod unitprice unit description gsitem khitem id item packunit";
    QTest::newRow("adodtstPricePhoto") << "pricephoto" << "pricelist_id gsitem";
    QTest::newRow("adodtstSampleDetails") << "sampledetails" << "bianhao unit";
    QTest::newRow("adodtstDayang") << "dayang" << "gsitem bianhao";
    QTest::newRow("adodtstBeihuo.contract") << "contract" << "cntr_id cust_id sdate delivery curency company_id cntr_type wxht";
    QTest::newRow("adodtstBeihuo.cdetails") << "cdetails" << "cntr_id gsitem id khitem gcitem description quantity unit unitprice amount item xvhao wxht supplier_id yjcgdj taxrate packunit";
    QTest::newRow("adodtstAssort1") << "assort1" << "id colorno";
    QTest::newRow("adodtstJiagong") << "jiagong" << "cntr_id unit";
    QTest::newRow("adoCntrmark1") << "cntrmark" << "cntr_id leibie xh";
    QTest::newRow("adoGendan") << "priceatch" << "pricelist_id category cust_id subject filename wdate";
    QTest::newRow("adodtstCntrExecute.document") << "document" << "invoice_id shipment cust_id curency dealCountry payment tradeManner shipagent_id company_id";
    QTest::newRow("adodtstCntrExecute.details") << "details" << "order_id invoice_id description commodity gsitem quantity amount package punit supplier_id unit xvhao";
    QTest::newRow("adodtstCntrExecute1.warehouse") << "warehouse" << "cust_id wdate warehouse_id bianhao cntr_id wxht salesman depart";
    QTest::newRow("adodtstCntrExecute1.whdetails") << "whdetails" << "bianhao gsitem description quantity unit amount";
    QTest::newRow("adodtstPayment1") << "sfmx" << "wdate invoice_id wxht_id item descriptio curency amount id rate rmb1 addtaxno remark cust_id salesman depart commodity cntr_id";
    QTest::newRow("adodtstCost") << "cost" << "cust_id supply_id trust_id curency rmbrate usdfreight usdinsur rmbusdrate yfdw1 yfdw2 yfdw3";
    QTest::newRow("adodtstPaymentApply") << "paymentapply" << "cust_id";
    QTest::newRow("adodtstHxdb") << "hxdb" << "HBXH GJDM MYFSDM SHFSDM HGFXRQ";
    QTest::newRow("adodtstPay") << "pay" << "SHFSDM SHFSMC SHFSMC_E";
    QTest::newRow("adodtstTrade") << "trade" << "MYFSDM MYFSMC";
    QTest::newRow("adodtstFax1") << "fax" << "id wdate ref company_id salesman depart topic attn cust_id";
    QTest::newRow("adodtstFaxImage") << "faximage" << "bianhao category rtf";
    QTest::newRow("adodtstTask") << "task" << "cust_id salesman";
    QTest::newRow("adodtstFreight") << "freight" << "cust_id";
    QTest::newRow("adodtstMidname") << "midname" << "invoice_id";
    QTest::newRow("adodtstCompany") << "company" << "company_id name_c name_e addr_e addr_c fax tel email brief";
    QTest::newRow("adodtstReport") << "report" << "item reportname quanda taoda qiyong choice fujian";
    QTest::newRow("adodtstCol") << "col" << "colname xianshi";
    QTest::newRow("adoComExcel") << "excel" << "id cname lihao";
    QTest::newRow("custexcel") << "custexcel" << "id cname lihao";
    QTest::newRow("adoQryTreeView") << "treeview" << "item nodeid p_id nodelevel xh";
    QTest::newRow("adodtstYuqi") << "yuqi" << "ThisYear bianma guanlian feerate mrts picw pich chyue addtax";
    QTest::newRow("adodtstMimaSet") << "mimaset" << "s1 s2 ck1 ck2";
    QTest::newRow("adodtstMima") << "mima" << "id digit zimu";
}

void TestSchema::datasetFieldsAreColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, fields);
    const Table *t = Schema::business().table(table);
    QVERIFY2(t, qPrintable(table));
    // Stops at the first missing column and names it as table.column.
    for (const QString &f : fields.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QVERIFY2(t->column(f), qPrintable(table + QLatin1Char('.') + f));
}

// Compares the created database with the declaration: tables by their full list of columns, views
// by the fact that they can be read. Scratch tables are the exception and have to be absent.
void TestSchema::createsEveryTableAndView()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // A new database starts at the current version, so a later ensureSchema() has nothing to
    // migrate.
    QCOMPARE(storedVersion(db), currentVersion());
    const Schema &s = Schema::business();
    for (const Table &t : s.tables()) {
        const QStringList have = fieldsOf(db, t.name);
        if (t.scratch) {
            QVERIFY2(have.isEmpty(), qPrintable(t.name + QStringLiteral(" is per session only")));
            continue;
        }
        QStringList want;
        for (const Column &c : t.columns)
            want.append(c.name.toLower());
        // Order and number count as well as the names. The hidden kv_id is part of t.columns, so
        // it is expected in the database too.
        QCOMPARE(have, want);
    }
    for (const View &v : s.views())
        QVERIFY2(!fieldsOf(db, v.name).isEmpty(), qPrintable(v.name));
    // The views show what their readers name.
    const QStringList sample = fieldsOf(db, QStringLiteral("vw_sample"));
    // An exact count: a column added to vw_sample or dropped from it has to be followed here.
    QCOMPARE(sample.size(), 31);
    const QStringList taxsb = fieldsOf(db, QStringLiteral("vw_taxsb"));
    // A minimum and not the full list: further columns in the view don't fail the test, a missing
    // one does.
    for (const char *f : {"invoicedate", "invoice_id", "kh_id", "shipment", "salesman", "depart", "kgprice", "jinhuono",
                          "quantity", "supplier_id", "gsitem", "ps_id", "amt", "order_id", "description", "unit", "net",
                          "开票中文品名", "中文单位", "kprq", "tzkprq", "开票数量", "xvhao", "item", "taxrate", "taxinvoice",
                          "taxinvcode", "process", "fileno", "customno", "checkout", "hscode", "ckamt", "cntr_id",
                          "cust_id", "wxht", "id", "合同数量", "unitprice", "djrmb", "ghcurency", "addtaxrate",
                          "taxinvitemno", "usdfobamt", "supplier"})
        QVERIFY2(taxsb.contains(QString::fromUtf8(f)), f);
    const QStringList ywtrace = fieldsOf(db, QStringLiteral("vw_ywtrace"));
    // The view must pass on the columns of ywtrace, so one added to the table is expected in the
    // view as well. kv_id is left out because it is the hidden key and no figure that a reader
    // asks for.
    for (const Column &c : s.table(QStringLiteral("ywtrace"))->columns)
        if (c.name != QLatin1String("kv_id"))
            QVERIFY2(ywtrace.contains(c.name.toLower()), qPrintable(c.name));
    for (const char *f : {"sdate", "salesman", "depart", "cust_id", "delivery", "curency", "shipment", "出口合同",
                          "合同金额", "采购金额", "出货金额", "采购合同金额", "destcountry", "checkout", "supplier_id"})
        QVERIFY2(ywtrace.contains(QString::fromUtf8(f)), f);

    // Yes/no columns are never empty: a row written without them reads false.
    QVERIFY(run(db, QStringLiteral("INSERT INTO activity (cust_id) VALUES ('C1')")));
    // The row is found only if finish really holds false: a null would compare as unknown and the
    // count would be 0.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM activity WHERE finish = :f"), {{QStringLiteral("f"), false}}).toInt(), 1);
    // A width is enforced where the server can enforce it; quantities take 32-bit values.
    if (db.isServer())
        QVERIFY(!db.exec(QStringLiteral("INSERT INTO customer (cust_id) VALUES (:c)"), {{QStringLiteral("c"), QString(51, QLatin1Char('X'))}}));
    // Both values are past the 32767 of a 16-bit column, and 40000 + 70000 = 110000 shows that
    // neither was cut.
    QVERIFY(run(db, QStringLiteral("INSERT INTO assort (id, s1, packnum) VALUES (1, 40000, 70000)")));
    QCOMPARE(one(db, QStringLiteral("SELECT s1 + packnum FROM assort")).toInt(), 110000);
}

// Writes a code in one case and looks it up in another. The columns themselves have to ignore
// case, as the statements here use no upper() or lower().
void TestSchema::codesCompareIgnoringCase()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    QVERIFY(run(db, QStringLiteral("INSERT INTO customer (cust_id, brief) VALUES (:c, :b)"),
                {{QStringLiteral("c"), QStringLiteral("Abc01")}, {QStringLiteral("b"), QStringLiteral("甲")}}));
    QVERIFY(run(db, QStringLiteral("INSERT INTO contract (cntr_id, cust_id) VALUES ('HT-1', 'ABC01')")));
    QCOMPARE(one(db, QStringLiteral("SELECT brief FROM customer WHERE cust_id = :c"), {{QStringLiteral("c"), QStringLiteral("aBC01")}}).toString(),
             QStringLiteral("甲"));
    // Two matches at once: ht-1 finds HT-1 in the condition, and ABC01 of the contract meets Abc01
    // of the customer in the join.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM contract a JOIN customer b ON a.cust_id = b.cust_id WHERE a.cntr_id = :k"),
                 {{QStringLiteral("k"), QStringLiteral("ht-1")}}).toInt(), 1);
    // The business key is unique without regard to case.
    QVERIFY(!db.exec(QStringLiteral("INSERT INTO customer (cust_id) VALUES ('ABC01')")));
    QVERIFY(!db.exec(QStringLiteral("INSERT INTO contract (cntr_id) VALUES ('ht-1')")));
}

// Fixes what a new database holds before any data is entered. A change to the default rows has to
// be followed in these counts.
void TestSchema::defaultRows()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    struct Count { const char *sql; int n; };
    // The zm row checks the numbering of letters: A is 1, Z 26, AA 27 and IV 9 * 26 + 22 = 256.
    // The permit row asks for five rights at once, so it reaches the size of defaultPermits() only
    // if no row lacks one of them. The join of person and depart shows that the one person's
    // department exists.
    const Count counts[] = {
        {"SELECT count(*) FROM person WHERE zhiwu = '系统管理员'", 1},
        {"SELECT count(*) FROM depart", 1},
        {"SELECT count(*) FROM person a JOIN depart b ON a.depart_id = b.depart_id", 1},
        {"SELECT count(*) FROM yuqi", 1},
        {"SELECT count(*) FROM company", 1},
        {"SELECT count(*) FROM mimaset", 1},
        {"SELECT count(*) FROM price_unit", 7},
        {"SELECT count(*) FROM bianma", 12},
        {"SELECT count(*) FROM curency WHERE cyhb = '常用' AND curency IN ('USD', 'RMB') AND usdrate > 0 AND rmbrate > 0", 2},
        {"SELECT count(*) FROM report WHERE qiyong = :t", 34},
        {"SELECT count(*) FROM excel", 24},
        {"SELECT count(*) FROM custexcel", 27},
        {"SELECT count(*) FROM reference WHERE person_id = '001'", 42},
        {"SELECT count(*) FROM permit WHERE person_id = '001' AND enter = :t AND modify = :t AND export = :t AND price = :t AND new = :t", int(seed::defaultPermits().size())},
        {"SELECT count(*) FROM zm WHERE (zm = 'A' AND sz = 1) OR (zm = 'Z' AND sz = 26) OR (zm = 'AA' AND sz = 27) OR (zm = 'IV' AND sz = 256)", 4},
    };
    // The value t is bound for every query, also for those whose text has no :t, so Db has to
    // accept a name that isn't used.
    for (const Count &c : counts)
        QVERIFY2(one(db, QString::fromUtf8(c.sql), {{QStringLiteral("t"), true}}).toInt() == c.n, c.sql);
    // The number of rows in these lists isn't fixed here, just that there are some.
    for (const char *t : {"gunit", "package", "statename", "mima", "treeview"})
        QVERIFY2(one(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))).toInt() > 0, t);
    // The numbering rules and the year that they count in.
    for (const char *rule : {"商品资料编码规则", "报价单编码规则", "询价单编码规则", "出口合同编码规则", "购货合同编码规则",
                             "进口合同编码规则", "销售合同编码规则", "协议书编码规则", "加工合同编码规则",
                             "外销发票编码规则", "传真编码规则", "用款单编码规则"})
        QVERIFY2(one(db, QStringLiteral("SELECT count(*) FROM bianma WHERE item = :i AND part2 IN ('年月日', '年月', '年', '业务员')"),
                     {{QStringLiteral("i"), QString::fromUtf8(rule)}}).toInt() == 1, rule);
    // The year comes from the clock when the database is created; a fixed year among the default
    // rows would fail here.
    QCOMPARE(one(db, QStringLiteral("SELECT ThisYear FROM yuqi")).toInt(), QDate::currentDate().year());
    QVERIFY(one(db, QStringLiteral("SELECT mrts FROM yuqi")).toDouble() > 0);
    // One check for both sizes: a 0 or a null in either of them makes the product fail.
    QVERIFY(one(db, QStringLiteral("SELECT picw * pich FROM yuqi")).toInt() > 0);
    // Scopes left unset on the group rows, as the rights check expects.
    QVERIFY(one(db, QStringLiteral("SELECT scope FROM permit WHERE person_id = '001' AND item = '我的合同'")).isNull());
    // The row of a single page does carry a scope, here 全部 in scope1.
    QCOMPARE(one(db, QStringLiteral("SELECT scope1 FROM permit WHERE person_id = '001' AND item = '出口合同'")).toString(), QStringLiteral("全部"));
    // Granting again changes nothing.
    DbError err;
    QVERIFY(seed::grantDefaultRights(db, QStringLiteral("001"), &err));
    // Counts the permits of all persons: the total is still one set, so the second grant added no
    // duplicates.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit")).toInt(), int(seed::defaultPermits().size()));
}

// Collects the captions of the treeview table and of the list below, and wants one permit row with
// enter for each. A caption spelled differently in the tree and in the permits would close a page
// even to the administrator.
void TestSchema::adminEntersEveryNavigationItem()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // The item that the rights check asks for a tree caption.
    const QMap<QString, QString> checkedAs{{QStringLiteral("客户信息"), QStringLiteral("客户")},
                                           {QStringLiteral("供应商信息"), QStringLiteral("供货商")},
                                           {QStringLiteral("服务商信息"), QStringLiteral("服务商")}};
    QStringList items;
    auto q = db.exec(QStringLiteral("SELECT item FROM treeview ORDER BY xh"));
    QVERIFY(q);
    while (q->next())
        items.append(q->value(0).toString());
    // Ends the open query before the next ones start, as the connection is used for one query at a
    // time.
    q.reset();
    // The pages that the dispatch checks by caption.
    items += QString::fromUtf8("寄样商品列表 样品跟踪汇总 报价商品列表 出运商品列表 出口合同商品列表 购货合同商品列表 报价单 询价单 "
                               "客户 供货商 服务商 寄样管理 出口合同 购货合同 进口合同 销售合同 代理协议 进项申报明细 出口申报明细 "
                               "退税申报明细总览 业务跟单 委托加工合同 已托运单证 已结汇单证 成本测算 进出仓单 综合统计 业务汇总 "
                               "收付款登记 传真 用款单 备忘录 业务进程 出运汇总 订单汇总 交货管理 索赔汇总 验货汇总 跟单汇总 "
                               "应付货款 应收外汇 应付运保费 出口退税金额 验货商品列表 业务分析 商品资料 核销单管理")
                 .split(QLatin1Char(' '));
    // Keeps the loop from running over a short list and passing with little checked.
    QVERIFY(items.size() > 50);
    for (const QString &item : std::as_const(items)) {
        // Three captions are checked under another name, such as 客户信息 as 客户; the others stand for
        // themselves.
        const QString permitItem = checkedAs.value(item, item);
        // Exactly one: a missing permit fails, and so does a second row for the same item.
        QVERIFY2(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :p AND item = :i AND enter = :t"),
                     {{QStringLiteral("p"), QString::fromLatin1(seed::kAdminId)}, {QStringLiteral("i"), permitItem}, {QStringLiteral("t"), true}})
                         .toInt() == 1,
                 qPrintable(item));
    }
    // Every group of the tree has leaves: rows under its node id (read first: one query at a time).
    QList<QPair<int, QString>> groups;
    // Levels 1 and 3 are the groups. Their node id is what the permit rows of their pages hold in
    // p_id.
    auto g = db.exec(QStringLiteral("SELECT nodeid, item FROM treeview WHERE nodelevel IN (1, 3)"));
    QVERIFY(g);
    while (g->next())
        groups.append({g->value(0).toInt(), g->value(1).toString()});
    g.reset();
    // Keeps the loop below from passing on an empty or shortened result.
    QVERIFY(groups.size() >= 9);
    for (const auto &[node, item] : std::as_const(groups)) {
        if (item == QStringLiteral("核销单管理") || item == QStringLiteral("客户关系管理"))
            continue; // their leaves are added in memory / are subgroups
        if (item == QStringLiteral("出口退税管理"))
            continue; // never shown: its pages sit under 应收应付管理
        // No person is named in the condition; in a new database the permits are the
        // administrator's.
        QVERIFY2(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE p_id = :n"), {{QStringLiteral("n"), node}}).toInt() > 0,
                 qPrintable(item));
    }
}

// Follows the administrator's password through both ways of setting it: given when the database is
// created, and set later with setPassword() on a database created without one.
void TestSchema::adminPassword()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw, QStringLiteral("Geheim-123"));
    QVERIFY(!seed::adminNeedsPassword(db));
    const QString stored = one(db, QStringLiteral("SELECT pwhash FROM person WHERE person_id = '001'")).toString();
    QVERIFY(!stored.contains(QLatin1String("Geheim-123")));
    QVERIFY(password::verify(stored, QStringLiteral("Geheim-123")));
    // Passwords keep their case, unlike the codes in codesCompareIgnoringCase().
    QVERIFY(!password::verify(stored, QStringLiteral("geheim-123")));
    // The hash lives in pwhash; the column password has to stay empty.
    QVERIFY(one(db, QStringLiteral("SELECT password FROM person WHERE person_id = '001'")).toString().isEmpty());

    // Without a password the start-up must ask for one; the new one is stored hashed.
    QString why;
    // A second, empty database is needed, since the first has its schema and its password already.
    auto other = kvtest::dbForRow(&why);
    QVERIFY(other);
    // Has to come before createdDb(), so that a password left in the environment plays no part
    // when none is passed. The variable stays unset for the rest of the run.
    qunsetenv("KORVALIS_ADMIN_PASSWORD");
    const Db db2 = createdDb(other);
    QVERIFY(seed::adminNeedsPassword(db2));
    DbError err;
    // An empty password is refused, and the reason is reported in err.
    QVERIFY(!seed::setPassword(db2, QStringLiteral("001"), QString(), &err));
    QVERIFY(err.isSet());
    QVERIFY(seed::setPassword(db2, QStringLiteral("001"), QStringLiteral("neu"), &err));
    QVERIFY(password::verify(one(db2, QStringLiteral("SELECT pwhash FROM person WHERE person_id = '001'")).toString(), QStringLiteral("neu")));
    // There is no person 999. A change that reaches no row must count as a failure and not as a
    // success with nothing done.
    QVERIFY(!seed::setPassword(db2, QStringLiteral("999"), QStringLiteral("x"), &err));
}

// Uses views as the target of INSERT, UPDATE and DELETE and reads the base tables afterwards,
// which proves that the change arrived there.
void TestSchema::writesThroughViews()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // Samples: insert, update and delete through the view.
    QVERIFY(run(db, QStringLiteral("INSERT INTO vw_sample (bianhao, cust_id, wdate, zt) VALUES (:b, 'C1', :d, '未审批')"),
                {{QStringLiteral("b"), QStringLiteral("YP-1")}, {QStringLiteral("d"), QDate(2024, 3, 7)}}));
    QCOMPARE(one(db, QStringLiteral("SELECT zt FROM sample WHERE bianhao = 'YP-1'")).toString(), QStringLiteral("未审批"));
    // The insert through the view gives no id; the row has to get one all the same.
    QVERIFY(one(db, QStringLiteral("SELECT id FROM sample WHERE bianhao = 'YP-1'")).toInt() > 0);
    // The key is yp-1 here and YP-1 in the row: codes compare without case through the view as
    // they do in the tables.
    QVERIFY(run(db, QStringLiteral("UPDATE vw_sample SET zt = '已审批', spr = 'admin' WHERE bianhao = 'yp-1'")));
    QCOMPARE(one(db, QStringLiteral("SELECT spr FROM sample WHERE bianhao = 'YP-1'")).toString(), QStringLiteral("admin"));
    QVERIFY(run(db, QStringLiteral("DELETE FROM vw_sample WHERE bianhao = 'YP-1'")));
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM sample")).toInt(), 0);

    // Tax refund: the VAT-invoice columns land in the shipping line.
    QVERIFY(run(db, QStringLiteral("INSERT INTO document (invoice_id, cust_id) VALUES ('FP1', 'C1')")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO details (invoice_id, gsitem, quantity) VALUES ('FP1', 'G1', 5)")));
    // One shipping line under one document gives one row of the view.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM vw_taxsb")).toInt(), 1);
    // The row is found by its invoice number, and the two columns written belong to details, so
    // the view has to pass them on to that table.
    QVERIFY(run(db, QStringLiteral("UPDATE vw_taxsb SET taxinvoice = :t, kprq = :d WHERE invoice_id = 'FP1'"),
                {{QStringLiteral("t"), QStringLiteral("No.778")}, {QStringLiteral("d"), QDate(2024, 5, 2)}}));
    QCOMPARE(one(db, QStringLiteral("SELECT taxinvoice FROM details WHERE invoice_id = 'FP1'")).toString(), QStringLiteral("No.778"));
    // A date may come back with a time behind it, so just the first ten characters are compared.
    QCOMPARE(one(db, QStringLiteral("SELECT kprq FROM details")).toString().left(10), QStringLiteral("2024-05-02"));
}

// The figures of contract and shipping lines and headers hold what their meaning gives: set
// from anywhere, a figure outside its column's range is refused with the field's caption and
// its range, and the field keeps its value; one that gets past (set quietly) is refused by the
// save, and nothing is written.
void TestSchema::figureRanges()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // The value is a QVariant so that numbers and texts can both be tried. taken is the expected
    // answer of setValue(), and words is read for refused rows only.
    struct Case {
        const char *table, *field;
        QVariant value;
        bool taken;
        const char *words; // the range in the message when refused
    };
    // Many rows sit on an edge: taxrate takes 1000 and refuses 1000.5, prcsize takes 4 and refuses
    // 5, quantity takes 0 and refuses -0.01. The 1e308 shows that a quantity has a lower limit and
    // no practical upper one.
    const Case cases[] = {
        {"cdetails", "quantity", -5, false, "不能小于 0"},
        {"cdetails", "quantity", QStringLiteral("-0.01"), false, "不能小于 0"},
        {"cdetails", "quantity", 0, true, ""},
        {"cdetails", "quantity", 1e308, true, ""},
        {"cdetails", "unitprice", -3.5, false, "不能小于 0"},
        {"cdetails", "taxrate", 1000, true, ""},
        {"cdetails", "taxrate", 1000.5, false, "应在 -100 到 1000 之间"},
        {"cdetails", "taxrate", -100, true, ""},
        {"cdetails", "amount", -7, true, ""}, // worked out from the line, no range of its own
        {"contract", "prcsize", -3, false, "应在 0 到 4 之间"},
        {"contract", "prcsize", 4, true, ""},
        {"contract", "prcsize", 5, false, "应在 0 到 4 之间"},
        {"contract", "commission", -50, false, "不能小于 0"},
        {"contract", "freight", -1e308, false, "不能小于 0"},
        {"document", "commission", -50, false, "不能小于 0"},
        {"document", "prcsize", QStringLiteral("2"), true, ""},
        {"document", "扣减费用", -20, true, ""}, // a deduction may be negative
        {"details", "quantity", -1, false, "不能小于 0"},
        {"details", "grsctn", -0.5, false, "不能小于 0"},
        {"price", "commission", -1, false, "不能小于 0"},
        {"price", "prcsize", 5, false, "应在 0 到 4 之间"},
        {"pricelst", "unitprice", -0.5, false, "不能小于 0"},
        {"pricelst", "MOD", 0, true, ""},
        {"pricelst", "addtaxrate", -101, false, "应在 -100 到 1000 之间"},
        {"sample", "postfee_s", -10, false, "不能小于 0"},
        {"sampledetails", "quantity", -2, false, "不能小于 0"},
        {"whdetails", "unitprice", -23.4, false, "不能小于 0"},
        {"whdetails", "taxrate", 13, true, ""},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table), field = QString::fromUtf8(c.field);
        // A new dataset for every case, so no value, caption or error is left over from the one
        // before.
        Dataset ds(db);
        // Brings the columns and no rows, so the row added by append() is the sole one in the
        // dataset.
        ds.setSql(QStringLiteral("select * from %1 where 1=0").arg(table));
        // Changes stay in memory until updateBatch(), so the test can look at the field first and
        // try the save afterwards.
        ds.setBatch(true);
        QVERIFY(ds.open());
        // The caption is unlike any column name. Finding it in the message proves that the message
        // names the field by its caption.
        ds.setFieldCaption(field, QStringLiteral("字段甲"));
        ds.append();
        const bool taken = ds.setValue(field, c.value);
        QVERIFY2(taken == c.taken, qPrintable(table + QLatin1Char('.') + field + QLatin1Char(' ') + c.value.toString()));
        if (taken) {
            // A text is read back as a number too: the 2 given as text for prcsize comes out as
            // 2.0.
            QCOMPARE(ds.num(field), c.value.toDouble());
            continue;
        }
        // The new row had no value here, so after the refusal the field must still be null and
        // hold neither the bad figure nor a corrected one.
        QVERIFY(ds.isNull(field));
        const QString message = ds.lastError().message;
        QVERIFY2(message.contains(QStringLiteral("字段甲")) && message.contains(QString::fromUtf8(c.words)), qPrintable(message));
        // Set quietly it gets into the row, but the save refuses it and writes nothing.
        ds.setCalc(field, c.value);
        DbError err;
        // The second barrier: setCalc() let the value in without the range check, so the save has
        // to check the row again before anything reaches the table.
        QVERIFY(!ds.updateBatch(&err));
        QVERIFY2(err.message.contains(QString::fromUtf8(c.words)), qPrintable(err.message));
        // The table was empty at the start, and accepted values are not saved by this test, so 0
        // means that the refused row wasn't written.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 0);
    }
}

// One export contract with a purchase contract, a line, a shipment and a follow-up row: few enough
// to work out each sum of vw_ywtrace by hand.
void TestSchema::followUpViewSums()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    QVERIFY(run(db, QStringLiteral("INSERT INTO contract (cntr_id, cntr_type, amount) VALUES ('CK1', '出口合同', 1000)")));
    // Linked to the export contract through wxht, written in small letters so that the link has to
    // ignore case.
    QVERIFY(run(db, QStringLiteral("INSERT INTO contract (cntr_id, cntr_type, amount, wxht) VALUES ('GH1', '购货合同', 400, 'ck1')")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO cdetails (cntr_id, gsitem, quantity, gcprice) VALUES ('CK1', 'G1', 10, 30)")));
    // The shipping line below points back to this id through xvhao, which ties the shipped
    // quantity to the purchase price of the contract line.
    const int line = one(db, QStringLiteral("SELECT id FROM cdetails")).toInt();
    QVERIFY(run(db, QStringLiteral("INSERT INTO document (invoice_id, destCountry) VALUES ('FP1', 'GERMANY')")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO details (invoice_id, order_id, xvhao, quantity, amount) VALUES ('FP1', 'CK1', :x, 4, 250)"),
                {{QStringLiteral("x"), line}}));
    QVERIFY(run(db, QStringLiteral("INSERT INTO ywtrace (cntr_id, ssdj) VALUES ('CK1', 100)")));
    auto q = db.exec(QStringLiteral("SELECT * FROM vw_ywtrace"));
    QVERIFY(q && q->next());
    const QSqlRecord r = q->record();
    QCOMPARE(r.value(QStringLiteral("出口合同")).toString(), QStringLiteral("CK1"));
    QCOMPARE(r.value(QStringLiteral("合同金额")).toDouble(), 1000.0);
    QCOMPARE(r.value(QStringLiteral("出货金额")).toDouble(), 250.0);
    // 4 pieces shipped * gcprice 30 = 120; the 10 pieces ordered would give 300.
    QCOMPARE(r.value(QStringLiteral("采购金额")).toDouble(), 120.0);
    // The amount of GH1, found through its wxht and independent of how much has been shipped.
    QCOMPARE(r.value(QStringLiteral("采购合同金额")).toDouble(), 400.0);
    QCOMPARE(r.value(QStringLiteral("ssdj")).toDouble(), 100.0);
    // Comes from the document of the shipment; the contract was entered without a country.
    QCOMPARE(r.value(QStringLiteral("destcountry")).toString(), QStringLiteral("GERMANY"));
    QVERIFY(!q->next()); // purchase contracts are no rows of their own
}

// Turns a current database into an older one by hand and migrates it: the rows must survive, and
// the column, table, key and views that were removed must come back.
void TestSchema::migrationKeepsRows()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    QVERIFY(run(db, QStringLiteral("INSERT INTO customer (cust_id, brief, state_c) VALUES ('C1', '甲', '德国')")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO custmark (cust_id, leibie, xh) VALUES ('C1', 1, '1')")));
    // An older database: a column and a table missing, a table without its surrogate key,
    // no views, an older version.
    for (const View &v : Schema::business().views())
        for (const QString &s : Schema::business().dropViewDdl(db.kind(), v))
            QVERIFY(ddl(db, s));
    // The views had to go first, because PostgreSQL refuses to drop a column or table that a view
    // still uses.
    QVERIFY(ddl(db, QStringLiteral("ALTER TABLE customer DROP COLUMN state_c")));
    QVERIFY(ddl(db, QStringLiteral("DROP TABLE task")));
    // CREATE TABLE AS copies the three named columns with their rows, but no key and no kv_id.
    // Renamed back, the table looks as it did before it had the hidden key.
    QVERIFY(ddl(db, QStringLiteral("CREATE TABLE old_mark AS SELECT cust_id, leibie, xh FROM custmark")));
    QVERIFY(ddl(db, QStringLiteral("DROP TABLE custmark")));
    QVERIFY(ddl(db, QStringLiteral("ALTER TABLE old_mark RENAME TO custmark")));
    QVERIFY(run(db, QStringLiteral("UPDATE kv_schema SET version = 0")));
    QCOMPARE(storedVersion(db), 0);

    DbError err;
    QVERIFY2(ensureSchema(db, &err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
    QCOMPARE(storedVersion(db), currentVersion());
    QCOMPARE(one(db, QStringLiteral("SELECT brief FROM customer WHERE cust_id = 'c1'")).toString(), QStringLiteral("甲"));
    // The column is back, but its 德国 went with the DROP, so the old row reads null.
    QVERIFY(one(db, QStringLiteral("SELECT state_c FROM customer")).isNull());
    QVERIFY(fieldsOf(db, QStringLiteral("task")).contains(QStringLiteral("sound")));
    // The old row has been given a kv_id as well, and its xh is intact.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM custmark WHERE kv_id IS NOT NULL AND xh = '1'")).toInt(), 1);
    // No kv_id is passed: the restored key must number new rows by itself.
    QVERIFY(run(db, QStringLiteral("INSERT INTO custmark (cust_id, leibie) VALUES ('C1', 2)")));
    // DISTINCT skips nulls, so 2 means that both rows have an id and that the new one doesn't
    // repeat the old.
    QCOMPARE(one(db, QStringLiteral("SELECT count(DISTINCT kv_id) FROM custmark")).toInt(), 2);
    // Reading the view proves that it was created again; the count is 0 because no sample was
    // entered.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM vw_sample")).toInt(), 0);
    // The default rights are there once, neither lost nor granted a second time.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit")).toInt(), int(seed::defaultPermits().size()));
    // A current database is left as it is.
    QVERIFY(ensureSchema(db, &err));
}

// Delivery rows and assortment plans of a version-1 file, found by contract and item, come
// to belong to the first line of that item.
void TestSchema::satellitesMigrateToLineIds()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // The index goes before the column, because SQLite refuses to drop a column that an index
    // uses.
    for (const char *table : {"cntrdelivery", "astplan"}) {
        QVERIFY(ddl(db, QStringLiteral("DROP INDEX ix_%1_line_id").arg(QLatin1String(table))));
        QVERIFY(ddl(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN line_id").arg(QLatin1String(table))));
    }
    QVERIFY(run(db, QStringLiteral("UPDATE kv_schema SET version = 1")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO cdetails (cntr_id, gsitem, item) VALUES ('EX1', 'G1', 1), ('EX1', 'G1', 2), ('EX1', 'G2', 3)")));
    // The first row is written g1 against G1 in the contract; the second names an item that the
    // contract doesn't have.
    QVERIFY(run(db, QStringLiteral("INSERT INTO cntrdelivery (cntr_id, gsitem, quantity) VALUES ('EX1', 'g1', 10), ('EX1', 'G9', 5)")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO astplan (cntr_id, gsitem, astname, quantity) VALUES ('EX1', 'G2', 'RED', 4)")));

    DbError err;
    QVERIFY2(ensureSchema(db, &err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
    QCOMPARE(storedVersion(db), currentVersion());
    // The database gives out the ids, so they are looked up by line number and not assumed to be 1
    // and 3.
    const int first = one(db, QStringLiteral("SELECT id FROM cdetails WHERE item = 1")).toInt();
    const int third = one(db, QStringLiteral("SELECT id FROM cdetails WHERE item = 3")).toInt();
    // The delivery rows are told apart by their quantity, 10 and 5, since line_id is what is being
    // tested.
    QCOMPARE(one(db, QStringLiteral("SELECT line_id FROM cntrdelivery WHERE quantity = 10")).toInt(), first);
    QVERIFY(one(db, QStringLiteral("SELECT line_id FROM cntrdelivery WHERE quantity = 5")).isNull()); // no such line
    QCOMPARE(one(db, QStringLiteral("SELECT line_id FROM astplan")).toInt(), third);
    QCOMPARE(one(db, QStringLiteral("SELECT quantity FROM cntrdelivery WHERE line_id = :l"), {{QStringLiteral("l"), first}}).toDouble(), 10.0);
}

// A version-3 file: the tax pages under the hidden tax group, no follow-up page, no flag for
// a password to be changed. The migration moves the tax pages under 应收应付管理 and gives
// every holder of 出货管理 the follow-up page with that group's rights.
void TestSchema::forgottenPagesMigrate()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // Puts the four tax pages, 471 to 474, back under the hidden group 470 with their former
    // category.
    QVERIFY(run(db, QStringLiteral("UPDATE permit SET p_id = 470, category = '退税' WHERE k_id IN (471, 472, 473, 474)")));
    QVERIFY(run(db, QStringLiteral("DELETE FROM permit WHERE k_id = 410")));
    // A second person, with narrower rights than the administrator, to see whose rights the new
    // page takes.
    QVERIFY(run(db, QStringLiteral("INSERT INTO person (person_id, name) VALUES ('002', 'B')")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO permit (person_id, item, k_id, p_id, category, enter, new, modify, export, price, scope)"
                                   " VALUES ('002', :g, 35, 1, :c, :t, :f, :f, :t, :f, :s)"),
                {{QStringLiteral("g"), QStringLiteral("出货管理")}, {QStringLiteral("c"), QStringLiteral("出运")},
                 {QStringLiteral("t"), true}, {QStringLiteral("f"), false}, {QStringLiteral("s"), QStringLiteral("本人")}}));
    // The current schema has this column and the old one did not, so the migration has to add it.
    QVERIFY(ddl(db, QStringLiteral("ALTER TABLE person DROP COLUMN mustchange")));
    QVERIFY(run(db, QStringLiteral("UPDATE kv_schema SET version = 3")));

    DbError err;
    QVERIFY2(ensureSchema(db, &err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE p_id = 470")).toInt(), 0);
    // Four rows, one per page: person 002 holds no tax page and must not be given one by the move.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM permit WHERE p_id = 42 AND category = :c AND k_id IN (471, 472, 473, 474)"),
                 {{QStringLiteral("c"), QStringLiteral("应收应付")}}).toInt(), 4);
    // The column name is put into the text because a bound value can't stand for a name; person
    // and item are bound as usual. The p_id of 35 makes sure that the page sits under 出货管理.
    const auto follow = [&](const char *person, const char *column) {
        return one(db, QStringLiteral("SELECT %1 FROM permit WHERE person_id = :p AND item = :i AND p_id = 35").arg(QLatin1String(column)),
                   {{QStringLiteral("p"), QLatin1String(person)}, {QStringLiteral("i"), QStringLiteral("业务跟单")}});
    };
    QVERIFY(follow("001", "enter").toBool());
    QVERIFY(follow("001", "modify").toBool());
    QVERIFY(follow("002", "enter").toBool());
    // False as in the group row of 002. Granting full rights, or those of the administrator, would
    // show here.
    QVERIFY(!follow("002", "modify").toBool());
    QCOMPARE(follow("002", "scope").toString(), QStringLiteral("本人"));
    // A person from before the migration must not be marked as having to change the password.
    QVERIFY(!one(db, QStringLiteral("SELECT mustchange FROM person WHERE person_id = '001'")).toBool());
}

// The commodity import's column map: 32 rows in a new database, and added to a version-2
// database that lacks the table; field 20 is the update date.
void TestSchema::commodityColumnMap()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // Used on the new database and again on the migrated one, so both have to end with the same
    // map. A QCOMPARE that fails in here marks the test as failed and leaves the lambda, not the
    // test function.
    auto check = [&] {
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM comexcel")).toInt(), 32);
        QCOMPARE(one(db, QStringLiteral("SELECT cname FROM comexcel ORDER BY id")).toString(), QStringLiteral("公司货号"));
        // No row has a lihao yet; null and empty text both count as unset.
        QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM comexcel WHERE lihao IS NOT NULL AND lihao <> ''")).toInt(), 0);
        // Counts the ids at or below a row's own: the row that gets 20 is the twentieth in order,
        // even if the ids have gaps or don't start at 1.
        const QVariant twentieth = one(db, QStringLiteral("SELECT cname FROM comexcel a WHERE"
                                                           " (SELECT count(*) FROM comexcel b WHERE b.id <= a.id) = 20"));
        QCOMPARE(twentieth.toString(), QStringLiteral("更新日期"));
    };
    check();
    // A version-2 database has no such table, so the migration has to create it and fill in its 32
    // rows too.
    QVERIFY(ddl(db, QStringLiteral("DROP TABLE comexcel")));
    QVERIFY(run(db, QStringLiteral("UPDATE kv_schema SET version = 2")));
    DbError err;
    QVERIFY2(ensureSchema(db, &err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
    QCOMPARE(storedVersion(db), currentVersion());
    check();
}

// The printouts' picture joins compare upper-case item numbers: a new database has both
// indexes on that form, and a version-9 database gets them; the quotation's lines find their
// picture rows through it whatever the case and the spaces around the number.
void TestSchema::pictureJoinIndexes()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // Each engine lists its indexes in a catalogue of its own. Both queries take the name as :n
    // and give 1 when the index exists, so the checks below can be shared.
    const QString count = db.isServer() ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = :n")
                                        : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = :n");
    const QStringList names{QStringLiteral("pricephoto_item_upper"), QStringLiteral("photo_bianhao_upper")};
    for (const QString &n : names)
        QCOMPARE(one(db, count, {{QStringLiteral("n"), n}}).toInt(), 1);
    // Removes what a version-9 database didn't have. A name can't be bound as a value, so it is
    // appended to the text.
    for (const QString &n : names)
        QVERIFY(ddl(db, QStringLiteral("DROP INDEX ") + n));
    QVERIFY(run(db, QStringLiteral("UPDATE kv_schema SET version = 9")));
    DbError err;
    QVERIFY2(ensureSchema(db, &err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
    QCOMPARE(storedVersion(db), currentVersion());
    for (const QString &n : names)
        QCOMPARE(one(db, count, {{QStringLiteral("n"), n}}).toInt(), 1);
    // Stored in small letters with a blank on either side; upper(trim()) turns it into AB-1, the
    // same as the number asked for below.
    QVERIFY(run(db, QStringLiteral("INSERT INTO pricephoto (pricelist_id, gsitem, photo) VALUES ('Q1', ' ab-1 ', 'x')")));
    // The condition has to repeat the indexed form for the index to be of use. A plain gsitem = :g
    // would miss the row because of the blanks.
    QCOMPARE(one(db, QStringLiteral("SELECT b.photo FROM pricephoto b WHERE b.pricelist_id = 'Q1' AND upper(trim(b.gsitem)) = upper(trim(:g))"),
                 {{QStringLiteral("g"), QStringLiteral("AB-1")}}).toByteArray(), QByteArray("x"));
}

// Version 11: a verification form takes a department name as wide as the departments' names
// elsewhere (50); a version-10 server database held 10 characters.
void TestSchema::formDepartmentWidens()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // Narrowed on the server only: SQLite doesn't hold a text to its declared length, so there is
    // no old limit to imitate.
    if (db.isServer())
        QVERIFY(ddl(db, QStringLiteral("ALTER TABLE hxdb ALTER COLUMN depart TYPE varchar(10)")));
    QVERIFY(run(db, QStringLiteral("UPDATE kv_schema SET version = 10")));
    DbError err;
    QVERIFY2(ensureSchema(db, &err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
    QCOMPARE(storedVersion(db), currentVersion());
    // Longer than the old 10 and within the new 50, so on the server the insert fails unless the
    // column was widened. PostgreSQL counts characters for varchar and not bytes.
    const QString name = QStringLiteral("国际贸易业务发展第三事业部华东区");  // 16 characters
    QVERIFY(run(db, QStringLiteral("INSERT INTO hxdb (hxdbh, depart) VALUES ('QK001', :d)"), {{QStringLiteral("d"), name}}));
    QCOMPARE(one(db, QStringLiteral("SELECT depart FROM hxdb WHERE hxdbh = 'QK001'")).toString(), name);
}

// A version-4 file holds the office telephone in `otel` and the home telephone in `htel`; the
// migration puts each where the table says (公司电话 `htel`, 家庭电话 `otel`), once, and leaves a
// contact with one telephone only that telephone, in its right column.
void TestSchema::contactTelephonesMigrate()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // Anna has both numbers and shows the exchange; Bo has one and shows a move with nothing
    // coming back.
    QVERIFY(run(db, QStringLiteral("INSERT INTO contactor (cust_id, name, otel, htel) VALUES"
                                   " ('C1', 'Anna', '0571-8888', '0571-1234'), ('C1', 'Bo', '021-5555', NULL)")));
    QVERIFY(run(db, QStringLiteral("UPDATE kv_schema SET version = 4")));
    DbError err;
    QVERIFY2(ensureSchema(db, &err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
    QCOMPARE(storedVersion(db), currentVersion());
    // Both new values must come from the old row: writing 0571-8888 into htel and then copying
    // htel into otel would leave the same number in both.
    QCOMPARE(one(db, QStringLiteral("SELECT htel FROM contactor WHERE name = 'Anna'")).toString(), QStringLiteral("0571-8888"));
    QCOMPARE(one(db, QStringLiteral("SELECT otel FROM contactor WHERE name = 'Anna'")).toString(), QStringLiteral("0571-1234"));
    QCOMPARE(one(db, QStringLiteral("SELECT htel FROM contactor WHERE name = 'Bo'")).toString(), QStringLiteral("021-5555"));
    // The empty value moves across as well, so the number isn't left behind in otel.
    QVERIFY(one(db, QStringLiteral("SELECT otel FROM contactor WHERE name = 'Bo'")).isNull());
    // A current file is not swapped again.
    QVERIFY(ensureSchema(db, &err));
    // A second exchange would bring 0571-1234 back into htel.
    QCOMPARE(one(db, QStringLiteral("SELECT htel FROM contactor WHERE name = 'Anna'")).toString(), QStringLiteral("0571-8888"));
}

// Covers the cases that depend on what the database already holds: a newer version is refused, an
// existing schema isn't created again, and an empty database is set up.
void TestSchema::refusesNewerDatabase()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // Counted from currentVersion(), so the test still holds when the version is raised.
    QVERIFY(run(db, QStringLiteral("UPDATE kv_schema SET version = :v"), {{QStringLiteral("v"), currentVersion() + 1}}));
    DbError err;
    QVERIFY(!ensureSchema(db, &err));
    QVERIFY(err.message.contains(QStringLiteral("较新版本")));
    // The refusal must leave the stored version alone; a lowered number would misstate the schema
    // to the program that wrote it.
    QCOMPARE(storedVersion(db), currentVersion() + 1);
    // And a second creation over an existing database is refused.
    QVERIFY(!createDatabase(db, &err));
    // An empty database is created by ensureSchema.
    QString why;
    auto empty = kvtest::dbForRow(&why);
    QVERIFY(empty);
    QVERIFY(ensureSchema(*empty, &err));
    // The row in yuqi shows that ensureSchema() puts in the default rows too, not just the tables.
    QCOMPARE(one(*empty, QStringLiteral("SELECT count(*) FROM yuqi")).toInt(), 1);
}

// Uses two connections to one database to show that a scratch table belongs to the session that
// made it: the other session doesn't see its rows and can use the same name.
void TestSchema::scratchTablesArePerSession()
{
    KVTEST_DB(raw);
    const Db db = createdDb(raw);
    // The kind is part of the connection name, which keeps the names apart between the kinds of
    // database tested.
    const Db other = kvtest::secondConnection(db, QStringLiteral("scratch_other_%1").arg(db.kind()));
    DbError err;
    for (const char *t : {"fee", "avgprice", "comreport", "checkprice", "findpicture"})
        QVERIFY2(createScratchTable(db, QString::fromLatin1(t), &err), qPrintable(err.cause));
    QVERIFY(run(db, QStringLiteral("INSERT INTO fee (descriptio, amount, cust_id) VALUES ('海运费', 12.5, 'C1')")));
    // The same name a second time, in another session, must not clash with the first.
    QVERIFY(createScratchTable(other, QStringLiteral("fee"), &err));
    QCOMPARE(one(other, QStringLiteral("SELECT count(*) FROM fee")).toInt(), 0);
    // Still there after the other session made its own fee, and found as c1: a scratch column
    // ignores case like a stored one.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM fee WHERE cust_id = 'c1'")).toInt(), 1);
    // Rebuilding drops the session's earlier copy.
    QVERIFY(createScratchTable(db, QStringLiteral("fee"), &err));
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM fee")).toInt(), 0);
    // A name that the declaration doesn't know is refused.
    QVERIFY(!createScratchTable(db, QStringLiteral("nosuchtable"), &err));

    // A scratch table made from a query with bound values.
    QVERIFY(run(db, QStringLiteral("INSERT INTO document (invoice_id, totalamt, shipment) VALUES ('FP1', 99.5, :d)"), {{QStringLiteral("d"), QDate(2024, 1, 2)}}));
    // Doesn't meet the condition of the query below, so it must not turn up in tmp.
    QVERIFY(run(db, QStringLiteral("INSERT INTO document (invoice_id, totalamt) VALUES ('FP2', 1)")));
    // The columns of tmp come from the query, under aliases such as inv_no, and not from the
    // declaration.
    QVERIFY2(createScratchTableAs(db, QStringLiteral("tmp"), QStringLiteral("SELECT invoice_id AS inv_no, totalamt AS amount, shipment FROM document WHERE invoice_id = :n"),
                                  {{QStringLiteral("n"), QStringLiteral("FP1")}}, &err),
             qPrintable(err.cause));
    QCOMPARE(one(db, QStringLiteral("SELECT amount FROM tmp WHERE inv_no = 'FP1'")).toDouble(), 99.5);
    // One row out of two documents: the bound value took effect when the table was filled.
    QCOMPARE(one(db, QStringLiteral("SELECT count(*) FROM tmp")).toInt(), 1);
    // On the other connection the table doesn't exist, so fieldsOf() has nothing to read and
    // returns an empty list.
    QVERIFY(fieldsOf(other, QStringLiteral("tmp")).isEmpty());
}

void TestSchema::passwordHash()
{
    const QString h = password::hash(QStringLiteral("密码-1"));
    QVERIFY(!h.isEmpty());
    QVERIFY(!h.contains(QStringLiteral("密码-1")));
    QVERIFY(password::verify(h, QStringLiteral("密码-1")));
    QVERIFY(!password::verify(h, QStringLiteral("密码-2")));
    // No stored hash means no match, even for an empty password; otherwise an account without a
    // hash could be entered with nothing typed.
    QVERIFY(!password::verify(QString(), QString()));
    // The stored text has to be a hash: a password kept in clear isn't compared as it is.
    QVERIFY(!password::verify(QStringLiteral("plain"), QStringLiteral("plain")));
    QVERIFY(h != password::hash(QStringLiteral("密码-1"))); // salted
    // A hash made just now follows the current settings, so it must not be reported as due for
    // renewal.
    QVERIFY(!password::needsRehash(h));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
