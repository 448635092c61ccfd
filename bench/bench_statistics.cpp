// Reminders and dashboards on generated data of realistic size: 200,000 export contracts of 5
// lines (a million contract lines) with 50,000 purchase contracts, 200,000 shipping documents
// of 5 lines (a million shipping lines) and 500,000 receipts and payments. Measured:
//   - each reminder page's first screen, with its calculated columns, beside the same SQL
//     through the database's C library;
//   - the default dashboard's full load (every query of a run, all rows), each beside its SQL;
//   - the business analysis of each content × object over a quarter, beside its SQL;
//   - the statistics panel's kinds, the rankings (analysis × measure) and every quadrant of the
//     quadrant dashboards over their periods, each beside its SQL, with 200,000 quotations and
//     100,000 customers besides;
//   - how long the window takes to answer a key while the slowest of all those queries runs on
//     the dashboards' worker, read whole (goal: within 100 ms), and how long a cancel takes to
//     stop it (goal: within 200 ms).
//
//   bench_statistics [--pg] [contracts]
#include "benchstart.h"

#include "data/levels.h"
#include "statistics/analysis.h"
#include "statistics/figurerun.h"
#include "statistics/figures.h"
#include "statistics/quadrants.h"
#include "statistics/rankings.h"
#include "statistics/statquery.h"
#include "statistics/tips.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

// Lines per export contract and per shipping document. The line numbers of the three line tables
// are worked out from it: contract c owns the numbers c × 5 + 1 to c × 5 + 5. The purchase lines
// take the first two of a contract, so it must not fall below 2.
constexpr int kLinesEach = 5;
// A fixed day in place of the calendar's: the generated dates, the reminders and the periods
// measured all hang on it, so a run on another day reads the same rows.
const QDate kToday(2026, 12, 16);

// Day i of the generated calendar at ten o'clock, starting again at 2024-01-01 once i reaches
// span. Callers pass row numbers of zero or more; a negative one would give a date before the
// start.
QByteArray day(int i, int span) { return QDate(2024, 1, 1).addDays(i % span).toString(Qt::ISODate).toLatin1() + " 10:00:00"; }

