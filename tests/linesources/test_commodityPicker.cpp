// The commodity library as its users meet it: commodities exported into the lines of an open
// quotation, inquiry, contract, shipping document or sample through the editor's line target
// (the data-module datasets the editors use), the refusals before anything is written, the
// partner's item numbers and latest price in the document's currency; on both databases.
#include "lists/listfixture.h"

#include "data/databusiness.h"
#include "data/dataset.h"
#include "data/documentdata.h"
#include "data/globals.h"
#include "data/rules/catalogue.h"
#include "forms/form.h"
#include "linesources/commoditycard.h"
#include "linesources/commoditylines.h"
#include "linesources/commoditylocate.h"
#include "linesources/commoditypicker.h"
#include "linesources/commoditysearch.h"
#include "linesources/install.h"
#include "linesources/linetarget.h"
#include "lists/pagedescriptor.h"
#include "masterdata/pictures/picturebrowser.h"
#include "lists/recordcommands.h"
#include "platform/picture/pictureview.h"
#include "shell/messages.h"
#include "shell/pagegrid.h"
#include "shell/rights.h"
#include "support/modules.h"
#include "support/picturefiles.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace kv;
using namespace kv::linesources;
namespace DocKind = kv::rules::DocKind;

namespace {

using liststest::u;
using M = QVariantMap;
using kvtest::insert;

const QByteArray kPhoto("\xff\xd8 G1 main \xff\xd9");
const QByteArray kSmall("G1 small");
const QByteArray kSecond("\xff\xd8 G1 second \xff\xd9");

// Three commodities (G1 with pictures, G2 and G3 without); two customers; documents of every
// kind with three stored lines each; and a price history of C1 and C2 for G1 in two
// currencies:
//   quotations  H1 C1 EUR 2025-01-10  2.00  K-OLD
//               H2 C1 EUR 2025-06-01  3.00  K-C1 / F-C1   (C1's newest quotation line)
//               H3 C2 EUR 2025-09-01  9.00  K-C2           (the other customer)
//   contract    HX C1 USD 2025-08-01  4.50  (newer, but dollars)
//   shipment    HF C1 USD 2025-10-01  4.80  (newest of all, dollars)
bool fill(const Db &db)
{
    const QList<std::pair<const char *, M>> rows = {
        {"customer", M{{u("cust_id"), u("C1")}, {u("brief"), u("ACME")}, {u("fenlei"), u("客户")}}},
        {"customer", M{{u("cust_id"), u("C2")}, {u("brief"), u("BETA")}, {u("fenlei"), u("客户")}}},
        {"customer", M{{u("cust_id"), u("S1")}, {u("brief"), u("NBTF")}, {u("fenlei"), u("供应商")}}},
        {"commodity", M{{u("bianhao"), u("G1")}, {u("description"), u("  PLUSH BEAR 30CM  ")}, {u("description_c"), u("毛绒熊 ")},
                        {u("commodity"), u("BEAR")}, {u("commodity_c"), u("毛绒玩具熊")}, {u("khitem"), u("K-CAT")},
                        {u("gcitem"), u("F-CAT")}, {u("usdprice"), 5.0}, {u("rmbprice"), 35.5}, {u("unit"), u("PCS")},
                        {u("qtyctn"), 24.0}, {u("grsctn"), 8.0}, {u("netctn"), 7.0}, {u("length"), 50.0},
                        {u("width"), 40.0}, {u("height"), 30.0}, {u("mod"), 1200.0}, {u("taxrate"), 13.0},
                        {u("hscode"), u("9503")}, {u("cust_id"), u("S1")}, {u("remark"), u("soft")},
                        {u("型号"), u("B-30")}, {u("packunit"), u("CTNS")}, {u("punit"), u("一")}}},
        {"commodity", M{{u("bianhao"), u("G2")}, {u("description"), u("TOY CAR")}, {u("usdprice"), 1.5},
                        {u("rmbprice"), 10.0}, {u("unit"), u("PCS")}, {u("qtyctn"), 50.0}}},
        {"commodity", M{{u("bianhao"), u("G3")}, {u("description"), u("KITE")}, {u("usdprice"), 2.5}}},
        {"photo", M{{u("bianhao"), u("G1")}, {u("photo"), kPhoto}, {u("smallphoto"), kSmall}, {u("图片二"), kSecond}}},
        // The documents the lines go into.
        {"price", M{{u("pricelist_id"), u("Q1")}, {u("cust_id"), u("C1")}, {u("category"), u("报价")}, {u("curency"), u("EUR")},
                    {u("wdate"), QDate(2026, 1, 5)}}},
        {"price", M{{u("pricelist_id"), u("XJ1")}, {u("cust_id"), u("S1")}, {u("category"), u("询价")}, {u("curency"), u("RMB")},
                    {u("wdate"), QDate(2026, 1, 6)}}},
        {"contract", M{{u("cntr_id"), u("EX1")}, {u("cntr_type"), u("出口合同")}, {u("cust_id"), u("C1")}, {u("curency"), u("USD")},
                       {u("sdate"), QDate(2026, 1, 10)}}},
        {"contract", M{{u("cntr_id"), u("EX2")}, {u("cntr_type"), u("出口合同")}, {u("cust_id"), u("C1")}, {u("curency"), u("USD")},
                       {u("sdate"), QDate(2026, 1, 11)}, {u("zt"), u("已审批")}}},
        {"document", M{{u("invoice_id"), u("INV1")}, {u("cust_id"), u("C1")}, {u("curency"), u("USD")}, {u("shipment"), QDate(2026, 2, 1)}}},
        {"sample", M{{u("bianhao"), u("YP1")}, {u("cust_id"), u("C1")}}},
        // C1's and C2's history of G1.
        {"price", M{{u("pricelist_id"), u("H1")}, {u("cust_id"), u("C1")}, {u("category"), u("报价")}, {u("curency"), u("EUR")},
                    {u("wdate"), QDate(2025, 1, 10)}}},
        {"pricelst", M{{u("pricelist_id"), u("H1")}, {u("item"), 1}, {u("gsitem"), u("G1")}, {u("unitprice"), 2.0}, {u("khitem"), u("K-OLD")}}},
        {"price", M{{u("pricelist_id"), u("H2")}, {u("cust_id"), u("C1")}, {u("category"), u("报价")}, {u("curency"), u("eur")},
                    {u("wdate"), QDate(2025, 6, 1)}}},
        {"pricelst", M{{u("pricelist_id"), u("H2")}, {u("item"), 1}, {u("gsitem"), u("G1")}, {u("unitprice"), 3.0},
                       {u("khitem"), u("K-C1")}, {u("gcitem"), u("F-C1")}}},
        {"price", M{{u("pricelist_id"), u("H3")}, {u("cust_id"), u("C2")}, {u("category"), u("报价")}, {u("curency"), u("EUR")},
                    {u("wdate"), QDate(2025, 9, 1)}}},
        {"pricelst", M{{u("pricelist_id"), u("H3")}, {u("item"), 1}, {u("gsitem"), u("G1")}, {u("unitprice"), 9.0}, {u("khitem"), u("K-C2")}}},
        {"contract", M{{u("cntr_id"), u("HX")}, {u("cntr_type"), u("出口合同")}, {u("cust_id"), u("C1")}, {u("curency"), u("USD")},
                       {u("sdate"), QDate(2025, 8, 1)}}},
        {"cdetails", M{{u("cntr_id"), u("HX")}, {u("item"), 1}, {u("gsitem"), u("G1")}, {u("unitprice"), 4.5}, {u("khitem"), u("K-HX")}}},
        {"document", M{{u("invoice_id"), u("HF")}, {u("cust_id"), u("C1")}, {u("curency"), u("USD")}, {u("shipment"), QDate(2025, 10, 1)}}},
        {"details", M{{u("invoice_id"), u("HF")}, {u("item"), 1}, {u("gsitem"), u("G1")}, {u("unitprice"), 4.8}}},
    };
    for (const auto &[table, values] : rows)
        if (!insert(db, u(table), values))
            return false;
    // Three stored lines in every document (the approved contract too).
    const QList<std::pair<const char *, M>> docs = {
        {"pricelst", M{{u("pricelist_id"), u("Q1")}}}, {"pricelst", M{{u("pricelist_id"), u("XJ1")}}},
        {"cdetails", M{{u("cntr_id"), u("EX1")}}},     {"cdetails", M{{u("cntr_id"), u("EX2")}}},
        {"details", M{{u("invoice_id"), u("INV1")}}},  {"sampledetails", M{{u("bianhao"), u("YP1")}}},
    };
    for (const auto &[table, key] : docs)
        for (int item = 1; item <= 3; ++item) {
            M v = key;
            v.insert(u("gsitem"), u("OLD%1").arg(item));
            if (u(table) != u("sampledetails"))
                v.insert(u("item"), item);
            if (!insert(db, u(table), v))
                return false;
        }
    return true;
}

// The rights of an editor that may change every record.
ItemRights fullRights(const QString &item)
{
    ItemRights r;
    r.item = item;
    r.found = r.enter = r.granted = r.modify = r.newRight = true;
    r.modifyScope = u("全部");
    r.viewScope = ScopeAll;
    return r;
}

// One kind of document as its editor holds it.
struct Doc {
    int kind;
    const char *module, *header, *lines, *sql, *key;
};
const Doc kDocs[] = {
    {DocKind::Quotation, "TdtmdlBusiness", "adodtstPrice", "adodtstPricelst", "select * from price where pricelist_id=:k", "Q1"},
    {DocKind::Inquiry, "TdtmdlBusiness", "adodtstPrice", "adodtstPricelst", "select * from price where pricelist_id=:k", "XJ1"},
    {DocKind::ExportContract, "TdtmdlBusiness", "adodtstContract", "adodtstCdetails", "select * from contract where cntr_id=:k", "EX1"},
    {DocKind::ShippingA, "TdtmdlDocument", "adodtstDocument", "adodtstDetails", "select * from document where invoice_id=:k", "INV1"},
    {DocKind::Sample, "TdtmdlBusiness", "adodtstSample", "adodtstSampleDetails", "select * from vw_sample where bianhao=:k", "YP1"},
};
const Doc &docOf(int kind, const char *key = nullptr)
{
    for (const Doc &d : kDocs)
        if (d.kind == kind && (!key || QByteArray(d.key) == key))
            return d;
    return kDocs[0];
}

struct Fixture {
    Db db;
    kvtest::Modules modules;
    Dataset *header = nullptr;
    Dataset *lines = nullptr;
    LineTargetPtr target;

