#include "data/engine/readers.h"
#include "data/engine/liteexec.h"

#include "data/engine/cellstore.h"
#include "data/engine/pgexec.h"

#include <QHash>
#include <QSqlField>
#include <algorithm>
#include <libpq-fe.h>
#include <list>
#include <sqlite3.h>

namespace kv {
namespace readers {

namespace {

// One read connection. Closed when the last holder (the pool or a reader) lets it go.
struct Conn {
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    int serial = 0; // names the cursors of this connection
    // SQLite: the statements of reads that ended, reset and kept by their text, so that a
    // read of the same text binds its values without preparing it again (the most recent few).
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> kept;
    static constexpr size_t kKept = 32;
    sqlite3_stmt *take(const QByteArray &text)
    {
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->first == text) {
                sqlite3_stmt *st = it->second;
                kept.erase(it);
                return st;
            }
        return nullptr;
    }
    // Ends a statement's read (a reset lets the snapshot go) and keeps it for its text.
    void keep(const QByteArray &text, sqlite3_stmt *st)
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        kept.emplace_back(text, st);
        if (kept.size() > kKept) {
            sqlite3_finalize(kept.front().second);
            kept.erase(kept.begin());
        }
    }
    ~Conn()
    {
        for (const auto &[text, st] : kept)
            sqlite3_finalize(st);
        if (lite)
            sqlite3_close_v2(lite);
        if (pg)
            PQfinish(pg);
    }
    bool healthy() const { return lite || (pg && PQstatus(pg) == CONNECTION_OK); }
};
using ConnPtr = std::shared_ptr<Conn>;

class Reader;

PGconn *connectServer(const ServerSettings &s)
{
    const QByteArray host = s.host.toUtf8(), port = QByteArray::number(s.port), db = s.database.toUtf8(), user = s.user.toUtf8(),
                     password = s.password.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding", "application_name", nullptr};
    const char *values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                            password.isEmpty() ? nullptr : password.constData(), "10", "UTF8", "korvalis-read", nullptr};
    return PQconnectdbParams(keys, values, 0);
}

struct Pool {
    PoolSettings settings;
    bool closed = false;
    std::vector<ConnPtr> idle;
    std::list<Reader *> active; // oldest first
    int open = 0;               // connections idle or in use
    ConnPtr connect(QString *error);
    ConnPtr acquire(QString *error);
    void release(const ConnPtr &c);
};
using PoolPtr = std::shared_ptr<Pool>;

QHash<QString, PoolPtr> &pools()
{
    static QHash<QString, PoolPtr> all;
    return all;
}

// Reads open per SQLite file, over the pools of every connection to it.
QHash<QString, int> &readsOnFile()
{
    static QHash<QString, int> all;
    return all;
}

std::function<void(const QString &)> &readsEnded()
{
    static std::function<void(const QString &)> listener;
    return listener;
}

QVariant paramValue(const QVariantMap &params, const QString &name)
{
    auto it = params.constFind(name);
    if (it != params.constEnd())
        return *it;
    for (auto j = params.constBegin(); j != params.constEnd(); ++j)
        if (j.key().compare(name, Qt::CaseInsensitive) == 0)
            return *j;
    return {};
}