// Fills the tables so that rows belong together by their number alone: export contract HT i goes
// to customer i % 900 and ships as document FP i, and purchase GH p serves export contract HT 4p.
// A formula that appears in several of the inserts has to be changed in all of them, or the joins
// of the measured queries find nothing.
void fill(const QString &file, int contracts)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // One transaction around the inserts; outside one, SQLite commits each statement by itself,
    // which is far too slow for millions of rows.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // 1,140 days: 1,080 from 2024-01-01 to kToday and 60 beyond it, so that the reminders looking
    // 30 days ahead find rows. The last generated day is 2027-02-13, and 200,000 contracts put
    // about 175 on each day.
    const int span = int(QDate(2024, 1, 1).daysTo(kToday.addDays(60)));
    // The first 1,000 partners trade; the other 99,000 customers are only on file.
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, wdate, leixing, laiyuan, state_c) VALUES (?,?,?,?,?,?,?,?)",
               100000, [&](sqlite3_stmt *st, int i) {
                   text(st, 1, key("C", i));
                   text(st, 2, "Trading partner " + QByteArray::number(i));
                   text(st, 3, "P" + QByteArray::number(i));
                   // Partners 900 to 999 are the suppliers. Export contracts, quotations and
                   // documents draw from 0 to 899 and purchases from 900 to 999, so the two groups
                   // never mix.
                   text(st, 4, i < 900 || i >= 1000 ? "客户" : "供应商");
                   // Seven shares no factor with the span of 1,140, so the registration dates
                   // still reach every day of it.
                   text(st, 5, day(i * 7, span));
                   // Small moduli give a few large groups to count: 6 types, 9 sources and 12
                   // markets over 100,000 customers.
                   text(st, 6, "类型" + QByteArray::number(i % 6));
                   text(st, 7, "来源" + QByteArray::number(i % 9));
                   text(st, 8, "市场" + QByteArray::number(i % 12));
               });
    // 200,000 quotations with an execution note on every third and an inquiry source.
    insertRows(db, "INSERT INTO price (pricelist_id, category, salesman, depart, wdate, zxsm, zx, inquiryfrom, cust_id)"
                   " VALUES (?,?,?,?,?,?,?,?,?)",
               200000, [&](sqlite3_stmt *st, int i) {
                   text(st, 1, key("BJ", i));
                   text(st, 2, "报价");
                   text(st, 3, "业务员" + QByteArray::number(i % 20 + 1));
                   text(st, 4, i % 2 ? "业务一部" : "业务二部");
                   text(st, 5, day(i, span));
                   // Of the quotations with a note, the odd ones read 成交 and the even ones 客户回复:
                   // number 3 is a deal, number 6 a reply, numbers 4 and 5 have none. So one
                   // quotation in six carries the 成交 that the quadrants and the feedback queries
                   // in main ask for.
                   if (i % 3)
                       sqlite3_bind_null(st, 6);
                   else
                       text(st, 6, i % 2 ? "成交" : "客户回复");
                   sqlite3_bind_int(st, 7, i % 7 == 0 ? 1 : 0);
                   text(st, 8, "来源" + QByteArray::number(i % 5));
                   text(st, 9, key("C", i % 900));
               });
    // The 20,000 products that the lines name through id % 20000; with a million export lines each
    // product is on 50 of them.
    insertRows(db, "INSERT INTO commodity (bianhao, category) VALUES (?,?)", 20000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("G", i));
        // Every tenth product gets an empty category, so groupings by category meet that case as
        // well; the others share seven.
        text(st, 2, i % 10 ? "玩具" + QByteArray::number(i % 7) : QByteArray());
    });
    // Shared by the export and the purchase contracts, which differ in cntr_type. Both lambdas
    // below bind the same thirteen positions, so a change of the column list has to be made in
    // both.
    const char *contractSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, salesman, depart, curency, sdate, usdamt1, yjrate,"
                              " yjusdrate, wxht, fkqx, 扣款) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    insertRows(db, contractSql, contracts, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("HT", i));
        text(st, 2, "出口合同");
        text(st, 3, key("C", i % 900));
        text(st, 4, "业务员" + QByteArray::number(i % 20 + 1));
        text(st, 5, i % 2 ? "业务一部" : "业务二部");
        text(st, 6, "USD");
        text(st, 7, day(i, span));
        sqlite3_bind_double(st, 8, 5000 + i % 997);
        sqlite3_bind_double(st, 9, 6.9);
        // Every fiftieth contract has a rate of 0, so the calculations also run over rows without
        // one.
        sqlite3_bind_double(st, 10, i % 50 ? 7.1 : 0);
        // An export contract refers to no other; on a purchase this column holds the number of the
        // export contract it was made for.
        sqlite3_bind_null(st, 11);
        sqlite3_bind_double(st, 12, 0);
        sqlite3_bind_double(st, 13, 0);
    });
    // One purchase for every fourth export contract. At the default of 200,000 that is GH 0 to GH
    // 49,999, the last of them for HT 199,996.
    const int purchases = contracts / 4;
    insertRows(db, contractSql, purchases, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("GH", i));
        text(st, 2, "购货合同");
        // The supplier of purchase i. The shipping lines and the payments work it out again from
        // the contract number as 900 + (c / 4) % 100 and must come to the same partner.
        text(st, 3, key("C", 900 + i % 100));
        text(st, 4, "业务员" + QByteArray::number(i % 20 + 1));
        text(st, 5, i % 2 ? "业务一部" : "业务二部");
        text(st, 6, "RMB");
        // Export contract 4i is dated day(4i), so a purchase bears the date of the contract it
        // serves.
        text(st, 7, day(i * 4, span));
        sqlite3_bind_double(st, 8, 3000);
        sqlite3_bind_double(st, 9, 6.9);
        sqlite3_bind_double(st, 10, 7.1);
        text(st, 11, key("HT", i * 4));
        sqlite3_bind_double(st, 12, 30);
        sqlite3_bind_double(st, 13, i % 5 ? 0 : 100);
    });
    // Export lines 1 … contracts × 5 (xvhao = id); a purchase line for the first two lines of
    // every fourth contract.
    const char *lineSql = "INSERT INTO cdetails (id, cntr_id, xvhao, gsitem, khitem, gcitem, commodity, description, quantity, unit,"
                          " unitprice, amount, delivery) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    insertRows(db, lineSql, contracts * kLinesEach, [&](sqlite3_stmt *st, int i) {
        const int id = i + 1;
        // Integer division hands five lines in a row to one contract: i = 5 to 9, ids 6 to 10,
        // belong to HT 1.
        const int c = i / kLinesEach;
        sqlite3_bind_int(st, 1, id);
        text(st, 2, key("HT", c));
        // The line number runs on through all contracts instead of starting again at 1 in each, so
        // by itself it picks out one export line for the purchase and shipping lines that repeat
        // it.
        sqlite3_bind_int(st, 3, id);
        text(st, 4, key("G", id % 20000));
        text(st, 5, "K" + QByteArray::number(id % 5000));
        text(st, 6, "F" + QByteArray::number(id % 3000));
        text(st, 7, "PLUSH TOY");
        text(st, 8, "Plush toy bear 30cm, with ribbon");
        sqlite3_bind_double(st, 9, 100 + id % 400);
        text(st, 10, "PCS");
        sqlite3_bind_double(st, 11, 1.25 + id % 7);
        // Quantity times price, written out from the same terms as the two columns above: id 8 has
        // 108 pieces at 2.25, which is 243.
        sqlite3_bind_double(st, 12, (100 + id % 400) * (1.25 + id % 7));
        // Thirty days after the contract, except where the calendar starts again: a contract on
        // day 1,120 gets day 1,150 % 1,140 = 10, which is 2024-01-11 and lies before the contract
        // itself.
        text(st, 13, day(c + 30, span));
    });
    insertRows(db, lineSql, purchases * 2, [&](sqlite3_stmt *st, int i) {
        const int p = i / 2;
        // The number of the export line being bought. Purchase 3 has i = 6 and 7, which give 3 × 4
        // × 5 + 1 = 61 and 62, the first two lines of export contract 12.
        const int xvhao = p * 4 * kLinesEach + i % 2 + 1;
        // Purchase lines share the table with the export lines, so their ids go on after the last
        // of those: 1,000,001 at the default size.
        sqlite3_bind_int(st, 1, contracts * kLinesEach + i + 1);
        text(st, 2, key("GH", p));
        sqlite3_bind_int(st, 3, xvhao);
        // Product, factory number and quantity use the export line's formulas on xvhao, so both
        // sides of a purchase agree on what was bought.
        text(st, 4, key("G", xvhao % 20000));
        text(st, 5, "");
        text(st, 6, "F" + QByteArray::number(xvhao % 3000));
        text(st, 7, "PLUSH TOY");
        text(st, 8, "Plush toy bear 30cm, with ribbon");
        sqlite3_bind_double(st, 9, 100 + xvhao % 400);
        text(st, 10, "PCS");
        sqlite3_bind_double(st, 11, 8.5);
        sqlite3_bind_double(st, 12, (100 + xvhao % 400) * 8.5);
        text(st, 13, day(p * 4 + 30, span));
    });
    // Shipping documents FP i ship the lines of export contract i.
    insertRows(db, "INSERT INTO document (invoice_id, cust_id, salesman, depart, curency, invoiceDate, shipment, shrq, totalamt,"
                   " commission, cmethod, 扣减费用, usdamt, usdamt1, cntr_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               contracts, [&](sqlite3_stmt *st, int i) {
                   // The same i gives the document its contract, customer, salesman and
                   // department, so a document never disagrees with the contract it ships.
                   text(st, 1, key("FP", i));
                   text(st, 2, key("C", i % 900));
                   text(st, 3, "业务员" + QByteArray::number(i % 20 + 1));
                   text(st, 4, i % 2 ? "业务一部" : "业务二部");
                   text(st, 5, "USD");
                   // The dates follow the contract's by 20, 25 and 85 days. FP 0, with its
                   // contract on 2024-01-01, is invoiced on 01-21, ships on 01-26 and has its shrq
                   // on 03-26. Each date wraps on its own, so near the end of the span a later
                   // step can fall at the start of the calendar.
                   text(st, 6, day(i + 20, span));
                   text(st, 7, day(i + 25, span));
                   text(st, 8, day(i + 85, span));
                   sqlite3_bind_double(st, 9, 8000 + i % 991);
                   // Amount and method go together: two documents in three have 2 as a percentage,
                   // the third has 100 entered directly. Both lines must test i % 3 alike, or a
                   // 100 would be read as a percentage.
                   sqlite3_bind_double(st, 10, i % 3 ? 2 : 100);
                   text(st, 11, i % 3 ? "按百分比" : "直接输入");
                   sqlite3_bind_double(st, 12, 0);
                   sqlite3_bind_double(st, 13, 8000 + i % 991);
                   sqlite3_bind_double(st, 14, 8000 + i % 991);
                   text(st, 15, key("HT", i));
               });
    insertRows(db, "INSERT INTO details (invoice_id, order_id, xvhao, gsitem, 客户货号, commodity, description, quantity, unit, amount,"
                   " 报关金额, meas, packnum, ps_id, supplier_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               contracts * kLinesEach, [&](sqlite3_stmt *st, int i) {
                   const int id = i + 1;
                   const int c = i / kLinesEach;
                   const bool bought = c % 4 == 0 && i % kLinesEach < 2;
                   text(st, 1, key("FP", c));
                   text(st, 2, key("HT", c));
                   sqlite3_bind_int(st, 3, id);
                   text(st, 4, key("G", id % 20000));
                   text(st, 5, "K" + QByteArray::number(id % 5000));
                   text(st, 6, "PLUSH TOY");
                   text(st, 7, "Plush toy bear 30cm, with ribbon");
                   // Every third line ships 40 pieces fewer than the contract has: id 3 ships 63
                   // of 103. The smallest quantity is 100 - 40 = 60, so none reaches zero.
                   sqlite3_bind_double(st, 8, 100 + id % 400 - (id % 3 ? 0 : 40));
                   text(st, 9, "PCS");
                   // Both amounts are worked out on the contract's quantity, also for a line that
                   // ships short: this one at the purchase price of 8.5, the next at the export
                   // price, which makes it equal to the contract line's amount.
                   sqlite3_bind_double(st, 10, (100 + id % 400) * 8.5);
                   sqlite3_bind_double(st, 11, (100 + id % 400) * (1.25 + id % 7));
                   sqlite3_bind_double(st, 12, 0.5);
                   sqlite3_bind_double(st, 13, 10);
                   if (bought) {
                       text(st, 14, key("GH", c / 4));
                       text(st, 15, key("C", 900 + (c / 4) % 100));
                   } else {
                       // Lines without a purchase have neither purchase contract nor supplier, so
                       // queries that start from the supplier side pass over them.
                       sqlite3_bind_null(st, 14);
                       sqlite3_bind_null(st, 15);
                   }
               });
    // Receipts and payments: proceeds, goods payments to the factories and fees.
    insertRows(db, "INSERT INTO sfmx (invoice_id, cust_id, cntr_id, wdate, curency, amount, descriptio, salesman, depart)"
                   " VALUES (?,?,?,?,?,?,?,?,?)",
               contracts * 5 / 2, [&](sqlite3_stmt *st, int i) {
                   const int c = i % contracts;
                   // The rows run through the documents two and a half times, and the round gives
                   // the kind. At 200,000 contracts row 450,000 is in round 2 with c = 50,000, a
                   // fee on FP 50,000; the fees stop at the first half of the documents.
                   const int kind = i / contracts; // 0 proceeds, 1 goods payments, 2 fees
                   text(st, 1, key("FP", c));
                   // Goods payments go to the supplier of purchase c / 4, the other two kinds are
                   // booked on the document's customer. Four documents in a row share one c / 4,
                   // so GH 1 is paid in four rows, on FP 4 to FP 7.
                   text(st, 2, kind == 1 ? key("C", 900 + (c / 4) % 100) : key("C", c % 900));
                   if (kind == 1)
                       text(st, 3, key("GH", c / 4));
                   else
                       sqlite3_bind_null(st, 3);
                   text(st, 4, day(c + 60, span));
                   text(st, 5, kind == 1 ? "RMB" : "USD");
                   // Proceeds of 4,000 stay below every document's total of 8,000 to 8,990, so
                   // each document is left with an open balance.
                   sqlite3_bind_double(st, 6, kind == 0 ? 4000 : 1500);
                   text(st, 7, kind == 0 ? "结汇款" : kind == 1 ? "货款" : "运费");
                   text(st, 8, "业务员" + QByteArray::number(c % 20 + 1));
                   text(st, 9, c % 2 ? "业务一部" : "业务二部");
               });
    // One follow-up for each purchase contract, entered on the contract's date and due ten days
    // later; pricelist_id holds the contract number here. Every third has tx at 0.
    insertRows(db, "INSERT INTO priceatch (pricelist_id, subject, wdate, txdate, tx, category) VALUES (?,?,?,?,?,?)", purchases,
               [&](sqlite3_stmt *st, int i) {
                   text(st, 1, key("GH", i));
                   text(st, 2, "跟进 " + QByteArray::number(i));
                   text(st, 3, day(i * 4, span));
                   text(st, 4, day(i * 4 + 10, span));
                   sqlite3_bind_int(st, 5, i % 3 ? 1 : 0);
                   text(st, 6, "购货合同");
               });
    // The settings that main reads back through readTipSettings. An UPDATE changes only rows that
    // are already there, so the table must have come with its row. showgh stays 0 here; main
    // switches it on in a copy for one extra measurement.
    sqlite3_exec(db, "UPDATE yuqi SET httip=30, chtip=30, shtip=30, finish=0, sptip=1, showgh=0, datechoice='装船日期'", nullptr, nullptr,
                 nullptr);
    finish(db);
}

