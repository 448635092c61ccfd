// Routines the editors call when they open: the price history from quotations, contracts
// and shipping documents (per session), the copy of a document line by kind, and the
// inversion of a grid's selection.
#include "app/install.h"
#include "lists/documentkind.h"
#include "data/engine/dataset.h"
#include "forms/progress.h"
#include "data/rules/paymentrules.h"
#include "data/database.h"
#include "lists/pageroutines.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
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


using kvtest::insert;

// Builds the empty schema that the test then fills. A failing QVERIFY(createDb(db)) would only
// report that the call gave false, so the message and its cause are logged here before returning.
bool createDb(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, QStringLiteral("pw"))) {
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
    // Each header row stands before its line, and the list is inserted in this order. The inquiry
    // P2 and the purchase contract K2 carry the latest dates and the highest prices for C1 and
    // item A (9.99 and 8.88), so if either slipped into the history it would also become the
    // latest price. The shipment line F1 keeps the customer's item number in 客户货号, where the other
    // tables use khitem.
    const QList<std::pair<QString, M>> rows = {
        {QStringLiteral("price"), M{{QStringLiteral("pricelist_id"), QStringLiteral("P1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("wdate"), QDate(2024, 1, 10)}}},
        {QStringLiteral("pricelst"), M{{QStringLiteral("pricelist_id"), QStringLiteral("P1")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("A")}, {QStringLiteral("unitprice"), 1.10}, {QStringLiteral("mod"), 500.0}, {QStringLiteral("quantity"), 7.0}, {QStringLiteral("amount"), 550.0}, {QStringLiteral("khitem"), QStringLiteral("KA1")}}},
        {QStringLiteral("price"), M{{QStringLiteral("pricelist_id"), QStringLiteral("P2")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("category"), QStringLiteral("询价")}, {QStringLiteral("wdate"), QDate(2024, 6, 1)}}},
        {QStringLiteral("pricelst"), M{{QStringLiteral("pricelist_id"), QStringLiteral("P2")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("A")}, {QStringLiteral("unitprice"), 9.99}}},
        {QStringLiteral("contract"), M{{QStringLiteral("cntr_id"), QStringLiteral("K1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")}, {QStringLiteral("sdate"), QDate(2024, 2, 1)}}},
        {QStringLiteral("cdetails"), M{{QStringLiteral("cntr_id"), QStringLiteral("K1")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("A")}, {QStringLiteral("unitprice"), 1.20}, {QStringLiteral("quantity"), 100.0}, {QStringLiteral("amount"), 120.0}, {QStringLiteral("khitem"), QStringLiteral("KA2")}}},
        {QStringLiteral("contract"), M{{QStringLiteral("cntr_id"), QStringLiteral("K2")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")}, {QStringLiteral("sdate"), QDate(2024, 7, 1)}}},
        {QStringLiteral("cdetails"), M{{QStringLiteral("cntr_id"), QStringLiteral("K2")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("A")}, {QStringLiteral("unitprice"), 8.88}}},
        {QStringLiteral("contract"), M{{QStringLiteral("cntr_id"), QStringLiteral("K3")}, {QStringLiteral("cust_id"), QStringLiteral("C2")}, {QStringLiteral("cntr_type"), QStringLiteral("形式发票")}, {QStringLiteral("sdate"), QDate(2024, 2, 15)}}},
        {QStringLiteral("cdetails"), M{{QStringLiteral("cntr_id"), QStringLiteral("K3")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("B")}, {QStringLiteral("unitprice"), 3.30}, {QStringLiteral("quantity"), 10.0}}},
        {QStringLiteral("document"), M{{QStringLiteral("invoice_id"), QStringLiteral("F1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("shipment"), QDate(2024, 3, 5)}}},
        {QStringLiteral("details"), M{{QStringLiteral("invoice_id"), QStringLiteral("F1")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("A")}, {QStringLiteral("unitprice"), 1.25}, {QStringLiteral("quantity"), 80.0}, {QStringLiteral("amount"), 100.0}, {QStringLiteral("客户货号"), QStringLiteral("KA3")}}},
        {QStringLiteral("document"), M{{QStringLiteral("invoice_id"), QStringLiteral("F2")}, {QStringLiteral("cust_id"), QStringLiteral("C2")}, {QStringLiteral("shipment"), QDate(2024, 1, 1)}}},
        {QStringLiteral("details"), M{{QStringLiteral("invoice_id"), QStringLiteral("F2")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("B")}, {QStringLiteral("unitprice"), 3.00}, {QStringLiteral("quantity"), 5.0}}},
    };
    // Stops at the first row that cannot be inserted, so the caller's QVERIFY fails before any
    // check runs on half a fixture.
    for (const auto &[table, values] : rows)
        if (!insert(db, table, values))
            return false;
    return true;
}

// Reads this session's avgprice as one "|"-joined string per row, so that a whole history is
// compared in a single QCOMPARE. QString::number drops trailing zeros (3.00 becomes "3"), a null
// khitem leaves an empty field between two bars, and the time of day in wdate is cut off.
QStringList history(const Db &db)
{
    QStringList out;
    // Sorting by document number makes the order independent of how the rebuild filled the table;
    // the expected lists are written in that order.
    auto q = db.exec(QStringLiteral("select inv_id, category, cust_id, gsitem, unitprice, quantity, khitem, wdate from avgprice order by inv_id"));
    while (q && q->next())
        out << QStringList{q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                           QString::number(q->value(4).toDouble()), QString::number(q->value(5).toDouble()),
                           q->value(6).toString(), q->value(7).toDateTime().toString(QStringLiteral("yyyy-MM-dd"))}
                   .join(QStringLiteral("|"));
    return out;
}

// Runs a query for one number. A null or invalid result converts to 0.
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
    // Adds a purchase contract in RMB with a term of 30 days, tied through wxht to the export
    // contract CK1. Only the supplier and the deduction vary, since the term is what the due dates
    // in the payment test are counted from.
    const auto contract = [&](const char *id, const char *supplier, double deduction) {
        return insert(db, QStringLiteral("contract"), M{{QStringLiteral("cntr_id"), QString::fromUtf8(id)}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")}, {QStringLiteral("cust_id"), QString::fromUtf8(supplier)},
                                           {QStringLiteral("wxht"), QStringLiteral("CK1")}, {QStringLiteral("fkqx"), 30.0}, {QStringLiteral("curency"), QStringLiteral("RMB")}, {QStringLiteral("扣款"), deduction}});
    };
    // The ordered quantity is 1 throughout and differs from what is shipped on the contract's
    // lines, so the expected amounts can only come out if the shipped quantity is multiplied by
    // the price.
    const auto purchase = [&](const char *cntr, int xvhao, const char *item, double price, const char *punit) {
        return insert(db, QStringLiteral("cdetails"), M{{QStringLiteral("cntr_id"), QString::fromUtf8(cntr)}, {QStringLiteral("xvhao"), xvhao}, {QStringLiteral("gsitem"), QString::fromUtf8(item)},
                                           {QStringLiteral("unitprice"), price}, {QStringLiteral("punit"), QString::fromUtf8(punit)}, {QStringLiteral("quantity"), 1.0}});
    };
    // The line number, order_id, ps_id, item and supplier are the five keys that tie a shipped
    // line to its purchase line. Leaving out customsQty passes an empty QVariant, so 报关数量 has no
    // value, as opposed to a zero.
    const auto shipped = [&](const char *inv, int xvhao, const char *order, const char *ps, const char *item,
                             const char *supplier, const QVariant &qty, const QVariant &customsQty = {}) {
        return insert(db, QStringLiteral("details"), M{{QStringLiteral("invoice_id"), QString::fromUtf8(inv)}, {QStringLiteral("xvhao"), xvhao}, {QStringLiteral("order_id"), QString::fromUtf8(order)},
                                          {QStringLiteral("ps_id"), QString::fromUtf8(ps)}, {QStringLiteral("gsitem"), QString::fromUtf8(item)}, {QStringLiteral("supplier_id"), QString::fromUtf8(supplier)},
                                          {QStringLiteral("quantity"), qty}, {QStringLiteral("报关数量"), customsQty}});
    };
    return contract("GH1", "S1", 0) && contract("GH2", "S1", 0) && contract("GH3", "S1", 0) && contract("GH4", "S2", 50)
        && insert(db, QStringLiteral("contract"), M{{QStringLiteral("cntr_id"), QStringLiteral("CK1")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")}, {QStringLiteral("cust_id"), QStringLiteral("S1")}})
        && insert(db, QStringLiteral("cdetails"), M{{QStringLiteral("cntr_id"), QStringLiteral("CK1")}, {QStringLiteral("xvhao"), 1}, {QStringLiteral("gsitem"), QStringLiteral("A")}, {QStringLiteral("unitprice"), 99.0}})
        && purchase("GH1", 1, "A", 2.00, "千") && purchase("GH2", 3, "C", 3.00, "一") && purchase("GH2", 4, "D", 1.50, "一")
        && purchase("GH3", 5, "E", 250, "百") && purchase("GH3", 6, "F", 2, "一") && purchase("GH4", 7, "G", 10, "一")
        && insert(db, QStringLiteral("document"), M{{QStringLiteral("invoice_id"), QStringLiteral("FP1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("shipment"), QDate(2024, 3, 1)},
                                       {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")}})
        && insert(db, QStringLiteral("document"), M{{QStringLiteral("invoice_id"), QStringLiteral("FP2")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("shipment"), QDate(2024, 1, 10)},
                                       {QStringLiteral("salesman"), QStringLiteral("李四")}, {QStringLiteral("depart"), QStringLiteral("业务二部")}})
        && shipped("FP1", 1, "CK1", "GH1", "A", "S1", 5000.0) && shipped("FP1", 3, "CK1", "GH2", "C", "S1", 10.0)
        && shipped("FP1", 4, "CK1", "GH2", "D", "S1", 0.0, 20.0) && shipped("FP1", 5, "CK1", "GH3", "E", "S1", 40.0)
        && shipped("FP1", 6, "CK1", "GH3", "F", "S1", 50.0)
        && shipped("FP1", 99, "CK1", "GH3", "F", "S1", 1000.0) && shipped("FP1", 6, "CK9", "GH3", "F", "S1", 1000.0)
        && shipped("FP1", 6, "CK1", "GH2", "F", "S1", 1000.0) && shipped("FP1", 6, "CK1", "GH3", "Z", "S1", 1000.0)
        && shipped("FP1", 6, "CK1", "GH3", "F", "S2", 1000.0)
        && shipped("FP2", 7, "CK1", "GH4", "G", "S2", 100.0)
        && insert(db, QStringLiteral("sfmx"), M{{QStringLiteral("cust_id"), QStringLiteral("S2")}, {QStringLiteral("invoice_id"), QStringLiteral("FP2")}, {QStringLiteral("cntr_id"), QStringLiteral("GH4")},
                                   {QStringLiteral("amount"), 300.0}, {QStringLiteral("remark"), QStringLiteral("预付")}})
        && insert(db, QStringLiteral("sfmx"), M{{QStringLiteral("cust_id"), QStringLiteral("S2")}, {QStringLiteral("invoice_id"), QStringLiteral("FP2")}, {QStringLiteral("cntr_id"), QStringLiteral("GH4")},
                                   {QStringLiteral("amount"), 100.0}, {QStringLiteral("remark"), QStringLiteral("尾款")}})
        && insert(db, QStringLiteral("sfmx"), M{{QStringLiteral("cust_id"), QStringLiteral("S2")}, {QStringLiteral("invoice_id"), QStringLiteral("FP1")}, {QStringLiteral("cntr_id"), QStringLiteral("GH4")},
                                   {QStringLiteral("amount"), 70.0}});
}

// The rows of a payable query as "invoice|supplier|contract|amount|amt|quantity", in key order.
QStringList payableRows(const Db &db, const BoundQuery &q)
{
    QStringList out;
    DbError err;
    // The query under test is wrapped as a subquery, which gives it a fixed order without touching
    // its own text. kh_id and fkqx are selected but not printed: the query fails if either column
    // goes missing.
    auto r = db.exec(QStringLiteral("select invoice_id, cust_id, ps_id, amount, amt, quantity, kh_id, fkqx from (") + q.sql
                         + QStringLiteral(") x order by invoice_id, ps_id"),
                     q.params, &err);
    // A failed query returns an empty list like one without rows, so the log is what tells the two
    // apart when a comparison fails.
    if (!r)
        qWarning("%s %s", qPrintable(err.message), qPrintable(err.cause));
    while (r && r->next())
        out << QStringList{r->value(0).toString(), r->value(1).toString(), r->value(2).toString(),
                           QString::number(r->value(3).toDouble()), QString::number(r->value(4).toDouble()),
                           QString::number(r->value(5).toDouble())}
                   .join(QStringLiteral("|"));
    return out;
}

// Verification forms for the overdue passes; the allowance jdyq is 30 days.
struct Form {
    const char *number;
    const char *state;
    int takenDaysAgo;    // ywldrq = the first day − this (-1: empty)
    // Zero is a real value here, a form due on the first day itself, which is why an empty date is
    // marked with -1.
    int dueDaysAgo;      // yjshrq = the first day − this (-1: empty)
    int days;            // yqts as stored (-1: empty)
};

// Puts the state of the forms on one line, as number|state|days separated by blanks, in number
// order. A null yqts prints as "-" so that it cannot be mistaken for 0 days.
QString formsNow(const Db &db)
{
    QStringList out;
    auto q = db.exec(QStringLiteral("select hxdbh, zt, yqts from hxdb order by hxdbh"));
    while (q && q->next())
        out << q->value(0).toString() + QStringLiteral("|") + q->value(1).toString() + QStringLiteral("|")
                   + (q->value(2).isNull() ? QStringLiteral("-") : QString::number(q->value(2).toInt()));
    return out.join(QStringLiteral(" "));
}

} // namespace

// Receives what would open on the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in the order of arrival; the attachment test compares both the URLs and their sequence.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, given as the string "open", so it has to remain a
    // slot of that name taking a QUrl. A rename would still compile and the catcher would receive
    // nothing.
    void open(const QUrl &url) { opened << url; }
};

// Qt Test runs the private slots as tests, and a slot with the suffix _data supplies the rows for
// the slot of the same name without it. The tests share no database contents: each obtains its Db
// and fills it itself, so one can be run alone or moved. What they do share is the setup in
// initTestCase and the process-wide message hooks and URL handler, which showAttch has to put
// back.
class TestPageRoutines : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test. copyALine depends on it, because
    // lists::kindFor() is asked there for the modules 2, 20, 4 and 5.
    void initTestCase() {
        installKinds(); // what New, Edit and the line sources know of each kind
 // On Unix, Qt takes its configuration folder from this variable, so settings written during the
 // tests land in the temporary home instead of the user's own.
 qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }

    // Quotations of category 报价 (with the quoted quantity), export contracts and proforma
    // invoices, and shipments; the latest price per customer and item.
    void priceHistory_data() { kvtest::addDbKinds(); }
    // Walks one database through a first build, the lookups on it, a rebuild after a new
    // quotation, and a rebuild that fails. The steps build on each other, so their order matters.
    void priceHistory()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(priceFixture(db));
        DbError err;
        QVERIFY2(CalculateAvgPrice(db, &err), qPrintable(err.message + QStringLiteral(" ") + err.cause));
        // Five of the seven documents remain; P2 and K2 are missing because of their kind. P1
        // shows 500, its mod, and not the 7 in its quantity column. F2 and K3 have no customer
        // item number, hence the empty seventh field.
        const QStringList expected = {
            QStringLiteral("F1|出运|C1|A|1.25|80|KA3|2024-03-05"),
            QStringLiteral("F2|出运|C2|B|3|5||2024-01-01"),
            QStringLiteral("K1|合同|C1|A|1.2|100|KA2|2024-02-01"),
            QStringLiteral("K3|合同|C2|B|3.3|10||2024-02-15"),
            QStringLiteral("P1|报价|C1|A|1.1|500|KA1|2024-01-10"),
        };
        QCOMPARE(history(db), expected);

        // An item without history gives nullopt, which differs from a price of 0. "c1" with "a "
        // must find C1 and A, so case and trailing blanks do not count. For C2 and B the contract
        // of 15 February (3.30) beats the shipment of 1 January (3.00): the date decides, not the
        // kind of document. C1 with B has no price because B was only ever priced for C2.
        const struct { const char *cust, *item; std::optional<double> price; } latest[] = {
            {"C1", "A", 1.25}, {"c1", "a ", 1.25}, {"C2", "B", 3.30}, {"C1", "B", std::nullopt}, {"C9", "A", std::nullopt},
        };
        for (const auto &l : latest)
            QCOMPARE(LatestPrice(db, QString::fromUtf8(l.cust), QString::fromUtf8(l.item), QString()), l.price); // no document has a currency

        // A rebuild starts afresh; a newer quotation becomes the latest price.
        QVERIFY(insert(db, QStringLiteral("price"), M{{QStringLiteral("pricelist_id"), QStringLiteral("P3")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("wdate"), QDate(2024, 4, 1)}}));
        // P3 is dated 2024-04-01, after the shipment F1 of 2024-03-05 that set the previous latest
        // price of 1.25. It has neither mod nor quantity, and still has to count.
        QVERIFY(insert(db, QStringLiteral("pricelst"), M{{QStringLiteral("pricelist_id"), QStringLiteral("P3")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("A")}, {QStringLiteral("unitprice"), 1.30}}));
        QVERIFY(CalculateAvgPrice(db, &err));
        // Six rows show that the old history was replaced. Appending to it would give 5 + 6 = 11.
        QCOMPARE(history(db).size(), expected.size() + 1);
        QCOMPARE(LatestPrice(db, QStringLiteral("C1"), QStringLiteral("A"), QString()), std::optional<double>(1.30));

        // A source that cannot be read fails the rebuild with a message; the last history stays.
        QVERIFY(db.exec(QStringLiteral("alter table details rename to details_away")));
        // Renaming details leaves the shipments unreadable while quotations and contracts are
        // still there, so the rebuild fails on just one of its sources.
        QVERIFY(!CalculateAvgPrice(db, &err));
        QCOMPARE(err.message, QStringLiteral("价格历史生成出错。"));
        // The six rows of the previous build must survive, so a rebuild may not give up the old
        // history before the new one is complete.
        QCOMPARE(history(db).size(), expected.size() + 1);
    }

    // Each session has its own table: a rebuild in one leaves the other's as it was.
    void priceHistoryPerSession_data() { kvtest::addDbKinds(); }
    // Two connections to the same database build their histories at different moments, with a
    // shipment added in between. What each one then reads shows whether avgprice is shared.
    void priceHistoryPerSession()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(priceFixture(db));
        // The connection name includes the database kind, so the SQLite row and the PostgreSQL row
        // of this test do not use the same name.
        const Db other = kvtest::secondConnection(db, QStringLiteral("avgprice_other_%1").arg(db.kind()));
        QVERIFY(CalculateAvgPrice(db));
        // count(*) gives a number even for an empty table, so an invalid value means that this
        // session cannot see an avgprice at all.
        QVERIFY(!other.scalar(QStringLiteral("select count(*) from avgprice")).isValid()); // the other session has built nothing
        QVERIFY(insert(db, QStringLiteral("document"), M{{QStringLiteral("invoice_id"), QStringLiteral("F3")}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("shipment"), QDate(2024, 5, 1)}}));
        QVERIFY(insert(db, QStringLiteral("details"), M{{QStringLiteral("invoice_id"), QStringLiteral("F3")}, {QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("A")}, {QStringLiteral("unitprice"), 1.40}}));
        // The second session builds after F3 was stored and therefore gets six rows, the five of
        // the fixture and F3.
        QVERIFY(CalculateAvgPrice(other));
        QCOMPARE(history(other).size(), 6);
        QVERIFY(history(other).join(QStringLiteral("\n")).contains(QStringLiteral("F3|")));
        // The first session built before F3 existed and has not rebuilt since. A sixth row here
        // would mean that the other session had written into its table.
        QCOMPARE(history(db).size(), 5);
        QVERIFY(!history(db).join(QStringLiteral("\n")).contains(QStringLiteral("F3|")));
    }

    // A copy per kind: which fields it takes, its number, what it leaves to the field rules.
    void copyALine_data()
    {
        // The columns are filled by position, so the values streamed into a row below must follow
        // the order of these addColumn calls.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<double>>("items");   // line numbers of the document
        QTest::addColumn<double>("copied");          // the line copied
        QTest::addColumn<bool>("savedMeanwhile");    // another user saved the next number meanwhile
        QTest::addColumn<double>("number");          // the copy's number
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QVariant>("yjcgdj");
        // For quotation lines, which have no yjcgdj to compare. The test reads the expected value
        // only for contract lines.
        const QVariant none;
        // Copying 3 out of 1 to 5 gives 6, because 4 is taken; copying 10 out of 10, 20, 30 gives
        // 11 and not 31, because the number right after the line is free. With 1 and 2 loaded and
        // 3 saved meanwhile, the copy of 2 becomes 4. A quotation keeps the line's own remark, a
        // contract takes the catalogue's. An export contract keeps its yjcgdj of 1.8, while a
        // purchase contract is left with the catalogue's 7.7.
        for (const char *kind : {"sqlite", "postgres"}) {
            // newRow returns a reference to the row. The lambda hands back its address, because a
            // plain auto return type would try to copy the row, and the caller dereferences it to
            // go on streaming. The database kind becomes both the first column and the prefix of
            // the row's name, which keeps the names distinct.
            auto row = [&](const char *name) { return &(QTest::newRow((std::string(kind) + ": " + name).c_str()) << QString::fromUtf8(kind)); };
            // Copying line 3 of five: line 4 exists, so the copy takes the next free number.
            *row("quotation") << 2 << QStringLiteral("pricelst") << QList<double>{1, 2, 3, 4, 5} << 3.0 << false << 6.0 << QStringLiteral("易碎") << none;
            *row("inquiry, last line") << 20 << QStringLiteral("pricelst") << QList<double>{1, 2, 3} << 3.0 << false << 4.0 << QStringLiteral("易碎") << none;
            *row("export contract") << 4 << QStringLiteral("cdetails") << QList<double>{1, 2, 3, 4, 5} << 3.0 << false << 6.0 << QStringLiteral("目录备注") << QVariant(1.8);
            *row("purchase contract, numbers with gaps") << 5 << QStringLiteral("cdetails") << QList<double>{10, 20, 30} << 10.0 << false << 11.0 << QStringLiteral("目录备注") << QVariant(7.7);
            *row("export contract, number saved meanwhile") << 4 << QStringLiteral("cdetails") << QList<double>{1, 2} << 2.0 << true << 4.0 << QStringLiteral("目录备注") << QVariant(1.8);
        }
    }
    // Stores a document, opens its lines as an editor would, copies one and checks the copy twice:
    // first while it is still being edited, then after it was saved.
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
        // True for inquiries too, since both kinds keep their lines in pricelst. It selects the
        // key column here and the fields that are set and checked further down.
        const bool quotation = table == QStringLiteral("pricelst");
        const QString key = quotation ? QStringLiteral("pricelist_id") : QStringLiteral("cntr_id");
        // The values common to the document's lines. Those that the catalogue fill below also
        // writes (description, unit price, remark) differ from what it writes, so the checks can
        // tell which of the two won. The amount is 7 × 2.5 = 17.5 and must not turn up in the
        // copy.
        const M base{{key, QStringLiteral("D1")}, {QStringLiteral("gcitem"), QStringLiteral("F-1")}, {QStringLiteral("khitem"), QStringLiteral("K-1")}, {QStringLiteral("description"), QStringLiteral("Cup")},
                     {QStringLiteral("description_c"), QStringLiteral("杯子")}, {QStringLiteral("commodity"), QStringLiteral("Mug")}, {QStringLiteral("commodity_c"), QStringLiteral("马克杯")},
                     {QStringLiteral("package"), QStringLiteral("box")}, {QStringLiteral("packunit"), QStringLiteral("CTNS")}, {QStringLiteral("punit"), QStringLiteral("千")}, {QStringLiteral("color"), QStringLiteral("red")},
                     {QStringLiteral("codebar1"), QStringLiteral("690")}, {QStringLiteral("codebar2"), QStringLiteral("691")}, {QStringLiteral("unit"), QStringLiteral("PCS")}, {QStringLiteral("hscode"), QStringLiteral("9505")},
                     {QStringLiteral("quantity"), 7.0}, {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("amount"), 17.5}, {QStringLiteral("qtyctn"), 24.0},
                     {QStringLiteral("inner"), 2.0}, {QStringLiteral("outer"), 12.0}, {QStringLiteral("packnum"), 4.5}, {QStringLiteral("grsctn"), 10.0},
                     {QStringLiteral("netctn"), 9.0}, {QStringLiteral("length"), 50.0}, {QStringLiteral("width"), 40.0}, {QStringLiteral("height"), 30.0},
                     {QStringLiteral("remark"), QStringLiteral("易碎")}, {QStringLiteral("taxrate"), 13.0}};
        for (double item : items) {
            M line = base;
            line.insert(QStringLiteral("item"), item);
            line.insert(QStringLiteral("gsitem"), QStringLiteral("G%1").arg(item));
            // mod is set on quotation lines only, the other fields on contract lines only. Of the
            // latter, xvhao and ypcfm are filled precisely because the copy has to come out
            // without them.
            if (quotation) {
                line.insert(QStringLiteral("mod"), 500.0);
            } else {
                line.insert(QStringLiteral("yjcgdj"), 1.8);
                line.insert(QStringLiteral("shipment"), QStringLiteral("2024-05"));
                line.insert(QStringLiteral("order_id"), QStringLiteral("PO-7"));
                line.insert(QStringLiteral("xvhao"), 11);
                line.insert(QStringLiteral("ypcfm"), QStringLiteral("已确认:张三."));
            }
            QVERIFY(insert(db, table, line));
        }
        QVERIFY(insert(db, table, M{{key, QStringLiteral("D2")}, {QStringLiteral("item"), 99.0}})); // another document

        Dataset lines(db, QStringLiteral("lines"));
        lines.setSql(QStringLiteral("select * from %1 where %2=:k order by item").arg(table, key));
        lines.setParam(QStringLiteral("k"), QStringLiteral("D1"));
        // In batch mode a posted line stays in the dataset until updateBatch() writes it, which is
        // why the end of this test needs both calls.
        lines.setBatch(true);
        // The catalogue fill of the item number: the copy's own values must replace it.
        lines.onChange(QStringLiteral("gsitem"), [](Dataset &d) {
            d.setValue(QStringLiteral("description"), QStringLiteral("目录描述"));
            d.setValue(QStringLiteral("unitprice"), 0.0);
            d.setValue(QStringLiteral("remark"), QStringLiteral("目录备注"));
            if (d.hasField(QStringLiteral("yjcgdj")))
                d.setValue(QStringLiteral("yjcgdj"), 7.7);
        });
        // The lines are loaded before the other user's line is inserted. That number is then in
        // the database but not in the dataset, so a number chosen from the loaded lines alone
        // would be taken twice.
        QVERIFY(lines.open());
        if (savedMeanwhile)
            QVERIFY(insert(db, table, M{{key, QStringLiteral("D1")}, {QStringLiteral("item"), copied + 1}}));
        // CopyALine is told no line number. It copies the dataset's current line, so the cursor
        // has to be placed first.
        QVERIFY(lines.locate(QStringLiteral("item"), copied));

        DbError err;
        // The copy is driven by the entry that installKinds() registered for the module: its line
        // kind and its list of fields to copy. Both pointers are checked before they are
        // dereferenced.
        const lists::DocumentKind *kind = lists::kindFor(module);
        QVERIFY(kind && kind->lineKind);
        QVERIFY2(CopyALine(lines, *kind->lineKind, &err, kind->lineCopyFields), qPrintable(err.message));
        // The copy is left open in insert state at the end of the lines, so the user can still
        // change or cancel it. Record numbers count from 0, hence the - 1.
        QCOMPARE(lines.state(), DsState::Insert);
        QCOMPARE(lines.recNo(), lines.recordCount() - 1);
        QCOMPARE(lines.num(QStringLiteral("item")), number);
        QCOMPARE(lines.str(key), QStringLiteral("D1"));
        // The copy is a new record, so it must not carry over the id of the line it was made from.
        QVERIFY(lines.isNull(QStringLiteral("id")));
        // Setting the item number runs the catalogue fill registered above. The copied fields
        // therefore have to be written after gsitem, or the fill would overwrite them.
        QCOMPARE(lines.str(QStringLiteral("gsitem")), QStringLiteral("G%1").arg(copied));
        // description is the telling one: the catalogue fill set it to 目录描述, and the copied line's
        // "Cup" must have replaced that.
        for (const char *f : {"gcitem", "khitem", "description", "description_c", "commodity", "commodity_c",
                              "package", "packunit", "punit", "color", "codebar1", "codebar2", "unit", "hscode"})
            QCOMPARE(lines.str(QString::fromUtf8(f)), base.value(QString::fromUtf8(f)).toString());
        // The first element spells out std::pair so that the type of the list can be deduced and
        // the rest can be bare braces. unitprice must be 2.5 again after the catalogue fill set it
        // to 0.
        for (const auto &[f, v] : {std::pair{"unitprice", 2.5}, {"qtyctn", 24.0}, {"inner", 2.0}, {"outer", 12.0},
                                    {"packnum", 4.5}, {"grsctn", 10.0}, {"netctn", 9.0}, {"length", 50.0},
                                    {"width", 40.0}, {"height", 30.0}, {"taxrate", 13.0}})
            QCOMPARE(lines.num(QString::fromUtf8(f)), v);
        QVERIFY(lines.flag(QStringLiteral("update_new")));
        QCOMPARE(lines.str(QStringLiteral("remark")), remark);
        QVERIFY(lines.isNull(QStringLiteral("amount"))); // left to the line's rules
        // A quotation line passes on its quoted quantity in mod but not its quantity; a contract
        // line does pass on its quantity.
        if (quotation) {
            QCOMPARE(lines.num(QStringLiteral("mod")), 500.0);
            QVERIFY(lines.isNull(QStringLiteral("quantity")));
        } else {
            QCOMPARE(lines.num(QStringLiteral("quantity")), 7.0);
            QCOMPARE(lines.str(QStringLiteral("shipment")), QStringLiteral("2024-05"));
            QCOMPARE(lines.str(QStringLiteral("order_id")), QStringLiteral("PO-7"));
            // 1.8 is the copied line's own value and 7.7 the one from the catalogue fill, so this
            // tells whether the field was copied for this kind or left as filled.
            QCOMPARE(lines.num(QStringLiteral("yjcgdj")), yjcgdj.toDouble());
            QVERIFY(lines.isNull(QStringLiteral("xvhao")));   // serves no export line yet
            QVERIFY(lines.isNull(QStringLiteral("ypcfm")));   // nobody has confirmed the copy
        }

        // The editor saves it like any new line; no number is taken twice.
        QVERIFY(lines.post());
        // post() only completes the line in the dataset; updateBatch() is what inserts it, and the
        // counts below read the database.
        QVERIFY2(lines.updateBatch(&err), qPrintable(err.cause));
        // Five lines and the copy give 6. In the rows with a number saved meanwhile it is 2 + 1 +
        // 1 = 4.
        QCOMPARE(count(db, QStringLiteral("select count(*) from %1 where %2='D1'").arg(table, key)), int(items.size()) + 1 + (savedMeanwhile ? 1 : 0));
        // As many different numbers as lines means that none was used twice.
        QCOMPARE(count(db, QStringLiteral("select count(distinct item) from %1 where %2='D1'").arg(table, key)),
                 count(db, QStringLiteral("select count(*) from %1 where %2='D1'").arg(table, key)));
    }

    // With no line to stand on, the copy must fail with a message and must not leave an empty new
    // line behind. The field list is left out of the call, since nothing gets as far as being
    // copied.
    void copyALineWithoutLine()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(createDb(db));
        Dataset lines(db);
        lines.setSql(QStringLiteral("select * from cdetails where cntr_id=:k"));
        lines.setParam(QStringLiteral("k"), QStringLiteral("none"));
        QVERIFY(lines.open());
        DbError err;
        QVERIFY(!CopyALine(lines, rules::LineKind::Contract, &err));
        QCOMPARE(err.message, QStringLiteral("没有可复制的明细行。"));
        QCOMPARE(lines.recordCount(), 0);
    }

    // ---- payable goods ------------------------------------------------------------------------

    // MakeGH on both databases: the price unit of each line, two lines in one row, the customs
    // quantity for a zero quantity, "百" and "一" in one row, four of five keys counting nowhere,
    // and the filters before grouping against the unfiltered query.
    void payableGoods_data() { kvtest::addDbKinds(); }
    // Compares the whole result first, then the same result narrowed by supplier, by invoice and
    // by both. The filtered lists are cut out of the unfiltered one, so a filter that changed an
    // amount would be noticed.
    void payableGoods()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(payableFixture(db));
        // The fourth field is the amount after division by the price unit, the fifth the amount
        // before it. For GH1, 5000 × 2.00 = 10000, and per 千 that is 10. In GH3 the division has
        // to happen per line before summing: 10000 / 100 + 100 / 1 = 200, whereas no single
        // divisor fits the total of 10100.
        const QStringList all{
            QStringLiteral("FP1|S1|GH1|10|10000|5000"),
            QStringLiteral("FP1|S1|GH2|60|60|30"),
            QStringLiteral("FP1|S1|GH3|200|10100|90"),
            QStringLiteral("FP2|S2|GH4|1000|1000|100"),
        };
        QCOMPARE(payableRows(db, MakeGH()), all);
        QCOMPARE(payableRows(db, MakeGH({QStringLiteral("S1"), {}})), all.mid(0, 3));
        QCOMPARE(payableRows(db, MakeGH({QStringLiteral(" s1 "), {}})), all.mid(0, 3)); // the number ignoring case
        QCOMPARE(payableRows(db, MakeGH({{}, QStringLiteral("FP2")})), all.mid(3));
        // The one line of S2 on FP1 is the shipped line whose supplier does not match its purchase
        // contract, so it must not produce a row.
        QCOMPARE(payableRows(db, MakeGH({QStringLiteral("S2"), QStringLiteral("FP1")})), QStringList());
        // The customer and the term come along; the supplier's filter reads its payments only.
        DbError err;
        // The text and the parameters come from two calls with the same filter. They have to be
        // given equal arguments, or the placeholders in the text would not match the values bound
        // to them.
        auto row = db.firstRow(QStringLiteral("select kh_id, fkqx, cntr_id, wxht, shipment from (") + MakeGH({QStringLiteral("S1"), QStringLiteral("FP1")}).sql
                                   + QStringLiteral(") x where ps_id = 'GH2'"),
                               MakeGH({QStringLiteral("S1"), QStringLiteral("FP1")}).params, &err);
        QVERIFY2(row, qPrintable(err.cause));
        // kh_id is the customer of the shipping document, whereas cust_id in the same row is the
        // supplier S1.
        QCOMPARE(row->value(QStringLiteral("kh_id")).toString(), QStringLiteral("C1"));
        QCOMPARE(row->value(QStringLiteral("fkqx")).toInt(), 30);
        QCOMPARE(row->value(QStringLiteral("cntr_id")).toString(), QStringLiteral("GH2"));
        QCOMPARE(row->value(QStringLiteral("wxht")).toString(), QStringLiteral("CK1"));
    }

    // The payable rows of the goods-payable page with their payments and the page's figures:
    // a partial payment and the days overdue by an injected today.
    void payableRowsWithPayments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("today");
        // An empty QVariant stands for "not overdue" and is expected as a null, not as 0 days.
        QTest::addColumn<QVariant>("overdue");
        // February 2024 has 29 days, so from 9 February to 10 March it is 20 + 10 = 30 days.
        for (const char *kind : {"sqlite", "postgres"}) {
            auto row = [&](const char *name) { return &(QTest::newRow((std::string(kind) + ": " + name).c_str()) << QString::fromUtf8(kind)); };
            // Shipped 2024-01-10 with 30 days: due 2024-02-09.
            *row("due today") << QDate(2024, 2, 9) << QVariant();
            *row("one day late") << QDate(2024, 2, 10) << QVariant(1);
            *row("a month late") << QDate(2024, 3, 10) << QVariant(30);
        }
    }
    // Follows one delivery, FP2 on contract GH4, through the query and the page's calculated
    // fields, then opens the unfiltered query without those rules to look at rows that have no
    // payment.
    void payableRowsWithPayments()
    {
        QFETCH(QDate, today);
        QFETCH(QVariant, overdue);
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(payableFixture(db));
        const BoundQuery q = PayableGoodsRows({QStringLiteral("S2"), {}});
        Dataset d(db);
        d.setSql(q.sql);
        // The query arrives as text plus a map of parameters, which have to be handed to the
        // dataset one by one before it is opened.
        for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
            d.setParam(it.key(), it.value());
        rules::RuleContext ctx;
        // The rules ask for the current day through this callback. Replacing it makes the days
        // overdue depend on the test row and not on the clock of the machine.
        ctx.today = [today] { return today; };
        // Installed before open(), because the figures checked below are read from the opened rows
        // without any further call.
        rules::installGoodsPayableRules(d, ctx);
        QVERIFY2(d.open(), qPrintable(d.lastError().cause));
        QCOMPARE(d.recordCount(), 1); // S2's payment on FP1 has no goods to go with
        QCOMPARE(d.str(QStringLiteral("购货合同")), QStringLiteral("GH4"));
        // The key is the invoice number followed directly by the contract number, FP2 and GH4.
        QCOMPARE(d.str(QStringLiteral("key_id")), QStringLiteral("FP2GH4"));
        QCOMPARE(d.num(QStringLiteral("amount")), 1000.0);
        // The two payments of 300 and 100 come together in one figure and do not split the
        // delivery into two rows.
        QCOMPARE(d.num(QStringLiteral("amount1")), 400.0);
        QCOMPARE(d.num(QStringLiteral("payamount")), 550.0); // 1000 − 400 paid − 50 deducted
        QCOMPARE(d.date(QStringLiteral("yfkrq")), QDate(2024, 2, 9));
        // toInt() turns a null into 0, so the null is tested first; otherwise "due today" would
        // compare 0 with an empty value. Converting the rest to int keeps the comparison
        // independent of the number type a database returns.
        QCOMPARE(d.value(QStringLiteral("yqts")).isNull() ? QVariant() : QVariant(d.value(QStringLiteral("yqts")).toInt()), overdue);

        // Every row of the page: S1's rows have no payment.
        const BoundQuery page = PayableGoodsRows();
        Dataset all(db);
        // The sort order is appended to the query's text, so that text must go on ending where an
        // order by may follow and must keep the alias a for the goods.
        all.setSql(page.sql + QStringLiteral(" order by a.invoice_id, a.购货合同"));
        for (auto it = page.params.cbegin(); it != page.params.cend(); ++it)
            all.setParam(it.key(), it.value());
        QVERIFY(all.open());
        QCOMPARE(all.recordCount(), 4);
        // After open() the cursor is on the first row, FP1 with GH1. Without a payment amount1
        // stays null and does not become 0.
        QVERIFY(all.isNull(QStringLiteral("amount1")));
        QCOMPARE(all.num(QStringLiteral("amount")), 10.0);
    }

    // ---- overdue passes -----------------------------------------------------------------------

    // One table of steps over the same forms, today injected: beyond the allowance, a rerun
    // days later, a late form after the allowance was raised, due today and yesterday, empty
    // dates, forms of other states.
    void overduePasses_data() { kvtest::addDbKinds(); }
    // The steps run one after another on the same forms, so the expected state of a step is also
    // the starting point of the next. A change to one step therefore shifts the ones after it.
    void overduePasses()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        const QDate day0(2024, 5, 1);
        // The R forms are for the pass that counts from the date taken, the Z forms for the one
        // that counts from the expected date. Both sets are in the table throughout, so a pass
        // that touched the other's forms would show.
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
            M row{{QStringLiteral("HXDBH"), QString::fromUtf8(f.number)}, {QStringLiteral("ZT"), QString::fromUtf8(f.state)}};
            // The time of 15:30 is there because whole calendar days count: R2, taken 30 days
            // before, must be exactly at the allowance whatever the hour.
            if (f.takenDaysAgo >= 0)
                row.insert(QStringLiteral("YWLDRQ"), QDateTime(day0.addDays(-f.takenDaysAgo), QTime(15, 30)));
            if (f.dueDaysAgo >= 0)
                row.insert(QStringLiteral("YJSHRQ"), day0.addDays(-f.dueDaysAgo));
            if (f.days >= 0)
                row.insert(QStringLiteral("YQTS"), f.days);
            QVERIFY(insert(db, QStringLiteral("hxdb"), row));
        }
        QVERIFY(db.exec(QStringLiteral("update yuqi set jdyq = 30")));
        enum Pass { Return, Collect };
        // On day 0 with an allowance of 30, R1 is 40 − 30 = 10 days late and R3 is 1. On day 10
        // they are 20 and 11, R2 joins with 10, and R4 stands at exactly 30 and keeps its old 5.
        // Raising the allowance to 60 takes nothing back. The other pass ignores the allowance:
        // Z2, due yesterday, is 1 day overdue although jdyq is 60.
        const struct Step {
            Pass pass;
            int day;      // today = day0 + day
            int jdyq;
            // Forms whose state was already right but whose days moved are counted too: in the
            // second step R1 and R3 only change their days, and the count is 3.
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
            // The allowance is read from the table by the pass, so it is set again before each
            // step.
            QVERIFY(db.exec(QStringLiteral("update yuqi set jdyq = :d"), {{QStringLiteral("d"), s.jdyq}}));
            OverduePass result;
            DbError err;
            const QDate today = day0.addDays(s.day);
            // Without a progress window the pass runs straight through and cannot be cancelled,
            // which is the case wanted for these steps.
            const bool ok = s.pass == Return ? DoDelayReturn(db, today, &result, &err, nullptr)
                                             : DoDelayZedidu(db, today, &result, &err, nullptr);
            QVERIFY2(ok, qPrintable(err.message + QStringLiteral(" ") + err.cause));
            QCOMPARE(result.changed, s.changed);
            QCOMPARE(formsNow(db), QString::fromUtf8(s.expected));
        }

        // Cancelled in the progress window: nothing changes.
        const QString before = formsNow(db);
        TfrmProgress progress;
        // Queued before the call, because DoDelayZedidu returns only when it is finished or
        // cancelled. The click arrives once events are processed during the pass. With &progress
        // as its context, the timer is dropped if the window goes first.
        QTimer::singleShot(0, &progress, [&progress] { progress.findChild<QPushButton *>()->click(); });
        OverduePass result;
        DbError err;
        // Thirty days on, Z1 to Z3 would get new day counts, so there is real work that the
        // cancelled pass must leave undone.
        QVERIFY(!DoDelayZedidu(db, day0.addDays(30), &result, &err, &progress));
        QVERIFY(result.cancelled);
        QCOMPARE(err.message, QStringLiteral("计算已取消，核销单没有改动。"));
        QCOMPARE(formsNow(db), before);
        // The pass also has to close the window when it ends early, or it would stay in front of
        // the user.
        QVERIFY(!progress.isVisible());
    }

    // ---- confirmations of purchase lines ---------------------------------------------------

    void setYpCfm_data() { kvtest::addDbKinds(); }
    // Writes confirmations on the middle one of three lines, then checks both the dataset, which
    // must show the new text on the same line, and the database itself.
    void setYpCfm()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(insert(db, QStringLiteral("cdetails"), M{{QStringLiteral("cntr_id"), QStringLiteral("GH1")}, {QStringLiteral("item"), double(i)}, {QStringLiteral("gsitem"), QStringLiteral("G%1").arg(i)}}));
        Dataset list(db, QStringLiteral("adoPurchaseList"));
        // The list includes id, by which the line is found again in the checks below.
        list.setSql(QStringLiteral("select id, gsitem, ypcfm, ypggcfm, fycfm from cdetails order by item"));
        QVERIFY(list.open());
        // G2 is neither the first nor the last line, so a cursor that jumped to either end after
        // the update would be noticed.
        QVERIFY(list.locate(QStringLiteral("gsitem"), QStringLiteral("G2")));
        const QVariant id = list.value(QStringLiteral("id"));
        // The column is given as text and may be in either case. Only confirmation columns are
        // accepted: an ordinary column such as remark is refused, and so is a name that carries a
        // further assignment. An empty text is a valid value and takes a confirmation back.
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
            QCOMPARE(SetYpCfm(list, QString::fromUtf8(c.column), QString::fromUtf8(c.text), &err), c.ok);
            QCOMPARE(list.value(QStringLiteral("id")), id); // back on the same line
            // The dataset is asked by the lower-case name, as in its select, because one case
            // passes YPGGCFM. For a refused column there is nothing to read back, only the
            // message.
            if (c.ok)
                QCOMPARE(list.str(QString::fromUtf8(c.column).toLower()), QString::fromUtf8(c.text));
            else
                QVERIFY(err.message.contains(QStringLiteral("不是确认栏")));
        }
        // Read from the table and not from the dataset, which shows that the apostrophes were
        // stored as typed. The later cases did not touch this column.
        QCOMPARE(db.scalar(QStringLiteral("select ypggcfm from cdetails where id = :id"), {{QStringLiteral("id"), id}}).toString(), QStringLiteral("已确认:张三.O'Neil's 规格"));
        // The other lines are untouched.
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where id <> :id and (ypcfm is not null or ypggcfm is not null or fycfm is not null)"),
                       {{QStringLiteral("id"), id}}), 0);
        // The last case named gsitem inside its column text, so the item number must still be G2.
        QCOMPARE(db.scalar(QStringLiteral("select gsitem from cdetails where id = :id"), {{QStringLiteral("id"), id}}).toString(), QStringLiteral("G2"));
        DbError err;
        // The variant that takes an id directly fails when no line has that id, instead of
        // reporting an update that changed nothing.
        QVERIFY(!SetYpCfm(db, 999999, QStringLiteral("ypcfm"), QStringLiteral("x"), &err));
    }

    // ---- attachments --------------------------------------------------------------------------

    void showAttch_data()
    {
        // filename and filetype are stored in separate fields and need not agree; the rows below
        // settle which of them decides the name of the file written.
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("filetype");
        QTest::addColumn<QString>("written");   // the name of the file opened, empty: none
        QTest::addColumn<QString>("message");
        // Each type in upper and lower case.
        for (const char *type : {"jpg", "tif", "rar", "zip", "xls", "doc", "rtf", "pdf", "png", "xlsx", "docx"}) {
            const QString t = QString::fromUtf8(type);
            // The stored name is a full path from the machine it was attached on, here with
            // backslashes and a folder in Chinese. Only the last part is used.
            QTest::newRow(type) << QStringLiteral("D:\\附件\\报价.") + t << t << QStringLiteral("报价.") + t << QString();
            // The type is recognised in upper case, and the extension is written in lower case
            // while the rest of the name keeps its own: SCAN.JPG becomes SCAN.jpg.
            QTest::newRow(qPrintable(t.toUpper())) << QStringLiteral("/home/a/SCAN.") + t.toUpper() << t.toUpper() << QStringLiteral("SCAN.") + t << QString();
        }
        // docx begins with the stored type doc, so the extension of the name is kept and the
        // result is neither report.doc nor report.docx.doc.
        QTest::newRow("longer extension of the type") << QStringLiteral("c:\\x\\report.docx") << QStringLiteral("doc") << QStringLiteral("report.docx") << QString();
        // Without an extension the desktop could not choose a program, so the type is appended.
        QTest::newRow("stored name without extension") << QStringLiteral("C:\\docs\\合同") << QStringLiteral("pdf") << QStringLiteral("合同.pdf") << QString();
        // Folder parts, including "..", are dropped, so the file lands in the attachment folder
        // itself.
        QTest::newRow("parent folders") << QStringLiteral("..\\..\\..\\etc\\secret.doc") << QStringLiteral("doc") << QStringLiteral("secret.doc") << QString();
        QTest::newRow("mixed separators") << QStringLiteral("C:\\a/b\\..//x.zip") << QStringLiteral("zip") << QStringLiteral("x.zip") << QString();
        // Nothing is left after the last separator, and 附件 serves as the name with the type as its
        // extension.
        QTest::newRow("only a folder") << QStringLiteral("C:\\docs\\") << QStringLiteral("doc") << QStringLiteral("附件.doc") << QString();
        // An unlisted type is neither written nor opened; the user gets a message naming the type.
        QTest::newRow("unlisted type") << QStringLiteral("setup.exe") << QStringLiteral("exe") << QString() << QStringLiteral("不能显示“exe”类型的附加文件。");
        QTest::newRow("empty name") << QString() << QStringLiteral("doc") << QString() << QStringLiteral("没有附加文件可以显示.");
    }
    // Stores one attachment, shows it twice and checks the files written and the URLs handed to
    // the desktop. The rows with an empty written expect a message and nothing opened.
    void showAttch()
    {
        QFETCH(QString, filename);
        QFETCH(QString, filetype);
        QFETCH(QString, written);
        QFETCH(QString, message);
        const Db db = kvtest::sqliteDb();
        // A small table of its own is enough, since ShowAttch is given only the dataset standing
        // on the attachment.
        QVERIFY(db.exec(QStringLiteral("create table att (id integer primary key, filename text, filetype text, context blob)")));
        // Contains bytes below the printable range, so a content that went through a text
        // conversion or a line-end translation could differ when read back.
        const QByteArray content = QByteArrayLiteral("PK\x03\x04 attachment");
        QVERIFY(db.exec(QStringLiteral("insert into att values (1, :f, :t, :c)"), {{QStringLiteral("f"), filename}, {QStringLiteral("t"), filetype}, {QStringLiteral("c"), content}}));
        Dataset att(db);
        att.setSql(QStringLiteral("select * from att"));
        QVERIFY(att.open());

        QStringList shown;
        // Collects message texts instead of opening a dialog, which would wait for a click and
        // hold up the test.
        setMessageHooks([&](const QString &, const QString &t) { shown << t; }, {});
        UrlCatcher catcher;
        // From here on file URLs go to the catcher and no program is started. The handler and the
        // message hook both apply to the whole process and refer to local objects.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const QString path = ShowAttch(att);
        // The next attachment of the same name goes beside, not over it.
        const QString again = written.isEmpty() ? QString() : ShowAttch(att);
        // Both are reset before the first check, because a failing QVERIFY leaves the function at
        // once and later tests would then call into destroyed objects.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        setMessageHooks({}, {});

        if (written.isEmpty()) {
            QVERIFY(path.isEmpty());
            // Exactly one message, with exactly this text.
            QCOMPARE(shown, QStringList{message});
            QVERIFY(catcher.opened.isEmpty());
            return;
        }
        QVERIFY(shown.isEmpty());
        QCOMPARE(QFileInfo(path).fileName(), written);
        QVERIFY(path.startsWith(attachmentFolder() + QStringLiteral("/")));
        // The attachment folder must be set and must lie outside the program's own folder, where a
        // user may have no right to write.
        QVERIFY(!attachmentFolder().isEmpty() && !attachmentFolder().startsWith(QCoreApplication::applicationDirPath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        // Two calls, two URLs, in that order and for the very paths that were returned.
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl::fromLocalFile(path), QUrl::fromLocalFile(again)}));
        // The second call had to find another name, and the file of the first, which may still be
        // open in a program, is still there.
        QVERIFY(again != path && QFile::exists(path));
    }

    // Inverting a grid's selection: plain, under collapsed groups, and on an empty view.
    void invertSelection()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(QStringLiteral("create table t (id integer primary key, kind text, amount double)")));
        // The kind alternates, so rows 0 and 2 are 奇 and rows 1 and 3 are 偶; grouping later splits
        // the four rows into two groups of two.
        for (int i = 1; i <= 4; ++i)
            QVERIFY(db.exec(QStringLiteral("insert into t values (:i, :k, :a)"), {{QStringLiteral("i"), i}, {QStringLiteral("k"), i % 2 ? QStringLiteral("奇") : QStringLiteral("偶")}, {QStringLiteral("a"), i * 1.0}}));
        Dataset ds(db);
        ds.setSql(QStringLiteral("select id, kind, amount from t order by id"));
        QVERIFY(ds.open());
        PageGrid grid(QStringLiteral("invertGrid"), &ds);
        grid.resize(400, 300);
        grid.show();
        // The selection is tested on a grid that is really on screen, so the test waits until the
        // window system has shown it.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        auto *sel = grid.view()->selectionModel();
        sel->select(model(grid, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Select without a clearing flag adds row 2 to the selected row 0 and also makes it the
        // current row, which the check after the inversion needs.
        grid.view()->selectionModel()->setCurrentIndex(model(grid, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 2}));
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), (QList<int>{1, 3}));
        // Row 2 is no longer selected but is still the current one: inverting leaves the cursor
        // where it was.
        QCOMPARE(grid.view()->currentIndex().row(), 2);
        // A second inversion has to give back the original selection.
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 2}));

        grid.setStatisticsMode(true);
        grid.groupBy(QStringLiteral("kind"));
        // Collapsed groups hide their rows, which is the case of interest: the inversion must
        // reach rows the user cannot see.
        grid.groupView()->collapseAll();
        InvertSelection(grid.groupView());
        // Nothing is selected in the group view at first, so inverting takes in the four rows
        // under both groups. They are reported by row number in the dataset, as in the plain view.
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 1, 2, 3}));
        // Called with the grid this time and not with its group view; it must act on the same
        // selection, so the four rows are released again.
        InvertSelection(grid);
        QCOMPARE(grid.selectedRows(), QList<int>{});

        // A model without rows and columns, where building a selection from the first to the last
        // cell has no valid corner to start from.
        QStandardItemModel empty;
        QTableView plain;
        plain.setModel(&empty);
        InvertSelection(&plain); // nothing to invert, nothing happens
        QVERIFY(!plain.selectionModel()->hasSelection());
    }

private:
    // The index comes from the view's own model, as a selection model only accepts indexes of the
    // model it belongs to. Column 0 is enough, because the callers select with the Rows flag.
    static QModelIndex model(const PageGrid &g, int row) { return g.view()->model()->index(row, 0); }
};

// Creates the application object that the widgets need and runs the tests. The moc file is
// included after it because the Q_OBJECT classes are declared in this source file and not in a
// header.
QTEST_MAIN(TestPageRoutines)
#include "test_pageroutines.moc"