bool bindSqlite(sqlite3_stmt *st, const QStringList &names, const QVariantMap &params)
{
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = paramValue(params, names[i]);
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int(st, i + 1, v.toInt());
                break;
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            default: {
                const QString s = v.toString();
                rc = sqlite3_bind_text16(st, i + 1, s.constData(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// Rows of a statement or result as QVariants, through the same cells the datasets store.
QVariantList rowValues(const std::uint8_t *raw, int columns)
{
    QVariantList row;
    row.resize(columns);
    cells::cellValues(raw, columns, row.data());
    return row;
}

class Reader : public RowReader {
public:
    Reader(PoolPtr pool, ConnPtr conn) : pool_(std::move(pool)), conn_(std::move(conn))
    {
        pool_->active.push_back(this);
        if (pool_->settings.kind == 1)
            ++readsOnFile()[pool_->settings.file];
    }
    ~Reader() override { release(); }

protected:
    // Ends the read and hands the connection back.
    void release()
    {
        active_ = false;
        if (!pool_)
            return;
        pool_->active.remove(this);
        if (conn_)
            pool_->release(conn_);
        conn_.reset();
        if (pool_->settings.kind == 1) {
            const QString file = pool_->settings.file;
            pool_.reset();
            auto it = readsOnFile().find(file);
            if (it != readsOnFile().end() && --*it <= 0) {
                readsOnFile().erase(it);
                if (readsEnded())
                    readsEnded()(file);
            }
            return;
        }
        pool_.reset();
    }
    PoolPtr pool_;
    ConnPtr conn_;
};

class SqliteReader final : public Reader {
public:
    using Reader::Reader;
    ~SqliteReader() override { end(); }

    bool start(const QString &sql, const QVariantMap &params, QString *error)
    {
        QStringList names;
        text_ = sql::positional(sql, &names).toUtf8();
        st_ = conn_->take(text_);
        if ((!st_ && sqlite3_prepare_v2(conn_->lite, text_.constData(), int(text_.size()), &st_, nullptr) != SQLITE_OK)
            || !bindSqlite(st_, names, params)) {
            *error = QString::fromUtf8(sqlite3_errmsg(conn_->lite));
            return false;
        }
        // The first step takes the snapshot and types the columns by their values.
        const int rc = sqlite3_step(st_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(conn_->lite));
            return false;
        }
        hasRow_ = rc == SQLITE_ROW;
        columns_ = sqlite3_column_count(st_);
        for (int i = 0; i < columns_; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st_, i)).remove(QLatin1Char('"'));
            const char *declared = sqlite3_column_decltype(st_, i);
            const QMetaType::Type type = lite::columnType(declared ? QString::fromUtf8(declared) : QString(),
                                                          hasRow_ ? sqlite3_column_type(st_, i) : -1);
            record_.append(QSqlField(name, QMetaType(type)));
        }
        writer_ = std::make_unique<cells::RowWriter>(columns_);
        if (!hasRow_)
            end();
        return true;
    }

    const std::uint8_t *next(cells::Arena &arena) override
    {
        if (!st_)
            return nullptr;
        if (!hasRow_) {
            const int rc = sqlite3_step(st_);
            if (rc != SQLITE_ROW) {
                if (rc != SQLITE_DONE)
                    error_ = QString::fromUtf8(sqlite3_errmsg(conn_->lite));
                end();
                return nullptr;
            }
        }
        hasRow_ = false;
        counted();
        return writer_->fromSqlite(st_, arena);
    }

    void end() override
    {
        if (st_ && conn_)
            conn_->keep(text_, st_); // reset: ends the read snapshot
        else if (st_)
            sqlite3_finalize(st_);
        st_ = nullptr;
        release();
    }

    std::optional<std::vector<QVariantList>> query(const QString &sql, const QVariantMap &params, QString *error) override
    {
        if (!st_ || !conn_) {
            *error = QStringLiteral("read ended");
            return std::nullopt;
        }
        QStringList names;
        const QByteArray text = sql::positional(sql, &names).toUtf8();
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(conn_->lite, text.constData(), int(text.size()), &q, nullptr) != SQLITE_OK
            || !bindSqlite(q, names, params)) {
            *error = QString::fromUtf8(sqlite3_errmsg(conn_->lite));
            sqlite3_finalize(q);
            return std::nullopt;
        }
        const int n = sqlite3_column_count(q);
        cells::RowWriter writer(n);
        cells::Arena arena;
        std::vector<QVariantList> rows;
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW)
            rows.push_back(rowValues(writer.fromSqlite(q, arena), n));
        if (rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(conn_->lite));
            sqlite3_finalize(q);
            return std::nullopt;
        }
        sqlite3_finalize(q);
        return rows;
    }

private:
    QByteArray text_;
    sqlite3_stmt *st_ = nullptr;
    bool hasRow_ = false;
    int columns_ = 0;
    std::unique_ptr<cells::RowWriter> writer_;
};

// Reads the answers still due on a read connection (the ROLLBACK that ended its last read).
void drain(PGconn *c)
{
    while (PGresult *r = PQgetResult(c))
        PQclear(r);
}

