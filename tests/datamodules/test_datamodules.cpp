// The two data modules on a seeded database, on both database kinds: every dataset opens,
// every field a dataset names exists, masters lead their details, lookups show the looked-up
// value (empty for a missing key or a closed source) and the partner summaries add up.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/database.h"
#include "support/modules.h"
#include "support/testdb.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kv;

namespace {

using kvtest::Modules;

using kvtest::insert;

// Partners, documents, receipts, stock-in slips, quotations and contracts with known totals.
bool fillFixture(const Db &db)
{
    using M = QVariantMap;
    // Each entry is a table name with only the columns the tests need; the rest stay unset. The
    // expected figures below follow from how the rows link: INV1 belongs to C1 and has three sfmx
    // rows, 300 and 200 from C1 and 60 from S1, while slips W1 and W2 both carry contract PC1 and
    // supplier S1. Changing an amount or adding a row shifts counts and totals in several tests at
    // once.
    const QList<std::pair<QString, M>> rows = {
        {"customer", M{{"cust_id", "C1"}, {"customer", "Acme Trading"}, {"brief", "ACME"}, {"tel", "021-1"}, {"leixing", "进口商"}}},
        {"customer", M{{"cust_id", "C2"}, {"customer", "Bolt Import"}, {"brief", "BOLT"}}},
        {"customer", M{{"cust_id", "S1"}, {"customer", "Shanghai Toys Factory"}, {"brief", "SHTF"}, {"email", "s1@example.com"}}},
        {"customer", M{{"cust_id", "A1"}, {"customer", "Ocean Forwarding"}, {"brief", "OCEAN"}}},
        // a partner whose key holds a quote
        {"customer", M{{"cust_id", "O'B"}, {"customer", "O'Brien Ltd"}, {"brief", "OBRIEN"}}},
        {"document", M{{"invoice_id", "INV1"}, {"cntr_id", "EX1"}, {"cust_id", "C1"}, {"curency", "USD"}, {"totalamt", 1000.0}, {"shipment", QDate(2024, 3, 1)}}},
        {"document", M{{"invoice_id", "INV2"}, {"cntr_id", "EX1"}, {"cust_id", "C1"}, {"curency", "USD"}, {"totalamt", 500.0}, {"shipment", QDate(2024, 4, 1)}}},
        {"document", M{{"invoice_id", "INV3"}, {"cust_id", "C2"}, {"curency", "USD"}, {"totalamt", 70.0}}},
        {"sfmx", M{{"cust_id", "C1"}, {"invoice_id", "INV1"}, {"descriptio", "结汇款"}, {"amount", 300.0}, {"rmb1", 2100.0}, {"wdate", QDate(2024, 3, 20)}}},
        {"sfmx", M{{"cust_id", "C1"}, {"invoice_id", "INV1"}, {"descriptio", "结汇款"}, {"amount", 200.0}, {"rmb1", 1400.0}}},
        {"sfmx", M{{"cust_id", "S1"}, {"invoice_id", "INV1"}, {"descriptio", "货款"}, {"amount", 60.0}}},
        {"sfmx", M{{"cust_id", "C2"}, {"invoice_id", "INV3"}, {"descriptio", "结汇款"}, {"amount", 70.0}}},
        {"warehouse", M{{"bianhao", "W1"}, {"wxht", "INV1"}, {"cntr_id", "PC1"}, {"cust_id", "S1"}, {"wdate", QDate(2024, 2, 1)}}},
        {"warehouse", M{{"bianhao", "W2"}, {"wxht", "INV9"}, {"cntr_id", "PC1"}, {"cust_id", "S1"}}},
        {"whdetails", M{{"bianhao", "W1"}, {"gsitem", "G1"}, {"quantity", 10.0}, {"amount", 100.0}}},
        {"whdetails", M{{"bianhao", "W1"}, {"gsitem", "G2"}, {"quantity", 5.0}, {"amount", 50.0}}},
        {"whdetails", M{{"bianhao", "W2"}, {"gsitem", "G1"}, {"quantity", 1.0}, {"amount", 7.5}}},
        {"price", M{{"pricelist_id", "Q1"}, {"cust_id", "C1"}, {"category", "报价"}, {"curency", "USD"}, {"wdate", QDate(2024, 1, 5)}}},
        {"price", M{{"pricelist_id", "Q'2"}, {"cust_id", "C2"}, {"category", "询价"}}},
        {"pricelst", M{{"pricelist_id", "Q1"}, {"item", 1}, {"gsitem", "G1"}, {"unitprice", 1.25}, {"mod", 1000.0}, {"unit", "PCS"}}},
        {"pricelst", M{{"pricelist_id", "Q1"}, {"item", 2}, {"gsitem", "G2"}, {"unitprice", 2.5}, {"unit", "SETS"}}},
        {"pricelst", M{{"pricelist_id", "Q'2"}, {"item", 1}, {"gsitem", "G1"}, {"unitprice", 9.0}}},
        {"pricephoto", M{{"pricelist_id", "Q1"}, {"gsitem", "G1"}}},
        {"pricephoto", M{{"pricelist_id", "Q1"}, {"gsitem", "G2"}}},
        {"pricephoto", M{{"pricelist_id", "Q1"}, {"gsitem", "G2"}}},
        {"contract", M{{"cntr_id", "EX1"}, {"cust_id", "C1"}, {"cntr_type", "出口合同"}, {"curency", "USD"}}},
        {"contract", M{{"cntr_id", "PC1"}, {"cust_id", "S1"}, {"cntr_type", "购货合同"}, {"wxht", "EX1"}}},
        {"cdetails", M{{"cntr_id", "EX1"}, {"item", 1}, {"gsitem", "G1"}, {"xvhao", 11}, {"unitprice", 1.25}, {"quantity", 100.0}, {"unit", "PCS"}}},
        {"cdetails", M{{"cntr_id", "EX1"}, {"item", 2}, {"gsitem", "G2"}, {"xvhao", 12}, {"unitprice", 2.5}, {"quantity", 50.0}}},
        {"cdetails", M{{"cntr_id", "PC1"}, {"item", 1}, {"gsitem", "G1"}, {"xvhao", 11}, {"unitprice", 6.0}, {"supplier_id", "S1"}, {"wxht", "EX1"}}},
        {"details", M{{"invoice_id", "INV1"}, {"order_id", "EX1"}, {"gsitem", "G1"}, {"quantity", 60.0}, {"amount", 75.0}, {"xvhao", 11}}},
        {"details", M{{"invoice_id", "INV2"}, {"order_id", "EX1"}, {"gsitem", "G1"}, {"quantity", 40.0}, {"amount", 50.0}, {"xvhao", 11}}},
        {"details", M{{"invoice_id", "INV2"}, {"order_id", "EX2"}, {"gsitem", "G9"}, {"quantity", 1.0}, {"amount", 1.0}}},
        {"priceatch", M{{"pricelist_id", "PC1"}, {"subject", "验货报告"}}},
        {"midname", M{{"invoice_id", "INV1"}}},
        {"contactor", M{{"cust_id", "C1"}, {"name", "Li"}}},
        {"contactor", M{{"cust_id", "C1"}, {"name", "Wang"}}},
        {"contactor", M{{"cust_id", "C2"}, {"name", "Smith"}}},
        {"othersupplier", M{{"gsitem", "G1"}, {"supplier_id", "S1"}, {"bz", true}}},
        {"othersupplier", M{{"gsitem", "G2"}, {"supplier_id", "C2"}, {"bz", false}}},
        {"custmark", M{{"cust_id", "C1"}, {"leibie", 1}, {"xh", 1}}},
        {"custmark", M{{"cust_id", "C1"}, {"leibie", 2}, {"xh", 1}}},
    };
    // Rows go in from top to bottom, and the first one refused ends the run with false. Nothing is
    // undone here, so a false result can leave the earlier rows in the database.
    for (const auto &[table, values] : rows)
        if (!insert(db, table, values))
            return false;
    return true;
}

// Declares db, why_, the optional result and the reference in the calling test, so it is not
// wrapped in a block and fits once per scope. QVERIFY2 returns from the caller on failure, which
// limits the macro to void functions and ensures the optional holds a value before it is
// dereferenced. The reference lives only as long as that optional, that is, until the test ends.
#define KVTEST_MODULES(var)                                  \
    KVTEST_DB(db);                                           \
    QString why_;                                            \
    auto var##_opt = kvtest::createModules(db, fillFixture, &why_);               \
    QVERIFY2(var##_opt, qPrintable(why_));                   \
    Modules &var = *var##_opt

// Returns null for an unknown dataset after printing both names, because a bare QVERIFY would not
// say which one was missing. Callers have to check the result. The module name itself must exist,
// as it is dereferenced straight away.
Dataset *ds(const Modules &m, const QString &module, const QString &name)
{
    Dataset *d = m.module(module)->dataset(name);
    if (!d)
        qWarning() << "no dataset" << module << name;
    return d;
}

} // namespace

// Qt Test calls the private slots and feeds a slot from the one with the same name plus _data,
// once per row. The tests that use KVTEST_MODULES set up their own database and modules on each
// pass, so moving a cursor or closing a dataset in one of them does not carry over to the next.
class TestDataModules : public QObject {
    Q_OBJECT
private slots:
    void creationOpensLookupsInOrder_data() { kvtest::addDbKinds(); }
    void creationOpensLookupsInOrder()
    {
        KVTEST_MODULES(m);
        // The comparison covers order as well as content: a dataset opened too early or too late
        // fails just as a missing one does.
        QCOMPARE(m.business->openedAtCreation(), TdtmdlBusiness::lookupOrder());
        QCOMPARE(m.document->openedAtCreation(), TdtmdlDocument::lookupOrder());
        // The shipping-document header is closed: its detail opened empty and fills when it moves.
        QVERIFY2(m.document->adodtstMidname->isOpen(), qPrintable(m.document->adodtstMidname->lastError().cause));
        QCOMPARE(m.document->adodtstMidname->recordCount(), 0);
        Dataset *doc = m.document->dataset(QStringLiteral("adodtstDocument"));
        QVERIFY(doc->open());
        // Locating INV1 moves the header's cursor, and that move alone must refill the detail: it
        // goes from 0 rows to the single midname row seeded for INV1, with no call on the detail
        // itself.
        QVERIFY(doc->locate(QStringLiteral("invoice_id"), QStringLiteral("INV1")));
        QCOMPARE(m.document->adodtstMidname->recordCount(), 1);
        // The hook does nothing, whenever it is called.
        m.business->ConnectDatabase();
        QVERIFY(m.document->adodtstMidname->isOpen());
    }

