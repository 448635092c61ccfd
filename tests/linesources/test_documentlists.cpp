// The commodity lists of earlier documents as users meet them: the periods' bounds, the
// reference scope by list and kind, the search box (bound, % and _ literal), the sales
// columns hidden without the sales right; and on both databases lines exported through the
// chooser and the list's grid into a shipping document (open quantity, customs price, the
// header from the last row's contract, "A\B\A"), an export contract (numbered after its lines,
// dropped by the discard) and a sample (the quoted pictures as its making sheet).
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/rights.h"
#include "data/session.h"
#include "forms/pagegrid.h"
#include "forms/picktarget.h"
#include "linesources/datachoice.h"
#include "linesources/documentlists.h"
#include "linesources/documentlistwindow.h"
#include "linesources/install.h"
#include "lists/recordcommands.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/kind.h"
#include "support/messageboxes.h"
#include "support/linechooser.h"
#include "support/modaldialog.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::linesources;

namespace {

using M = QVariantMap;
using kvtest::insert;

// The three wrappers differ in what they return: `one` a single value, `count` a number, `exec`
// success, which the tests hand to QVERIFY.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// With the time left out this is midnight, so at(2026, 6, 16) is the moment the 15th ends. The
// exclusive upper bounds below are written that way.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }
// Today at a fixed nine o'clock, so rows made with it fall in the current month whatever the hour
// of the run.
QDateTime now() { return QDateTime(QDate::currentDate(), QTime(9, 0)); }

// `extra` goes in last, and QMap::insert of a map replaces keys that are already there. A caller
// can thus overrule a default, as B-2 does with cust_id C2 in place of C1.
bool addContract(const Db &db, const QString &no, const QString &salesman, const QString &depart, const QDateTime &sdate,
                 const M &extra = {}, const QString &type = QStringLiteral("出口合同"))
{
    M h{{"cntr_id", no}, {"cntr_type", type}, {"cust_id", "C1"}, {"salesman", salesman}, {"depart", depart}, {"sdate", sdate}, {"zt", "未审批"}};
    h.insert(extra);
    return insert(db, QStringLiteral("contract"), h);
}

// The document number is put into a copy of the values after the caller's own, so it wins over a
// number the caller may have left in them.
bool addLine(const Db &db, const QString &table, const QString &keyField, const QString &no, const M &values)
{
    M v = values;
    v.insert(keyField, no);
    return insert(db, table, v);
}
bool addContractLine(const Db &db, const QString &no, const M &v) { return addLine(db, QStringLiteral("cdetails"), QStringLiteral("cntr_id"), no, v); }
bool addShippingLine(const Db &db, const QString &no, const M &v) { return addLine(db, QStringLiteral("details"), QStringLiteral("invoice_id"), no, v); }
bool addQuotedLine(const Db &db, const QString &no, const M &v) { return addLine(db, QStringLiteral("pricelst"), QStringLiteral("pricelist_id"), no, v); }

// The customer is C2 unless `extra` says otherwise. contractsIntoShippingDocument counts on it:
// its document starts with C2 and must end with C1, taken from the contract.
bool addDocument(const Db &db, const QString &no, const QString &salesman, const QString &depart, const QDateTime &date, const M &extra = {})
{
    M h{{"invoice_id", no}, {"salesman", salesman}, {"depart", depart}, {"invoiceDate", date}, {"zt", "未审核"}, {"cust_id", "C2"},
        {"metric", "公制"}, {"paixv", "序号"}, {"prcsize", 2}, {"totalamt", 0}};
    h.insert(extra);
    return insert(db, QStringLiteral("document"), h);
}

// No `extra` here: customer C1, USD and FOB are the same for every quotation. The date column is
// wdate, where contracts have sdate and shipping documents invoiceDate.
bool addQuotation(const Db &db, const QString &no, const QString &salesman, const QString &depart, const QDateTime &date)
{
    return insert(db, QStringLiteral("price"), {{"pricelist_id", no}, {"category", "报价"}, {"cust_id", "C1"}, {"salesman", salesman},
                                                {"depart", depart}, {"wdate", date}, {"curency", "USD"}, {"terms", "FOB"}});
}

// Export contracts A-1 (C1, USD, FOB) with G1 (120 ordered, 45 of them on the shipping
// document D-OLD; customs price 2) and G2 (customs price 0, unit price 4), B-2 (C2, EUR, CIF)
// with G3 and G4, a purchase contract that no list shows; the quotation QL-1 with G1 (300
// quoted at 1.5) and its five pictures; the shipping document D-OLD; and of three salesmen
// (张三 and 李四 in 业务一部, 王五 in 业务二部) a contract, a shipping document and a quotation
// each (S…-ZS/LS/WW, dated 2020), for the scope.
bool fill(const Db &db)
{
    // Each chain of || stops at the first insert that fails and reports false, so no later row is
    // built on one that is missing. The rights go to person 002, the same one whose reference rows
    // scope() replaces.
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"已托运单证", 19, 18, true, "全部"}})
        || !insert(db, QStringLiteral("customer"), {{"cust_id", "C1"}, {"customer", "C1 Trading Ltd"}, {"brief", "C1简称"}, {"fenlei", "客户"}})
        || !insert(db, QStringLiteral("customer"), {{"cust_id", "C2"}, {"customer", "C2 GmbH"}, {"brief", "C2简称"}, {"fenlei", "客户"}}))
        return false;
    // The values are picked to be recognised after the export: freight 300 has to arrive as the
    // cost sheet's usdfreight and gnfee 1500 as its rmbfreight. The two amounts differ so that a
    // mix-up shows.
    const M termsA{{"curency", "USD"}, {"terms", "FOB"}, {"payment", "T/T"}, {"mark", "MARK A"}, {"loadport", "NINGBO"}, {"destport", "HAMBURG"},
                   {"order_id", "PO-A"}, {"commodity", "TOYS"}, {"commission", 2.0}, {"freight", 300.0}, {"gnfee", 1500.0}, {"metric", "英制"}};
    // Currency, terms, mark, order number and freight all differ from termsA, so a shipping
    // document header filled from B-2 instead of A-1 would fail the checks.
    M termsB{{"curency", "EUR"}, {"terms", "CIF"}, {"payment", "L/C"}, {"mark", "MARK B"}, {"order_id", "PO-B"}, {"freight", 99.0}};
    // Replaces the C1 that addContract would put in.
    termsB.insert(QStringLiteral("cust_id"), QStringLiteral("C2"));
    // G1 has a customs price of 2.0 beside a unit price of 2.5, so a test can tell which of them
    // was carried over; G2 has 0, which leads to the fallback on its unit price. The three Chinese
    // names on G1 are different words because they change fields on the way into a shipping
    // document.
    if (!addContract(db, QStringLiteral("A-1"), QStringLiteral("张三"), QStringLiteral("业务一部"), now(), termsA)
        || !addContractLine(db, QStringLiteral("A-1"), {{"item", 1}, {"gsitem", "G1"}, {"khitem", "K-G1"}, {"order_id", "CO-1"}, {"quantity", 120},
                                                        {"unitprice", 2.5}, {"报关单价", 2.0}, {"packnum", 12}, {"qtyctn", 10}, {"packunit", "CTNS"},
                                                        {"commodity", "BEAR"}, {"description_c", "熊"}, {"commodity_c", "毛绒熊"}, {"中文报关品名", "玩具熊"},
                                                        {"英文报关品名", "TOY BEAR"}, {"codebar2", "690001"}, {"punit", "一"}, {"gcprice", 8.0}})
        || !addContractLine(db, QStringLiteral("A-1"), {{"item", 2}, {"gsitem", "G2"}, {"quantity", 50}, {"unitprice", 4.0}, {"报关单价", 0}, {"punit", "一"}})
        || !addContract(db, QStringLiteral("B-2"), QStringLiteral("张三"), QStringLiteral("业务一部"), now(), termsB)
        || !addContractLine(db, QStringLiteral("B-2"), {{"item", 1}, {"gsitem", "G3"}, {"quantity", 10}, {"unitprice", 7.0}, {"punit", "一"}})
        || !addContractLine(db, QStringLiteral("B-2"), {{"item", 2}, {"gsitem", "G4"}, {"quantity", 20}, {"unitprice", 3.0}, {"punit", "一"}})
        || !addContract(db, QStringLiteral("P-9"), QStringLiteral("张三"), QStringLiteral("业务一部"), now(), {}, QStringLiteral("购货合同"))
        || !addContractLine(db, QStringLiteral("P-9"), {{"item", 1}, {"gsitem", "PX"}, {"quantity", 1}}))
        return false;
    // The database gives the line its id, so it can only be read back after the insert. D-OLD's
    // line stores it in xvhao, and that ties the 45 shipped pieces to this contract line: 120 − 45
    // leaves 75 open.
    const QVariant g1 = one(db, QStringLiteral("select id from cdetails where cntr_id='A-1' and gsitem='G1'"));
    // The carton counts 4.5 and 2.5 are halves on purpose, since intoExportContract checks how
    // they are rounded. The pictures hold p1 to p5 after their position, so a swapped pair would
    // be noticed.
    if (!addDocument(db, QStringLiteral("D-OLD"), QStringLiteral("张三"), QStringLiteral("业务一部"), now())
        || !addShippingLine(db, QStringLiteral("D-OLD"), {{"item", 1}, {"gsitem", "G1"}, {"quantity", 45}, {"xvhao", g1}, {"unitprice", 2.6},
                                                          {"客户货号", "K-OLD"}, {"packnum", 4.5}, {"package", "CTNS"}})
        || !addQuotation(db, QStringLiteral("QL-1"), QStringLiteral("张三"), QStringLiteral("业务一部"), now())
        || !addQuotedLine(db, QStringLiteral("QL-1"), {{"item", 1}, {"gsitem", "G1"}, {"khitem", "K-Q1"}, {"MOD", 300}, {"unitprice", 1.5},
                                                       {"gcitem", "F-G1"}, {"description_c", "熊"}, {"commodity_c", "毛绒熊"}, {"packnum", 2.5}, {"punit", "一"}})
        || !insert(db, QStringLiteral("pricephoto"), {{"pricelist_id", "QL-1"}, {"gsitem", "G1"}, {"photo", QByteArray("p1")}, {"图片二", QByteArray("p2")},
                                                      {"图片三", QByteArray("p3")}, {"图片四", QByteArray("p4")}, {"图片五", QByteArray("p5")}}))
        return false;
    // The suffix is the same for a person's three documents, so scope() can cut off the prefix and
    // compare any of the lists with one set of expected suffixes. The salesmen and departments are
    // two in one and one in the other, which makes own, department and all give three different
    // answers.
    const struct {
        const char *suffix, *salesman, *depart;
    } people[] = {{"ZS", "张三", "业务一部"}, {"LS", "李四", "业务一部"}, {"WW", "王五", "业务二部"}};
    // The names are Chinese and need fromUtf8; the suffixes are plain ASCII.
    for (const auto &p : people) {
        const QString s = QString::fromLatin1(p.suffix), man = QString::fromUtf8(p.salesman), dep = QString::fromUtf8(p.depart);
        if (!addContract(db, QStringLiteral("SC-") + s, man, dep, at(2020, 1, 1))
            || !addContractLine(db, QStringLiteral("SC-") + s, {{"item", 1}, {"gsitem", "S"}, {"quantity", 1}})
            || !addDocument(db, QStringLiteral("SD-") + s, man, dep, at(2020, 1, 1))
            || !addShippingLine(db, QStringLiteral("SD-") + s, {{"item", 1}, {"gsitem", "S"}, {"quantity", 1}})
            || !addQuotation(db, QStringLiteral("SQ-") + s, man, dep, at(2020, 1, 1))
            || !addQuotedLine(db, QStringLiteral("SQ-") + s, {{"item", 1}, {"gsitem", "S"}, {"MOD", 1}}))
            return false;
    }
    return true;
}

