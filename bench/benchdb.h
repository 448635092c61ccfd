#pragma once
// What the benchmarks share: the two databases and the floors they are measured against.
//
// Every benchmark generates its data in an SQLite file with the C library (fast and the same
// on every run). With --pg it then copies the generated tables to a new database on the
// server of the tests (KORVALIS_TEST_PG, as scripts/pg.sh prints it) and measures there;
// the database is dropped at the end. Floors are the same SQL through the database's own C
// library: the SQLite library, or libpq for the server.
#include "benchdata.h"
#include "data/engine/db.h"
#include "data/engine/pgexec.h"
#include "data/engine/recordedversions.h"
#include "data/database.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QHash>
#include <functional>
#include <QString>
#include <QVariantMap>
#include <cstdio>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>

namespace bench {

// One line of a step's report: what it took, its floor and how far above the floor it is.
inline void printStep(const char *step, double took, double floor, int statements)
{
    printf("  %-50s %9.1f ms   floor %8.1f ms (%d statements)   %.2fx\n", step, took, floor, statements,
           floor > 0 ? took / floor : 0.0);
}

using benchdata::ms;
using benchdata::minorFaults;

// The peak of the process's resident memory since the last reset, in MiB; resident() is the
// memory now.
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
inline double statusMiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}
inline double peakMemoryMiB() { return statusMiB("VmHWM:"); }
inline double residentMiB() { return statusMiB("VmRSS:"); }

// True when the arguments ask for the server (--pg); the flag is taken out of argv.
inline bool takeFlag(int &argc, char **argv, const char *flag)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], flag) == 0) {
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    return false;
}

// The server of the tests, for the database `database` (empty: the one it names).
inline std::optional<kv::ServerSettings> testServer(const QString &database = {})
{
    return kvtest::serverSettings(database);
}

inline QByteArray conninfo(const kv::ServerSettings &s)
{
    QByteArray c = "host=" + s.host.toUtf8() + " port=" + QByteArray::number(s.port) + " dbname=" + s.database.toUtf8()
                   + " user=" + s.user.toUtf8();
    if (!s.password.isEmpty())
        c += " password=" + s.password.toUtf8();
    return c;
}

// A parameter as the server reads it in text form.
inline QByteArray pgText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate).toLatin1() + " 00:00:00";
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? "true" : "false";
    return v.toString().toUtf8();
}

// ":name" parameters as "$n" for libpq, their values in order.
inline QByteArray numbered(const QString &sql, const QVariantMap &params, std::vector<QByteArray> *values)
{
    QStringList names;
    const QString positional = kv::sql::positional(sql, &names);
    QString out;
    int n = 0;
    for (const QChar c : positional)
        out += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    for (const QString &name : names) {
        QVariant v;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = *it;
        values->push_back(pgText(v));
    }
    return out.toUtf8();
}

// Floors: the first `rows` rows of `sql` (-1: every row), every column read, through the
// database's own C library, on a connection opened before the clock starts.
// `valueBytes`, when given, receives the bytes of the values themselves (text and blobs as
// long as they are, 8 per number): what any fetch has to keep at the least.
// A value bound as the program binds it on SQLite: flags and whole numbers as integers, other
// numbers as reals, bytes as blobs, dates and times as the text the program stores them as
// (Db::toDb), the rest as text.
inline void bindSqlite(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Double: case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    default: break;
    }
    const QLatin1String stored(kv::sql::kSqliteDateTimeFormat);
    const QByteArray b = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(stored).toUtf8()
                       : v.typeId() == QMetaType::QDate     ? v.toDate().startOfDay().toString(stored).toUtf8()
                       : v.typeId() == QMetaType::QTime     ? v.toTime().toString(u"hh:mm:ss.zzz").toUtf8()
                                                            : v.toString().toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

