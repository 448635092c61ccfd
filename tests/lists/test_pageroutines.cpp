// Routines the editors call when they open: the price history from quotations, contracts
// and shipping documents (per session), the copy of a document line by kind, and the
// inversion of a grid's selection.
#include "data/dataset.h"
#include "data/progress.h"
#include "data/rules/paymentrules.h"
#include "data/schema.h"
#include "lists/pageroutines.h"
#include "shell/messages.h"
#include "shell/pagegrid.h"
#include "support/testdb.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

using namespace kv;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

using kvtest::insert;

bool createDb(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, u("pw"))) {
        qWarning("%s %s", qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return true;
}

using M = QVariantMap;

// Prices of two customers for two items: a quotation, an inquiry (not a price), an export
// contract, a purchase contract (not a price), a proforma invoice and two shipments.
bool priceFixture(const Db &db)
{
    const QList<std::pair<QString, M>> rows = {
        {u("price"), M{{u("pricelist_id"), u("P1")}, {u("cust_id"), u("C1")}, {u("category"), u("报价")}, {u("wdate"), QDate(2024, 1, 10)}}},
        {u("pricelst"), M{{u("pricelist_id"), u("P1")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.10}, {u("mod"), 500.0}, {u("quantity"), 7.0}, {u("amount"), 550.0}, {u("khitem"), u("KA1")}}},
        {u("price"), M{{u("pricelist_id"), u("P2")}, {u("cust_id"), u("C1")}, {u("category"), u("询价")}, {u("wdate"), QDate(2024, 6, 1)}}},
        {u("pricelst"), M{{u("pricelist_id"), u("P2")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 9.99}}},
        {u("contract"), M{{u("cntr_id"), u("K1")}, {u("cust_id"), u("C1")}, {u("cntr_type"), u("出口合同")}, {u("sdate"), QDate(2024, 2, 1)}}},
        {u("cdetails"), M{{u("cntr_id"), u("K1")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.20}, {u("quantity"), 100.0}, {u("amount"), 120.0}, {u("khitem"), u("KA2")}}},
        {u("contract"), M{{u("cntr_id"), u("K2")}, {u("cust_id"), u("C1")}, {u("cntr_type"), u("购货合同")}, {u("sdate"), QDate(2024, 7, 1)}}},
        {u("cdetails"), M{{u("cntr_id"), u("K2")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 8.88}}},
        {u("contract"), M{{u("cntr_id"), u("K3")}, {u("cust_id"), u("C2")}, {u("cntr_type"), u("形式发票")}, {u("sdate"), QDate(2024, 2, 15)}}},
        {u("cdetails"), M{{u("cntr_id"), u("K3")}, {u("item"), 1}, {u("gsitem"), u("B")}, {u("unitprice"), 3.30}, {u("quantity"), 10.0}}},
        {u("document"), M{{u("invoice_id"), u("F1")}, {u("cust_id"), u("C1")}, {u("shipment"), QDate(2024, 3, 5)}}},
        {u("details"), M{{u("invoice_id"), u("F1")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.25}, {u("quantity"), 80.0}, {u("amount"), 100.0}, {u("客户货号"), u("KA3")}}},
        {u("document"), M{{u("invoice_id"), u("F2")}, {u("cust_id"), u("C2")}, {u("shipment"), QDate(2024, 1, 1)}}},
        {u("details"), M{{u("invoice_id"), u("F2")}, {u("item"), 1}, {u("gsitem"), u("B")}, {u("unitprice"), 3.00}, {u("quantity"), 5.0}}},
    };
    for (const auto &[table, values] : rows)
        if (!insert(db, table, values))
            return false;
    return true;
}

QStringList history(const Db &db)
{
    QStringList out;
    auto q = db.exec(u("select inv_id, category, cust_id, gsitem, unitprice, quantity, khitem, wdate from avgprice order by inv_id"));
    while (q && q->next())
        out << QStringList{q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                           QString::number(q->value(4).toDouble()), QString::number(q->value(5).toDouble()),
                           q->value(6).toString(), q->value(7).toDateTime().toString(u("yyyy-MM-dd"))}
                   .join(u("|"));
    return out;
}

int count(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    return db.scalar(sql, p).toInt();
}

// Goods shipped against purchase contracts, every value worked out by hand:
//   FP1 (shipped 2024-03-01) to supplier S1 on three purchase contracts of export contract CK1:
//     GH1: item A, 5000 at 2.00 per 千 → 10000 before the price unit, payable 10;
//     GH2: item C, 10 at 3.00 per 一 → 30, and item D shipped with quantity 0 and customs
//          quantity 20 at 1.50 per 一 → 30: one row, quantity 30, payable 60;
//     GH3: item E, 40 at 250 per 百 → 100, and item F, 50 at 2 per 一 → 100: payable 200
//          (10100 before the price units).
//     Five more lines of 1000 each match F of GH3 in four of the five keys (line number,
//     export contract, purchase contract, item, supplier) and count nowhere.
//   FP2 (shipped 2024-01-10) to supplier S2: GH4, item G, 100 at 10 per 一 → 1000, term 30 days,
//     deduction 50; 400 paid on FP2/GH4, 70 paid to S2 on FP1 (no goods of S2 there).
bool payableFixture(const Db &db)
{
    const auto contract = [&](const char *id, const char *supplier, double deduction) {
        return insert(db, u("contract"), M{{u("cntr_id"), u(id)}, {u("cntr_type"), u("购货合同")}, {u("cust_id"), u(supplier)},
                                           {u("wxht"), u("CK1")}, {u("fkqx"), 30.0}, {u("curency"), u("RMB")}, {u("扣款"), deduction}});
    };
    const auto purchase = [&](const char *cntr, int xvhao, const char *item, double price, const char *punit) {
        return insert(db, u("cdetails"), M{{u("cntr_id"), u(cntr)}, {u("xvhao"), xvhao}, {u("gsitem"), u(item)},
                                           {u("unitprice"), price}, {u("punit"), u(punit)}, {u("quantity"), 1.0}});
    };
    const auto shipped = [&](const char *inv, int xvhao, const char *order, const char *ps, const char *item,
                             const char *supplier, const QVariant &qty, const QVariant &customsQty = {}) {
        return insert(db, u("details"), M{{u("invoice_id"), u(inv)}, {u("xvhao"), xvhao}, {u("order_id"), u(order)},
                                          {u("ps_id"), u(ps)}, {u("gsitem"), u(item)}, {u("supplier_id"), u(supplier)},
                                          {u("quantity"), qty}, {u("报关数量"), customsQty}});
    };
    return contract("GH1", "S1", 0) && contract("GH2", "S1", 0) && contract("GH3", "S1", 0) && contract("GH4", "S2", 50)
        && insert(db, u("contract"), M{{u("cntr_id"), u("CK1")}, {u("cntr_type"), u("出口合同")}, {u("cust_id"), u("S1")}})
        && insert(db, u("cdetails"), M{{u("cntr_id"), u("CK1")}, {u("xvhao"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 99.0}})
        && purchase("GH1", 1, "A", 2.00, "千") && purchase("GH2", 3, "C", 3.00, "一") && purchase("GH2", 4, "D", 1.50, "一")
        && purchase("GH3", 5, "E", 250, "百") && purchase("GH3", 6, "F", 2, "一") && purchase("GH4", 7, "G", 10, "一")
        && insert(db, u("document"), M{{u("invoice_id"), u("FP1")}, {u("cust_id"), u("C1")}, {u("shipment"), QDate(2024, 3, 1)},
                                       {u("salesman"), u("张三")}, {u("depart"), u("业务一部")}})
        && insert(db, u("document"), M{{u("invoice_id"), u("FP2")}, {u("cust_id"), u("C1")}, {u("shipment"), QDate(2024, 1, 10)},
                                       {u("salesman"), u("李四")}, {u("depart"), u("业务二部")}})
        && shipped("FP1", 1, "CK1", "GH1", "A", "S1", 5000.0) && shipped("FP1", 3, "CK1", "GH2", "C", "S1", 10.0)
        && shipped("FP1", 4, "CK1", "GH2", "D", "S1", 0.0, 20.0) && shipped("FP1", 5, "CK1", "GH3", "E", "S1", 40.0)
        && shipped("FP1", 6, "CK1", "GH3", "F", "S1", 50.0)
        && shipped("FP1", 99, "CK1", "GH3", "F", "S1", 1000.0) && shipped("FP1", 6, "CK9", "GH3", "F", "S1", 1000.0)
        && shipped("FP1", 6, "CK1", "GH2", "F", "S1", 1000.0) && shipped("FP1", 6, "CK1", "GH3", "Z", "S1", 1000.0)
        && shipped("FP1", 6, "CK1", "GH3", "F", "S2", 1000.0)
        && shipped("FP2", 7, "CK1", "GH4", "G", "S2", 100.0)
        && insert(db, u("sfmx"), M{{u("cust_id"), u("S2")}, {u("invoice_id"), u("FP2")}, {u("cntr_id"), u("GH4")},
                                   {u("amount"), 300.0}, {u("remark"), u("预付")}})
        && insert(db, u("sfmx"), M{{u("cust_id"), u("S2")}, {u("invoice_id"), u("FP2")}, {u("cntr_id"), u("GH4")},
                                   {u("amount"), 100.0}, {u("remark"), u("尾款")}})
        && insert(db, u("sfmx"), M{{u("cust_id"), u("S2")}, {u("invoice_id"), u("FP1")}, {u("cntr_id"), u("GH4")},
                                   {u("amount"), 70.0}});
}

// The rows of a payable query as "invoice|supplier|contract|amount|amt|quantity", in key order.
QStringList payableRows(const Db &db, const BoundSql &q)
{
    QStringList out;
    DbError err;
    auto r = db.exec(u("select invoice_id, cust_id, ps_id, amount, amt, quantity, kh_id, fkqx from (") + q.sql
                         + u(") x order by invoice_id, ps_id"),
                     q.params, &err);
    if (!r)
        qWarning("%s %s", qPrintable(err.message), qPrintable(err.cause));
    while (r && r->next())
        out << QStringList{r->value(0).toString(), r->value(1).toString(), r->value(2).toString(),
                           QString::number(r->value(3).toDouble()), QString::number(r->value(4).toDouble()),
                           QString::number(r->value(5).toDouble())}
                   .join(u("|"));
    return out;
}

// Verification forms for the overdue passes; the allowance jdyq is 30 days.
struct Form {
    const char *number;
    const char *state;
    int takenDaysAgo;    // ywldrq = the first day − this (-1: empty)
    int dueDaysAgo;      // yjshrq = the first day − this (-1: empty)
    int days;            // yqts as stored (-1: empty)
};

QString formsNow(const Db &db)
{
    QStringList out;
    auto q = db.exec(u("select hxdbh, zt, yqts from hxdb order by hxdbh"));
    while (q && q->next())
        out << q->value(0).toString() + u("|") + q->value(1).toString() + u("|")
                   + (q->value(2).isNull() ? u("-") : QString::number(q->value(2).toInt()));
    return out.join(u(" "));
}

} // namespace

// Receives what would open on the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestPageRoutines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }

    // Quotations of category 报价 (with the quoted quantity), export contracts and proforma
    // invoices, and shipments; the latest price per customer and item.
    void priceHistory_data() { kvtest::addDbKinds(); }
    void priceHistory()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(priceFixture(db));
        DbError err;
        QVERIFY2(CalculateAvgPrice(db, &err), qPrintable(err.message + u(" ") + err.cause));
        const QStringList expected = {
            u("F1|出运|C1|A|1.25|80|KA3|2024-03-05"),
            u("F2|出运|C2|B|3|5||2024-01-01"),
            u("K1|合同|C1|A|1.2|100|KA2|2024-02-01"),
            u("K3|合同|C2|B|3.3|10||2024-02-15"),
            u("P1|报价|C1|A|1.1|500|KA1|2024-01-10"),
        };
        QCOMPARE(history(db), expected);

        const struct { const char *cust, *item; std::optional<double> price; } latest[] = {
            {"C1", "A", 1.25}, {"c1", "a ", 1.25}, {"C2", "B", 3.30}, {"C1", "B", std::nullopt}, {"C9", "A", std::nullopt},
        };
        for (const auto &l : latest)
            QCOMPARE(LatestPrice(db, u(l.cust), u(l.item), QString()), l.price); // no document has a currency

        // A rebuild starts afresh; a newer quotation becomes the latest price.
        QVERIFY(insert(db, u("price"), M{{u("pricelist_id"), u("P3")}, {u("cust_id"), u("C1")}, {u("category"), u("报价")}, {u("wdate"), QDate(2024, 4, 1)}}));
        QVERIFY(insert(db, u("pricelst"), M{{u("pricelist_id"), u("P3")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.30}}));
        QVERIFY(CalculateAvgPrice(db, &err));
        QCOMPARE(history(db).size(), expected.size() + 1);
        QCOMPARE(LatestPrice(db, u("C1"), u("A"), QString()), std::optional<double>(1.30));

        // A source that cannot be read fails the rebuild with a message; the last history stays.
        QVERIFY(db.exec(u("alter table details rename to details_away")));
        QVERIFY(!CalculateAvgPrice(db, &err));
        QCOMPARE(err.message, u("价格历史生成出错。"));
        QCOMPARE(history(db).size(), expected.size() + 1);
    }

    // Each session has its own table: a rebuild in one leaves the other's as it was.
    void priceHistoryPerSession_data() { kvtest::addDbKinds(); }
    void priceHistoryPerSession()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(priceFixture(db));
        const Db other = kvtest::secondConnection(db, u("avgprice_other_%1").arg(db.kind()));
        QVERIFY(CalculateAvgPrice(db));
        QVERIFY(!other.scalar(u("select count(*) from avgprice")).isValid()); // the other session has built nothing
        QVERIFY(insert(db, u("document"), M{{u("invoice_id"), u("F3")}, {u("cust_id"), u("C1")}, {u("shipment"), QDate(2024, 5, 1)}}));
        QVERIFY(insert(db, u("details"), M{{u("invoice_id"), u("F3")}, {u("item"), 1}, {u("gsitem"), u("A")}, {u("unitprice"), 1.40}}));
        QVERIFY(CalculateAvgPrice(other));
        QCOMPARE(history(other).size(), 6);
        QVERIFY(history(other).join(u("\n")).contains(u("F3|")));
        QCOMPARE(history(db).size(), 5);
        QVERIFY(!history(db).join(u("\n")).contains(u("F3|")));
    }

    // A copy per kind: which fields it takes, its number, what it leaves to the field rules.
    void copyALine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<double>>("items");   // line numbers of the document
        QTest::addColumn<double>("copied");          // the line copied
        QTest::addColumn<bool>("savedMeanwhile");    // another user saved the next number meanwhile
        QTest::addColumn<double>("number");          // the copy's number
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QVariant>("yjcgdj");
        const QVariant none;
        for (const char *kind : {"sqlite", "postgres"}) {
            auto row = [&](const char *name) { return &(QTest::newRow((std::string(kind) + ": " + name).c_str()) << u(kind)); };
            // Copying line 3 of five: line 4 exists, so the copy takes the next free number.
            *row("quotation") << 2 << u("pricelst") << QList<double>{1, 2, 3, 4, 5} << 3.0 << false << 6.0 << u("易碎") << none;
            *row("inquiry, last line") << 20 << u("pricelst") << QList<double>{1, 2, 3} << 3.0 << false << 4.0 << u("易碎") << none;
            *row("export contract") << 4 << u("cdetails") << QList<double>{1, 2, 3, 4, 5} << 3.0 << false << 6.0 << u("目录备注") << QVariant(1.8);
            *row("purchase contract, numbers with gaps") << 5 << u("cdetails") << QList<double>{10, 20, 30} << 10.0 << false << 11.0 << u("目录备注") << QVariant(7.7);
            *row("export contract, number saved meanwhile") << 4 << u("cdetails") << QList<double>{1, 2} << 2.0 << true << 4.0 << u("目录备注") << QVariant(1.8);
        }
    }
    void copyALine()
    {
        QFETCH(int, module);
        QFETCH(QString, table);
        QFETCH(QList<double>, items);
        QFETCH(double, copied);
        QFETCH(bool, savedMeanwhile);
        QFETCH(double, number);
        QFETCH(QString, remark);
        QFETCH(QVariant, yjcgdj);
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        const bool quotation = table == u("pricelst");
        const QString key = quotation ? u("pricelist_id") : u("cntr_id");
        const M base{{key, u("D1")}, {u("gcitem"), u("F-1")}, {u("khitem"), u("K-1")}, {u("description"), u("Cup")},
                     {u("description_c"), u("杯子")}, {u("commodity"), u("Mug")}, {u("commodity_c"), u("马克杯")},
                     {u("package"), u("box")}, {u("packunit"), u("CTNS")}, {u("punit"), u("千")}, {u("color"), u("red")},
                     {u("codebar1"), u("690")}, {u("codebar2"), u("691")}, {u("unit"), u("PCS")}, {u("hscode"), u("9505")},
                     {u("quantity"), 7.0}, {u("unitprice"), 2.5}, {u("amount"), 17.5}, {u("qtyctn"), 24.0},
                     {u("inner"), 2.0}, {u("outer"), 12.0}, {u("packnum"), 4.5}, {u("grsctn"), 10.0},
                     {u("netctn"), 9.0}, {u("length"), 50.0}, {u("width"), 40.0}, {u("height"), 30.0},
                     {u("remark"), u("易碎")}, {u("taxrate"), 13.0}};
        for (double item : items) {
            M line = base;
            line.insert(u("item"), item);
            line.insert(u("gsitem"), u("G%1").arg(item));
            if (quotation) {
                line.insert(u("mod"), 500.0);
            } else {
                line.insert(u("yjcgdj"), 1.8);
                line.insert(u("shipment"), u("2024-05"));
                line.insert(u("order_id"), u("PO-7"));
                line.insert(u("xvhao"), 11);
                line.insert(u("ypcfm"), u("已确认:张三."));
            }
            QVERIFY(insert(db, table, line));
        }
        QVERIFY(insert(db, table, M{{key, u("D2")}, {u("item"), 99.0}})); // another document

        Dataset lines(db, u("lines"));
        lines.setSql(u("select * from %1 where %2=:k order by item").arg(table, key));
        lines.setParam(u("k"), u("D1"));
        lines.setBatch(true);
        // The catalogue fill of the item number: the copy's own values must replace it.
        lines.onChange(u("gsitem"), [](Dataset &d) {
            d.setValue(u("description"), u("目录描述"));
            d.setValue(u("unitprice"), 0.0);
            d.setValue(u("remark"), u("目录备注"));
            if (d.hasField(u("yjcgdj")))
                d.setValue(u("yjcgdj"), 7.7);
        });
        QVERIFY(lines.open());
        if (savedMeanwhile)
            QVERIFY(insert(db, table, M{{key, u("D1")}, {u("item"), copied + 1}}));
        QVERIFY(lines.locate(u("item"), copied));

        DbError err;
        QVERIFY2(CopyALine(lines, module, &err), qPrintable(err.message));
        QCOMPARE(lines.state(), DsState::Insert);
        QCOMPARE(lines.recNo(), lines.recordCount() - 1);
        QCOMPARE(lines.num(u("item")), number);
        QCOMPARE(lines.str(key), u("D1"));
        QVERIFY(lines.isNull(u("id")));
        QCOMPARE(lines.str(u("gsitem")), u("G%1").arg(copied));
        for (const char *f : {"gcitem", "khitem", "description", "description_c", "commodity", "commodity_c",
                              "package", "packunit", "punit", "color", "codebar1", "codebar2", "unit", "hscode"})
            QCOMPARE(lines.str(u(f)), base.value(u(f)).toString());
        for (const auto &[f, v] : {std::pair{"unitprice", 2.5}, {"qtyctn", 24.0}, {"inner", 2.0}, {"outer", 12.0},
                                    {"packnum", 4.5}, {"grsctn", 10.0}, {"netctn", 9.0}, {"length", 50.0},
                                    {"width", 40.0}, {"height", 30.0}, {"taxrate", 13.0}})
            QCOMPARE(lines.num(u(f)), v);
        QVERIFY(lines.flag(u("update_new")));
        QCOMPARE(lines.str(u("remark")), remark);
        QVERIFY(lines.isNull(u("amount"))); // left to the line's rules
        if (quotation) {
            QCOMPARE(lines.num(u("mod")), 500.0);
            QVERIFY(lines.isNull(u("quantity")));
        } else {
            QCOMPARE(lines.num(u("quantity")), 7.0);
            QCOMPARE(lines.str(u("shipment")), u("2024-05"));
            QCOMPARE(lines.str(u("order_id")), u("PO-7"));
            QCOMPARE(lines.num(u("yjcgdj")), yjcgdj.toDouble());
            QVERIFY(lines.isNull(u("xvhao")));   // serves no export line yet
            QVERIFY(lines.isNull(u("ypcfm")));   // nobody has confirmed the copy
        }

        // The editor saves it like any new line; no number is taken twice.
        QVERIFY(lines.post());
        QVERIFY2(lines.updateBatch(&err), qPrintable(err.cause));
        QCOMPARE(count(db, u("select count(*) from %1 where %2='D1'").arg(table, key)), int(items.size()) + 1 + (savedMeanwhile ? 1 : 0));
        QCOMPARE(count(db, u("select count(distinct item) from %1 where %2='D1'").arg(table, key)),
                 count(db, u("select count(*) from %1 where %2='D1'").arg(table, key)));
    }

    void copyALineWithoutLine()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(createDb(db));
        Dataset lines(db);
        lines.setSql(u("select * from cdetails where cntr_id=:k"));
        lines.setParam(u("k"), u("none"));
        QVERIFY(lines.open());
        DbError err;
        QVERIFY(!CopyALine(lines, 4, &err));
        QCOMPARE(err.message, u("没有可复制的明细行。"));
        QCOMPARE(lines.recordCount(), 0);
    }

    // ---- payable goods ------------------------------------------------------------------------

    // MakeGH on both databases: the price unit of each line, two lines in one row, the customs
    // quantity for a zero quantity, "百" and "一" in one row, four of five keys counting nowhere,
    // and the filters before grouping against the unfiltered query.
    void payableGoods_data() { kvtest::addDbKinds(); }
    void payableGoods()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(payableFixture(db));
        const QStringList all{
            u("FP1|S1|GH1|10|10000|5000"),
            u("FP1|S1|GH2|60|60|30"),
            u("FP1|S1|GH3|200|10100|90"),
            u("FP2|S2|GH4|1000|1000|100"),
        };
        QCOMPARE(payableRows(db, MakeGH()), all);
        QCOMPARE(payableRows(db, MakeGH({u("S1"), {}})), all.mid(0, 3));
        QCOMPARE(payableRows(db, MakeGH({u(" s1 "), {}})), all.mid(0, 3)); // the number ignoring case
        QCOMPARE(payableRows(db, MakeGH({{}, u("FP2")})), all.mid(3));
        QCOMPARE(payableRows(db, MakeGH({u("S2"), u("FP1")})), QStringList());
        // The customer and the term come along; the supplier's filter reads its payments only.
        DbError err;
        auto row = db.firstRow(u("select kh_id, fkqx, cntr_id, wxht, shipment from (") + MakeGH({u("S1"), u("FP1")}).sql
                                   + u(") x where ps_id = 'GH2'"),
                               MakeGH({u("S1"), u("FP1")}).params, &err);
        QVERIFY2(row, qPrintable(err.cause));
        QCOMPARE(row->value(u("kh_id")).toString(), u("C1"));
        QCOMPARE(row->value(u("fkqx")).toInt(), 30);
        QCOMPARE(row->value(u("cntr_id")).toString(), u("GH2"));
        QCOMPARE(row->value(u("wxht")).toString(), u("CK1"));
    }

    // The payable rows of the goods-payable page with their payments and the page's figures:
    // a partial payment and the days overdue by an injected today.
    void payableRowsWithPayments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QVariant>("overdue");
        for (const char *kind : {"sqlite", "postgres"}) {
            auto row = [&](const char *name) { return &(QTest::newRow((std::string(kind) + ": " + name).c_str()) << u(kind)); };
            // Shipped 2024-01-10 with 30 days: due 2024-02-09.
            *row("due today") << QDate(2024, 2, 9) << QVariant();
            *row("one day late") << QDate(2024, 2, 10) << QVariant(1);
            *row("a month late") << QDate(2024, 3, 10) << QVariant(30);
        }
    }
    void payableRowsWithPayments()
    {
        QFETCH(QDate, today);
        QFETCH(QVariant, overdue);
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(payableFixture(db));
        const BoundSql q = PayableGoodsRows({u("S2"), {}});
        Dataset d(db);
        d.setSql(q.sql);
        for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
            d.setParam(it.key(), it.value());
        rules::RuleContext ctx;
        ctx.today = [today] { return today; };
        rules::installGoodsPayableRules(d, ctx);
        QVERIFY2(d.open(), qPrintable(d.lastError().cause));
        QCOMPARE(d.recordCount(), 1); // S2's payment on FP1 has no goods to go with
        QCOMPARE(d.str(u("购货合同")), u("GH4"));
        QCOMPARE(d.str(u("key_id")), u("FP2GH4"));
        QCOMPARE(d.num(u("amount")), 1000.0);
        QCOMPARE(d.num(u("amount1")), 400.0);
        QCOMPARE(d.num(u("payamount")), 550.0); // 1000 − 400 paid − 50 deducted
        QCOMPARE(d.date(u("yfkrq")), QDate(2024, 2, 9));
        QCOMPARE(d.value(u("yqts")).isNull() ? QVariant() : QVariant(d.value(u("yqts")).toInt()), overdue);

        // Every row of the page: S1's rows have no payment.
        const BoundSql page = PayableGoodsRows();
        Dataset all(db);
        all.setSql(page.sql + u(" order by a.invoice_id, a.购货合同"));
        for (auto it = page.params.cbegin(); it != page.params.cend(); ++it)
            all.setParam(it.key(), it.value());
        QVERIFY(all.open());
        QCOMPARE(all.recordCount(), 4);
        QVERIFY(all.isNull(u("amount1")));
        QCOMPARE(all.num(u("amount")), 10.0);
    }

    // ---- overdue passes -----------------------------------------------------------------------

    // One table of steps over the same forms, today injected: beyond the allowance, a rerun
    // days later, a late form after the allowance was raised, due today and yesterday, empty
    // dates, forms of other states.
    void overduePasses_data() { kvtest::addDbKinds(); }
    void overduePasses()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        const QDate day0(2024, 5, 1);
        const Form forms[] = {
            {"R1", "领用", 40, -1, -1}, // 40 days taken: 10 beyond the allowance
            {"R2", "领用", 30, -1, -1}, // exactly the allowance
            {"R3", "领用", 31, -1, -1},
            {"R4", "迟交", 20, -1, 5},  // late under an older, smaller allowance
            {"R5", "领用", -1, -1, -1}, // no date taken
            {"Z1", "交单", 100, 0, -1}, // due today
            {"Z2", "交单", 100, 1, -1}, // due yesterday
            {"Z3", "逾期", 100, 5, 3},
            {"Z4", "交单", 100, -1, -1}, // no expected date
        };
        for (const Form &f : forms) {
            M row{{u("HXDBH"), u(f.number)}, {u("ZT"), u(f.state)}};
            if (f.takenDaysAgo >= 0)
                row.insert(u("YWLDRQ"), QDateTime(day0.addDays(-f.takenDaysAgo), QTime(15, 30)));
            if (f.dueDaysAgo >= 0)
                row.insert(u("YJSHRQ"), day0.addDays(-f.dueDaysAgo));
            if (f.days >= 0)
                row.insert(u("YQTS"), f.days);
            QVERIFY(insert(db, u("hxdb"), row));
        }
        QVERIFY(db.exec(u("update yuqi set jdyq = 30")));
        enum Pass { Return, Collect };
        const struct Step {
            Pass pass;
            int day;      // today = day0 + day
            int jdyq;
            int changed;
            const char *expected;
        } steps[] = {
            {Return, 0, 30, 2, "R1|迟交|10 R2|领用|- R3|迟交|1 R4|迟交|5 R5|领用|- Z1|交单|- Z2|交单|- Z3|逾期|3 Z4|交单|-"},
            {Return, 10, 30, 3, "R1|迟交|20 R2|迟交|10 R3|迟交|11 R4|迟交|5 R5|领用|- Z1|交单|- Z2|交单|- Z3|逾期|3 Z4|交单|-"},
            {Return, 10, 60, 0, "R1|迟交|20 R2|迟交|10 R3|迟交|11 R4|迟交|5 R5|领用|- Z1|交单|- Z2|交单|- Z3|逾期|3 Z4|交单|-"},
            {Collect, 0, 60, 2, "R1|迟交|20 R2|迟交|10 R3|迟交|11 R4|迟交|5 R5|领用|- Z1|交单|- Z2|逾期|1 Z3|逾期|5 Z4|交单|-"},
            {Collect, 1, 60, 3, "R1|迟交|20 R2|迟交|10 R3|迟交|11 R4|迟交|5 R5|领用|- Z1|逾期|1 Z2|逾期|2 Z3|逾期|6 Z4|交单|-"},
        };
        for (const Step &s : steps) {
            QVERIFY(db.exec(u("update yuqi set jdyq = :d"), {{u("d"), s.jdyq}}));
            OverduePass result;
            DbError err;
            const QDate today = day0.addDays(s.day);
            const bool ok = s.pass == Return ? DoDelayReturn(db, today, &result, &err, nullptr)
                                             : DoDelayZedidu(db, today, &result, &err, nullptr);
            QVERIFY2(ok, qPrintable(err.message + u(" ") + err.cause));
            QCOMPARE(result.changed, s.changed);
            QCOMPARE(formsNow(db), u(s.expected));
        }

        // Cancelled in the progress window: nothing changes.
        const QString before = formsNow(db);
        TfrmProgress progress;
        QTimer::singleShot(0, &progress, [&progress] { progress.findChild<QPushButton *>()->click(); });
        OverduePass result;
        DbError err;
        QVERIFY(!DoDelayZedidu(db, day0.addDays(30), &result, &err, &progress));
        QVERIFY(result.cancelled);
        QCOMPARE(err.message, u("计算已取消，核销单没有改动。"));
        QCOMPARE(formsNow(db), before);
        QVERIFY(!progress.isVisible());
    }

    // ---- confirmations of purchase lines ---------------------------------------------------

    void setYpCfm_data() { kvtest::addDbKinds(); }
    void setYpCfm()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(insert(db, u("cdetails"), M{{u("cntr_id"), u("GH1")}, {u("item"), double(i)}, {u("gsitem"), u("G%1").arg(i)}}));
        Dataset list(db, u("adoPurchaseList"));
        list.setSql(u("select id, gsitem, ypcfm, ypggcfm, fycfm from cdetails order by item"));
        QVERIFY(list.open());
        QVERIFY(list.locate(u("gsitem"), u("G2")));
        const QVariant id = list.value(u("id"));
        const struct { const char *column; const char *text; bool ok; } cases[] = {
            {"ypcfm", "已确认:张三.颜色OK", true},
            {"YPGGCFM", "已确认:张三.O'Neil's 规格", true}, // a quote is written as typed
            {"fycfm", "已确认:张三.", true},
            {"ypcfm", "", true},                           // undone
            {"remark", "x", false},                        // no confirmation column
            {"ypcfm = 'x', gsitem", "x", false},
        };
        for (const auto &c : cases) {
            DbError err;
            QCOMPARE(SetYpCfm(list, u(c.column), u(c.text), &err), c.ok);
            QCOMPARE(list.value(u("id")), id); // back on the same line
            if (c.ok)
                QCOMPARE(list.str(QString::fromUtf8(c.column).toLower()), u(c.text));
            else
                QVERIFY(err.message.contains(u("不是确认栏")));
        }
        QCOMPARE(db.scalar(u("select ypggcfm from cdetails where id = :id"), {{u("id"), id}}).toString(), u("已确认:张三.O'Neil's 规格"));
        // The other lines are untouched.
        QCOMPARE(count(db, u("select count(*) from cdetails where id <> :id and (ypcfm is not null or ypggcfm is not null or fycfm is not null)"),
                       {{u("id"), id}}), 0);
        QCOMPARE(db.scalar(u("select gsitem from cdetails where id = :id"), {{u("id"), id}}).toString(), u("G2"));
        DbError err;
        QVERIFY(!SetYpCfm(db, 999999, u("ypcfm"), u("x"), &err));
    }

    // ---- attachments --------------------------------------------------------------------------

    void showAttch_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("filetype");
        QTest::addColumn<QString>("written");   // the name of the file opened, empty: none
        QTest::addColumn<QString>("message");
        // Each type in upper and lower case.
        for (const char *type : {"jpg", "tif", "rar", "zip", "xls", "doc", "rtf", "pdf", "png", "xlsx", "docx"}) {
            const QString t = u(type);
            QTest::newRow(type) << u("D:\\附件\\报价.") + t << t << u("报价.") + t << QString();
            QTest::newRow(qPrintable(t.toUpper())) << u("/home/a/SCAN.") + t.toUpper() << t.toUpper() << u("SCAN.") + t << QString();
        }
        QTest::newRow("longer extension of the type") << u("c:\\x\\report.docx") << u("doc") << u("report.docx") << QString();
        QTest::newRow("stored name without extension") << u("C:\\docs\\合同") << u("pdf") << u("合同.pdf") << QString();
        QTest::newRow("parent folders") << u("..\\..\\..\\etc\\secret.doc") << u("doc") << u("secret.doc") << QString();
        QTest::newRow("mixed separators") << u("C:\\a/b\\..//x.zip") << u("zip") << u("x.zip") << QString();
        QTest::newRow("only a folder") << u("C:\\docs\\") << u("doc") << u("附件.doc") << QString();
        QTest::newRow("unlisted type") << u("setup.exe") << u("exe") << QString() << u("不能显示“exe”类型的附加文件。");
        QTest::newRow("empty name") << QString() << u("doc") << QString() << u("没有附加文件可以显示.");
    }
    void showAttch()
    {
        QFETCH(QString, filename);
        QFETCH(QString, filetype);
        QFETCH(QString, written);
        QFETCH(QString, message);
        const Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(u("create table att (id integer primary key, filename text, filetype text, context blob)")));
        const QByteArray content("PK\x03\x04 attachment", 17);
        QVERIFY(db.exec(u("insert into att values (1, :f, :t, :c)"), {{u("f"), filename}, {u("t"), filetype}, {u("c"), content}}));
        Dataset att(db);
        att.setSql(u("select * from att"));
        QVERIFY(att.open());

        QStringList shown;
        setMessageHooks([&](const QString &, const QString &t) { shown << t; }, {});
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(u("file"), &catcher, "open");
        const QString path = ShowAttch(att);
        // The next attachment of the same name goes beside, not over it.
        const QString again = written.isEmpty() ? QString() : ShowAttch(att);
        QDesktopServices::unsetUrlHandler(u("file"));
        setMessageHooks({}, {});

        if (written.isEmpty()) {
            QVERIFY(path.isEmpty());
            QCOMPARE(shown, QStringList{message});
            QVERIFY(catcher.opened.isEmpty());
            return;
        }
        QVERIFY(shown.isEmpty());
        QCOMPARE(QFileInfo(path).fileName(), written);
        QVERIFY(path.startsWith(attachmentFolder() + u("/")));
        QVERIFY(!attachmentFolder().isEmpty() && !attachmentFolder().startsWith(QCoreApplication::applicationDirPath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl::fromLocalFile(path), QUrl::fromLocalFile(again)}));
        QVERIFY(again != path && QFile::exists(path));
    }

    // Inverting a grid's selection: plain, under collapsed groups, and on an empty view.
    void invertSelection()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(u("create table t (id integer primary key, kind text, amount double)")));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(db.exec(u("insert into t values (:i, :k, :a)"), {{u("i"), i}, {u("k"), i % 2 ? u("奇") : u("偶")}, {u("a"), i * 1.0}}));
        Dataset ds(db);
        ds.setSql(u("select id, kind, amount from t order by id"));
        QVERIFY(ds.open());
        PageGrid grid(u("invertGrid"), &ds);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        auto *sel = grid.view()->selectionModel();
        sel->select(model(grid, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid.view()->selectionModel()->setCurrentIndex(model(grid, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 2}));
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), (QList<int>{1, 3}));
        QCOMPARE(grid.view()->currentIndex().row(), 2);
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 2}));

        grid.setStatisticsMode(true);
        grid.groupBy(u("kind"));
        grid.groupView()->collapseAll();
        InvertSelection(grid.groupView());
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 1, 2, 3}));
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), QList<int>{});

        QStandardItemModel empty;
        QTableView plain;
        plain.setModel(&empty);
        InvertSelection(&plain); // nothing to invert, nothing happens
        QVERIFY(!plain.selectionModel()->hasSelection());
    }

private:
    static QModelIndex model(const PageGrid &g, int row) { return g.view()->model()->index(row, 0); }
};

QTEST_MAIN(TestPageRoutines)
#include "test_pageroutines.moc"
