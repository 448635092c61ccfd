// Dataset engine against the raw SQLite library on generated data of realistic size:
// 100,000 customers and 1,000,000 contract lines.
//   bench_dataset [customers] [lines]
#include "data/datasetmodel.h"
#include "data/dataset.h"
#include "data/schema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace kv;

namespace {

double ms(QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Resident memory of the process in MiB.
double rssMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The first screen of a grid over a dataset.
double firstScreen(Dataset &ds)
{
    QElapsedTimer t;
    t.start();
    DatasetModel model(&ds);
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 800);
    view.show();
    view.scrollToTop();
    QApplication::processEvents();
    return ms(t);
}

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
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO cdetails (cntr_id, description, description_c, quantity, unitprice, amount, gsitem)"
                           " VALUES (?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < lines; ++i) {
        const QByteArray cntr = "HT" + QByteArray::number(i / 10).rightJustified(7, '0');
        const QByteArray item = "G" + QByteArray::number(i % 100000).rightJustified(6, '0');
        sqlite3_bind_text(st, 1, cntr.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, "CERAMIC MUG 350ML, PRINTED, GIFT BOX", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "陶瓷杯", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 4, 100 + i % 900);
        sqlite3_bind_double(st, 5, 1.25);
        sqlite3_bind_double(st, 6, (100 + i % 900) * 1.25);
        sqlite3_bind_text(st, 7, item.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The same SELECT through the C library, reading every column of every row.
double rawSelect(const QString &file, const char *sql, int *rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int cols = sqlite3_column_count(st);
    int n = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_TEXT: bytes += size_t(sqlite3_column_bytes(st, c)); (void)sqlite3_column_text(st, c); break;
            case SQLITE_FLOAT: bytes += sqlite3_column_double(st, c) > 0; break;
            case SQLITE_INTEGER: bytes += size_t(sqlite3_column_int64(st, c) & 1); break;
            default: break;
            }
        }
        ++n;
    }
    sqlite3_finalize(st);
    const double elapsed = ms(t);
    sqlite3_close(db);
    *rows = n + int(bytes == 0);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int customers = argc > 1 ? atoi(argv[1]) : 100000;
    const int lines = argc > 2 ? atoi(argv[2]) : 1000000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    DbError err;
    auto db = Db::openSqlite(QStringLiteral("bench"), file, &err);
    if (!db || !schema::createDatabase(*db, &err, QStringLiteral("bench"))) {
        fprintf(stderr, "cannot create database: %s\n", qPrintable(err.cause));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    fill(file, customers, lines);
    printf("generated %d customers and %d contract lines in %.0f ms\n", customers, lines, ms(t));

    struct Case { const char *name; const char *sql; };
    for (const Case &c : {Case{"customer", "select * from customer"}, Case{"cdetails", "select * from cdetails"}}) {
        int rawRows = 0;
        const double raw = rawSelect(file, c.sql, &rawRows);
        const double rssBefore = rssMiB();
        Dataset ds(*db, QString::fromLatin1(c.name));
        ds.setSql(QString::fromLatin1(c.sql));
        t.restart();
        ds.open();
        ds.last();
        const double openLast = ms(t);
        const double rss = rssMiB() - rssBefore;
        const double screen = firstScreen(ds);
        // What an export does: every field of every row.
        t.restart();
        size_t cells = 0;
        for (int r = 0; r < ds.recordCount(); ++r)
            for (int f = 0; f < ds.fieldCount(); ++f)
                cells += ds.valueAt(r, f).isValid();
        const double everyField = ms(t);
        printf("%-9s %8d rows  raw C %8.1f ms  open+last %8.1f ms (%.2fx)  first grid screen %6.1f ms  memory %.0f MiB\n",
               c.name, ds.recordCount(), raw, openLast, openLast / raw, screen, rss);
        printf("%-9s every field of every row read %8.1f ms (%zu values)\n", c.name, everyField, cells);
        // What a list page does: open, and show the grid over the rows read so far.
        Dataset page(*db, QString::fromLatin1(c.name));
        page.setSql(QString::fromLatin1(c.sql));
        t.restart();
        page.open();
        const double openScreen = ms(t) + firstScreen(page);
        printf("%-9s open + first grid screen %6.1f ms (%d rows read, %.3fx of raw C)\n",
               c.name, openScreen, page.fetchedCount(), openScreen / raw);
    }

    Dataset lines1000(*db, QStringLiteral("cdetails"));
    lines1000.setSql(QStringLiteral("select * from cdetails where cntr_id >= :a and cntr_id < :b"));
    lines1000.setParam(QStringLiteral("a"), QStringLiteral("HT0000000"));
    lines1000.setParam(QStringLiteral("b"), QStringLiteral("HT0000100"));
    lines1000.setBatch(true);
    lines1000.open();
    for (lines1000.first(); !lines1000.eof(); lines1000.next())
        lines1000.setValue(QStringLiteral("quantity"), lines1000.num(QStringLiteral("quantity")) + 1);
    t.restart();
    const bool ok = lines1000.updateBatch(&err);
    printf("updateBatch of %d changed lines in one transaction: %.1f ms%s\n", lines1000.recordCount(), ms(t),
           ok ? "" : " (FAILED)");
    return ok ? 0 : 1;
}
