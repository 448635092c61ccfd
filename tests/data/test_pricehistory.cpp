// The price summary of a commodity and its five price histories: figures over every kind of
// earlier document, the reference scope of each history, the purchase history's export price
// by line, and the columns a person may not see left out of the query.
#include "data/database.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/pricehistory.h"
#include "support/session.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace kv;

namespace {

using kvtest::insert;

using kvtest::row;

// Writes the header in `price` and its one line in `pricelst`, joined by `pricelist_id`. The `&&`
// leaves the line out when the header fails. `mod` is the quantity that weights the average, and
// `amount` is stored as given, not computed, so a caller must keep it equal to price × mod: Q1
// passes 10, 100 and 1000. An invalid QVariant as `date` makes an undated quotation.
bool quote(const Db &db, const QString &id, const QString &category, const QString &salesman, const QString &depart,
           const QVariant &date, const QString &item, double price, double mod, double amount)
{
    return insert(db, QStringLiteral("price"), row({{"pricelist_id", id}, {"category", category}, {"salesman", salesman}, {"depart", depart},
                                                    {"wdate", date}, {"cust_id", QStringLiteral("C1")}}))
        && insert(db, QStringLiteral("pricelst"), row({{"pricelist_id", id}, {"gsitem", item}, {"unitprice", price}, {"MOD", mod}, {"amount", amount}}));
}

// Writes only the header; the lines come from line(). `wxht` names the export contract that a
// purchase contract was made for. B1 alone passes it, and the purchase history needs it to find
// the export price.
bool contract(const Db &db, const QString &id, const QString &type, const QString &salesman, const QString &depart, const QVariant &date,
              const QString &wxht = {})
{
    return insert(db, QStringLiteral("contract"), row({{"cntr_id", id}, {"cntr_type", type}, {"salesman", salesman}, {"depart", depart},
                                                       {"sdate", date}, {"cust_id", QStringLiteral("C1")}, {"wxht", wxht}}));
}

// Here the amount is computed, so a contract line always agrees with itself: 12 × 300 gives the
// 3600 used in the average of Q1. `xvhao` is the line number within the contract and pairs a
// purchase line with its export line.
bool line(const Db &db, const QString &cntr, const QString &item, double price, double qty, int xvhao)
{
    return insert(db, QStringLiteral("cdetails"), row({{"cntr_id", cntr}, {"gsitem", item}, {"unitprice", price}, {"quantity", qty},
                                                       {"amount", price * qty}, {"xvhao", xvhao}}));
}

// The fixture:
//   Q1  quoted at 10.00 × 100 (2024-01-01), contracted at 12.00 × 300 (2024-02-01)
//   Z0  two quotations without a quantity: 10 and 14
//   U1  a dated quotation at 5 (2024-03-01) and an undated one at 7
//   P1  export contracts E1 (张三, 一部; lines 1 and 2 at 20 and 21), E2 (李四, 二部), E3 (王五,
//       一部); purchase contract B1 for E1 (张三, 一部) with lines 1 and 2 at 15 and 16;
//       quotations QA (张三, 一部), QB (李四, 二部), QC (王五, 一部)
bool fill(const Db &db)
{
    // The dates are a month apart so that the newest price is never a tie between documents of one
    // item: for Q1 the contract of d2 beats the quotation of d1.
    const QDate d1(2024, 1, 1), d2(2024, 2, 1), d3(2024, 3, 1);
    DbError err;
    // The schema has to come first, since the inserts need its tables. The chain stops at the
    // first failure and returns false; `err` is not passed on, so the caller learns only that the
    // fixture is incomplete. Changing a price, date, salesman or department here changes the
    // expected values in the data functions below.
    return schema::createDatabase(db, &err, QStringLiteral("pw"))
        && insert(db, QStringLiteral("customer"), row({{"cust_id", QStringLiteral("C1")}, {"brief", QStringLiteral("C1 Ltd")}}))
        && quote(db, QStringLiteral("Q-1"), QStringLiteral("报价"), QStringLiteral("张三"), QStringLiteral("一部"), d1, QStringLiteral("Q1"), 10, 100, 1000)
        && contract(db, QStringLiteral("C-1"), QStringLiteral("出口合同"), QStringLiteral("张三"), QStringLiteral("一部"), d2)
        && line(db, QStringLiteral("C-1"), QStringLiteral("Q1"), 12, 300, 1)
        && quote(db, QStringLiteral("Z-1"), QStringLiteral("报价"), QStringLiteral("张三"), QStringLiteral("一部"), d1, QStringLiteral("Z0"), 10, 0, 0)
        && quote(db, QStringLiteral("Z-2"), QStringLiteral("报价"), QStringLiteral("张三"), QStringLiteral("一部"), d2, QStringLiteral("Z0"), 14, 0, 0)
        && quote(db, QStringLiteral("U-1"), QStringLiteral("报价"), QStringLiteral("张三"), QStringLiteral("一部"), d3, QStringLiteral("U1"), 5, 1, 5)
        && quote(db, QStringLiteral("U-2"), QStringLiteral("报价"), QStringLiteral("张三"), QStringLiteral("一部"), QVariant(), QStringLiteral("U1"), 7, 1, 7)
        && contract(db, QStringLiteral("E1"), QStringLiteral("出口合同"), QStringLiteral("张三"), QStringLiteral("一部"), d1)
        && line(db, QStringLiteral("E1"), QStringLiteral("P1"), 20, 10, 1) && line(db, QStringLiteral("E1"), QStringLiteral("P1"), 21, 10, 2)
        && contract(db, QStringLiteral("E2"), QStringLiteral("形式发票"), QStringLiteral("李四"), QStringLiteral("二部"), d2)
        && line(db, QStringLiteral("E2"), QStringLiteral("P1"), 22, 10, 1)
        && contract(db, QStringLiteral("E3"), QStringLiteral("出口合同"), QStringLiteral("王五"), QStringLiteral("一部"), d3)
        && line(db, QStringLiteral("E3"), QStringLiteral("P1"), 23, 10, 1)
        && contract(db, QStringLiteral("B1"), QStringLiteral("购货合同"), QStringLiteral("张三"), QStringLiteral("一部"), d1, QStringLiteral("E1"))
        && line(db, QStringLiteral("B1"), QStringLiteral("P1"), 15, 10, 1) && line(db, QStringLiteral("B1"), QStringLiteral("P1"), 16, 10, 2)
        && quote(db, QStringLiteral("QA"), QStringLiteral("报价"), QStringLiteral("张三"), QStringLiteral("一部"), d1, QStringLiteral("P1"), 30, 1, 30)
        && quote(db, QStringLiteral("QB"), QStringLiteral("报价"), QStringLiteral("李四"), QStringLiteral("二部"), d1, QStringLiteral("P1"), 31, 1, 31)
        && quote(db, QStringLiteral("QC"), QStringLiteral("报价"), QStringLiteral("王五"), QStringLiteral("一部"), d1, QStringLiteral("P1"), 32, 1, 32);
}

// Finds the database for the current data row from the part of its tag before the colon:
// "sqlite:undated rows" gives "sqlite", and a tag without a colon is taken whole. It therefore
// works only inside a test function that has data rows. On failure it returns nullopt and puts the
// reason in `why`.
std::optional<Db> dbOf(QString *why)
{
    // One filled database per kind is kept for the whole run, so the rows and test functions share
    // its tables. A test that writes must clear its own traces, as scope() does with `reference`.
    static QHash<QString, Db> dbs;
    const QString kind = QString::fromUtf8(QTest::currentDataTag()).section(QLatin1Char(':'), 0, 0);
    if (dbs.contains(kind))
        return dbs.value(kind);
    // Any tag other than "sqlite" asks for the server. The explicit optional gives both branches
    // the same type.
    std::optional<Db> db = kind == QStringLiteral("sqlite") ? std::optional<Db>(kvtest::sqliteDb()) : kvtest::serverDb();
    if (!db) {
        *why = QStringLiteral("KORVALIS_TEST_PG is not set: no PostgreSQL server for this test");
        return std::nullopt;
    }
    if (!fill(*db)) {
        *why = QStringLiteral("the fixture could not be written");
        return std::nullopt;
    }
    // Stored only after fill() has succeeded, so a half-written fixture is never handed to a later
    // row; the next row makes a new attempt instead.
    dbs.insert(kind, *db);
    return db;
}

// Declares `var` in the calling test and leaves that test when there is no database. QFAIL and
// QSKIP return from the function they stand in, so this belongs directly in a test function, not
// in a helper. The text of the reason decides the outcome: a missing server names KORVALIS and is
// skipped even under CI, while a fixture that could not be written fails under CI and is skipped
// elsewhere. Rewording the reasons in dbOf() can change that.
#define HISTORY_DB(var)                                                                         \
    QString why_;                                                                               \
    const std::optional<Db> var = dbOf(&why_);                                                  \
    if (!var) {                                                                                 \
        if (qEnvironmentVariableIsSet("CI") && !why_.contains(QStringLiteral("KORVALIS"))) QFAIL(qPrintable(why_)); \
        QSKIP(qPrintable(why_));                                                                \
    }

// Fixed four decimals make the figures comparable as text: 11.5 becomes "11.5000". An empty
// optional becomes "-", which keeps "no price" apart from a price of 0.
QString shown(const std::optional<double> &v) { return v ? QString::number(*v, 'f', 4) : QStringLiteral("-"); }

// Returns one field of every row, duplicates included, so a contract with two matching lines
// appears twice. A failed query comes back as a single "error: …" entry, which makes the caller's
// comparison fail with the database's message in view.
QStringList rowsOf(const Db &db, const BoundQuery &q, const QString &field)
{
    QStringList out;
    DbError err;
    auto r = db.exec(q.sql, q.params, &err);
    if (!r)
        return {QStringLiteral("error: ") + err.message + err.cause};
    while (r->next())
        out << r->value(field).toString();
    return out;
}

// Each name becomes the start of the row tags, from which dbOf() picks the database. "sqlite" must
// stay spelled as it is compared there.
const char *const kKinds[] = {"sqlite", "postgres"};

} // namespace