// A macro because it declares the environment variable in the test that uses it. scope() does
// without it, as its rows name the database in a column of their own.
#define LISTS_ENV(var) KV_WINDOW_ENV(var, fill)

// The numbers (first column) a window lists that start with `prefix`, sorted, each once.
QStringList numbersShown(DocumentListWindow *w, const QString &prefix)
{
    // Reads the window's dataset, not the painted cells. A document with several lines takes
    // several rows, hence the check for a number already taken; the sort frees the tests from the
    // order of the query.
    Dataset *ds = w->list();
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) {
        const QString n = ds->valueAt(r, 0).toString();
        // The comparison minds upper and lower case, so "N" leaves out "n'4". An empty prefix lets
        // every number through.
        if (n.startsWith(prefix) && !out.contains(n))
            out << n;
    }
    out.sort();
    return out;
}

// The grid row of the line `gsitem` of document `no` (-1 when not listed).
int rowOf(DocumentListWindow *w, const QString &no, const QString &gsitem)
{
    Dataset *ds = w->list();
    // The shipped list names its item column differently from the other two, so the field has to
    // be chosen by the kind of list.
    const int item = ds->fieldIndex(w->which() == DocumentList::Shipped ? QStringLiteral("产品货号") : QStringLiteral("公司货号"));
    // Stops at the first match, so an item that stands twice in one document is found at its upper
    // row. The result is used as a row of the view too, which takes the grid to show the dataset
    // in its own order.
    for (int r = 0; r < ds->recordCount(); ++r)
        if (ds->valueAt(r, 0).toString() == no && ds->valueAt(r, item).toString() == gsitem)
            return r;
    return -1;
}