class PgReader final : public Reader {
public:
    using Reader::Reader;
    ~PgReader() override { end(); }

    void setFirstBatch(int rows) { batch_ = std::clamp(rows, 1, 16384); }

    // false with `lost` set when the connection turned out to be broken.
    bool start(const QString &sql, const QVariantMap &params, QString *error, bool *lost)
    {
        *lost = false;
        drain(conn_->pg);
        cursor_ = QByteArray("kv_read") + QByteArray::number(++conn_->serial);
        QStringList names;
        const QByteArray text = "DECLARE " + cursor_ + " NO SCROLL CURSOR FOR " + pg::numbered(sql, &names);
        QVariantList values;
        for (const QString &n : names)
            values << paramValue(params, n);
        const pg::Params p(values);
        const QByteArray fetchText = "FETCH " + QByteArray::number(batch_) + " FROM " + cursor_;
        // One round trip: the snapshot's transaction, the cursor and its first rows. The cursor
        // is planned as the plain query would be (the default plans for a tenth of the rows,
        // which can turn a hash join into nested loops that never finish): the rows are read
        // on to their end more often than not. No JIT compilation: the server decides on it by
        // the whole query's cost and compiles before it hands over the first row, which costs
        // a screen's wait (seconds on a busy server) that a paged read never wins back.
        PGconn *c = conn_->pg;
        const char *const texts[] = {"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY",
                                     "SET LOCAL cursor_tuple_fraction = 1", "SET LOCAL jit = off", text.constData(),
                                     fetchText.constData()};
        constexpr int kSteps = 5, kDeclare = 3, kFetch = 4;
        bool sent = PQenterPipelineMode(c) == 1;
        for (int i = 0; i < kSteps && sent; ++i)
            sent = i == kDeclare ? PQsendQueryParams(c, texts[i], p.count(), nullptr, p.values(), p.lengths(), p.formats(), 0) == 1
                          : PQsendQueryParams(c, texts[i], 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        sent = sent && PQpipelineSync(c) == 1;
        PGresult *results[kSteps] = {};
        for (int i = 0; i < kSteps && sent; ++i) {
            results[i] = PQgetResult(c);
            if (!results[i])
                break; // the connection broke
            while (PGresult *more = PQgetResult(c)) // up to the null that ends each
                PQclear(more);
        }
        if (sent)
            while (PGresult *rest = PQgetResult(c)) { // up to and with the sync
                const bool sync = PQresultStatus(rest) == PGRES_PIPELINE_SYNC;
                PQclear(rest);
                if (sync)
                    break;
            }
        PQexitPipelineMode(c);
        const bool begun = results[0] && PQresultStatus(results[0]) == PGRES_COMMAND_OK;
        int failed = -1;
        for (int i = 0; i < kSteps && failed < 0; ++i)
            if (!results[i] || PQresultStatus(results[i]) != (i == kFetch ? PGRES_TUPLES_OK : PGRES_COMMAND_OK))
                failed = i;
        if (failed >= 0) {
            // The first statement that failed says why (those after it were not run).
            PGresult *why = results[failed];
            *error = why ? QString::fromUtf8(PQresultErrorMessage(why)).trimmed() : QString::fromUtf8(PQerrorMessage(c)).trimmed();
            for (PGresult *r : results)
                PQclear(r);
            *lost = PQstatus(c) != CONNECTION_OK;
            if (begun && !*lost)
                command("ROLLBACK", nullptr);
            return false;
        }
        for (int i = 0; i < kFetch; ++i)
            PQclear(results[i]);
        inTransaction_ = true;
        res_ = results[kFetch];
        row_ = 0;
        const int n = PQnfields(res_);
        for (int i = 0; i < n; ++i)
            record_.append(QSqlField(QString::fromUtf8(PQfname(res_, i)), QMetaType(pg::columnType(PQftype(res_, i)))));
        writer_ = std::make_unique<cells::RowWriter>(n);
        if (PQntuples(res_) == 0)
            end();
        return true;
    }

    const std::uint8_t *next(cells::Arena &arena) override
    {
        if (!res_)
            return nullptr;
        if (row_ >= PQntuples(res_)) {
            if (PQntuples(res_) < batch_) {
                end(); // the last batch was short: no more rows
                return nullptr;
            }
            batch_ = std::min(batch_ * 4, 16384);
            QString e;
            if (!fetch(&e)) {
                error_ = e;
                end();
                return nullptr;
            }
            if (PQntuples(res_) == 0) {
                end();
                return nullptr;
            }
        }
        counted();
        return writer_->fromPg(res_, row_++, arena);
    }

    void end() override
    {
        if (res_)
            PQclear(res_);
        res_ = nullptr;
        // Closes the cursor with the snapshot; its answer is read when the connection is used
        // next, so that a read that ends costs no round trip of its own.
        if (inTransaction_ && conn_ && PQstatus(conn_->pg) == CONNECTION_OK && PQsendQuery(conn_->pg, "ROLLBACK") != 1)
            PQclear(PQexec(conn_->pg, "ROLLBACK"));
        inTransaction_ = false;
        release();
    }

    std::optional<std::vector<QVariantList>> query(const QString &sql, const QVariantMap &params, QString *error) override
    {
        if (!inTransaction_ || !conn_) {
            *error = QStringLiteral("read ended");
            return std::nullopt;
        }
        QStringList names;
        const QByteArray text = pg::numbered(sql, &names);
        // Inside a savepoint: a query that fails leaves the read's transaction usable.
        if (!command("SAVEPOINT kv_query", error))
            return std::nullopt;
        PGresult *r = run(text, names, params);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            command("ROLLBACK TO SAVEPOINT kv_query", nullptr);
            return std::nullopt;
        }
        command("RELEASE SAVEPOINT kv_query", nullptr);
        const int n = PQnfields(r);
        cells::RowWriter writer(n);
        cells::Arena arena;
        std::vector<QVariantList> rows;
        for (int i = 0; i < PQntuples(r); ++i)
            rows.push_back(rowValues(writer.fromPg(r, i, arena), n));
        PQclear(r);
        return rows;
    }

private:
    PGresult *run(const QByteArray &text, const QStringList &names, const QVariantMap &params)
    {
        QVariantList values;
        for (const QString &n : names)
            values << paramValue(params, n);
        const pg::Params p(values);
        return PQexecParams(conn_->pg, text.constData(), p.count(), nullptr, p.values(), p.lengths(), p.formats(), 0);
    }

