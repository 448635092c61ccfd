// The field rules of the main data module as its users meet them: records loaded by key into
// TdtmdlBusiness, fields edited through its datasets, figures chaining from one field to the
// next, and the writes to other records made by the record's save only (cancel drops them),
// on both database kinds.
#include "data/databusiness.h"
#include "data/session.h"
#include "data/rules/commodity.h"
#include "data/rules/quotation.h"
#include "data/rules/utils.h"
#include "data/engine/schema.h"
#include "support/modules.h"
#include "support/testdb.h"

#include <QtTest>

using namespace kv;
using Record = TdtmdlBusiness::Record;

namespace {


using kvtest::insert;

QVariant scalar(const Db &db, const QString &sql, const QVariantMap &params = {})
{
    return db.scalar(sql, params);
}

// Ids of the contract lines: EX1 has two lines of the same item; PC1 buys the first.
struct Ids {
    int l1 = 0, l2 = 0, p1 = 0;
};

bool fillFixture(const Db &db, Ids *ids)
{
    using M = QVariantMap;
    const QList<std::pair<QString, M>> rows = {
        {"customer", M{{"cust_id", "C1"}, {"customer", "Acme Trading"}, {"brief", "ACME"}, {"state", "U.S.A."},
                       {"address", "1 Harbour Road"}, {"tel", "555-1"}, {"fax", "555-2"}, {"zip", "90001"},
                       {"contactor", "Ann"}, {"specialterms", "L/C AT SIGHT"}}},
        {"customer", M{{"cust_id", "S1"}, {"customer", "Ningbo Toys Factory"}, {"brief", "NBTF"}}},
        {"commodity", M{{"bianhao", "G1"}, {"description", "PLUSH BEAR 30CM"}, {"description_c", "毛绒熊"},
                        {"commodity", "BEAR"}, {"commodity_c", "毛绒玩具熊"}, {"khitem", "K-1"}, {"gcitem", "F-1"},
                        {"rmbprice", 35.5}, {"usdprice", 5.0}, {"rate", 7.1}, {"prcsize", 2}, {"inner", 6.0},
                        {"outer", 4.0}, {"qtyctn", 24.0}, {"length", 50.0}, {"width", 40.0}, {"height", 30.0},
                        {"grsctn", 8.0}, {"netctn", 7.0}, {"metric", "公制"}, {"unit", "PCS"}, {"packunit", "CTNS"},
                        {"c20", 28.0}, {"c40", 58.0}, {"c40hq", 68.0}, {"c20wt", 21}, {"c40wt", 26}, {"c40hqwt", 26},
                        {"mod", 1200.0}, {"taxrate", 13.0}, {"cnterqty", "OLD"}}},
        {"commodity", M{{"bianhao", "G2"}, {"description", "TOY CAR"}, {"rmbprice", 10.0}, {"usdprice", 1.5},
                        {"unit", "PCS"}, {"qtyctn", 50.0}}},
        {"photo", M{{"bianhao", "G1"}, {"photo", QByteArray("\xff\xd8 bear \xff\xd9")}, {"smallphoto", QByteArray("small")}}},
        {"othersupplier", M{{"gsitem", "G2"}, {"supplier_id", "S1"}, {"unitprice", 9.0}, {"gcitem", "S1-CAR"}}},
        // Quotations: an older one with the customer's item number, and Q1 in euros.
        {"price", M{{"pricelist_id", "Q0"}, {"cust_id", "C1"}, {"category", "报价"}, {"wdate", QDate(2025, 12, 1)}}},
        {"pricelst", M{{"pricelist_id", "Q0"}, {"item", 1}, {"gsitem", "G1"}, {"unitprice", 4.8}, {"khitem", "CUST-77"}}},
        {"price", M{{"pricelist_id", "Q1"}, {"cust_id", "C1"}, {"category", "报价"}, {"curency", "EUR"},
                    {"wdate", QDate(2026, 1, 5)}, {"rate", 7.0}, {"usdrate1", 0.92}, {"metric", "公制"},
                    {"frtway", "体积"}, {"frate", 100.0}, {"feerate", 3.0}, {"lrrate", 10.0}, {"irate", 0.5},
                    {"crate", 3.0}, {"prcsize", 2}}},
        {"pricelst", M{{"pricelist_id", "Q1"}, {"item", 1}, {"gsitem", "G1"}, {"khitem", "CUST-88"}, {"gcprice", 35.0},
                       {"mod", 1000.0}, {"qtyctn", 24.0}, {"length", 50.0}, {"width", 40.0}, {"height", 30.0},
                       {"grsctn", 8.0}, {"packnum", 41.7}, {"unitprice", 5.6}, {"amount", 1234.5}, {"punit", "一"}}},
        // Contracts: an export contract with one item on two lines, a purchase contract for it.
        {"contract", M{{"cntr_id", "EX1"}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"curency", "USD"},
                       {"sdate", QDate(2026, 1, 10)}, {"delivery", QDate(2026, 6, 30)}, {"metric", "公制"},
                       {"amount", 999.0}}},
        {"cdetails", M{{"cntr_id", "EX1"}, {"item", 1}, {"gsitem", "G1"}, {"quantity", 100.0}, {"unitprice", 5.0},
                       {"amount", 480.0}, {"qtyctn", 24.0}, {"packnum", 4.2}, {"length", 50.0}, {"width", 40.0},
                       {"height", 30.0}, {"unit", "PCS"}, {"punit", "一"}}},
        {"cdetails", M{{"cntr_id", "EX1"}, {"item", 2}, {"gsitem", "G1"}, {"quantity", 50.0}, {"unitprice", 550.0},
                       {"amount", 275.0}, {"qtyctn", 24.0}, {"unit", "PCS"}, {"punit", "百"}}},
        {"contract", M{{"cntr_id", "PC1"}, {"cntr_type", "购货合同"}, {"cust_id", "S1"}, {"wxht", "EX1"},
                       {"curency", "USD"}, {"yjrate", 6.8}, {"sdate", QDate(2026, 1, 20)}, {"amount", 450.0}}},
        {"document", M{{"invoice_id", "INV1"}, {"cust_id", "C1"}, {"cntr_id", "EX1"}, {"shipment", QDate(2026, 2, 1)}}},
    };
    for (const auto &[table, values] : rows)
        if (!insert(db, table, values))
            return false;
    ids->l1 = scalar(db, "select id from cdetails where cntr_id='EX1' and item=1").toInt();
    ids->l2 = scalar(db, "select id from cdetails where cntr_id='EX1' and item=2").toInt();
    const QList<std::pair<QString, M>> linked = {
        {"cdetails", M{{"cntr_id", "PC1"}, {"item", 1}, {"gsitem", "G1"}, {"xvhao", ids->l1}, {"wxht", "EX1"},
                       {"quantity", 100.0}, {"unitprice", 4.5}, {"amount", 450.0}, {"taxrate", 13.0}, {"punit", "一"}}},
        {"orderdetails", M{{"id", ids->l1}, {"cntr_id", "EX1"}, {"gsitem", "G1"}, {"quantity", 100.0}}},
        {"orderdetails", M{{"id", ids->l2}, {"cntr_id", "EX1"}, {"gsitem", "G1"}, {"quantity", 50.0}}},
        {"assort", M{{"invoice_id", "EX1"}, {"id", ids->l1}, {"gsitem", "G1"}, {"astname", "RED"}, {"qty1", 0}, {"category", "订单"}}},
        {"assort", M{{"invoice_id", "EX1"}, {"id", ids->l2}, {"gsitem", "G1"}, {"astname", "RED"}, {"qty1", 0}, {"category", "订单"}}},
        {"astplan", M{{"cntr_id", "EX1"}, {"gsitem", "G1"}, {"line_id", ids->l1}, {"astname", "RED"}, {"quantity", 0}}},
        {"details", M{{"invoice_id", "INV1"}, {"order_id", "EX1"}, {"gsitem", "G1"}, {"xvhao", ids->l1},
                      {"quantity", 60.0}, {"meas", 0.15}, {"unitprice", 5.2}}},
    };
    for (const auto &[table, values] : linked)
        if (!insert(db, table, values))
            return false;
    ids->p1 = scalar(db, "select id from cdetails where cntr_id='PC1'").toInt();
    return ids->l1 && ids->l2 && ids->p1;
}