// Selects the rows as a user does: a click on the first, Ctrl+click on the others.
void selectInOrder(DocumentListWindow *w, const QList<int> &rows)
{
    // The order of the clicks matters, not just the set of rows: the exported lines are numbered
    // in it, and the header comes from the last one. The first click has no modifier and so drops
    // an earlier selection.
    QTableView *view = w->grid()->view();
    for (int i = 0; i < rows.size(); ++i) {
        // A line that is not listed arrives as -1 and fails here. QVERIFY returns from this
        // function alone, so exportRows still goes on to its buttons.
        QVERIFY(rows.at(i) >= 0);
        // visualRect is in the viewport's coordinates, which is why the click goes to the viewport
        // and not to the view. Nothing scrolls first, so the rows must lie in the visible part of
        // the grid.
        const QRect cell = view->visualRect(view->model()->index(rows.at(i), 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier, cell.center());
    }
}

using Pairs = QList<QPair<QString, QString>>; // (document number, item) in selection order

// In the open list: every period, the rows chosen in order, "导出", then "关闭".
void exportRows(DocumentListWindow *w, const Pairs &rows)
{
    // The clicks below go by the positions of widgets and cells, which are settled once the window
    // is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // A radio button answers to its mark and label only. When the widget is wider than these, a
    // click in the middle, the default, could miss, so the click goes near the left edge at half
    // height.
    QTest::mouseClick(w->allButton(), Qt::LeftButton, {}, QPoint(8, w->allButton()->height() / 2));
    QVERIFY(w->allButton()->isChecked());
    // Row numbers are looked up after the change of period, because that loads the list anew and
    // earlier numbers would point at other lines.
    QList<int> at;
    for (const auto &[no, item] : rows)
        at << rowOf(w, no, item);
    selectInOrder(w, at);
    QTest::mouseClick(w->exportButton(), Qt::LeftButton);
    // The bar has to be gone as soon as the click returns, which means that the export has run to
    // its end inside it.
    QVERIFY(!w->progressBar()->isVisible());
    QTest::mouseClick(w->closeButton(), Qt::LeftButton);
}

// Runs the editor's command and answers the chooser (`source`) and the list as a user does.
void exportThroughChooser(const std::function<void()> &command, LineSource source, const Pairs &rows)
{
    // The answer is prepared before the command runs, because the command itself opens the chooser
    // and the tests read the result right after it. The callback holds its own copy of the rows
    // and does not lean on the caller's list.
    kvtest::answerChooser<DocumentListWindow>(source, [rows](DocumentListWindow *w) { exportRows(w, rows); });
    command();
}

// A detached target of kind `kind` over its own lines dataset, for the list windows alone.
LineTargetPtr plainTarget(const Db &db, int kind, std::unique_ptr<Dataset> &lines)
{
    // The caller owns the dataset through `lines`; the target gets the bare pointer. The dataset
    // therefore has to live as long as the target is in use.
    lines = std::make_unique<Dataset>(db);
    // No contract is called 'none', so the dataset opens empty but with the columns of cdetails.
    // nothingSelected relies on the count of 0.
    lines->setSql(QStringLiteral("select * from cdetails where cntr_id='none'"));
    lines->open();
    return std::make_shared<LineTarget>(kind, lines.get(), [] { return LineTarget::Document{QStringLiteral("none"), {}, {}, {}}; });
}

// The lines of a table for a document as "item:gsitem:quantity" in line order.
QStringList linesOf(const Db &db, const QString &table, const QString &keyField, const QString &no)
{
    // Asks the database and not the editor's dataset, so lines that are exported but not yet saved
    // do not appear. That is how the tests tell held from stored.
    QStringList out;
    DbError err;
    // Table and field names cannot be bound in SQL and are put into the text; the document number
    // is bound. A failed query yields an empty list, which the comparisons then report.
    auto q = db.exec(QStringLiteral("select item, gsitem, quantity from %1 where %2=:k order by item").arg(table, keyField), {{"k", no}}, &err);
    while (q && q->next())
        out << QStringLiteral("%1:%2:%3").arg(q->value(0).toDouble()).arg(q->value(1).toString()).arg(q->value(2).toDouble());
    return out;
}

} // namespace

