// The export contract editor on generated data of realistic size: an export contract of 2,000
// lines, each with a delivery row and an assortment plan, served by a purchase contract of
// 1,000 lines, among a million contract lines. Measures opening the editor to a usable window,
// one activation (footers and CalculateCost), the save of 100 changed lines, the stocking page
// against its query through the database's C library, and deleting the contract with its side
// rows. Every step prints its floor beside it: the statements it ran, run again through the
// database's own library on a twin of the database that follows it step by step.
//
//   bench_exportcontract [--pg] [other contracts of 2 lines] [lines of the export contract]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "contracts/export/contractedit.h"
#include "contracts/export/contractpages.h"
#include "data/engine/dataset.h"
#include "data/globals.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"

#include <QApplication>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

const char *kExport = "SC'BIG";
const char *kPurchase = "PC'BIG";

void fill(const QString &file, int contracts, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char *headerSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, wxht, salesman, depart, zt, curency, yjrate, yjusdrate,"
                            " commission, feerate, gnfee, prcsize, paixv, metric, delivery) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto header = [](sqlite3_stmt *st, const QByteArray &no, const char *kind, const QByteArray &partner, const QByteArray &wxht,
                     const char *currency, double rate) {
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
        text(st, 17, "2026-05-01 00:00:00");
    };
    insertRows(db, headerSql, contracts, [&header](sqlite3_stmt *st, int i) {
        header(st, key(i % 2 ? "EC" : "PC", i), i % 2 ? "出口合同" : "购货合同", key("F", i % 20000), QByteArray(), "USD", 6.8);
    });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kExport, "出口合同", "C0000001", QByteArray(), "USD", 6.8); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kPurchase, "购货合同", "F0000001", kExport, "RMB", 1); });
    const char *lineSql = "INSERT INTO cdetails (cntr_id, item, gsitem, khitem, order_id, commodity, description, quantity, unit, unitprice,"
                          " amount, qtyctn, packnum, packunit, grsctn, netctn, length, width, height, punit, taxrate, yjcgdj, wxht, xvhao,"
                          " supplier_id, ps_id)"
                          " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i, double price, const QByteArray &wxht, qint64 xvhao) {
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
        sqlite3_bind_double(st, 22, price * 5.5);
        text(st, 23, wxht);
        sqlite3_bind_int64(st, 24, xvhao);
        text(st, 25, wxht.isEmpty() ? QByteArray() : QByteArray("F0000001"));
        text(st, 26, wxht.isEmpty() ? QByteArray() : QByteArray(kPurchase));
    };
    insertRows(db, lineSql, contracts * 2, [&line](sqlite3_stmt *st, int i) {
        line(st, key(i / 2 % 2 ? "EC" : "PC", i / 2), i % 2 + 1, i, 1.25, QByteArray(), 0);
    });
    // The export lines take the ids after the others': the first is contracts * 2 + 1.
    const qint64 firstExport = qint64(contracts) * 2 + 1;
    insertRows(db, lineSql, lines, [&line, firstExport](sqlite3_stmt *st, int i) {
        line(st, kExport, i + 1, i, 1.25 + i % 7, QByteArray(), firstExport + i);
    });
    // Every second export line is bought on the purchase contract.
    insertRows(db, lineSql, lines / 2, [&line, firstExport](sqlite3_stmt *st, int i) {
        line(st, kPurchase, i + 1, 2 * i, 6.5 + i % 5, kExport, firstExport + 2 * i);
    });
    insertRows(db, "INSERT INTO cntrdelivery (cntr_id, gsitem, line_id, quantity, unit, delivery) VALUES (?,?,?,?,?,?)", lines,
               [firstExport](sqlite3_stmt *st, int i) {
                   text(st, 1, kExport);
                   text(st, 2, key("G", i % 100000));
                   sqlite3_bind_int64(st, 3, firstExport + i);
                   sqlite3_bind_double(st, 4, 1200);
                   text(st, 5, "PCS");
                   text(st, 6, "2026-05-01 00:00:00");
               });
    insertRows(db, "INSERT INTO astplan (cntr_id, gsitem, line_id, astname, quantity, item) VALUES (?,?,?,?,?,?)", lines,
               [firstExport](sqlite3_stmt *st, int i) {
                   text(st, 1, kExport);
                   text(st, 2, key("G", i % 100000));
                   sqlite3_bind_int64(st, 3, firstExport + i);
                   text(st, 4, "RED/BLUE");
                   sqlite3_bind_int(st, 5, 1200);
                   sqlite3_bind_int(st, 6, 1);
               });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    database.wantTwin();
    QApplication app(argc, argv);
    const int contracts = countArg(argc, argv, 1, 498000);
    const int lines = countArg(argc, argv, 2, 2000);
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, contracts, lines); }))
        return 1;
    printf("data: %d contracts of 2 lines, an export contract of %d lines with delivery rows and plans, %d purchase lines on it"
           " (%d contract lines), generated in %.0f ms\n",
           contracts, lines, lines / 2, contracts * 2 + lines + lines / 2, generated.fillMs);

    BenchModules m;
    if (!bench::startModules(database, generated.file, m, {Right::caigou, Right::xiaoshou, Right::yingkui, Right::showjhamt}))
        return 1;

    double floor = 0;
    int statements = 0;
    lists::RecordRequest r;
    r.moduleCode = 4;
    r.key = QString::fromUtf8(kExport);
    contracts::TfrmContractEdit *ed = nullptr;
    double took = database.measure(m.db, [&] {
        ed = contracts::TfrmContractEdit::open(r);
        QApplication::processEvents();
    }, &floor, &statements);
    if (!ed) {
        fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    Dataset *details = ed->lineGrid()->dataset();
    printStep(qPrintable(QStringLiteral("open the editor (%1 lines, all pages)").arg(details->recordCount())), took, floor, statements);

    took = database.measure(m.db, [&] {
        ed->activate();
        QApplication::processEvents();
    }, &floor, &statements);
    printStep("one activation (footers, CalculateCost)", took, floor, statements);

    // The stocking page's query alone, as the editor opens it, beside the C library.
    Dataset stocking(m.db);
    contracts::prepareStocking(stocking);
    DbError err;
    took = database.measure(m.db, [&] {
        contracts::openStocking(stocking, QString::fromUtf8(kExport), &err);
        stocking.fetchAll();
    }, &floor, &statements);
    printStep(qPrintable(QStringLiteral("stocking page (%1 rows)").arg(stocking.recordCount())), took, floor, statements);
    int read = 0;
    const double stockFloor = database.floor(contracts::stockingSql(), {{QStringLiteral("cntr_id"), QString::fromUtf8(kExport)}}, -1, &read);
    printf("  %-50s %9.1f ms (%d rows)\n", "C library: the stocking query", stockFloor, read);

    // 100 lines changed, then one save.
    for (int i = 0; i < 100; ++i) {
        details->moveTo(i * (details->recordCount() / 100));
        details->edit();
        details->setValue(QStringLiteral("color"), QStringLiteral("RED %1").arg(i));
        details->post();
    }
    bool saved = false;
    took = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
    printStep(saved ? "save 100 changed lines" : "save FAILED", took, floor, statements);

    // A contract that purchase lines serve is not deleted: the purchase contract goes first
    // (not measured; run through measure so that the twin follows).
    database.measure(m.db, [&] {
        for (const char *table : {"cdetails", "contract"})
            m.db.exec(QStringLiteral("delete from %1 where cntr_id=:p").arg(QLatin1String(table)),
                      {{QStringLiteral("p"), QString::fromUtf8(kPurchase)}}, &err);
    }, &floor);
    took = database.measure(m.db, [&] {
        ed->deleteContract();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }, &floor, &statements);
    printStep(contracts::TfrmContractEdit::instance() ? "delete the contract (still open: FAILED)" : "delete the contract with its side rows",
              took, floor, statements);
    return 0;
}