    // Every dataset with a text of its own opens; every field it names (lookup keys and
    // results, master fields, rule fields) is a column it or its source reads.
    void everyDatasetOpens_data() { kvtest::addDbKinds(); }
    void everyDatasetOpens()
    {
        KVTEST_MODULES(m);
        QTemporaryDir dir;
        // The two exchange connections get database files of their own. These are SQLite even when
        // the main database is PostgreSQL, so the file path is all that connectExchange needs
        // here.
        for (int which : {2, 3}) {
            const QString file = dir.filePath(QStringLiteral("exchange%1.db").arg(which));
            DbError err;
            auto ex = Db::openSqlite(QStringLiteral("exchange-seed%1").arg(which), file, &err);
            QVERIFY(ex);
            QVERIFY2(schema::createDatabase(*ex, &err, QStringLiteral("x")), qPrintable(err.cause));
            // The seeding connection is closed before the business module opens the same file, so
            // that only the module's connection is left on it.
            ex->close();
            QVERIFY(m.business->connectExchange(which, file, &err));
        }
        // The scratch tables are created before the opening loop, so that datasets reading them
        // can open. With a null error pointer, only the boolean result tells of a failure.
        for (const char *scratch : {"avgprice", "comreport", "checkprice", "fee"})
            QVERIFY(schema::createScratchTable(db, QString::fromLatin1(scratch), nullptr));

        // Failures are gathered and reported together after both modules are done, so one run
        // names all the datasets that do not open instead of stopping at the first.
        QStringList failures;
        int opened = 0;
        // The modules have different static types, so the casts give the braced list one element
        // type to iterate over.
        for (DataModule *mod : {static_cast<DataModule *>(m.business.get()), static_cast<DataModule *>(m.document.get())}) {
            for (const QString &name : mod->datasetNames()) {
                // Datasets without a text of their own have nothing to run until a caller supplies
                // it, so they are passed over and not counted as opened.
                if (!mod->hasFixedText(name))
                    continue;
                Dataset *d = mod->dataset(name);
                DbError err;
                // Some datasets are already open from module creation. They skip the open call but
                // still go through the connection check and the count.
                if (!d->isOpen() && !d->open(&err)) {
                    failures << mod->objectName() + QLatin1Char('.') + name + QLatin1String(": ") + err.cause;
                    continue;
                }
                // A dataset can open without error on the wrong database, since the exchange files
                // have the same tables. Comparing connection names catches that: exchange 2 must
                // use ADOConnection2, exchange 3 ADOConnection3, and anything else the main
                // database.
                QCOMPARE(d->db().name(), mod->exchangeOf(name) == 2 ? m.business->ADOConnection2.name()
                                         : mod->exchangeOf(name) == 3 ? m.business->ADOConnection3.name()
                                                                      : db.name());
                ++opened;
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // Guards against an empty pass: if the name lists shrank or hasFixedText turned false
        // everywhere, the failure list would be empty too and the check above would succeed
        // without testing much.
        QVERIFY(opened > 150);

        for (DataModule *mod : {static_cast<DataModule *>(m.business.get()), static_cast<DataModule *>(m.document.get())}) {
            // This second pass relies on the datasets opened above still being open, because field
            // names are checked against open datasets only. One that was passed over for lack of a
            // text may be closed, and its side of the check is then skipped.
            for (const auto &l : mod->lookups()) {
                Dataset *d = mod->dataset(l.dataset);
                // The source is found by its full name, module and dataset joined by a dot,
                // because a lookup may point into the other module. The looking-up dataset always
                // belongs to the module that declares the lookup.
                Dataset *src = DataModule::find(l.sourceModule + QLatin1Char('.') + l.source);
                QVERIFY2(src, qPrintable(l.source));
                if (d->isOpen())
                    QVERIFY2(d->hasField(l.field), qPrintable(l.dataset + QLatin1Char('.') + l.field));
                if (d->isOpen())
                    QVERIFY2(d->hasField(l.keyField), qPrintable(l.dataset + QLatin1String(" key ") + l.keyField));
                if (src->isOpen()) {
                    QVERIFY2(src->hasField(l.sourceKey), qPrintable(l.source + QLatin1Char('.') + l.sourceKey));
                    QVERIFY2(src->hasField(l.result), qPrintable(l.source + QLatin1Char('.') + l.result));
                }
            }
            for (const auto &md : mod->masters()) {
                Dataset *master = mod->dataset(md.master);
                if (master->isOpen())
                    for (const QString &f : md.masterFields)
                        QVERIFY2(master->hasField(f), qPrintable(md.master + QLatin1Char('.') + f));
            }
            for (const auto &h : mod->ruleHooks()) {
                Dataset *d = mod->dataset(h.dataset);
                // The install callback must be set even when the dataset is closed, so this check
                // comes before the skip. The fields named by the hook can only be tested on an
                // open dataset.
                QVERIFY(h.install);
                if (!d->isOpen())
                    continue;
                for (const QString &f : h.changes + h.calculated)
                    QVERIFY2(d->hasField(f), qPrintable(h.dataset + QLatin1Char('.') + f));
            }
        }
    }

    // Needs no database and has no data rows: the modules are built directly and their datasets
    // are found by name without being opened. Both modules have to be alive at once for the
    // comparison to mean anything.
    void sharedNamesStayDistinct()
    {
        // Names in both modules are different datasets, reached through their module.
        TdtmdlBusiness b;
        TdtmdlDocument d;
        for (const char *name : {"adodtstShipment", "adodtstDocCopy", "adodtstDetailsCopy", "adoqryDelete"}) {
            Dataset *inB = DataModule::find(QStringLiteral("TdtmdlBusiness.") + QLatin1String(name));
            Dataset *inD = DataModule::find(QStringLiteral("TdtmdlDocument.") + QLatin1String(name));
            QVERIFY(inB && inD);
            QVERIFY(inB != inD);
            // The parent check shows that the prefix picked the right module. Two different
            // pointers alone would also be found if the names were swapped.
            QCOMPARE(inB->parent(), &b);
            QCOMPARE(inD->parent(), &d);
        }
        QVERIFY(b.dataset(QStringLiteral("adodtstShipment"))->sql() != d.dataset(QStringLiteral("adodtstShipment"))->sql());
        QVERIFY(b.dataset(QStringLiteral("adodtstShipment"))->master());
        QVERIFY(!d.dataset(QStringLiteral("adodtstShipment"))->master());
    }

    // Each row names a master, two key values and the number of detail rows expected under each.
    // For adodtstContactor, C1 has Li and Wang, so 2, and C2 has Smith, so 1. A count of 0 for the
    // second key shows that the detail empties and does not keep the previous master's rows.
    void masterLeadsDetail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("masterKey");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<int>("secondCount");
        QTest::addColumn<QString>("detail");
        const struct {
            const char *module, *master, *key, *first; int n1; const char *second; int n2; const char *detail;
        } rows[] = {
            {"TdtmdlBusiness", "adodtstCustomer", "cust_id", "C1", 2, "C2", 1, "adodtstContactor"},
            {"TdtmdlBusiness", "adodtstCustomer", "cust_id", "C1", 1, "C2", 0, "adoMark1"},
            {"TdtmdlBusiness", "adodtstCustomer", "cust_id", "C1", 2, "C2", 1, "adodtstShipment"},
            {"TdtmdlBusiness", "adodtstCustomer", "cust_id", "S1", 2, "C1", 0, "adodtstPurchase"},
            {"TdtmdlBusiness", "adodtstContract", "cntr_id", "EX1", 2, "PC1", 1, "adodtstCdetails"},
            {"TdtmdlBusiness", "adodtstContract", "cntr_id", "PC1", 2, "EX1", 0, "adoCkPrice"},
            {"TdtmdlBusiness", "adodtstPrice", "pricelist_id", "Q1", 2, "Q'2", 1, "adodtstPricelst"},
            {"TdtmdlBusiness", "adodtstPricelst", "gsitem", "G2", 2, "G1", 1, "adodtstPricePhoto"},
            {"TdtmdlDocument", "adodtstDocument", "invoice_id", "INV1", 1, "INV2", 0, "adodtstMidname"},
            {"TdtmdlDocument", "adodtstWarehouse", "bianhao", "W1", 2, "W2", 1, "adodtstWhdetails"},
        };
        // Ten rows on two database kinds give twenty passes. Row names are built from the kind and
        // the detail, so a detail listed twice would give two passes the same name. The key values
        // are wrapped in QVariant because the column type must match exactly what is streamed in.
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &r : rows)
                QTest::addRow("%s %s", kind, r.detail)
                    << QString::fromLatin1(kind) << QString::fromLatin1(r.module) << QString::fromLatin1(r.master)
                    << QString::fromLatin1(r.key) << QVariant(QString::fromLatin1(r.first)) << r.n1
                    << QVariant(QString::fromLatin1(r.second)) << r.n2 << QString::fromLatin1(r.detail);
    }
    void masterLeadsDetail()
    {
        KVTEST_MODULES(m);
        QFETCH(QString, module);
        QFETCH(QString, master);
        QFETCH(QString, masterKey);
        QFETCH(QVariant, first);
        QFETCH(int, firstCount);
        QFETCH(QVariant, second);
        QFETCH(int, secondCount);
        QFETCH(QString, detail);
        Dataset *md = ds(m, module, master);
        Dataset *dd = ds(m, module, detail);
        QVERIFY(md && dd);
        // A master that is itself a detail shows no rows until its own master is open and placed.
        // For adodtstPricelst that is quotation Q1, which has lines for both G1 and G2. The key
        // field is fixed to pricelist_id, so a new table row with another kind of three-level
        // chain would need its own handling here.
        if (Dataset *grand = md->master()) // the quotation lines follow their header
            QVERIFY(grand->open() && grand->locate(QStringLiteral("pricelist_id"), QStringLiteral("Q1")));
        // With its master closed the detail opens empty.
        md->close();
        // The detail is opened once, while the master is closed, and never reopened. The counts
        // that follow can therefore only come from the master's moves.
        QVERIFY(dd->open());
        QCOMPARE(dd->recordCount(), 0);
        QVERIFY(md->open());
        QVERIFY(md->locate(masterKey, first));
        QCOMPARE(dd->recordCount(), firstCount);
        QVERIFY(md->locate(masterKey, second));
        QCOMPARE(dd->recordCount(), secondCount);
        // Going back to the first key proves that the detail is reloaded on each move: with W1 and
        // W2 the counts must run 2, 1, 2.
        QVERIFY(md->locate(masterKey, first));
        QCOMPARE(dd->recordCount(), firstCount);
    }

