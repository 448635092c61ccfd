// Rule installers on real datasets: chains through the document header, its lines, its
// cost sheet and the verification forms, and the per-session fee table.
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/costsheetrules.h"
#include "data/rules/feerules.h"
#include "data/rules/shippingdocrules.h"
#include "data/rules/shippinglinerules.h"
#include "data/rules/verification.h"
#include "data/rules/verificationrules.h"
#include "support/testdb.h"

#include <QTest>

using namespace kv::rules;

namespace {

// Ends the whole test program when a setup statement fails. A QVERIFY in a helper would merely
// return from the helper, and the test would go on with half a schema.
void run(const kv::Db &db, const QString &sql)
{
    kv::DbError e;
    if (!db.exec(sql, {}, &e))
        qFatal("%s: %s", qPrintable(sql), qPrintable(e.cause));
}

// Replaces the clock and the lookups the rules depend on with constants, so the expected figures
// below can be worked out by hand. A lookup that finds nothing returns nullopt, which the tests
// use for the unknown customer and for months without a forecast.
RuleContext fixedContext()
{
    RuleContext ctx;
    ctx.today = [] { return QDate(2024, 3, 31); };
    ctx.currency = [](const QString &c) -> std::optional<CurrencyRates> {
        // The first figure is what the tests expect as rmbrate for that currency. The second one
        // of the CNY row, 7.1, is what they expect as rmbusdrate while no forecast applies.
        if (c == QLatin1String("USD")) return CurrencyRates{7.1, 1};
        if (c == QLatin1String("EUR")) return CurrencyRates{7.8, 0.91};
        if (c == QLatin1String("CNY")) return CurrencyRates{1, 7.1};
        return std::nullopt;
    };
    ctx.forecast = [](int y, int m) -> std::optional<ForecastRates> {
        // May 2024 is the one month with a forecast. Its 7.0 and 7.6 differ from the table's 7.1
        // and 7.8, so an assertion shows which source a rate came from.
        if (y == 2024 && m == 5) {
            ForecastRates f;
            f.usd = 7.0;
            f.eur = 7.6;
            return f;
        }
        return std::nullopt;
    };
    ctx.customer = [](const QString &id) -> std::optional<CustomerTexts> {
        // The id is matched without regard to case; customerPickFillsParties enters "c1" and
        // relies on it.
        if (id.compare(QLatin1String("C1"), Qt::CaseInsensitive) == 0)
            return CustomerTexts{QStringLiteral("ACME GMBH"), QStringLiteral("HAMBURG")};
        return std::nullopt;
    };
    // Answers the same for every id. The first text is expected in notify, the second in orderer.
    ctx.customerBank = [](const QString &) { return std::optional<CustomerBank>(CustomerBank{QStringLiteral("NOTIFY BANK"), QStringLiteral("TO ORDER")}); };
    ctx.customerAgent = [](const QString &) { return std::optional<QString>(QStringLiteral("FWD")); };
    return ctx;
}

} // namespace

// The slots share the db member, and init replaces it before each of them, so no slot may count on
// rows written by another. Wherever rules are installed on a dataset, that happens before the
// dataset is opened.
class TestShippingRules : public QObject {
    Q_OBJECT

    kv::Db db;

private slots:
    // Qt Test calls this before every test function. The create statements have no "if not
    // exists", so they need a database without these tables; on a reused one the first run() would
    // end the program.
    void init()
    {
        db = kvtest::sqliteDb();
        run(db, QStringLiteral(
            "create table document (invoice_id text primary key, cust_id text, applicant text, consigneer text,"
            " orderer text, notify text, invoiceName text, orgConsigneer text, shipagent_id text, curency text,"
            " shrq text, totalamt double, commission double, cmethod text, 扣减费用 double, 报关金额总计 double,"
            " yj integer, usdamt1 double, checkout text, process text, salesman text, depart text, loadport text,"
            " destport text, transport text, transManner text, transRoute text, prcsize integer, metric text)"));
        // Several expected figures start from this row: 10,000 less 3 percent commission is 9,700,
        // and the deduction of -50 makes it 9,650. shrq, checkout and process stay null, which the
        // cost sheet and verification tests depend on.
        run(db, QStringLiteral("insert into document (invoice_id, curency, totalamt, commission, cmethod, 扣减费用, metric)"
                               " values ('CI1', 'USD', 10000, 3, '按百分比', -50, '公制')"));
        run(db, QStringLiteral(
            "create table details (id integer primary key, invoice_id text, quantity double, unitprice double,"
            " punit text, amount double, qtyctn double, packnum double, grsctn double, netctn double, gross double,"
            " net double, length double, width double, height double, diameter double, meas double)"));
        run(db, QStringLiteral(
            "create table cost (bianhao text primary key, invoice_id text, curency text, rmbrate double,"
            " rmbusdrate double, amount double, commission double, usdfreight double, usdinsur double,"
            " frmb double, inrmb double, cost double, ckfs text)"));
        run(db, QStringLiteral(
            "create table hxdb (hxdbh text primary key, salesman text, depart text, ywldrq text, port text,"
            " cjzj double, myfsdm text, gjdm text, bgdbh text, zt text, syh text, hgfxrq text, yjshrq text)"));
    }

