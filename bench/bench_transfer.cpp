// Exchange files and clearing on generated data of realistic size: 200,000 export contracts of
// 5 lines (a million lines) over three years. Measured: 10,000 contracts with their dependants
// exported into an exchange file; the same file imported back over them (each record replaced);
// one year of contracts cleared. The business database's statements of each step are replayed
// through the database's C library beside it (the exchange file's own writes are not in that
// floor: they are the file's, not the database's).
//
//   bench_transfer [--pg] [contracts] [exported]
#include "benchstart.h"

#include "app/install.h"
#include "exchange/transfer/clearing.h"
#include "exchange/transfer/transfer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

constexpr int kLinesEach = 5;

void fill(const QString &file, int contracts)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, fenlei) VALUES (?,?,?)", 1000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Trading partner " + QByteArray::number(i));
        text(st, 3, "客户");
    });
    insertRows(db, "INSERT INTO contract (cntr_id, cntr_type, cust_id, salesman, depart, zt, curency, prcsize, paixv, metric, sdate)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?)",
               contracts, [contracts](sqlite3_stmt *st, int i) {
                   text(st, 1, key("HT", i));
                   text(st, 2, "出口合同");
                   text(st, 3, key("C", i % 1000));
                   text(st, 4, "业务员" + QByteArray::number(i % 20 + 1));
                   text(st, 5, "业务一部");
                   text(st, 6, "未审批");
                   text(st, 7, "USD");
                   sqlite3_bind_int(st, 8, 2);
                   text(st, 9, "序号");
                   text(st, 10, "公制");
                   // Three years, in key order: the first third is 2024.
                   text(st, 11, QDate(2024, 1, 1).addDays(qint64(i) * 1095 / std::max(1, contracts)).toString(Qt::ISODate).toLatin1()
                                    + " 10:00:00");
               });
    insertRows(db, "INSERT INTO cdetails (cntr_id, item, xvhao, gsitem, commodity, description, quantity, unit, unitprice, amount)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?)",
               contracts * kLinesEach, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("HT", i / kLinesEach));
                   sqlite3_bind_int(st, 2, i % kLinesEach + 1);
                   sqlite3_bind_int(st, 3, i + 1);
                   text(st, 4, key("G", i % 100000));
                   text(st, 5, "PLUSH TOY");
                   text(st, 6, "Plush toy bear 30cm, with ribbon and a long description of its packing");
                   sqlite3_bind_double(st, 7, 1200);
                   text(st, 8, "PCS");
                   sqlite3_bind_double(st, 9, 2.5);
                   sqlite3_bind_double(st, 10, 3000);
               });
    insertRows(db, "INSERT INTO orderdetails (cntr_id, gsitem, category, material) VALUES (?,?,?,?)", contracts, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("HT", i));
        text(st, 2, key("G", (i * kLinesEach) % 100000));
        text(st, 3, "订单");
        text(st, 4, "短毛绒");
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
    const int exported = std::min(contracts, start.count(2, 10000));
    if (!start.generate([&](const QString &file) { fill(file, contracts); }))
        return 1;
    printf("data: %d export contracts of %d lines over three years; generated in %.0f ms\n", contracts, kLinesEach, start.generated.fillMs);
    BenchModules m;
    if (!start.modules(m))
        return 1;
    const Db &db = m.db;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exchange.db"));
    DbError err;
    auto file = exchange::openExchangeFile(path, true, &err);
    if (!file) {
        fprintf(stderr, "exchange file: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    QStringList keys = exchange::recordKeys(db, exchange::TransferKind::ExportContract);
    keys = keys.mid(0, exported);

    double floor = 0;
    int statements = 0;
    int added = 0;
    double took = database.measure(db, [&] {
        exchange::ExchangeExport out(db, *file);
        added = out.addAll(exchange::TransferKind::ExportContract, keys, {}, &err);
    }, &floor, &statements);
    printStep(qPrintable(QStringLiteral("export %1 contracts with their rows").arg(added)), took, floor, statements);

    exchange::ImportReport report;
    took = database.measure(db, [&] {
        exchange::ExchangeImport in(db, *file, [](const QString &) { return true; });
        report = in.run(exchange::TransferKind::ExportContract, keys);
    }, &floor, &statements);
    printStep(qPrintable(QStringLiteral("import them back over themselves (%1 replaced, %2 failed)")
                             .arg(report.imported)
                             .arg(report.failures.size())),
              took, floor, statements);
    file->close();

    int moduleIndex = -1;
    for (int i = 0; i < exchange::clearModules().size(); ++i)
        if (exchange::clearModules()[i].caption == QStringLiteral("出口合同"))
            moduleIndex = i;
    const exchange::ClearRequest year{.modules = {moduleIndex}, .from = QDate(2024, 1, 1), .to = QDate(2024, 12, 31)};
    exchange::ClearResult cleared;
    took = database.measure(db, [&] { cleared = exchange::clearData(db, year, [](QString *) { return true; }); }, &floor, &statements);
    printStep(qPrintable(QStringLiteral("clear 2024 (%1)").arg(cleared.error.isEmpty() ? cleared.cleared.join(QLatin1Char(' ')) : cleared.error)),
              took, floor, statements);
    return 0;
}