    // Each row gives a dataset, the key that finds its record, the lookup field to read and the
    // text it must show. For example, quotation Q1 holds cust_id C1, so its customer field must
    // read Acme Trading. An empty expected text means that the lookup finds nothing.
    void lookupShowsValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const struct { const char *module, *dataset, *keyField, *key, *field, *expected; } rows[] = {
            // within the module
            {"TdtmdlBusiness", "adodtstPrice", "pricelist_id", "Q1", "customer", "Acme Trading"},
            {"TdtmdlBusiness", "adodtstPrice", "pricelist_id", "Q1", "客户类型", "进口商"},
            {"TdtmdlBusiness", "adodtstContract", "cntr_id", "EX1", "custbief", "ACME"},
            {"TdtmdlBusiness", "adodtstContract", "cntr_id", "EX1", "usdrate", "1"},
            {"TdtmdlBusiness", "adodtstCdetails", "gsitem", "G1", "供货厂商", ""},
            {"TdtmdlBusiness", "adoGouhuo", "gsitem", "G1", "supplier", "Shanghai Toys Factory"},
            {"TdtmdlBusiness", "adoMainSupplier", "gsitem", "G1", "supplier", "Shanghai Toys Factory"},
            {"TdtmdlBusiness", "adodtstCdetails", "gsitem", "G1", "unit_c", "个"},
            // into the other module
            {"TdtmdlBusiness", "adodtstPrice1", "pricelist_id", "Q1", "custbrief", "ACME"},
            {"TdtmdlDocument", "adodtstDocument", "invoice_id", "INV1", "custbrief", "ACME"},
            {"TdtmdlDocument", "adodtstWarehouse", "bianhao", "W1", "customer", "Shanghai Toys Factory"},
            {"TdtmdlDocument", "adodtstPayment1", "invoice_id", "INV1", "supplier", "Acme Trading"},
            // a key no partner has
            {"TdtmdlDocument", "adodtstDocument", "invoice_id", "INV9", "custbrief", ""},
            {"TdtmdlBusiness", "adodtstPrice", "pricelist_id", "Q'2", "customer", "Bolt Import"},
        };
        // Keys, field names and expected texts are read as UTF-8 because some of them are Chinese;
        // fromLatin1 would garble them and the fields would not be found. Fourteen rows on two
        // kinds give twenty-eight passes.
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &r : rows)
                QTest::addRow("%s %s.%s %s", kind, r.dataset, r.field, r.key)
                    << QString::fromLatin1(kind) << QString::fromLatin1(r.module) << QString::fromLatin1(r.dataset)
                    << QString::fromLatin1(r.keyField) << QString::fromUtf8(r.key) << QString::fromUtf8(r.field)
                    << QString::fromUtf8(r.expected);
    }
    void lookupShowsValue()
    {
        KVTEST_MODULES(m);
        QFETCH(QString, module);
        QFETCH(QString, dataset);
        QFETCH(QString, keyField);
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // The partner lists hold whatever the last page loaded: here every partner.
        for (const char *partners : {"adodtstCustomer", "adodtstSupplier", "adodtstShipagent"})
            QVERIFY(m.business->dataset(QString::fromLatin1(partners))->open());
        QVERIFY(m.document->dataset(QStringLiteral("adodtstSupplier"))->open());
        QVERIFY(m.business->dataset(QStringLiteral("adoOtherSupplier"))->open());
        QVERIFY(m.business->dataset(QStringLiteral("adodtstContract1"))->open());
        QVERIFY(m.business->dataset(QStringLiteral("adodtstContract1"))->locate(QStringLiteral("cntr_id"), QStringLiteral("EX1")));
        Dataset *d = ds(m, module, dataset);
        QVERIFY(d);
        // Datasets led by the contract header, such as adodtstCdetails, hold only the current
        // contract's lines. Placing the header on EX1 first makes its G1 line available to the
        // locate below.
        if (d->master() == m.business->dataset(QStringLiteral("adodtstContract"))) {
            QVERIFY(d->master()->open());
            QVERIFY(d->master()->locate(QStringLiteral("cntr_id"), QStringLiteral("EX1")));
        }
        if (!d->isOpen())
            QVERIFY(d->open());
        const bool found = d->locate(keyField, key);
        // INV9 is the one key in the table with no matching record. Comparing both ways also
        // catches a locate that claims success for it.
        QCOMPARE(found, key != QLatin1String("INV9"));
        if (!found) {
            // No row holds the key: a new row with it looks up nothing.
            d->append();
            // The appended row is read while still being edited and is not posted. Its customer
            // key was never filled in, so custbrief has to come back empty.
            d->setValue(keyField, key);
        }
        QCOMPARE(d->str(field), expected);
        // When the expected text is empty, closing the source would change nothing visible, so the
        // closed-source check below could not fail and is left out.
        if (expected.isEmpty())
            return;
        // A closed source gives an empty value, not an error.
        const auto decl = std::find_if(m.module(module)->lookups().cbegin(), m.module(module)->lookups().cend(),
                                       [&](const DataModule::LookupDecl &l) { return l.dataset == dataset && l.field == field; });
        // The declaration is needed to learn which source feeds this field. The search takes its
        // begin and end from separate lookups() calls, so that method has to return the same
        // container each time and not a fresh copy.
        QVERIFY(decl != m.module(module)->lookups().cend());
        Dataset *src = DataModule::find(decl->sourceModule + QLatin1Char('.') + decl->source);
        src->close();
        // The dataset is neither reopened nor moved between the three reads, so the lookup must
        // follow the source's state: the value disappears when the source closes and returns when
        // it opens again.
        QCOMPARE(d->str(field), QString());
        QVERIFY(src->open());
        QCOMPARE(d->str(field), expected);
    }

    void partnerSummaries_data() { kvtest::addDbKinds(); }
    void partnerSummaries()
    {
        KVTEST_MODULES(m);
        Dataset *cust = m.business->dataset(QStringLiteral("adodtstCustomer"));
        QVERIFY(cust->open());
        // The partner's position decides what the summary datasets below contain, so the customer
        // has to be located before their rows are counted.
        QVERIFY(cust->locate(QStringLiteral("cust_id"), QStringLiteral("C1")));

        // Shipments of the customer and the proceeds received against each.
        Dataset *ship = m.business->dataset(QStringLiteral("adodtstShipment"));
        QVERIFY(ship->open());
        QCOMPARE(ship->recordCount(), 2);
        QVERIFY(ship->first());
        QCOMPARE(ship->str(QStringLiteral("外销发票")), QStringLiteral("INV1"));
        QCOMPARE(ship->num(QStringLiteral("应收金额")), 1000.0);
        // Only C1's own receipts on INV1 count: 300 + 200 = 500. The 60 paid to S1 on the same
        // invoice must stay out, otherwise this would read 560.
        QCOMPARE(ship->num(QStringLiteral("已收金额")), 500.0);
        QCOMPARE(ship->date(QStringLiteral("装运日期")), QDate(2024, 3, 1));
        QVERIFY(ship->next());
        QCOMPARE(ship->str(QStringLiteral("外销发票")), QStringLiteral("INV2"));
        // With no receipts at all the sum is null, not 0, so code that reads this column has to be
        // ready for a missing value.
        QVERIFY(ship->isNull(QStringLiteral("已收金额")));

        // Stock-in slips of the supplier and the goods payments of their export invoice.
        QVERIFY(cust->locate(QStringLiteral("cust_id"), QStringLiteral("S1")));
        Dataset *purchase = m.business->dataset(QStringLiteral("adodtstPurchase"));
        QVERIFY(purchase->open());
        // The slip number sort puts W1 first, so the checks that follow do not depend on the order
        // in which the database returns the rows.
        purchase->setSort(QStringLiteral("进仓单号"));
        QCOMPARE(purchase->recordCount(), 2);
        QVERIFY(purchase->first());
        QCOMPARE(purchase->str(QStringLiteral("进仓单号")), QStringLiteral("W1"));
        // W1 has two lines, 100 + 50 = 150. Its payment is reached through the slip's wxht, INV1,
        // where the 60 goods payment is booked. W2 points to INV9, which has no payment, so its
        // paid amount is null.
        QCOMPARE(purchase->num(QStringLiteral("进仓金额")), 150.0);
        QCOMPARE(purchase->num(QStringLiteral("已付金额")), 60.0);
        QVERIFY(purchase->next());
        QCOMPARE(purchase->num(QStringLiteral("进仓金额")), 7.5);
        QVERIFY(purchase->isNull(QStringLiteral("已付金额")));

        // Earlier quotation prices: quotations only, by customer and number.
        Dataset *his = m.business->dataset(QStringLiteral("adoHisPrice1"));
        QVERIFY(his->open());
        // Only Q1's two lines are expected. Quotation Q'2 has a line as well, but its header
        // carries the other category, so a result of 3 would mean that the category filter was
        // lost.
        QCOMPARE(his->recordCount(), 2);
        QCOMPARE(his->str(QStringLiteral("pricelist_id")), QStringLiteral("Q1"));
        QCOMPARE(his->num(QStringLiteral("mod")), 1000.0);
        QVERIFY(his->locate(QStringLiteral("gsitem"), QStringLiteral("G2")));
        QCOMPARE(his->num(QStringLiteral("unitprice")), 2.5);
        QVERIFY(!his->locate(QStringLiteral("gsitem"), QStringLiteral("G9")));

        // What a contract shipped, and its stock-in slips.
        Dataset *exec = m.business->dataset(QStringLiteral("adodtstCntrExecute"));
        // The contract number is a parameter of the query and is set before opening, since no
        // master supplies it in this test.
        exec->setParam(QStringLiteral("cntr_id"), QStringLiteral("EX1"));
        QVERIFY(exec->open());
        QCOMPARE(exec->recordCount(), 2);
        double shipped = 0;
        for (bool ok = exec->first(); ok; ok = exec->next())
            shipped += exec->num(QStringLiteral("quantity"));
        // EX1 was shipped in two parts, 60 on INV1 and 40 on INV2. INV2 also holds a line for EX2
        // with quantity 1, so 101 here would mean the filter works by invoice and not by order.
        QCOMPARE(shipped, 100.0);
        Dataset *list = m.business->dataset(QStringLiteral("adodtstContract1"));
        QVERIFY(list->open());
        // No parameter is set for the slips; they follow the row chosen in this contract list. The
        // count of 3 is made up of slip lines, two from W1 and one from W2, not of slips.
        QVERIFY(list->locate(QStringLiteral("cntr_id"), QStringLiteral("PC1")));
        Dataset *slips = m.business->dataset(QStringLiteral("adodtstCntrExecute1"));
        QVERIFY(slips->open());
        QCOMPARE(slips->recordCount(), 3);

        // Receipts with their customer.
        Dataset *receipts = m.business->dataset(QStringLiteral("adoqrySearch6"));
        QVERIFY(receipts->open());
        double received = 0;
        for (bool ok = receipts->first(); ok; ok = receipts->next())
            if (receipts->str(QStringLiteral("cust_id")) == QLatin1String("C1"))
                received += receipts->num(QStringLiteral("金额"));
        // The total is 300 + 200 + 60. The 60 row was seeded with S1 as its partner but belongs to
        // INV1, so the cust_id seen here has to be that of the invoice's customer, C1.
        QCOMPARE(received, 560.0);
        // 70 occurs once among the receipts, so the amount is enough to find the one from Bolt
        // Import.
        QVERIFY(receipts->locate(QStringLiteral("金额"), 70.0));
        QCOMPARE(receipts->str(QStringLiteral("客户名称")), QStringLiteral("Bolt Import"));

        // Follow-up attachments of purchase contracts.
        Dataset *gendan = m.business->dataset(QStringLiteral("adoGendan"));
        QVERIFY(gendan->open());
        QCOMPARE(gendan->recordCount(), 1);
        QCOMPARE(gendan->str(QStringLiteral("supplier")), QStringLiteral("Shanghai Toys Factory"));
    }

    // A record whose key holds a quote loads by its bound key.
    void loadByKey_data() { kvtest::addDbKinds(); }
    void loadByKey()
    {
        KVTEST_MODULES(m);
        // The text names the key as :id and the value travels separately, so the quote in Q'2
        // never becomes part of the SQL. Pasted into the text, it would end the string literal
        // early.
        QVERIFY(m.business->loadByKey(QStringLiteral("adodtstPrice"), QStringLiteral("select * from price where pricelist_id=:id"),
                                      {{QStringLiteral("id"), QStringLiteral("Q'2")}}));
        Dataset *price = m.business->dataset(QStringLiteral("adodtstPrice"));
        QCOMPARE(price->recordCount(), 1);
        QCOMPARE(price->str(QStringLiteral("cust_id")), QStringLiteral("C2"));
        Dataset *lines = m.business->dataset(QStringLiteral("adodtstPricelst"));
        // The lines take their key from the loaded header, so the quote has to survive this second
        // step too. The single line priced 9.0 belongs to Q'2, while Q1 would give two.
        QVERIFY(lines->open());
        QCOMPARE(lines->recordCount(), 1);
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 9.0);

        Dataset *details = m.document->dataset(QStringLiteral("adodtstDetails"));
        // INV2 has one line for EX1 and one for EX2, so both must appear: this dataset selects by
        // invoice, whatever the order.
        details->setParam(QStringLiteral("invoice_id"), QStringLiteral("INV2"));
        QVERIFY(details->open());
        QCOMPARE(details->recordCount(), 2);
    }
};

// Supplies main() and runs the class. As the Q_OBJECT class is defined in this .cpp and not in a
// header, the moc include has to stay below it, or its meta-object code would be missing at link
// time.
QTEST_MAIN(TestDataModules)
#include "test_datamodules.moc"