    bool exec(const QByteArray &text, const QStringList &names, const QVariantMap &params, QString *error)
    {
        PGresult *r = run(text, names, params);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok && error)
            *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        return ok;
    }

    bool command(const char *text, QString *error)
    {
        PGresult *r = PQexec(conn_->pg, text);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok && error)
            *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        return ok;
    }

    bool fetch(QString *error)
    {
        if (res_)
            PQclear(res_);
        row_ = 0;
        res_ = PQexec(conn_->pg, ("FETCH " + QByteArray::number(batch_) + " FROM " + cursor_).constData());
        if (PQresultStatus(res_) != PGRES_TUPLES_OK) {
            *error = QString::fromUtf8(PQresultErrorMessage(res_)).trimmed();
            PQclear(res_);
            res_ = nullptr;
            return false;
        }
        return true;
    }

    QByteArray cursor_;
    PGresult *res_ = nullptr;
    int row_ = 0;
    int batch_ = 256;
    bool inTransaction_ = false;
    std::unique_ptr<cells::RowWriter> writer_;
};

// Idle read connections kept in the whole process, beyond which a released one closes: a
// server connection is a process on the server, and many database connections (tests, tools)
// must not hold many of them.
int &idleInProcess(int kind)
{
    static int sqlite = 0, server = 0;
    return kind == 1 ? sqlite : server;
}
constexpr int kIdleSqlite = 4, kIdleServer = 2;

