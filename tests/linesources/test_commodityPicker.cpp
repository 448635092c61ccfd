// The commodity library as its users meet it: commodities exported into the lines of an open
// quotation, inquiry, contract, shipping document or sample through the editor's line target
// (the data-module datasets the editors use), the refusals before anything is written, the
// partner's item numbers and latest price in the document's currency; on both databases.
#include "app/install.h"
#include "lists/listfixture.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "data/pricehistory.h"
#include "data/rules/cataloguerules.h"
#include "data/session.h"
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
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "data/rights.h"
#include "support/modules.h"
#include "support/picturefiles.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QScreen>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace kv;
using namespace kv::linesources;
namespace DocKind = kv::rules::DocKind;

namespace {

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
        {"customer", M{{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("brief"), QStringLiteral("ACME")}, {QStringLiteral("fenlei"), QStringLiteral("客户")}}},
        {"customer", M{{QStringLiteral("cust_id"), QStringLiteral("C2")}, {QStringLiteral("brief"), QStringLiteral("BETA")}, {QStringLiteral("fenlei"), QStringLiteral("客户")}}},
        {"customer", M{{QStringLiteral("cust_id"), QStringLiteral("S1")}, {QStringLiteral("brief"), QStringLiteral("NBTF")}, {QStringLiteral("fenlei"), QStringLiteral("供应商")}}},
        {"commodity", M{{QStringLiteral("bianhao"), QStringLiteral("G1")}, {QStringLiteral("description"), QStringLiteral("  PLUSH BEAR 30CM  ")}, {QStringLiteral("description_c"), QStringLiteral("毛绒熊 ")},
                        {QStringLiteral("commodity"), QStringLiteral("BEAR")}, {QStringLiteral("commodity_c"), QStringLiteral("毛绒玩具熊")}, {QStringLiteral("khitem"), QStringLiteral("K-CAT")},
                        {QStringLiteral("gcitem"), QStringLiteral("F-CAT")}, {QStringLiteral("usdprice"), 5.0}, {QStringLiteral("rmbprice"), 35.5}, {QStringLiteral("unit"), QStringLiteral("PCS")},
                        {QStringLiteral("qtyctn"), 24.0}, {QStringLiteral("grsctn"), 8.0}, {QStringLiteral("netctn"), 7.0}, {QStringLiteral("length"), 50.0},
                        {QStringLiteral("width"), 40.0}, {QStringLiteral("height"), 30.0}, {QStringLiteral("mod"), 1200.0}, {QStringLiteral("taxrate"), 13.0},
                        {QStringLiteral("hscode"), QStringLiteral("9503")}, {QStringLiteral("cust_id"), QStringLiteral("S1")}, {QStringLiteral("remark"), QStringLiteral("soft")},
                        {QStringLiteral("型号"), QStringLiteral("B-30")}, {QStringLiteral("packunit"), QStringLiteral("CTNS")}, {QStringLiteral("punit"), QStringLiteral("一")}}},
        {"commodity", M{{QStringLiteral("bianhao"), QStringLiteral("G2")}, {QStringLiteral("description"), QStringLiteral("TOY CAR")}, {QStringLiteral("usdprice"), 1.5},
                        {QStringLiteral("rmbprice"), 10.0}, {QStringLiteral("unit"), QStringLiteral("PCS")}, {QStringLiteral("qtyctn"), 50.0}}},
        {"commodity", M{{QStringLiteral("bianhao"), QStringLiteral("G3")}, {QStringLiteral("description"), QStringLiteral("KITE")}, {QStringLiteral("usdprice"), 2.5}}},
        {"photo", M{{QStringLiteral("bianhao"), QStringLiteral("G1")}, {QStringLiteral("photo"), kPhoto}, {QStringLiteral("smallphoto"), kSmall}, {QStringLiteral("图片二"), kSecond}}},
        // The documents the lines go into.
        {"price", M{{QStringLiteral("pricelist_id"), QStringLiteral("Q1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("curency"), QStringLiteral("EUR")},
                    {QStringLiteral("wdate"), QDate(2026, 1, 5)}}},
        {"price", M{{QStringLiteral("pricelist_id"), QStringLiteral("XJ1")}, {QStringLiteral("cust_id"), QStringLiteral("S1")}, {QStringLiteral("category"), QStringLiteral("询价")}, {QStringLiteral("curency"), QStringLiteral("RMB")},
                    {QStringLiteral("wdate"), QDate(2026, 1, 6)}}},
        {"contract", M{{QStringLiteral("cntr_id"), QStringLiteral("EX1")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                       {QStringLiteral("sdate"), QDate(2026, 1, 10)}}},
        {"contract", M{{QStringLiteral("cntr_id"), QStringLiteral("EX2")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                       {QStringLiteral("sdate"), QDate(2026, 1, 11)}, {QStringLiteral("zt"), QStringLiteral("已审批")}}},
        {"document", M{{QStringLiteral("invoice_id"), QStringLiteral("INV1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("shipment"), QDate(2026, 2, 1)}}},
        {"sample", M{{QStringLiteral("bianhao"), QStringLiteral("YP1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}}},
        // C1's and C2's history of G1.
        {"price", M{{QStringLiteral("pricelist_id"), QStringLiteral("H1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("curency"), QStringLiteral("EUR")},
                    {QStringLiteral("wdate"), QDate(2025, 1, 10)}}},
        {"pricelst", M{{QStringLiteral("pricelist_id"), QStringLiteral("H1")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("unitprice"), 2.0}, {QStringLiteral("khitem"), QStringLiteral("K-OLD")}}},
        {"price", M{{QStringLiteral("pricelist_id"), QStringLiteral("H2")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("curency"), QStringLiteral("eur")},
                    {QStringLiteral("wdate"), QDate(2025, 6, 1)}}},
        {"pricelst", M{{QStringLiteral("pricelist_id"), QStringLiteral("H2")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("unitprice"), 3.0},
                       {QStringLiteral("khitem"), QStringLiteral("K-C1")}, {QStringLiteral("gcitem"), QStringLiteral("F-C1")}}},
        {"price", M{{QStringLiteral("pricelist_id"), QStringLiteral("H3")}, {QStringLiteral("cust_id"), QStringLiteral("C2")}, {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("curency"), QStringLiteral("EUR")},
                    {QStringLiteral("wdate"), QDate(2025, 9, 1)}}},
        {"pricelst", M{{QStringLiteral("pricelist_id"), QStringLiteral("H3")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("unitprice"), 9.0}, {QStringLiteral("khitem"), QStringLiteral("K-C2")}}},
        {"contract", M{{QStringLiteral("cntr_id"), QStringLiteral("HX")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                       {QStringLiteral("sdate"), QDate(2025, 8, 1)}}},
        {"cdetails", M{{QStringLiteral("cntr_id"), QStringLiteral("HX")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("unitprice"), 4.5}, {QStringLiteral("khitem"), QStringLiteral("K-HX")}}},
        {"document", M{{QStringLiteral("invoice_id"), QStringLiteral("HF")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("shipment"), QDate(2025, 10, 1)}}},
        {"details", M{{QStringLiteral("invoice_id"), QStringLiteral("HF")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("unitprice"), 4.8}}},
    };
    for (const auto &[table, values] : rows)
        if (!insert(db, QString::fromUtf8(table), values))
            return false;
    // Three stored lines in every document (the approved contract too).
    const QList<std::pair<const char *, M>> docs = {
        {"pricelst", M{{QStringLiteral("pricelist_id"), QStringLiteral("Q1")}}}, {"pricelst", M{{QStringLiteral("pricelist_id"), QStringLiteral("XJ1")}}},
        {"cdetails", M{{QStringLiteral("cntr_id"), QStringLiteral("EX1")}}},     {"cdetails", M{{QStringLiteral("cntr_id"), QStringLiteral("EX2")}}},
        {"details", M{{QStringLiteral("invoice_id"), QStringLiteral("INV1")}}},  {"sampledetails", M{{QStringLiteral("bianhao"), QStringLiteral("YP1")}}},
    };
    for (const auto &[table, key] : docs)
        for (int item = 1; item <= 3; ++item) {
            M v = key;
            v.insert(QStringLiteral("gsitem"), QStringLiteral("OLD%1").arg(item));
            if (QString::fromUtf8(table) != QStringLiteral("sampledetails"))
                v.insert(QStringLiteral("item"), item);
            if (!insert(db, QString::fromUtf8(table), v))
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
    r.modifyScope = QStringLiteral("全部");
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
    bool open(const Doc &d, const char *key = nullptr, const ItemRights &rights = fullRights(QStringLiteral("报价单")))
    {
        DataModule *m = modules.module(QString::fromUtf8(d.module));
        DbError err;
        if (!m->loadByKey(QString::fromUtf8(d.header), QString::fromUtf8(d.sql), {{QStringLiteral("k"), QString::fromUtf8(key ? key : d.key)}}, &err)) {
            qWarning() << err.message << err.cause;
            return false;
        }
        header = m->dataset(QString::fromUtf8(d.header));
        lines = m->dataset(QString::fromUtf8(d.lines));
        // The lines of that document (the shipping lines have no master link: their editor
        // loads them by the number).
        if (!lines->master()) {
            lines->setParam(documentKeyField(*lineKindOf(d.kind)), QString::fromUtf8(key ? key : d.key));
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
    list.setSql(QStringLiteral("select * from commodity where bianhao=:k"));
    list.setParam(QStringLiteral("k"), QString::fromUtf8(key));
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
        out << (lines.isNull(QStringLiteral("item")) ? -1.0 : lines.num(QStringLiteral("item")));
    }
    return out;
}

void setSetting(const Db &db, const char *column, bool on)
{
    db.exec(QStringLiteral("update yuqi set %1=:v").arg(QString::fromLatin1(column)), {{QStringLiteral("v"), on}});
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
    if (db.scalar(QStringLiteral("select count(*) from commodity where bianhao='K1'")).toInt() > 0)
        return true;
    struct C { const char *key, *desc, *cat, *cat1; double rmb, usd; const char *salesman, *depart; };
    const C rows[] = {
        {"K1", "PLUSH BEAR", "玩具", "毛绒", 35.5, 5.0, "张三", "业务一部"},
        {"K2", "toy car", "玩具", "车", 10.0, 1.5, "李四", "业务一部"},
        {"K3", "Kite 50%", "户外", "", 8.0, 2.5, "赵六", "业务二部"},
        {"K4", "bear_cub", "玩具", "毛绒", 20.0, 3.0, "张三", "业务一部"},
    };
    for (const C &c : rows)
        if (!insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QString::fromUtf8(c.key)}, {QStringLiteral("description"), QString::fromUtf8(c.desc)}, {QStringLiteral("category"), QString::fromUtf8(c.cat)},
                                         {QStringLiteral("category1"), QString::fromUtf8(c.cat1)}, {QStringLiteral("rmbprice"), c.rmb}, {QStringLiteral("usdprice"), c.usd},
                                         {QStringLiteral("salesman"), QString::fromUtf8(c.salesman)}, {QStringLiteral("depart"), QString::fromUtf8(c.depart)},
                                         {QStringLiteral("buyer_id"), QStringLiteral("C2")}, {QStringLiteral("cust_id"), QStringLiteral("S1")}}))
            return false;
    if (!shelltest::exec(db, QStringLiteral("update commodity set 型号=:m, remark=:r where bianhao='K1'"), {{QStringLiteral("m"), QStringLiteral("B-30")}, {QStringLiteral("r"), QStringLiteral("软毛")}}))
        return false;
    const struct { const char *item, *category, *parent; } categories[] = {
        {"玩具", "大类", ""}, {"户外", "大类", ""}, {"毛绒", "小类", "玩具"}, {"车", "小类", "玩具"}, {"熊", "子类", "毛绒"}};
    for (const auto &c : categories)
        if (!insert(db, QStringLiteral("commoditycategory"), {{QStringLiteral("item"), QString::fromUtf8(c.item)}, {QStringLiteral("category"), QString::fromUtf8(c.category)}, {QStringLiteral("parent"), QString::fromUtf8(c.parent)}}))
            return false;
    return insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("K1")}, {QStringLiteral("photo"), kvtest::qtEncoded(kvtest::testPicture(60, 40), "jpeg")}, {QStringLiteral("smallphoto"), kSmall}})
        && insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("HK1")}, {QStringLiteral("cust_id"), QStringLiteral("C2")}, {QStringLiteral("category"), QStringLiteral("报价")},
                                   {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("wdate"), QDate(2025, 3, 1)}})
        && insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("HK1")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("K1")}, {QStringLiteral("unitprice"), 4.4}})
        && insert(db, QStringLiteral("minqty"), {{QStringLiteral("bianhao"), QStringLiteral("K1")}, {QStringLiteral("qty1"), 1000.0}, {QStringLiteral("qty2"), 4999.0}, {QStringLiteral("unitprice"), 4.9}});
}

// The signed-in person's (张三's) rights of "商品资料": the view scope given, or no row.
void setCatalogueScope(const Db &db, const char *scope)
{
    shelltest::exec(db, QStringLiteral("delete from permit where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("商品资料")}});
    if (scope)
        shelltest::addPermits(db, QStringLiteral("002"), {{"商品资料", 1, 0, true, scope}});
}

ItemRights pageRights(int scope)
{
    ItemRights r = fullRights(QStringLiteral("商品资料"));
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
        return QStringLiteral("(refused)");
    while (q->next()) {
        const QString k = q->value(QStringLiteral("bianhao")).toString().trimmed();
        if (k.startsWith(QLatin1Char('K')))
            keys << k;
    }
    return keys.join(QLatin1Char(' '));
}
QString kRows(Dataset *ds)
{
    QStringList keys;
    for (int r = 0; ds && ds->isOpen() && r < ds->recordCount(); ++r) {
        const QString k = ds->valueAt(r, ds->fieldIndex(QStringLiteral("bianhao"))).toString().trimmed();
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
    void initTestCase() {
        installKinds(); // what New, Edit and the line sources know of each kind
 qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }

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
                QTest::newRow(qPrintable(db + QStringLiteral("/") + QString::fromUtf8(name))) << db << kind;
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
        const QString table = QString::fromUtf8(d.lines) == QStringLiteral("adodtstPricelst") ? QStringLiteral("pricelst")
                            : QString::fromUtf8(d.lines) == QStringLiteral("adodtstCdetails") ? QStringLiteral("cdetails")
                            : QString::fromUtf8(d.lines) == QStringLiteral("adodtstDetails")  ? QStringLiteral("details")
                                                                 : QStringLiteral("sampledetails");
        auto storedLines = [&] {
            return f.stored(QStringLiteral("select count(*) from %1 where %2=:k").arg(table, keyField), {{QStringLiteral("k"), QString::fromUtf8(d.key)}});
        };
        const int storedBefore = storedLines();
        QCOMPARE(storedBefore, 3);

        // The user's own new line, numbered 4 (quotation lines are written as they are posted).
        f.lines->append();
        f.lines->setValue(keyField, QString::fromUtf8(d.key));
        if (kind != LineKind::Sample)
            f.lines->setValue(QStringLiteral("item"), 4);
        f.lines->setValue(QStringLiteral("gsitem"), QStringLiteral("USER"));
        QVERIFY(f.lines->post());
        const bool userLineStored = kind == LineKind::Quotation;

        const ExportOutcome out = exportCommodities(*f.target, commodities(f.db, {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}));
        QCOMPARE(out.message, QString());
        QCOMPARE(out.lines, 3);
        QVERIFY(!f.lines->importing());
        QCOMPARE(f.lines->recordCount(), 7);
        const QList<double> items = numbers(*f.lines);
        if (kind == LineKind::Sample)
            QCOMPARE(items, QList<double>(7, -1.0));
        else
            QCOMPARE(items.mid(4), (QList<double>{5, 6, 7}));

        QVERIFY(f.lines->locate(QStringLiteral("gsitem"), QStringLiteral("G1")));
        QCOMPARE(f.lines->str(keyField), QString::fromUtf8(d.key));
        switch (kind) {
        case LineKind::Quotation:
            // Copied field by field, texts trimmed; the factory price is the purchase price.
            QCOMPARE(f.lines->value(QStringLiteral("description")).toString(), QStringLiteral("PLUSH BEAR 30CM"));
            QCOMPARE(f.lines->value(QStringLiteral("description_c")).toString(), QStringLiteral("毛绒熊"));
            // A quotation takes the export price 5.00, an inquiry (purchase side) G1's factory
            // price 35.50: S1 has no price of its own for it.
            QCOMPARE(f.lines->num(QStringLiteral("unitprice")), docKind == DocKind::Inquiry ? 35.5 : 5.0);
            QCOMPARE(f.lines->num(QStringLiteral("gcprice")), 35.5);
            QCOMPARE(f.lines->num(QStringLiteral("MOD")), 1200.0);
            QCOMPARE(f.lines->str(QStringLiteral("khitem")), QStringLiteral("K-CAT"));
            QCOMPARE(f.lines->str(QStringLiteral("remark")), QStringLiteral("soft"));
            QCOMPARE(f.lines->str(QStringLiteral("型号")), QStringLiteral("B-30"));
            // The catalogue map's units of a commodity of the metric system.
            QCOMPARE(f.lines->str(QStringLiteral("ltunit")), QStringLiteral("CM"));
            // The picture rows, written at once: G1's pictures, and empty ones for G2 and G3.
            QCOMPARE(f.stored(QStringLiteral("select count(*) from pricephoto where pricelist_id=:k"), {{QStringLiteral("k"), QString::fromUtf8(d.key)}}), 3);
            {
                const auto pic = f.db.firstRow(QStringLiteral("select photo, smallphoto, 图片二 from pricephoto where pricelist_id=:k and gsitem='G1'"),
                                               {{QStringLiteral("k"), QString::fromUtf8(d.key)}});
                QVERIFY(pic);
                QCOMPARE(pic->value(QStringLiteral("photo")).toByteArray(), kPhoto);
                QCOMPARE(pic->value(QStringLiteral("smallphoto")).toByteArray(), kSmall);
                QCOMPARE(pic->value(QStringLiteral("图片二")).toByteArray(), kSecond);
                QVERIFY(f.db.scalar(QStringLiteral("select photo from pricephoto where pricelist_id=:k and gsitem='G2'"), {{QStringLiteral("k"), QString::fromUtf8(d.key)}}).isNull());
            }
            break;
        case LineKind::Contract:
            // The line rules filled the line from the catalogue: an export line takes the
            // export price. Nothing is written before the editor saves.
            QCOMPARE(f.lines->value(QStringLiteral("description")).toString().trimmed(), QStringLiteral("PLUSH BEAR 30CM"));
            QCOMPARE(f.lines->num(QStringLiteral("unitprice")), 5.0);
            QCOMPARE(f.lines->rowStatus(), RowStatus::Inserted);
            break;
        case LineKind::Shipping:
            QCOMPARE(f.lines->str(QStringLiteral("yhzt")), QStringLiteral("待验"));
            QCOMPARE(f.lines->value(QStringLiteral("description")).toString().trimmed(), QStringLiteral("PLUSH BEAR 30CM"));
            QCOMPARE(f.lines->rowStatus(), RowStatus::Unchanged); // written
            break;
        case LineKind::Sample:
        case LineKind::Warehouse:
            QCOMPARE(f.lines->rowStatus(), RowStatus::Inserted);
            break;
        }
        // Written at once: the shipping lines (without the user's line) and, as the quotation
        // lines dataset writes every posted line, the quotation lines; the others wait for the
        // editor's save.
        const int written = kind == LineKind::Shipping || kind == LineKind::Quotation ? 3 : 0;
        QCOMPARE(storedLines(), storedBefore + written + (userLineStored ? 1 : 0));
        QVERIFY(f.lines->locate(QStringLiteral("gsitem"), QStringLiteral("USER")));
        QCOMPARE(f.lines->rowStatus(), userLineStored ? RowStatus::Unchanged : RowStatus::Inserted);

        // The single export: G3 replaces the commodity of the first line, which keeps its number.
        QVERIFY(f.lines->locate(QStringLiteral("gsitem"), QStringLiteral("OLD1")));
        const QVariant number = f.lines->value(QStringLiteral("item"));
        const ExportOutcome one = exportToCurrentLine(*f.target, commodity(f.db, "G3"));
        QCOMPARE(one.message, QString());
        QCOMPARE(one.lines, 1);
        QCOMPARE(f.lines->str(QStringLiteral("gsitem")), QStringLiteral("G3"));
        QCOMPARE(f.lines->value(QStringLiteral("item")), number);
        QCOMPARE(f.lines->recordCount(), 7);
        if (kind == LineKind::Quotation)
            QCOMPARE(f.lines->str(QStringLiteral("description")), QStringLiteral("KITE"));
        if (kind == LineKind::Shipping)
            QCOMPARE(f.stored(QStringLiteral("select count(*) from details where invoice_id='INV1' and gsitem='G3' and yhzt=:y"),
                              {{QStringLiteral("y"), QStringLiteral("待验")}}),
                     2);
        QVERIFY(!f.lines->importing());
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
            const QString noRight = QStringLiteral("您没有修改数据的权限。");
            QTest::newRow(qPrintable(db + QStringLiteral("/approved contract"))) << db << int(DocKind::ExportContract) << QStringLiteral("EX2") << true << false << false << 2 << approvedContractText();
            QTest::newRow(qPrintable(db + QStringLiteral("/approved contract, single"))) << db << int(DocKind::ExportContract) << QStringLiteral("EX2") << true << false << true << 1 << approvedContractText();
            QTest::newRow(qPrintable(db + QStringLiteral("/no modify right, quotation"))) << db << int(DocKind::Quotation) << QStringLiteral("Q1") << false << false << false << 2 << noRight;
            QTest::newRow(qPrintable(db + QStringLiteral("/no modify right, single shipping"))) << db << int(DocKind::ShippingA) << QStringLiteral("INV1") << false << false << true << 1 << noRight;
            QTest::newRow(qPrintable(db + QStringLiteral("/no modify right, sample"))) << db << int(DocKind::Sample) << QStringLiteral("YP1") << false << false << false << 2 << noRight;
            QTest::newRow(qPrintable(db + QStringLiteral("/editor gone"))) << db << int(DocKind::ExportContract) << QStringLiteral("EX1") << true << true << false << 2 << targetGoneText();
            QTest::newRow(qPrintable(db + QStringLiteral("/nothing chosen"))) << db << int(DocKind::Quotation) << QStringLiteral("Q1") << true << false << false << 0 << noSelectionText();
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
        ItemRights rights = fullRights(QStringLiteral("单据"));
        rights.modify = modify;
        QVERIFY(f.open(docOf(docKind), key.toUtf8().constData(), rights));
        if (ownerGone) {
            auto *editor = new QObject;
            f.target->setOwner(editor);
            delete editor;
        }
        const int rows = f.lines->recordCount();
        const int photos = f.stored(QStringLiteral("select count(*) from pricephoto"));
        const int details = f.stored(QStringLiteral("select count(*) from details"));
        QVERIFY(f.lines->moveTo(0));
        const QString first = f.lines->str(QStringLiteral("gsitem"));
        const ExportOutcome out = single ? exportToCurrentLine(*f.target, commodity(f.db, "G1"))
                                         : exportCommodities(*f.target, commodities(f.db, QStringList({QStringLiteral("G1"), QStringLiteral("G2")}).mid(0, count)));
        QCOMPARE(out.message, message);
        QCOMPARE(out.lines, 0);
        QCOMPARE(f.lines->recordCount(), rows);
        QVERIFY(f.lines->moveTo(0));
        QCOMPARE(f.lines->str(QStringLiteral("gsitem")), first);
        QVERIFY(!f.lines->hasPendingChanges());
        QCOMPARE(f.stored(QStringLiteral("select count(*) from pricephoto")), photos);
        QCOMPARE(f.stored(QStringLiteral("select count(*) from details")), details);
        QVERIFY(!f.lines->importing());
        // The target as a pick target refuses the same way.
        if (count > 0) {
            QString picked;
            QVERIFY(!forms::deliverPick(f.target, {{QStringLiteral("bianhao"), QStringLiteral("G1")}}, &picked));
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
            QTest::newRow(qPrintable(db + QStringLiteral("/shipping"))) << db << int(DocKind::ShippingA);
            QTest::newRow(qPrintable(db + QStringLiteral("/quotation"))) << db << int(DocKind::Quotation);
        });
    }
    void failedWriteReported()
    {
        QFETCH(int, docKind);
        KV_FIXTURE(f);
        QVERIFY(f.open(docOf(docKind)));
        if (docKind == DocKind::ShippingA) {
            f.lines->append();
            f.lines->setValue(QStringLiteral("invoice_id"), QStringLiteral("INV1"));
            f.lines->setValue(QStringLiteral("item"), 4);
            f.lines->setValue(QStringLiteral("quantity"), 7);
            QVERIFY(f.lines->post());
        }
        const int rows = f.lines->recordCount();
        // After the first commodity the lines' table is out of reach, so the second line's
        // write fails.
        const ExportOutcome out = exportCommodities(*f.target, commodities(f.db, {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}),
                                                    [&f](int done, int) {
                                                        if (done == 1)
                                                            f.lines->setUpdateTable(QStringLiteral("no_such_lines"));
                                                        return true;
                                                    });
        QVERIFY2(out.message.contains(QStringLiteral("写入单据明细出错")), qPrintable(out.message));
        QCOMPARE(out.lines, 1);
        QCOMPARE(f.lines->recordCount(), rows + 1);
        QVERIFY(!f.lines->locate(QStringLiteral("gsitem"), QStringLiteral("G2")));
        QVERIFY(!f.lines->importing());
        if (docKind == DocKind::ShippingA) {
            QCOMPARE(f.stored(QStringLiteral("select count(*) from details where invoice_id='INV1'")), 4); // 3 + G1
            QVERIFY(f.lines->locate(QStringLiteral("quantity"), 7));
            QCOMPARE(f.lines->rowStatus(), RowStatus::Inserted); // still the editor's to save
        } else {
            QCOMPARE(f.stored(QStringLiteral("select count(*) from pricephoto where pricelist_id='Q1'")), 1); // G1's only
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
            QTest::newRow(qPrintable(db + QStringLiteral("/quotation C1 EUR"))) << db << int(DocKind::Quotation) << QStringLiteral("Q1") << true << QStringLiteral("K-C1") << QStringLiteral("F-C1") << 3.0;
            QTest::newRow(qPrintable(db + QStringLiteral("/quotation, setting off"))) << db << int(DocKind::Quotation) << QStringLiteral("Q1") << false << QStringLiteral("K-CAT") << QStringLiteral("F-CAT") << 5.0;
            // S1 has no history: the catalogue's numbers stay, and an inquiry, a purchase-side
            // document, takes G1's factory price 35.50 (S1 has no price of its own for G1).
            QTest::newRow(qPrintable(db + QStringLiteral("/inquiry S1 RMB"))) << db << int(DocKind::Inquiry) << QStringLiteral("XJ1") << true << QStringLiteral("K-CAT") << QStringLiteral("F-CAT") << 35.5;
            // C1 in dollars: its newest contract line HX, and the newest dollar price, the
            // shipment's 4.80.
            QTest::newRow(qPrintable(db + QStringLiteral("/contract C1 USD"))) << db << int(DocKind::ExportContract) << QStringLiteral("EX1") << true << QStringLiteral("K-HX") << QStringLiteral("F-CAT") << 4.8;
            QTest::newRow(qPrintable(db + QStringLiteral("/contract, setting off"))) << db << int(DocKind::ExportContract) << QStringLiteral("EX1") << false << QStringLiteral("K-CAT") << QStringLiteral("F-CAT") << 5.0;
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
            QCOMPARE(LatestPrice(f.db, QString::fromUtf8(c.partner), QStringLiteral("G1"), QString::fromUtf8(c.currency)), c.price);
            const auto numbers = rules::customerItemNumbers(f.db, false, QString::fromUtf8(c.partner), QStringLiteral("G1"));
            QCOMPARE(numbers ? numbers->khitem : QString(), QString::fromUtf8(c.khitem));
        }
        const ExportOutcome out = exportCommodities(*f.target, {commodity(f.db, "G1")});
        QCOMPARE(out.message, QString());
        QVERIFY(f.lines->locate(QStringLiteral("gsitem"), QStringLiteral("G1")));
        QCOMPARE(f.lines->str(QStringLiteral("khitem")), khitem);
        QCOMPARE(f.lines->str(QStringLiteral("gcitem")), gcitem);
        QCOMPARE(f.lines->num(QStringLiteral("unitprice")), price);
    }

    // One map from a commodity to a line: G1 exported from the picker and G1 typed as the item
    // number of a new line give the same line, field for field (but its id and number).
    void typedAndExportedLinesAgree_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("docKind");
        perDb([](const QString &db) {
            for (const auto &[kind, name] : {std::pair{DocKind::Quotation, "quotation"}, {DocKind::Inquiry, "inquiry"},
                                             {DocKind::ExportContract, "contract"}})
                QTest::newRow(qPrintable(db + QStringLiteral("/") + QString::fromUtf8(name))) << db << kind;
        });
    }
    void typedAndExportedLinesAgree()
    {
        QFETCH(int, docKind);
        KV_FIXTURE(f, [](const Db &db) { setSetting(db, "zdbj1", true); setSetting(db, "zdbj2", true); });
        const Doc &d = docOf(docKind);
        QVERIFY(f.open(d));
        const ExportOutcome out = exportCommodities(*f.target, {commodity(f.db, "G1")});
        QCOMPARE(out.message, QString());
        QVERIFY(f.lines->locate(QStringLiteral("gsitem"), QStringLiteral("G1")));
        QVariantMap exported;
        for (const QString &field : f.lines->fieldNames())
            exported.insert(field, f.lines->value(field));

        const QString keyField = documentKeyField(*lineKindOf(docKind));
        f.lines->append();
        f.lines->setValue(keyField, QString::fromUtf8(d.key));
        f.lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G1"));
        QCOMPARE(f.lines->str(QStringLiteral("description")), QStringLiteral("PLUSH BEAR 30CM"));
        for (const QString &field : f.lines->fieldNames()) {
            // Not the catalogue's: the row's id and number, and the update flag that the written
            // (exported) quotation line reads back from the database.
            if (field.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0 || field == QStringLiteral("item")
                || field == QStringLiteral("update_new"))
                continue;
            QVERIFY2(f.lines->value(field) == exported.value(field),
                     qPrintable(field + QStringLiteral(": typed ") + f.lines->value(field).toString()
                                + QStringLiteral(", exported ") + exported.value(field).toString()));
        }
        f.lines->cancel();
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
                        QTest::newRow(qPrintable(QStringLiteral("%1/%2/%3/%4").arg(db, QString::fromUtf8(where), QString::fromUtf8(c.name), QString::fromUtf8(sname))))
                            << db << result << scope << QString::fromUtf8(c.ticks) << c.all << QString::fromUtf8(keys);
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
        if (keys == QStringLiteral("!")) {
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
            const auto b = buildCommoditySearch({r, ScopeAll, false, DbEmbedded, entriesOf(QStringLiteral("公司货号=K;工厂价格=3元"))});
            QVERIFY(!b.query);
            QVERIFY2(b.error.contains(QStringLiteral("工厂价格")) && b.error.contains(QStringLiteral("3元")), qPrintable(b.error));
            const auto other = buildCommoditySearch({r, ScopeOther, true, DbEmbedded, {}});
            QVERIFY(!other.query);
            QCOMPARE(other.error, lists::search::unknownScopeText());
        }
        ItemRights none;
        QVERIFY(catalogueRightsRefusal(none)->contains(QStringLiteral("没有")));
        none.found = true;
        QVERIFY(catalogueRightsRefusal(none)->contains(QStringLiteral("查看")));
        none.enter = true;
        none.viewScope = ScopeMissing;
        QVERIFY(catalogueRightsRefusal(none)->contains(QStringLiteral("查看范围")));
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
            QTest::newRow(qPrintable(db + QStringLiteral("/thumbnails"))) << db << true;
            QTest::newRow(qPrintable(db + QStringLiteral("/plain"))) << db << false;
        });
    }
    void pageSearch()
    {
        QFETCH(bool, thumbnails);
        PICKER_LISTS(f);
        QVERIFY(lists::hasRecordView(lists::RecordView::Search, 1));
        shelltest::exec(f->db, QStringLiteral("update yuqi set showpicture=:s"), {{QStringLiteral("s"), thumbnails}});
        f->document->adodtstYuqi->requery();
        lists::GenericListPage *page = f->page(QStringLiteral("商品资料"));
        PageContext c;
        c.caption = QStringLiteral("商品资料");
        c.rights = pageRights(ScopeDepart);
        page->load(c);
        QCOMPARE(page->dataset()->name(), thumbnails ? QStringLiteral("adodtstCommodity1") : QStringLiteral("adodtstCommodity2"));
        lists::RecordRequest request;
        lists::registerSearchDialog(1, [&request](const lists::RecordRequest &r) { request = r; });
        page->runCommand(QStringLiteral("查找"));
        linesources::installLineSources();
        QStringList shown;
        liststest::collectMessages(&shown);

        TfrmCommodityLocate dlg(request);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("查找商品"));
        QCOMPARE(dlg.result(), thumbnails ? CommodityResult::PageThumbnails : CommodityResult::Page);
        dlg.fill(dlg.criterion(QStringLiteral("英文品名描述")), {QStringLiteral("bear")});
        QVERIFY(dlg.search());
        QCOMPARE(kRows(page->dataset()), QStringLiteral("K1 K4"));
        QVERIFY(shown.isEmpty());

        // Another search starts from the page's scope again; a bad price changes nothing.
        TfrmCommodityLocate again(request);
        again.fill(again.criterion(QStringLiteral("出口价格")), {QStringLiteral("abc")});
        QVERIFY(!again.search());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(kRows(page->dataset()), QStringLiteral("K1 K4"));
        again.fill(again.criterion(QStringLiteral("出口价格")), {QStringLiteral("")});
        again.allBox()->setChecked(true);
        QVERIFY(again.search());
        QCOMPARE(kRows(page->dataset()), QStringLiteral("K1 K2 K4")); // 全部 within 本部门

        QCOMPARE(page->rights().viewScope, int(ScopeDepart));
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
            QTest::newRow(qPrintable(db + QStringLiteral("/all"))) << db << QStringLiteral("全部") << QStringLiteral("K1 K4") << QString();
            QTest::newRow(qPrintable(db + QStringLiteral("/own"))) << db << QStringLiteral("本人") << QStringLiteral("K1 K4") << QString();
            QTest::newRow(qPrintable(db + QStringLiteral("/no right"))) << db << QString() << QString() << QStringLiteral("您没有“商品资料”的权限");
            QTest::newRow(qPrintable(db + QStringLiteral("/no scope"))) << db << QStringLiteral("-") << QString() << QStringLiteral("查看范围没有设定");
        });
    }
    void editorSearch()
    {
        QFETCH(QString, scope);
        QFETCH(QString, keys);
        QFETCH(QString, message);
        PICKER_LISTS(f);
        setCatalogueScope(f->db, scope.isEmpty() ? nullptr : scope == QStringLiteral("-") ? "" : scope.toUtf8().constData());
        QStringList shown;
        liststest::collectMessages(&shown);
        // The quotation editor of BJ1' with its own rights (and the globals of another page).
        DbError err;
        QVERIFY(f->business->loadByKey(QStringLiteral("adodtstPrice"), QStringLiteral("select * from price where pricelist_id=:k"), {{QStringLiteral("k"), QStringLiteral("BJ1'")}}, &err));
        Dataset *lines = f->business->dataset(QStringLiteral("adodtstPricelst"));
        QVERIFY(lines->open());
        ItemRights editorRights = fullRights(QStringLiteral("报价单"));
        editorRights.viewScope = ScopeOwn;
        auto target = headerLineTarget(DocKind::Quotation, f->business->dataset(QStringLiteral("adodtstPrice")), lines);
        target->setGuard(rightsGuard(DocKind::Quotation, f->business->dataset(QStringLiteral("adodtstPrice")), editorRights));

        auto *dlg = new TfrmCommodityLocate(target, f->host.get());
        QCOMPARE(dlg->result(), CommodityResult::Picker);
        // The category lists cascade by key.
        const QList<QComboBox *> cats = dlg->categoryLists();
        QCOMPARE(cats.size(), 4);
        QCOMPARE(cats[0]->count(), 2); // 户外, 玩具
        QCOMPARE(cats[1]->count(), 0);
        cats[0]->setCurrentText(QStringLiteral("玩具"));
        QCOMPARE(cats[1]->count(), 2); // 毛绒, 车
        cats[1]->setCurrentText(QStringLiteral("毛绒"));
        QCOMPARE(cats[2]->count(), 1); // 熊
        cats[0]->setCurrentText(QStringLiteral("户外"));
        QCOMPARE(cats[1]->count(), 0);
        QCOMPARE(cats[2]->count(), 0);

        dlg->fill(dlg->criterion(QStringLiteral("英文品名描述")), {QStringLiteral("bear")});
        const bool searched = dlg->search();
        QCOMPARE(searched, message.isEmpty());
        TfrmMyCommodity *picker = dlg->picker();
        if (!message.isEmpty()) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.front().contains(message), qPrintable(shown.front()));
            QVERIFY(!picker);
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QStringLiteral("; "))));
            QVERIFY(picker);
            QCOMPARE(picker->parent(), dlg); // beside the modal search, usable
            QVERIFY(picker->isVisible());
            // Beside the search, yet wholly inside the screen's available area, so that its
            // buttons can be reached.
            const QRect available = picker->screen()->availableGeometry();
            QVERIFY2(available.contains(picker->frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(picker->frameGeometry().x()).arg(picker->frameGeometry().y())
                                    .arg(picker->frameGeometry().width()).arg(picker->frameGeometry().height())));
            QCOMPARE(kRows(picker->list()), keys);
            // Searching again refills the same picker; the search stays.
            dlg->fill(dlg->criterion(QStringLiteral("英文品名描述")), {QStringLiteral("")});
            dlg->fill(dlg->criterion(QStringLiteral("商品大类")), {QStringLiteral("玩具")});
            QVERIFY(dlg->search());
            QCOMPARE(TfrmMyCommodity::existing(), picker);
            QCOMPARE(kRows(picker->list()), scope == QStringLiteral("本人") ? QStringLiteral("K1 K4") : QStringLiteral("K1 K2 K4"));
            QCOMPARE(dlg->searchRights().viewScope, scope == QStringLiteral("本人") ? int(ScopeOwn) : int(ScopeAll));
        }
        // The editor's rights did not change.
        QCOMPARE(target->refusal(), std::optional<QString>());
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
        QVERIFY(f->business->loadByKey(QStringLiteral("adodtstContract"), QStringLiteral("select * from contract where cntr_id=:k"), {{QStringLiteral("k"), QStringLiteral("CK2")}}, &err));
        Dataset *header = f->business->dataset(QStringLiteral("adodtstContract"));
        Dataset *lines = f->business->dataset(QStringLiteral("adodtstCdetails"));
        QVERIFY(lines->open());
        const int before = lines->recordCount();
        auto target = headerLineTarget(DocKind::ExportContract, header, lines);
        target->setGuard(rightsGuard(DocKind::ExportContract, header, fullRights(QStringLiteral("出口合同"))));
        TfrmCommodityLocate dlg(target, f->host.get());
        dlg.fill(dlg.criterion(QStringLiteral("商品大类")), {QStringLiteral("玩具")});
        QVERIFY(dlg.search());
        TfrmMyCommodity *p = dlg.picker();
        QVERIFY(p);
        QCOMPARE(kRows(p->list()), QStringLiteral("K1 K2 K4"));

        // The history pages follow the current commodity.
        QVERIFY(p->list()->locate(QStringLiteral("bianhao"), QStringLiteral("K1")));
        QCOMPARE(p->historyDatasets().size(), 4);
        QCOMPARE(p->historyDatasets()[0]->recordCount(), 1);
        QCOMPARE(p->historyDatasets()[0]->num(QStringLiteral("unitprice")), 4.4);
        QCOMPARE(p->historyDatasets()[0]->str(QStringLiteral("customer")), QStringLiteral("C2简称"));
        QCOMPARE(p->historyDatasets()[3]->num(QStringLiteral("unitprice")), 4.9);
        QCOMPARE(p->historyPages()->tabText(2), QStringLiteral("以往出货价格"));
        QVERIFY(p->list()->locate(QStringLiteral("bianhao"), QStringLiteral("K2")));
        QCOMPARE(p->historyDatasets()[0]->recordCount(), 0);
        // The partners' names through the list's own join; columns by the display rights
        // (张三 sees purchase but not sales information).
        QCOMPARE(p->list()->str(QStringLiteral("customer")), QStringLiteral("S1简称"));
        QCOMPARE(p->list()->str(QStringLiteral("buyer")), QStringLiteral("C2简称"));
        QTableView *view = p->grid()->view();
        auto visible = [view](const char *caption) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                if (view->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(caption))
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
        QVERIFY(p->list()->locate(QStringLiteral("bianhao"), QStringLiteral("K2")));
        p->excludeRow();
        QCOMPARE(kRows(p->list()), QStringLiteral("K1 K4"));
        QCOMPARE(f->db.scalar(QStringLiteral("select count(*) from commodity where bianhao='K2'")).toInt(), 1);
        // 重新提取数据: the whole catalogue within the scope of "商品资料" (本部门).
        p->reloadCatalogue();
        QCOMPARE(kRows(p->list()), QStringLiteral("K1 K2 K4"));
        QVERIFY(p->list()->recordCount() > 3); // the department's SP rows too
        // 查找模式: every row read, the group panel, a filter over the shown columns.
        p->setFindMode(true);
        QVERIFY(p->grid()->statisticsMode());
        QVERIFY(p->filterEdit()->isVisible() || !p->isVisible());
        p->filterEdit()->setText(QStringLiteral("toy"));
        QCOMPARE(kRows(p->list()), QStringLiteral("K2"));
        // One column: the item number "K4" matches there, not in the names.
        auto *column = p->findChild<QComboBox *>(QStringLiteral("filterColumn"));
        QVERIFY(column);
        p->filterEdit()->setText(QStringLiteral("k4"));
        QCOMPARE(kRows(p->list()), QStringLiteral("K4"));
        column->setCurrentIndex(column->findText(QStringLiteral("英文商品名称")));
        QCOMPARE(kRows(p->list()), QString());
        column->setCurrentIndex(column->findText(QStringLiteral("公司货号")));
        QCOMPARE(kRows(p->list()), QStringLiteral("K4"));
        p->setFindMode(false);
        QCOMPARE(kRows(p->list()), QStringLiteral("K1 K2 K4"));

        // 查看图片: the picture window beside the picker follows the list.
        QVERIFY(p->list()->locate(QStringLiteral("bianhao"), QStringLiteral("K1")));
        p->showPictures();
        pictures::TfrmPic *pic = pictures::TfrmPic::existing();
        QVERIFY(pic);
        QCOMPARE(pic->parentWidget(), p);
        QCOMPARE(pic->keyEdit()->text(), QStringLiteral("K1"));
        QVERIFY(!pic->panes().front()->isEmpty());
        QVERIFY(p->list()->locate(QStringLiteral("bianhao"), QStringLiteral("K2")));
        QCOMPARE(pic->keyEdit()->text(), QStringLiteral("K2"));
        QVERIFY(pic->panes().front()->isEmpty());

        // The card of K1: its own query, read-only, with its main picture; K2 has none.
        Dataset *shared = f->business->dataset(QStringLiteral("adodtstCommodity"));
        const QString sharedSql = shared->sql();
        QVERIFY(p->list()->locate(QStringLiteral("bianhao"), QStringLiteral("K1")));
        const int k1 = p->list()->recNo();
        p->openCard(k1);
        auto *card = p->findChild<TfrmCommdata *>();
        QVERIFY(card);
        QCOMPARE(card->windowTitle(), QStringLiteral("产品资料"));
        QCOMPARE(card->loadError(), QString());
        QCOMPARE(card->form()->controlAs<QLineEdit>(QStringLiteral("bianhao"))->text(), QStringLiteral("K1"));
        QCOMPARE(card->form()->controlAs<QLineEdit>(QStringLiteral("供货商"))->text(), QStringLiteral("S1简称"));
        QVERIFY(card->form()->controlAs<QLineEdit>(QStringLiteral("bianhao"))->isReadOnly());
        QVERIFY(!card->picturePane()->isEmpty());
        QCOMPARE(shared->sql(), sharedSql);
        card->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(p->list()->locate(QStringLiteral("bianhao"), QStringLiteral("K2")));
        p->openCard(p->list()->recNo());
        card = p->findChild<TfrmCommdata *>();
        QVERIFY(card && card->picturePane()->isEmpty());
        card->close();

        // The single export replaces the current line's commodity and closes the picker.
        QPointer<TfrmMyCommodity> watch(p);
        QVERIFY(p->list()->locate(QStringLiteral("bianhao"), QStringLiteral("K4")));
        QVERIFY(lines->moveTo(0));
        p->exportCurrent();
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("K4"));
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