    void customerPickFillsParties()
    {
        kv::Dataset doc(db, QStringLiteral("adodtstDocument"));
        doc.setSql(QStringLiteral("select * from document"));
        installDocumentRules(doc, {}, fixedContext());
        QVERIFY(doc.open());
        // Puts a text in place first, to show that picking a customer overwrites an existing
        // orderer and does not just fill blanks.
        doc.setValue(QStringLiteral("orderer"), QStringLiteral("OLD ORDERER"));
        doc.setValue(QStringLiteral("cust_id"), QStringLiteral("c1"));
        QCOMPARE(doc.str(QStringLiteral("applicant")), QStringLiteral("ACME GMBH\r\nHAMBURG"));
        QCOMPARE(doc.str(QStringLiteral("consigneer")), QStringLiteral("ACME GMBH\r\nHAMBURG"));
        QCOMPARE(doc.str(QStringLiteral("notify")), QStringLiteral("NOTIFY BANK"));
        QCOMPARE(doc.str(QStringLiteral("orderer")), QStringLiteral("TO ORDER"));
        QCOMPARE(doc.str(QStringLiteral("invoiceName")), QStringLiteral("ACME GMBH\r\nHAMBURG"));
        QCOMPARE(doc.str(QStringLiteral("shipagent_id")), QStringLiteral("FWD"));
        // the net amount follows the commission method: -50 + 0.97 * 10,000
        QCOMPARE(doc.num(QStringLiteral("totalnetamt")), 9650.0);

        doc.setValue(QStringLiteral("cust_id"), QStringLiteral("NOBODY")); // unknown: nothing changes
        QCOMPARE(doc.str(QStringLiteral("notify")), QStringLiteral("NOTIFY BANK"));

        // The route text is built from these three fields and is checked once all of them are set.
        doc.setValue(QStringLiteral("loadport"), QStringLiteral("SHANGHAI"));
        doc.setValue(QStringLiteral("destport"), QStringLiteral("HAMBURG"));
        doc.setValue(QStringLiteral("transManner"), QStringLiteral("BY SEA"));
        QCOMPARE(doc.str(QStringLiteral("transRoute")), QStringLiteral("FROM SHANGHAI TO HAMBURG BY SEA"));
    }

    void quantityChainsToCartonsWeightsVolume()
    {
        kv::Dataset doc(db, QStringLiteral("adodtstDocument"));
        doc.setSql(QStringLiteral("select * from document"));
        // The lines have no measurement system of their own. It is in the header row, so the
        // header must be open before a line can get its volume.
        QVERIFY(doc.open());
        // Amount, carton count, weights and volume are left null, so whatever is read back below
        // was put there by the rules.
        run(db, QStringLiteral("insert into details (id, invoice_id, unitprice, punit, qtyctn, grsctn, netctn, length, width, height)"
                               " values (1, 'CI1', 1.235, '百', 20, 10.5, 9, 50, 40, 30)"));
        kv::Dataset lines(db, QStringLiteral("adodtstDetails"));
        lines.setSql(QStringLiteral("select * from details"));
        lines.setBatch(true);
        installShippingLineRules(lines, &doc, fixedContext());
        QVERIFY(lines.open());
        // This single assignment drives the whole chain. Quantity gives the amount and the carton
        // count, and the count, already rounded to 12.2, gives the weights and the volume. From
        // the unrounded 12.25 the gross weight would be 128.625 instead of 128.1.
        lines.setValue(QStringLiteral("quantity"), 245);
        QCOMPARE(lines.num(QStringLiteral("amount")), 3.03);  // round(245 * 100 * 1.235 / 100) / 100
        QCOMPARE(lines.num(QStringLiteral("packnum")), 12.2); // 12.25 half to even
        QCOMPARE(lines.num(QStringLiteral("gross")), 128.1);  // 10.5 * 12.2
        QCOMPARE(lines.num(QStringLiteral("net")), 109.8);
        QCOMPARE(lines.num(QStringLiteral("meas")), 0.732);   // 12.2 * 0.06 m³
    }