// A reminder page's first screen as its grid reads it: the page's own dataset with its
// calculated columns, 40 rows, every column read.
double tipFirstScreen(bench::Target &database, const Db &db, int page, const tips::TipSettings &st, BoundQuery *query)
{
    // Built before the clock starts: the time covers making the dataset, opening it and reading
    // the cells, not composing the SQL.
    const BoundQuery q = tips::tipQuery(page, st, ScopeAll, kToday);
    rules::RuleContext ctx;
    // The calculated columns ask the context for the day; it has to be the day the query was built
    // for, or the two would disagree.
    ctx.today = [] { return kToday; };
    // One limit for the rows asked for, the rows read and the rows of the floor; the two times
    // compare only while all three agree.
    constexpr int screen = 40;
    QElapsedTimer t;
    t.start();
    Dataset *ds = tips::newTipDataset(db, page, ctx, nullptr);
    ds->setQuery(q);
    ds->setOpenRows(screen);
    DbError err;
    const bool opened = ds->open(&err);
    // A page with fewer than 40 rows ends at fetchedCount, and one that failed to open reads
    // nothing. The values are dropped, since only the cost of getting them counts.
    for (int row = 0; opened && row < screen && row < ds->fetchedCount(); ++row)
        for (int f = 0; f < ds->fieldCount(); ++f)
            ds->valueAt(row, f);
    // Taken before the floor runs and before the dataset is deleted, so neither is part of the
    // figure.
    const double took = ms(t);
    int read = 0;
    const double floor = database.floor(q.sql, q.params, screen, &read);
    const QByteArray what = tips::tipPages()[size_t(page)].caption.toUtf8();
    if (!opened)
        printf("  %s: FAILED %s %s\n", what.constData(), qPrintable(err.message), qPrintable(err.cause));
    printStep(what.constData(), took, floor, 1);
    delete ds;
    *query = q;
    return took;
}

