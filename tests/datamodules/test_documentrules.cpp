// The field rules of the document data module as an editor meets them: both modules on a
// seeded database of either kind, a document loaded by its key, values set on the module's
// own datasets, and what the rules compute and what the save writes. The arithmetic itself
// is tabled in tests/rules/; here it is the wiring: which dataset a rule reads and writes,
// the lookups by key, the save's one transaction, and the record's own kind.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/engine/schema.h"
#include "support/modules.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv;

namespace {

const QString kInv = QStringLiteral("INV1");

using kvtest::insert;

// One export document INV1 (USD, 10,000, 3 % commission, 50 deducted, metric) with two lines
// and its cost sheet; a document INV2 without lines or cost sheet; the parties, company,
// salesman, forecast rates, purchase contract, receipts and payments, a warehouse slip and
// assortment rows that the rules read.
bool fillFixture(const Db &db)
{
    using M = QVariantMap;
    const QList<std::pair<QString, M>> rows = {
        {"customer", M{{"cust_id", "C1"}, {"customer", "ACME GMBH"}, {"address", "HAMBURG"}, {"brief", "ACME"}}},
        {"customer", M{{"cust_id", "C2"}, {"customer", "BOLT LTD"}, {"address", "LONDON"}, {"brief", "BOLT"}}},
        {"customer", M{{"cust_id", "S1"}, {"customer", "Shanghai Toys Factory"}, {"brief", "SHTF"}}},
        {"customer", M{{"cust_id", "A1"}, {"customer", "Ocean Forwarding"}, {"brief", "OCEAN"}}},
        {"custbank", M{{"cust_id", "C1"}, {"notify", "NOTIFY BANK"}, {"orderer", "TO ORDER"}}},
        {"custagent", M{{"cust_id", "C1"}, {"shipagent_id", "A1"}}},
        {"company", M{{"company_id", "02"}, {"name_c", "上海进出口公司"}, {"name_e", "SHANGHAI IMP. & EXP. CO."}, {"addr_e", "1 BUND ROAD"}}},
        {"depart", M{{"depart_id", "02"}, {"depart", "业务一部"}}},
        {"person", M{{"person_id", "101"}, {"name", "李明"}, {"depart_id", "02"}}},
        {"yqrate", M{{"nian", 2024}, {"yue", 5}, {"usd", 7.0}, {"eur", 7.6}}},
        {"document", M{{"invoice_id", "INV1"}, {"cust_id", "C1"}, {"curency", "USD"}, {"totalamt", 10000.0},
                       {"commission", 3.0}, {"cmethod", "按百分比"}, {"扣减费用", -50.0}, {"metric", "公制"},
                       {"loadport", "SHANGHAI"}, {"salesman", "李明"}, {"depart", "业务一部"},
                       {"invoiceDate", QDate(2024, 3, 1)}, {"tradeManner", "一般贸易"}, {"dealCountry", "GERMANY"}}},
        {"document", M{{"invoice_id", "INV2"}, {"cust_id", "C2"}, {"curency", "USD"}, {"totalamt", 500.0}, {"metric", "公制"}}},
        {"details", M{{"invoice_id", "INV1"}, {"item", 1.0}, {"gsitem", "G0"}, {"quantity", 0.0}}},
        {"details", M{{"invoice_id", "INV1"}, {"item", 2.0}, {"gsitem", "G1"}, {"quantity", 1200.0}, {"报关数量", 1200.0},
                      {"net", 600.0}, {"taxrate", 13.0}, {"addtaxrate", 17.0}, {"amount", 3600.0}, {"xvhao", 11},
                      {"supplier_id", "S1"}, {"ps_id", "PC1"}, {"order_id", "EX1"}}},
        {"cost", M{{"bianhao", "INV1"}, {"invoice_id", "INV1"}, {"ckfs", "自营出口"}, {"curency", "USD"}, {"rmbrate", 7.1},
                   {"rmbusdrate", 7.1}, {"amount", 10000.0}, {"commission", 300.0}, {"usdfreight", 500.0}}},
        {"contract", M{{"cntr_id", "EX1"}, {"cust_id", "C1"}, {"cntr_type", "出口合同"}, {"curency", "USD"}}},
        {"cdetails", M{{"cntr_id", "EX1"}, {"item", 1.0}, {"gsitem", "G1"}, {"xvhao", 11}, {"quantity", 2400.0}}},
        {"contract", M{{"cntr_id", "PC1"}, {"cust_id", "S1"}, {"cntr_type", "购货合同"}, {"wxht", "EX1"}, {"curency", "RMB"}}},
        {"cdetails", M{{"cntr_id", "PC1"}, {"item", 1.0}, {"gsitem", "G1"}, {"xvhao", 11}, {"quantity", 2000.0},
                       {"unitprice", 250.0}, {"punit", "百"}, {"djrmb", 250.0}}},
        {"commodity", M{{"bianhao", "G7"}, {"description", "TEDDY BEAR"}, {"description_c", "玩具熊"}, {"usdprice", 1.5},
                        {"unit", "PCS"}, {"mod", 1200.0}, {"qtyctn", 24.0}, {"grsctn", 6.0}, {"netctn", 5.0}, {"length", 50.0},
                        {"width", 40.0}, {"height", 30.0}, {"packunit", "CTNS"}}},
        {"warehouse", M{{"bianhao", "W1"}, {"wxht", "INV1"}, {"cust_id", "S1"}}},
        {"whdetails", M{{"bianhao", "W1"}, {"description", "TEDDY BEAR"}, {"addtaxrate", 17.0}, {"taxrate", 13.0}}},
        {"assort", M{{"invoice_id", "INV1"}, {"category", "发票"}, {"colorno", "RED"}, {"S1", 2}, {"S2", 2}, {"S3", 4},
                     {"xishu", 10}, {"packnum", 10}, {"grsctn", 12.5}, {"netctn", 11.0}, {"length", 60.0},
                     {"width", 40.0}, {"height", 35.0}}},
        {"assort", M{{"invoice_id", "EX1"}, {"category", "订单"}, {"colorno", "RED"}, {"S1", 2}, {"S2", 2}, {"S3", 4},
                     {"xishu", 10}, {"packnum", 10}, {"grsctn", 12.5}, {"netctn", 11.0}, {"length", 60.0},
                     {"width", 40.0}, {"height", 35.0}}},
    };
    for (const auto &[table, values] : rows)
        if (!insert(db, table, values))
            return false;
    return true;
}

using kvtest::Modules;

// The editor's load: header, lines and cost sheet of one document, by its bound key.
bool loadDocument(TdtmdlDocument &m, const QString &invoice)
{
    const QVariantMap key{{QStringLiteral("invoice_id"), invoice}};
    DbError err;
    const bool ok = m.loadByKey(QStringLiteral("adodtstDocument"), QStringLiteral("select * from document where invoice_id=:invoice_id"), key, &err)
                 && m.loadByKey(QStringLiteral("adodtstDetails"), QStringLiteral("select * from details where invoice_id=:invoice_id order by item"), key, &err)
                 && m.loadByKey(QStringLiteral("adodtstCost"), QStringLiteral("select * from cost where invoice_id=:invoice_id"), key, &err);
    if (!ok)
        qWarning() << err.message << err.cause;
    return ok;
}

QVariant stored(const Db &db, const QString &sql, const QVariantMap &params = {})
{
    return db.scalar(sql, params);
}

// Database kinds, each with two pages current: an export contract's (4) and a shipping
// document's (18). The figures must not depend on the page.
void addKindsAndPages()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("page");
    for (const char *kind : {"sqlite", "postgres"})
        for (int page : {4, 18})
            QTest::newRow(qPrintable(QStringLiteral("%1, page %2").arg(QLatin1String(kind)).arg(page)))
                << QString::fromLatin1(kind) << page;
}

} // namespace