    // Header changes are passed on to the lines and the cost sheet. Writing a field on a dataset
    // without a current row could add one, so both must stay empty and unmodified here.
    void emptyDatasetsGetNoRows()
    {
        kv::Dataset doc(db, QStringLiteral("adodtstDocument"));
        doc.setSql(QStringLiteral("select * from document"));
        kv::Dataset lines(db, QStringLiteral("adodtstDetails"));
        lines.setSql(QStringLiteral("select * from details where invoice_id='none'"));
        lines.setBatch(true);
        kv::Dataset cost(db, QStringLiteral("adodtstCost"));
        cost.setSql(QStringLiteral("select * from cost where invoice_id='none'"));
        cost.setBatch(true);
        // The targets are given in the order lines, cost sheet, form queue. A null pointer leaves
        // that target out, as the other tests do with the ones they don't need.
        installDocumentRules(doc, {&lines, &cost, nullptr}, fixedContext());
        QVERIFY(doc.open() && lines.open() && cost.open());
        // Three header fields are changed in turn to cover the ways a header change can reach the
        // empty datasets.
        doc.setValue(QStringLiteral("prcsize"), 3);
        doc.setValue(QStringLiteral("curency"), QStringLiteral("EUR"));
        doc.setValue(QStringLiteral("shrq"), QDate(2024, 5, 10));
        QCOMPARE(lines.recordCount(), 0);
        QCOMPARE(cost.recordCount(), 0);
        QVERIFY(!lines.hasPendingChanges());
        QVERIFY(!cost.hasPendingChanges());
    }

    // The cost row is created explicitly; later currency and date changes reach it.
    void currencyAndSettlementMonthReachTheCostSheet()
    {
        kv::Dataset doc(db, QStringLiteral("adodtstDocument"));
        doc.setSql(QStringLiteral("select * from document"));
        kv::Dataset cost(db, QStringLiteral("adodtstCost"));
        cost.setSql(QStringLiteral("select * from cost where invoice_id='CI1'"));
        cost.setBatch(true);
        const RuleContext ctx = fixedContext();
        // Both rule sets are needed. The document's rules carry currency and date over to the cost
        // row, and the cost sheet's own rules work out its figures from there.
        installCostSheetRules(cost, ctx);
        installDocumentRules(doc, {nullptr, &cost, nullptr}, ctx);
        QVERIFY(doc.open() && cost.open());
        createCostRow(doc, cost, QStringLiteral("CB1"), ctx);
        QCOMPARE(cost.recordCount(), 1);
        QCOMPARE(cost.str(QStringLiteral("ckfs")), QStringLiteral("自营出口"));
        QCOMPARE(cost.num(QStringLiteral("rmbrate")), 7.1);    // no settlement date: table rates
        QCOMPARE(cost.num(QStringLiteral("rmbusdrate")), 7.1); // CNY row's dollar rate

        // The currency changes while shrq is still null, so the EUR rate is the table's 7.8. The
        // date set next moves the same row to the forecast's 7.6, which shows that each of the two
        // fields refreshes the rates by itself.
        doc.setValue(QStringLiteral("curency"), QStringLiteral("EUR"));
        QCOMPARE(cost.str(QStringLiteral("curency")), QStringLiteral("EUR"));
        QCOMPARE(cost.num(QStringLiteral("rmbrate")), 7.8);
        doc.setValue(QStringLiteral("shrq"), QDate(2024, 5, 10)); // a month with a forecast
        QCOMPARE(cost.num(QStringLiteral("rmbrate")), 7.6);
        QCOMPARE(cost.num(QStringLiteral("rmbusdrate")), 7.0);

        // Freight is entered in dollars and converted with the dollar rate: 500 * 7.0 = 3,500.
        cost.setValue(QStringLiteral("usdfreight"), 500);
        QCOMPARE(cost.num(QStringLiteral("frmb")), 3500.0);
        cost.setValue(QStringLiteral("amount"), 10000);
        // The amount is in the document's currency, so the EUR rate applies: 10,000 * 7.6 =
        // 76,000. Neither rmb_cjzj nor profit is a column of the cost table; both are derived.
        QCOMPARE(cost.num(QStringLiteral("rmb_cjzj")), 76000.0);
        QVERIFY(cost.isNull(QStringLiteral("profit"))); // no purchase cost yet

        // The multiplication by 100 keeps two decimals through the rounding: 1,085,714.28… becomes
        // 1,085,714 and then 10,857.14.
        doc.setValue(QStringLiteral("totalamt"), 10000); // 7.6 * 100 * 10,000 / 7.0 -> 10,857.14
        QCOMPARE(doc.num(QStringLiteral("usdamt1")), 10857.14);
    }