    // Opens a document as its editor would and makes the editor's target over it.
    bool open(const Doc &d, const char *key = nullptr, const ItemRights &rights = fullRights(u("报价单")))
    {
        DataModule *m = modules.module(u(d.module));
        DbError err;
        if (!m->loadByKey(u(d.header), u(d.sql), {{u("k"), u(key ? key : d.key)}}, &err)) {
            qWarning() << err.message << err.cause;
            return false;
        }
        header = m->dataset(u(d.header));
        lines = m->dataset(u(d.lines));
        // The lines of that document (the shipping lines have no master link: their editor
        // loads them by the number).
        if (!lines->master()) {
            lines->setParam(documentKeyField(*lineKindOf(d.kind)), u(key ? key : d.key));
            lines->close();
        }
        if (!lines->isOpen() && !lines->open(&err))
            return false;
        target = headerLineTarget(d.kind, header, lines);
        target->setGuard(rightsGuard(d.kind, header, rights));
        return true;
    }
    int stored(const QString &sql, const QVariantMap &p = {}) const { return db.scalar(sql, p).toInt(); }
};

std::optional<Fixture> makeFixture(const Db &db, QString *why, const std::function<void(const Db &)> &before = {})
{
    auto modules = kvtest::createModules(db, [&](const Db &d) {
        if (!fill(d))
            return false;
        if (before)
            before(d);
        return true;
    }, why);
    if (!modules)
        return std::nullopt;
    Fixture f;
    f.db = db;
    f.modules = std::move(*modules);
    return f;
}

#define KV_FIXTURE(var, ...)                                               \
    KVTEST_DB(db);                                                         \
    QString why_;                                                          \
    auto var##_opt = makeFixture(db, &why_ __VA_OPT__(, ) __VA_ARGS__);    \
    QVERIFY2(var##_opt, qPrintable(why_));                                 \
    Fixture &var = *var##_opt

Commodity commodity(const Db &db, const char *key)
{
    Dataset list(db);
    list.setSql(u("select * from commodity where bianhao=:k"));
    list.setParam(u("k"), u(key));
    list.open();
    return commodityOf(list);
}

QList<Commodity> commodities(const Db &db, const QStringList &keys)
{
    QList<Commodity> out;
    for (const QString &k : keys)
        out << commodity(db, k.toUtf8().constData());
    return out;
}

// The line numbers a dataset holds, in order (null numbers as -1).
QList<double> numbers(Dataset &lines)
{
    QList<double> out;
    for (int r = 0; r < lines.recordCount(); ++r) {
        lines.moveTo(r);
        out << (lines.isNull(u("item")) ? -1.0 : lines.num(u("item")));
    }
    return out;
}

void setSetting(const Db &db, const char *column, bool on)
{
    db.exec(u("update yuqi set %1=:v").arg(QString::fromLatin1(column)), {{u("v"), on}});
}

} // namespace


// ---- the commodity search -------------------------------------------------------------------

// Commodities of the search (beside the list fixture's SP rows), written once per database:
//   K1 PLUSH BEAR   玩具/毛绒  35.5 / 5.0   张三 业务一部  型号 B-30, 备注 软毛  (pictures)
//   K2 toy car      玩具/车    10 / 1.5     李四 业务一部
//   K3 Kite 50%     户外       8 / 2.5      赵六 业务二部
//   K4 bear_cub     玩具/毛绒  20 / 3.0     张三 业务一部
bool addCatalogue(const Db &db)
{
    if (db.scalar(u("select count(*) from commodity where bianhao='K1'")).toInt() > 0)
        return true;
    struct C { const char *key, *desc, *cat, *cat1; double rmb, usd; const char *salesman, *depart; };
    const C rows[] = {
        {"K1", "PLUSH BEAR", "玩具", "毛绒", 35.5, 5.0, "张三", "业务一部"},
        {"K2", "toy car", "玩具", "车", 10.0, 1.5, "李四", "业务一部"},
        {"K3", "Kite 50%", "户外", "", 8.0, 2.5, "赵六", "业务二部"},
        {"K4", "bear_cub", "玩具", "毛绒", 20.0, 3.0, "张三", "业务一部"},
    };
    for (const C &c : rows)
        if (!insert(db, u("commodity"), {{u("bianhao"), u(c.key)}, {u("description"), u(c.desc)}, {u("category"), u(c.cat)},
                                         {u("category1"), u(c.cat1)}, {u("rmbprice"), c.rmb}, {u("usdprice"), c.usd},
                                         {u("salesman"), u(c.salesman)}, {u("depart"), u(c.depart)},
                                         {u("buyer_id"), u("C2")}, {u("cust_id"), u("S1")}}))
            return false;
    if (!shelltest::exec(db, u("update commodity set 型号=:m, remark=:r where bianhao='K1'"), {{u("m"), u("B-30")}, {u("r"), u("软毛")}}))
        return false;
    const struct { const char *item, *category, *parent; } categories[] = {
        {"玩具", "大类", ""}, {"户外", "大类", ""}, {"毛绒", "小类", "玩具"}, {"车", "小类", "玩具"}, {"熊", "子类", "毛绒"}};
    for (const auto &c : categories)
        if (!insert(db, u("commoditycategory"), {{u("item"), u(c.item)}, {u("category"), u(c.category)}, {u("parent"), u(c.parent)}}))
            return false;
    return insert(db, u("photo"), {{u("bianhao"), u("K1")}, {u("photo"), kvtest::qtEncoded(kvtest::testPicture(60, 40), "jpeg")}, {u("smallphoto"), kSmall}})
        && insert(db, u("price"), {{u("pricelist_id"), u("HK1")}, {u("cust_id"), u("C2")}, {u("category"), u("报价")},
                                   {u("curency"), u("USD")}, {u("wdate"), QDate(2025, 3, 1)}})
        && insert(db, u("pricelst"), {{u("pricelist_id"), u("HK1")}, {u("item"), 1}, {u("gsitem"), u("K1")}, {u("unitprice"), 4.4}})
        && insert(db, u("minqty"), {{u("bianhao"), u("K1")}, {u("qty1"), 1000.0}, {u("qty2"), 4999.0}, {u("unitprice"), 4.9}});
}

// The signed-in person's (张三's) rights of "商品资料": the view scope given, or no row.
void setCatalogueScope(const Db &db, const char *scope)
{
    shelltest::exec(db, u("delete from permit where person_id='002' and item=:i"), {{u("i"), u("商品资料")}});
    if (scope)
        shelltest::addPermits(db, u("002"), {{"商品资料", 1, 0, true, scope}});
}

ItemRights pageRights(int scope)
{
    ItemRights r = fullRights(u("商品资料"));
    r.viewScope = scope;
    r.scopeFilter = viewScopeFilter(scope);
    return r;
}

// The keys of the K rows that a query lists, in order.
QString kRows(const Db &db, const QString &sql, const QVariantMap &params)
{
    QStringList keys;
    auto q = db.exec(sql, params);
    if (!q)
        return u("(refused)");
    while (q->next()) {
        const QString k = q->value(u("bianhao")).toString().trimmed();
        if (k.startsWith(QLatin1Char('K')))
            keys << k;
    }
    return keys.join(QLatin1Char(' '));
}
QString kRows(Dataset *ds)
{
    QStringList keys;
    for (int r = 0; ds && ds->isOpen() && r < ds->recordCount(); ++r) {
        const QString k = ds->valueAt(r, ds->fieldIndex(u("bianhao"))).toString().trimmed();
        if (k.startsWith(QLatin1Char('K')))
            keys << k;
    }
    keys.sort();
    return keys.join(QLatin1Char(' '));
}

// "英文品名描述=bear;出口价格=1.5" → entries of the commodity search.
QList<lists::search::Entry> entriesOf(const QString &ticks)
{
    QList<lists::search::Entry> entries(commoditySearch(CommodityResult::Picker).criteria.size());
    for (const QString &part : ticks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int i = commodityCriterion(part.section(QLatin1Char('='), 0, 0));
        if (i < 0)
            qFatal("no criterion %s", qPrintable(part));
        entries[i] = {true, {part.section(QLatin1Char('='), 1)}};
    }
    return entries;
}

#define PICKER_LISTS(var)                                                        \
    KVLISTS_FIXTURE(var);                                                        \
    QVERIFY(addCatalogue(var->db));                                              \
    linesources::installLineSources()

// Rows of a table per database kind: the column "kind" first, then the test's own.
template <class Rows>
void perDb(Rows rows)
{
    for (const char *db : {"sqlite", "postgres"})
        rows(QString::fromLatin1(db));
}

class TestCommodityPicker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }
    void init() { ImportingLines = false; }

    // Three commodities appended to each kind of document that holds three stored lines and
    // one line the user added meanwhile: numbered 5, 6, 7 (sample lines get none); the fields
    // copied (quotations, with pictures) or filled by the line rules; shipping lines written
    // at once without the user's line. Then one commodity replaces the first line's.
    void exportThroughEachTarget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("docKind");
        perDb([](const QString &db) {
            for (const auto &[kind, name] : {std::pair{DocKind::Quotation, "quotation"}, {DocKind::Inquiry, "inquiry"},
                                             {DocKind::ExportContract, "contract"}, {DocKind::ShippingA, "shipping"},
                                             {DocKind::Sample, "sample"}})
                QTest::newRow(qPrintable(db + u("/") + u(name))) << db << kind;
        });
    }
    void exportThroughEachTarget()
    {
        QFETCH(int, docKind);
        KV_FIXTURE(f);
        const Doc &d = docOf(docKind);
        QVERIFY(f.open(d));
        const LineKind kind = *lineKindOf(docKind);
        const QString keyField = documentKeyField(kind);
        const QString table = u(d.lines) == u("adodtstPricelst") ? u("pricelst")
                            : u(d.lines) == u("adodtstCdetails") ? u("cdetails")
                            : u(d.lines) == u("adodtstDetails")  ? u("details")
                                                                 : u("sampledetails");
        auto storedLines = [&] {
            return f.stored(u("select count(*) from %1 where %2=:k").arg(table, keyField), {{u("k"), u(d.key)}});
        };
        const int storedBefore = storedLines();
        QCOMPARE(storedBefore, 3);

        // The user's own new line, numbered 4 (quotation lines are written as they are posted).
        f.lines->append();
        f.lines->setValue(keyField, u(d.key));
        if (kind != LineKind::Sample)
            f.lines->setValue(u("item"), 4);
        f.lines->setValue(u("gsitem"), u("USER"));
        QVERIFY(f.lines->post());
        const bool userLineStored = kind == LineKind::Quotation;

        const ExportOutcome out = exportCommodities(*f.target, commodities(f.db, {u("G1"), u("G2"), u("G3")}));
        QCOMPARE(out.message, QString());
        QCOMPARE(out.lines, 3);
        QVERIFY(!ImportingLines);
        QCOMPARE(f.lines->recordCount(), 7);
        const QList<double> items = numbers(*f.lines);
        if (kind == LineKind::Sample)
            QCOMPARE(items, QList<double>(7, -1.0));
        else
            QCOMPARE(items.mid(4), (QList<double>{5, 6, 7}));

        QVERIFY(f.lines->locate(u("gsitem"), u("G1")));
        QCOMPARE(f.lines->str(keyField), u(d.key));
        switch (kind) {
        case LineKind::Quotation:
            // Copied field by field, texts trimmed; the factory price is the purchase price.
            QCOMPARE(f.lines->value(u("description")).toString(), u("PLUSH BEAR 30CM"));
            QCOMPARE(f.lines->value(u("description_c")).toString(), u("毛绒熊"));
            QCOMPARE(f.lines->num(u("unitprice")), 5.0);
            QCOMPARE(f.lines->num(u("gcprice")), 35.5);
            QCOMPARE(f.lines->num(u("MOD")), 1200.0);
            QCOMPARE(f.lines->str(u("khitem")), u("K-CAT"));
            QCOMPARE(f.lines->str(u("remark")), u("soft"));
            QCOMPARE(f.lines->str(u("型号")), u("B-30"));
            // The line rules did not fill it as well (ImportingLines was set meanwhile).
            QCOMPARE(f.lines->str(u("ltunit")), QString());
            // The picture rows, written at once: G1's pictures, and empty ones for G2 and G3.
            QCOMPARE(f.stored(u("select count(*) from pricephoto where pricelist_id=:k"), {{u("k"), u(d.key)}}), 3);
            {
                const auto pic = f.db.firstRow(u("select photo, smallphoto, 图片二 from pricephoto where pricelist_id=:k and gsitem='G1'"),
                                               {{u("k"), u(d.key)}});
                QVERIFY(pic);
                QCOMPARE(pic->value(u("photo")).toByteArray(), kPhoto);
                QCOMPARE(pic->value(u("smallphoto")).toByteArray(), kSmall);
                QCOMPARE(pic->value(u("图片二")).toByteArray(), kSecond);
                QVERIFY(f.db.scalar(u("select photo from pricephoto where pricelist_id=:k and gsitem='G2'"), {{u("k"), u(d.key)}}).isNull());
            }
            break;
        case LineKind::Contract:
            // The line rules filled the line from the catalogue: an export line takes the
            // export price. Nothing is written before the editor saves.
            QCOMPARE(f.lines->value(u("description")).toString().trimmed(), u("PLUSH BEAR 30CM"));
            QCOMPARE(f.lines->num(u("unitprice")), 5.0);
            QCOMPARE(f.lines->rowStatus(), RowStatus::Inserted);
            break;
        case LineKind::Shipping:
            QCOMPARE(f.lines->str(u("yhzt")), u("待验"));
            QCOMPARE(f.lines->value(u("description")).toString().trimmed(), u("PLUSH BEAR 30CM"));
            QCOMPARE(f.lines->rowStatus(), RowStatus::Unchanged); // written
            break;
        case LineKind::Sample:
            QCOMPARE(f.lines->rowStatus(), RowStatus::Inserted);
            break;
        }
        // Written at once: the shipping lines (without the user's line) and, as the quotation
        // lines dataset writes every posted line, the quotation lines; the others wait for the
        // editor's save.
        const int written = kind == LineKind::Shipping || kind == LineKind::Quotation ? 3 : 0;
        QCOMPARE(storedLines(), storedBefore + written + (userLineStored ? 1 : 0));
        QVERIFY(f.lines->locate(u("gsitem"), u("USER")));
        QCOMPARE(f.lines->rowStatus(), userLineStored ? RowStatus::Unchanged : RowStatus::Inserted);

        // The single export: G3 replaces the commodity of the first line, which keeps its number.
        QVERIFY(f.lines->locate(u("gsitem"), u("OLD1")));
        const QVariant number = f.lines->value(u("item"));
        const ExportOutcome one = exportToCurrentLine(*f.target, commodity(f.db, "G3"));
        QCOMPARE(one.message, QString());
        QCOMPARE(one.lines, 1);
        QCOMPARE(f.lines->str(u("gsitem")), u("G3"));
        QCOMPARE(f.lines->value(u("item")), number);
        QCOMPARE(f.lines->recordCount(), 7);
        if (kind == LineKind::Quotation)
            QCOMPARE(f.lines->str(u("description")), u("KITE"));
        if (kind == LineKind::Shipping)
            QCOMPARE(f.stored(u("select count(*) from details where invoice_id='INV1' and gsitem='G3' and yhzt=:y"),
                              {{u("y"), u("待验")}}),
                     2);
        QVERIFY(!ImportingLines);
    }

    // Nothing is written when the document refuses: an approved contract (the Part's words),
    // the editor's guard, an editor that is gone, no commodity chosen.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("docKind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<bool>("ownerGone");
        QTest::addColumn<bool>("single");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        perDb([](const QString &db) {
            const QString noRight = u("您没有修改数据的权限。");
            QTest::newRow(qPrintable(db + u("/approved contract"))) << db << int(DocKind::ExportContract) << u("EX2") << true << false << false << 2 << approvedContractText();
            QTest::newRow(qPrintable(db + u("/approved contract, single"))) << db << int(DocKind::ExportContract) << u("EX2") << true << false << true << 1 << approvedContractText();
            QTest::newRow(qPrintable(db + u("/no modify right, quotation"))) << db << int(DocKind::Quotation) << u("Q1") << false << false << false << 2 << noRight;
            QTest::newRow(qPrintable(db + u("/no modify right, single shipping"))) << db << int(DocKind::ShippingA) << u("INV1") << false << false << true << 1 << noRight;
            QTest::newRow(qPrintable(db + u("/no modify right, sample"))) << db << int(DocKind::Sample) << u("YP1") << false << false << false << 2 << noRight;
            QTest::newRow(qPrintable(db + u("/editor gone"))) << db << int(DocKind::ExportContract) << u("EX1") << true << true << false << 2 << targetGoneText();
            QTest::newRow(qPrintable(db + u("/nothing chosen"))) << db << int(DocKind::Quotation) << u("Q1") << true << false << false << 0 << noSelectionText();
        });
    }
    void refusals()
    {
        QFETCH(int, docKind);
        QFETCH(QString, key);
        QFETCH(bool, modify);
        QFETCH(bool, ownerGone);
        QFETCH(bool, single);
        QFETCH(int, count);
        QFETCH(QString, message);
        KV_FIXTURE(f);
        ItemRights rights = fullRights(u("单据"));
        rights.modify = modify;
        QVERIFY(f.open(docOf(docKind), key.toUtf8().constData(), rights));
        if (ownerGone) {
            auto *editor = new QObject;
            f.target->setOwner(editor);
            delete editor;
        }
        const int rows = f.lines->recordCount();
        const int photos = f.stored(u("select count(*) from pricephoto"));
        const int details = f.stored(u("select count(*) from details"));
        QVERIFY(f.lines->moveTo(0));
        const QString first = f.lines->str(u("gsitem"));
        const ExportOutcome out = single ? exportToCurrentLine(*f.target, commodity(f.db, "G1"))
                                         : exportCommodities(*f.target, commodities(f.db, QStringList({u("G1"), u("G2")}).mid(0, count)));
        QCOMPARE(out.message, message);
        QCOMPARE(out.lines, 0);
        QCOMPARE(f.lines->recordCount(), rows);
        QVERIFY(f.lines->moveTo(0));
        QCOMPARE(f.lines->str(u("gsitem")), first);
        QVERIFY(!f.lines->hasPendingChanges());
        QCOMPARE(f.stored(u("select count(*) from pricephoto")), photos);
        QCOMPARE(f.stored(u("select count(*) from details")), details);
        QVERIFY(!ImportingLines);
        // The target as a pick target refuses the same way.
        if (count > 0) {
            QString picked;
            QVERIFY(!forms::deliverPick(f.target, {{u("bianhao"), u("G1")}}, &picked));
            QCOMPARE(picked, ownerGone ? QString() : message); // a dead target says nothing
            QVERIFY(!f.lines->hasPendingChanges());
        }
    }

    // A line that cannot be written is reported and stays out of the document; the lines
    // exported before it stay; the editor's own unsaved line is untouched.
    void failedWriteReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("docKind");
        perDb([](const QString &db) {
            QTest::newRow(qPrintable(db + u("/shipping"))) << db << int(DocKind::ShippingA);
            QTest::newRow(qPrintable(db + u("/quotation"))) << db << int(DocKind::Quotation);
        });
    }
    void failedWriteReported()
    {
        QFETCH(int, docKind);
        KV_FIXTURE(f);
        QVERIFY(f.open(docOf(docKind)));
        if (docKind == DocKind::ShippingA) {
            f.lines->append();
            f.lines->setValue(u("invoice_id"), u("INV1"));
            f.lines->setValue(u("item"), 4);
            f.lines->setValue(u("quantity"), 7);
            QVERIFY(f.lines->post());
        }
        const int rows = f.lines->recordCount();
        // After the first commodity the lines' table is out of reach, so the second line's
        // write fails.
        const ExportOutcome out = exportCommodities(*f.target, commodities(f.db, {u("G1"), u("G2"), u("G3")}),
                                                    [&f](int done, int) {
                                                        if (done == 1)
                                                            f.lines->setUpdateTable(u("no_such_lines"));
                                                        return true;
                                                    });
        QVERIFY2(out.message.contains(u("写入单据明细出错")), qPrintable(out.message));
        QCOMPARE(out.lines, 1);
        QCOMPARE(f.lines->recordCount(), rows + 1);
        QVERIFY(!f.lines->locate(u("gsitem"), u("G2")));
        QVERIFY(!ImportingLines);
        if (docKind == DocKind::ShippingA) {
            QCOMPARE(f.stored(u("select count(*) from details where invoice_id='INV1'")), 4); // 3 + G1
            QVERIFY(f.lines->locate(u("quantity"), 7));
            QCOMPARE(f.lines->rowStatus(), RowStatus::Inserted); // still the editor's to save
        } else {
            QCOMPARE(f.stored(u("select count(*) from pricephoto where pricelist_id='Q1'")), 1); // G1's only
        }
    }

    // The item numbers last used with the document's partner and the latest price given to
    // that partner in the document's currency (history in the fixture's comment).
    void partnerHistory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("docKind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("khitem");
        QTest::addColumn<QString>("gcitem");
        QTest::addColumn<double>("price");
        perDb([](const QString &db) {
            // C1 in euros: its newest quotation line H2 and its euro price 3.00 (C2's 9.00 and
            // the newer dollar prices are not C1's euro prices).
            QTest::newRow(qPrintable(db + u("/quotation C1 EUR"))) << db << int(DocKind::Quotation) << u("Q1") << true << u("K-C1") << u("F-C1") << 3.0;
            QTest::newRow(qPrintable(db + u("/quotation, setting off"))) << db << int(DocKind::Quotation) << u("Q1") << false << u("K-CAT") << u("F-CAT") << 5.0;
            // S1 has no history: the catalogue's numbers and price stay.
            QTest::newRow(qPrintable(db + u("/inquiry S1 RMB"))) << db << int(DocKind::Inquiry) << u("XJ1") << true << u("K-CAT") << u("F-CAT") << 5.0;
            // C1 in dollars: its newest contract line HX, and the newest dollar price, the
            // shipment's 4.80.
            QTest::newRow(qPrintable(db + u("/contract C1 USD"))) << db << int(DocKind::ExportContract) << u("EX1") << true << u("K-HX") << u("F-CAT") << 4.8;
            QTest::newRow(qPrintable(db + u("/contract, setting off"))) << db << int(DocKind::ExportContract) << u("EX1") << false << u("K-CAT") << u("F-CAT") << 5.0;
        });
    }
    void partnerHistory()
    {
        QFETCH(int, docKind);
        QFETCH(QString, key);
        QFETCH(bool, setting);
        QFETCH(QString, khitem);
        QFETCH(QString, gcitem);
        QFETCH(double, price);
        KV_FIXTURE(f, [setting](const Db &db) {
            setSetting(db, "zdbj1", setting);
            setSetting(db, "zdbj2", setting);
        });
        QVERIFY(f.open(docOf(docKind, key.toUtf8().constData()), key.toUtf8().constData()));
        // The look-ups on their own, before the export adds to the history: by partner and
        // currency (codes without regard to case).
        const struct { const char *partner, *currency; std::optional<double> price; const char *khitem; } cases[] = {
            {"C1", "EUR", 3.0, "K-C1"}, {"c1", " eur", 3.0, "K-C1"}, {"C2", "EUR", 9.0, "K-C2"},
            {"C1", "USD", 4.8, "K-C1"}, {"C1", "GBP", std::nullopt, "K-C1"}, {"C9", "EUR", std::nullopt, ""},
        };
        for (const auto &c : cases) {
            const PartnerHistory h = linesources::partnerHistory(f.db, false, u(c.partner), u("G1"), u(c.currency));
            QCOMPARE(h.price, c.price);
            QCOMPARE(h.khitem, u(c.khitem));
        }
        const ExportOutcome out = exportCommodities(*f.target, {commodity(f.db, "G1")});
        QCOMPARE(out.message, QString());
        QVERIFY(f.lines->locate(u("gsitem"), u("G1")));
        QCOMPARE(f.lines->str(u("khitem")), khitem);
        QCOMPARE(f.lines->str(u("gcitem")), gcitem);
        QCOMPARE(f.lines->num(u("unitprice")), price);
    }

    // ---- the commodity search -----------------------------------------------------------------

    // One table of searches: each place the result goes (the page with and without thumbnails,
    // the picker) × view scope × criteria, with "全部" and the refusal; run on the database.
    void searchClauses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("keys"); // the K rows listed; "!message" for a refusal
        const struct { const char *name, *ticks; bool all; const char *any, *depart, *own; } cases[] = {
            // Texts are "contains" without regard to letter case.
            {"description", "英文品名描述=bear", false, "K1 K4", "K1 K4", "K1 K4"},
            {"category", "商品大类=玩具", false, "K1 K2 K4", "K1 K2 K4", "K1 K4"},
            {"sub-category", "商品大类=玩具;商品小类=毛绒", false, "K1 K4", "K1 K4", "K1 K4"},
            // Prices are equal numbers.
            {"export price", "出口价格=1.5", false, "K2", "K2", ""},
            {"factory price", "工厂价格=35.50", false, "K1", "K1", "K1"},
            // 型号 and 备注 are the commodity's own columns in every query.
            {"model and remark", "型号=b-3;备注=软", false, "K1", "K1", "K1"},
            // % and _ are taken as typed.
            {"percent", "英文品名描述=50%", false, "K3", "", ""},
            {"underscore", "英文品名描述=r_c", false, "K4", "K4", "K4"},
            // An empty edit adds nothing; then only the scope narrows.
            {"empty edit", "公司货号=", false, "!", "K1 K2 K4", "K1 K4"},
            {"nothing ticked", "", false, "!", "K1 K2 K4", "K1 K4"},
            // 全部 keeps the scope alone, whatever else is ticked.
            {"all", "", true, "K1 K2 K3 K4", "K1 K2 K4", "K1 K4"},
            {"all with criteria", "英文品名描述=kite", true, "K1 K2 K3 K4", "K1 K2 K4", "K1 K4"},
        };
        perDb([&](const QString &db) {
            for (const auto &[result, where] : {std::pair{int(CommodityResult::Page), "page"},
                                                {int(CommodityResult::PageThumbnails), "thumbnails"},
                                                {int(CommodityResult::Picker), "picker"}})
                for (const auto &c : cases)
                    for (const auto &[scope, keys, sname] : {std::tuple{int(ScopeAll), c.any, "全部"},
                                                             {int(ScopeDepart), c.depart, "本部门"},
                                                             {int(ScopeOwn), c.own, "本人"}})
                        QTest::newRow(qPrintable(u("%1/%2/%3/%4").arg(db, u(where), u(c.name), u(sname))))
                            << db << result << scope << u(c.ticks) << c.all << u(keys);
        });
    }
    void searchClauses()
    {
        QFETCH(int, result);
        QFETCH(int, scope);
        QFETCH(QString, ticks);
        QFETCH(bool, all);
        QFETCH(QString, keys);
        PICKER_LISTS(f);
        CommoditySearchInput in{CommodityResult(result), scope, all, f->db.kind(), entriesOf(ticks)};
        const lists::search::SearchBuild b = buildCommoditySearch(in);
        if (keys == u("!")) {
            QVERIFY(!b.query);
            QCOMPARE(b.error, noCriterionText());
            return;
        }
        QVERIFY2(b.query, qPrintable(b.error));
        QCOMPARE(kRows(f->db, b.query->sql, b.query->params), keys);
        for (auto it = b.query->params.cbegin(); it != b.query->params.cend(); ++it)
            QVERIFY2(!b.query->sql.contains(it.value().toString()) || it.value().toString().size() < 2,
                     qPrintable(b.query->sql)); // values are bound, never in the text
    }

    // A price that is not a number is refused, naming the criterion, before anything runs;
    // an unknown scope searches nothing.
    void searchRefusals()
    {
        for (CommodityResult r : {CommodityResult::Page, CommodityResult::PageThumbnails, CommodityResult::Picker}) {
            const auto b = buildCommoditySearch({r, ScopeAll, false, DbEmbedded, entriesOf(u("公司货号=K;工厂价格=3元"))});
            QVERIFY(!b.query);
            QVERIFY2(b.error.contains(u("工厂价格")) && b.error.contains(u("3元")), qPrintable(b.error));
            const auto other = buildCommoditySearch({r, ScopeOther, true, DbEmbedded, {}});
            QVERIFY(!other.query);
            QCOMPARE(other.error, lists::search::unknownScopeText());
        }
        ItemRights none;
        QVERIFY(catalogueRightsRefusal(none)->contains(u("没有")));
        none.found = true;
        QVERIFY(catalogueRightsRefusal(none)->contains(u("查看")));
        none.enter = true;
        none.viewScope = ScopeMissing;
        QVERIFY(catalogueRightsRefusal(none)->contains(u("查看范围")));
        none.viewScope = ScopeOwn;
        QVERIFY(!catalogueRightsRefusal(none));
    }

    // The page's Find opens the commodity search; the page lists its result (with or without
    // thumbnails as it shows them) and keeps its own rights; a refusal leaves the rows.
    void pageSearch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("thumbnails");
        perDb([](const QString &db) {
            QTest::newRow(qPrintable(db + u("/thumbnails"))) << db << true;
            QTest::newRow(qPrintable(db + u("/plain"))) << db << false;
        });
    }
    void pageSearch()
    {
        QFETCH(bool, thumbnails);
        PICKER_LISTS(f);
        QVERIFY(lists::hasRecordView(lists::RecordView::Search, 1));
        shelltest::exec(f->db, u("update yuqi set showpicture=:s"), {{u("s"), thumbnails}});
        f->document->adodtstYuqi->requery();
        lists::GenericListPage *page = f->page(u("商品资料"));
        PageContext c;
        c.caption = u("商品资料");
        c.rights = pageRights(ScopeDepart);
        page->load(c);
        QCOMPARE(page->dataset()->name(), thumbnails ? u("adodtstCommodity1") : u("adodtstCommodity2"));
        lists::RecordRequest request;
        lists::registerSearchDialog(1, [&request](const lists::RecordRequest &r) { request = r; });
        page->runCommand(u("查找"));
        linesources::installLineSources();
        QStringList shown;
        liststest::collectMessages(&shown);
        const int modifyBefore = ModifyRight, viewBefore = ViewScope;

        TfrmCommodityLocate dlg(request);
        QCOMPARE(dlg.windowTitle(), u("查找商品"));
        QCOMPARE(dlg.result(), thumbnails ? CommodityResult::PageThumbnails : CommodityResult::Page);
        dlg.fill(dlg.criterion(u("英文品名描述")), {u("bear")});
        QVERIFY(dlg.search());
        QCOMPARE(kRows(page->dataset()), u("K1 K4"));
        QVERIFY(shown.isEmpty());

        // Another search starts from the page's scope again; a bad price changes nothing.
        TfrmCommodityLocate again(request);
        again.fill(again.criterion(u("出口价格")), {u("abc")});
        QVERIFY(!again.search());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(kRows(page->dataset()), u("K1 K4"));
        again.fill(again.criterion(u("出口价格")), {u("")});
        again.allBox()->setChecked(true);
        QVERIFY(again.search());
        QCOMPARE(kRows(page->dataset()), u("K1 K2 K4")); // 全部 within 本部门

        QCOMPARE(page->rights().viewScope, int(ScopeDepart));
        QCOMPARE(int(ModifyRight), modifyBefore);
        QCOMPARE(ViewScope, viewBefore);
        setMessageHooks({}, {});
    }

    // From an editor: the search reads the view scope of "商品资料" as a value, fills the
    // picker beside it and stays open; the editor's and the page's rights stay as they were;
    // without rights of its own nothing is listed and the message says why. Closing the
    // search closes its picker.
    void editorSearch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("scope"); // "" no row, "-" no scope
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("message");
        perDb([](const QString &db) {
            QTest::newRow(qPrintable(db + u("/all"))) << db << u("全部") << u("K1 K4") << QString();
            QTest::newRow(qPrintable(db + u("/own"))) << db << u("本人") << u("K1 K4") << QString();
            QTest::newRow(qPrintable(db + u("/no right"))) << db << QString() << QString() << u("您没有“商品资料”的权限");
            QTest::newRow(qPrintable(db + u("/no scope"))) << db << u("-") << QString() << u("查看范围没有设定");
        });
    }
    void editorSearch()
    {
        QFETCH(QString, scope);
        QFETCH(QString, keys);
        QFETCH(QString, message);
        PICKER_LISTS(f);
        setCatalogueScope(f->db, scope.isEmpty() ? nullptr : scope == u("-") ? "" : scope.toUtf8().constData());
        QStringList shown;
        liststest::collectMessages(&shown);
        // The quotation editor of BJ1' with its own rights (and the globals of another page).
        DbError err;
        QVERIFY(f->business->loadByKey(u("adodtstPrice"), u("select * from price where pricelist_id=:k"), {{u("k"), u("BJ1'")}}, &err));
        Dataset *lines = f->business->dataset(u("adodtstPricelst"));
        QVERIFY(lines->open());
        ItemRights editorRights = fullRights(u("报价单"));
        editorRights.viewScope = ScopeOwn;
        auto target = headerLineTarget(DocKind::Quotation, f->business->dataset(u("adodtstPrice")), lines);
        target->setGuard(rightsGuard(DocKind::Quotation, f->business->dataset(u("adodtstPrice")), editorRights));
        ItemRights globals = pageRights(ScopeDepart);
        globals.modify = false;
        applyItemRights(globals);

        auto *dlg = new TfrmCommodityLocate(target, f->host.get());
        QCOMPARE(dlg->result(), CommodityResult::Picker);
        // The category lists cascade by key.
        const QList<QComboBox *> cats = dlg->categoryLists();
        QCOMPARE(cats.size(), 4);
        QCOMPARE(cats[0]->count(), 2); // 户外, 玩具
        QCOMPARE(cats[1]->count(), 0);
        cats[0]->setCurrentText(u("玩具"));
        QCOMPARE(cats[1]->count(), 2); // 毛绒, 车
        cats[1]->setCurrentText(u("毛绒"));
        QCOMPARE(cats[2]->count(), 1); // 熊
        cats[0]->setCurrentText(u("户外"));
        QCOMPARE(cats[1]->count(), 0);
        QCOMPARE(cats[2]->count(), 0);

        dlg->fill(dlg->criterion(u("英文品名描述")), {u("bear")});
        const bool searched = dlg->search();
        QCOMPARE(searched, message.isEmpty());
        TfrmMyCommodity *picker = dlg->picker();
        if (!message.isEmpty()) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.front().contains(message), qPrintable(shown.front()));
            QVERIFY(!picker);
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u("; "))));
            QVERIFY(picker);
            QCOMPARE(picker->parent(), dlg); // beside the modal search, usable
            QVERIFY(picker->isVisible());
            QCOMPARE(kRows(picker->list()), keys);
            // Searching again refills the same picker; the search stays.
            dlg->fill(dlg->criterion(u("英文品名描述")), {u("")});
            dlg->fill(dlg->criterion(u("商品大类")), {u("玩具")});
            QVERIFY(dlg->search());
            QCOMPARE(TfrmMyCommodity::existing(), picker);
            QCOMPARE(kRows(picker->list()), scope == u("本人") ? u("K1 K4") : u("K1 K2 K4"));
            QCOMPARE(dlg->searchRights().viewScope, scope == u("本人") ? int(ScopeOwn) : int(ScopeAll));
        }
        // Neither the editor's rights nor the page's globals changed.
        QCOMPARE(target->refusal(), std::optional<QString>());
        QCOMPARE(ModifyRight, false);
        QCOMPARE(ViewScope, int(ScopeDepart));
        QPointer<TfrmMyCommodity> watch(picker);
        delete dlg;
        QVERIFY(!watch);
        QVERIFY(!TfrmMyCommodity::existing());
        lines->cancelBatch();
        setMessageHooks({}, {});
        setCatalogueScope(f->db, nullptr);
    }

    // The picker's commands: exports through the target, the history pages following the
    // current commodity, 排除一行 (the catalogue keeps the row), 重新提取数据 within the
    // scope, selection, 查找模式 with its filter, the columns by the display rights, the card.
    void pickerCommands_data() { kvtest::addDbKinds(); }
    void pickerCommands()
    {
        PICKER_LISTS(f);
        setCatalogueScope(f->db, "本部门");
        QStringList shown;
        liststest::collectMessages(&shown);
        DbError err;
        QVERIFY(f->business->loadByKey(u("adodtstContract"), u("select * from contract where cntr_id=:k"), {{u("k"), u("CK2")}}, &err));
        Dataset *header = f->business->dataset(u("adodtstContract"));
        Dataset *lines = f->business->dataset(u("adodtstCdetails"));
        QVERIFY(lines->open());
        const int before = lines->recordCount();
        auto target = headerLineTarget(DocKind::ExportContract, header, lines);
        target->setGuard(rightsGuard(DocKind::ExportContract, header, fullRights(u("出口合同"))));
        TfrmCommodityLocate dlg(target, f->host.get());
        dlg.fill(dlg.criterion(u("商品大类")), {u("玩具")});
        QVERIFY(dlg.search());
        TfrmMyCommodity *p = dlg.picker();
        QVERIFY(p);
        QCOMPARE(kRows(p->list()), u("K1 K2 K4"));

        // The history pages follow the current commodity.
        QVERIFY(p->list()->locate(u("bianhao"), u("K1")));
        QCOMPARE(p->historyDatasets().size(), 4);
        QCOMPARE(p->historyDatasets()[0]->recordCount(), 1);
        QCOMPARE(p->historyDatasets()[0]->num(u("unitprice")), 4.4);
        QCOMPARE(p->historyDatasets()[0]->str(u("customer")), u("C2简称"));
        QCOMPARE(p->historyDatasets()[3]->num(u("unitprice")), 4.9);
        QCOMPARE(p->historyPages()->tabText(2), u("以往出货价格"));
        QVERIFY(p->list()->locate(u("bianhao"), u("K2")));
        QCOMPARE(p->historyDatasets()[0]->recordCount(), 0);
        // The partners' names through the list's own join; columns by the display rights
        // (张三 sees purchase but not sales information).
        QCOMPARE(p->list()->str(u("customer")), u("S1简称"));
        QCOMPARE(p->list()->str(u("buyer")), u("C2简称"));
        QTableView *view = p->grid()->view();
        auto visible = [view](const char *caption) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                if (view->model()->headerData(c, Qt::Horizontal).toString() == u(caption))
                    return !view->isColumnHidden(c);
            return false;
        };
        QVERIFY(visible("工厂简称"));
        QVERIFY(!visible("客户简称"));

        // Selection, export of the selected rows (numbered after the contract's lines).
        p->selectAll();
        QCOMPARE(p->grid()->selectedRows().size(), 3);
        p->invertSelection();
        QCOMPARE(p->grid()->selectedRows().size(), 0);
        p->exportSelected();
        QCOMPARE(shown.value(0), noSelectionText());
        p->selectAll();
        p->exportSelected();
        QCOMPARE(lines->recordCount(), before + 3);
        QVERIFY(!p->progressBar()->isVisible());

        // 排除一行: out of the list only.
        QVERIFY(p->list()->locate(u("bianhao"), u("K2")));
        p->excludeRow();
        QCOMPARE(kRows(p->list()), u("K1 K4"));
        QCOMPARE(f->db.scalar(u("select count(*) from commodity where bianhao='K2'")).toInt(), 1);
        // 重新提取数据: the whole catalogue within the scope of "商品资料" (本部门).
        p->reloadCatalogue();
        QCOMPARE(kRows(p->list()), u("K1 K2 K4"));
        QVERIFY(p->list()->recordCount() > 3); // the department's SP rows too
        // 查找模式: every row read, the group panel, a filter over the shown columns.
        p->setFindMode(true);
        QVERIFY(p->grid()->statisticsMode());
        QVERIFY(p->filterEdit()->isVisible() || !p->isVisible());
        p->filterEdit()->setText(u("toy"));
        QCOMPARE(kRows(p->list()), u("K2"));
        // One column: the item number "K4" matches there, not in the names.
        auto *column = p->findChild<QComboBox *>(u("filterColumn"));
        QVERIFY(column);
        p->filterEdit()->setText(u("k4"));
        QCOMPARE(kRows(p->list()), u("K4"));
        column->setCurrentIndex(column->findText(u("英文商品名称")));
        QCOMPARE(kRows(p->list()), QString());
        column->setCurrentIndex(column->findText(u("公司货号")));
        QCOMPARE(kRows(p->list()), u("K4"));
        p->setFindMode(false);
        QCOMPARE(kRows(p->list()), u("K1 K2 K4"));

        // 查看图片: the picture window beside the picker follows the list.
        QVERIFY(p->list()->locate(u("bianhao"), u("K1")));
        p->showPictures();
        pictures::TfrmPic *pic = pictures::TfrmPic::existing();
        QVERIFY(pic);
        QCOMPARE(pic->parentWidget(), p);
        QCOMPARE(pic->keyEdit()->text(), u("K1"));
        QVERIFY(!pic->panes().front()->isEmpty());
        QVERIFY(p->list()->locate(u("bianhao"), u("K2")));
        QCOMPARE(pic->keyEdit()->text(), u("K2"));
        QVERIFY(pic->panes().front()->isEmpty());

        // The card of K1: its own query, read-only, with its main picture; K2 has none.
        Dataset *shared = f->business->dataset(u("adodtstCommodity"));
        const QString sharedSql = shared->sql();
        QVERIFY(p->list()->locate(u("bianhao"), u("K1")));
        const int k1 = p->list()->recNo();
        p->openCard(k1);
        auto *card = p->findChild<TfrmCommdata *>();
        QVERIFY(card);
        QCOMPARE(card->windowTitle(), u("产品资料"));
        QCOMPARE(card->loadError(), QString());
        QCOMPARE(card->form()->controlAs<QLineEdit>(u("bianhao"))->text(), u("K1"));
        QCOMPARE(card->form()->controlAs<QLineEdit>(u("供货商"))->text(), u("S1简称"));
        QVERIFY(card->form()->controlAs<QLineEdit>(u("bianhao"))->isReadOnly());
        QVERIFY(!card->picturePane()->isEmpty());
        QCOMPARE(shared->sql(), sharedSql);
        card->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(p->list()->locate(u("bianhao"), u("K2")));
        p->openCard(p->list()->recNo());
        card = p->findChild<TfrmCommdata *>();
        QVERIFY(card && card->picturePane()->isEmpty());
        card->close();

        // The single export replaces the current line's commodity and closes the picker.
        QPointer<TfrmMyCommodity> watch(p);
        QVERIFY(p->list()->locate(u("bianhao"), u("K4")));
        QVERIFY(lines->moveTo(0));
        p->exportCurrent();
        QCOMPARE(lines->str(u("gsitem")), u("K4"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watch);
        lines->cancelBatch();
        setMessageHooks({}, {});
        setCatalogueScope(f->db, nullptr);
    }


    // The list fixture's data modules go before the process ends.
    void cleanupTestCase() { liststest::current().reset(); }
};

QTEST_MAIN(TestCommodityPicker)
#include "test_commodityPicker.moc"