// A test with a `_data` partner runs once for each row that partner adds. The first group checks
// the periods, queries, columns and list windows; the second runs whole exports and reads the
// stored rows back.
class TestDocumentLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The test has its own main and does not pass through the application's start, so the
        // document kinds and line sources are installed here, once, ahead of all tests. The
        // editors and the chooser are opened on that footing.
        installKinds();
        installLineSources();
    }
    void init()
    {
        // Done before each test, so a right changed in one does not carry over to the next.
        // columns() does not depend on this grant; it passes its sales flag straight to the
        // functions it checks.
        kvtest::startSession();
        kvtest::grant(Right::xiaoshou);
    }
    void cleanup()
    {
        // The editors are reached through a static instance(), so one left open would meet the
        // next test. QTest calls cleanup after a failed test as well, when a QVERIFY has left the
        // body early.
        kvtest::closeQuietly(contracts::TfrmContractEdit::instance());
        kvtest::closeQuietly(shipping::TfrmDocument1::instance());
    }

    // ---- periods, scope, search, columns ---------------------------------------------------------

    void periods_data()
    {
        // The period travels as an int and is cast back in the test, which spares declaring the
        // enum to Qt's type system.
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("until");
        // The month: its first day 00:00 up to (not including) the day after today.
        QTest::newRow("month") << int(ListPeriod::Month) << QDate(2026, 6, 15) << at(2026, 6, 1) << at(2026, 6, 16);
        // The shortest month range: from 1 March 00:00 up to 2 March 00:00, a single day.
        QTest::newRow("month, on the first") << int(ListPeriod::Month) << QDate(2026, 3, 1) << at(2026, 3, 1) << at(2026, 3, 2);
        // The day after today falls into the next year, so the upper bound must carry over month
        // and year alike.
        QTest::newRow("month, 31 December") << int(ListPeriod::Month) << QDate(2026, 12, 31) << at(2026, 12, 1) << at(2027, 1, 1);
        // The year: 1 January up to 1 January of the next, whatever day today is.
        QTest::newRow("year, 31 December") << int(ListPeriod::Year) << QDate(2026, 12, 31) << at(2026, 1, 1) << at(2027, 1, 1);
        QTest::newRow("year, 1 January") << int(ListPeriod::Year) << QDate(2026, 1, 1) << at(2026, 1, 1) << at(2027, 1, 1);
        // Two null times stand for no bound on either side, and a null QDateTime compares equal to
        // another null one.
        QTest::newRow("all") << int(ListPeriod::All) << QDate(2026, 6, 15) << QDateTime() << QDateTime();
    }
    void periods()
    {
        QFETCH(int, period);
        QFETCH(QDate, today);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, until);
        // Today is an argument and is not read from the clock, so the turn of a month or year can
        // be checked on any day.
        const ListPeriodBounds b = listPeriodBounds(ListPeriod(period), today);
        QCOMPARE(b.from, from);
        QCOMPARE(b.until, until);
    }

    // The first moment of the month and the last of today are in, the moments either side out;
    // 31 December's last second is in the year. Both databases (text dates and timestamps).
    void periodQuery_data() { kvtest::addDbKinds(); }
    void periodQuery()
    {
        LISTS_ENV(env);
        const Db &db = env->db;
        // The dates lie in 2031, away from the rows fill() dates today and 2020. Around each bound
        // there is one contract on either side: 28 February 23:59:59 and 1 March 00:00, then 20
        // March 23:59:59 and 21 March 00:00.
        const struct {
            const char *no;
            QDateTime date;
        } dated[] = {{"PM-FIRST", at(2031, 3, 1)}, {"PM-TODAY", at(2031, 3, 20, 23, 59, 59)}, {"PM-BEFORE", at(2031, 2, 28, 23, 59, 59)},
                     {"PM-AFTER", at(2031, 3, 21)}, {"PY-DEC31", at(2031, 12, 31, 23, 59, 59)}, {"PY-NEXT", at(2032, 1, 1)}};
        for (const auto &d : dated) {
            QVERIFY(addContract(db, QString::fromLatin1(d.no), QStringLiteral("张三"), QStringLiteral("业务一部"), d.date));
            // The lists show commodity lines, one to a row, so each contract is given one.
            QVERIFY(addContractLine(db, QString::fromLatin1(d.no), {{"item", 1}, {"gsitem", "X"}, {"quantity", 1}}));
        }
        // Runs the built query without a window, because `today` has to be set freely here. The
        // scope 全部 keeps the salesman from narrowing the result, so the dates alone decide.
        const auto listed = [&db](ListPeriod period, const QDate &today) {
            ListRequest r{.list = DocumentList::Contract, .documentKind = 4, .period = period, .today = today, .scope = QStringLiteral("全部")};
            const BoundQuery q = documentListQuery(db.kind(), r);
            QStringList out;
            DbError err;
            auto rows = db.exec(q.sql, q.params, &err);
            // Without the warning a failed query would look just like a period with no contracts.
            if (!rows)
                qWarning("%s", qPrintable(err.message + err.cause));
            // Keeps to the contracts made above; P-9 from fill() begins with the same letter and
            // is left aside.
            while (rows && rows->next())
                if (rows->value(0).toString().startsWith(QLatin1Char('P')) && rows->value(0).toString() != QStringLiteral("P-9"))
                    out << rows->value(0).toString();
            out.sort();
            return out;
        };
        // The bounds are 1 March 00:00 and 21 March 00:00. PM-AFTER lies exactly on the upper one
        // and is out, PM-BEFORE is one second too early.
        QCOMPARE(listed(ListPeriod::Month, QDate(2031, 3, 20)), (QStringList{QStringLiteral("PM-FIRST"), QStringLiteral("PM-TODAY")}));
        // The whole of 2031 takes in PM-BEFORE and PM-AFTER as well. PY-NEXT falls on 1 January
        // 2032 00:00, the excluded bound itself. The expected names stand in sorted order, as
        // `listed` returns them.
        QCOMPARE(listed(ListPeriod::Year, QDate(2031, 12, 31)), (QStringList{QStringLiteral("PM-AFTER"), QStringLiteral("PM-BEFORE"), QStringLiteral("PM-FIRST"),
                                                                             QStringLiteral("PM-TODAY"), QStringLiteral("PY-DEC31")}));
    }

    // List × document kind × the reference scope of (the list's caption, "出口合同") → the
    // documents listed, through the window (every period).
    void scope_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("scope"); // "" = no reference row
        QTest::addColumn<QStringList>("expected");
        // The database is a column of this table, so each case is added twice, and the row name
        // begins with the database to tell the two apart in the output.
        for (const char *db : {"sqlite", "postgres"}) {
            auto row = [db](const char *name, DocumentList list, int code, const char *scope, const QStringList &suffixes) {
                QTest::addRow("%s: %s", db, name) << QString::fromLatin1(db) << int(list) << code << QString::fromUtf8(scope) << suffixes;
            };
            // The suffixes are in alphabetical order because numbersShown sorts what it returns.
            const QStringList all{QStringLiteral("LS"), QStringLiteral("WW"), QStringLiteral("ZS")}, depart{QStringLiteral("LS"), QStringLiteral("ZS")},
                own{QStringLiteral("ZS")};
            row("contracts, 全部", DocumentList::Contract, 4, "全部", all);
            row("contracts, 本部门", DocumentList::Contract, 4, "本部门", depart);
            row("contracts, 本人", DocumentList::Contract, 4, "本人", own);
            // With no reference row the list falls back to the narrowest scope, the user's own
            // documents, and not to all of them.
            row("contracts, no row", DocumentList::Contract, 18, "", own);
            // For kind 40 the scope is not applied: the row says 本人, yet the documents of all
            // three salesmen are expected.
            row("contracts for a sample: every line", DocumentList::Contract, 40, "本人", all);
            row("shipped, 本部门", DocumentList::Shipped, 4, "本部门", depart);
            // An answer that is neither 全部 nor 本部门 counts as own documents, the same as a missing
            // row.
            row("shipped, another answer", DocumentList::Shipped, 4, "部分", own);
            row("quoted, 全部", DocumentList::Quoted, 4, "全部", all);
            row("quoted, no row", DocumentList::Quoted, 4, "", own);
            row("quoted for a sample: every line", DocumentList::Quoted, 40, "", all);
        }
    }
    void scope()
    {
        QFETCH(QString, kind);
        QFETCH(int, list);
        QFETCH(int, code);
        QFETCH(QString, scope);
        QFETCH(QStringList, expected);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const Db &db = env->db;
        const DocumentList which = DocumentList(list);
        // Removes what the seeding may have left for this person, so that the row added below is
        // the only one and an empty `scope` really means none.
        QVERIFY(exec(db, QStringLiteral("delete from reference where person_id='002'")));
        // The item is the caption of the list, while the category stays 出口合同 for all three lists
        // and for the kinds 18 and 40 too.
        if (!scope.isEmpty())
            QVERIFY(insert(db, QStringLiteral("reference"), {{"person_id", "002"}, {"item", documentListCaption(which)}, {"category", "出口合同"}, {"scope", scope}}));
        // Declared ahead of the target and the window: locals are destroyed in reverse order, so
        // the window goes first and the dataset its target points to goes last.
        std::unique_ptr<Dataset> lines;
        auto target = plainTarget(db, code, lines);
        std::unique_ptr<DocumentListWindow> w;
        if (which == DocumentList::Contract)
            w = std::make_unique<TfrmContractList>(db, target);
        else if (which == DocumentList::Shipped)
            w = std::make_unique<TfrmShipList>(db, target);
        else
            w = std::make_unique<TfrmCommodityList>(db, target);
        QCOMPARE(w->windowTitle(), documentListCaption(which));
        // A list opens on the current month. The documents counted here are dated 2020 and appear
        // only after the change to all periods.
        QVERIFY(w->monthButton()->isChecked());
        w->allButton()->click();
        // Limits the comparison to the documents made for the scope; A-1, D-OLD and QL-1, which
        // belong to 张三, would otherwise be counted in.
        const QString prefix = which == DocumentList::Contract ? QStringLiteral("SC-") : which == DocumentList::Shipped ? QStringLiteral("SD-") : QStringLiteral("SQ-");
        QStringList shown = numbersShown(w.get(), prefix);
        for (QString &n : shown)
            n.remove(0, prefix.size());
        QCOMPARE(shown, expected);
    }

    // The search box: typed text bound, % and _ literal, any case; the contract list takes the
    // whole number; an empty box searches nothing.
    void search_data() { kvtest::addDbKinds(); }
    void search()
    {
        LISTS_ENV(env);
        const Db &db = env->db;
        // Each number is a trap for one mistake. As wildcards, % and _ would find the other
        // numbers too, and an apostrophe put into the SQL text unbound would end the string early.
        for (const char *no : {"N%1", "N_2", "NX3", "n'4"}) {
            QVERIFY(addDocument(db, QString::fromUtf8(no), QStringLiteral("张三"), QStringLiteral("业务一部"), at(2019, 5, 5)));
            QVERIFY(addShippingLine(db, QString::fromUtf8(no), {{"item", 1}, {"gsitem", "S"}, {"quantity", 1}}));
        }
        std::unique_ptr<Dataset> lines;
        TfrmShipList ships(db, plainTarget(db, 4, lines));
        ships.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ships));
        QVERIFY(numbersShown(&ships, QStringLiteral("N")).isEmpty()); // dated 2019: not this month
        // "x" is typed in lower case and must find NX3, which shows that case does not count.
        const struct {
            const char *text;
            QStringList expected;
        } cases[] = {
            {"%", {QStringLiteral("N%1")}},
            {"_", {QStringLiteral("N_2")}},
            {"x", {QStringLiteral("NX3")}},
            {"'", {QStringLiteral("n'4")}},
        };
        // The window still stands on the current month, yet the documents from 2019 are found: a
        // search is not held to the period the list opened with.
        for (const auto &c : cases) {
            ships.searchEdit()->clear();
            QTest::keyClicks(ships.searchEdit(), QString::fromUtf8(c.text));
            QTest::keyClick(ships.searchEdit(), Qt::Key_Return);
            // The empty prefix fetches every number listed. What remains after the filter are the
            // numbers made in this test, in either case of the letter.
            QStringList shown = numbersShown(&ships, QString());
            shown.removeIf([](const QString &n) { return !n.startsWith(QLatin1Char('N')) && !n.startsWith(QLatin1Char('n')); });
            QCOMPARE(shown, c.expected);
        }
        ships.searchEdit()->clear();
        QTest::keyClick(ships.searchEdit(), Qt::Key_Return); // nothing searched: the list stays
        // The one row is n'4, left from the last case. Had the empty search loaded the current
        // month again, a document from 2019 would be gone and the count 0.
        QCOMPARE(numbersShown(&ships, QStringLiteral("n'")).size(), 1);
        // The contract number is matched whole, in any case.
        TfrmContractList contracts(db, plainTarget(db, 4, lines));
        QTest::keyClicks(contracts.searchEdit(), QStringLiteral("a-1"));
        QTest::keyClick(contracts.searchEdit(), Qt::Key_Return);
        // A-1 has two lines and so two rows, but numbersShown names it once.
        QCOMPARE(numbersShown(&contracts, QString()), QStringList{QStringLiteral("A-1")});
        // Part of a number finds nothing here, whereas the shipped list above matches a single
        // character anywhere in it.
        contracts.searchEdit()->setText(QStringLiteral("A-"));
        QTest::keyClick(contracts.searchEdit(), Qt::Key_Return);
        QVERIFY(numbersShown(&contracts, QString()).isEmpty());
    }

    // Without the sales right 单价 and 客户简称 are neither shown nor read; the shipped
    // quantities only for shipping documents.
    void columns_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("sales");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Field names as the lists use them. They are looked for in the grid's columns and in the
        // query alike, since the two are built by separate functions and must agree.
        const QStringList sales{QStringLiteral("单价"), QStringLiteral("客户简称")};
        const QStringList shipped{QStringLiteral("qtyused"), QStringLiteral("qtybalance")};
        QTest::newRow("contracts for a shipping document") << int(DocumentList::Contract) << 18 << true << sales + shipped << QStringList{};
        QTest::newRow("contracts for a contract") << int(DocumentList::Contract) << 4 << true << sales << shipped;
        // Kind 19 counts as a shipping document like 18: the shipped quantities stay although the
        // sales columns go.
        QTest::newRow("contracts without the sales right") << int(DocumentList::Contract) << 19 << false << shipped << sales;
        QTest::newRow("shipped without the sales right") << int(DocumentList::Shipped) << 4 << false << QStringList{QStringLiteral("数量")} << sales;
        QTest::newRow("quoted") << int(DocumentList::Quoted) << 40 << true << sales + QStringList{QStringLiteral("报价数量")} << shipped;
    }
    void columns()
    {
        QFETCH(int, list);
        QFETCH(int, code);
        QFETCH(bool, sales);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // With all periods chosen no date is needed, so `today` is left unset. Nothing is run
        // here; only the text of the query is examined.
        ListRequest r{.list = DocumentList(list), .documentKind = code, .period = ListPeriod::All, .scope = QStringLiteral("全部"), .salesRight = sales};
        const QString sql = documentListQuery(1, r).sql;
        QStringList fields;
        for (const ListColumn &c : documentListColumns(DocumentList(list), code, sales))
            fields << c.field;
        for (const QString &f : present) {
            QVERIFY2(fields.contains(f), qPrintable(f));
            // The search is for the alias with " as " before it. The bare name would also be found
            // inside a longer one, such as 数量 within 报价数量.
            QVERIFY2(sql.contains(QStringLiteral(" as ") + f), qPrintable(f));
        }
        for (const QString &f : absent) {
            QVERIFY2(!fields.contains(f), qPrintable(f));
            QVERIFY2(!sql.contains(QStringLiteral(" as ") + f), qPrintable(f));
        }
        // Without the right the query does not even mention the customer table, so the name is not
        // fetched and then merely hidden.
        if (!sales)
            QVERIFY(!sql.contains(QStringLiteral("customer")));
    }

    void contractNumbers()
    {
        const auto n = [](const char *a) { return QString::fromLatin1(a); };
        // Only neighbouring repeats are merged: A, B, B, A gives A\B\A, where the second B is
        // dropped and the returning A is kept. In the source the doubled backslash stands for one.
        QCOMPARE(collectContractNumbers({n("A"), n("B"), n("B"), n("A")}), n("A\\B\\A"));
        QCOMPARE(collectContractNumbers({n("A"), n("A")}), n("A"));
        QCOMPARE(collectContractNumbers({}), QString());
    }

    // ---- the export -----------------------------------------------------------------------------

    // No row selected: said, nothing appended; the chooser no longer says the lists are missing.
    void nothingSelected_data() { kvtest::addDbKinds(); }
    void nothingSelected()
    {
        LISTS_ENV(env);
        std::unique_ptr<Dataset> lines;
        auto target = plainTarget(env->db, 4, lines);
        // Made before the click, so that the message the export shows is recorded in
        // `boxes.shown`.
        kvtest::MessageBoxes boxes;
        TfrmCommodityList w(env->db, target);
        w.show();
        QTest::mouseClick(w.exportButton(), Qt::LeftButton);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("请选定要导出的商品")});
        QCOMPARE(lines->recordCount(), 0);
        // Built over the same target. The tooltip of a choice would contain 尚未安装 if its list had
        // not been installed in initTestCase.
        TfrmDataChoice chooser(target);
        for (LineSource s : {LineSource::QuotedList, LineSource::ShippedList, LineSource::ContractList})
            QVERIFY(!chooser.choiceButton(s)->toolTip().contains(QStringLiteral("尚未安装")));
        kvtest::shoot(&w, QStringLiteral("commoditylist"));
    }

    // Export-contract lines A/G1, B/G3, B/G4, A/G2 into a shipping document with one line:
    // numbered 2 to 5, G1 with its 75 open pieces (120 − 45), customs prices by the setting,
    // the header from A-1 (the last row's) with "A-1\B-2\A-1", the cost sheet its freights;
    // all held until the save.
    void contractsIntoShippingDocument_data() { kvtest::addDbKinds(); }
    void contractsIntoShippingDocument()
    {
        LISTS_ENV(env);
        const Db &db = env->db;
        // Starts with customer C2 and no currency, and has one line of its own. The header values
        // read at the end can therefore only come from the export, and the new lines must begin at
        // number 2.
        QVERIFY(addDocument(db, QStringLiteral("D-NEW"), QStringLiteral("张三"), QStringLiteral("业务一部"), now()));
        QVERIFY(addShippingLine(db, QStringLiteral("D-NEW"), {{"item", 1}, {"gsitem", "OWN"}, {"quantity", 1}}));
        // The cost sheet exists before the export, so the freights have a row to be written to.
        QVERIFY(insert(db, QStringLiteral("cost"), {{"bianhao", "D-NEW"}, {"invoice_id", "D-NEW"}}));
        // With ckdj on, a contract line without a customs price takes its unit price instead; G2
        // checks this below.
        QVERIFY(exec(db, QStringLiteral("update yuqi set ckdj=:on"), {{"on", true}}));
        kvtest::MessageBoxes boxes;
        auto *ed = kvtest::openEditorOf<shipping::TfrmDocument1>(18, QStringLiteral("D-NEW"));
        QVERIFY(ed);
        // The order A-1, B-2, B-2, A-1 serves three checks at once: the numbering follows the
        // clicks, the two neighbouring B-2 rows give one entry in the contract numbers, and the
        // last row brings the header back to A-1.
        exportThroughChooser([ed] { ed->runCommand(int(shipping::Command::ImportFromModules)); }, LineSource::ContractList,
                             {{"A-1", "G1"}, {"B-2", "G3"}, {"B-2", "G4"}, {"A-1", "G2"}});
        // One message for the whole run, not one for each line.
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("数据已导出。")});
        QCOMPARE(linesOf(db, QStringLiteral("details"), QStringLiteral("invoice_id"), QStringLiteral("D-NEW")).size(), 1); // held
        QVERIFY(ed->save());
        // Only G1 has been shipped before, so it alone is reduced: 120 − 45 = 75. G3, G4 and G2
        // come with their full 10, 20 and 50.
        QCOMPARE(linesOf(db, QStringLiteral("details"), QStringLiteral("invoice_id"), QStringLiteral("D-NEW")),
                 (QStringList{QStringLiteral("1:OWN:1"), QStringLiteral("2:G1:75"), QStringLiteral("3:G3:10"), QStringLiteral("4:G4:20"),
                              QStringLiteral("5:G2:50")}));
        DbError err;
        // The Chinese names change fields on the way. The contract line's 中文报关品名 becomes
        // description_c, its description_c becomes commodity_c, and its commodity_c becomes
        // 中文品名描述. The checks on values 7 to 9 follow that shift.
        auto q = db.exec(QStringLiteral("select 报关数量, bg_price, order_id, 客户订单, 客户货号, xvhao, yhzt, description_c, commodity_c, 中文品名描述,"
                                        " 客户条形码, package, pcrate from details where invoice_id='D-NEW' and item=2"), {}, &err);
        QVERIFY2(q && q->next(), qPrintable(err.message + err.cause));
        QCOMPARE(q->value(0).toDouble(), 75.0);
        QCOMPARE(q->value(1).toDouble(), 2.0); // the contract line's customs price
        // On a shipping line order_id holds the contract number. The customer's order CO-1 from
        // the contract line goes to 客户订单.
        QCOMPARE(q->value(2).toString(), QStringLiteral("A-1"));
        QCOMPARE(q->value(3).toString(), QStringLiteral("CO-1"));
        QCOMPARE(q->value(4).toString(), QStringLiteral("K-G1"));
        // The link back to the contract line, the same one by which D-OLD's 45 pieces were
        // deducted.
        QCOMPARE(q->value(5), one(db, QStringLiteral("select id from cdetails where cntr_id='A-1' and gsitem='G1'")));
        QCOMPARE(q->value(6).toString(), QStringLiteral("待验"));
        QCOMPARE(q->value(7).toString(), QStringLiteral("玩具熊"));
        QCOMPARE(q->value(8).toString(), QStringLiteral("熊"));
        QCOMPARE(q->value(9).toString(), QStringLiteral("毛绒熊"));
        QCOMPARE(q->value(10).toString(), QStringLiteral("690001"));
        QCOMPARE(q->value(11).toString(), QStringLiteral("CTNS"));
        QCOMPARE(q->value(12).toDouble(), 1.0);
        // No customs price on G2's contract line: its unit price, the setting being on.
        QCOMPARE(one(db, QStringLiteral("select bg_price from details where invoice_id='D-NEW' and gsitem='G2'")).toDouble(), 4.0);
        const M d{{"d", "D-NEW"}};
        // Four exported rows give three entries, as the two from B-2 are neighbours.
        QCOMPARE(one(db, QStringLiteral("select cntr_id from document where invoice_id=:d"), d).toString(), QStringLiteral("A-1\\B-2\\A-1"));
        // Replaces the C2 the document was made with; B-2 would have left C2 in place.
        QCOMPARE(one(db, QStringLiteral("select cust_id from document where invoice_id=:d"), d).toString(), QStringLiteral("C1"));
        QCOMPARE(one(db, QStringLiteral("select shipmark from document where invoice_id=:d"), d).toString(), QStringLiteral("MARK A"));
        QCOMPARE(one(db, QStringLiteral("select term from document where invoice_id=:d"), d).toString(), QStringLiteral("FOB"));
        QCOMPARE(one(db, QStringLiteral("select ref from document where invoice_id=:d"), d).toString(), QStringLiteral("PO-A"));
        QCOMPARE(one(db, QStringLiteral("select curency from document where invoice_id=:d"), d).toString(), QStringLiteral("USD"));
        // The contract's gnfee lands in rmbfreight and its freight in usdfreight.
        QCOMPARE(one(db, QStringLiteral("select rmbfreight from cost where invoice_id=:d"), d).toDouble(), 1500.0);
        QCOMPARE(one(db, QStringLiteral("select usdfreight from cost where invoice_id=:d"), d).toDouble(), 300.0);
        // The setting is kept in the database and not in the document, so it is put back.
        QVERIFY(exec(db, QStringLiteral("update yuqi set ckdj=:off"), {{"off", false}}));
    }

    // Quoted and shipped lines into an export contract with lines 1 to 4: numbered 5 and 6 in
    // the order chosen; the discard drops them, the save writes them.
    void intoExportContract_data() { kvtest::addDbKinds(); }
    void intoExportContract()
    {
        LISTS_ENV(env);
        const Db &db = env->db;
        // Four stored lines, so the export has to go on at 5, and the discard has something to
        // return to.
        QVERIFY(addContract(db, QStringLiteral("K-4"), QStringLiteral("张三"), QStringLiteral("业务一部"), now(), {{"curency", "USD"}}));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(addContractLine(db, QStringLiteral("K-4"), {{"item", i}, {"gsitem", QStringLiteral("K%1").arg(i)}, {"quantity", 1}}));
        kvtest::MessageBoxes boxes;
        auto *ed = kvtest::openEditorOf<contracts::TfrmContractEdit>(4, QStringLiteral("K-4"));
        QVERIFY(ed);
        // Kept as a function because the same command is given four times, each time with another
        // list chosen.
        const auto command = [ed] { ed->runCommand(int(contracts::ContractCommand::DataChoice)); };
        exportThroughChooser(command, LineSource::QuotedList, {{"QL-1", "G1"}});
        exportThroughChooser(command, LineSource::ShippedList, {{"D-OLD", "G1"}});
        Dataset *lines = ed->lineGrid()->dataset();
        // Four stored lines and two exported ones, before anything is saved.
        QCOMPARE(lines->recordCount(), 6);
        // Discarded: the stored lines only.
        ed->discard();
        // `lines` still points to the editor's dataset after the discard; its content has gone
        // back to the stored four.
        QCOMPARE(lines->recordCount(), 4);
        QCOMPARE(linesOf(db, QStringLiteral("cdetails"), QStringLiteral("cntr_id"), QStringLiteral("K-4")).size(), 4);
        // Again, saved.
        exportThroughChooser(command, LineSource::ShippedList, {{"D-OLD", "G1"}});
        // This time the shipped line is chosen first, so it becomes 5 and the quoted one 6. The
        // numbers taken by the two discarded lines are free again.
        exportThroughChooser(command, LineSource::QuotedList, {{"QL-1", "G1"}});
        QVERIFY(ed->save());
        QCOMPARE(linesOf(db, QStringLiteral("cdetails"), QStringLiteral("cntr_id"), QStringLiteral("K-4")),
                 (QStringList{QStringLiteral("1:K1:1"), QStringLiteral("2:K2:1"), QStringLiteral("3:K3:1"), QStringLiteral("4:K4:1"),
                              QStringLiteral("5:G1:45"), QStringLiteral("6:G1:300")}));
        DbError err;
        auto q = db.exec(QStringLiteral("select unitprice, 报关单价, khitem, packnum, amount from cdetails where cntr_id='K-4' and item=5"), {}, &err);
        QVERIFY(q && q->next());
        // Both prices come from the 2.6 on D-OLD's line. The contract line behind it, with 2.5 and
        // a customs price of 2.0, is not consulted.
        QCOMPARE(q->value(0).toDouble(), 2.6);
        QCOMPARE(q->value(1).toDouble(), 2.6);
        QCOMPARE(q->value(2).toString(), QStringLiteral("K-OLD"));
        QCOMPARE(q->value(3).toDouble(), 4.0); // 4.5 cartons: whole, half to even
        QCOMPARE(q->value(4).toDouble(), 117.0); // 45 × 2.6
        q = db.exec(QStringLiteral("select unitprice, khitem, packnum, amount, description_c, commodity_c from cdetails where cntr_id='K-4' and item=6"), {}, &err);
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toDouble(), 1.5);
        QCOMPARE(q->value(1).toString(), QStringLiteral("K-Q1"));
        QCOMPARE(q->value(2).toDouble(), 2.0); // 2.5: half to even
        QCOMPARE(q->value(3).toDouble(), 450.0); // 300 × 1.5
        // Into a contract the two Chinese names keep their fields; into a sample, as
        // quotedIntoSample shows, they change places.
        QCOMPARE(q->value(4).toString(), QStringLiteral("熊"));
        QCOMPARE(q->value(5).toString(), QStringLiteral("毛绒熊"));
    }

    // A quoted line into a sample: the Chinese names cross, and the quotation line's five
    // pictures become a making sheet under this sample's number with its save; a sheet
    // without a number stays as it was.
    void quotedIntoSample_data() { kvtest::addDbKinds(); }
    void quotedIntoSample()
    {
        LISTS_ENV(env);
        const Db &db = env->db;
        QVERIFY(insert(db, QStringLiteral("sample"), {{"bianhao", "SM-L"}, {"salesman", "张三"}, {"depart", "业务一部"}}));
        // A sheet that does not belong to SM-L, stored before the export so that the last check
        // can find it still there.
        QVERIFY(insert(db, QStringLiteral("dayang"), {{"bianhao", ""}, {"gsitem", "LOOSE"}}));
        // No editor takes part here. The test works on the data module's own datasets, the pair
        // that is handed to saveRecord further down.
        Dataset *sample = dtmdlBusiness->dataset(QStringLiteral("adodtstSample"));
        Dataset *details = dtmdlBusiness->dataset(QStringLiteral("adodtstSampleDetails"));
        sample->setSql(QStringLiteral("select * from vw_sample where bianhao=:b"));
        sample->setParam(QStringLiteral("b"), QStringLiteral("SM-L"));
        QVERIFY(sample->open());
        // Opening the sample may already have opened its details, so they are opened here only if
        // that has not happened.
        QVERIFY(details->isOpen() || details->open());
        auto target = headerLineTarget(40, sample, details);
        kvtest::MessageBoxes boxes;
        {
            TfrmCommodityList w(db, target);
            w.show();
            // Called directly, not through the chooser: the window was built by the test and
            // nothing has to be answered.
            exportRows(&w, {{"QL-1", "G1"}});
        }
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("数据已导出。")});
        QCOMPARE(details->recordCount(), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from dayang where bianhao='SM-L'")), 0); // held
        DbError err;
        // Both datasets are saved in one call. The making sheet is not among them, yet it must be
        // written along with them, as the count of 0 just before and the query below show.
        QVERIFY2(dtmdlBusiness->saveRecord(TdtmdlBusiness::Record::Sample, {sample, details}, &err), qPrintable(err.message + err.cause));
        auto q = db.exec(QStringLiteral("select description_c, commodity_c, 工厂货号, khitem from sampledetails where bianhao='SM-L'"), {}, &err);
        QVERIFY(q && q->next());
        // The names have changed places: the quotation line has 熊 in description_c and 毛绒熊 in
        // commodity_c.
        QCOMPARE(q->value(0).toString(), QStringLiteral("毛绒熊"));
        QCOMPARE(q->value(1).toString(), QStringLiteral("熊"));
        QCOMPARE(q->value(2).toString(), QStringLiteral("F-G1"));
        QCOMPARE(q->value(3).toString(), QStringLiteral("K-Q1"));
        q = db.exec(QStringLiteral("select photo, 图片二, 图片三, 图片四, 图片五 from dayang where bianhao='SM-L' and gsitem='G1'"), {}, &err);
        QVERIFY(q && q->next());
        // The columns are read in the order of the pictures, so column 0 must hold p1 and column 4
        // p5. A picture in the wrong field fails by its number.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(q->value(i).toByteArray(), QByteArray("p") + QByteArray::number(i + 1));
        // One sheet for the item, not one for each picture.
        QVERIFY(!q->next());
        QCOMPARE(count(db, QStringLiteral("select count(*) from dayang where gsitem='LOOSE' and bianhao=''")), 1);
    }
};

// Supplies main() with the application object that the windows need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDocumentLists)
#include "test_documentlists.moc"