inline double sqliteFloor(const QString &file, const QString &sql, const QVariantMap &params, int rows, int *read,
                          size_t *valueBytes = nullptr)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    QStringList names;
    const QByteArray text = kv::sql::positional(sql, &names).toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        *read = -1;
        return 0;
    }
    for (int i = 0; i < names.size(); ++i) {
        QVariant v;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(names[i], Qt::CaseInsensitive) == 0)
                v = *it;
        bindSqlite(st, i + 1, v);
    }
    const int cols = sqlite3_column_count(st);
    int n = 0;
    size_t bytes = 0;
    while ((rows < 0 || n < rows) && sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_TEXT: (void)sqlite3_column_text(st, c); bytes += size_t(sqlite3_column_bytes(st, c)); break;
            case SQLITE_FLOAT: bytes += 8 + size_t(sqlite3_column_double(st, c) > 0) * 0; break;
            case SQLITE_INTEGER: bytes += 8 + size_t(sqlite3_column_int64(st, c) & 1) * 0; break;
            case SQLITE_BLOB: bytes += size_t(sqlite3_column_bytes(st, c)); break;
            default: break;
            }
        }
        ++n;
    }
    const double elapsed = ms(t);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (bytes == 0 && n > 0)
        fprintf(stderr, "floor: nothing read\n");
    *read = n;
    if (valueBytes)
        *valueBytes = bytes;
    return elapsed;
}

// The server's type number of citext (0 without it), for kv::pg::readsBinary.
inline unsigned citextType(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT coalesce(to_regtype('citext')::oid, 0)");
    const unsigned type = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? unsigned(std::strtoul(PQgetvalue(r, 0, 0), nullptr, 10)) : 0u;
    PQclear(r);
    return type;
}

inline double pgFloor(const kv::ServerSettings &s, const QString &sql, const QVariantMap &params, int rows, int *read,
                      size_t *valueBytes = nullptr)
{
    PGconn *c = PQconnectdb(conninfo(s).constData());
    std::vector<QByteArray> values;
    const QByteArray text = numbered(sql, params, &values);
    std::vector<const char *> v;
    for (const QByteArray &b : values)
        v.push_back(b.constData());
    // Results in binary where the program asks for them so (pictures as bytes, not hex text):
    // the statement is described first, apart from the time measured.
    int format = 0;
    if (PGresult *p = PQprepare(c, "", text.constData(), 0, nullptr); PQresultStatus(p) == PGRES_COMMAND_OK) {
        PGresult *desc = PQdescribePrepared(c, "");
        if (PQresultStatus(desc) == PGRES_COMMAND_OK)
            format = kv::pg::readsBinary(desc, [c] { return citextType(c); }) ? 1 : 0;
        PQclear(desc);
        PQclear(p);
    } else {
        PQclear(p);
    }
    QElapsedTimer t;
    t.start();
    int n = 0;
    size_t bytes = 0;
    auto consume = [&](PGresult *r) {
        for (int i = 0; i < PQntuples(r); ++i, ++n)
            for (int j = 0; j < PQnfields(r); ++j)
                bytes += size_t(PQgetlength(r, i, j));
    };
    if (rows < 0) {
        PGresult *r = PQexecParams(c, text.constData(), int(v.size()), nullptr, v.data(), nullptr, nullptr, format);
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            fprintf(stderr, "floor: %s\n", PQresultErrorMessage(r));
        consume(r);
        PQclear(r);
    } else {
        // Row by row as the server sends them, stopping after `rows`.
        PQsendQueryParams(c, text.constData(), int(v.size()), nullptr, v.data(), nullptr, nullptr, format);
        PQsetSingleRowMode(c);
        while (n < rows) {
            PGresult *r = PQgetResult(c);
            if (!r)
                break;
            const bool row = PQresultStatus(r) == PGRES_SINGLE_TUPLE;
            consume(r);
            PQclear(r);
            if (!row)
                break;
        }
    }
    const double elapsed = ms(t);
    PQfinish(c); // drops whatever the server still sends
    if (bytes == 0 && n > 0)
        fprintf(stderr, "floor: nothing read\n");
    *read = n;
    if (valueBytes)
        *valueBytes = bytes;
    return elapsed;
}

