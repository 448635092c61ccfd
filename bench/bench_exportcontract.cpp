// The export contract editor on generated data of realistic size: an export contract of 2,000
// lines, each with a delivery row and an assortment plan, served by a purchase contract of
// 1,000 lines, among a million contract lines. Measures opening the editor to a usable window,
// one activation (footers and CalculateCost), the save of 100 changed lines, the stocking page
// against its query through the database's C library, the same contract in the read-only view
// of the business progress, and deleting the contract with its side rows. Every step prints
// its floor beside it: the statements it ran, run again through the database's own library on
// a twin of the database that follows it step by step.
//
//   bench_exportcontract [--pg] [other contracts of 2 lines] [lines of the export contract]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "contracts/export/contractedit.h"
#include "contracts/export/contractpages.h"
#include "contracts/export/contractview.h"
#include "data/engine/dataset.h"
#include "data/session.h"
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
    insertRows(db, kContractHeaderSql, contracts, [](sqlite3_stmt *st, int i) {
        bindContractHeader(st, key(i % 2 ? "EC" : "PC", i), i % 2 ? "出口合同" : "购货合同", key("F", i % 20000), QByteArray(), "USD", 6.8);
    });
    insertRows(db, kContractHeaderSql, 1, [](sqlite3_stmt *st, int) { bindContractHeader(st, kExport, "出口合同", "C0000001", QByteArray(), "USD", 6.8); });
    insertRows(db, kContractHeaderSql, 1, [](sqlite3_stmt *st, int) { bindContractHeader(st, kPurchase, "购货合同", "F0000001", kExport, "RMB", 1); });
    insertRows(db, kContractLineSql, contracts * 2, [](sqlite3_stmt *st, int i) {
        bindContractLine(st, key(i / 2 % 2 ? "EC" : "PC", i / 2), i % 2 + 1, i, 1.25);
    });
    // The export lines take the ids after the others' (the first is contracts * 2 + 1), their
    // own ids as line numbers and an expected purchase price; every second of them is bought on
    // the purchase contract (its line n for export line 2n - 1).
    const qint64 firstExport = qint64(contracts) * 2 + 1;
    insertRows(db, kContractLineSql, lines, [](sqlite3_stmt *st, int i) { bindContractLine(st, kExport, i + 1, i, 1.25 + i % 7); });
    insertRows(db, kContractLineSql, lines / 2, [](sqlite3_stmt *st, int i) { bindContractLine(st, kPurchase, i + 1, 2 * i, 6.5 + i % 5); });
    sqlite3_exec(db, "UPDATE cdetails SET xvhao=id, yjcgdj=unitprice*5.5 WHERE cntr_id='SC''BIG'", nullptr, nullptr, nullptr);
    sqlite3_exec(db, QByteArray("UPDATE cdetails SET wxht='SC''BIG', ps_id='PC''BIG', supplier_id='F0000001', xvhao=")
                         .append(QByteArray::number(firstExport))
                         .append(" + 2 * (item - 1) WHERE cntr_id='PC''BIG'")
                         .constData(),
                 nullptr, nullptr, nullptr);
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
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int contracts = start.count(1, 498000);
    const int lines = start.count(2, 2000);
    if (!start.generate([&](const QString &file) { fill(file, contracts, lines); }))
        return 1;
    printf("data: %d contracts of 2 lines, an export contract of %d lines with delivery rows and plans, %d purchase lines on it"
           " (%d contract lines), generated in %.0f ms\n",
           contracts, lines, lines / 2, contracts * 2 + lines + lines / 2, start.generated.fillMs);

    BenchModules m;
    if (!start.modules(m, {Right::caigou, Right::xiaoshou, Right::yingkui, Right::showjhamt}))
        return 1;

    double took = 0, floor = 0;
    int statements = 0;
    // The same contract again in a new window, as once the program has shown a window.
    auto *ed = bench::openEditorRuns<contracts::TfrmContractEdit>(
        database, m.db, 4, QString::fromUtf8(kExport), 2,
        [](int run, contracts::TfrmContractEdit *opened, double openTook, double openFloor, int openStatements) {
            if (run == 0)
                printStep(qPrintable(QStringLiteral("open the editor (%1 lines; the stocking and supplier pages are read when first shown)")
                                         .arg(opened->lineGrid()->dataset()->recordCount())),
                          openTook, openFloor, openStatements);
            else
                printStep("open the editor again (warm)", openTook, openFloor, openStatements);
        });
    if (!ed)
        return 1;
    Dataset *details = ed->lineGrid()->dataset();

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

    // The same contract read-only from the business progress (TfrmContractEdit1: its own
    // copies of the datasets), first and again, then closed.
    auto *view = bench::openEditorRuns<contracts::TfrmContractEdit1>(
        database, m.db, 83, QString::fromUtf8(kExport), 2,
        [](int run, contracts::TfrmContractEdit1 *opened, double openTook, double openFloor, int openStatements) {
            printStep(qPrintable(QStringLiteral("TfrmContractEdit1 read-only view (%1 lines)%2")
                                     .arg(opened->lineGrid()->dataset()->recordCount())
                                     .arg(run == 0 ? QString() : QStringLiteral(", again"))),
                      openTook, openFloor, openStatements);
        });
    if (view) {
        view->closeWithoutSaving();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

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