// A query read whole, as the dashboards' worker reads it, beside the same SQL; the time of the
// read is returned so that the slowest can be found.
double wholeRead(bench::Target &database, const Db &db, const QByteArray &what, const BoundQuery &q)
{
    // The clock takes in the whole of readRows, from running the statement to holding the rows;
    // the floor is timed on its own afterwards.
    QElapsedTimer t;
    t.start();
    dash::Rows rows;
    DbError err;
    const bool ok = dash::readRows(db, q, &rows, &err);
    const double took = ms(t);
    int read = 0;
    // Here -1 stands where the first screen passes its 40 rows: the floor reads to the end too.
    const double floor = database.floor(q.sql, q.params, -1, &read);
    if (!ok)
        printf("  %s: FAILED %s %s\n", what.constData(), qPrintable(err.message), qPrintable(err.cause));
    printStep(what.constData(), took, floor, 1);
    return took;
}

// The longest time a key takes to reach a line edit while `q` runs on the worker: a key is
// posted every 5 ms and its arrival timed.
void keyWhileRunning(const Db &db, const BoundQuery &q)
{
    QLineEdit edit;
    edit.show();
    dash::FigureRun run;
    // Restarted at every tick, so an arrival is timed from the key posted last.
    QElapsedTimer posted;
    double worst = 0;
    int keys = 0;
    // textEdited comes from edits by the user and not from setText, so it shows that the key went
    // through the widget's own key handling.
    QObject::connect(&edit, &QLineEdit::textEdited, [&] {
        worst = std::max(worst, ms(posted));
        ++keys;
    });
    bool done = false;
    // Both outcomes set done; with finished alone, a failing query would leave the loop below
    // waiting forever. The connections are made before start so that no signal is missed.
    QObject::connect(&run, &dash::FigureRun::finished, [&] { done = true; });
    QObject::connect(&run, &dash::FigureRun::failed, [&](const QString &m) {
        printf("  the query failed: %s\n", qPrintable(m));
        done = true;
    });
    QElapsedTimer whole;
    whole.start();
    run.start(db, {q});
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The clock starts before the key is queued, so its wait behind other events counts.
        // sendEvent would call the widget directly and skip that wait. The event is made with new
        // because postEvent takes ownership and the queue deletes it.
        posted.start();
        QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    });
    ticker.start();
    // Ticks, keys and the window's other events are served from this loop, as in the running
    // program; anything that holds up this thread shows as a late key.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    printf("  the window answered %d keys while the query ran %.0f ms; the slowest key took %.1f ms (goal 100 ms)\n", keys,
           ms(whole), worst);
}

