#include "data/engine/db.h"
#include "data/engine/allornothing.h"
#include "data/engine/rowsavepoint.h"

#include "data/engine/dbkind.h"
#include "data/engine/liteexec.h"
#include "data/engine/localtime.h"
#include "data/engine/ownerfiles.h"
#include "data/engine/pgexec.h"
#include "data/engine/readers.h"
#include "data/engine/execinorder.h"
#include "data/engine/recordedversions.h"
#include "data/engine/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <vector>

namespace kv {

QString installFolder()
{
    const QString env = qEnvironmentVariable("KORVALIS_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString connectionLostText() { return QStringLiteral("与数据库服务器的连接已断开。"); }
QString diskFullText() { return QStringLiteral("磁盘已满，数据未能保存。"); }
QString transactionRolledBackText()
{
    return QStringLiteral("数据库已撤销本次保存的全部修改（事务已回滚），数据未能保存。");
}
DbError transactionRolledBack()
{
    DbError e{transactionRolledBackText(), QStringLiteral("the transaction is no longer open"), false, true};
    e.rolledBack = true;
    return e;
}

DbEvents *DbEvents::instance()
{
    static DbEvents *events = new DbEvents; // lives as long as the process
    return events;
}

namespace {

// What the process knows about each open connection, by its name.
struct ConnState {
    bool lost = false;           // the server went away; connect again before the next use
    QElapsedTimer lastAttempt;   // the last attempt to connect again that failed
    QSet<QString> sessionTables; // lower-case names of this session's temporary tables
};

QHash<QString, ConnState> &states()
{
    static QHash<QString, ConnState> all;
    return all;
}

// Open transactions per connection: an inner Transaction becomes a savepoint of the outer
// one, so a save can write other records inside its own transaction.
QHash<QString, int> &transactionDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

// ---- statements kept prepared ----------------------------------------------------------

// The sessions of the server connections: a statement prepared in one session is freed on
// the server (DEALLOCATE) only while that session lasts.
QHash<QString, quint64> &serverSessions()
{
    static QHash<QString, quint64> all;
    return all;
}
void newServerSession(const QString &connection)
{
    static quint64 serial = 0;
    serverSessions().insert(connection, ++serial);
}

// Statements that the cache dropped, to be freed on the server before the next statement
// that runs outside a transaction (inside one, a failure would end the transaction).
struct Dropped {
    QString connection;
    quint64 session = 0;
    QByteArray name;
};
std::vector<Dropped> &droppedStatements()
{
    static auto *all = new std::vector<Dropped>;
    return *all;
}

// One statement of a connection, prepared the first time its text runs and kept for the next.
struct Prepared {
    QString positional;             // the text with "?" placeholders
    QStringList names;              // the parameters in order
    bool keep = false;              // kept prepared (a query or a data change)
    std::shared_ptr<lite::Statement> lite; // SQLite: prepared on the connection once it ran
    // The table of this session that the statement creates (CREATE TEMP TABLE), found once.
    std::optional<QString> sessionTable;
    quint64 used = 0;               // when it last ran (the least used go first)
    // The server: the statement's name in the session that prepared it and its parameters'
    // types. Its results are the caller's own, so it is never held.
    QString connection;
    quint64 session = 0;
    QByteArray serverName;
    std::vector<unsigned> types;
    bool binary = false; // its results asked for in binary (pg::readsBinary)
    ~Prepared()
    {
        if (!serverName.isEmpty())
            droppedStatements().push_back({connection, session, serverName});
    }
};
using PreparedPtr = std::shared_ptr<Prepared>;

struct StatementCache {
    QHash<QString, PreparedPtr> byText;
    quint64 clock = 0;
};
constexpr int kKeptStatements = 256;

QHash<QString, StatementCache> &statementCaches()
{
    // Never destroyed: statements still held when the process ends are not finalized after
    // the drivers have gone.
    static auto *all = new QHash<QString, StatementCache>;
    return *all;
}

// Forgets the statements of a connection (closed, connected again, schema changed); results
// still held by callers keep theirs until they let them go.
void forgetStatements(const QString &connection)
{
    statementCaches().remove(connection);
}

bool startsWithWord(const QString &text, const char *const *words)
{
    int i = 0;
    while (i < text.size() && (text[i].isSpace() || text[i] == QLatin1Char('(')))
        ++i;
    for (const char *const *w = words; *w; ++w) {
        const QLatin1String word(*w);
        if (text.size() - i > word.size() && text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && !text[i + word.size()].isLetterOrNumber())
            return true;
    }
    return false;
}

// Queries and data changes are kept prepared; other statements (DDL, PRAGMA, SET, SAVEPOINT)
// run directly: the server prepares only queries and data changes.
bool keepsPrepared(const QString &text)
{
    static const char *const words[] = {"select", "insert", "update", "delete", "with", "values", nullptr};
    return startsWithWord(text, words);
}

bool changesSchema(const QString &text)
{
    static const char *const words[] = {"create", "alter", "drop", nullptr};
    return startsWithWord(text, words);
}

PreparedPtr statementFor(const QString &connection, const QString &text)
{
    StatementCache &cache = statementCaches()[connection];
    if (const auto it = cache.byText.constFind(text); it != cache.byText.constEnd()) {
        (*it)->used = ++cache.clock;
        return *it;
    }
    auto p = std::make_shared<Prepared>();
    p->positional = sql::positional(text, &p->names);
    p->keep = !p->names.isEmpty() || keepsPrepared(text);
    if (!p->keep)
        return p;
    if (cache.byText.size() >= kKeptStatements) {
        // The least used quarter goes (those not held by a caller).
        std::vector<std::pair<quint64, QString>> byUse;
        for (auto it = cache.byText.cbegin(); it != cache.byText.cend(); ++it)
            if (!(*it)->lite || !(*it)->lite->leased)
                byUse.emplace_back((*it)->used, it.key());
        std::sort(byUse.begin(), byUse.end());
        for (size_t i = 0; i < byUse.size() && i < size_t(kKeptStatements / 4); ++i)
            cache.byText.remove(byUse[i].second);
    }
    p->used = ++cache.clock;
    cache.byText.insert(text, p);
    return p;
}

// ---- statements kept for a benchmark ------------------------------------------------------

struct Recording {
    std::vector<Db::Statement> statements;
    std::map<size_t, QStringList> versions; // server: the row versions that statements gave back
    std::vector<std::pair<size_t, std::shared_ptr<int>>> readRows; // reads apart: rows read so far
};

QHash<QString, Recording> &recordings()
{
    static QHash<QString, Recording> all;
    return all;
}

void record(const QString &connection, const QString &text, QVariantList values = {})
{
    if (recordings().isEmpty())
        return;
    if (auto it = recordings().find(connection); it != recordings().end())
        it->statements.push_back({text, std::move(values), -1});
}

// The versions of the last recording taken, by connection, until takeRecordedVersions.
std::map<QString, std::map<size_t, QStringList>> &takenVersions()
{
    static std::map<QString, std::map<size_t, QStringList>> taken;
    return taken;
}

// The row versions that a statement run on the server gave back, kept with the statement
// recorded last on the connection.
void recordVersions(const QString &connection, const PGresult *r)
{
    if (recordings().isEmpty())
        return;
    auto it = recordings().find(connection);
    if (it == recordings().end() || it->statements.empty())
        return;
    const int column = PQfnumber(r, "kv_rowversion");
    if (column < 0)
        return;
    QStringList &versions = it->versions[it->statements.size() - 1];
    for (int i = 0; i < PQntuples(r); ++i)
        versions << QString::fromLatin1(PQgetvalue(r, i, column), PQgetlength(r, i, column));
}

// ---- the write-ahead log of an SQLite file -------------------------------------------------
// SQLite checkpoints the log after a commit that leaves it over a thousand pages. A read
// apart that stays open (a list page that read its first screen) holds an older snapshot,
// so every such commit would try again to no avail while the log grows. The connection's
// commits therefore checkpoint only while no read is open on the file; when the last read
// ends, the log that grew meanwhile is checkpointed at once and cut back.
constexpr int kCheckpointPages = 1000;

struct WalState {
    sqlite3 *handle = nullptr;
    QString file;
    bool wal = false;
    bool grown = false;                   // the log grew past a checkpoint while a read was open
    // Rows this connection changed, per table (lower case). The table of the last row changed
    // and of the last question are kept at hand: a write of many rows names one table.
    std::unordered_map<QByteArray, quint64> writes;
    QByteArray lastWritten;               // as SQLite names it
    quint64 *lastWrites = nullptr;
    QString lastAsked;
    const quint64 *lastAnswer = nullptr;
    quint64 &writesTo(const char *table)
    {
        if (!lastWrites || lastWritten != table) {
            lastWritten = table;
            lastWrites = &writes[lastWritten.toLower()];
        }
        return *lastWrites;
    }
    quint64 writesAsked(const QString &table)
    {
        if (!lastAnswer || lastAsked != table) {
            lastAsked = table;
            lastAnswer = &writes[table.toLower().toUtf8()];
        }
        return *lastAnswer;
    }
    sqlite3_stmt *dataVersion = nullptr;  // "PRAGMA data_version": commits of other connections
    ~WalState() { sqlite3_finalize(dataVersion); }
};

QHash<QString, WalState *> &walStates()
{
    static auto *all = new QHash<QString, WalState *>; // outlives the connections
    return *all;
}

sqlite3 *sqliteHandle(const QString &connection)
{
    QSqlDriver *driver = QSqlDatabase::database(connection, false).driver();
    const QVariant h = driver ? driver->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// Checkpoints the whole log and cuts the file back, when nothing of this connection is
// under way and no other reader waits; false when it could not.
bool truncateLog(sqlite3 *h)
{
    if (!sqlite3_get_autocommit(h))
        return false;
    for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
        if (sqlite3_stmt_busy(st))
            return false;
    sqlite3_busy_timeout(h, 0); // another process reading: try again at a later commit
    const int rc = sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(h, 10000);
    return rc == SQLITE_OK;
}

// After a commit that left the log grown while reads were open: those reads are read to
// their end, so that the log is checkpointed and cut back (readers::onReadsEnded).
void relieveLog(const QString &connection)
{
    WalState *w = walStates().value(connection);
    if (w && w->grown)
        readers::finishReadsOn(w->file);
}

int walCommitted(void *context, sqlite3 *h, const char *database, int pages)
{
    auto *w = static_cast<WalState *>(context);
    if (pages < kCheckpointPages)
        return SQLITE_OK;
    if (readers::readsOpenOn(w->file) > 0) {
        w->grown = true;
        return SQLITE_OK;
    }
    if (w->grown)
        w->grown = !truncateLog(h);
    else
        sqlite3_wal_checkpoint_v2(h, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void tableWritten(void *context, int, const char *, const char *table, sqlite3_int64)
{
    ++static_cast<WalState *>(context)->writesTo(table);
}

void watchLog(const QString &connection, const QString &file, bool wal)
{
    static const bool listening = [] {
        readers::onReadsEnded([](const QString &ended) {
            for (WalState *w : std::as_const(walStates()))
                if (w->wal && w->grown && w->file == ended)
                    w->grown = !truncateLog(w->handle);
        });
        return true;
    }();
    Q_UNUSED(listening);
    sqlite3 *h = sqliteHandle(connection);
    if (!h)
        return;
    auto *w = new WalState;
    w->handle = h;
    w->file = file;
    w->wal = wal;
    sqlite3_prepare_v2(h, "PRAGMA data_version", -1, &w->dataVersion, nullptr);
    delete walStates().take(connection);
    walStates().insert(connection, w);
    if (wal)
        sqlite3_wal_hook(h, &walCommitted, w); // in place of the automatic checkpoint
    sqlite3_update_hook(h, &tableWritten, w);
}

void unwatchLog(const QString &connection)
{
    WalState *w = walStates().take(connection);
    if (!w)
        return;
    if (w->wal)
        sqlite3_wal_hook(w->handle, nullptr, nullptr);
    sqlite3_update_hook(w->handle, nullptr, nullptr);
    delete w;
}

// ---- grouped writes ------------------------------------------------------------------------

struct WriteGroup {
    Db db;
    std::unique_ptr<Transaction> tx;
    int joined = 0; // writes under way that belong to it
};
int openGroups = 0; // across connections: most statements run with none open

QHash<QString, WriteGroup *> &writeGroups()
{
    static auto *all = new QHash<QString, WriteGroup *>;
    return *all;
}

// Before a statement that does not belong to the open group of the connection, the group
// commits.
void settleUnlessJoined(const QString &connection)
{
    if (openGroups == 0)
        return;
    const WriteGroup *g = writeGroups().value(connection);
    if (g && g->joined == 0)
        GroupedWrites::settle(g->db);
}

DbError makeError(const QString &message, const QSqlError &e)
{
    QString cause = e.text().trimmed();
    if (cause.isEmpty())
        cause = e.nativeErrorCode();
    return DbError{message, cause};
}

// "CREATE TEMP TABLE x": the table exists only for this session.
const QRegularExpression &tempTableRe()
{
    static const QRegularExpression re(
        QStringLiteral("\\bcreate\\s+(?:temp|temporary)\\s+table\\s+(?:if\\s+not\\s+exists\\s+)?\"?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A "create temporary table if not exists" of a table that the connection's session has
// made already.
bool makesKnownSessionTable(const QString &connection, const QString &text)
{
    static const QRegularExpression ifNotExists(QStringLiteral("\\bif\\s+not\\s+exists\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto st = states().constFind(connection);
    if (st == states().constEnd() || st->sessionTables.isEmpty() || !ifNotExists.match(text).hasMatch())
        return false;
    const auto m = tempTableRe().match(text);
    return m.hasMatch() && st->sessionTables.contains(m.captured(1).toLower());
}

bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The client library's connection under a Qt connection (nullptr when it is none of ours).
// The driver names the type by its struct ("pg_conn*"), older ones by its typedef.
PGconn *serverHandle(const QSqlDatabase &d)
{
    QSqlDriver *driver = d.driver();
    if (!driver)
        return nullptr;
    const QVariant h = driver->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

sqlite3 *fileHandle(const QSqlDatabase &d)
{
    QSqlDriver *driver = d.driver();
    if (!driver)
        return nullptr;
    const QVariant h = driver->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// Whether the connection is inside a transaction in the database itself. A server
// transaction that met an error is still open (a savepoint's rollback recovers it); only one
// that ended, or a connection that broke, is not.
bool insideTransaction(const QSqlDatabase &d, int kind)
{
    if (!d.isOpen())
        return false;
    if (kind == DbEmbedded) {
        sqlite3 *c = fileHandle(d);
        return c && !sqlite3_get_autocommit(c);
    }
    PGconn *c = serverHandle(d);
    const PGTransactionStatusType status = c ? PQtransactionStatus(c) : PQTRANS_UNKNOWN;
    return status == PQTRANS_INTRANS || status == PQTRANS_ACTIVE || status == PQTRANS_INERROR;
}

// Frees on the server the statements of this session that the cache dropped, while no
// transaction is open; those of an ended session went with it.
void freeDropped(const QString &connection, PGconn *c)
{
    std::vector<Dropped> &all = droppedStatements();
    if (all.empty())
        return;
    const quint64 session = serverSessions().value(connection);
    const bool idle = PQtransactionStatus(c) == PQTRANS_IDLE;
    QByteArray sql;
    for (auto it = all.begin(); it != all.end();) {
        if (it->connection != connection || (it->session == session && !idle)) {
            ++it;
            continue;
        }
        if (it->session == session)
            sql += "DEALLOCATE " + it->name + ';';
        it = all.erase(it);
    }
    if (!sql.isEmpty())
        PQclear(PQexec(c, sql.constData()));
}

// ---- the savepoint of a row's write on the server (RowSavepoint) ---------------------------

// Per connection: a row's write wants its savepoint (sent with its first statement), the
// savepoint is open on the server, or its release waits for the next statement.
struct RowSavepointState {
    bool wanted = false;
    bool open = false;
    bool releasePending = false;
};
QHash<QString, RowSavepointState> &rowSavepoints()
{
    static QHash<QString, RowSavepointState> all;
    return all;
}
const char kRowSavepoint[] = "SAVEPOINT kv_row";
const char kRowRelease[] = "RELEASE SAVEPOINT kv_row";

// The statements that go before `text` on the server: the release of the last row's
// savepoint and the savepoint of the row being written. A release or a rollback to an outer
// savepoint ends the row's savepoint by itself (it was made inside it), and after a failed
// statement a release would fail: the pending release is then dropped.
std::vector<QByteArray> rowSavepointPreamble(const QString &connection, const QString &text)
{
    std::vector<QByteArray> out;
    if (rowSavepoints().isEmpty())
        return out;
    const auto it = rowSavepoints().find(connection);
    if (it == rowSavepoints().end())
        return out;
    if (it->releasePending) {
        static const char *const ends[] = {"release", "rollback", nullptr};
        if (!startsWithWord(text, ends))
            out.emplace_back(kRowRelease);
        it->releasePending = false;
    }
    if (it->wanted && !it->open) {
        out.emplace_back(kRowSavepoint);
        it->open = true;
    }
    if (!it->wanted && !it->open && !it->releasePending)
        rowSavepoints().erase(it);
    return out;
}

// The server's type number of `citext` (0 without it), asked once per session.
unsigned textType(PGconn *c, const QString &connection)
{
    static QHash<QString, std::pair<quint64, unsigned>> known; // per connection: session, type
    const quint64 session = serverSessions().value(connection);
    if (const auto it = known.constFind(connection); it != known.constEnd() && it->first == session)
        return it->second;
    PGresult *r = PQexec(c, "SELECT coalesce(to_regtype('citext')::oid, 0)");
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    const unsigned type = ok ? unsigned(std::strtoul(PQgetvalue(r, 0, 0), nullptr, 10)) : 0;
    PQclear(r);
    if (ok) // asked again after a failure (a transaction that failed before)
        known.insert(connection, {session, type});
    return type;
}

// Reads a pipeline's results up to and with its sync.
void readToSync(PGconn *c)
{
    while (PGresult *rest = PQgetResult(c)) {
        const bool sync = PQresultStatus(rest) == PGRES_PIPELINE_SYNC;
        PQclear(rest);
        if (sync)
            break;
    }
}

// Statements without parameters sent at once in one round trip; false with `e` set when one
// failed (the rest are then not run).
bool sendAtOnce(PGconn *c, const std::vector<QByteArray> &texts, QSqlError *e)
{
    QByteArray sql;
    for (const QByteArray &t : texts)
        sql += t + ';';
    PGresult *r = PQexec(c, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        *e = pg::error(c, r, "Unable to create query");
    PQclear(r);
    return ok;
}

// Runs a statement on the server through the client library: a kept statement is prepared
// once per session and run with its values as parameters, any other runs as it is. The
// statements of `preamble` (without parameters) go before it, in the same round trip when
// the statement is prepared already; `preambleOk` receives how many of them succeeded. The
// query, or nullopt with `e` set (`prepared` false when the statement could not be prepared).
std::optional<QSqlQuery> runOnServer(const QSqlDatabase &d, const QString &connection, Prepared &stmt, const QString &text,
                                     const QVariantList &values, QSqlError *e, bool *prepared,
                                     const std::vector<QByteArray> &preamble, int *preambleOk)
{
    *preambleOk = 0;
    PGconn *c = serverHandle(d);
    if (!c || PQstatus(c) != CONNECTION_OK) {
        *e = QSqlError(QStringLiteral("QPSQL: Unable to send query"),
                       c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("no connection to the server"),
                       QSqlError::ConnectionError);
        return std::nullopt;
    }
    freeDropped(connection, c);
    const bool needsTypes = stmt.keep && stmt.types.empty() && std::any_of(values.cbegin(), values.cend(), [](const QVariant &v) {
        const int t = v.typeId();
        return (t == QMetaType::Double || t == QMetaType::Float) && v.toDouble() != std::trunc(v.toDouble());
    });
    // Sent apart first where the statement needs round trips of its own before it runs.
    if (!preamble.empty() && (!stmt.keep || stmt.serverName.isEmpty() || needsTypes)) {
        if (!sendAtOnce(c, preamble, e))
            return std::nullopt;
        *preambleOk = int(preamble.size());
    }
    const bool together = !preamble.empty() && *preambleOk == 0;
    PGresult *r = nullptr;
    if (together) {
        // One round trip: the savepoint statements and the statement in a pipeline.
        const pg::Params p(values, stmt.types);
        bool sent = PQenterPipelineMode(c) == 1;
        for (const QByteArray &t : preamble)
            sent = sent && PQsendQueryParams(c, t.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        sent = sent && PQsendQueryPrepared(c, stmt.serverName.constData(), p.count(), p.values(), p.lengths(), p.formats(),
                                           stmt.binary ? 1 : 0) == 1;
        sent = sent && PQpipelineSync(c) == 1;
        // The results of the statements sent, each followed by a null, then the sync's.
        const int queries = sent ? int(preamble.size()) + 1 : 0;
        PGresult *failed = nullptr;
        for (int q = 0; q < queries; ++q) {
            PGresult *res = PQgetResult(c);
            if (!res)
                break; // the connection broke
            for (PGresult *more = PQgetResult(c); more; more = PQgetResult(c))
                PQclear(more);
            const ExecStatusType st = PQresultStatus(res);
            const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
            if (q < int(preamble.size())) {
                if (ok)
                    ++*preambleOk;
                else if (!failed && st != PGRES_PIPELINE_ABORTED)
                    failed = res, res = nullptr;
                PQclear(res);
            } else if (ok) {
                r = res;
            } else if (!failed && st != PGRES_PIPELINE_ABORTED) {
                failed = res;
            } else {
                PQclear(res);
            }
        }
        readToSync(c);
        PQexitPipelineMode(c);
        if (r) {
            recordVersions(connection, r);
            return QSqlQuery(pg::result(d.driver(), r));
        }
        *e = pg::error(c, failed, "Unable to create query");
        PQclear(failed);
        return std::nullopt;
    }
    if (!stmt.keep) {
        r = PQexec(c, text.toUtf8().constData());
    } else {
        if (stmt.serverName.isEmpty()) {
            static quint64 serial = 0;
            const QByteArray name = "kv_" + QByteArray::number(++serial);
            QStringList names;
            const QByteArray sql = pg::numbered(text, &names);
            // Prepared and described in one round trip: the description gives the parameters'
            // types and whether the results are read in binary.
            PGresult *p = nullptr, *desc = nullptr;
            if (PQenterPipelineMode(c) == 1) {
                if (PQsendPrepare(c, name.constData(), sql.constData(), int(names.size()), nullptr) == 1
                    && PQsendDescribePrepared(c, name.constData()) == 1 && PQpipelineSync(c) == 1) {
                    for (PGresult **into : {&p, &desc}) {
                        *into = PQgetResult(c);
                        while (PGresult *more = PQgetResult(c)) // up to the null that ends each
                            PQclear(more);
                    }
                    readToSync(c);
                }
                PQexitPipelineMode(c);
            }
            const bool ok = p && PQresultStatus(p) == PGRES_COMMAND_OK;
            if (!ok)
                *e = pg::error(c, p, "Unable to prepare statement");
            PQclear(p);
            if (ok && desc && PQresultStatus(desc) == PGRES_COMMAND_OK) {
                for (int i = 0; i < PQnparams(desc); ++i)
                    stmt.types.push_back(PQparamtype(desc, i));
                stmt.binary = pg::readsBinary(desc, [c, &connection] { return textType(c, connection); });
            }
            PQclear(desc);
            if (!ok) {
                *prepared = false;
                return std::nullopt;
            }
            stmt.serverName = name;
            stmt.connection = connection;
            stmt.session = serverSessions().value(connection);
        }
        // A number with a fraction for an integer parameter is rounded as the server rounds it
        // in an assignment: the parameters' types are asked for the first time it happens.
        if (needsTypes && stmt.types.empty()) {
            PGresult *desc = PQdescribePrepared(c, stmt.serverName.constData());
            if (PQresultStatus(desc) == PGRES_COMMAND_OK)
                for (int i = 0; i < PQnparams(desc); ++i)
                    stmt.types.push_back(PQparamtype(desc, i));
            PQclear(desc);
        }
        const pg::Params p(values, stmt.types);
        r = PQexecPrepared(c, stmt.serverName.constData(), p.count(), p.values(), p.lengths(), p.formats(), stmt.binary ? 1 : 0);
    }
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        recordVersions(connection, r);
        return QSqlQuery(pg::result(d.driver(), r));
    }
    *e = pg::error(c, r, "Unable to create query");
    PQclear(r);
    return std::nullopt;
}

std::function<void(bool)> &reconnectNotice()
{
    static std::function<void(bool)> notice;
    return notice;
}

} // namespace

QDateTime localDateTime(QDate day, QTime time)
{
    struct Kept {
        qint64 day = std::numeric_limits<qint64>::min();
        int msecs = -1;
        QDateTime value;
    };
    thread_local std::array<Kept, 16> kept;
    const qint64 jd = day.toJulianDay();
    const int ms = time.isValid() ? time.msecsSinceStartOfDay() : -1;
    Kept &k = kept[size_t((jd * 31 + ms) & 15)];
    if (k.day != jd || k.msecs != ms) {
        k.value = QDateTime(day, time);
        k.day = jd;
        k.msecs = ms;
    }
    return k.value;
}

std::optional<Db> Db::openSqlite(const QString &name, const QString &file, DbError *err)
{
    const QFileInfo fi(file);
    const QString where = QDir::toNativeSeparators(file);
    // A new database: its folder and file for their owner only (SQLite gives its log files the
    // permissions of the database file).
    if (!fi.exists() && (!owner::makeFolder(fi.absolutePath()) || !owner::createFile(fi.absoluteFilePath()))) {
        if (err)
            *err = {QStringLiteral("无法创建数据库文件夹 %1。").arg(QDir::toNativeSeparators(fi.absolutePath())),
                    QStringLiteral("mkdir failed")};
        return std::nullopt;
    }
    if (fi.exists() && !fi.isReadable()) {
        if (err)
            *err = {QStringLiteral("无法打开数据库文件 %1：文件不可读。").arg(where), QStringLiteral("permission denied")};
        return std::nullopt;
    }
    // A file on a read-only medium, or in a folder where its journal cannot be written, is
    // opened for reading: nobody can change it meanwhile, so it is read as it is.
    const bool readOnly = fi.exists() && (!writable(fi.absoluteFilePath()) || !writable(fi.absolutePath()));
    readers::closePool(name);
    unwatchLog(name);
    forgetStatements(name);
    lite::finalizeAll(name);
    QSqlDatabase::removeDatabase(name);
    bool opened = false;
    DbError e;
    {
        QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (readOnly) {
            QUrl url = QUrl::fromLocalFile(fi.absoluteFilePath());
            url.setQuery(QStringLiteral("immutable=1"));
            q.setDatabaseName(url.toString(QUrl::FullyEncoded));
            q.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        } else {
            q.setDatabaseName(fi.absoluteFilePath());
            q.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        }
        opened = q.open();
        if (!opened)
            e = makeError(QStringLiteral("无法打开数据库文件 %1。").arg(where), q.lastError());
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        if (err)
            *err = e;
        return std::nullopt;
    }
    Db db;
    db.name_ = name;
    db.kind_ = DbEmbedded;
    db.location_ = fi.absoluteFilePath();
    db.readOnly_ = readOnly;
    states().insert(name, {});
    // A file that is not a database fails here rather than at the first real query.
    const QStringList pragmas = readOnly
        ? QStringList{QStringLiteral("SELECT count(*) FROM sqlite_master")}
        : QStringList{QStringLiteral("PRAGMA foreign_keys=OFF"), QStringLiteral("PRAGMA journal_mode=WAL"),
                      QStringLiteral("PRAGMA synchronous=NORMAL")};
    for (const QString &pragma : pragmas) {
        QSqlError failed;
        {
            QSqlQuery q(QSqlDatabase::database(name, false));
            if (q.exec(pragma)) {
                // journal_mode answers with the mode in force.
                if (q.isSelect() && q.next() && q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
                    db.wal_ = true;
                continue;
            }
            failed = q.lastError();
        }
        db.close();
        if (err) {
            // Only a damaged file, or a file of another kind, is called damaged.
            const int code = failed.nativeErrorCode().toInt();
            const bool corrupt = code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
            *err = makeError(QStringLiteral("无法打开数据库文件 %1：%2").arg(where, corrupt
                                 ? QStringLiteral("文件已损坏或不是数据库文件。")
                                 : QStringLiteral("%1").arg(failed.databaseText().trimmed())),
                             failed);
        }
        return std::nullopt;
    }
    if (db.wal_)
        readers::openPool(name, {DbEmbedded, db.location_, {}});
    if (!readOnly)
        watchLog(name, db.location_, db.wal_);
    return db;
}

std::optional<Db> Db::openServer(const QString &name, const ServerSettings &s, DbError *err)
{
    readers::closePool(name);
    unwatchLog(name);
    forgetStatements(name);
    QSqlDatabase::removeDatabase(name);
    const QString where = QStringLiteral("%1:%2/%3").arg(s.host).arg(s.port).arg(s.database);
    bool opened = false;
    DbError e;
    {
        QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        q.setHostName(s.host);
        q.setPort(s.port);
        q.setDatabaseName(s.database);
        q.setUserName(s.user);
        q.setPassword(s.password);
        q.setConnectOptions(QStringLiteral("connect_timeout=10"));
        opened = q.open();
        if (!opened) {
            e = makeError(QStringLiteral("无法连接数据库服务器 %1。").arg(where), q.lastError());
            // The driver's text can quote the connection options; keep the password out of it.
            if (!s.password.isEmpty())
                e.cause.replace(s.password, QStringLiteral("***"));
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        if (err)
            *err = e;
        return std::nullopt;
    }
    Db db;
    db.name_ = name;
    db.kind_ = DbServer;
    db.location_ = where;
    states().insert(name, {});
    newServerSession(name);
    db.exec(QStringLiteral("SET client_min_messages TO warning"));
    readers::openPool(name, {DbServer, {}, s});
    return db;
}

std::optional<ServerSettings> Db::readServerSettings(const QString &folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("data.ini"));
    if (!QFileInfo::exists(file))
        return std::nullopt;
    QSettings ini(file, QSettings::IniFormat);
    ServerSettings s;
    ini.beginGroup(QStringLiteral("database"));
    s.host = ini.value(QStringLiteral("host"), s.host).toString();
    s.port = ini.value(QStringLiteral("port"), s.port).toInt();
    s.database = ini.value(QStringLiteral("database"), QStringLiteral("korvalis")).toString();
    s.user = ini.value(QStringLiteral("user"), QStringLiteral("korvalis")).toString();
    s.password = ini.value(QStringLiteral("password")).toString();
    return s;
}

bool Db::writeServerSettings(const QString &folder, const ServerSettings &s)
{
    const QString file = QDir(folder).filePath(QStringLiteral("data.ini"));
    if (!owner::makeFolder(folder) || !owner::createFile(file) || !owner::restrictFile(file))
        return false;
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("database"));
        ini.setValue(QStringLiteral("host"), s.host);
        ini.setValue(QStringLiteral("port"), s.port);
        ini.setValue(QStringLiteral("database"), s.database);
        ini.setValue(QStringLiteral("user"), s.user);
        ini.setValue(QStringLiteral("password"), s.password);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // Written through a new file that replaced the one made above: owner-only again.
    return owner::restrictFile(file);
}

std::optional<Db> Db::openBusiness(const QString &name, DbError *err)
{
    const QString folder = installFolder();
    if (auto s = readServerSettings(folder))
        return openServer(name, *s, err);
    return openSqlite(name, QDir(folder).filePath(QStringLiteral("dat/business.db")), err);
}

QSqlDatabase Db::qdb() const
{
    if (kind_ == DbServer && transactionDepth().value(name_) == 0) {
        auto it = states().constFind(name_);
        if (it != states().constEnd() && it->lost)
            tryReconnect();
    }
    return QSqlDatabase::database(name_, false);
}

void Db::close()
{
    if (name_.isEmpty())
        return;
    GroupedWrites::settle(*this);
    readers::closePool(name_);
    unwatchLog(name_);
    forgetStatements(name_);
    lite::finalizeAll(name_);
    recordings().remove(name_);
    {
        QSqlDatabase q = QSqlDatabase::database(name_, false);
        if (q.isOpen())
            q.close();
    }
    QSqlDatabase::removeDatabase(name_);
    states().remove(name_);
    serverSessions().remove(name_);
    std::erase_if(droppedStatements(), [&](const Dropped &d) { return d.connection == name_; });
    name_.clear();
    kind_ = 0;
}

bool Db::findLost() const
{
    if (kind_ != DbServer || !states().contains(name_))
        return false;
    QSqlDatabase d = QSqlDatabase::database(name_, false);
    bool broken = !d.isOpen();
    if (PGconn *c = serverHandle(d))
        broken = PQstatus(c) != CONNECTION_OK;
    if (broken)
        states()[name_].lost = true;
    return broken;
}

bool Db::tryReconnect() const
{
    auto it = states().find(name_);
    if (it == states().end())
        return false;
    // A server that is still away is asked again by reads only after a moment, so that a page
    // of many queries does not wait for each; a write asks at once (reconnectForWrite).
    if (it->lastAttempt.isValid() && it->lastAttempt.elapsed() < 2000)
        return false;
    return connectNow();
}

bool Db::connectNow() const
{
    auto it = states().find(name_);
    if (it == states().end())
        return false;
    bool ok = false;
    forgetStatements(name_); // prepared in the session that went away
    {
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        d.close();
        ok = d.open();
        if (ok)
            QSqlQuery(d).exec(QStringLiteral("SET client_min_messages TO warning"));
    }
    it = states().find(name_);
    if (!ok) {
        it->lastAttempt.start();
        return false;
    }
    // A new session: the temporary tables of the old one are gone.
    *it = ConnState{};
    newServerSession(name_);
    const QString name = name_;
    QMetaObject::invokeMethod(DbEvents::instance(), [name] { emit DbEvents::instance()->reconnected(name); },
                              Qt::QueuedConnection);
    return true;
}

bool Db::connectionLost() const
{
    const auto it = states().constFind(name_);
    return it != states().constEnd() && it->lost;
}

void Db::setReconnectNotice(std::function<void(bool)> notice) { reconnectNotice() = std::move(notice); }

bool Db::reconnectForWrite(DbError *err, int waitMs) const
{
    if (kind_ != DbServer || (!connectionLost() && !findLost()))
        return true;
    bool ok = connectNow();
    if (!ok && waitMs > 0) {
        // A server that is starting again refuses connections for a moment: ask again a few
        // times before the write fails.
        if (reconnectNotice())
            reconnectNotice()(true);
        QElapsedTimer waited;
        waited.start();
        while (!ok && waited.elapsed() < waitMs) {
            QThread::msleep(250);
            ok = connectNow();
        }
        if (reconnectNotice())
            reconnectNotice()(false);
    }
    if (!ok && err)
        *err = {connectionLostText(), QSqlDatabase::database(name_, false).lastError().text().trimmed(), true, true};
    return ok;
}

bool Db::transactionAlive() const
{
    // A session that the server ended holds no transaction, whatever the client library has
    // noticed so far.
    return !(kind_ == DbServer && connectionLost()) && insideTransaction(QSqlDatabase::database(name_, false), kind_);
}

bool Db::reconnect(DbError *err) const
{
    if (kind_ != DbServer || (!connectionLost() && !findLost()))
        return true;
    if (auto it = states().find(name_); it != states().end())
        it->lastAttempt.invalidate();
    if (tryReconnect())
        return true;
    if (err)
        *err = {connectionLostText(), QSqlDatabase::database(name_, false).lastError().text().trimmed(), true, true};
    return false;
}

bool Db::readsSessionTable(const QString &sql) const
{
    const auto state = states().constFind(name_);
    const QSet<QString> session = state != states().constEnd() ? state->sessionTables : QSet<QString>();
    for (const QString &t : sql::tables(sql)) {
        const QString name = t.toLower();
        if (session.contains(name))
            return true;
        if (const schema::Table *td = schema::Schema::business().table(name); td && td->scratch)
            return true;
    }
    return false;
}

std::unique_ptr<RowReader> Db::readApart(const QString &sql, const QVariantMap &params, int firstRows) const
{
    if (!isValid() || !allowsPartialReads() || readOnly_)
        return nullptr;
    settleUnlessJoined(name_); // what was written is read apart
    // Inside a transaction a read must see what the transaction wrote.
    if (transactionDepth().value(name_) > 0 || connectionLost() || readsSessionTable(sql))
        return nullptr;
    QVariantMap stored;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        stored.insert(it.key(), toDb(it.value()));
    auto reader = readers::start(name_, sql, stored, firstRows);
    if (reader && !recordings().isEmpty())
        if (auto it = recordings().find(name_); it != recordings().end()) {
            // Kept with the values in the order of their placeholders, and the rows it reads.
            QStringList names;
            Db::Statement s{sql::positional(sql, &names), {}, 0};
            for (const QString &n : names) {
                QVariant v;
                for (auto p = stored.cbegin(); p != stored.cend(); ++p)
                    if (p.key().compare(n, Qt::CaseInsensitive) == 0)
                        v = *p;
                s.values << v;
            }
            auto rows = std::make_shared<int>(0);
            reader->countRowsInto(rows);
            it->readRows.emplace_back(it->statements.size(), rows);
            it->statements.push_back(std::move(s));
        }
    return reader;
}

DbError Db::failure(const QString &message, const QSqlError &e) const
{
    DbError out = makeError(message, e);
    // The server ends a session with a connection error (08…) or an operator intervention
    // (57P…); the client library may notice the closed connection only at the next use.
    const QString state = e.nativeErrorCode();
    const bool sessionEnded = kind_ == DbServer && (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")));
    if (sessionEnded && states().contains(name_))
        states()[name_].lost = true;
    if (kind_ == DbServer && (findLost() || sessionEnded)) {
        out.message = connectionLostText();
        out.connectionLost = true;
        out.explained = true;
        if (out.cause.isEmpty())
            out.cause = QStringLiteral("no connection to the server");
    } else if (kind_ == DbEmbedded) {
        switch (e.nativeErrorCode().toInt() & 0xff) {
        case SQLITE_READONLY:
            out.message = QStringLiteral("数据库文件 %1 是只读的，不能保存修改。").arg(QDir::toNativeSeparators(location_));
            out.explained = out.readOnly = true;
            break;
        case SQLITE_FULL:
            out.message = diskFullText();
            out.explained = out.diskFull = true;
            break;
        case SQLITE_IOERR:
            out.message = QStringLiteral("写入数据库文件 %1 时出错（磁盘错误），数据未能保存。").arg(QDir::toNativeSeparators(location_));
            out.explained = out.diskFull = true;
            break;
        default:
            break;
        }
    } else if (kind_ == DbServer && state == QLatin1String("53100")) {
        out.message = QStringLiteral("数据库服务器的磁盘已满，数据未能保存。");
        out.explained = out.diskFull = true;
    } else if (kind_ == DbServer && state == QLatin1String("58030")) {
        out.message = QStringLiteral("数据库服务器写入磁盘时出错，数据未能保存。");
        out.explained = out.diskFull = true;
    }
    // SQLite ends the whole transaction by itself after a full disk or an I/O error.
    if (!out.connectionLost && transactionDepth().value(name_) > 0 && !transactionAlive()) {
        out.rolledBack = true;
        if (!out.explained) {
            out.message = transactionRolledBackText();
            out.explained = true;
        }
    }
    return out;
}

QVariant Db::toDb(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return v;
    if (kind_ == DbEmbedded) {
        // The rows of a save often carry one date (a stamp on every line): the text of the last
        // local date and time is kept.
        struct Last {
            QDate day;
            QTime time; // invalid: the day alone
            QString text;
        };
        thread_local Last last;
        auto text = [](QDate day, QTime time, const QDateTime &at) {
            if (day != last.day || time != last.time)
                last = {day, time, at.toString(QLatin1String(sql::kSqliteDateTimeFormat))};
            return last.text;
        };
        switch (v.typeId()) {
        case QMetaType::QDate: {
            const QDate day = *static_cast<const QDate *>(v.constData());
            return day == last.day && !last.time.isValid() ? last.text : text(day, QTime(), day.startOfDay());
        }
        case QMetaType::QDateTime: {
            // Only a local time is written as its wall time alone.
            const QDateTime &at = *static_cast<const QDateTime *>(v.constData());
            if (at.timeSpec() != Qt::LocalTime)
                return at.toString(QLatin1String(sql::kSqliteDateTimeFormat));
            return text(at.date(), at.time(), at);
        }
        case QMetaType::Bool:
            return v.toBool() ? 1 : 0;
        default:
            return v;
        }
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v;
}

namespace {
// The values that execInOrder() gives the statement it runs through Db::exec.
thread_local const QVariantList *valuesInOrder = nullptr;
} // namespace

std::optional<QSqlQuery> execInOrder(const Db &db, const QString &sql, const QVariantList &values, DbError *err)
{
    valuesInOrder = &values;
    return db.exec(sql, {}, err);
}

std::optional<QSqlQuery> Db::exec(const QString &text, const QVariantMap &params, DbError *err) const
{
    // Taken at once: a statement that this one runs first (a grouped write settled) has its own.
    const QVariantList *ordered = std::exchange(valuesInOrder, nullptr);
    auto fail = [&](const DbError &e) -> std::optional<QSqlQuery> {
        lastError_ = e;
        if (err)
            *err = e;
        return std::nullopt;
    };
    // No database stores a text with a NUL character in it (the server refuses it, SQLite
    // cuts the text there).
    auto holdsNul = [](const QVariant &v) {
        return v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->contains(QChar(0));
    };
    auto nulRefused = [&](const QString &which) -> std::optional<QSqlQuery> {
        return fail({QStringLiteral("文字中含有不能保存的空字符（NUL），未保存。"), which, false, true});
    };
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (holdsNul(*it))
            return nulRefused(QStringLiteral("parameter :%1").arg(it.key()));
    if (ordered)
        for (qsizetype i = 0; i < ordered->size(); ++i)
            if (holdsNul(ordered->at(i)))
                return nulRefused(QStringLiteral("parameter %1").arg(i + 1));
    static const QRegularExpression reading(QStringLiteral("^\\s*(select|with|show|set|pragma)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    settleUnlessJoined(name_);
    auto reads = [&] { return reading.match(text).hasMatch(); };
    const bool inTransaction = transactionDepth().value(name_) > 0;
    // The values in the order of the placeholders, as the database stores them.
    auto boundValues = [&](const Prepared &stmt) {
        if (ordered) {
            QVariantList values;
            values.reserve(ordered->size());
            for (const QVariant &v : *ordered)
                values << toDb(v);
            return values;
        }
        QVariantList values;
        values.reserve(stmt.names.size());
        // Values named in the order of the text (a grouped write's) are found in one pass.
        auto next = params.constBegin();
        for (const QString &n : stmt.names) {
            auto it = next != params.constEnd() && next.key() == n ? next : params.constFind(n);
            if (it != params.constEnd())
                next = std::next(it);
            if (it == params.constEnd()) {
                // Parameter names compare without regard to case, as in the rest of the SQL.
                for (auto j = params.constBegin(); j != params.constEnd(); ++j)
                    if (j.key().compare(n, Qt::CaseInsensitive) == 0) { it = j; break; }
            }
            values << (it == params.constEnd() ? QVariant() : toDb(it.value()));
        }
        return values;
    };
    for (int attempt = 0;; ++attempt) {
        if (kind_ == DbServer && !inTransaction && connectionLost()) {
            DbError lost;
            if (!(reads() ? tryReconnect() : reconnectForWrite(&lost)))
                return fail({connectionLostText(), QStringLiteral("no connection to the server"), true, true});
        }
        // Once the database has ended the transaction by itself, a statement would run (and
        // commit) on its own: the work that began the transaction must stop instead.
        if (inTransaction && ((kind_ == DbServer && connectionLost()) || !insideTransaction(qdb(), kind_)))
            return fail(transactionRolledBack());
        const PreparedPtr stmt = statementFor(name_, text);
        // Statements without parameters that are no query run directly: the server cannot
        // prepare DDL. A change of the schema drops what was prepared on the old one; making
        // a temporary table "if not exists" that this session has made already changes nothing.
        if (!stmt->keep && changesSchema(text) && !makesKnownSessionTable(name_, text))
            forgetStatements(name_);
        std::optional<QSqlQuery> done;
        QSqlError e;
        bool prepared = true;
        const QVariantList values = stmt->keep ? boundValues(*stmt) : QVariantList();
        std::vector<QByteArray> preamble;
        if (kind_ == DbServer && inTransaction)
            preamble = rowSavepointPreamble(name_, text);
        if (!recordings().isEmpty()) {
            for (const QByteArray &t : preamble)
                record(name_, QString::fromLatin1(t));
            stmt->keep ? record(name_, stmt->positional, values) : record(name_, text);
        }
        if (kind_ == DbServer) {
            int preambleOk = 0;
            done = runOnServer(qdb(), name_, *stmt, text, values, &e, &prepared, preamble, &preambleOk);
            if (preambleOk < int(preamble.size()) && preamble.back() == kRowSavepoint)
                if (auto it = rowSavepoints().find(name_); it != rowSavepoints().end())
                    it->open = false; // the row's savepoint was not made
            if (!prepared)
                statementCaches()[name_].byText.remove(text);
        } else {
            if (!stmt->keep) {
                QSqlQuery own(qdb());
                own.setForwardOnly(true);
                if (own.exec(text))
                    done = std::move(own);
                else
                    e = own.lastError();
            } else {
                // A statement whose kept one a caller still reads runs on one of its own.
                std::shared_ptr<lite::Statement> run = stmt->lite && !stmt->lite->leased ? stmt->lite : nullptr;
                if (!run) {
                    run = lite::Statement::prepare(fileHandle(qdb()), name_, stmt->positional, &e);
                    prepared = run != nullptr;
                    if (!prepared)
                        statementCaches()[name_].byText.remove(text);
                    else if (!stmt->lite)
                        stmt->lite = run;
                }
                if (prepared)
                    done = lite::run(qdb().driver(), std::move(run), values, &e);
            }
        }
        if (done) {
            lastError_ = {};
            if (!stmt->sessionTable) {
                stmt->sessionTable.emplace();
                if (text.contains(QLatin1String("temp"), Qt::CaseInsensitive))
                    if (const auto m = tempTableRe().match(text); m.hasMatch())
                        stmt->sessionTable = m.captured(1).toLower();
            }
            if (!stmt->sessionTable->isEmpty())
                if (auto st = states().find(name_); st != states().end())
                    st->sessionTables.insert(*stmt->sessionTable);
            if (kind_ == DbEmbedded && transactionDepth().value(name_) == 0 && !done->isSelect())
                relieveLog(name_); // a change committed by itself
            return done;
        }
        // A read that met a server that went away runs once more on a new connection.
        if (attempt == 0 && kind_ == DbServer && !inTransaction && reads() && findLost() && tryReconnect())
            continue;
        // A kept statement whose table changed its columns meanwhile is prepared again.
        if (attempt == 0 && kind_ == DbServer && stmt->keep && e.nativeErrorCode() == QLatin1String("0A000")
            && transactionDepth().value(name_) == 0) {
            statementCaches()[name_].byText.remove(text);
            continue;
        }
        if (kind_ == DbServer && findLost())
            forgetStatements(name_); // prepared in a session that is gone
        return fail(failure(prepared ? QStringLiteral("数据库操作出错。") : QStringLiteral("数据库语句出错。"), e));
    }
}

QVariant Db::scalar(const QString &text, const QVariantMap &params, DbError *err) const
{
    auto q = exec(text, params, err);
    if (q && q->next())
        return q->value(0);
    return {};
}

std::optional<QVariantMap> Db::firstRow(const QString &text, const QVariantMap &params, DbError *err) const
{
    auto q = exec(text, params, err);
    if (!q || !q->next())
        return std::nullopt;
    QVariantMap row;
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        row.insert(rec.fieldName(i).toLower(), rec.value(i)); // the record holds the row's values
    return row;
}

std::optional<Db::ChangeMark> Db::changeMark(const QString &table) const
{
    WalState *w = kind_ == DbEmbedded ? walStates().value(name_) : nullptr;
    if (!w || !w->dataVersion)
        return std::nullopt;
    ChangeMark m;
    if (sqlite3_step(w->dataVersion) != SQLITE_ROW) {
        sqlite3_reset(w->dataVersion);
        return std::nullopt;
    }
    m.otherCommits = sqlite3_column_int64(w->dataVersion, 0);
    sqlite3_reset(w->dataVersion);
    m.tableWrites = w->writesAsked(table);
    return m;
}

std::map<size_t, QStringList> takeRecordedVersions(const QString &connection)
{
    auto it = takenVersions().find(connection);
    if (it == takenVersions().end())
        return {};
    std::map<size_t, QStringList> out = std::move(it->second);
    takenVersions().erase(it);
    return out;
}

void Db::recordStatements() const
{
    recordings().insert(name_, {});
}

std::vector<Db::Statement> Db::recordedStatements() const
{
    Recording r = recordings().take(name_);
    takenVersions()[name_] = std::move(r.versions);
    for (const auto &[at, rows] : r.readRows)
        r.statements[at].rows = *rows;
    return std::move(r.statements);
}

bool Db::transaction() const
{
    rowSavepoints().remove(name_);
    // A transaction begins a save: a server found gone is asked again at once (and for a
    // moment), so that the first save after the server is back succeeds.
    for (int attempt = 0;; ++attempt) {
        if (kind_ == DbServer && connectionLost() && !reconnectForWrite(&lastError_))
            return false;
        QSqlDatabase d = qdb();
        record(name_, QStringLiteral("BEGIN"));
        if (d.transaction()) {
            lastError_ = {};
            return true;
        }
        const QSqlError e = d.lastError();
        // Nothing began: on a server that went away it begins once more on a new connection.
        if (attempt == 0 && findLost() && reconnectForWrite())
            continue;
        lastError_ = failure(QStringLiteral("无法开始数据库事务。"), e);
        return false;
    }
}

// Commit and rollback never connect again: the transaction belongs to the session it began in.
bool Db::commit() const
{
    rowSavepoints().remove(name_); // the transaction's end releases them
    QSqlDatabase d = QSqlDatabase::database(name_, false);
    record(name_, QStringLiteral("COMMIT"));
    if (d.commit()) {
        lastError_ = {};
        if (kind_ == DbEmbedded)
            relieveLog(name_);
        return true;
    }
    lastError_ = failure(QStringLiteral("数据库事务提交出错。"), d.lastError());
    return false;
}

bool Db::rollback() const
{
    rowSavepoints().remove(name_);
    QSqlDatabase d = QSqlDatabase::database(name_, false);
    record(name_, QStringLiteral("ROLLBACK"));
    const bool ok = d.rollback();
    if (!ok)
        findLost();
    return ok;
}

// Work waiting for the outcome of the open transactions, one list per level.
using SettleLevels = std::vector<std::vector<std::function<void(bool)>>>;
static QHash<QString, SettleLevels> &settleQueue()
{
    static QHash<QString, SettleLevels> queue;
    return queue;
}

Transaction::Transaction(const Db &db) : db_(db)
{
    settleUnlessJoined(db_.name()); // a transaction of its own, not inside the grouped writes
    int &depth = transactionDepth()[db_.name()];
    if (depth == 0) {
        ok_ = db_.transaction();
    } else {
        savepoint_ = QStringLiteral("kv_sp%1").arg(depth);
        ok_ = db_.exec(QStringLiteral("SAVEPOINT ") + savepoint_).has_value();
    }
    if (ok_) {
        ++transactionDepth()[db_.name()];
        settleQueue()[db_.name()].emplace_back();
    } else {
        error_ = db_.lastError();
    }
}

bool Transaction::isOpen(const Db &db)
{
    return transactionDepth().value(db.name()) > 0;
}

// The transaction levels that an AllOrNothing scope marks, innermost last.
static QHash<QString, std::vector<int>> &wholeLevels()
{
    static QHash<QString, std::vector<int>> levels;
    return levels;
}

AllOrNothing::AllOrNothing(const Db &db) : connection_(db.name())
{
    wholeLevels()[connection_].push_back(transactionDepth().value(connection_));
}

AllOrNothing::~AllOrNothing()
{
    auto it = wholeLevels().find(connection_);
    if (it == wholeLevels().end())
        return;
    if (!it->empty())
        it->pop_back();
    if (it->empty())
        wholeLevels().erase(it);
}

bool AllOrNothing::holds(const Db &db)
{
    const auto it = wholeLevels().constFind(db.name());
    if (it == wholeLevels().cend() || it->empty())
        return false;
    const int depth = transactionDepth().value(db.name());
    return depth > 0 && it->back() == depth;
}

void Transaction::whenSettled(const Db &db, std::function<void(bool)> settled)
{
    SettleLevels &levels = settleQueue()[db.name()];
    if (!isOpen(db) || levels.empty()) {
        settled(true);
        return;
    }
    levels.back().push_back(std::move(settled));
}

Transaction::~Transaction()
{
    if (ok_ && !done_)
        finish(false);
}

bool Transaction::finish(bool commit)
{
    done_ = true;
    SettleLevels &levels = settleQueue()[db_.name()];
    std::vector<std::function<void(bool)>> waiting;
    if (!levels.empty()) {
        waiting = std::move(levels.back());
        levels.pop_back();
    }
    bool ok = false;
    if (savepoint_.isEmpty()) {
        ok = commit ? db_.commit() : db_.rollback();
        if (commit && !ok)
            error_ = db_.lastError();
        // The level ends after its commit or rollback, so that neither runs on a new session.
        --transactionDepth()[db_.name()];
        for (auto &settled : waiting)
            settled(commit && ok);
        return ok;
    }
    if (!commit)
        db_.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint_);
    ok = db_.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_).has_value();
    if (commit && !ok)
        error_ = db_.lastError();
    --transactionDepth()[db_.name()];
    if (commit && ok && !levels.empty()) {
        // Kept for the outer transaction: settled when it ends.
        for (auto &settled : waiting)
            levels.back().push_back(std::move(settled));
    } else {
        for (auto &settled : waiting)
            settled(false);
    }
    return ok;
}

bool Transaction::commit()
{
    if (!ok_ || done_)
        return false;
    return finish(true);
}

RowSavepoint::RowSavepoint(const Db &db) : db_(db)
{
    if (db.isSqlite() || !Transaction::isOpen(db) || AllOrNothing::holds(db))
        return;
    RowSavepointState &st = rowSavepoints()[db.name()];
    if (st.wanted || st.open)
        return; // inside the savepoint of a row already
    st.wanted = true;
    active_ = true;
}

RowSavepoint::~RowSavepoint()
{
    if (active_)
        undo();
}

void RowSavepoint::keep()
{
    if (!active_)
        return;
    active_ = false;
    const auto it = rowSavepoints().find(db_.name());
    if (it == rowSavepoints().end())
        return;
    it->wanted = false;
    if (it->open) {
        it->open = false;
        it->releasePending = true; // sent with the next statement
    }
}

bool RowSavepoint::undo()
{
    if (!active_)
        return true;
    active_ = false;
    const auto it = rowSavepoints().find(db_.name());
    if (it == rowSavepoints().end())
        return true;
    it->wanted = false;
    if (!it->open)
        return true; // nothing was sent
    it->open = false;
    return db_.exec(QStringLiteral("ROLLBACK TO SAVEPOINT kv_row; RELEASE SAVEPOINT kv_row")).has_value();
}

GroupedWrites::GroupedWrites(const Db &db)
{
    WriteGroup *g = writeGroups().value(db.name());
    if (!g) {
        if (Transaction::isOpen(db))
            return; // the caller's transaction holds the writes
        g = new WriteGroup{db, nullptr, 1};
        writeGroups().insert(db.name(), g);
        ++openGroups;
        g->tx = std::make_unique<Transaction>(g->db);
        if (!g->tx->ok()) {
            writeGroups().remove(db.name());
            --openGroups;
            delete g;
            return;
        }
        // Committed once the work that wrote returns to the event loop.
        if (QCoreApplication::instance()) {
            const Db copy = db;
            QTimer::singleShot(0, DbEvents::instance(), [copy] { settle(copy); });
        }
    } else {
        ++g->joined;
    }
    connection_ = db.name();
}

GroupedWrites::~GroupedWrites()
{
    if (connection_.isEmpty())
        return;
    if (WriteGroup *g = writeGroups().value(connection_))
        --g->joined;
}

bool GroupedWrites::isOpen(const Db &db)
{
    return openGroups > 0 && writeGroups().contains(db.name());
}

bool GroupedWrites::settle(const Db &db, DbError *err)
{
    WriteGroup *g = openGroups > 0 ? writeGroups().take(db.name()) : nullptr;
    if (!g)
        return true;
    --openGroups;
    const bool ok = g->tx->commit();
    if (!ok && err)
        *err = g->tx->error();
    delete g;
    return ok;
}

namespace sql {

QString positional(const QString &text, QStringList *names)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Copy a quoted literal or identifier whole (a doubled quote stays inside).
            out += c;
            int j = i + 1;
            while (j < n) {
                out += text[j];
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) { out += text[j + 1]; j += 2; continue; }
                    break;
                }
                ++j;
            }
            i = j;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && text[i + 1] == QLatin1Char(':')) {
            out += QLatin1String("::");
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && (text[i + 1].isLetter() || text[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_')))
                ++j;
            names->append(text.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QString ident(const QString &name)
{
    // The schema creates every identifier in lower case on both databases.
    QString n = name.toLower();
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QStringList tables(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\b(?:from|join)\\s+\"?([A-Za-z_][A-Za-z0-9_]*)\"?"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

QString limit(int n) { return QStringLiteral(" LIMIT %1").arg(n); }

QString year(int kind, const QString &e)
{
    return kind == DbServer ? QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(e)
                            : QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(e);
}

QString month(int kind, const QString &e)
{
    return kind == DbServer ? QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(e)
                            : QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(e);
}

QString day(int kind, const QString &e)
{
    return kind == DbServer ? QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)").arg(e)
                            : QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)").arg(e);
}

QString dateOnly(int kind, const QString &e)
{
    return kind == DbServer ? QStringLiteral("CAST(DATE_TRUNC('day', %1) AS TIMESTAMP)").arg(e)
                            : QStringLiteral("(date(%1) || ' 00:00:00')").arg(e);
}

QString daysBetween(int kind, const QString &from, const QString &to)
{
    return kind == DbServer
        ? QStringLiteral("CAST(EXTRACT(EPOCH FROM (DATE_TRUNC('day', %2) - DATE_TRUNC('day', %1))) / 86400 AS INTEGER)").arg(from, to)
        : QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(from, to);
}

QString castText(int kind, const QString &e)
{
    Q_UNUSED(kind);
    return QStringLiteral("CAST(%1 AS TEXT)").arg(e);
}

QString castReal(int kind, const QString &e)
{
    return kind == DbServer ? QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(e) : QStringLiteral("CAST(%1 AS REAL)").arg(e);
}

QString likeLiteral(const QString &text)
{
    QString p;
    p.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            p += QLatin1Char('\\');
        p += c;
    }
    return p;
}

QString likeNoCase(int kind, const QString &expr, const QString &param)
{
    return QStringLiteral("%1 %2 :%3 ESCAPE '\\'").arg(expr, kind == DbServer ? QStringLiteral("ILIKE") : QStringLiteral("LIKE"), param);
}

} // namespace sql
} // namespace kv

#include "moc_db.cpp"
