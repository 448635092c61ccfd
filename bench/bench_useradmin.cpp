// User administration on realistic sizes: the default rights of 500 persons (each person's
// set in its own transaction, as the "设置操作权限" command writes it), and handing 200,000
// export contracts of one salesman to another in one transaction, among 250,000 contracts of
// several salesmen and kinds. Runs on an SQLite file, and on the PostgreSQL server named by
// KORVALIS_TEST_PG when it is set.
//
//   bench_useradmin [persons] [contracts]
#include "data/db.h"
#include "data/schema.h"
#include "shell/userlogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

using namespace kv;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

bool addPersons(const Db &db, int persons)
{
    Transaction tx(db);
    for (int i = 0; i < persons; ++i)
        if (!db.exec(u("INSERT INTO person (person_id, name, depart_id, zhiwu) VALUES (:id, :name, '01', '业务员')"),
                     {{u("id"), u("P%1").arg(i, 4, 10, QLatin1Char('0'))}, {u("name"), u("业务员%1").arg(i)}}))
            return false;
    return tx.commit();
}

bool addContracts(const Db &db, int total, int ofOne)
{
    Transaction tx(db);
    const QStringList kinds{u("出口合同"), u("购货合同"), u("进口合同")};
    for (int i = 0; i < total; ++i) {
        // The first `ofOne` are export contracts of 业务员0; the rest spread over others and kinds.
        const bool his = i < ofOne;
        if (!db.exec(u("INSERT INTO contract (cntr_id, cntr_type, salesman, depart, spr, cust_id, amount) "
                       "VALUES (:id, :type, :s, '总经理室', :spr, :cust, 1250.5)"),
                     {{u("id"), u("CT%1").arg(i, 7, 10, QLatin1Char('0'))},
                      {u("type"), his ? kinds[0] : kinds[i % 3]},
                      {u("s"), his ? u("业务员0") : u("业务员%1").arg(1 + i % 40)},
                      {u("spr"), u("业务员%1").arg(i % 7)},
                      {u("cust"), u("C%1").arg(i % 5000, 5, 10, QLatin1Char('0'))}}))
            return false;
    }
    return tx.commit();
}

void run(const Db &db, const char *label, int persons, int contracts)
{
    DbError err;
    QElapsedTimer t;
    t.start();
    if (!addPersons(db, persons)) {
        std::fprintf(stderr, "%s: persons failed\n", label);
        return;
    }
    const int ofOne = std::min(200000, contracts);
    if (!addContracts(db, contracts, ofOne)) {
        std::fprintf(stderr, "%s: contracts failed: %s\n", label, qPrintable(db.lastError().cause));
        return;
    }
    std::printf("%s: generated %d persons and %d contracts in %lld ms\n", label, persons, contracts, t.elapsed());

    t.restart();
    for (int i = 0; i < persons; ++i)
        if (users::grantDefaultRights(db, u("P%1").arg(i, 4, 10, QLatin1Char('0')), &err) != users::GrantResult::Granted) {
            std::fprintf(stderr, "%s: rights failed: %s %s\n", label, qPrintable(err.message), qPrintable(err.cause));
            return;
        }
    const qint64 rights = t.elapsed();
    std::printf("%s: default rights of %d persons: %lld ms (%.1f ms per person, %d permit and %d reference rows)\n", label, persons,
                rights, double(rights) / persons, db.scalar(u("SELECT count(*) FROM permit")).toInt(),
                db.scalar(u("SELECT count(*) FROM reference")).toInt());

    users::Reassignment r;
    r.kind = users::RecordKind::ExportContract;
    r.moveSalesman = true;
    r.oldSalesman = u("业务员0");
    r.newSalesman = u("业务员1");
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
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 500;
    const int contracts = argc > 2 ? std::atoi(argv[2]) : 250000;
    QTemporaryDir dir;
    DbError err;
    auto db = Db::openSqlite(u("bench"), dir.filePath(u("business.db")), &err);
    if (!db || !schema::createDatabase(*db, &err, u("bench-password"))) {
        std::fprintf(stderr, "database: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    run(*db, "sqlite", persons, contracts);

    const QString pg = qEnvironmentVariable("KORVALIS_TEST_PG");
    if (pg.isEmpty())
        return 0;
    ServerSettings s;
    for (const QString &part : pg.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed(), value = part.section(QLatin1Char('='), 1);
        if (key == u("host")) s.host = value;
        else if (key == u("port")) s.port = value.toInt();
        else if (key == u("user")) s.user = value;
        else if (key == u("password")) s.password = value;
        else if (key == u("dbname")) s.database = value;
    }
    auto admin = Db::openServer(u("bench.admin"), s, &err);
    if (!admin) {
        std::fprintf(stderr, "server: %s\n", qPrintable(err.message));
        return 1;
    }
    const QString name = u("kv_bench_useradmin_%1").arg(QCoreApplication::applicationPid());
    admin->exec(u("CREATE DATABASE %1").arg(name));
    s.database = name;
    {
        auto server = Db::openServer(u("bench.pg"), s, &err);
        if (server && schema::createDatabase(*server, &err, u("bench-password")))
            run(*server, "postgres", persons, contracts);
        else
            std::fprintf(stderr, "server database: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        if (server)
            server->close();
    }
    admin->exec(u("DROP DATABASE %1").arg(name));
    return 0;
}
