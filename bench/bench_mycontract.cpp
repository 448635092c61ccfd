// The contract picker ("我的合同") on generated data of realistic size: 200,000 export
// contracts of 5 lines (a million contract lines), one export contract of 1,000 lines with
// purchase contracts placed for half of it, and an open purchase contract. Measured: the
// picker's first screen of every export contract; the line list with its balances of the
// 1,000-line contract (kind 5 and the shipping kind 18); the 1,000 lines taken into the
// purchase contract and saved. Each beside the same SQL through the database's C library
// (the save beside its statements replayed on a twin).
//
//   bench_mycontract [--pg] [contracts] [big contract lines]
#include "benchstart.h"

#include "app/install.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "linesources/contractsource.h"
#include "linesources/linetarget.h"

#include <QCoreApplication>

using namespace kv;
using namespace benchdata;

namespace {

// Both numbers hold an apostrophe: pasted unescaped into SQL text, such a number would end its
// literal after two letters. Here they are bound as parameters, in the inserts and when the
// contract is opened.
const char *kBig = "HT'BIG";
const char *kPurchase = "GH'OPEN";
constexpr int kLinesEach = 5;
// Ordinary lines take ids 1 to contracts * 5, so they stay below this start only with fewer than
// 1,000,000 contracts; at exactly that count the last one would also get 5,000,000.
constexpr int kFirstLineId = 5000000;

// The tables must already exist in the file, since only rows are inserted here. Values are
// constants or derived from the row index, never from a clock or random source, so equal counts
// give equal rows.
void fill(const QString &file, int contracts, int bigLines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, fenlei) VALUES (?,?,?)", 1000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Trading partner " + QByteArray::number(i));
        text(st, 3, i < 900 ? "客户" : "供应商");
    });
    const char *contractSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, salesman, depart, zt, curency, prcsize, paixv,"
                              " metric, sdate, wxht) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
    // The index fixes partner, salesman and date: 1,234 gives partner 234, salesman 15 and the
    // date 139 days after 1 January 2024. Dates reach 30 December 2026 and start again at index
    // 1,095.
    auto contract = [](sqlite3_stmt *st, const QByteArray &no, const char *type, int i, const QByteArray &wxht) {
        text(st, 1, no);
        text(st, 2, type);
        text(st, 3, key("C", i % 1000));
        text(st, 4, "业务员" + QByteArray::number(i % 20 + 1));
        text(st, 5, "业务一部");
        text(st, 6, "未审批");
        text(st, 7, "USD");
        sqlite3_bind_int(st, 8, 2);
        text(st, 9, "序号");
        text(st, 10, "公制");
        // Three years of contracts.
        text(st, 11, QDate(2024, 1, 1).addDays(i % 1095).toString(Qt::ISODate).toLatin1() + " 10:00:00");
        if (wxht.isEmpty())
            sqlite3_bind_null(st, 12);
        else
            text(st, 12, wxht);
    };
    insertRows(db, contractSql, contracts, [&](sqlite3_stmt *st, int i) { contract(st, key("HT", i), "出口合同", i, {}); });
    insertRows(db, contractSql, 1, [&](sqlite3_stmt *st, int) { contract(st, kBig, "出口合同", 0, {}); });
    // Indexes 950 and 951 pick partners from the supplier range, 900 to 999. This contract carries
    // the big contract's number in wxht; the open one below has neither wxht nor lines.
    insertRows(db, contractSql, 1, [&](sqlite3_stmt *st, int) { contract(st, "GH'DONE", "购货合同", 950, kBig); });
    insertRows(db, contractSql, 1, [&](sqlite3_stmt *st, int) { contract(st, kPurchase, "购货合同", 951, {}); });
    const char *lineSql = "INSERT INTO cdetails (id, cntr_id, item, xvhao, gsitem, commodity, description, quantity, unit, unitprice,"
                          " amount, yjcgdj, qtyctn, packnum, grsctn, netctn, length, width, height, punit, wxht)"
                          " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, int id, const QByteArray &no, int item, int xvhao, double quantity, const QByteArray &wxht) {
        sqlite3_bind_int(st, 1, id);
        text(st, 2, no);
        sqlite3_bind_int(st, 3, item);
        sqlite3_bind_int(st, 4, xvhao);
        text(st, 5, key("G", id % 100000));
        text(st, 6, "PLUSH TOY");
        text(st, 7, "Plush toy bear 30cm, with ribbon and a long description of its packing");
        sqlite3_bind_double(st, 8, quantity);
        text(st, 9, "PCS");
        // Prices run from 1.25 to 7.25 by id: id 5,000,000 leaves remainder 5, so 6.25, and the
        // amount bound next is 1,200 * 6.25 = 7,500. The two expressions have to change together.
        sqlite3_bind_double(st, 10, 1.25 + id % 7);
        sqlite3_bind_double(st, 11, quantity * (1.25 + id % 7));
        sqlite3_bind_double(st, 12, 6.5);
        sqlite3_bind_double(st, 13, 24);
        sqlite3_bind_double(st, 14, 50);
        sqlite3_bind_double(st, 15, 12.5);
        sqlite3_bind_double(st, 16, 11);
        sqlite3_bind_double(st, 17, 60);
        sqlite3_bind_double(st, 18, 40);
        sqlite3_bind_double(st, 19, 45);
        text(st, 20, "一");
        if (wxht.isEmpty())
            sqlite3_bind_null(st, 21);
        else
            text(st, 21, wxht);
    };
    insertRows(db, lineSql, contracts * kLinesEach, [&](sqlite3_stmt *st, int i) {
        // Integer division picks the contract and the remainder the item within it: i = 7 is id 8,
        // the third line of contract 1. xvhao equals the line's own id here and in the big
        // contract.
        line(st, i + 1, key("HT", i / kLinesEach), i % kLinesEach + 1, i + 1, 1200, {});
    });
    insertRows(db, lineSql, bigLines, [&](sqlite3_stmt *st, int i) { line(st, kFirstLineId + i, kBig, i + 1, kFirstLineId + i, 1200, {}); });
    // Half of the big contract's lines placed for 500 pieces each.
    insertRows(db, lineSql, bigLines / 2, [&](sqlite3_stmt *st, int i) {
        // xvhao ties a placed line to its export line: with 1,000 big lines, i = 3 gets its own id
        // 5,001,003 but xvhao 5,000,006, that of the seventh big line. Doubling i places every
        // second line, so 700 of 1,200 pieces remain on those and all 1,200 on the others. An odd
        // line count is halved downwards.
        line(st, kFirstLineId + bigLines + i, "GH'DONE", i + 1, kFirstLineId + i * 2, 500, kBig);
    });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QCoreApplication> start(argc, argv);
    bench::Target &database = start.database;
    installKinds();
    const int contracts = start.count(1, 200000);
    const int bigLines = start.count(2, 1000);
    if (!start.generate([&](const QString &file) { fill(file, contracts, bigLines); }))
        return 1;
    // The defaults add up to 1,000,000 + 1,000 + 500 = 1,001,500 lines; the last term rounds down
    // just as in fill.
    printf("data: %d export contracts of %d lines and one of %d lines (%d contract lines); generated in %.0f ms\n", contracts,
           kLinesEach, bigLines, contracts * kLinesEach + bigLines + bigLines / 2, start.generated.fillMs);
    BenchModules modules;
    if (!start.modules(modules))
        return 1;
    const std::optional<Db> db = modules.db;

    // The first screen of every export contract, as the picker's grid reads it.
    linesources::ContractListRequest all;
    all.documentKind = 5;
    all.period = linesources::QuotePeriod::All;
    all.scope = QStringLiteral("全部");
    bench::listFirstScreen(database, *db, "first screen, every export contract (kind 5)", linesources::contractListQuery(db->kind(), all));

    // The line list with its balances: the program's read beside its statement.
    for (int kind : {5, 18}) {
        std::optional<linesources::ContractLines> lines;
        DbError err;
        double floor = 0;
        int statements = 0;
        const double took = database.measure(*db, [&] {
            lines = linesources::readContractLines(*db, kind, QString::fromUtf8(kBig), QStringLiteral("C951"), &err);
        }, &floor, &statements);
        // A failed read is shown as -1 lines, while a contract without lines would show 0; the
        // loop goes on to the next kind in both cases.
        const QByteArray what = QByteArrayLiteral("line list with balances, kind ") + QByteArray::number(kind) + " ("
            + QByteArray::number(lines ? int(lines->rows.size()) : -1) + " lines)";
        bench::printStep(what.constData(), took, floor, statements);
    }

    // The lines into the open purchase contract, held as its editor holds them, then saved.
    Dataset *contract = dtmdlBusiness->dataset(QStringLiteral("adodtstContract"));
    Dataset *held = dtmdlBusiness->dataset(QStringLiteral("adodtstCdetails"));
    contract->setSql(QStringLiteral("select * from contract where cntr_id=:c"));
    contract->setParam(QStringLiteral("c"), QString::fromUtf8(kPurchase));
    DbError err;
    // Evaluated left to right: the lines are opened only after the contract has opened, and are
    // left alone if they are already open.
    if (!contract->open(&err) || !(held->isOpen() || held->open(&err))) {
        fprintf(stderr, "contract: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    // Read outside the measured calls, so the time printed for taking the lines in does not
    // include this read.
    auto source = linesources::readContractLines(*db, 5, QString::fromUtf8(kBig), QStringLiteral("C951"), &err);
    if (!source) {
        fprintf(stderr, "lines: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    // Ticks the lines of the source in place, so it has to come before the export, which is handed
    // the same object.
    linesources::setInitialTicks(*source, 5, true);
    auto target = linesources::headerLineTarget(5, contract, held);
    linesources::ContractExportOutcome out;
    bool saved = false;
    double takeFloor = 0, saveFloor = 0;
    int takeStatements = 0, saveStatements = 0;
    const double took = database.measure(*db, [&] {
        out = linesources::exportToContract(*db, *target, QString::fromUtf8(kBig), *source, linesources::ExportMode::Overwrite);
    }, &takeFloor, &takeStatements);
    const double save = database.measure(*db, [&] {
        // If the lines were not taken in, the && skips the save: saved stays false and the
        // measured time is that of a nearly empty body. Contract and lines go into one call, to be
        // saved together.
        saved = out.done && dtmdlBusiness->saveRecord(TdtmdlBusiness::Record::Contract, {contract, held}, &err);
    }, &saveFloor, &saveStatements);
    // A failed save shows only in this text, and the times still follow. The pointer from
    // qPrintable belongs to a temporary that lives until the printf call ends, so it must not be
    // stored beforehand.
    printf("%d ticked lines into a purchase contract%s:\n", out.lines,
           saved ? "" : qPrintable(QStringLiteral(" FAILED: ") + out.message + err.message + err.cause));
    bench::printStep("taken in (held in the editor's datasets)", took, takeFloor, takeStatements);
    bench::printStep("saved in one transaction", save, saveFloor, saveStatements);
    bench::printStep("together", took + save, takeFloor + saveFloor, takeStatements + saveStatements);
    return 0;
}