// The wall time of a whole process, from its start to its end; -1 when it fails.
inline double processMs(const QString &program, const QStringList &args, const QByteArray &input = {},
                        const QHash<QString, QString> &env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double elapsed = ms(t);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        fprintf(stderr, "%s: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return elapsed;
}

// The same SQL through the database's own command-line shell (sqlite3, psql), its output
// thrown away: the shell's parameters are set to the values bound.
inline double shellMs(const QString &sqliteFile, const std::optional<kv::ServerSettings> &server, const QString &sql,
                      const QVariantMap &params)
{
    QByteArray input;
    auto quoted = [](const QVariant &v) { return "'" + pgText(v).replace("'", "''") + "'"; };
    if (!server) {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            input += ".param set :" + it.key().toUtf8() + " " + quoted(*it) + "\n";
        input += sql.toUtf8() + ";\n";
        return processMs(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), sqliteFile}, input);
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        input += "\\set " + it.key().toUtf8() + " " + quoted(*it) + "\n";
    QString text = sql;
    static const QRegularExpression param(QStringLiteral("(?<![:A-Za-z0-9_]):([A-Za-z_][A-Za-z0-9_]*)"));
    text.replace(param, QStringLiteral(":'\\1'"));
    input += text.toUtf8() + ";\n";
    QHash<QString, QString> env;
    if (!server->password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), server->password);
    return processMs(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), server->host,
                                               QStringLiteral("-p"), QString::number(server->port), QStringLiteral("-U"),
                                               server->user, QStringLiteral("-d"), server->database},
                     input, env);
}

