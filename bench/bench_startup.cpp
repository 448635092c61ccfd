// Start-up of the two data modules on a large database: 100,000 customers and 100,000
// commodities. Measures the creation of both modules (connection and every dataset opened
// at creation) up to the point where the login window can list the persons, and prints
// the time of each dataset opened.
//
//   bench_startup [customers] [commodities]
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;

namespace {

bool fill(const Db &db, int customers, int commodities)
{
    Transaction tx(db);
    const QString note = QStringLiteral("长期合作客户，主要经营玩具、礼品及家居用品，付款及时。").repeated(3);
    for (int i = 0; i < customers; ++i) {
        const QString id = QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
        if (!db.exec(QStringLiteral("INSERT INTO customer (cust_id, customer, brief, address, state, contactor, tel, fax, email, "
                                    "salesman, depart, webadd, leixing, laiyuan, notes, wdate) VALUES "
                                    "(:id, :name, :brief, :addr, 'GERMANY', 'Hans Becker', '+49-40-1234567', '+49-40-1234568', "
                                    ":mail, 'admin', '业务一部', 'http://www.example.com', '进口商', '展会', :notes, :d)"),
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("name"), QStringLiteral("Hanse Import Export GmbH %1").arg(i)},
                      {QStringLiteral("brief"), QStringLiteral("HANSE%1").arg(i)},
                      {QStringLiteral("addr"), QStringLiteral("Speicherstadt %1, 20457 Hamburg, Germany").arg(i)},
                      {QStringLiteral("mail"), QStringLiteral("buyer%1@example.com").arg(i)},
                      {QStringLiteral("notes"), note},
                      {QStringLiteral("d"), QDate(2020, 1, 1).addDays(i % 1500)}}))
            return false;
    }
    for (int i = 0; i < commodities; ++i) {
        if (!db.exec(QStringLiteral("INSERT INTO commodity (bianhao, description, description_c, unit, rmbprice, usdprice, "
                                    "qtyctn, grsctn, netctn, length, width, height, metric, cust_id) VALUES "
                                    "(:id, :desc, '塑料玩具车', 'PCS', 12.5, 1.85, 48, 12.5, 11, 60, 40, 35, '公制', :cust)"),
                     {{QStringLiteral("id"), QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0'))},
                      {QStringLiteral("desc"), QStringLiteral("PLASTIC TOY CAR WITH LIGHT AND MUSIC, ITEM %1").arg(i)},
                      {QStringLiteral("cust"), QStringLiteral("C%1").arg(i % customers, 6, 10, QLatin1Char('0'))}}))
            return false;
    }
    return tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int customers = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int commodities = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    DbError err;
    auto db = Db::openSqlite(QStringLiteral("bench"), dir.filePath(QStringLiteral("business.db")), &err);
    if (!db || !schema::createDatabase(*db, &err, QStringLiteral("bench-password"))) {
        std::fprintf(stderr, "database: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    if (!fill(*db, customers, commodities)) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(db->lastError().cause));
        return 1;
    }
    std::printf("generated %d customers and %d commodities in %lld ms\n", customers, commodities, t.elapsed());

    // Three runs; the first one reads a cold page cache of the file.
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer total;
        total.start();
        TdtmdlBusiness business;
        TdtmdlDocument document;
        const qint64 declared = total.elapsed();
        if (!business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err)) {
            std::fprintf(stderr, "create: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return 1;
        }
        const qint64 created = total.elapsed();
        std::printf("run %d: datasets declared %lld ms, modules created and lookups open %lld ms "
                    "(%d + %d datasets)\n",
                    run, declared, created, int(business.datasetNames().size()), int(document.datasetNames().size()));
    }

    // Each dataset opened at creation, alone.
    TdtmdlBusiness business;
    TdtmdlDocument document;
    if (!business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err))
        return 1;
    for (DataModule *m : {static_cast<DataModule *>(&business), static_cast<DataModule *>(&document)}) {
        for (const QString &name : m->openedAtCreation()) {
            Dataset *d = m->dataset(name);
            QElapsedTimer one;
            one.start();
            d->requery();
            const qint64 ms = one.elapsed();
            std::printf("  %-16s %-20s %7d rows %6lld ms\n", qPrintable(m->objectName()), qPrintable(name),
                        d->recordCount(), static_cast<long long>(ms));
        }
    }
    // The lookup of a customer's short name through the start-up dataset.
    Dataset *lookup = document.adoLookupCustomer;
    QElapsedTimer one;
    one.start();
    int hits = 0;
    for (int i = 0; i < customers; i += 97)
        hits += lookup->lookup(QStringLiteral("cust_id"), QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')),
                               QStringLiteral("brief")).isValid();
    std::printf("  %d customer lookups (first builds the index) %lld ms\n", hits, one.elapsed());
    // The catalogue read in full, as the commodity page does.
    Dataset *catalogue = business.dataset(QStringLiteral("adodtstCommodity"));
    one.restart();
    catalogue->open();
    std::printf("  adodtstCommodity %d rows %lld ms (not opened at start-up)\n", catalogue->recordCount(),
                static_cast<long long>(one.elapsed()));
    return 0;
}