struct Fixture {
    std::unique_ptr<TdtmdlBusiness> m;
    Ids ids;
    QStringList messages;
    Dataset *ds(const char *name) const { return m->dataset(QString::fromLatin1(name)); }
    bool load(const char *dataset, const QString &sql, const QString &key) const
    {
        DbError err;
        const bool ok = m->loadByKey(QString::fromLatin1(dataset), sql, {{QStringLiteral("k"), key}}, &err);
        if (!ok)
            qWarning() << dataset << err.message << err.cause;
        return ok;
    }
    bool loadContract(const QString &id) const
    {
        return load("adodtstContract", QStringLiteral("select * from contract where cntr_id=:k"), id)
               && ds("adodtstCdetails")->open();
    }
};

std::optional<Fixture> makeFixture(const Db &db, QString *why, const std::function<void(const Db &)> &before = {})
{
    Fixture f;
    auto fill = [&](const Db &d) {
        if (!fillFixture(d, &f.ids))
            return false;
        if (before)
            before(d);
        return true;
    };
    auto modules = kvtest::createModules(db, fill, why, false);
    if (!modules)
        return std::nullopt;
    f.m = std::move(modules->business);
    return f;
}

#define KV_FIXTURE(var, ...)                                   \
    KVTEST_DB(db);                                             \
    QString why_;                                              \
    auto var##_opt = makeFixture(db, &why_ __VA_OPT__(,) __VA_ARGS__); \
    QVERIFY2(var##_opt, qPrintable(why_));                     \
    Fixture &var = *var##_opt;                                 \
    var.m->setRuleMessageHandler([&var](const QString &t) { var.messages << t; })

bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }

} // namespace

