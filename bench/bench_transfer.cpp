// Exchange files, clearing and the backup on generated data of realistic size: 200,000 export
// contracts of 5 lines (a million lines) over three years, 100,000 commodities, 30,000 of them
// with pictures (a photo of 30 to 80 KB, its thumbnail, every fifth a second picture), and one
// order sheet in twenty with its picture: a file of about 3.3 GB (the photos are four, taken
// in turn). Measured:
//   - 10,000 contracts with their dependants exported into an exchange file, and the same file
//     imported back over them (each record replaced);
//   - 10,000 commodities with their pictures exported and imported back;
//   - the process's peak memory of each export and import, in a run of its own before the
//     measured one (which keeps every statement it ran, pictures included);
//   - the SQLite backup of the whole file (backupDatabase) beside the library's backup of the
//     same file and the sqlite3 shell's ".backup"; with --pg, pg_dump of the server's copy;
//   - one year of contracts cleared (40,000 documents, 200,000 lines).
// Each step's floor is its statements replayed through the database's C library: those on the
// business database on its twin, and those on the exchange file on a copy of the file as it
// was before the step. The commodity import's floor adds the thumbnails it must make, each
// photo decoded, fitted and encoded once by the picture library.
//
//   bench_transfer [--pg] [contracts] [exported] [commodities exported] [commodities pictured]
#include "benchstart.h"
#include "benchpictures.h"

#include "app/install.h"
#include "exchange/transfer/clearing.h"
#include "exchange/transfer/transfer.h"
#include "platform/picture/picture.h"
#include "shell/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <malloc.h>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

constexpr int kLinesEach = 5;
constexpr int kCommodities = 100000;

// A few product photos of 30 to 80 KB and their thumbnails; the rows take them in turn.
struct Photos {
    QVector<QByteArray> photos, thumbs;
    Photos()
    {
        const QSize sizes[] = {{640, 480}, {800, 600}, {720, 540}, {900, 600}};
        for (int i = 0; i < 4; ++i) {
            photos << photoJpeg(sizes[i].width(), sizes[i].height(), quint32(i + 1));
            thumbs << picture::thumbnail(photos.back()).value_or(QByteArray());
        }
    }
    const QByteArray &photo(int i) const { return photos[i % photos.size()]; }
    const QByteArray &thumb(int i) const { return thumbs[i % thumbs.size()]; }
};

void blob(sqlite3_stmt *st, int col, const QByteArray &v) { sqlite3_bind_blob(st, col, v.constData(), int(v.size()), SQLITE_STATIC); }

void fillCommodities(sqlite3 *db, int pictured, const Photos &pictures)
{
    insertRows(db, "INSERT INTO commodity (bianhao, description, description_c, commodity, commodity_c, category, unit, packunit,"
                   " rmbprice, usdprice, rate, curency, qtyctn, grsctn, netctn, length, width, height, salesman, depart, wdate)"
                   " VALUES (?,?,?,?,?,?,'PCS','CTNS',?,?,7.25,'USD',24,12.5,11,60,40,45,?,'业务一部',?)",
               kCommodities, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("G", i));
                   text(st, 2, "Plush toy bear 30cm, with ribbon, item " + QByteArray::number(i));
                   text(st, 3, "毛绒玩具熊，30厘米，带丝带");
                   text(st, 4, "PLUSH TOY");
                   text(st, 5, "毛绒玩具");
                   text(st, 6, "毛绒玩具");
                   sqlite3_bind_double(st, 7, 10.5 + i % 7);
                   sqlite3_bind_double(st, 8, 1.45 + i % 7);
                   text(st, 9, "业务员" + QByteArray::number(i % 20 + 1));
                   text(st, 10, QDate(2024, 1, 1).addDays(i % 1095).toString(Qt::ISODate).toLatin1() + " 00:00:00");
               });
    insertRows(db, "INSERT INTO photo (bianhao, photo, smallphoto, 图片二) VALUES (?,?,?,?)", pictured,
               [&pictures](sqlite3_stmt *st, int i) {
                   text(st, 1, key("G", i));
                   blob(st, 2, pictures.photo(i));
                   blob(st, 3, pictures.thumb(i));
                   if (i % 5 == 0)
                       blob(st, 4, pictures.photo(i + 1));
               });
    // Two parts and a cost sheet for each commodity.
    insertRows(db, "INSERT INTO goods (bianhao, item, quantity, unit, unitprice, amount) VALUES (?,?,?,?,?,?)", kCommodities * 2,
               [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("G", i / 2));
                   text(st, 2, i % 2 ? "BOX" : "RIBBON");
                   sqlite3_bind_double(st, 3, 1);
                   text(st, 4, "PCS");
                   sqlite3_bind_double(st, 5, 0.35);
                   sqlite3_bind_double(st, 6, 0.35);
               });
    insertRows(db, "INSERT INTO goodscost (bianhao, description, unit, price, cost) VALUES (?,?,?,?,?)", kCommodities,
               [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("G", i));
                   text(st, 2, "面料");
                   text(st, 3, "PCS");
                   sqlite3_bind_double(st, 4, 4.2);
                   sqlite3_bind_double(st, 5, 4.2);
               });
}