// A database on the test server for one benchmark run, dropped when the run ends.
class ServerCopy {
public:
    // Creates the database with the schema and its default rows, then copies `tables` of
    // the SQLite file over them (their rows replaced); no tables: every table of the schema
    // that holds rows in the file.
    bool make(const QString &sqliteFile, const QStringList &tables, QString *error)
    {
        auto admin = testServer();
        if (!admin) {
            *error = QStringLiteral("KORVALIS_TEST_PG is not set (eval \"export $(bash scripts/pg.sh)\")");
            return false;
        }
        static int made = 0; // several copies in one run get names of their own
        name_ = QStringLiteral("kvbench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        {
            PGconn *c = PQconnectdb(conninfo(*admin).constData());
            PQclear(PQexec(c, "SET client_min_messages TO warning"));
            PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + name_.toUtf8()).constData()));
            PGresult *r = PQexec(c, ("CREATE DATABASE " + name_.toUtf8() + " TEMPLATE template0 ENCODING 'UTF8'").constData());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok)
                *error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            PQfinish(c);
            if (!ok)
                return false;
        }
        admin_ = *admin;
        settings_ = *testServer(name_);
        kv::DbError err;
        {
            auto db = kv::Db::openServer(QStringLiteral("bench.server.schema"), settings_, &err);
            if (!db || !kv::schema::createDatabase(*db, &err, QStringLiteral("bench"))) {
                *error = err.message + err.cause;
                return false;
            }
            db->close();
        }
        PGconn *pg = PQconnectdb(conninfo(settings_).constData());
        sqlite3 *lite = nullptr;
        sqlite3_open_v2(sqliteFile.toUtf8().constData(), &lite, SQLITE_OPEN_READONLY, nullptr);
        bool ok = true;
        for (const QString &t : tables.isEmpty() ? tablesWithRows(lite) : tables)
            if (!(ok = copyTable(lite, pg, t, error)))
                break;
        if (ok)
            PQclear(PQexec(pg, "ANALYZE"));
        sqlite3_close(lite);
        PQfinish(pg);
        return ok;
    }
    ~ServerCopy()
    {
        if (name_.isEmpty() || admin_.database.isEmpty())
            return;
        PGconn *c = PQconnectdb(conninfo(admin_).constData());
        for (const QString &twin : std::as_const(clones_))
            PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + twin.toUtf8() + " WITH (FORCE)").constData()));
        PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + name_.toUtf8() + " WITH (FORCE)").constData()));
        PQfinish(c);
    }
    const kv::ServerSettings &settings() const { return settings_; }
    // A second database made from this one (before anything connects to it), dropped with it.
    std::optional<kv::ServerSettings> clone(QString *error)
    {
        const QString twin = name_ + QStringLiteral("_twin");
        PGconn *c = PQconnectdb(conninfo(admin_).constData());
        PGresult *r = PQexec(c, ("CREATE DATABASE " + twin.toUtf8() + " TEMPLATE " + name_.toUtf8()).constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            *error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        PQfinish(c);
        if (!ok)
            return std::nullopt;
        clones_ << twin;
        return testServer(twin);
    }

private:
    static QStringList tablesWithRows(sqlite3 *lite)
    {
        QStringList out;
        for (const kv::schema::Table &t : kv::schema::Schema::business().tables()) {
            if (t.scratch)
                continue;
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(lite, ("SELECT 1 FROM " + t.name.toUtf8() + " LIMIT 1").constData(), -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                out << t.name;
            sqlite3_finalize(st);
        }
        return out;
    }

    static bool copyTable(sqlite3 *lite, PGconn *pg, const QString &table, QString *error)
    {
        const kv::schema::Table *td = kv::schema::Schema::business().table(table);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(lite, ("SELECT * FROM " + table.toUtf8()).constData(), -1, &st, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(lite));
            return false;
        }
        const int cols = sqlite3_column_count(st);
        QByteArrayList names;
        std::vector<bool> yesno;
        for (int i = 0; i < cols; ++i) {
            const QString n = QString::fromUtf8(sqlite3_column_name(st, i));
            names << kv::sql::ident(n).toUtf8();
            const kv::schema::Column *c = td ? td->column(n) : nullptr;
            yesno.push_back(c && c->type == kv::schema::ColType::YesNo);
        }
        PQclear(PQexec(pg, ("TRUNCATE " + table.toUtf8()).constData()));
        PGresult *r = PQexec(pg, ("COPY " + table.toUtf8() + " (" + names.join(',') + ") FROM STDIN").constData());
        if (PQresultStatus(r) != PGRES_COPY_IN) {
            *error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            sqlite3_finalize(st);
            return false;
        }
        PQclear(r);
        QByteArray line;
        while (sqlite3_step(st) == SQLITE_ROW) {
            line.clear();
            for (int i = 0; i < cols; ++i) {
                if (i)
                    line += '\t';
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: line += "\\N"; break;
                case SQLITE_INTEGER:
                    line += yesno[size_t(i)] ? QByteArray(sqlite3_column_int64(st, i) ? "t" : "f")
                                             : QByteArray::number(sqlite3_column_int64(st, i));
                    break;
                case SQLITE_FLOAT: line += QByteArray::number(sqlite3_column_double(st, i), 'g', 17); break;
                case SQLITE_BLOB:
                    line += "\\\\x" + QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)).toHex();
                    break;
                default: {
                    const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                    for (const char ch : text) {
                        switch (ch) {
                        case '\\': line += "\\\\"; break;
                        case '\t': line += "\\t"; break;
                        case '\n': line += "\\n"; break;
                        case '\r': line += "\\r"; break;
                        default: line += ch; break;
                        }
                    }
                }
                }
            }
            line += '\n';
            PQputCopyData(pg, line.constData(), int(line.size()));
        }
        sqlite3_finalize(st);
        PQputCopyEnd(pg, nullptr);
        r = PQgetResult(pg);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            *error = table + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        while ((r = PQgetResult(pg)))
            PQclear(r);
        // Autonumbers go on after the rows copied.
        if (ok && td && !td->autoNumberColumn().isEmpty()) {
            const QByteArray col = td->autoNumberColumn().toLower().toUtf8();
            PQclear(PQexec(pg, ("SELECT setval(pg_get_serial_sequence('" + table.toLower().toUtf8() + "', '" + col
                                + "'), coalesce(max(" + col + "), 0) + 1, false) FROM " + table.toUtf8())
                                   .constData()));
        }
        return ok;
    }

    QString name_;
    QStringList clones_;
    kv::ServerSettings admin_, settings_;
};

