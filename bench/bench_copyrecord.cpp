// Copying records under a new number on generated data of realistic size: a quotation of
// 1,000 lines with a picture per item among 200,000 quotations, and an export contract of 2,000
// lines, each line with its order details (a picture), an assortment plan, an order assortment
// and a size row, among a million contract lines. Each copy is measured beside the same
// INSERT … SELECT statements replayed through the database's C library on a twin.
//
//   bench_copyrecord [--pg] [quotations] [contracts of 2 lines] [quotation lines] [contract lines]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "app/install.h"
#include "data/copyrecord.h"

#include <QCoreApplication>

using namespace kv;
using namespace benchdata;

namespace {

// The apostrophe in both source numbers would end an SQL string literal early, so every statement
// that carries them has to bind them or escape them.
const char *kQuote = "BJ'BIG";
const char *kContract = "HT'BIG";
// Background line ids run from 1 to contracts * 2, which is 998,000 by default. They stay clear of
// this start as long as fewer than 2,500,000 contracts are asked for.
constexpr int kFirstLineId = 5000000; // the big contract's line ids, clear of the others

// Writes the rows straight through the SQLite C library. The tables must already exist in the
// file, since nothing here creates them. Rows of the big contract's child tables are tied to its
// lines by the id kFirstLineId + i, so the loops below must keep using the same i for the same
// line.
void fill(const QString &file, int quotations, int contracts, int quoteLines, int contractLines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // One transaction spans all the inserts. Without it SQLite would commit each row by itself,
    // which takes far longer at this number of rows.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // Both buffers are bound without copying, so they have to outlive the last insert that uses
    // them. With the default sizes the pictures come to 1,000 * 27 KB for the quotation and 2,000
    // * 24 KB for the contract, about 75,000 KB in all.
    const QByteArray picture(24 * 1024, 'j'); // a fitted picture of some 24 KB
    const QByteArray thumb(3 * 1024, 't');

    const char *priceSql = "INSERT INTO price (pricelist_id, category, cust_id, salesman, depart, zt, curency, prcsize, paixv, metric,"
                           " wdate, terms, payment) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Binds the 13 parameters of priceSql in column order, counted from 1. Only the number differs
    // between quotations, so the big one has the same header values as the background. A column
    // added to the statement needs its bind here as well.
    auto price = [](sqlite3_stmt *st, const QByteArray &no) {
        text(st, 1, no);
        text(st, 2, "报价");
        text(st, 3, "C0000001");
        text(st, 4, "admin");
        text(st, 5, "总经理室");
        text(st, 6, "已审批");
        text(st, 7, "USD");
        sqlite3_bind_int(st, 8, 2);
        text(st, 9, "序号");
        text(st, 10, "公制");
        text(st, 11, "2025-06-01 00:00:00");
        text(st, 12, "FOB NINGBO");
        text(st, 13, "T/T");
    };
    insertRows(db, priceSql, quotations, [&price](sqlite3_stmt *st, int i) { price(st, key("BJ", i)); });
    insertRows(db, priceSql, 1, [&price](sqlite3_stmt *st, int) { price(st, kQuote); });
    // Two rows go to each quotation: i / 2 picks the quotation and i % 2 + 1 the item, so i = 5
    // becomes item 2 of quotation 2.
    insertRows(db, kQuotationLineSql, quotations * 2, [](sqlite3_stmt *st, int i) { bindQuotationLine(st, key("BJ", i / 2), i % 2 + 1, i); });
    insertRows(db, kQuotationLineSql, quoteLines, [](sqlite3_stmt *st, int i) { bindQuotationLine(st, kQuote, i + 1, i); });
    insertRows(db, "INSERT INTO pricephoto (pricelist_id, gsitem, photo, smallphoto) VALUES (?,?,?,?)", quoteLines,
               [&](sqlite3_stmt *st, int i) {
                   text(st, 1, kQuote);
                   text(st, 2, key("G", i));
                   // SQLITE_STATIC makes SQLite keep the pointer instead of copying 24 KB for each
                   // row. That holds because picture is neither changed nor destroyed before the
                   // inserts are done.
                   sqlite3_bind_blob(st, 3, picture.constData(), int(picture.size()), SQLITE_STATIC);
                   sqlite3_bind_blob(st, 4, thumb.constData(), int(thumb.size()), SQLITE_STATIC);
               });

    const char *contractSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, salesman, depart, zt, spr, curency, prcsize, paixv,"
                              " metric, sdate, yccost) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto contract = [](sqlite3_stmt *st, const QByteArray &no) {
        text(st, 1, no);
        text(st, 2, "出口合同");
        text(st, 3, "C0000001");
        text(st, 4, "admin");
        text(st, 5, "总经理室");
        text(st, 6, "已审批");
        text(st, 7, "admin");
        text(st, 8, "USD");
        sqlite3_bind_int(st, 9, 2);
        text(st, 10, "序号");
        text(st, 11, "公制");
        text(st, 12, "2025-06-01 00:00:00");
        sqlite3_bind_double(st, 13, 6.9);
    };
    insertRows(db, contractSql, contracts, [&contract](sqlite3_stmt *st, int i) { contract(st, key("HT", i)); });
    insertRows(db, contractSql, 1, [&contract](sqlite3_stmt *st, int) { contract(st, kContract); });
    const char *lineSql = "INSERT INTO cdetails (id, cntr_id, item, gsitem, khitem, order_id, commodity, description, quantity, unit,"
                          " unitprice, amount, qtyctn, packnum, grsctn, netctn, length, width, height, punit, ps_id, supplier_id)"
                          " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Takes the line id explicitly because the child tables refer to it. The amount repeats the
    // price formula so that the row agrees with itself: for i = 3 the price is 1.25 + 3 = 4.25 and
    // the amount 1200 * 4.25 = 5100. Goods numbers start again after 100,000 lines.
    auto line = [](sqlite3_stmt *st, int id, const QByteArray &no, int item, int i) {
        sqlite3_bind_int(st, 1, id);
        text(st, 2, no);
        sqlite3_bind_int(st, 3, item);
        text(st, 4, key("G", i % 100000));
        text(st, 5, key("K", i % 100000));
        text(st, 6, "PO-2026-01");
        text(st, 7, "PLUSH TOY");
        text(st, 8, "Plush toy bear 30cm, with ribbon and a long description of its packing");
        sqlite3_bind_double(st, 9, 1200);
        text(st, 10, "PCS");
        sqlite3_bind_double(st, 11, 1.25 + i % 7);
        sqlite3_bind_double(st, 12, 1200 * (1.25 + i % 7));
        sqlite3_bind_double(st, 13, 24);
        sqlite3_bind_double(st, 14, 50);
        sqlite3_bind_double(st, 15, 12.5);
        sqlite3_bind_double(st, 16, 11);
        sqlite3_bind_double(st, 17, 60);
        sqlite3_bind_double(st, 18, 40);
        sqlite3_bind_double(st, 19, 45);
        text(st, 20, "一");
        text(st, 21, "GH0000001");
        text(st, 22, "F0000001");
    };
    // Ids start at 1 here, so i = 5 gives line id 6, item 2 of contract 2.
    insertRows(db, lineSql, contracts * 2, [&line](sqlite3_stmt *st, int i) { line(st, i + 1, key("HT", i / 2), i % 2 + 1, i); });
    // The big contract's line i has id 5,000,000 + i and item i + 1, all under the one contract
    // number.
    insertRows(db, lineSql, contractLines, [&line](sqlite3_stmt *st, int i) { line(st, kFirstLineId + i, kContract, i + 1, i); });
    // The order detail row has the same id as its contract line and the same goods number, both
    // computed from the same i.
    insertRows(db, "INSERT INTO orderdetails (id, cntr_id, gsitem, category, material, packing, quantity, photo) VALUES (?,?,?,?,?,?,?,?)",
               contractLines, [&](sqlite3_stmt *st, int i) {
                   sqlite3_bind_int(st, 1, kFirstLineId + i);
                   text(st, 2, kContract);
                   text(st, 3, key("G", i % 100000));
                   text(st, 4, "订单");
                   text(st, 5, "100% cotton");
                   text(st, 6, "each in a polybag, 24 to a carton");
                   sqlite3_bind_double(st, 7, 1200);
                   sqlite3_bind_blob(st, 8, picture.constData(), int(picture.size()), SQLITE_STATIC);
               });
    // One plan row per contract line, linked through line_id rather than through an id of its own.
    insertRows(db, "INSERT INTO astplan (cntr_id, line_id, gsitem, astname, quantity, item) VALUES (?,?,?,?,?,?)", contractLines,
               [&](sqlite3_stmt *st, int i) {
                   text(st, 1, kContract);
                   sqlite3_bind_int(st, 2, kFirstLineId + i);
                   text(st, 3, key("G", i % 100000));
                   text(st, 4, "A");
                   sqlite3_bind_int(st, 5, 1200);
                   sqlite3_bind_int(st, 6, 1);
               });
    // In this table invoice_id holds the contract number and id holds the line id. The three sizes
    // add up to the quantity beside them: 4 + 8 + 12 = 24.
    insertRows(db, "INSERT INTO assort (invoice_id, id, category, gsitem, astname, colorno, s1, s2, s3, qty1) VALUES (?,?,?,?,?,?,?,?,?,?)",
               contractLines, [&](sqlite3_stmt *st, int i) {
                   text(st, 1, kContract);
                   sqlite3_bind_int(st, 2, kFirstLineId + i);
                   text(st, 3, "订单");
                   text(st, 4, key("G", i % 100000));
                   text(st, 5, "A");
                   text(st, 6, "RED");
                   sqlite3_bind_int(st, 7, 4);
                   sqlite3_bind_int(st, 8, 8);
                   sqlite3_bind_int(st, 9, 12);
                   sqlite3_bind_int(st, 10, 24);
               });
    insertRows(db, "INSERT INTO size1 (cntr_id, line_id, gsitem, sizename1, s1, s2, s3) VALUES (?,?,?,?,?,?,?)", contractLines,
               [&](sqlite3_stmt *st, int i) {
                   text(st, 1, kContract);
                   sqlite3_bind_int(st, 2, kFirstLineId + i);
                   text(st, 3, key("G", i % 100000));
                   text(st, 4, "尺码");
                   text(st, 5, "S");
                   text(st, 6, "M");
                   text(st, 7, "L");
               });
    // The transaction begun above is still open at this point, and db is not used again after this
    // call.
    finish(db);
}