class TestBusinessRules : public QObject {
    Q_OBJECT
private slots:
    void init() { session().ModuleCode = 0; }

    // Inner packing → pieces per carton → container loading; the export price and its coded
    // text; an imperial carton too small to load keeps the stored loading text.
    void commodityChain_data() { kvtest::addDbKinds(); }
    void commodityChain()
    {
        KV_FIXTURE(f, [](const Db &db) { db.exec("update mimaset set ck1=:t, ck2=:t", {{"t", true}}); });
        QVERIFY(f.load("adodtstCommodity", "select * from commodity where bianhao=:k", "G1"));
        Dataset *c = f.ds("adodtstCommodity");
        QCOMPARE(c->str("cnterqty"), QStringLiteral("OLD")); // stored, not recomputed on load
        QCOMPARE(c->num("meas"), 0.06);
        c->setValue("inner", 12);
        QCOMPARE(c->num("qtyctn"), 48.0);
        QVERIFY2(c->str("cnterqty").startsWith("20' 22416PCS OR 467CTNS"), qPrintable(c->str("cnterqty")));

        c->setValue("rmbprice", 71);
        QCOMPARE(c->num("usdprice"), 10.0);
        const auto code = f.m->ruleContext().priceCode();
        QVERIFY(code && code->ck1 && code->ck2);
        QCOMPARE(rules::decodePrice(c->str(QStringLiteral("密码价格")), *code), std::optional<QString>(QStringLiteral("10")));

        c->setValue("metric", "英制");
        c->setValue("length", 1);
        c->setValue("width", 1);
        const QString loaded = c->str("cnterqty");
        c->setValue("height", 1); // 1 cubic inch rounds to 0 cubic feet: no loading, no crash
        QCOMPARE(c->str("cnterqty"), loaded);
        // Nothing of it is written until the editor saves.
        QCOMPARE(scalar(db, "select cnterqty from commodity where bianhao='G1'").toString(), QStringLiteral("OLD"));
        QVERIFY(c->updateBatch());
        QCOMPARE(scalar(db, "select qtyctn from commodity where bianhao='G1'").toDouble(), 48.0);
    }

    // A quotation in euros: purchase price → FOB → freight → fee → profit → premium →
    // commission → price, all in the quotation currency; a header rate reprices the lines.
    void quotationPriceChain_data() { kvtest::addDbKinds(); }
    void quotationPriceChain()
    {
        KV_FIXTURE(f);
        QVERIFY(f.load("adodtstPrice", "select * from price where pricelist_id=:k", "Q1"));
        Dataset *h = f.ds("adodtstPrice");
        Dataset *l = f.ds("adodtstPricelst");
        QVERIFY(l->open());
        QCOMPARE(l->recordCount(), 1);
        QCOMPARE(l->num("amount"), 1234.5); // stored figure kept on load
        QCOMPARE(l->num("meas"), 0.06);
        QCOMPARE(l->num("fob"), 4.6);      // 35 RMB ÷ 7 RMB/USD × 0.92 EUR/USD
        QCOMPARE(l->num("freight"), 0.23); // 100 USD/m³ × 0.06 m³ ÷ 24 × 0.92
        QCOMPARE(l->num("fee"), 0.138);
        QCOMPARE(l->num("profit"), 0.4738);
        QCOMPARE(l->num("premium"), 0.0301);
        QCOMPARE(l->num("commission"), 0.1642);
        QCOMPARE(l->num("price"), 5.64);

        h->setValue("frate", 200);
        QCOMPARE(l->num("freight"), 0.46);
        QCOMPARE(l->num("price"), 5.87);
        QCOMPARE(l->num("unitprice1"), 5.87); // the current line's standard price follows
        h->setValue("usdrate1", 0);           // no rate: no build-up, the other figures stay
        QVERIFY(l->isNull("price"));
        QCOMPARE(l->num("meas"), 0.06);
        QCOMPARE(l->num("unitprice1"), 5.87);

        l->setValue("MOD", 1200);
        QCOMPARE(l->num("amount"), 6720.0); // 1200 × 5.6
        QCOMPARE(l->num("packnum"), 50.0);
        l->setValue("punit", "千");
        QCOMPARE(l->num("amount"), 6.72);
    }