    // A form number entered in the document is merely queued. The hxdb row is written when the
    // caller saves, so an abandoned edit leaves no form behind.
    void verificationFormOnSaveNotOnCancel()
    {
        kv::Dataset doc(db, QStringLiteral("adodtstDocument"));
        doc.setSql(QStringLiteral("select * from document"));
        // The dataset reads through a free select, so it is told the table and key that post()
        // writes to.
        doc.setUpdateTable(QStringLiteral("document"), {QStringLiteral("invoice_id")});
        VerificationFormQueue forms;
        installDocumentRules(doc, {nullptr, nullptr, &forms}, fixedContext());
        QVERIFY(doc.open());
        // Queries the table anew at each call, so the same check works before and after the save.
        const auto count = [this] { return db.scalar(QStringLiteral("select count(*) from hxdb")).toInt(); };

        // a declaration number before any form number registers nothing
        doc.setValue(QStringLiteral("process"), QStringLiteral("D-1"));
        QVERIFY(forms.isEmpty());

        doc.setValue(QStringLiteral("checkout"), QStringLiteral("HX1"));
        QCOMPARE(count(), 0); // nothing before the save
        doc.cancel();
        forms.clear();        // the editor's cancel drops the pending forms
        QCOMPARE(count(), 0);

        // The form number and the declaration number are two separate changes, yet the save must
        // produce one row that holds both.
        doc.setValue(QStringLiteral("checkout"), QStringLiteral("HX2"));
        doc.setValue(QStringLiteral("process"), QStringLiteral("D-2"));
        kv::DbError err;
        QVERIFY(doc.post(&err));
        {
            // commitVerificationForms leaves the commit to its caller: the forms are written
            // inside this transaction and kept by tx.commit(). The queue has to be empty
            // afterwards, or the next save would apply the same forms again.
            kv::Transaction tx(db);
            QVERIFY(commitVerificationForms(db, forms, &err));
            QVERIFY(tx.commit());
        }
        QVERIFY(forms.isEmpty());
        QCOMPARE(count(), 1);
        QCOMPARE(db.scalar(QStringLiteral("select zt from hxdb where hxdbh='HX2'")).toString(), QStringLiteral("领用"));
        QCOMPARE(db.scalar(QStringLiteral("select bgdbh from hxdb where hxdbh='HX2'")).toString(), QStringLiteral("D-2"));
        // The form takes over the document's net amount, the 9,650 that comes from the row
        // inserted in init.
        QCOMPARE(db.scalar(QStringLiteral("select cjzj from hxdb where hxdbh='HX2'")).toDouble(), 9650.0);
        // Only the first ten characters are compared, so a time part after the date doesn't
        // matter. The date is the fixed "today" of the context.
        QCOMPARE(db.scalar(QStringLiteral("select ywldrq from hxdb where hxdbh='HX2'")).toString().left(10),
                 QStringLiteral("2024-03-31"));
    }