// QtTest runs each `_data` slot before the test of the same name and then calls the test once per
// row. Every test here needs such a slot, even with no input to vary, because the row's tag
// selects the database.
class TestPriceHistory : public QObject {
    Q_OBJECT
private slots:
    void summary_data();
    void summary();
    void scope_data();
    void scope();
    void purchaseLinesKeepTheirExportLine_data();
    void purchaseLinesKeepTheirExportLine();
    void visibility_data();
    void visibility();
};

// Highest, lowest, weighted average and newest price (four decimals):
//   Q1  (1000 + 3600) / (100 + 300) = 11.5; the contract (February) is the newest: 12
//   Z0  quantities add up to 0: the plain average (10 + 14) / 2 = 12; newest 14 (February)
//   U1  (5 + 7) / 2 = 6; the undated row counts last, so the newest is the dated 5
//   none: never used, all empty
void TestPriceHistory::summary_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected"); // highest lowest average latest
    for (const char *kind : kKinds) {
        QTest::addRow("%s:quoted and contracted", kind) << QStringLiteral("Q1") << QStringLiteral("12.0000 10.0000 11.5000 12.0000");
        QTest::addRow("%s:quantities 0", kind) << QStringLiteral("Z0") << QStringLiteral("14.0000 10.0000 12.0000 14.0000");
        QTest::addRow("%s:undated rows", kind) << QStringLiteral("U1") << QStringLiteral("7.0000 5.0000 6.0000 5.0000");
        QTest::addRow("%s:no history", kind) << QStringLiteral("NONE") << QStringLiteral("- - - -");
    }
}