void fill(const QString &file, int contracts, int pictured)
{
    const Photos pictures;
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
    // One order sheet in twenty carries the sample's picture.
    insertRows(db, "INSERT INTO orderdetails (cntr_id, gsitem, category, material, photo) VALUES (?,?,?,?,?)", contracts,
               [&pictures](sqlite3_stmt *st, int i) {
                   text(st, 1, key("HT", i));
                   text(st, 2, key("G", (i * kLinesEach) % 100000));
                   text(st, 3, "订单");
                   text(st, 4, "短毛绒");
                   if (i % 20 == 0)
                       blob(st, 5, pictures.photo(i));
               });
    fillCommodities(db, pictured, pictures);
    finish(db);
}

QString fileSize(const QString &file) { return QStringLiteral("%1 MB").arg(double(QFileInfo(file).size()) / 1e6, 0, 'f', 0); }

// A step that writes or reads the exchange file too: its statements on the file are recorded
// beside those on the business database, and replayed on a copy of the file as it was before.
class FileSteps {
public:
    FileSteps(bench::Target &database, const Db &business, const Db &file, const QString &folder)
        : database_(database), business_(business), file_(file), folder_(folder)
    {
    }
    double measure(const std::function<void()> &step, double *floor, int *statements)
    {
        const QString twinFile = QDir(folder_).filePath(QStringLiteral("exchange-twin%1.db").arg(++runs_));
        bench::Twin twin;
        if (!twin.copySqlite(file_.location(), twinFile))
            fprintf(stderr, "cannot copy the exchange file\n");
        std::vector<Db::Statement> onFile;
        const double took = database_.measure(business_, [&] {
            file_.recordStatements();
            step();
            onFile = file_.recordedStatements();
        }, floor, statements);
        *floor += twin.replay(onFile);
        *statements += int(onFile.size());
        onFile.clear();
        QFile::remove(twinFile);
        QFile::remove(twinFile + QStringLiteral("-wal"));
        QFile::remove(twinFile + QStringLiteral("-shm"));
        return took;
    }
    // The process's peak resident memory while `step` runs unrecorded, and what it held before
    // (the heap's free memory given back first: a measured run before kept every value).
    static void printPeak(const char *what, const std::function<void()> &step)
    {
        malloc_trim(0);
        const double before = bench::residentMiB();
        bench::resetPeakMemory();
        step();
        printf("  %-50s peak %6.0f MiB (%.0f MiB before; goal 200 MiB)\n", what, bench::peakMemoryMiB(), before);
    }

private:
    bench::Target &database_;
    const Db &business_;
    const Db &file_;
    QString folder_;
    int runs_ = 0;
};

// `importWork`: the milliseconds of work the import must do beyond its statements (the
// thumbnails of the commodities' photos, made through the picture library), added to its floor.
void transferSteps(FileSteps &steps, const Db &db, const Db &file, exchange::TransferKind kind, const QStringList &keys, const char *what,
                   double importWork)
{
    DbError err;
    double floor = 0;
    int statements = 0;
    int added = 0;
    const auto exportAll = [&] {
        exchange::ExchangeExport out(db, file);
        added = out.addAll(kind, keys, {}, &err);
    };
    FileSteps::printPeak("  memory of the export", exportAll);
    double took = steps.measure(exportAll, &floor, &statements);
    printStep(qPrintable(QStringLiteral("export %1 %2").arg(added).arg(QLatin1String(what))), took, floor, statements);
    if (added < keys.size())
        printf("  export FAILED: %s %s\n", qPrintable(err.message), qPrintable(err.cause));

    exchange::ImportReport report;
    const auto importAll = [&] {
        exchange::ExchangeImport in(db, file, [](const QString &) { return true; });
        report = in.run(kind, keys);
    };
    FileSteps::printPeak("  memory of the import", importAll);
    took = steps.measure(importAll, &floor, &statements);
    printStep(qPrintable(QStringLiteral("import them back (%1 replaced, %2 failed)").arg(report.imported).arg(report.failures.size())), took,
              floor + importWork, statements);
    if (importWork > 0)
        printf("  %-50s floor %8.1f ms of statements + %.1f ms of thumbnails\n", "", floor, importWork);
    if (!report.failures.isEmpty())
        printf("  first failure: %s %s %s\n", qPrintable(report.failures[0].key), qPrintable(report.failures[0].table),
               qPrintable(report.failures[0].cause));
}