// How long a cancel takes to stop `q` on the worker once it has run 50 ms (goal 200 ms).
void cancelWhileRunning(const Db &db, const BoundQuery &q)
{
    dash::FigureRun run;
    run.start(db, {q});
    QElapsedTimer t;
    t.start();
    // Events go on being served during the 50 ms. A query that ends sooner leaves nothing to stop,
    // which is why main passes the slowest one it found.
    while (ms(t) < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer stopping;
    // Started before cancel is called, so time spent inside the call counts as well as the wait
    // until the run is idle.
    stopping.start();
    run.cancel();
    while (!run.idle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    printf("  a cancel stopped the statement in %.1f ms (goal 200 ms)\n", ms(stopping));
}

} // namespace

int main(int argc, char **argv)
{
    // Built on QApplication and not a plain core application because the key test shows a widget.
    bench::Start<QApplication> start(argc, argv, bench::Floors::ReadsOnly);
    const int contracts = start.count(1, 200000);
    if (!start.generate([&](const QString &file) { fill(file, contracts); }))
        return 1;
    printf("data: %d export contracts (%d lines), %d purchase contracts, %d shipping documents (%d lines), %d receipts and"
           " payments; generated in %.0f ms\n",
           contracts, contracts * kLinesEach, contracts / 4, contracts, contracts * kLinesEach, contracts * 5 / 2,
           start.generated.fillMs);
    BenchModules modules;
    if (!start.modules(modules))
        return 1;
    const Db db = modules.db;
    // Read after the data is filled, so it holds the values set at the end of fill; all reminder
    // pages share it.
    const tips::TipSettings st = tips::readTipSettings(db);

    double slowestMs = 0;
    BoundQuery slowest;
    // Compares the program's own time, not the floor, and keeps the query with it, so that the
    // last two tests can run it again. On a tie the earlier query stays.
    const auto keepSlowest = [&](double took, const BoundQuery &q) {
        if (took > slowestMs)
            slowestMs = took, slowest = q;
    };
    printf("reminder pages, first screen (30 days ahead, documents without a date too):\n");
    for (int page = 0; page < tips::TipSettingsPage; ++page) {
        BoundQuery q;
        const double took = tipFirstScreen(start.database, db, page, st, &q);
        keepSlowest(took, q);
    }
    {
        // A copy, so the settings in the database and those of the pages already measured stay as
        // they are.
        tips::TipSettings perPurchase = st;
        perPurchase.showgh = true;
        printf("  with 订单汇总取购货合同数据:\n");
        BoundQuery q;
        const double took = tipFirstScreen(start.database, db, tips::DueDelivery, perPurchase, &q);
        keepSlowest(took, q);
    }

    printf("default dashboard, every query read whole:\n");
    const QList<BoundQuery> queries = dash::defaultDashboardQueries(db.kind(), kToday, QStringLiteral("装船日期"));
    double dashboardMs = 0;
    for (int i = 0; i < queries.size(); ++i) {
        const double took = wholeRead(start.database, db, "query " + QByteArray::number(i + 1), queries[i]);
        // Adds up the program's reads alone; the floors run in between are left out.
        dashboardMs += took;
        keepSlowest(took, queries[i]);
    }
    printf("  the whole load: %.1f ms\n", dashboardMs);

    printf("business analysis over the last quarter, top 20:\n");
    const QStringList contents = dash::analysisContents();
    for (int c = 0; c < contents.size(); ++c) {
        // The position in the caption list is taken as the enum value, here and for the targets
        // below, so captions and enums must keep the same order.
        const auto content = dash::Content(c);
        QStringList targets = dash::analysisTargets(content);
        // A content without targets still has to be measured once: the empty entry gives the loop
        // one turn, and the printed name leaves out the ×.
        if (targets.isEmpty())
            targets << QString();
        for (int t = 0; t < targets.size(); ++t) {
            dash::AnalysisRequest r;
            r.content = content;
            r.target = dash::Target(t);
            r.top = 20;
            r.period = {kToday.addMonths(-3), kToday};
            r.datechoice = QStringLiteral("装船日期");
            r.scope = ScopeAll;
            const dash::AnalysisQuery q = dash::analysisQuery(r);
            const QByteArray what = (contents[c] + (targets[t].isEmpty() ? QString() : QStringLiteral(" × ") + targets[t])).toUtf8();
            keepSlowest(wholeRead(start.database, db, what, q.rows), q.rows);
        }
    }

    const dash::Period quarter{kToday.addMonths(-3), kToday};
    printf("statistics panel over the last quarter, company-wide:\n");
    const QStringList kinds = dash::statKindCaptions();
    // The kinds are numbered from 1 and their captions from 0, hence kind - 1 where the name is
    // printed.
    for (int kind = dash::StatDeals; kind <= dash::StatInvoiceJournal; ++kind) {
        dash::StatRequest r;
        r.kind = kind;
        r.from = quarter.from;
        r.to = quarter.to;
        r.scope = ScopeAll;
        r.lists = dash::statLists(ScopeAll, {}, {}, {}, {}, {});
        r.depart = QStringLiteral("全公司");
        r.salesman = QStringLiteral("全部");
        // For the customer kind this field carries 收汇情况; the other kinds get 出口合同, the type that
        // fill gives its export contracts.
        r.contractKind = kind == dash::StatCustomer ? QStringLiteral("收汇情况") : QStringLiteral("出口合同");
        r.datechoice = QStringLiteral("装船日期");
        const BoundQuery q = dash::statQuery(r).rows;
        keepSlowest(wholeRead(start.database, db, kinds[kind - 1].toUtf8(), q), q);
    }

    printf("rankings over the last quarter, top 15:\n");
    for (dash::RankBoard board : {dash::RankBoard::Customer, dash::RankBoard::Supplier, dash::RankBoard::Product}) {
        const QStringList analyses = dash::rankAnalyses(board), measures = dash::rankMeasures(board);
        // Each analysis is paired with each measure, both passed on as positions in the board's
        // own lists, which also supply the printed name.
        for (int a = 0; a < analyses.size(); ++a)
            for (int m = 0; m < measures.size(); ++m) {
                dash::RankRequest r;
                r.board = board;
                r.analysis = a;
                r.measure = m;
                r.period = quarter;
                r.depart = QStringLiteral("全部");
                r.departItems = {r.depart};
                r.datechoice = QStringLiteral("装船日期");
                r.kind = db.kind();
                const BoundQuery q = dash::rankQuery(r).rows;
                const QByteArray what = (dash::rankCaption(board) + QLatin1Char(' ') + analyses[a] + QStringLiteral(" × ") + measures[m]).toUtf8();
                keepSlowest(wholeRead(start.database, db, what, q), q);
            }
    }

    printf("quadrant dashboards (a quarter, or this year), company-wide:\n");
    for (const QList<dash::QuadrantSpec> &specs : {dash::businessQuadrants(), dash::documentQuadrants(), dash::productQuadrants(),
                                                   dash::marketingQuadrants()})
        for (const dash::QuadrantSpec &spec : specs) {
            dash::QuadrantInput in;
            in.kind = db.kind();
            // A quadrant that works by year gets the whole year of kToday, the others the quarter
            // ending on it.
            in.period = spec.year ? dash::yearPeriod(kToday.year()) : quarter;
            in.datechoice = QStringLiteral("装船日期");
            in.note = QStringLiteral("成交");
            in.value = spec.valueAll ? QStringLiteral("全部") : QString();
            const dash::QuadrantQuery q = spec.query(in);
            keepSlowest(wholeRead(start.database, db, spec.id.toUtf8(), q.chart), q.chart);
            // Only some quadrants have a total beside the chart. It is measured and printed but
            // not offered to keepSlowest.
            if (!q.total.sql.isEmpty())
                wholeRead(start.database, db, spec.id.toUtf8() + " total", q.total);
        }
    for (int period = 0; period < 3; ++period) {
        dash::FeedbackRequest r;
        r.kind = db.kind();
        r.today = kToday;
        r.period = dash::FeedbackPeriod(period);
        r.feedback = QStringLiteral("成交");
        r.source = QStringLiteral("全部");
        const BoundQuery q = dash::feedbackQuery(r).rows;
        keepSlowest(wholeRead(start.database, db, "yxChart2 feedback " + QByteArray::number(period), q), q);
    }

    printf("a key while the slowest query (%.0f ms) runs on the worker:\n", slowestMs);
    // The query runs to its end here before the cancel test starts it afresh, so the two never
    // compete for the database.
    keyWhileRunning(db, slowest);
    cancelWhileRunning(db, slowest);
    return 0;
}