    void expectedReceiptDateFromSettings()
    {
        run(db, QStringLiteral("insert into hxdb (hxdbh, zt) values ('HX5', '领用')"));
        kv::Dataset hxdb(db, QStringLiteral("adodtstHxdb"));
        hxdb.setSql(QStringLiteral("select * from hxdb"));
        hxdb.setBatch(true);
        RuleContext ctx = fixedContext();
        QVariant limit; // no settings row yet
        // The lambda captures limit by reference, so the change to 180 further down reaches the
        // rule already installed. That works because the rule asks for the setting at each change
        // of the date, not once at installation.
        ctx.setting = [&limit](const QString &) { return limit; };
        installVerificationFormRules(hxdb, ctx);
        QVERIFY(hxdb.open());
        // The field names are upper case here and lower case in the table, so the dataset must
        // find fields without regard to case.
        hxdb.setValue(QStringLiteral("HGFXRQ"), QDate(2005, 3, 1));
        QVERIFY(hxdb.isNull(QStringLiteral("YJSHRQ")));
        limit = 180;
        // Assigns the date the field already has. The rule must run for an equal value too,
        // otherwise YJSHRQ would stay null. 180 days after 1 March 2005 is 28 August.
        hxdb.setValue(QStringLiteral("HGFXRQ"), QDate(2005, 3, 1));
        QCOMPARE(hxdb.date(QStringLiteral("YJSHRQ")), QDate(2005, 8, 28));
    }

    // The fee rows live in this connection's own table; another connection never sees them.
    void feeTableIsPerSession()
    {
        run(db, QStringLiteral("create table sfmx (invoice_id text, descriptio text, curency text, amount double,"
                               " rate double, wdate text)"));
        run(db, QStringLiteral("insert into cost (bianhao, invoice_id, rmbusdrate, usdfreight, frmb) values ('CB1', 'CI1', 7.0, 500, 3500)"));
        run(db, QStringLiteral("insert into sfmx values ('CI1', '海运费', 'USD', 300, 7.0, '2024-02-01')"));
        run(db, QStringLiteral("insert into sfmx values ('CI1', '海运费', 'RMB', 700, 1, '2024-02-10')"));
        kv::DbError err;
        // Must come before the dataset is opened, since the fee table doesn't exist on this
        // connection until it is built.
        QVERIFY2(rebuildFeeTable(db, QStringLiteral("CI1"), &err), qPrintable(err.cause));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from fee")).toInt(), 9);
        kv::Db other = kvtest::secondConnection(db, QStringLiteral("other"));
        // The query fails on the second connection because it has no such table, and scalar() then
        // returns an invalid QVariant; a visible but empty table would return 0.
        QVERIFY(!other.scalar(QStringLiteral("select count(*) from fee")).isValid());

        kv::Dataset fee(db, QStringLiteral("adodtstFee"));
        fee.setSql(QStringLiteral("select * from fee where invoice_id=:inv order by id"));
        fee.setParam(QStringLiteral("inv"), QStringLiteral("CI1"));
        installFeeRules(fee);
        QVERIFY(fee.open());
        // Adds the payments recorded in sfmx to the fee rows already open in the dataset.
        QVERIFY2(fillPaidFees(db, fee, QStringLiteral("CI1"), &err), qPrintable(err.cause));
        // Filling may leave the cursor on another row, so the test goes back to the start; "order
        // by id" makes that the freight row.
        fee.first();
        QCOMPARE(fee.str(QStringLiteral("descriptio")), QStringLiteral("海运费"));
        QCOMPARE(fee.num(QStringLiteral("amount1")), 400.0); // 300 USD + 700 RMB at 7.0
        // Of the two payments the later date is kept.
        QCOMPARE(fee.date(QStringLiteral("wdate")), QDate(2024, 2, 10));
        // 500 planned less 400 paid leaves 100 dollars, which is 700 RMB at 7.0.
        QCOMPARE(fee.num(QStringLiteral("amount2")), 100.0);
        QCOMPARE(fee.num(QStringLiteral("yingfurmb")), 700.0);
        fee.next();
        QCOMPARE(fee.num(QStringLiteral("amount1")), 0.0); // nothing paid of this kind
    }
};

QTEST_GUILESS_MAIN(TestShippingRules)
#include "test_shippingrules.moc"
