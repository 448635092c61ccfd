#pragma once
// Helpers of the benchmarks that generate their data straight into an SQLite file.
#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <ctime>

namespace benchdata {

inline double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }
// The process's minor page faults so far: first touches of new pages of memory.
inline long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Processor time of the calling thread so far, user and system, in milliseconds (the thread's
// clock: getrusage counts in scheduler ticks of 4 ms on some kernels, coarser than a first
// screen).
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Inserts `n` rows with one prepared statement; `bind` fills row i.
inline void insertRows(sqlite3 *db, const char *sql, int n, const std::function<void(sqlite3_stmt *, int)> &bind)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        return;
    }
    for (int i = 0; i < n; ++i) {
        bind(st, i);
        sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    sqlite3_finalize(st);
}

inline void text(sqlite3_stmt *st, int col, const QByteArray &v)
{
    sqlite3_bind_text(st, col, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// Ends a generation run: commits, gathers the planner's statistics and closes the file.
inline void finish(sqlite3 *db)
{
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Benchmarks draw offscreen unless the caller chose a platform (call before QApplication).
inline void offscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The start of a benchmark process, before QApplication: offscreen as above, and each line of
// output printed as it comes.
inline void prepareProcess()
{
    offscreenUnlessSet();
    setvbuf(stdout, nullptr, _IOLBF, 0);
}

// The count in argument `i`, or `fallback` when the argument is not given.
inline int countArg(int argc, char **argv, int i, int fallback) { return argc > i ? atoi(argv[i]) : fallback; }

// "C0000042": a key of seven digits after its prefix.
inline QByteArray key(const char *prefix, int i) { return QByteArray(prefix) + QByteArray::number(i).rightJustified(7, '0'); }

// The assortment rows of the contract benchmarks, each bound by `assort(st, line id, document,
// category, plan, item)`: 500,000 of other documents (half invoices, half contract lines), and
// for each of `lines` lines of document `big` (line ids from `firstLine`) two plans of five
// rows each with their plan rows.
template <class Assort>
inline void insertAssortments(sqlite3 *db, const char *assortSql, const Assort &assort, const char *big, qint64 firstLine, int lines)
{
    insertRows(db, assortSql, 500000, [&assort](sqlite3_stmt *st, int i) {
        const bool invoice = i % 2;
        assort(st, 1 + (i * 7) % 1000000, invoice ? key("INV", i / 10) : key("HT", (i * 7) % 1000000 / 5), invoice ? "发票" : "订单",
               "ASSORTMENT A", i % 10 + 1);
    });
    insertRows(db, assortSql, lines * 10, [&assort, big, firstLine](sqlite3_stmt *st, int i) {
        assort(st, firstLine + i / 10, big, "订单", i % 10 < 5 ? "ASSORTMENT A" : "ASSORTMENT B", i % 5 + 1);
    });
    insertRows(db, "INSERT INTO astplan (line_id, cntr_id, gsitem, item, astname, quantity) VALUES (?,?,?,?,?,?)", lines * 2,
               [big, firstLine](sqlite3_stmt *st, int i) {
                   sqlite3_bind_int64(st, 1, firstLine + i / 2);
                   text(st, 2, big);
                   text(st, 3, key("G", i / 2 % 100000));
                   sqlite3_bind_int(st, 4, i % 2 + 1);
                   text(st, 5, i % 2 ? "ASSORTMENT B" : "ASSORTMENT A");
                   sqlite3_bind_int(st, 6, 600);
               });
}

// A quotation line: line number `item` of quotation `no`, item number G + i (of 100,000), a
// plush toy of realistic figures.
inline const char *const kQuotationLineSql =
    "INSERT INTO pricelst (pricelist_id, item, gsitem, commodity, description, unitprice, MOD, amount,"
    " gcprice, taxrate, qtyctn, packnum, grsctn, netctn, length, width, height, unit, punit)"
    " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
inline void bindQuotationLine(sqlite3_stmt *st, const QByteArray &no, int item, int i)
{
    text(st, 1, no);
    sqlite3_bind_int(st, 2, item);
    text(st, 3, key("G", i % 100000));
    text(st, 4, "PLUSH TOY");
    text(st, 5, "Plush toy bear 30cm, with ribbon and a long description of its packing");
    sqlite3_bind_double(st, 6, 1.25 + i % 7);
    sqlite3_bind_double(st, 7, 1200);
    sqlite3_bind_double(st, 8, 1200 * (1.25 + i % 7));
    sqlite3_bind_double(st, 9, 8.5);
    sqlite3_bind_double(st, 10, 13);
    sqlite3_bind_double(st, 11, 24);
    sqlite3_bind_double(st, 12, 50);
    sqlite3_bind_double(st, 13, 12.5);
    sqlite3_bind_double(st, 14, 11);
    sqlite3_bind_double(st, 15, 60);
    sqlite3_bind_double(st, 16, 40);
    sqlite3_bind_double(st, 17, 45);
    text(st, 18, "PCS");
    text(st, 19, "一");
}

// A contract header: kind `kind` with `partner`, the contract `wxht` it serves, of admin in
// 总经理室, not approved, with the estimate's rates and fees, two price decimals, lines by
// number, metric, marks generated, delivery 2026-05-01.
inline const char *const kContractHeaderSql =
    "INSERT INTO contract (cntr_id, cntr_type, cust_id, wxht, salesman, depart, zt, curency, yjrate, yjusdrate,"
    " commission, feerate, gnfee, prcsize, paixv, metric, mkcategory, delivery) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
inline void bindContractHeader(sqlite3_stmt *st, const QByteArray &no, const char *kind, const QByteArray &partner,
                               const QByteArray &wxht, const char *currency, double rate)
{
    text(st, 1, no);
    text(st, 2, kind);
    text(st, 3, partner);
    text(st, 4, wxht);
    text(st, 5, "admin");
    text(st, 6, "总经理室");
    text(st, 7, "未审批");
    text(st, 8, currency);
    sqlite3_bind_double(st, 9, rate);
    sqlite3_bind_double(st, 10, 6.8);
    sqlite3_bind_double(st, 11, 2);
    sqlite3_bind_double(st, 12, 1);
    sqlite3_bind_double(st, 13, 200);
    sqlite3_bind_int(st, 14, 2);
    text(st, 15, "序号");
    text(st, 16, "公制");
    sqlite3_bind_int(st, 17, 1);
    text(st, 18, "2026-05-01 00:00:00");
}

// A contract line: line number `item` of contract `no`, item number G + i and customer item
// K + i (of 100,000), 1,200 plush toys at `price`, without a line number of its own.
inline const char *const kContractLineSql =
    "INSERT INTO cdetails (cntr_id, item, gsitem, khitem, order_id, commodity, description, quantity, unit, unitprice,"
    " amount, qtyctn, packnum, packunit, grsctn, netctn, length, width, height, punit, taxrate, ghrmb, xvhao)"
    " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
inline void bindContractLine(sqlite3_stmt *st, const QByteArray &no, int item, int i, double price)
{
    text(st, 1, no);
    sqlite3_bind_int(st, 2, item);
    text(st, 3, key("G", i % 100000));
    text(st, 4, key("K", i % 100000));
    text(st, 5, "PO-2026-01");
    text(st, 6, "PLUSH TOY");
    text(st, 7, "Plush toy bear 30cm, with ribbon and a long description of its packing");
    sqlite3_bind_double(st, 8, 1200);
    text(st, 9, "PCS");
    sqlite3_bind_double(st, 10, price);
    sqlite3_bind_double(st, 11, 1200 * price);
    sqlite3_bind_double(st, 12, 24);
    sqlite3_bind_double(st, 13, 50);
    text(st, 14, "CTNS");
    sqlite3_bind_double(st, 15, 12.5);
    sqlite3_bind_double(st, 16, 11);
    sqlite3_bind_double(st, 17, 60);
    sqlite3_bind_double(st, 18, 40);
    sqlite3_bind_double(st, 19, 45);
    text(st, 20, "一");
    sqlite3_bind_double(st, 21, 13);
    sqlite3_bind_double(st, 22, 1200 * price * 6.5);
    sqlite3_bind_int(st, 23, 0);
}

} // namespace benchdata