// The floor of a step that writes: the statements that the step ran (Db::recordStatements),
// run again through the database's own library on a twin of the database, each text
// prepared once. The twin follows the measured database step by step (each step's
// statements are run on it right after the step), so every write finds the rows the step
// found. Reads apart run on a connection of their own and read the rows the step read.
class Twin {
public:
    Twin() = default;
    Twin(const Twin &) = delete;
    Twin &operator=(const Twin &) = delete;
    ~Twin()
    {
        for (sqlite3_stmt *st : std::as_const(liteStatements_))
            sqlite3_finalize(st);
        for (sqlite3_stmt *st : std::as_const(readStatements_))
            sqlite3_finalize(st);
        if (lite_)
            sqlite3_close(lite_);
        if (liteRead_)
            sqlite3_close(liteRead_);
        if (pg_)
            PQfinish(pg_);
        if (pgRead_)
            PQfinish(pgRead_);
    }
    // An SQLite twin: a copy of `file` (through the library's backup, safe while it is open).
    bool copySqlite(const QString &file, const QString &twinFile)
    {
        sqlite3 *from = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open(twinFile.toUtf8().constData(), &lite_);
        sqlite3_backup *b = sqlite3_backup_init(lite_, "main", from, "main");
        const bool ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        sqlite3_backup_finish(b);
        sqlite3_close(from);
        // As the program's connection: WAL, synchronous NORMAL.
        sqlite3_exec(lite_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(lite_, 10000);
        sqlite3_open_v2(twinFile.toUtf8().constData(), &liteRead_, SQLITE_OPEN_READONLY, nullptr);
        return ok;
    }
    // A server twin: the database `database` (a clone of the measured one).
    bool connectServer(const kv::ServerSettings &s)
    {
        pg_ = PQconnectdb(conninfo(s).constData());
        pgRead_ = PQconnectdb(conninfo(s).constData());
        PQclear(PQexec(pg_, "SET client_min_messages TO warning"));
        return PQstatus(pg_) == CONNECTION_OK && PQstatus(pgRead_) == CONNECTION_OK;
    }
    bool ready() const { return lite_ || pg_; }

    // Runs the statements; the milliseconds they took.
    // `versions`: the row versions that statements gave back to the program, by their place
    // (kv::takeRecordedVersions).
    double replay(const std::vector<kv::Db::Statement> &statements, const std::map<size_t, QStringList> &versions = {})
    {
        apart_ = 0;
        QElapsedTimer t;
        t.start();
        for (size_t i = 0; i < statements.size(); ++i) {
            if (lite_) {
                runSqlite(statements[i]);
            } else if (pg_) {
                const auto v = versions.find(i);
                runServer(statements[i], v == versions.end() ? nullptr : &v->second);
            }
        }
        return ms(t) - double(apart_) / 1e6;
    }

private:
    static bool control(const QString &text)
    {
        static const QRegularExpression re(QStringLiteral("^\\s*(begin|commit|rollback|savepoint|release|set|end)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
        return re.match(text).hasMatch();
    }
    static void bindSqlite(sqlite3_stmt *st, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            bench::bindSqlite(st, i + 1, values[i]);
    }
    static void readRow(sqlite3_stmt *st)
    {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_TEXT: (void)sqlite3_column_text(st, c); break;
            case SQLITE_BLOB: (void)sqlite3_column_blob(st, c); break;
            default: (void)sqlite3_column_double(st, c); break;
            }
    }
    void runSqlite(const kv::Db::Statement &s)
    {
        const bool apart = s.rows >= 0;
        auto &cache = apart ? readStatements_ : liteStatements_;
        sqlite3_stmt *st = cache.value(s.text);
        if (!st) {
            const QByteArray text = s.text.toUtf8();
            if (sqlite3_prepare_v2(apart ? liteRead_ : lite_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
                fprintf(stderr, "replay: %s: %s\n", sqlite3_errmsg(apart ? liteRead_ : lite_), text.left(200).constData());
                return;
            }
            cache.insert(s.text, st);
        }
        bindSqlite(st, s.values);
        int n = 0;
        while ((!apart || n < std::max(1, s.rows)) && sqlite3_step(st) == SQLITE_ROW) {
            readRow(st);
            ++n;
        }
        sqlite3_reset(st);
    }
    // The recorded text (positional "?") numbered as the server takes it, as the engine does.
    static QByteArray dollars(const QString &text)
    {
        QStringList names;
        return kv::pg::numbered(text, &names);
    }
    struct PgParams {
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        std::vector<int> lengths, formats;
        explicit PgParams(const QVariantList &vs)
        {
            texts.resize(size_t(vs.size()));
            values.assign(size_t(vs.size()), nullptr);
            lengths.assign(size_t(vs.size()), 0);
            formats.assign(size_t(vs.size()), 0);
            for (int i = 0; i < vs.size(); ++i) {
                const QVariant &v = vs[i];
                if (!v.isValid() || v.isNull())
                    continue;
                // As the program sends them (arrays of a grouped write included).
                std::optional<QByteArray> t = kv::pg::paramText(v);
                if (!t)
                    continue;
                texts[size_t(i)] = std::move(*t);
                if (v.typeId() == QMetaType::QByteArray)
                    formats[size_t(i)] = 1;
                values[size_t(i)] = texts[size_t(i)].constData();
                lengths[size_t(i)] = int(texts[size_t(i)].size());
            }
        }
    };
    static void consume(PGresult *r)
    {
        for (int i = 0; i < PQntuples(r); ++i)
            for (int j = 0; j < PQnfields(r); ++j)
                (void)PQgetvalue(r, i, j);
    }
    void runServer(const kv::Db::Statement &s, const QStringList *versions)
    {
        if (s.rows >= 0) {
            // A read apart: a snapshot and a cursor of its own, read as far as the step read.
            PQclear(PQexec(pgRead_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET LOCAL cursor_tuple_fraction = 1"));
            PgParams p(s.values);
            PQclear(PQexecParams(pgRead_, ("DECLARE kv_floor NO SCROLL CURSOR FOR " + dollars(s.text)).constData(), int(s.values.size()),
                                 nullptr, p.values.data(), p.lengths.data(), p.formats.data(), 0));
            PGresult *r = PQexec(pgRead_, ("FETCH " + QByteArray::number(std::max(1, s.rows)) + " FROM kv_floor").constData());
            consume(r);
            PQclear(r);
            PQclear(PQexec(pgRead_, "ROLLBACK"));
            return;
        }
        if (s.values.isEmpty() && control(s.text)) {
            PQclear(PQexec(pg_, s.text.toUtf8().constData()));
            return;
        }
        auto found = pgStatements_.constFind(s.text);
        if (found == pgStatements_.constEnd()) {
            PgStatement st{"kv_floor" + QByteArray::number(pgStatements_.size() + 1), false};
            PGresult *r = PQprepare(pg_, st.name.constData(), dollars(s.text).constData(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                fprintf(stderr, "replay: %s", PQresultErrorMessage(r));
            PQclear(r);
            // Results asked for in binary where the program asks for them so (pictures as bytes).
            PGresult *desc = PQdescribePrepared(pg_, st.name.constData());
            if (PQresultStatus(desc) == PGRES_COMMAND_OK)
                st.binary = kv::pg::readsBinary(desc, [this] { return citext(); });
            PQclear(desc);
            found = pgStatements_.insert(s.text, st);
        }
        QElapsedTimer pairing;
        pairing.start();
        const QVariantList values = ownVersions(s);
        PgParams p(values);
        apart_ += pairing.nsecsElapsed();
        PGresult *r = PQexecPrepared(pg_, found->name.constData(), int(values.size()), p.values.data(), p.lengths.data(),
                                     p.formats.data(), found->binary ? 1 : 0);
        consume(r);
        pairing.restart();
        pairVersions(versions, r);
        apart_ += pairing.nsecsElapsed();
        PQclear(r);
    }

    // Row versions on the server. A row that the program wrote has a version (xmin) of the
    // program's transaction, and the same row on the twin one of the twin's; a later write
    // that names the row by the program's version would find nothing on the twin. The
    // versions a write or read gave back to the program are paired with those the twin's
    // run of the same statement gives (rows in the same order), and a statement that names
    // rows by their version is run with the twin's own. The pairing is not part of the
    // floor's time.
    void pairVersions(const QStringList *versions, PGresult *r)
    {
        if (!versions || PQresultStatus(r) != PGRES_TUPLES_OK)
            return;
        const int column = PQfnumber(r, "kv_rowversion");
        if (column < 0)
            return;
        const int n = std::min(int(versions->size()), PQntuples(r));
        for (int i = 0; i < n; ++i) {
            const QString own = QString::fromLatin1(PQgetvalue(r, i, column), PQgetlength(r, i, column));
            if (own != versions->at(i))
                twinVersion_.insert(versions->at(i), own);
        }
    }
    QVariantList ownVersions(const kv::Db::Statement &s) const
    {
        if (twinVersion_.isEmpty() || !s.text.contains(QLatin1String("xmin")))
            return s.values;
        auto own = [this](const QVariant &v) {
            // A version is a transaction number as text (QString, or bytes as a row read them).
            const bool text = v.typeId() == QMetaType::QString || (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() <= 12);
            if (!text)
                return v;
            const auto it = twinVersion_.constFind(v.toString());
            return it == twinVersion_.constEnd() ? v : QVariant(*it);
        };
        QVariantList out;
        out.reserve(s.values.size());
        for (const QVariant &v : s.values) {
            if (v.typeId() == QMetaType::QVariantList) {
                QVariantList list;
                for (const QVariant &e : v.toList())
                    list << own(e);
                out << QVariant(list);
            } else if (v.typeId() == QMetaType::QStringList) {
                QStringList list;
                for (const QString &e : v.toStringList())
                    list << own(e).toString();
                out << QVariant(list);
            } else {
                out << own(v);
            }
        }
        return out;
    }

    sqlite3 *lite_ = nullptr, *liteRead_ = nullptr;
    QHash<QString, sqlite3_stmt *> liteStatements_, readStatements_;
    // The server's type number of citext, asked once (0 without it).
    unsigned citext()
    {
        if (!citext_)
            citext_ = citextType(pg_);
        return *citext_;
    }

    PGconn *pg_ = nullptr, *pgRead_ = nullptr;
    struct PgStatement {
        QByteArray name;
        bool binary = false;
    };
    QHash<QString, PgStatement> pgStatements_;
    std::optional<unsigned> citext_;
    QHash<QString, QString> twinVersion_; // the program's row version → the twin's
    qint64 apart_ = 0;                    // nanoseconds of a replay spent pairing versions
};

// The database a benchmark measures, chosen on its command line: the SQLite file that it
// generated, or (--pg) a copy of that file on the tests' server, made when it opens.
//
//   bench::Target target(argc, argv);              // takes --pg out of argv
//   …generate the file through the C library or a connection of its own…
//   auto db = target.open(file);                  // prints "database: SQLite" or "…PostgreSQL"
//   target.floor(sql, params, 50, &rows);         // the same SQL through the database's C library
class Target {
public:
    Target(int &argc, char **argv) : server_(takeFlag(argc, argv, "--pg")) {}
    explicit Target(bool server) : server_(server) {}

    bool server() const { return server_; }
    const char *kind() const { return server_ ? "PostgreSQL" : "SQLite"; }
    // The server's settings once open with --pg (the copy's database).
    const std::optional<kv::ServerSettings> &settings() const { return pg_; }

    // Opens a connection named `name` on the file, or, with --pg, copies `tables` of the file
    // (none: every table with rows) to a new database on the tests' server the first time and
    // opens a connection there. nullopt, with a line on stderr, when it cannot.
    std::optional<kv::Db> open(const QString &file, const QString &name = QStringLiteral("bench"),
                               const QStringList &tables = {})
    {
        kv::DbError err;
        std::optional<kv::Db> db;
        file_ = file;
        if (server_) {
            if (!pg_) {
                QElapsedTimer t;
                t.start();
                QString why;
                if (!copy_.make(file, tables, &why)) {
                    fprintf(stderr, "server: %s\n", qPrintable(why));
                    return std::nullopt;
                }
                pg_ = copy_.settings();
                printf("copied to PostgreSQL database %s in %.0f ms\n", qPrintable(pg_->database), ms(t));
                if (wantTwin_) {
                    const auto twin = copy_.clone(&why);
                    if (!twin || !twin_.connectServer(*twin))
                        fprintf(stderr, "twin: %s\n", qPrintable(why));
                }
            }
            db = kv::Db::openServer(name, *pg_, &err);
        } else {
            if (wantTwin_ && !twin_.ready() && !twin_.copySqlite(file, file + QStringLiteral(".twin")))
                fprintf(stderr, "twin: cannot copy %s\n", qPrintable(file));
            db = kv::Db::openSqlite(name, file, &err);
        }
        if (!db) {
            fprintf(stderr, "open: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return std::nullopt;
        }
        if (!announced_) {
            printf("database: %s\n", kind());
            fflush(stdout);
            announced_ = true;
        }
        return db;
    }

    // Asks for a twin of the database (before the first open), for the floors of steps that
    // write: floorOf(step) then runs the step with its statements recorded and replays them.
    void wantTwin() { wantTwin_ = true; }
    // Runs `step` on `db` with its statements recorded, then replays them on the twin; the
    // step's milliseconds and (in *floorMs) the replay's. Without a twin the floor is -1.
    double measure(const kv::Db &db, const std::function<void()> &step, double *floorMs, int *statements = nullptr)
    {
        db.recordStatements();
        const long faultsBefore = minorFaults();
        const double cpuBefore = benchdata::threadCpuMs();
        QElapsedTimer t;
        t.start();
        step();
        const double took = ms(t);
        // KV_BENCH_FAULTS set: the new pages of memory the step touched first (each costs a
        // trap into the kernel, far dearer on some virtual machines than on a desktop).
        if (qEnvironmentVariableIsSet("KV_BENCH_FAULTS"))
            printf("    (%ld pages of new memory touched)\n", minorFaults() - faultsBefore);
        // KV_BENCH_CPU set: the processor time the step's thread took (on a busy machine the
        // passed time also holds the waits for a processor).
        if (qEnvironmentVariableIsSet("KV_BENCH_CPU"))
            printf("    (%.1f ms of processor time)\n", benchdata::threadCpuMs() - cpuBefore);
        const std::vector<kv::Db::Statement> done = db.recordedStatements();
        if (statements)
            *statements = int(done.size());
        if (qEnvironmentVariableIsSet("KV_BENCH_SQL"))
            printTexts(done);
        *floorMs = twin_.ready() ? twin_.replay(done, kv::takeRecordedVersions(db.name())) : -1;
        return took;
    }

    // The floor of `sql` on the database opened: see sqliteFloor and pgFloor.
    double floor(const QString &sql, const QVariantMap &params, int rows, int *read, size_t *valueBytes = nullptr) const
    {
        return pg_ ? pgFloor(*pg_, sql, params, rows, read, valueBytes) : sqliteFloor(file_, sql, params, rows, read, valueBytes);
    }
    // The same SQL through the database's shell: see shellMs.
    double shell(const QString &sql, const QVariantMap &params) const { return shellMs(file_, pg_, sql, params); }

private:
    // KV_BENCH_SQL set: each text that a step ran and how often, most frequent first (where
    // a step's statements go).
    static void printTexts(const std::vector<kv::Db::Statement> &done)
    {
        QHash<QString, int> counts;
        QStringList order;
        for (const kv::Db::Statement &s : done)
            if (counts[s.text]++ == 0)
                order << s.text;
        std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) { return counts[a] > counts[b]; });
        for (const QString &text : std::as_const(order))
            printf("    %6d x %s\n", counts[text], qPrintable(text.simplified().left(300)));
    }

    bool server_ = false;
    bool announced_ = false;
    bool wantTwin_ = false;
    QString file_;
    ServerCopy copy_;
    Twin twin_; // closed before the copy's databases are dropped
    std::optional<kv::ServerSettings> pg_;
};

} // namespace bench