ConnPtr Pool::connect(QString *error)
{
    auto c = std::make_shared<Conn>();
    if (settings.kind == 1) {
        const QByteArray file = settings.file.toUtf8();
        if (sqlite3_open_v2(file.constData(), &c->lite, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            *error = c->lite ? QString::fromUtf8(sqlite3_errmsg(c->lite)) : QStringLiteral("cannot open");
            return nullptr;
        }
        sqlite3_busy_timeout(c->lite, 10000);
        sqlite3_exec(c->lite, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    } else {
        const ServerSettings &s = settings.server;
        c->pg = connectServer(s);
        if (PQstatus(c->pg) != CONNECTION_OK) {
            *error = QString::fromUtf8(PQerrorMessage(c->pg)).trimmed();
            if (!s.password.isEmpty())
                error->replace(s.password, QStringLiteral("***"));
            return nullptr;
        }
    }
    ++open;
    return c;
}

ConnPtr Pool::acquire(QString *error)
{
    while (!idle.empty()) {
        ConnPtr c = idle.back();
        idle.pop_back();
        --idleInProcess(settings.kind);
        if (c->healthy())
            return c;
        --open; // broken meanwhile (the server went away): dropped
    }
    if (open >= kMaxReaders && !active.empty()) {
        // Every read connection is busy: the oldest read is read to its end into memory.
        Reader *oldest = active.front();
        if (oldest->owner())
            oldest->owner()->finishRead();
        else
            oldest->end();
        if (!idle.empty()) {
            ConnPtr c = idle.back();
            idle.pop_back();
            --idleInProcess(settings.kind);
            return c;
        }
    }
    return connect(error);
}

void Pool::release(const ConnPtr &c)
{
    int &idleNow = idleInProcess(settings.kind);
    if (closed || !c->healthy() || idleNow >= (settings.kind == 1 ? kIdleSqlite : kIdleServer)) {
        --open;
        return; // closes when its last holder lets it go
    }
    ++idleNow;
    idle.push_back(c);
}

} // namespace

void openPool(const QString &connection, const PoolSettings &settings)
{
    closePool(connection);
    auto p = std::make_shared<Pool>();
    p->settings = settings;
    pools().insert(connection, p);
}

// Reads every read open in the pool to its end: their datasets keep every row of their query.
static void finishReads(Pool &p)
{
    while (!p.active.empty()) {
        Reader *r = p.active.front();
        if (r->owner())
            r->owner()->finishRead();
        if (!p.active.empty() && p.active.front() == r)
            r->end();
    }
}

void closePool(const QString &connection)
{
    const PoolPtr p = pools().take(connection);
    if (!p)
        return;
    finishReads(*p);
    p->closed = true;
    idleInProcess(p->settings.kind) -= int(p->idle.size());
    p->open -= int(p->idle.size());
    p->idle.clear();
}

std::unique_ptr<RowReader> start(const QString &connection, const QString &sql, const QVariantMap &params, int firstRows)
{
    const PoolPtr pool = pools().value(connection);
    if (!pool)
        return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        ConnPtr conn = pool->acquire(&error);
        if (!conn)
            return nullptr;
        if (pool->settings.kind == 1) {
            auto r = std::make_unique<SqliteReader>(pool, conn);
            if (r->start(sql, params, &error))
                return r;
            return nullptr; // the connection itself reports the query's error
        }
        auto r = std::make_unique<PgReader>(pool, conn);
        r->setFirstBatch(firstRows);
        bool lost = false;
        if (r->start(sql, params, &error, &lost))
            return r;
        if (!lost)
            return nullptr;
        // The server dropped its connections (it went away meanwhile): the idle ones go too,
        // and the read starts once more on a new one.
        idleInProcess(pool->settings.kind) -= int(pool->idle.size());
        pool->open -= int(pool->idle.size());
        pool->idle.clear();
    }
    return nullptr;
}

int readsOpenOn(const QString &file)
{
    return readsOnFile().value(file);
}

void finishReadsOn(const QString &file)
{
    const QList<PoolPtr> all = pools().values();
    for (const PoolPtr &p : all) {
        if (p->settings.kind != 1 || p->settings.file != file)
            continue;
        finishReads(*p);
    }
}

void onReadsEnded(std::function<void(const QString &)> ended)
{
    readsEnded() = std::move(ended);
}

int readersInUse(const QString &connection)
{
    const PoolPtr p = pools().value(connection);
    return p ? int(p->active.size()) : 0;
}

int readersOpen(const QString &connection)
{
    const PoolPtr p = pools().value(connection);
    return p ? p->open : 0;
}

} // namespace readers
} // namespace kv