    // A new line's item number fills it from the catalogue (with the customer's item number
    // and latest price when the setting asks for them); the commodity's pictures go to the
    // quotation with its save, not with a cancel; a bulk import fills nothing.
    void quotationCatalogueFill_data() { kvtest::addDbKinds(); }
    void quotationCatalogueFill()
    {
        KV_FIXTURE(f, [](const Db &db) { db.exec("update yuqi set zdbj1=:t", {{"t", true}}); });
        QVERIFY(f.load("adodtstPrice", "select * from price where pricelist_id=:k", "Q1"));
        Dataset *h = f.ds("adodtstPrice");
        Dataset *l = f.ds("adodtstPricelst");
        QVERIFY(l->open());
        auto addLine = [&](int item, const char *gsitem) {
            l->append();
            l->setValue("pricelist_id", "Q1");
            l->setValue("item", item);
            l->setValue("gsitem", gsitem);
        };
        addLine(2, "G1");
        QCOMPARE(l->str("description"), QStringLiteral("PLUSH BEAR 30CM"));
        QCOMPARE(l->num("gcprice"), 35.5);
        QCOMPARE(l->num("qtyctn"), 24.0);
        QCOMPARE(l->str("ltunit"), QStringLiteral("CM"));
        QCOMPARE(l->num("quantity"), 1200.0);
        QCOMPARE(l->str("khitem"), QStringLiteral("CUST-88")); // the customer's latest quotation line
        // Its latest price in the quotation's currency (EUR): Q1's own line. The later shipment
        // (no currency) and the USD contract are prices in other currencies.
        QCOMPARE(l->num("unitprice"), 5.6);
        l->setValue("MOD", 1200);
        QCOMPARE(l->num("amount"), 6720.0); // 1200 × 5.6
        QCOMPARE(l->num("packnum"), 50.0);
        QVERIFY(l->post());
        f.m->cancelRecord(Record::Quotation, {h});
        QCOMPARE(scalar(db, "select count(*) from pricephoto").toInt(), 0);

        addLine(3, "G1");
        QVERIFY(l->post());
        QCOMPARE(scalar(db, "select count(*) from pricephoto").toInt(), 0);
        DbError err;
        QVERIFY2(f.m->saveRecord(Record::Quotation, {h}, &err), qPrintable(err.cause));
        QCOMPARE(scalar(db, "select count(*) from pricephoto where pricelist_id='Q1' and gsitem='G1'").toInt(), 1);
        QCOMPARE(scalar(db, "select smallphoto from pricephoto").toByteArray(), QByteArray("small"));

        {
            ImportingRows importing(*l);
            addLine(4, "G2");
            QCOMPARE(l->str("description"), QString());
        }
        QVERIFY(!l->importing());
    }

    // Quantity → amount → header total; inner packing → pieces per carton → cartons →
    // volume; a deleted line leaves the total, down to 0.
    void contractQuantityChain_data() { kvtest::addDbKinds(); }
    void contractQuantityChain()
    {
        KV_FIXTURE(f);
        QVERIFY(f.loadContract("EX1"));
        Dataset *c = f.ds("adodtstContract");
        Dataset *l = f.ds("adodtstCdetails");
        QVERIFY(l->locate("id", f.ids.l1));
        l->setValue("quantity", 120);
        QCOMPARE(l->num("amount"), 600.0);
        QCOMPARE(l->num("packnum"), 5.0);
        QVERIFY(near(l->num("meas"), 0.3));
        QCOMPARE(c->num("amount"), 875.0); // 600 + the second line's 275 (priced per hundred)
        l->setValue("outer", 4);
        l->setValue("inner", 12);
        QCOMPARE(l->num("qtyctn"), 48.0);
        QCOMPARE(l->num("packnum"), 2.5);
        QVERIFY(near(l->num("meas"), 0.15));
        QCOMPARE(l->num("measctn"), 0.06);
        QCOMPARE(l->num("gross"), 0.0);

        QVERIFY(l->locate("id", f.ids.l2));
        l->setValue("unitprice", 600);
        QCOMPARE(l->num("amount"), 300.0);
        QCOMPARE(c->num("amount"), 900.0);
        QVERIFY(l->remove());
        QCOMPARE(c->num("amount"), 600.0);
        QVERIFY(l->remove());
        QCOMPARE(c->num("amount"), 0.0);
    }

