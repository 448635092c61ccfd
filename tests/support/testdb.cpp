/*
 * Gives tests their own throwaway databases: SQLite files in a temporary folder of the process, or
 * fresh databases on the PostgreSQL server that KORVALIS_TEST_PG describes. Names built from the
 * process id and a shared counter keep them apart. Server databases are noted in a list as they
 * are made and dropped from a routine that runs when the application object goes. An unset
 * variable is reported to the caller, while a database that cannot be opened ends the program.
 */
#include "support/testdb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace kvtest {

static QAtomicInt counter;

// In process 4711 the prefix "kvt" gives kvt_4711_0 if it is the first call, then the number rises
// whatever the prefix. The process id separates test programs running at the same time.
static QString uniqueName(const QString &prefix)
{
    return QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
}

// Made on first use and removed with its contents when the process exits normally.
static QTemporaryDir &tempRoot()
{
    static QTemporaryDir dir;
    return dir;
}

QString tempHome()
{
    const QString path = tempRoot().filePath(uniqueName(QStringLiteral("home")));
    QDir().mkpath(path);
    return path;
}

kv::Db sqliteDb(const QString &connectionName)
{
    // The file is named after the connection, so the same explicit name leads to the same file
    // again.
    const QString name = connectionName.isEmpty() ? uniqueName(QStringLiteral("sqlite")) : connectionName;
    kv::DbError err;
    auto db = kv::Db::openSqlite(name, tempRoot().filePath(name + QStringLiteral(".db")), &err);
    if (!db)
        qFatal("cannot open test database: %s %s", qPrintable(err.message), qPrintable(err.cause));
    return *db;
}

std::optional<kv::ServerSettings> serverSettings(const QString &database)
{
    const QString env = qEnvironmentVariable("KORVALIS_TEST_PG");
    if (env.isEmpty())
        return std::nullopt;
    kv::ServerSettings s;
    for (const QString &part : env.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
        // Takes everything after the first equals sign, so "password=a=b" gives "a=b".
        const QString value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host")) s.host = value;
        else if (key == QLatin1String("port")) s.port = value.toInt();
        else if (key == QLatin1String("user")) s.user = value;
        else if (key == QLatin1String("password")) s.password = value;
        else if (key == QLatin1String("dbname")) s.database = value;
    }
    // An explicit database replaces the one from the variable, while host and login stay the same.
    if (!database.isEmpty())
        s.database = database;
    return s;
}

// The test databases this process made on the server; dropped when the process ends, so that
// repeated runs do not fill the server's disk.
static QStringList &madeDatabases()
{
    static QStringList names;
    return names;
}

static void dropMadeDatabases()
{
    auto admin = serverSettings();
    if (!admin || madeDatabases().isEmpty())
        return;
    kv::DbError err;
    auto a = kv::Db::openServer(QStringLiteral("kvt_cleanup"), *admin, &err);
    if (!a)
        return;
    // FORCE ends sessions still open on a database, which would otherwise make the drop fail.
    for (const QString &name : std::as_const(madeDatabases()))
        a->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    a->close();
    // serverDb registers this routine only while the list is empty, so clearing it allows a later
    // registration.
    madeDatabases().clear();
}

std::optional<kv::Db> serverDb(const QString &connectionName)
{
    auto admin = serverSettings();
    if (!admin)
        return std::nullopt;
    // PostgreSQL folds unquoted names to lower case in CREATE DATABASE but not when connecting, so
    // the name is lowered up front to match in both.
    const QString dbName = uniqueName(QStringLiteral("kvt")).toLower();
    kv::DbError err;
    {
        // The new database does not exist yet, so it is created from a connection to the
        // configured one.
        auto a = kv::Db::openServer(uniqueName(QStringLiteral("admin")), *admin, &err);
        if (!a)
            qFatal("cannot reach the test server: %s %s", qPrintable(err.message), qPrintable(err.cause));
        // The name is made here from digits and letters only.
        a->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbName));
        // template0 accepts an encoding that differs from the server's default, which template1
        // may refuse.
        if (!a->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(dbName), {}, &err))
            qFatal("cannot create test database: %s", qPrintable(err.cause));
        a->close();
        if (madeDatabases().isEmpty())
            qAddPostRoutine(dropMadeDatabases);
        madeDatabases() << dbName;
    }
    // This has a value because the same variable was found set above.
    auto s = serverSettings(dbName);
    auto db = kv::Db::openServer(connectionName.isEmpty() ? uniqueName(QStringLiteral("pg")) : connectionName, *s, &err);
    if (!db)
        qFatal("cannot open test database: %s %s", qPrintable(err.message), qPrintable(err.cause));
    return db;
}

// Reaches the same data as `db`: the same file for SQLite, the same database name for the server.
kv::Db secondConnection(const kv::Db &db, const QString &connectionName)
{
    kv::DbError err;
    std::optional<kv::Db> second;
    if (db.isSqlite()) {
        second = kv::Db::openSqlite(connectionName, db.location(), &err);
    } else {
        auto s = serverSettings(db.qdb().databaseName());
        second = kv::Db::openServer(connectionName, *s, &err);
    }
    if (!second)
        qFatal("cannot open second connection: %s", qPrintable(err.cause));
    return *second;
}

void addDbKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

std::optional<kv::Db> dbForRow(QString *why)
{
    // QFETCH works only inside a data-driven test whose table has the "kind" column, as addDbKinds
    // sets up.
    QFETCH(QString, kind);
    return dbForKind(kind, why);
}

std::optional<kv::Db> dbForKind(const QString &kind, QString *why)
{
    // Every kind other than "sqlite" goes to the server, and only there can the result be empty
    // with `why` set.
    if (kind == QLatin1String("sqlite"))
        return sqliteDb();
    auto db = serverDb();
    if (!db)
        *why = QStringLiteral("KORVALIS_TEST_PG is not set: no PostgreSQL server for this test");
    return db;
}

bool insert(const kv::Db &db, const QString &table, const QVariantMap &values)
{
    QStringList cols, marks;
    QVariantMap params;
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        cols << kv::sql::ident(it.key());
        // Placeholders are numbered, so column names need not be valid placeholder names: two
        // columns give VALUES (:p0,:p1), bound to p0 and p1.
        marks << QStringLiteral(":p%1").arg(i);
        params.insert(QStringLiteral("p%1").arg(i), it.value());
    }
    kv::DbError err;
    const bool ok = bool(db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(kv::sql::ident(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                 params, &err));
    if (!ok)
        qWarning("%s: %s %s", qPrintable(table), qPrintable(err.message), qPrintable(err.cause));
    return ok;
}

} // namespace kvtest
