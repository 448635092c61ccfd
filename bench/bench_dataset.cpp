// Dataset engine against the database's own C library (SQLite, or libpq for the tests'
// server with --pg) on generated data of realistic size: 100,000 customers and 1,000,000
// contract lines. Per table: every row read (open and last) beside the same SELECT through
// the C library, the memory the rows take, the first grid screen, every field of every row
// read, and a list page's open with its first screen; then a batch write of 1,000 lines.
//   bench_dataset [--pg] [customers] [lines]
#include "benchdb.h"
#include "benchmodules.h"
#include "data/engine/datasetmodel.h"
#include "data/engine/dataset.h"
#include "data/database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QSqlRecord>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>

using namespace kv;

namespace {

using bench::ms;

// Memory in use on the heap, in MiB (what is allocated now, whatever was freed before).
double heapMiB()
{
    // glibc counts blocks it maps separately in hblkhd and not in uordblks, so large buffers would
    // be missing from the figure without the sum.
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// A plain fetch of every row: the query's values kept as the driver gives them.
double plainFetchMiB(const Db &db, const QString &sql)
{
    // Taken before the container and the query exist, so the difference at the end covers both.
    const double before = heapMiB();
    std::vector<QVariantList> rows;
    auto q = db.exec(sql);
    // A query that fails yields no rows and a figure near zero, which is why the caller checks for
    // a positive value before dividing by it.
    while (q && q->next()) {
        QVariantList row;
        const int n = q->record().count();
        // Reserving the exact width keeps spare capacity in each row's list out of the measured
        // memory.
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q->value(i);
        rows.push_back(std::move(row));
    }
    // Evaluated while rows is still alive. The memory is released only after the result has been
    // computed.
    return heapMiB() - before;
}

// The first screen of a grid over a dataset.
double firstScreen(Dataset &ds)
{
    QElapsedTimer t;
    t.start();
    // The clock already runs, so building the model counts too. The model is declared before the
    // view and is therefore destroyed after it.
    DatasetModel model(&ds);
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 800);
    view.show();
    view.scrollToTop();
    // show() only queues the work, and the layout and painting happen here, before the time is
    // read.
    QApplication::processEvents();
    return ms(t);
}

// Writes both tables through the C library in one transaction, with one prepared statement per
// table that is run again for each row. The tables must already exist.
void fill(const QString &file, int customers, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO customer (cust_id, customer, address, tel, email, salesman, depart, brief, wdate, turnover, state)"
                           " VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < customers; ++i) {
        const QByteArray id = "C" + QByteArray::number(i).rightJustified(6, '0');
        const QByteArray name = "客户公司 Customer Trading Co., Ltd. " + QByteArray::number(i);
        const QByteArray addr = "No. " + QByteArray::number(i % 999) + " Harbour Road, 宁波";
        // Strings built for the row are bound as TRANSIENT, so SQLite takes its own copy. The
        // literals can be STATIC because they exist for the whole run.
        sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, addr.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, "0574-87654321", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, "buyer@example.com", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, i % 2 ? "张三" : "李四", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 7, "业务一部", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 8, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 9, "2026-03-05 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 10, i * 1.5);
        sqlite3_bind_text(st, 11, "USA", -1, SQLITE_STATIC);
        sqlite3_step(st);
        // A statement has to be reset before it can run again. Reset keeps the old bindings, and
        // each round overwrites all of them.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO cdetails (cntr_id, description, description_c, quantity, unitprice, amount, gsitem)"
                           " VALUES (?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < lines; ++i) {
        // Ten lines share a contract: i = 25 gives HT0000002. The padding to seven digits makes
        // text order equal number order, which the range query at the end of main() relies on.
        const QByteArray cntr = "HT" + QByteArray::number(i / 10).rightJustified(7, '0');
        const QByteArray item = "G" + QByteArray::number(i % 100000).rightJustified(6, '0');
        sqlite3_bind_text(st, 1, cntr.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, "CERAMIC MUG 350ML, PRINTED, GIFT BOX", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "陶瓷杯", -1, SQLITE_STATIC);
        // Quantities run from 100 to 999, and the amount below repeats the formula: i = 950 gives
        // 150 pieces and 150 * 1.25 = 187.5.
        sqlite3_bind_double(st, 4, 100 + i % 900);
        sqlite3_bind_double(st, 5, 1.25);
        sqlite3_bind_double(st, 6, (100 + i % 900) * 1.25);
        sqlite3_bind_text(st, 7, item.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Needed before the close, because SQLite rolls back a transaction that is still open when its
    // connection closes.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication is built, since Qt chooses its platform plugin at that moment.
    benchdata::offscreenUnlessSet();
    // The flag is taken out of the arguments first, so that argv[1] and argv[2] below are the two
    // counts with or without it.
    const bool server = bench::takeFlag(argc, argv, "--pg");
    QApplication app(argc, argv);
    // Line buffering makes each result appear as soon as it is printed, also when the output goes
    // to a pipe or a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int customers = argc > 1 ? atoi(argv[1]) : 100000;
    const int lines = argc > 2 ? atoi(argv[2]) : 1000000;
    // Declared before the database, so it is destroyed after it and the file is not removed while
    // the connection is open.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    DbError err;
    if (!benchdata::createDatabase(file))
        return 1;
    QElapsedTimer t;
    t.start();
    fill(file, customers, lines);
    printf("generated %d customers and %d contract lines in %.0f ms\n", customers, lines, ms(t));
    bench::ServerCopy copy;
    std::optional<ServerSettings> pg;
    std::optional<Db> db;
    if (server) {
        QString why;
        // Only these two tables are copied, so a query on another table added below needs its name
        // in this list too.
        if (!copy.make(file, {QStringLiteral("customer"), QStringLiteral("cdetails")}, &why)) {
            fprintf(stderr, "server: %s\n", qPrintable(why));
            return 1;
        }
        pg = copy.settings();
        db = Db::openServer(QStringLiteral("bench"), *pg, &err);
    } else {
        db = Db::openSqlite(QStringLiteral("bench"), file, &err);
    }
    if (!db) {
        fprintf(stderr, "open: %s\n", qPrintable(err.cause));
        return 1;
    }
    printf("database: %s\n", server ? "PostgreSQL" : "SQLite");

    struct Case { const char *name; const char *sql; };
    for (const Case &c : {Case{"customer", "select * from customer"}, Case{"cdetails", "select * from cdetails"}}) {
        int rawRows = 0;
        const QString sql = QString::fromLatin1(c.sql);
        size_t valueBytes = 0;
        // Reads the whole table through the C library, and valueBytes collects the size of the
        // values themselves, the yardstick for the memory figures below.
        const double raw = pg ? bench::pgFloor(*pg, sql, {}, -1, &rawRows, &valueBytes)
                              : bench::sqliteFloor(file, sql, {}, -1, &rawRows, &valueBytes);
        // Runs before heapBefore is taken, and its rows are freed on return, so they do not count
        // towards the dataset's memory.
        const double plain = plainFetchMiB(*db, sql);
        const double heapBefore = heapMiB();
        Dataset ds(*db, QString::fromLatin1(c.name));
        ds.setSql(sql);
        t.restart();
        ds.open();
        // open() alone need not read the whole table, and moving to the last row brings in the
        // rest, which makes the time comparable with the full read above.
        ds.last();
        const double openLast = ms(t);
        // Taken before the grid is built, so that the model and the view are not counted as the
        // dataset's memory.
        const double memory = heapMiB() - heapBefore;
        const double screen = firstScreen(ds);
        // What an export does: every field of every row.
        t.restart();
        size_t cells = 0;
        for (int r = 0; r < ds.recordCount(); ++r)
            for (int f = 0; f < ds.fieldCount(); ++f)
                cells += ds.valueAt(r, f).isValid();
        const double everyField = ms(t);
        printf("%-9s %8d rows  C library %8.1f ms  open+last %8.1f ms (%.2fx)  first grid screen %6.1f ms\n",
               c.name, ds.recordCount(), raw, openLast, openLast / raw, screen);
        const double values = double(valueBytes) / (1024.0 * 1024.0);
        printf("%-9s memory of every row: dataset %.1f MiB; the values' own bytes %.1f MiB (%.2fx); a fetch into QVariant "
               "lists %.1f MiB (%.2fx)\n", c.name, memory, values, values > 0 ? memory / values : 0.0, plain,
               plain > 0 ? memory / plain : 0.0);
        printf("%-9s every field of every row read %8.1f ms (%zu values)\n", c.name, everyField, cells);
        // What a list page does: open, and show the grid over the rows read so far.
        Dataset page(*db, QString::fromLatin1(c.name));
        page.setSql(sql);
        t.restart();
        page.open();
        const double openScreen = ms(t) + firstScreen(page);
        int screenRows = 0;
        // The limit of 50 rows stands for one screen, in contrast to the -1 used for the whole
        // table.
        const double rawScreen = pg ? bench::pgFloor(*pg, sql, {}, 50, &screenRows) : bench::sqliteFloor(file, sql, {}, 50, &screenRows);
        printf("%-9s open + first grid screen %6.1f ms (%d rows read), first 50 rows through the C library %.1f ms\n",
               c.name, openScreen, page.fetchedCount(), rawScreen);
    }

    Dataset lines1000(*db, QStringLiteral("cdetails"));
    // The upper bound is exclusive, so contracts HT0000000 to HT0000099 match: 100 contracts of
    // ten lines are 1,000 rows, or fewer if fewer lines were generated.
    lines1000.setSql(QStringLiteral("select * from cdetails where cntr_id >= :a and cntr_id < :b"));
    lines1000.setParam(QStringLiteral("a"), QStringLiteral("HT0000000"));
    lines1000.setParam(QStringLiteral("b"), QStringLiteral("HT0000100"));
    // Switched on before the edits, so that the changed quantities wait in the dataset for
    // updateBatch().
    lines1000.setBatch(true);
    lines1000.open();
    for (lines1000.first(); !lines1000.eof(); lines1000.next())
        lines1000.setValue(QStringLiteral("quantity"), lines1000.num(QStringLiteral("quantity")) + 1);
    // The clock starts again after the editing loop, so only the writing is measured.
    t.restart();
    const bool ok = lines1000.updateBatch(&err);
    printf("updateBatch of %d changed lines in one transaction: %.1f ms%s\n", lines1000.recordCount(), ms(t),
           ok ? "" : " (FAILED)");
    // Only the result of the batch write decides this exit code.
    return ok ? 0 : 1;
}