    // Delivery rows and factory orders belong to their contract line by its id, so one item
    // on two lines keeps two rows; they are written by the save only, a cancel leaves them.
    // Assortment plans write their line's assortment; new lines and plans take their ids at
    // the save; new line numbers stay unique.
    void contractSatellitesByLine_data() { kvtest::addDbKinds(); }
    void contractSatellitesByLine()
    {
        KV_FIXTURE(f);
        QVERIFY(f.loadContract("EX1"));
        Dataset *c = f.ds("adodtstContract");
        Dataset *l = f.ds("adodtstCdetails");
        const QList<Dataset *> record{c, l};
        auto setQuantity = [&](int id, double q) {
            QVERIFY(l->locate("id", id));
            l->setValue("quantity", q);
        };
        setQuantity(f.ids.l1, 120);
        QCOMPARE(scalar(db, "select count(*) from cntrdelivery").toInt(), 0);
        f.m->cancelRecord(Record::Contract, record);
        QVERIFY(f.m->pendingWrites(Record::Contract)->isEmpty());
        QVERIFY(l->locate("id", f.ids.l1));
        QCOMPARE(l->num("quantity"), 100.0);
        QCOMPARE(c->num("amount"), 999.0);

        setQuantity(f.ids.l1, 120);
        setQuantity(f.ids.l2, 80.5);
        DbError err;
        QVERIFY2(f.m->saveRecord(Record::Contract, record, &err), qPrintable(err.cause));
        QCOMPARE(scalar(db, "select count(*) from cntrdelivery where gsitem='G1'").toInt(), 2);
        for (const auto &[id, q] : {std::pair{f.ids.l1, 120.0}, {f.ids.l2, 80.5}}) {
            QCOMPARE(scalar(db, "select quantity from cntrdelivery where line_id=:l", {{"l", id}}).toDouble(), q);
            QVERIFY(scalar(db, "select delivery from cntrdelivery where line_id=:l", {{"l", id}}).toString().startsWith("2026-06-30"));
        }
        QCOMPARE(scalar(db, "select quantity from orderdetails where id=:l", {{"l", f.ids.l1}}).toDouble(), 120.0);
        QCOMPARE(scalar(db, "select quantity from orderdetails where id=:l", {{"l", f.ids.l2}}).toDouble(), 80.0); // to even
        QCOMPARE(scalar(db, "select amount from contract where cntr_id='EX1'").toDouble(), 1042.75);

        // A later quantity leaves the delivery row and moves the factory order.
        setQuantity(f.ids.l1, 130);
        QVERIFY(f.m->saveRecord(Record::Contract, record, &err));
        QCOMPARE(scalar(db, "select quantity from cntrdelivery where line_id=:l", {{"l", f.ids.l1}}).toDouble(), 120.0);
        QCOMPARE(scalar(db, "select quantity from orderdetails where id=:l", {{"l", f.ids.l1}}).toDouble(), 130.0);

        // The plan of the first line sets that line's assortment only.
        Dataset *plan = f.ds("adodtstAstPlan");
        QVERIFY(f.load("adodtstAstPlan", "select * from astplan where cntr_id=:k", "EX1"));
        plan->setValue("quantity", 30);
        QVERIFY(f.m->saveRecord(Record::Contract, {plan}, &err));
        QCOMPARE(scalar(db, "select qty1 from assort where id=:l", {{"l", f.ids.l1}}).toInt(), 30);
        QCOMPARE(scalar(db, "select qty1 from assort where id=:l", {{"l", f.ids.l2}}).toInt(), 0);

        // A new line (its number taken) with a plan: both get their ids when saved.
        l->append();
        l->setValue("cntr_id", "EX1");
        l->setValue("item", 1);
        l->setValue("gsitem", "G2");
        l->setValue("quantity", 10);
        plan->append();
        QCOMPARE(plan->str("cntr_id"), QStringLiteral("EX1"));
        QCOMPARE(plan->str("gsitem"), QStringLiteral("G2"));
        plan->setValue("astname", "BLUE");
        QVERIFY2(f.m->saveRecord(Record::Contract, {c, l, plan}, &err), qPrintable(err.cause));
        const int l3 = scalar(db, "select id from cdetails where cntr_id='EX1' and gsitem='G2'").toInt();
        QVERIFY(l3 > 0);
        QCOMPARE(scalar(db, "select count(*) from cdetails where cntr_id='EX1' and item=1").toInt(), 1);
        QCOMPARE(scalar(db, "select quantity from cntrdelivery where line_id=:l", {{"l", l3}}).toDouble(), 10.0);
        QCOMPARE(scalar(db, "select line_id from astplan where astname='BLUE'").toInt(), l3);
    }