#define KVTEST_MODULES(var)                    \
    KVTEST_DB(db);                             \
    QString why_;                              \
    auto var##_opt = kvtest::createModules(db, fillFixture, &why_); \
    QVERIFY2(var##_opt, qPrintable(why_));     \
    Modules &var = *var##_opt

class TestDocumentRules : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { session().ModuleCode = 0; }

    // Picking a customer fills the parties and the forwarder from that customer's rows; the
    // ports make the route; company and salesman bring their texts. The save writes them.
    void headerFillsPartiesAndRoute_data() { kvtest::addDbKinds(); }
    void headerFillsPartiesAndRoute()
    {
        KVTEST_MODULES(m);
        QVERIFY(loadDocument(*m.document, QStringLiteral("INV2")));
        Dataset *doc = m.ds("adodtstDocument");
        const QString acme = QStringLiteral("ACME GMBH\r\nHAMBURG");
        doc->setValue(QStringLiteral("cust_id"), QStringLiteral("c1")); // codes ignore case
        QCOMPARE(doc->value(QStringLiteral("applicant")).toString(), acme);
        QCOMPARE(doc->value(QStringLiteral("consigneer")).toString(), acme);
        QCOMPARE(doc->str(QStringLiteral("notify")), QStringLiteral("NOTIFY BANK"));
        QCOMPARE(doc->str(QStringLiteral("orderer")), QStringLiteral("TO ORDER"));
        QCOMPARE(doc->value(QStringLiteral("invoiceName")).toString(), acme);
        QCOMPARE(doc->str(QStringLiteral("shipagent_id")), QStringLiteral("A1"));

        // A customer without bank or forwarder row: both parties are the customer itself.
        const QString bolt = QStringLiteral("BOLT LTD\r\nLONDON");
        doc->setValue(QStringLiteral("cust_id"), QStringLiteral("C2"));
        QCOMPARE(doc->value(QStringLiteral("notify")).toString(), bolt);
        QCOMPARE(doc->value(QStringLiteral("orderer")).toString(), bolt);
        QCOMPARE(doc->str(QStringLiteral("shipagent_id")), QString());
        // An unknown customer changes nothing.
        doc->setValue(QStringLiteral("cust_id"), QStringLiteral("NOBODY"));
        QCOMPARE(doc->value(QStringLiteral("applicant")).toString(), bolt);

        doc->setValue(QStringLiteral("loadport"), QStringLiteral("SHANGHAI"));
        doc->setValue(QStringLiteral("destport"), QStringLiteral("HAMBURG"));
        doc->setValue(QStringLiteral("transManner"), QStringLiteral("BY SEA"));
        QCOMPARE(doc->str(QStringLiteral("transRoute")), QStringLiteral("FROM SHANGHAI TO HAMBURG BY SEA"));
        doc->setValue(QStringLiteral("transport"), QStringLiteral("ROTTERDAM"));
        QCOMPARE(doc->str(QStringLiteral("transRoute")), QStringLiteral("FROM SHANGHAI TO HAMBURG VIA ROTTERDAM BY SEA"));

        doc->setValue(QStringLiteral("companyName"), QStringLiteral("上海进出口公司"));
        QCOMPARE(doc->value(QStringLiteral("shipper")).toString(), QStringLiteral("SHANGHAI IMP. & EXP. CO.\r\n1 BUND ROAD"));
        QCOMPARE(doc->str(QStringLiteral("company_id")), QStringLiteral("02"));
        doc->setValue(QStringLiteral("salesman"), QStringLiteral("李明"));
        QCOMPARE(doc->str(QStringLiteral("depart")), QStringLiteral("业务一部"));

        DbError err;
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        const QVariantMap k{{QStringLiteral("k"), QStringLiteral("INV2")}};
        QCOMPARE(stored(db, QStringLiteral("select transRoute from document where invoice_id=:k"), k).toString(),
                 QStringLiteral("FROM SHANGHAI TO HAMBURG VIA ROTTERDAM BY SEA"));
        QCOMPARE(stored(db, QStringLiteral("select notify from document where invoice_id=:k"), k).toString(), bolt);
        QCOMPARE(stored(db, QStringLiteral("select depart from document where invoice_id=:k"), k).toString(),
                 QStringLiteral("业务一部"));
    }

    // Quantity → cartons → weights and volume, by the measurement system of the lines' own
    // header; an item number fills the line from the catalogue and chains on.
    void lineChain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("meas");
        for (const char *kind : {"sqlite", "postgres"})
            for (int page : {4, 18}) {
                const QString k = QString::fromLatin1(kind);
                // 12.2 cartons of 50 x 40 x 30: 0.732 m³, or 732,000 in³ = 423.611 ft³
                QTest::newRow(qPrintable(QStringLiteral("%1, page %2, metric").arg(k).arg(page))) << k << page << QStringLiteral("公制") << 0.732;
                QTest::newRow(qPrintable(QStringLiteral("%1, page %2, imperial").arg(k).arg(page))) << k << page << QStringLiteral("英制") << 423.611;
            }
    }
    void lineChain()
    {
        QFETCH(int, page);
        QFETCH(QString, metric);
        QFETCH(double, meas);
        session().ModuleCode = page;
        KVTEST_MODULES(m);
        QVERIFY(loadDocument(*m.document, kInv));
        Dataset *doc = m.ds("adodtstDocument");
        Dataset *lines = m.ds("adodtstDetails");
        doc->setValue(QStringLiteral("metric"), metric);
        QCOMPARE(lines->recordCount(), 2);
        QVERIFY(lines->first());
        lines->setValue(QStringLiteral("grsctn"), 10.0);
        lines->setValue(QStringLiteral("netctn"), 9.0);
        lines->setValue(QStringLiteral("length"), 50.0);
        lines->setValue(QStringLiteral("width"), 40.0);
        lines->setValue(QStringLiteral("height"), 30.0);
        lines->setValue(QStringLiteral("unitprice"), 1.235);
        lines->setValue(QStringLiteral("punit"), QStringLiteral("百"));
        lines->setValue(QStringLiteral("qtyctn"), 20.0);
        lines->setValue(QStringLiteral("quantity"), 245.0);
        QCOMPARE(lines->num(QStringLiteral("amount")), 3.03); // round(245 * 100 * 1.235 / 100) / 100
        QCOMPARE(lines->num(QStringLiteral("packnum")), 12.2); // 12.25, half to even
        QCOMPARE(lines->num(QStringLiteral("gross")), 122.0);
        QCOMPARE(lines->num(QStringLiteral("net")), 109.8);
        QCOMPARE(lines->num(QStringLiteral("meas")), meas);
        lines->setValue(QStringLiteral("unit"), QStringLiteral("pcs"));
        QCOMPARE(lines->str(QStringLiteral("unit1")), QStringLiteral("个"));

        // The catalogue fill sets the carton data, which chain to cartons, weights and volume.
        QVERIFY(lines->next());
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G7"));
        QCOMPARE(lines->str(QStringLiteral("description")), QStringLiteral("TEDDY BEAR"));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 1.5);
        QCOMPARE(lines->num(QStringLiteral("packnum")), 50.0); // 1,200 / 24
        QCOMPARE(lines->num(QStringLiteral("gross")), 300.0);

        DbError err;
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        QCOMPARE(stored(db, QStringLiteral("select packnum from details where invoice_id=:k and item=1"),
                        {{QStringLiteral("k"), kInv}}).toDouble(), 12.2);
        QCOMPARE(stored(db, QStringLiteral("select meas from details where invoice_id=:k and item=1"),
                        {{QStringLiteral("k"), kInv}}).toDouble(), meas);
    }

    // The cost sheet follows the document's currency and settlement month: the month's
    // forecast rates when there are any (a currency the forecast leaves empty from the
    // currency table), else the currency table's; its figures follow.
    void costSheetFollowsCurrencyAndMonth_data() { kvtest::addDbKinds(); }
    void costSheetFollowsCurrencyAndMonth()
    {
        KVTEST_MODULES(m);
        QVERIFY(loadDocument(*m.document, kInv));
        Dataset *doc = m.ds("adodtstDocument");
        Dataset *cost = m.ds("adodtstCost");
        QCOMPARE(cost->recordCount(), 1);
        QCOMPARE(cost->num(QStringLiteral("rmb_cjzj")), 71000.0);

        doc->setValue(QStringLiteral("shrq"), QDate(2024, 5, 20));
        QCOMPARE(cost->num(QStringLiteral("rmbrate")), 7.0);
        QCOMPARE(cost->num(QStringLiteral("rmbusdrate")), 7.0);
        QCOMPARE(cost->num(QStringLiteral("frmb")), 3500.0);        // 500 USD freight
        QCOMPARE(cost->num(QStringLiteral("rmb_cjzj")), 70000.0);
        QCOMPARE(cost->num(QStringLiteral("rmb_jsh")), 70000.0 - 2100.0 - 3500.0);
        QCOMPARE(cost->num(QStringLiteral("netamount")), 9200.0);

        doc->setValue(QStringLiteral("curency"), QStringLiteral("EUR"));
        QCOMPARE(cost->str(QStringLiteral("curency")), QStringLiteral("EUR"));
        QCOMPARE(cost->num(QStringLiteral("rmbrate")), 7.6);
        QCOMPARE(cost->num(QStringLiteral("rmbusdrate")), 7.0);
        // The forecast has no yen column: the yen's own rate, not the euro's.
        doc->setValue(QStringLiteral("curency"), QStringLiteral("JPY"));
        QCOMPARE(cost->num(QStringLiteral("rmbrate")), 0.047);
        // A month without forecast: the currency table, the dollar from the CNY row.
        doc->setValue(QStringLiteral("curency"), QStringLiteral("EUR"));
        doc->setValue(QStringLiteral("shrq"), QDate(2024, 3, 20));
        QCOMPARE(cost->num(QStringLiteral("rmbrate")), 7.7);
        QCOMPARE(cost->num(QStringLiteral("rmbusdrate")), 7.1);

        doc->setValue(QStringLiteral("totalamt"), 20000.0);
        QCOMPARE(doc->num(QStringLiteral("usdamt1")), 21690.14); // 7.7 * 20,000 / 7.1
        QCOMPARE(doc->num(QStringLiteral("totalnetamt")), 19350.0);

        DbError err;
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        const QVariantMap k{{QStringLiteral("k"), kInv}};
        QCOMPARE(stored(db, QStringLiteral("select rmbrate from cost where invoice_id=:k"), k).toDouble(), 7.7);
        QCOMPARE(stored(db, QStringLiteral("select curency from cost where invoice_id=:k"), k).toString(), QStringLiteral("EUR"));
        QCOMPARE(stored(db, QStringLiteral("select curency from document where invoice_id=:k"), k).toString(), QStringLiteral("EUR"));
    }

    // A document without lines or cost sheet gets none from its rules; the cost row of a
    // document created in this session is made explicitly and follows later currency changes.
    void newDocumentCostSheet_data() { kvtest::addDbKinds(); }
    void newDocumentCostSheet()
    {
        KVTEST_MODULES(m);
        QVERIFY(loadDocument(*m.document, QStringLiteral("INV2")));
        Dataset *doc = m.ds("adodtstDocument");
        Dataset *lines = m.ds("adodtstDetails");
        Dataset *cost = m.ds("adodtstCost");
        doc->setValue(QStringLiteral("curency"), QStringLiteral("EUR"));
        doc->setValue(QStringLiteral("shrq"), QDate(2024, 5, 1));
        doc->setValue(QStringLiteral("prcsize"), 3);
        doc->setValue(QStringLiteral("totalamt"), 700.0);
        QCOMPARE(lines->recordCount(), 0);
        QCOMPARE(cost->recordCount(), 0);
        QCOMPARE(lines->fieldDef(lines->fieldIndex(QStringLiteral("unitprice"))).displayFormat, QStringLiteral("0.000"));
        DbError err;
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        QCOMPARE(stored(db, QStringLiteral("select count(*) from cost")).toInt(), 1);
        QCOMPARE(stored(db, QStringLiteral("select count(*) from details where invoice_id='INV2'")).toInt(), 0);

        // A new document, its cost row, then a currency change.
        doc->append();
        doc->setValue(QStringLiteral("invoice_id"), QStringLiteral("INV9"));
        doc->setValue(QStringLiteral("invoiceDate"), QDate(2024, 5, 2));
        doc->setValue(QStringLiteral("curency"), QStringLiteral("USD"));
        doc->setValue(QStringLiteral("shrq"), QDate(2024, 5, 31));
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstDetails"), QStringLiteral("select * from details where invoice_id=:invoice_id"), {{QStringLiteral("invoice_id"), QStringLiteral("INV9")}}));
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstCost"), QStringLiteral("select * from cost where invoice_id=:invoice_id"), {{QStringLiteral("invoice_id"), QStringLiteral("INV9")}}));
        m.document->appendCostRow();
        QCOMPARE(cost->recordCount(), 1);
        QCOMPARE(cost->str(QStringLiteral("bianhao")), QStringLiteral("INV9"));
        QCOMPARE(cost->str(QStringLiteral("ckfs")), QStringLiteral("自营出口"));
        QCOMPARE(cost->num(QStringLiteral("rmbrate")), 7.0);
        QCOMPARE(cost->num(QStringLiteral("managefeerate")), 3.0); // the settings' fee rate
        doc->setValue(QStringLiteral("curency"), QStringLiteral("EUR"));
        QCOMPARE(cost->str(QStringLiteral("curency")), QStringLiteral("EUR"));
        QCOMPARE(cost->num(QStringLiteral("rmbrate")), 7.6);
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        const QVariantMap k{{QStringLiteral("k"), QStringLiteral("INV9")}};
        QCOMPARE(stored(db, QStringLiteral("select curency from cost where invoice_id=:k"), k).toString(), QStringLiteral("EUR"));
        QCOMPARE(stored(db, QStringLiteral("select rmbrate from cost where invoice_id=:k"), k).toDouble(), 7.6);
        QCOMPARE(stored(db, QStringLiteral("select curency from document where invoice_id=:k"), k).toString(), QStringLiteral("EUR"));
    }

    // A form number entered on a document is registered by the save, in state "领用" and
    // linked to the invoice, never by a cancel; a declaration number without a form number
    // registers nothing.
    void verificationFormOnSave_data() { kvtest::addDbKinds(); }
    void verificationFormOnSave()
    {
        KVTEST_MODULES(m);
        QVERIFY(loadDocument(*m.document, kInv));
        Dataset *doc = m.ds("adodtstDocument");
        doc->setValue(QStringLiteral("checkout"), QStringLiteral("HX001"));
        QCOMPARE(stored(db, QStringLiteral("select count(*) from hxdb")).toInt(), 0);
        DbError err;
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        const QVariantMap hx{{QStringLiteral("h"), QStringLiteral("HX001")}};
        QCOMPARE(stored(db, QStringLiteral("select zt from hxdb where hxdbh=:h"), hx).toString(), QStringLiteral("领用"));
        QCOMPARE(stored(db, QStringLiteral("select syh from hxdb where hxdbh=:h"), hx).toString(), kInv);
        QCOMPARE(stored(db, QStringLiteral("select cjzj from hxdb where hxdbh=:h"), hx).toDouble(), 9650.0);
        QCOMPARE(stored(db, QStringLiteral("select port from hxdb where hxdbh=:h"), hx).toString(), QStringLiteral("SHANGHAI"));
        QCOMPARE(stored(db, QStringLiteral("select salesman from hxdb where hxdbh=:h"), hx).toString(), QStringLiteral("李明"));
        QCOMPARE(stored(db, QStringLiteral("select myfsdm from hxdb where hxdbh=:h"), hx).toString(), QStringLiteral("0110"));
        QCOMPARE(stored(db, QStringLiteral("select gjdm from hxdb where hxdbh=:h"), hx).toString(), QStringLiteral("304"));

        // The form's expected receipt date: the declaration date plus the settings' 180 days.
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstHxdb"), QStringLiteral("select * from hxdb where hxdbh=:h"), hx));
        Dataset *forms = m.ds("adodtstHxdb");
        forms->setValue(QStringLiteral("HGFXRQ"), QDate(2005, 3, 1));
        QCOMPARE(forms->date(QStringLiteral("YJSHRQ")), QDate(2005, 8, 28));

        // The declaration number reaches the registered form.
        doc->setValue(QStringLiteral("process"), QStringLiteral("BG-7"));
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        QCOMPARE(stored(db, QStringLiteral("select bgdbh from hxdb where hxdbh=:h"), hx).toString(), QStringLiteral("BG-7"));

        // Cancelled: nothing registered, the header back as it was.
        doc->setValue(QStringLiteral("checkout"), QStringLiteral("HX002"));
        m.document->cancelDocument();
        QCOMPARE(doc->str(QStringLiteral("checkout")), QStringLiteral("HX001"));
        QVERIFY(m.document->verificationForms().isEmpty());
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        QCOMPARE(stored(db, QStringLiteral("select count(*) from hxdb")).toInt(), 1);

        // A declaration number on a document without form number.
        QVERIFY(loadDocument(*m.document, QStringLiteral("INV2")));
        doc->setValue(QStringLiteral("process"), QStringLiteral("BG-9"));
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        QCOMPARE(stored(db, QStringLiteral("select count(*) from hxdb")).toInt(), 1);
        QCOMPARE(stored(db, QStringLiteral("select process from document where invoice_id='INV2'")).toString(), QStringLiteral("BG-9"));
    }

    // A form that cannot be written fails the whole save with a message: header, lines and
    // cost sheet stay as they were in the database, the edits stay pending, and the next
    // save writes everything.
    void failingFormFailsSave_data() { kvtest::addDbKinds(); }
    void failingFormFailsSave()
    {
        KVTEST_MODULES(m);
        QVERIFY(loadDocument(*m.document, kInv));
        Dataset *doc = m.ds("adodtstDocument");
        Dataset *lines = m.ds("adodtstDetails");
        Dataset *cost = m.ds("adodtstCost");
        QVERIFY(lines->first());
        lines->setValue(QStringLiteral("quantity"), 100.0);
        cost->setValue(QStringLiteral("commission"), 250.0);
        doc->setValue(QStringLiteral("checkout"), QStringLiteral("HX009"));
        doc->setValue(QStringLiteral("destport"), QStringLiteral("HAMBURG"));

        QVERIFY(db.exec(QStringLiteral("ALTER TABLE hxdb RENAME TO hxdb_away")));
        DbError err;
        QVERIFY(!m.document->saveDocument(&err));
        QCOMPARE(err.message, QStringLiteral("核销单登记出错，单证未保存。"));
        const QVariantMap k{{QStringLiteral("k"), kInv}};
        QCOMPARE(stored(db, QStringLiteral("select quantity from details where invoice_id=:k and item=1"), k).toDouble(), 0.0);
        QCOMPARE(stored(db, QStringLiteral("select commission from cost where invoice_id=:k"), k).toDouble(), 300.0);
        QVERIFY(stored(db, QStringLiteral("select destport from document where invoice_id=:k"), k).isNull());
        QCOMPARE(doc->str(QStringLiteral("destport")), QStringLiteral("HAMBURG"));
        QCOMPARE(doc->state(), DsState::Edit);
        QVERIFY(lines->hasPendingChanges());
        QVERIFY(cost->hasPendingChanges());

        QVERIFY(db.exec(QStringLiteral("ALTER TABLE hxdb_away RENAME TO hxdb")));
        QVERIFY2(m.document->saveDocument(&err), qPrintable(err.message + err.cause));
        QCOMPARE(stored(db, QStringLiteral("select quantity from details where invoice_id=:k and item=1"), k).toDouble(), 100.0);
        QCOMPARE(stored(db, QStringLiteral("select commission from cost where invoice_id=:k"), k).toDouble(), 250.0);
        QCOMPARE(stored(db, QStringLiteral("select destport from document where invoice_id=:k"), k).toString(), QStringLiteral("HAMBURG"));
        QCOMPARE(stored(db, QStringLiteral("select syh from hxdb where hxdbh='HX009'")).toString(), kInv);
        QVERIFY(!lines->hasPendingChanges());
    }

    // A payment row's RMB, dollar and signed figures in the register and the list; the refund
    // of a goods payment only in the goods-payment mode that the window chose.
    void paymentFigures_data() { addKindsAndPages(); }
    void paymentFigures()
    {
        QFETCH(int, page);
        session().ModuleCode = page;
        KVTEST_MODULES(m);
        Dataset *pay = m.ds("adodtstPayment");
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstPayment"), QStringLiteral("select * from sfmx where invoice_id=:invoice_id"), {{QStringLiteral("invoice_id"), kInv}}));
        pay->append();
        pay->setValue(QStringLiteral("invoice_id"), kInv);
        pay->setValue(QStringLiteral("item"), QStringLiteral("支出"));
        pay->setValue(QStringLiteral("descriptio"), QStringLiteral("海运费"));
        pay->setValue(QStringLiteral("curency"), QStringLiteral("USD"));
        QCOMPARE(pay->num(QStringLiteral("rate")), 7.1);
        QCOMPARE(pay->num(QStringLiteral("usdrate")), 1.0);
        pay->setValue(QStringLiteral("amount"), 1000.0);
        QCOMPARE(pay->num(QStringLiteral("rmb1")), 7100.0);
        QCOMPARE(pay->num(QStringLiteral("rmb")), 7100.0);
        QCOMPARE(pay->num(QStringLiteral("usdamt")), 1000.0);
        QCOMPARE(pay->num(QStringLiteral("rmb2")), -7100.0);
        QCOMPARE(pay->num(QStringLiteral("amount2")), -1000.0);
        QVERIFY(pay->isNull(QStringLiteral("fusd"))); // no settlement rate: empty, not 0
        pay->setValue(QStringLiteral("usdrate"), 0.0);
        QVERIFY(pay->isNull(QStringLiteral("usdamt")));
        pay->setValue(QStringLiteral("curency"), QStringLiteral("RMB"));
        QCOMPARE(pay->num(QStringLiteral("rate")), 1.0);
        QCOMPARE(pay->num(QStringLiteral("usdrate")), 7.1);
        QCOMPARE(pay->num(QStringLiteral("usdamt")), 140.85);

        // Goods payment: refund in the goods-payment window only.
        m.document->setGoodsPaymentMode(true);
        pay->append();
        pay->setValue(QStringLiteral("invoice_id"), kInv);
        pay->setValue(QStringLiteral("item"), QStringLiteral("支出"));
        pay->setValue(QStringLiteral("descriptio"), QStringLiteral("货款"));
        pay->setValue(QStringLiteral("curency"), QStringLiteral("CNY"));
        pay->setValue(QStringLiteral("addtax"), 17.0);
        pay->setValue(QStringLiteral("taxrate"), 13.0);
        pay->setValue(QStringLiteral("amount"), 11700.0);
        QCOMPARE(pay->num(QStringLiteral("tax")), 1300.0);
        m.document->setGoodsPaymentMode(false);
        pay->setValue(QStringLiteral("amount"), 23400.0);
        QCOMPARE(pay->num(QStringLiteral("rmb1")), 23400.0);
        QCOMPARE(pay->num(QStringLiteral("tax")), 1300.0);
        DbError err;
        QVERIFY2(pay->updateBatch(&err), qPrintable(err.cause));

        Dataset *list = m.ds("adodtstPayment1");
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstPayment1"), list->sql() + QStringLiteral(" where invoice_id=:invoice_id order by amount"), {{QStringLiteral("invoice_id"), kInv}}));
        QCOMPARE(list->recordCount(), 2);
        QVERIFY(list->first());
        QCOMPARE(list->num(QStringLiteral("rmb")), 1000.0);
        QCOMPARE(list->num(QStringLiteral("rmb2")), -1000.0);
        QVERIFY(list->next());
        QCOMPARE(list->num(QStringLiteral("amount2")), -23400.0);
    }

    // A warehouse line's amount and tax figures; an assortment row's pieces, weights and
    // volume, by the row's own category whatever page is current.
    void warehouseAndAssortment_data() { addKindsAndPages(); }
    void warehouseAndAssortment()
    {
        QFETCH(int, page);
        session().ModuleCode = page;
        KVTEST_MODULES(m);
        const QVariantMap w{{QStringLiteral("bianhao"), QStringLiteral("W1")}};
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstWarehouse"), QStringLiteral("select * from warehouse where bianhao=:bianhao"), w));
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstWhdetails"), QStringLiteral("select * from whdetails where bianhao=:bianhao"), w));
        Dataset *lines = m.ds("adodtstWhdetails");
        QCOMPARE(lines->recordCount(), 1);
        lines->setValue(QStringLiteral("unitprice"), 11.7);
        lines->setValue(QStringLiteral("quantity"), 100.0);
        QCOMPARE(lines->num(QStringLiteral("amount")), 1170.0);
        QCOMPARE(lines->num(QStringLiteral("成本单价")), 10.0);
        QCOMPARE(lines->num(QStringLiteral("进货成本")), 1000.0);
        QCOMPARE(lines->num(QStringLiteral("增值税")), 170.0);
        QCOMPARE(lines->num(QStringLiteral("退税额")), 130.0);
        QCOMPARE(lines->num(QStringLiteral("税差")), 40.0);

        // A memo takes its salesman's department.
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstTask"), QStringLiteral("select * from task where salesman=:s"), {{QStringLiteral("s"), QStringLiteral("李明")}}));
        Dataset *memo = m.ds("adodtstTask");
        memo->append();
        memo->setValue(QStringLiteral("salesman"), QStringLiteral("李明"));
        QCOMPARE(memo->str(QStringLiteral("depart")), QStringLiteral("业务一部"));

        Dataset *ast = m.ds("adodtstAssort");
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstAssort"), QStringLiteral("select * from assort where colorno=:c order by category"), {{QStringLiteral("c"), QStringLiteral("RED")}}));
        QCOMPARE(ast->recordCount(), 2);
        QVERIFY(ast->locate(QStringLiteral("category"), QStringLiteral("发票")));
        QCOMPARE(ast->num(QStringLiteral("subttl")), 80.0);
        QCOMPARE(ast->num(QStringLiteral("quantity")), 80.0);
        QCOMPARE(ast->num(QStringLiteral("gross")), 125.0);
        QCOMPARE(ast->num(QStringLiteral("net")), 110.0);
        QCOMPARE(ast->num(QStringLiteral("meas")), 0.84);
        ast->setValue(QStringLiteral("packnum"), 5);
        QCOMPARE(ast->num(QStringLiteral("quantity")), 40.0);
        QCOMPARE(ast->num(QStringLiteral("meas")), 0.42);
        QVERIFY(ast->locate(QStringLiteral("category"), QStringLiteral("订单")));
        QCOMPARE(ast->num(QStringLiteral("subttl")), 8.0);
        QCOMPARE(ast->num(QStringLiteral("quantity")), 80.0);
        ast->setValue(QStringLiteral("packnum"), QVariant());
        QVERIFY(ast->isNull(QStringLiteral("quantity")));
        QVERIFY(ast->isNull(QStringLiteral("gross")));
    }

    // The summaries read through the module's own texts: the shipment's net amount is the
    // header's, its profit before the refund subtracts the goods payments and fees but not
    // the proceeds; the receivable uses the same net amount; paid fees are summed in the fee's
    // own currency, in the payables list and in the session's fee rows alike.
    void summariesAndFees_data() { kvtest::addDbKinds(); }
    void summariesAndFees()
    {
        KVTEST_MODULES(m);
        using M = QVariantMap;
        for (const M &row : {M{{"invoice_id", "INV1"}, {"item", "收入"}, {"descriptio", "结汇款"}, {"curency", "USD"}, {"amount", 5000.0}, {"rate", 7.0}, {"rmb1", 35000.0}},
                             M{{"invoice_id", "INV1"}, {"item", "支出"}, {"descriptio", "货款"}, {"curency", "RMB"}, {"amount", 20000.0}, {"rate", 1.0}, {"rmb1", 20000.0}},
                             M{{"invoice_id", "INV1"}, {"item", "支出"}, {"descriptio", "海运费"}, {"curency", "USD"}, {"amount", 300.0}, {"rate", 7.1}, {"rmb1", 2130.0}, {"wdate", QDate(2024, 4, 1)}},
                             M{{"invoice_id", "INV1"}, {"item", "支出"}, {"descriptio", "海运费"}, {"curency", "RMB"}, {"amount", 710.0}, {"rate", 1.0}, {"rmb1", 710.0}, {"wdate", QDate(2024, 4, 9)}}})
            QVERIFY(insert(db, QStringLiteral("sfmx"), row));
        QVERIFY(db.exec(QStringLiteral("update document set cmethod=null where invoice_id='INV1'")));

        QVERIFY(loadDocument(*m.document, kInv));
        const double headerNet = m.ds("adodtstDocument")->num(QStringLiteral("totalnetamt"));
        QCOMPARE(headerNet, 9650.0); // an empty method is a percentage
        Dataset *ship = m.ds("adodtstShipment");
        QVERIFY(ship->open());
        QVERIFY(ship->locate(QStringLiteral("外销发票"), kInv));
        QCOMPARE(ship->num(QStringLiteral("总金额")), headerNet);
        QCOMPARE(ship->num(QStringLiteral("应收汇")), 4650.0);
        QCOMPARE(ship->num(QStringLiteral("退税前利润")), 35000.0 - 20000.0 - 2130.0 - 710.0);
        QCOMPARE(ship->num(QStringLiteral("应付货款")), 10000.0 - 20000.0);
        Dataset *recv = m.ds("adoYingShouhui");
        QVERIFY(recv->open());
        QVERIFY(recv->locate(QStringLiteral("invoice_id"), kInv));
        QCOMPARE(recv->num(QStringLiteral("totalnetamt")), headerNet);
        QCOMPARE(recv->num(QStringLiteral("amtbalance")), 4650.0);

        // Shipping progress of the export contract, a whole percentage.
        Dataset *progress = m.ds("adodtstJincheng");
        QVERIFY(progress->open());
        QVERIFY(progress->locate(QStringLiteral("cntr_id"), QStringLiteral("EX1")));
        QCOMPARE(progress->num(QStringLiteral("出货进度")), 50.0); // 1,200 of 2,400

        // 300 USD and 710 RMB (100 USD at the sheet's 7.1) paid on 500 USD of sea freight.
        Dataset *payables = m.ds("adoYingfuyunbaofei");
        QVERIFY(payables->open());
        QVERIFY(payables->locate(QStringLiteral("invoice_id"), kInv));
        QCOMPARE(payables->num(QStringLiteral("已付海运费")), 400.0);
        QCOMPARE(payables->num(QStringLiteral("应付海运费")), 100.0);
        DbError err;
        QVERIFY2(m.document->YingFuYunbaofei(kInv, &err), qPrintable(err.cause));
        QVERIFY2(m.document->FindFee(kInv, &err), qPrintable(err.cause));
        Dataset *fee = m.ds("adodtstFee");
        QCOMPARE(fee->recordCount(), 9);
        QVERIFY(fee->locate(QStringLiteral("descriptio"), QStringLiteral("海运费")));
        QCOMPARE(fee->num(QStringLiteral("amount")), 500.0);
        QCOMPARE(fee->num(QStringLiteral("amount1")), 400.0);
        QCOMPARE(fee->num(QStringLiteral("amount2")), 100.0);
        QCOMPARE(fee->date(QStringLiteral("wdate")), QDate(2024, 4, 9));
    }

    // Shipped lines with their purchase lines: the purchase view and the tax declaration.
    void purchaseAndTaxDeclaration_data() { kvtest::addDbKinds(); }
    void purchaseAndTaxDeclaration()
    {
        KVTEST_MODULES(m);
        Dataset *view = m.ds("adodtstPurchaseQty");
        QVERIFY2(view->open(), qPrintable(view->lastError().cause));
        QCOMPARE(view->recordCount(), 1);
        QCOMPARE(view->num(QStringLiteral("amount")), 3000.0);   // 250 per 100, 1,200 shipped
        QCOMPARE(view->num(QStringLiteral("ghrmb")), 3000.0);
        QCOMPARE(view->num(QStringLiteral("剩余数量")), 800.0);
        QCOMPARE(view->num(QStringLiteral("taxamt")), 2564.10);
        QCOMPARE(view->num(QStringLiteral("tax")), 333.33);
        QCOMPARE(view->num(QStringLiteral("addtaxamt")), 435.90);
        QCOMPARE(view->num(QStringLiteral("换汇成本")), 0.83);   // 3,000 / 3,600
        QVERIFY(view->value(QStringLiteral("ckamt")).isNull());  // no declared amount

        // The declared amount less its share of freight and insurance: 100 of 800 declared
        // carries 100 / 800 × (0.75 + 0.25) = 0.125 exactly, which rounds half to even to
        // 0.12, so 99.88 (the database's round() would give 0.13 and 99.87).
        QVERIFY(db.exec(QStringLiteral("update document set 报关金额总计=800, freight=0.75, premium=0.25 where invoice_id=:k"),
                          {{QStringLiteral("k"), kInv}}));
        QVERIFY(db.exec(QStringLiteral("update details set 报关金额=100 where invoice_id=:k and item=2"), {{QStringLiteral("k"), kInv}}));
        QVERIFY(view->requery());
        QCOMPARE(view->num(QStringLiteral("ckamt")), 99.88);
        // A document without a declared total keeps the line's declared amount.
        QVERIFY(db.exec(QStringLiteral("update document set 报关金额总计=0 where invoice_id=:k"), {{QStringLiteral("k"), kInv}}));
        QVERIFY(view->requery());
        QCOMPARE(view->num(QStringLiteral("ckamt")), 100.0);

        Dataset *tax = m.ds("adodtstTaxSB");
        QVERIFY(m.document->loadByKey(QStringLiteral("adodtstTaxSB"), QStringLiteral("select * from vw_taxsb where invoice_id=:k and cntr_id=:p"), {{QStringLiteral("k"), kInv}, {QStringLiteral("p"), QStringLiteral("PC1")}}));
        QCOMPARE(tax->recordCount(), 1);
        QCOMPARE(tax->num(QStringLiteral("ghrmb")), 300000.0);      // 1,200 at 250 RMB each
        QCOMPARE(tax->num(QStringLiteral("taxamt")), 256410.26);
        QCOMPARE(tax->num(QStringLiteral("tax")), 33333.33);
        QCOMPARE(tax->num(QStringLiteral("addtaxamt")), 43589.74);
        QCOMPARE(tax->num(QStringLiteral("kgrmb")), 427.350427);
        QCOMPARE(tax->num(QStringLiteral("netpc")), 2.0);           // 1,200 pieces on 600 kg
        QCOMPARE(tax->str(QStringLiteral("kgunit")), QStringLiteral("千克"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentRules)
#include "test_documentrules.moc"
