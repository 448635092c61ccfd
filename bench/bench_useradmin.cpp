// User administration on realistic sizes: the default rights of 500 persons (each person's
// set in its own transaction, as the "设置操作权限" command writes it), and handing 200,000
// export contracts of one salesman to another in one transaction, among 250,000 contracts of
// several salesmen and kinds. Runs on an SQLite file, or (--pg) on a copy of it on the
// tests' server.
//
//   bench_useradmin [--pg] [persons] [contracts]
#include "benchdb.h"
#include "benchmodules.h"
#include "data/engine/db.h"
#include "data/database.h"
#include "shell/userlogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

using namespace kv;

namespace {


// Ids and names are patterns that later steps rebuild rather than read back: run() grants rights
// to P0000, P0001 and so on, while contracts name their salesman as 业务员0, 业务员1. Changing either
// pattern here means changing it in addContracts() and run() too. A failed insert returns before
// the commit is reached.
bool addPersons(const Db &db, int persons)
{
    Transaction tx(db);
    for (int i = 0; i < persons; ++i)
        if (!db.exec(QStringLiteral("INSERT INTO person (person_id, name, depart_id, zhiwu) VALUES (:id, :name, '01', '业务员')"),
                     {{QStringLiteral("id"), QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))}, {QStringLiteral("name"), QStringLiteral("业务员%1").arg(i)}}))
            return false;
    return tx.commit();
}

// With the default sizes, contract 200,000 is the first outside the block: 200000 % 3 = 2 makes it
// 进口合同 and 1 + 200000 % 40 = 1 gives it to 业务员1. The 1 + keeps 业务员0 out of the rest, so his
// contracts are exactly the first ofOne. spr cycles through 业务员0 to 业务员6 on its own, so his name
// also stands in that column of other salesmen's contracts.
bool addContracts(const Db &db, int total, int ofOne)
{
    Transaction tx(db);
    const QStringList kinds{QStringLiteral("出口合同"), QStringLiteral("购货合同"), QStringLiteral("进口合同")};
    for (int i = 0; i < total; ++i) {
        // The first `ofOne` are export contracts of 业务员0; the rest spread over others and kinds.
        const bool his = i < ofOne;
        if (!db.exec(QStringLiteral("INSERT INTO contract (cntr_id, cntr_type, salesman, depart, spr, cust_id, amount) "
                       "VALUES (:id, :type, :s, '总经理室', :spr, :cust, 1250.5)"),
                     {{QStringLiteral("id"), QStringLiteral("CT%1").arg(i, 7, 10, QLatin1Char('0'))},
                      {QStringLiteral("type"), his ? kinds[0] : kinds[i % 3]},
                      {QStringLiteral("s"), his ? QStringLiteral("业务员0") : QStringLiteral("业务员%1").arg(1 + i % 40)},
                      {QStringLiteral("spr"), QStringLiteral("业务员%1").arg(i % 7)},
                      {QStringLiteral("cust"), QStringLiteral("C%1").arg(i % 5000, 5, 10, QLatin1Char('0'))}}))
            return false;
    }
    return tx.commit();
}

bool generate(const QString &file, int persons, int contracts)
{
    DbError err;
    auto db = Db::openSqlite(QStringLiteral("bench.fill"), file, &err);
    QElapsedTimer t;
    t.start();
    if (!db || !addPersons(*db, persons)) {
        std::fprintf(stderr, "persons failed\n");
        return false;
    }
    // A contract count below 200,000 goes wholly to 业务员0; asking for 1,000 leaves no rows for the
    // other salesmen.
    const int ofOne = std::min(200000, contracts);
    if (!addContracts(*db, contracts, ofOne)) {
        std::fprintf(stderr, "contracts failed: %s\n", qPrintable(db->lastError().cause));
        return false;
    }
    std::printf("generated %d persons and %d contracts in %lld ms\n", persons, contracts, t.elapsed());
    // Closed here because main() next hands the same file to database.open().
    db->close();
    return true;
}

// The order matters: the salesman list is read after the handover, when 业务员0 should no longer hold
// an export contract. A failing step prints its error and ends the run, so the later figures are
// missing rather than misleading.
void run(const Db &db, const char *label, int persons)
{
    DbError err;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < persons; ++i)
        if (users::grantDefaultRights(db, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), &err) != users::GrantResult::Granted) {
            std::fprintf(stderr, "%s: rights failed: %s %s\n", label, qPrintable(err.message), qPrintable(err.cause));
            return;
        }
    // Read before the two counting queries below, which would otherwise be added to the time per
    // person.
    const qint64 rights = t.elapsed();
    std::printf("%s: default rights of %d persons: %lld ms (%.1f ms per person, %d permit and %d reference rows)\n", label, persons,
                rights, double(rights) / persons, db.scalar(QStringLiteral("SELECT count(*) FROM permit")).toInt(),
                db.scalar(QStringLiteral("SELECT count(*) FROM reference")).toInt());

    users::Reassignment r;
    r.kind = users::RecordKind::ExportContract;
    r.moveSalesman = true;
    r.oldSalesman = QStringLiteral("业务员0");
    r.newSalesman = QStringLiteral("业务员1");
    users::ReassignCounts counts;
    t.restart();
    if (!users::reassign(db, r, &counts, &err)) {
        std::fprintf(stderr, "%s: reassign failed: %s %s\n", label, qPrintable(err.message), qPrintable(err.cause));
        return;
    }
    std::printf("%s: reassigned %d export contracts in %lld ms\n", label, counts.salesman, t.elapsed());
    t.restart();
    const QStringList names = users::storedNames(db, users::RecordKind::ExportContract, users::NameColumn::Salesman);
    std::printf("%s: %lld distinct salesmen of export contracts listed in %lld ms\n", label, qlonglong(names.size()), t.elapsed());
}

} // namespace

int main(int argc, char **argv)
{
    // Built before the counts are read: argv[1] is taken as the number of persons even when --pg
    // comes first, which relies on Target having removed the switch.
    bench::Target database(argc, argv);
    QCoreApplication app(argc, argv);
    // Line buffering shows each result as it is finished even when the output goes to a pipe or a
    // file. It has to be set before the first print.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 500;
    const int contracts = argc > 2 ? std::atoi(argv[2]) : 250000;
    // Declared before db, so it is destroyed after it: the connection is gone before the directory
    // and its database are deleted.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("business.db"));
    if (!benchdata::createDatabase(file) || !generate(file, persons, contracts))
        return 1;
    auto db = database.open(file);
    if (!db)
        return 1;
    run(*db, database.server() ? "postgres" : "sqlite", persons);
    return 0;
}