// The backup of the whole file by the program, beside the library's backup and the shell's.
void backupSteps(const QString &business, const Db &db, const QString &folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("backup.db"));
    QElapsedTimer t;
    t.start();
    DbError err;
    const bool ok = backupDatabase(db, target, &err);
    const double took = ms(t);
    const QString made = fileSize(target);
    QFile::remove(target);

    const QString floorTarget = QDir(folder).filePath(QStringLiteral("backup-floor.db"));
    t.restart();
    sqlite3 *from = nullptr, *to = nullptr;
    sqlite3_open_v2(business.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(floorTarget.toUtf8().constData(), &to);
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    int rc = SQLITE_OK;
    while (b && (rc = sqlite3_backup_step(b, -1)) == SQLITE_OK) {
    }
    sqlite3_backup_finish(b);
    sqlite3_close(to);
    sqlite3_close(from);
    const double floor = ms(t);
    QFile::remove(floorTarget);
    printStep(qPrintable(QStringLiteral("backup of the %1 file (%2)").arg(fileSize(business), ok ? made : err.message + err.cause)), took,
              floor, 1);

    t.restart();
    const int exit = QProcess::execute(QStringLiteral("sqlite3"), {business, QStringLiteral(".backup '%1'").arg(floorTarget)});
    printf("  %-50s %9.1f ms%s\n", "  sqlite3 .backup of the same file", ms(t), exit == 0 ? "" : " (sqlite3 FAILED)");
    QFile::remove(floorTarget);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QCoreApplication> start(argc, argv);
    bench::Target &database = start.database;
    installKinds();
    const int contracts = start.count(1, 200000);
    const int exported = std::min(contracts, start.count(2, 10000));
    const int pictured = std::min(kCommodities, start.count(4, 30000));
    const int commoditiesExported = std::min(pictured, start.count(3, 10000));
    if (!start.generate([&](const QString &file) { fill(file, contracts, pictured); }))
        return 1;
    printf("data: %d export contracts of %d lines over three years, %d commodities (%d with pictures);"
           " %s, generated in %.0f ms\n",
           contracts, kLinesEach, kCommodities, pictured, qPrintable(fileSize(start.generated.file)), start.generated.fillMs);
    {
        const Photos pictures;
        QStringList sizes;
        for (int i = 0; i < pictures.photos.size(); ++i)
            sizes << QStringLiteral("%1/%2").arg(pictures.photos[i].size() / 1024).arg(pictures.thumbs[i].size() / 1024);
        printf("photos and thumbnails (KB): %s\n", qPrintable(sizes.join(QLatin1Char(' '))));
    }
    BenchModules m;
    if (!start.modules(m))
        return 1;
    const Db &db = m.db;
    QTemporaryDir dir;
    // Each kind into an exchange file of its own, removed after its steps.
    const auto transfer = [&](exchange::TransferKind kind, int count, const char *what, double importWork) {
        const QString path = dir.filePath(QStringLiteral("exchange.db"));
        DbError err;
        auto file = exchange::openExchangeFile(path, true, &err);
        if (!file) {
            fprintf(stderr, "exchange file: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return false;
        }
        FileSteps steps(database, db, *file, dir.path());
        transferSteps(steps, db, *file, kind, exchange::recordKeys(db, kind).mid(0, count), what, importWork);
        printf("  (the exchange file %s)\n", qPrintable(fileSize(path)));
        file->close();
        QFile::remove(path);
        return true;
    };
    // The import makes each commodity's thumbnail from its photo: that work alone, part of the
    // commodity import's floor.
    double thumbnails = 0;
    {
        const Photos pictures;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < commoditiesExported; ++i)
            (void)picture::thumbnail(pictures.photo(i));
        thumbnails = ms(t);
    }
    if (!transfer(exchange::TransferKind::ExportContract, exported, "contracts with their rows", 0)
        || !transfer(exchange::TransferKind::Commodity, commoditiesExported, "commodities with their pictures", thumbnails))
        return 1;

    if (!database.server()) {
        backupSteps(start.generated.file, db, dir.path());
    } else if (database.settings()) {
        const QString dump = dir.filePath(QStringLiteral("business.dump"));
        QElapsedTimer t;
        t.start();
        QString why;
        const bool ok = exchange::dumpServerDatabase(*database.settings(), dump, &why);
        printf("  %-50s %9.1f ms (%s)\n", "pg_dump of the server's copy", ms(t), qPrintable(ok ? fileSize(dump) : why));
        QFile::remove(dump);
    }

    int moduleIndex = -1;
    for (int i = 0; i < exchange::clearModules().size(); ++i)
        if (exchange::clearModules()[i].caption == QStringLiteral("出口合同"))
            moduleIndex = i;
    const exchange::ClearRequest year{.modules = {moduleIndex}, .from = QDate(2024, 1, 1), .to = QDate(2024, 12, 31)};
    exchange::ClearResult cleared;
    double floor = 0;
    int statements = 0;
    const double took = database.measure(db, [&] { cleared = exchange::clearData(db, year, [](QString *) { return true; }); }, &floor, &statements);
    printStep(qPrintable(QStringLiteral("clear 2024 (%1)").arg(cleared.error.isEmpty() ? cleared.cleared.join(QLatin1Char(' ')) : cleared.error)),
              took, floor, statements);
    return 0;
}
