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
#include <system_error>
#include <thread>

namespace kv {
namespace readers {

namespace {

// One read connection. Closed when the last holder (the pool or a reader) lets it go.
struct Conn {
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    int serial = 0;      // names the cursors of this connection
    bool broken = false; // left in no known state: closed when released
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
    bool healthy() const { return !broken && (lite || (pg && PQstatus(pg) == CONNECTION_OK)); }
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
    // A connection for a read; when every one is in use, the oldest read other than `keep`
    // is read to its end and its connection taken.
    ConnPtr acquire(QString *error, const Reader *keep = nullptr);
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

// The values of the parameters `names` in their order.
QVariantList paramValues(const QStringList &names, const QVariantMap &params)
{
    QVariantList v;
    for (const QString &n : names)
        v << paramValue(params, n);
    return v;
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
        // Kept by its text as the reads' statements are: the lookups of each screen of a list
        // ask the same question with other keys.
        sqlite3_stmt *q = conn_->take(text);
        if ((!q && sqlite3_prepare_v2(conn_->lite, text.constData(), int(text.size()), &q, nullptr) != SQLITE_OK)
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
        conn_->keep(text, q);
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

// Statements sent at once in a pipeline that ends with a sync: one round trip for them all.
// After one that fails the others are not run (their results say so).
struct Step {
    const char *text;
    const pg::Params *params = nullptr;
};

bool sendPipeline(PGconn *c, std::initializer_list<Step> steps)
{
    if (PQenterPipelineMode(c) != 1)
        return false;
    for (const Step &s : steps) {
        const pg::Params *p = s.params;
        if (PQsendQueryParams(c, s.text, p ? p->count() : 0, nullptr, p ? p->values() : nullptr, p ? p->lengths() : nullptr,
                              p ? p->formats() : nullptr, 0) != 1)
            return false;
    }
    return PQpipelineSync(c) == 1;
}

// The result of the next statement of a pipeline (the null that ends its answer read too);
// nullptr when the connection broke.
PGresult *stepResult(PGconn *c)
{
    PGresult *r = PQgetResult(c);
    if (r)
        while (PGresult *more = PQgetResult(c))
            PQclear(more);
    return r;
}

// The results of the first `n` statements of a pipeline, when it was sent, in order; from a
// broken connection on, nullptr.
void stepResults(PGconn *c, bool sent, PGresult **results, int n)
{
    for (int i = 0; i < n && sent; ++i)
        if (!(results[i] = stepResult(c)))
            break; // the connection broke
}

// Reads what a pipeline still answers, up to and with its sync, and leaves pipeline mode;
// false when the connection cannot be used again.
bool endPipeline(PGconn *c)
{
    for (int nulls = 0; nulls < 2;) { // two nulls in a row: nothing more is due
        PGresult *r = PQgetResult(c);
        if (!r) {
            ++nulls;
            continue;
        }
        nulls = 0;
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    return PQexitPipelineMode(c) == 1 && PQstatus(c) == CONNECTION_OK;
}

// Asks the server to stop the statement running on `c` (through a connection of its own)
// and reads what `c` still answers. The request goes from a thread of its own, so that the
// rows already under way are read meanwhile rather than after it.
void cancelAndDrain(PGconn *c)
{
    PGcancel *k = PQgetCancel(c);
    auto send = [k] {
        char why[256];
        PQcancel(k, why, int(sizeof why));
    };
    std::thread request;
    if (k) {
        try {
            request = std::thread(send);
        } catch (const std::system_error &) {
            send();
        }
    }
    drain(c);
    if (request.joinable())
        request.join();
    PQfreeCancel(k);
}

// Drops the answers of the statement running on `c` that have arrived, without waiting for
// more (at most a few thousand rows); true when its answer's end was among them.
bool dropArrived(PGconn *c)
{
    for (int dropped = 0; dropped < 4096; ++dropped) {
        // Reads what the socket holds only when no whole answer is left in hand (each read
        // moves what is in hand to the front of the buffer).
        if (PQisBusy(c) && (PQconsumeInput(c) != 1 || PQisBusy(c)))
            return false;
        PGresult *r = PQgetResult(c);
        if (!r)
            return true;
        PQclear(r);
    }
    return false;
}

// Ends the transaction on `c`; the answer is read when the connection is used next, so that
// a read that ends costs no round trip of its own.
void rollbackLater(PGconn *c)
{
    if (PQstatus(c) == CONNECTION_OK && PQsendQuery(c, "ROLLBACK") != 1)
        PQclear(PQexec(c, "ROLLBACK"));
}

// The rows of a result as QVariants (the result is cleared).
std::vector<QVariantList> resultRows(PGresult *r)
{
    const int n = PQnfields(r);
    cells::RowWriter writer(n);
    cells::Arena arena;
    std::vector<QVariantList> rows;
    for (int i = 0; i < PQntuples(r); ++i)
        rows.push_back(rowValues(writer.fromPg(r, i, arena), n));
    PQclear(r);
    return rows;
}

QString resultError(PGconn *c, const PGresult *r)
{
    return QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
}

// The snapshot's transaction of a read: read only, every statement in one snapshot.
constexpr const char *kBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
// No JIT compilation: the server decides on it by the whole query's cost and compiles before
// it hands over the first row, a wait (seconds on a busy server) that a paged read never wins
// back.
constexpr const char *kNoJit = "SET LOCAL jit = off";

// A read of one table: a cursor read in batches, in the transaction of the snapshot; the
// read's other queries run on the same connection between batches. A cursor is never run
// in parallel, which a read of one table does not need for its first rows, and a read that
// ends early costs nothing: the rows not fetched are never sent.
class PgCursorReader final : public Reader {
public:
    using Reader::Reader;
    ~PgCursorReader() override { end(); }

    void setFirstBatch(int rows) { batch_ = std::clamp(rows, 1, 16384); }

    // false with `lost` set when the connection turned out to be broken.
    bool start(const QString &sql, const QVariantMap &params, QString *error, bool *lost)
    {
        *lost = false;
        PGconn *c = conn_->pg;
        drain(c);
        cursor_ = QByteArray("kv_read") + QByteArray::number(++conn_->serial);
        QStringList names;
        const QByteArray text = "DECLARE " + cursor_ + " NO SCROLL CURSOR FOR " + pg::numbered(sql, &names);
        const pg::Params p(paramValues(names, params));
        const QByteArray fetchText = "FETCH " + QByteArray::number(batch_) + " FROM " + cursor_;
        // One round trip: the snapshot's transaction, the cursor and its first rows. The cursor
        // is planned as the plain query would be (the default plans for a tenth of the rows,
        // which can turn a hash join into nested loops that never finish): the rows are read
        // on to their end more often than not.
        const bool sent = sendPipeline(c, {{kBegin}, {"SET LOCAL cursor_tuple_fraction = 1"}, {kNoJit}, {text.constData(), &p},
                                           {fetchText.constData()}});
        constexpr int kSteps = 5, kFetch = 4;
        PGresult *results[kSteps] = {};
        stepResults(c, sent, results, kSteps);
        if (!endPipeline(c) && PQstatus(c) == CONNECTION_OK)
            conn_->broken = true;
        const bool begun = results[0] && PQresultStatus(results[0]) == PGRES_COMMAND_OK;
        int failed = -1;
        for (int i = 0; i < kSteps && failed < 0; ++i)
            if (!results[i] || PQresultStatus(results[i]) != (i == kFetch ? PGRES_TUPLES_OK : PGRES_COMMAND_OK))
                failed = i;
        if (failed >= 0) {
            // The first statement that failed says why (those after it were not run).
            *error = resultError(c, results[failed]);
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
        if (inTransaction_ && conn_)
            rollbackLater(conn_->pg); // closes the cursor with the snapshot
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
        const pg::Params p(paramValues(names, params));
        PGconn *c = conn_->pg;
        // Inside a savepoint, so that a query that fails leaves the read's transaction usable;
        // the savepoint, the query and the release in one round trip (the lookups of a screen
        // of a list ask one such query each).
        const bool sent = sendPipeline(c, {{"SAVEPOINT kv_query"}, {text.constData(), &p}, {"RELEASE SAVEPOINT kv_query"}});
        constexpr int kSteps = 3, kQuery = 1;
        PGresult *results[kSteps] = {};
        stepResults(c, sent, results, kSteps);
        if (!endPipeline(c) && PQstatus(c) == CONNECTION_OK)
            conn_->broken = true;
        int failed = -1;
        for (int i = 0; i < kSteps && failed < 0; ++i)
            if (!results[i] || PQresultStatus(results[i]) != (i == kQuery ? PGRES_TUPLES_OK : PGRES_COMMAND_OK))
                failed = i;
        if (failed < 0) {
            PQclear(results[0]);
            PQclear(results[2]);
            return resultRows(results[kQuery]);
        }
        // The first statement that failed says why (those after it were not run).
        *error = resultError(c, results[failed]);
        const bool saved = results[0] && PQresultStatus(results[0]) == PGRES_COMMAND_OK;
        for (PGresult *r : results)
            PQclear(r);
        if (saved)
            command("ROLLBACK TO SAVEPOINT kv_query", nullptr);
        return std::nullopt;
    }

private:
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

// A read of several tables (joins, subqueries): a plain statement whose rows come one by one,
// so that the server plans it as any query, in parallel where that is quicker. The read's
// other queries run on a second connection that takes up the snapshot. A read that ends
// early asks the server to cancel the statement (a connection of its own to the server).
class PgStreamReader final : public Reader {
public:
    using Reader::Reader;
    ~PgStreamReader() override { end(); }

    // false with `lost` set when the connection turned out to be broken.
    bool start(const QString &sql, const QVariantMap &params, QString *error, bool *lost)
    {
        *lost = false;
        PGconn *c = conn_->pg;
        drain(c);
        QStringList names;
        const QByteArray text = pg::numbered(sql, &names);
        const pg::Params p(paramValues(names, params));
        // One round trip: the snapshot's transaction, the snapshot exported (the read's other
        // queries run in it on a connection of their own while this one streams the rows), and
        // the query itself as a plain statement, so that the server plans it as it plans any
        // query, in parallel where that is quicker (a cursor never runs in parallel). Its rows
        // come one by one as the server sends them.
        const bool sent = sendPipeline(c, {{kBegin}, {kNoJit}, {"SELECT pg_export_snapshot()"}, {text.constData(), &p}});
        constexpr int kSteps = 3, kSnapshot = 2;
        PGresult *head[kSteps] = {};
        stepResults(c, sent, head, kSteps);
        int failed = -1;
        for (int i = 0; i < kSteps && failed < 0; ++i)
            if (!head[i] || PQresultStatus(head[i]) != (i == kSnapshot ? PGRES_TUPLES_OK : PGRES_COMMAND_OK))
                failed = i;
        const bool begun = head[0] && PQresultStatus(head[0]) == PGRES_COMMAND_OK;
        if (failed < 0)
            snapshot_ = QByteArray(PQgetvalue(head[kSnapshot], 0, 0));
        else
            *error = resultError(c, head[failed]); // the first that failed says why
        for (PGresult *r : head)
            PQclear(r);
        inTransaction_ = begun;
        streaming_ = sent;
        queryDone_ = failed >= 0; // not run
        if (!sent) {
            *error = resultError(c, nullptr);
            conn_->broken = true; // left in no known state
        }
        if (failed < 0) {
            PQsetSingleRowMode(c); // refused: the rows come at once, as one result
            PGresult *first = PQgetResult(c);
            const ExecStatusType s = first ? PQresultStatus(first) : PGRES_FATAL_ERROR;
            if (s == PGRES_SINGLE_TUPLE || s == PGRES_TUPLES_OK) {
                const int n = PQnfields(first);
                for (int i = 0; i < n; ++i)
                    record_.append(QSqlField(QString::fromUtf8(PQfname(first, i)), QMetaType(pg::columnType(PQftype(first, i)))));
                writer_ = std::make_unique<cells::RowWriter>(n);
            }
            if (take(first))
                return true;
            if (error_.isEmpty()) {
                end(); // no rows
                return true;
            }
            *error = error_;
            error_.clear();
        }
        *lost = PQstatus(c) != CONNECTION_OK;
        end();
        return false;
    }

    const std::uint8_t *next(cells::Arena &arena) override
    {
        if (!res_)
            return nullptr;
        if (row_ >= PQntuples(res_) && (!streaming_ || !take(PQgetResult(conn_->pg)))) {
            end(); // the last row was read, or the query failed (error_)
            return nullptr;
        }
        counted();
        return writer_->fromPg(res_, row_++, arena);
    }

    void end() override
    {
        PQclear(res_);
        res_ = nullptr;
        if (conn_) {
            PGconn *c = conn_->pg;
            if (streaming_) {
                // Rows not read: those already here are dropped; when the server is still
                // sending, it is asked to stop, and what is under way is read and dropped up
                // to the end of the query's answer.
                if (queryDone_)
                    drain(c);
                else if (!dropArrived(c))
                    cancelAndDrain(c);
                closeStream();
            }
            if (inTransaction_)
                rollbackLater(c); // ends the snapshot
        }
        inTransaction_ = false;
        if (side_) {
            if (sideOpen_)
                rollbackLater(side_->pg);
            if (pool_)
                pool_->release(side_);
            side_.reset();
        }
        sideOpen_ = false;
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
        const pg::Params p(paramValues(names, params));
        PGresult *r = nullptr;
        if (sideOpen_) {
            r = PQexecParams(side_->pg, text.constData(), p.count(), nullptr, p.values(), p.lengths(), p.formats(), 0);
        } else {
            // The read's own connection is busy with its rows: a connection of the pool takes
            // up the read's snapshot, and keeps it for the read's other queries.
            if (side_ && !side_->healthy()) {
                pool_->release(side_);
                side_.reset();
            }
            if (!side_ && !(side_ = pool_->acquire(error, this)))
                return std::nullopt;
            PGconn *c = side_->pg;
            drain(c);
            char *quoted = PQescapeLiteral(c, snapshot_.constData(), size_t(snapshot_.size()));
            const QByteArray take = "SET TRANSACTION SNAPSHOT " + QByteArray(quoted ? quoted : "''");
            PQfreemem(quoted);
            if (sendPipeline(c, {{kBegin}, {take.constData()}, {kNoJit}, {text.constData(), &p}})) {
                PGresult *head[3] = {};
                for (PGresult *&h : head)
                    if (!(h = stepResult(c)))
                        break; // the connection broke
                r = head[2] ? stepResult(c) : nullptr;
                sideOpen_ = head[0] && PQresultStatus(head[0]) == PGRES_COMMAND_OK;
                for (PGresult *&h : head)
                    if (!h || PQresultStatus(h) != PGRES_COMMAND_OK) {
                        PQclear(r); // not run: the first step that failed says why
                        r = h;
                        h = nullptr;
                        break;
                    }
                for (PGresult *h : head)
                    PQclear(h);
            }
            if (!endPipeline(c))
                side_->broken = true;
        }
        if (!r || PQresultStatus(r) != PGRES_TUPLES_OK) {
            *error = resultError(side_->pg, r);
            PQclear(r);
            // The failure ended the snapshot's transaction there: the next query begins it again.
            if (sideOpen_)
                rollbackLater(side_->pg);
            sideOpen_ = false;
            return std::nullopt;
        }
        return resultRows(r);
    }

private:
    // Takes the query's next answer: true when it holds rows (one, or all of them when the
    // server would not send them one by one). At the end of the rows, or when the query
    // failed (error_), the rest of the answer is read.
    bool take(PGresult *r)
    {
        PQclear(res_);
        res_ = r;
        row_ = 0;
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (s == PGRES_SINGLE_TUPLE)
            return true;
        queryDone_ = true;
        if (s != PGRES_TUPLES_OK)
            error_ = resultError(conn_->pg, r);
        if (r)
            drain(conn_->pg);
        closeStream();
        return s == PGRES_TUPLES_OK && PQntuples(r) > 0;
    }

    void closeStream()
    {
        if (!streaming_)
            return;
        streaming_ = false;
        if (!endPipeline(conn_->pg))
            conn_->broken = true;
    }

    PGresult *res_ = nullptr;
    int row_ = 0;
    QByteArray snapshot_;
    bool inTransaction_ = false;
    bool streaming_ = false; // the pipeline of the query is still being answered
    bool queryDone_ = false; // the query's last answer arrived
    ConnPtr side_;           // runs query() in the read's snapshot
    bool sideOpen_ = false;  // side_ is in the snapshot's transaction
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
        // A read connection belongs to its Db's thread, as the Db does: without the library's
        // lock around every call (serialized mode), which reading a row cell by cell would
        // take and release twice per cell.
        if (sqlite3_open_v2(file.constData(), &c->lite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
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

ConnPtr Pool::acquire(QString *error, const Reader *keep)
{
    while (!idle.empty()) {
        ConnPtr c = idle.back();
        idle.pop_back();
        --idleInProcess(settings.kind);
        if (c->healthy())
            return c;
        --open; // broken meanwhile (the server went away): dropped
    }
    const auto oldest = std::find_if(active.begin(), active.end(), [keep](const Reader *r) { return r != keep; });
    if (open >= kMaxReaders && oldest != active.end()) {
        // Every read connection is busy: the oldest read is read to its end into memory.
        Reader *r = *oldest;
        if (r->owner())
            r->owner()->finishRead();
        else
            r->end();
        while (!idle.empty()) {
            ConnPtr c = idle.back();
            idle.pop_back();
            --idleInProcess(settings.kind);
            if (c->healthy())
                return c;
            --open;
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
        bool lost = false;
        if (sql::tables(sql).size() > 1) {
            auto r = std::make_unique<PgStreamReader>(pool, conn);
            if (r->start(sql, params, &error, &lost))
                return r;
        } else {
            auto r = std::make_unique<PgCursorReader>(pool, conn);
            r->setFirstBatch(firstRows);
            if (r->start(sql, params, &error, &lost))
                return r;
        }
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