    // Loading records computes nothing into their stored fields and queues no writes.
    void storedFiguresStayOnLoad_data() { kvtest::addDbKinds(); }
    void storedFiguresStayOnLoad()
    {
        KV_FIXTURE(f);
        QVERIFY(f.loadContract("EX1"));
        QVERIFY(f.load("adodtstPrice", "select * from price where pricelist_id=:k", "Q1"));
        QVERIFY(f.ds("adodtstPricelst")->open());
        QVERIFY(f.load("adodtstAstPlan", "select * from astplan where cntr_id=:k", "EX1"));
        Dataset *l = f.ds("adodtstCdetails");
        QVERIFY(l->locate("id", f.ids.l1));
        QCOMPARE(l->num("amount"), 480.0);                   // 100 × 5 would be 500
        QCOMPARE(f.ds("adodtstContract")->num("amount"), 999.0); // the lines add up to 755
        QCOMPARE(f.ds("adodtstPricelst")->num("amount"), 1234.5);
        for (const char *name : {"adodtstContract", "adodtstCdetails", "adodtstPrice", "adodtstPricelst", "adodtstAstPlan"})
            QVERIFY2(!f.ds(name)->hasPendingChanges(), name);
        for (Record r : {Record::Quotation, Record::Contract, Record::Sample})
            QVERIFY(f.m->pendingWrites(r)->isEmpty());
    }

    // A purchase line priced in dollars: its RMB figures, and the export line it serves
    // (found by its id) takes the RMB purchase price and amount when the purchase is saved.
    void purchaseLineFeedsExportLine_data() { kvtest::addDbKinds(); }
    void purchaseLineFeedsExportLine()
    {
        KV_FIXTURE(f, [](const Db &db) { db.exec("update cdetails set unitprice=480, punit='百' where cntr_id='EX1' and item=1"); });
        QVERIFY(f.loadContract("PC1"));
        QVERIFY(f.ds("adoCkPrice")->open());
        Dataset *l = f.ds("adodtstCdetails");
        QCOMPARE(l->num("ckprice"), 480.0); // the export line's price, per hundred
        QCOMPARE(l->num("ckamt"), 480.0);
        l->setValue("unitprice", 5);
        QCOMPARE(l->num("amount"), 500.0);
        QCOMPARE(l->num("djrmb"), 34.0);
        QCOMPARE(l->num("ghrmb"), 3400.0);
        QCOMPARE(l->num("ghtax"), 391.15); // 3400 ÷ 1.13 × 13 %
        QVERIFY(scalar(db, "select ghrmb from cdetails where id=:l", {{"l", f.ids.l1}}).isNull());
        DbError err;
        QVERIFY2(f.m->saveRecord(Record::Contract, {f.ds("adodtstContract"), l}, &err), qPrintable(err.cause));
        QCOMPARE(scalar(db, "select gcprice from cdetails where id=:l", {{"l", f.ids.l1}}).toDouble(), 34.0);
        QCOMPARE(scalar(db, "select ghrmb from cdetails where id=:l", {{"l", f.ids.l1}}).toDouble(), 3400.0);
        QVERIFY(scalar(db, "select ghrmb from cdetails where id=:l", {{"l", f.ids.l2}}).isNull());
        QCOMPARE(scalar(db, "select amount from contract where cntr_id='PC1'").toDouble(), 500.0);
    }

    // The record's own kind decides the figures, whatever page is current.
    void sameFiguresWhateverPage_data() { kvtest::addDbKinds(); }
    void sameFiguresWhateverPage()
    {
        KV_FIXTURE(f);
        QList<QVariantList> seen;
        for (int page : {2, 4, 5, 18, 40}) {
            session().ModuleCode = page;
            QVERIFY(f.loadContract("PC1"));
            Dataset *c = f.ds("adodtstContract");
            Dataset *l = f.ds("adodtstCdetails");
            l->setValue("unitprice", 5);
            c->setValue("ckamt", 800);
            c->setValue("yjckrate", 7);
            seen.append({l->value("djrmb"), l->value("ghrmb"), l->value("ghtax"), c->value(QStringLiteral("购货人民币")),
                         c->value(QStringLiteral("折人民币")), c->value(QStringLiteral("预计支出")), c->value("amount")});
            f.m->cancelRecord(Record::Contract, {c, l});
        }
        QCOMPARE(seen.first().at(0).toDouble(), 34.0);
        QCOMPARE(seen.first().at(4).toDouble(), 5600.0);
        for (const QVariantList &s : seen)
            QCOMPARE(s, seen.first());
    }