void TestPriceHistory::summary()
{
    HISTORY_DB(db);
    QFETCH(QString, item);
    QFETCH(QString, expected);
    const PriceSummary s = priceSummary(*db, item);
    // The four figures are compared as one string, so a failure shows them all together. Their
    // order must match the `expected` column.
    QCOMPARE(QStringList({shown(s.highest), shown(s.lowest), shown(s.average), shown(s.latest)}).join(QLatin1Char(' ')), expected);
}

// The person 张三 of 一部 with each answer of the reference table for the history's item:
// "全部" every header, "本部门" those of 一部, anything else or no row his own.
void TestPriceHistory::scope_data()
{
    QTest::addColumn<int>("history");
    QTest::addColumn<QString>("answer"); // "" no reference row
    QTest::addColumn<QStringList>("documents");
    // The lists are in sorted order, as scope() sorts what it reads. E1 stands twice because P1 is
    // on two of its lines. E2 is a 形式发票, so the export history has to cover that type as well as
    // 出口合同.
    const QStringList allExport{QStringLiteral("E1"), QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3")};
    const QStringList departExport{QStringLiteral("E1"), QStringLiteral("E1"), QStringLiteral("E3")};
    const QStringList ownExport{QStringLiteral("E1"), QStringLiteral("E1")};
    for (const char *kind : kKinds) {
        QTest::addRow("%s:export 全部", kind) << int(History::Export) << QStringLiteral("全部") << allExport;
        QTest::addRow("%s:export 本部门", kind) << int(History::Export) << QStringLiteral("本部门") << departExport;
        QTest::addRow("%s:export 本人", kind) << int(History::Export) << QStringLiteral("本人") << ownExport;
        QTest::addRow("%s:export none", kind) << int(History::Export) << QString() << ownExport;
        // An answer that is not known must narrow to the person's own documents, never widen to
        // all of them.
        QTest::addRow("%s:export unknown", kind) << int(History::Export) << QStringLiteral("其他") << ownExport;
        QTest::addRow("%s:quotation 全部", kind) << int(History::Quotation) << QStringLiteral("全部")
                                               << QStringList{QStringLiteral("QA"), QStringLiteral("QB"), QStringLiteral("QC")};
        QTest::addRow("%s:quotation 本部门", kind) << int(History::Quotation) << QStringLiteral("本部门")
                                                << QStringList{QStringLiteral("QA"), QStringLiteral("QC")};
        QTest::addRow("%s:quotation none", kind) << int(History::Quotation) << QString() << QStringList{QStringLiteral("QA")};
    }
}

// Sets up one person's reference rows, lets historyScope() read them, and checks which documents
// historyQuery() then returns.
void TestPriceHistory::scope()
{
    HISTORY_DB(db);
    QFETCH(int, history);
    QFETCH(QString, answer);
    QFETCH(QStringList, documents);
    const History h = History(history);
    kvtest::startSession({.depart = QStringLiteral("一部"), .personId = QStringLiteral("P9")});
    // The database outlives the row, so the answers left by the previous row would otherwise still
    // count for this person.
    QVERIFY(db->exec(QStringLiteral("delete from reference where person_id=:p"), {{QStringLiteral("p"), session().CurrentPersonId}}));
    if (!answer.isEmpty())
        QVERIFY(insert(*db, QStringLiteral("reference"), {{QStringLiteral("person_id"), session().CurrentPersonId}, {QStringLiteral("item"), historyKind(h).referenceItem},
                                                          {QStringLiteral("category"), QStringLiteral("商品资料")}, {QStringLiteral("scope"), answer}}));
    // A row of another item for the same person changes nothing.
    QVERIFY(insert(*db, QStringLiteral("reference"), {{QStringLiteral("person_id"), session().CurrentPersonId}, {QStringLiteral("item"), QStringLiteral("以往出货价格")},
                                                      {QStringLiteral("category"), QStringLiteral("商品资料")}, {QStringLiteral("scope"), QStringLiteral("全部")}}));
    const HistoryPrices all{true, true, true};
    // Only the export and quotation histories occur in the data; another history added there may
    // need its own key column here.
    const QString key = h == History::Export ? QStringLiteral("cntr_id") : QStringLiteral("pricelist_id");
    QStringList got = rowsOf(*db, historyQuery(h, QStringLiteral("P1"), historyScope(*db, h), all), key);
    // The test is about which documents are returned, not their order.
    got.sort();
    QCOMPARE(got, documents);
}

// Two export lines and two purchase lines of one item: each purchase line shows the export
// price of its own line (by `xvhao`), and none is repeated.
void TestPriceHistory::purchaseLinesKeepTheirExportLine_data()
{
    // QtTest wants a column before it accepts rows. The test does not fetch this one; it depends
    // on the tag alone.
    QTest::addColumn<QString>("kind");
    for (const char *kind : kKinds)
        QTest::addRow("%s", kind) << QString::fromUtf8(kind);
}

void TestPriceHistory::purchaseLinesKeepTheirExportLine()
{
    HISTORY_DB(db);
    const HistoryPrices all{true, true, true};
    const BoundQuery q = historyQuery(History::Purchase, QStringLiteral("P1"), {}, all);
    QStringList pairs;
    DbError err;
    auto r = db->exec(q.sql, q.params, &err);
    QVERIFY2(r, qPrintable(err.message + err.cause));
    while (r->next())
        pairs << QStringLiteral("%1→%2").arg(r->value(QStringLiteral("unitprice")).toDouble()).arg(r->value(QStringLiteral("ckprice")).toDouble());
    pairs.sort();
    QCOMPARE(pairs, (QStringList{QStringLiteral("15→20"), QStringLiteral("16→21")}));
}

// Price right × caigou × xiaoshou → the histories shown and the price columns read.
void TestPriceHistory::visibility_data()
{
    QTest::addColumn<bool>("price");
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QString>("shown");      // histories shown: E P Q I S
    QTest::addColumn<QStringList>("exportColumns");  // price columns of the export history
    QTest::addColumn<QStringList>("purchaseColumns"); // … of the purchase history
    for (const char *kind : kKinds) {
        QTest::addRow("%s:everything", kind) << true << true << true << QStringLiteral("EPQIS")
                                             << QStringList{QStringLiteral("gcitem"), QStringLiteral("unitprice"), QStringLiteral("gcprice")}
                                             << QStringList{QStringLiteral("gcitem"), QStringLiteral("wxht"), QStringLiteral("unitprice"), QStringLiteral("ckprice")};
        QTest::addRow("%s:no purchase flag", kind) << true << false << true << QStringLiteral("EQS")
                                                   << QStringList{QStringLiteral("unitprice")} << QStringList{};
        // The mirror case: the purchase history stays but loses the export side, `wxht` and
        // `ckprice`.
        QTest::addRow("%s:no sales flag", kind) << true << true << false << QStringLiteral("PI")
                                                << QStringList{QStringLiteral("gcitem"), QStringLiteral("gcprice")}
                                                << QStringList{QStringLiteral("gcitem"), QStringLiteral("unitprice")};
        // Both flags are set here on purpose: without the price right they must not reveal a
        // single history.
        QTest::addRow("%s:no price right", kind) << false << true << true << QString() << QStringList{} << QStringList{};
    }
}

void TestPriceHistory::visibility()
{
    HISTORY_DB(db);
    QFETCH(bool, price);
    QFETCH(bool, purchase);
    QFETCH(bool, sales);
    // This local hides the function shown() for the rest of the test.
    QFETCH(QString, shown);
    QFETCH(QStringList, exportColumns);
    QFETCH(QStringList, purchaseColumns);
    const HistoryPrices prices{price, purchase, sales};
    QString visible;
    // Indexed by the enum's value, so the letters must follow the order of the History values, and
    // a new history needs a letter here. The result also depends on the order of kHistories, since
    // the letters are appended as they come.
    const char letters[] = "EPQIS";
    for (History h : kHistories)
        if (historyVisible(h, prices))
            visible += QLatin1Char(letters[int(h)]);
    QCOMPARE(visible, shown);
    // What the query reads: the hidden price columns are not in its result at all.
    const QStringList priceFields{QStringLiteral("gcitem"), QStringLiteral("wxht"), QStringLiteral("unitprice"), QStringLiteral("gcprice"), QStringLiteral("ckprice")};
    // Lists the price columns of a history's result in the order the query selects them, which the
    // expected lists must follow. Names are lowered because databases differ in the case they
    // report. Columns outside `priceFields` are ignored, so adding a new price column to a query
    // goes unnoticed until it is listed there.
    auto readColumns = [&](History h) {
        const BoundQuery q = historyQuery(h, QStringLiteral("P1"), {}, prices);
        DbError err;
        auto r = db->exec(q.sql, q.params, &err);
        QStringList fields;
        if (!r)
            return QStringList{QStringLiteral("error: ") + err.message + err.cause};
        for (int i = 0; i < r->record().count(); ++i)
            if (priceFields.contains(r->record().fieldName(i).toLower()))
                fields << r->record().fieldName(i).toLower();
        return fields;
    };
    // Columns are compared only for a history this person is shown; for a hidden one the query is
    // not run.
    if (historyVisible(History::Export, prices))
        QCOMPARE(readColumns(History::Export), exportColumns);
    if (historyVisible(History::Purchase, prices))
        QCOMPARE(readColumns(History::Purchase), purchaseColumns);
}

// No widgets are involved, so a core application is enough and the test runs without a display.
// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPriceHistory)
#include "test_pricehistory.moc"