// The date is fixed, so a run does not depend on the day it is made. Salesman and department are
// the same as on the generated quotations and contracts.
copying::CopyContext context()
{
    copying::CopyContext c;
    c.today = QDate(2026, 3, 7);
    c.salesman = QStringLiteral("admin");
    c.depart = QStringLiteral("总经理室");
    c.modifyScope = QStringLiteral("全部");
    return c;
}

// Times one copy and prints it beside the replay of its statements. A copy that fails still gets
// its line, with the message and cause added, and the program goes on to the next one.
void copyOne(bench::Target &database, const Db &db, int code, const char *source, const char *number, const char *what)
{
    // Declared outside the lambda because measure() hands back only the time. The lambda fills r
    // by reference, and it is read after the call.
    copying::CopyResult r;
    double floor = 0;
    int statements = 0;
    const double took = database.measure(db, [&] { r = copying::copyRecord(db, code, QString::fromUtf8(source), QString::fromUtf8(number), context()); },
                                         &floor, &statements);
    printf("%s (%d lines, %d statements): %.1f ms%s; replayed through the C library: %.1f ms\n", what, r.lines, statements, took,
           r.ok() ? "" : qPrintable(QStringLiteral(" FAILED: ") + r.message + r.error.cause), floor);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QCoreApplication> start(argc, argv);
    bench::Target &database = start.database;
    installKinds();
    const int quotations = start.count(1, 200000);
    // The default gives 499,000 * 2 + 2,000 = 1,000,000 contract lines together with the big
    // contract.
    const int contracts = start.count(2, 499000);
    const int quoteLines = start.count(3, 1000);
    const int contractLines = start.count(4, 2000);
    // The file has to be filled before it is opened as a database below. When generating fails
    // nothing is measured and the exit code is 1.
    if (!start.generate([&](const QString &file) { fill(file, quotations, contracts, quoteLines, contractLines); }))
        return 1;
    printf("data: %d quotations of 2 lines and one of %d lines with pictures; %d contracts of 2 lines and one of %d lines"
           " with order details, plans, assortments and sizes (%d contract lines); generated in %.0f ms\n",
           quotations, quoteLines, contracts, contractLines, contracts * 2 + contractLines, start.generated.fillMs);
    auto db = database.open(start.generated.file);
    if (!db)
        return 1;
    // The new number is passed with blanks at both ends, lower case letters and an apostrophe, so
    // any tidying copyRecord() does is part of the measured time.
    copyOne(database, *db, 2, kQuote, " bj'copy ", "copy the quotation with its pictures");
    copyOne(database, *db, 4, kContract, " ht'copy ", "copy the export contract with its line rows");
    return 0;
}