    // The list dataset computes a contract's estimate with the editor's formula.
    void listAndEditorAgree_data() { kvtest::addDbKinds(); }
    void listAndEditorAgree()
    {
        KV_FIXTURE(f, [](const Db &db) {
            db.exec("update contract set yjrate=7, yjusdrate=7.1, commission=5, feerate=2, frtrmb=1000,"
                    " frtcurency='USD', othrmb=200, othcurency='RMB', gnfee=300, yjamt=5000, ghamt=5200, yjtax=400,"
                    " ghtax=420, yccost=6.5, cost=6.6 where cntr_id='EX1'");
        });
        QVERIFY(f.loadContract("EX1"));
        Dataset *list = f.ds("adodtstContract1");
        QVERIFY(list->open());
        QVERIFY(list->locate("cntr_id", "EX1"));
        Dataset *c = f.ds("adodtstContract");
        for (const char *field : {"折人民币", "佣金人民币", "管理费", "预计支出", "实际支出", "实际折美元", "预计盈亏", "实际盈亏"})
            QVERIFY2(c->value(QString::fromUtf8(field)) == list->value(QString::fromUtf8(field)), field);
        QCOMPARE(c->num(QStringLiteral("折人民币")), 6993.0);
    }

    // A discount outside 0 to 1 is refused with the message and the previous one comes back.
    void discountRefusedIsRestored_data() { kvtest::addDbKinds(); }
    void discountRefusedIsRestored()
    {
        KV_FIXTURE(f);
        QVERIFY(f.loadContract("EX1"));
        Dataset *c = f.ds("adodtstContract");
        c->setValue("discount", 0.5);
        QCOMPARE(c->num("amount"), 250.0 + 137.5);
        c->setValue("discount", 1.2);
        QCOMPARE(f.messages, QStringList{QStringLiteral("单价折扣率必须是大于0小于1的数字...")});
        QCOMPARE(c->num("discount"), 0.5);
        QCOMPARE(c->num("amount"), 387.5);
        Dataset *l = f.ds("adodtstCdetails");
        QVERIFY(l->locate("id", f.ids.l1));
        l->setValue("quantity", 200); // a quantity change keeps the discount
        QCOMPARE(l->num("amount"), 500.0);
    }

    // A save whose writes to other records fail writes nothing and keeps every edit, new
    // lines included, so that the next save writes them once.
    void failedSaveKeepsEdits_data() { kvtest::addDbKinds(); }
    void failedSaveKeepsEdits()
    {
        KV_FIXTURE(f);
        QVERIFY(f.loadContract("EX1"));
        Dataset *c = f.ds("adodtstContract");
        Dataset *l = f.ds("adodtstCdetails");
        QVERIFY(l->locate("id", f.ids.l1));
        l->setValue("quantity", 120);
        l->append();
        l->setValue("cntr_id", "EX1");
        l->setValue("item", 3);
        l->setValue("gsitem", "G2");
        l->setValue("quantity", 10);
        auto pending = f.m->pendingWrites(Record::Contract);
        pending->put("failing", [](const Db &, DbError *err) {
            *err = {QStringLiteral("写入失败"), QStringLiteral("test")};
            return false;
        });
        DbError err;
        QVERIFY(!f.m->saveRecord(Record::Contract, {c, l}, &err));
        QCOMPARE(err.message, Dataset::updateErrorText());
        QCOMPARE(scalar(db, "select amount from contract where cntr_id='EX1'").toDouble(), 999.0);
        QCOMPARE(scalar(db, "select quantity from cdetails where id=:l", {{"l", f.ids.l1}}).toDouble(), 100.0);
        QCOMPARE(scalar(db, "select count(*) from cdetails where gsitem='G2'").toInt(), 0);
        QCOMPARE(scalar(db, "select count(*) from cntrdelivery").toInt(), 0);
        QVERIFY(c->hasPendingChanges());
        QVERIFY(l->hasPendingChanges());
        QCOMPARE(c->num("amount"), 600.0 + 275.0 + 10 * 1.5);

        pending->put("failing", [](const Db &, DbError *) { return true; });
        QVERIFY2(f.m->saveRecord(Record::Contract, {c, l}, &err), qPrintable(err.cause));
        QCOMPARE(scalar(db, "select amount from contract where cntr_id='EX1'").toDouble(), 890.0);
        QCOMPARE(scalar(db, "select quantity from cdetails where id=:l", {{"l", f.ids.l1}}).toDouble(), 120.0);
        QCOMPARE(scalar(db, "select count(*) from cdetails where gsitem='G2'").toInt(), 1);
        const int l3 = scalar(db, "select id from cdetails where gsitem='G2'").toInt();
        QCOMPARE(scalar(db, "select count(*) from cntrdelivery where line_id=:l", {{"l", l3}}).toInt(), 1);
        QVERIFY(!c->hasPendingChanges() && !l->hasPendingChanges());
    }

    // A new sample's pictures are copied under the number the sample has when it is saved.
    void newSamplePicturesTakeSavedNumber_data() { kvtest::addDbKinds(); }
    void newSamplePicturesTakeSavedNumber()
    {
        KV_FIXTURE(f);
        QVERIFY(f.load("adodtstSample", "select * from vw_sample where bianhao=:k", "none"));
        Dataset *s = f.ds("adodtstSample");
        Dataset *l = f.ds("adodtstSampleDetails");
        QVERIFY(l->open());
        s->append();
        s->setValue("cust_id", "C1");
        QCOMPARE(s->str("address"), QStringLiteral("1 Harbour Road"));
        QCOMPARE(s->str("contactor"), QStringLiteral("Ann"));
        l->append();
        l->setValue("gsitem", "G1");
        QCOMPARE(l->str("description_c"), QStringLiteral("毛绒玩具熊"));
        l->setValue("quantity", 3);
        l->setValue("unitprice", 2);
        QCOMPARE(l->num("amount"), 6.0);
        s->setValue("bianhao", "YP-001");
        DbError err;
        QVERIFY2(f.m->saveRecord(Record::Sample, {s, l}, &err), qPrintable(err.cause));
        QCOMPARE(scalar(db, "select count(*) from sample where bianhao='YP-001'").toInt(), 1);
        QCOMPARE(scalar(db, "select count(*) from dayang where bianhao='YP-001' and gsitem='G1'").toInt(), 1);
        QCOMPARE(scalar(db, "select count(*) from dayang").toInt(), 1);
    }

    // List figures read the columns the lists' queries return.
    void listFigures_data() { kvtest::addDbKinds(); }
    void listFigures()
    {
        KV_FIXTURE(f);
        Dataset *list = f.ds("adodtstContractList");
        QVERIFY(list->open());
        QVERIFY(list->locate("id", f.ids.l1));
        QCOMPARE(list->num("qtyused"), 60.0);
        QCOMPARE(list->num("qtybalance"), 40.0);
        QVERIFY(list->locate("id", f.ids.l2)); // nothing shipped against the second line
        QCOMPARE(list->num("qtybalance"), 50.0);

        QVERIFY(f.ds("adodtstSupplier")->open());
        Dataset *sum = f.ds("adoOrderSumary");
        QVERIFY(sum->open());
        QVERIFY(sum->locate("id", f.ids.l1));
        QCOMPARE(sum->str("zt"), QStringLiteral("部分出货"));
        QCOMPARE(sum->num("未出数量"), 40.0);
        QCOMPARE(sum->num("meas0"), 0.252);
        QVERIFY(near(sum->num("meas1"), 0.102));
        QCOMPARE(sum->num("htamt"), 500.0);
        QCOMPARE(sum->value(QStringLiteral("库存天数")).toInt(), int(QDate(2026, 1, 20).daysTo(QDate::currentDate())));
        QCOMPARE(sum->str("supplier"), QStringLiteral("Ningbo Toys Factory"));
        QVERIFY(sum->locate("id", f.ids.l2));
        QCOMPARE(sum->str("zt"), QStringLiteral("尚未出货"));
        QCOMPARE(sum->num("htamt"), 275.0); // 50 at 550 per hundred
    }

    // A customer's department and country name follow the keys just chosen, whatever rows
    // the person and country lists stand on.
    void customerFollowsChosenKeys_data() { kvtest::addDbKinds(); }
    void customerFollowsChosenKeys()
    {
        KV_FIXTURE(f);
        QVERIFY(f.load("adodtstCustomer", "select * from customer where cust_id=:k", "C1"));
        QVERIFY(f.ds("adodtstStatename")->locate("gjmc_e", "JAPAN"));
        Dataset *c = f.ds("adodtstCustomer");
        c->setValue("state", "germany");
        QCOMPARE(c->str("state_c"), QStringLiteral("德国"));
        c->setValue("salesman", "admin");
        QCOMPARE(c->str("depart"), QStringLiteral("总经理室"));
    }

    // An attachment added in a contract's editor belongs to that contract.
    void attachmentKeyedToOpenRecord_data() { kvtest::addDbKinds(); }
    void attachmentKeyedToOpenRecord()
    {
        KV_FIXTURE(f);
        QVERIFY(f.loadContract("PC1"));
        session().ModuleCode = 5;
        Dataset *a = f.ds("adodtstPriceattch");
        QVERIFY(a->open());
        a->append();
        a->setValue("subject", "验货报告");
        QCOMPARE(a->str("pricelist_id"), QStringLiteral("PC1"));
        QCOMPARE(a->str("category"), QStringLiteral("合同"));
        // An export contract's customer brings the customer's special terms.
        QVERIFY(f.loadContract("EX1"));
        f.ds("adodtstContract")->setValue("cust_id", "C1");
        QCOMPARE(f.ds("adodtstContract")->str("remark"), QStringLiteral("L/C AT SIGHT"));
    }
};

QTEST_MAIN(TestBusinessRules)
#include "test_businessrules.moc"
