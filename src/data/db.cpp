/*
 * Opens named SQLite or PostgreSQL connections and runs parameterised statements on them, with
 * nested transactions and helpers that spell SQL expressions for either database. Connections are
 * looked up by name, and pending reads, transaction depth and waiting callbacks sit in static
 * tables under the same name. Statements pass through exec(), which turns named parameters into
 * positional ones, converts the values and records the last error. Registered reads are finished
 * before their connection is used, reopened or closed.
 */
#include "data/db.h"

#include "data/dbkind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <vector>

namespace kv {

// The KORVALIS_HOME variable wins, then the program's own folder; the current directory serves
// only when no application object exists, because applicationDirPath() needs one.
QString installFolder()
{
    const QString env = qEnvironmentVariable("KORVALIS_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

static QHash<QString, QList<PendingRead *>> &pendingReads()
{
    static QHash<QString, QList<PendingRead *>> reads;
    return reads;
}

// The table keeps a raw pointer and takes no ownership, so a read has to unregister before it is
// destroyed, or settlePendingReads() would call a dead object.
void registerPendingRead(const QString &connection, PendingRead *read)
{
    pendingReads()[connection].append(read);
}

void unregisterPendingRead(const QString &connection, PendingRead *read)
{
    auto &reads = pendingReads();
    auto it = reads.find(connection);
    if (it == reads.end())
        return;
    it->removeAll(read);
    if (it->isEmpty())
        reads.erase(it);
}

// Lets every pending read of the connection finish before something else uses it.
static void settlePendingReads(const QString &connection)
{
    auto &reads = pendingReads();
    if (reads.isEmpty())
        return;
    auto it = reads.constFind(connection);
    if (it == reads.constEnd())
        return;
    const QList<PendingRead *> list = *it; // each one unregisters itself
    for (PendingRead *r : list)
        r->finishRead();
}

static DbError makeError(const QString &message, const QSqlError &e)
{
    QString cause = e.text().trimmed();
    if (cause.isEmpty())
        cause = e.nativeErrorCode();
    return DbError{message, cause};
}

// Replaces any connection already registered under this name. The file's folder is created if
// missing, and a failure after registration removes the name again.
std::optional<Db> Db::openSqlite(const QString &name, const QString &file, DbError *err)
{
    const QFileInfo fi(file);
    if (!QDir().mkpath(fi.absolutePath())) {
        if (err)
            *err = {QStringLiteral("无法创建数据库文件夹 %1。").arg(QDir::toNativeSeparators(fi.absolutePath())),
                    QStringLiteral("mkdir failed")};
        return std::nullopt;
    }
    if (fi.exists() && !fi.isReadable()) {
        if (err)
            *err = {QStringLiteral("无法打开数据库文件 %1：文件不可读。").arg(QDir::toNativeSeparators(file)),
                    QStringLiteral("permission denied")};
        return std::nullopt;
    }
    settlePendingReads(name);
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    q.setDatabaseName(fi.absoluteFilePath());
    q.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!q.open()) {
        if (err)
            *err = makeError(QStringLiteral("无法打开数据库文件 %1。").arg(QDir::toNativeSeparators(file)), q.lastError());
        // The handle has to let go of the connection first: removeDatabase() expects that no
        // QSqlDatabase object still refers to it.
        q = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return std::nullopt;
    }
    Db db;
    db.name_ = name;
    db.kind_ = DbEmbedded;
    db.location_ = fi.absoluteFilePath();
    // A file that is not a database fails here rather than at the first real query.
    DbError e;
    for (const char *pragma : {"PRAGMA foreign_keys=OFF", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        auto q = db.exec(QString::fromLatin1(pragma), {}, &e);
        // journal_mode answers with the mode in force (a file on a read-only medium keeps its own).
        if (q && q->isSelect() && q->next() && q->value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            db.wal_ = true;
        if (!q) {
            if (err)
                *err = {QStringLiteral("无法打开数据库文件 %1：%2").arg(QDir::toNativeSeparators(file),
                                                                    QStringLiteral("文件已损坏或不是数据库文件。")),
                        e.cause};
            db.close();
            return std::nullopt;
        }
    }
    return db;
}

std::optional<Db> Db::openServer(const QString &name, const ServerSettings &s, DbError *err)
{
    settlePendingReads(name);
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    q.setHostName(s.host);
    q.setPort(s.port);
    q.setDatabaseName(s.database);
    q.setUserName(s.user);
    q.setPassword(s.password);
    q.setConnectOptions(QStringLiteral("connect_timeout=10"));
    const QString where = QStringLiteral("%1:%2/%3").arg(s.host).arg(s.port).arg(s.database);
    if (!q.open()) {
        if (err) {
            DbError e = makeError(QStringLiteral("无法连接数据库服务器 %1。").arg(where), q.lastError());
            // The driver's text can quote the connection options; keep the password out of it.
            if (!s.password.isEmpty())
                e.cause.replace(s.password, QStringLiteral("***"));
            *err = e;
        }
        q = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return std::nullopt;
    }
    Db db;
    db.name_ = name;
    db.kind_ = DbServer;
    db.location_ = where;
    db.exec(QStringLiteral("SET client_min_messages TO warning"));
    return db;
}

// Returns nothing when the folder has no data.ini. A file that is present but incomplete still
// counts: missing keys take the defaults of ServerSettings or those given here.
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

// The mere presence of data.ini selects the server. A failed server connection is reported to the
// caller and does not fall back to the SQLite file.
std::optional<Db> Db::openBusiness(const QString &name, DbError *err)
{
    const QString folder = installFolder();
    if (auto s = readServerSettings(folder))
        return openServer(name, *s, err);
    return openSqlite(name, QDir(folder).filePath(QStringLiteral("dat/business.db")), err);
}

// Completes pending reads first, so the caller's statement does not overlap one; the false
// argument looks the connection up without opening it.
QSqlDatabase Db::qdb() const
{
    settlePendingReads(name_);
    return QSqlDatabase::database(name_, false);
}

void Db::close()
{
    if (name_.isEmpty())
        return;
    settlePendingReads(name_);
    {
        // The inner block ends the life of this handle before removeDatabase() runs, which expects
        // that none is left.
        QSqlDatabase q = QSqlDatabase::database(name_, false);
        if (q.isOpen())
            q.close();
    }
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
    kind_ = 0;
}

// Nulls pass through unchanged. SQLite has no date or boolean type, so dates are bound as
// formatted text and booleans as 1 or 0. A bare date becomes midnight for both databases:
// 2024-03-05 binds like 2024-03-05 00:00.
QVariant Db::toDb(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return v;
    if (kind_ == DbEmbedded) {
        switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().startOfDay().toString(QLatin1String(sql::kSqliteDateTimeFormat));
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QLatin1String(sql::kSqliteDateTimeFormat));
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

// Returns a query standing before its first row, or nothing on failure. Success clears lastError_
// but leaves err untouched, so test the returned value rather than err.
std::optional<QSqlQuery> Db::exec(const QString &text, const QVariantMap &params, DbError *err) const
{
    QSqlQuery q(qdb());
    q.setForwardOnly(true);
    QStringList names;
    // The names come back in placeholder order, repeats included, so index i below is both the
    // name's position and the bind position.
    const QString positional = sql::positional(text, &names);
    if (names.isEmpty()) {
        // Statements without parameters run directly: the server cannot prepare DDL.
        if (!q.exec(text)) {
            lastError_ = makeError(QStringLiteral("数据库操作出错。"), q.lastError());
            if (err)
                *err = lastError_;
            return std::nullopt;
        }
        lastError_ = {};
        return q;
    }
    if (!q.prepare(positional)) {
        lastError_ = makeError(QStringLiteral("数据库语句出错。"), q.lastError());
        if (err)
            *err = lastError_;
        return std::nullopt;
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString &n = names[i];
        auto it = params.constFind(n);
        if (it == params.constEnd()) {
            // Parameter names compare without regard to case, as in the rest of the SQL.
            for (auto j = params.constBegin(); j != params.constEnd(); ++j)
                if (j.key().compare(n, Qt::CaseInsensitive) == 0) { it = j; break; }
        }
        // A parameter missing from the map binds NULL instead of failing, so a misspelt key makes
        // a condition such as id=? match no row.
        q.bindValue(i, it == params.constEnd() ? QVariant() : toDb(it.value()));
    }
    if (!q.exec()) {
        lastError_ = makeError(QStringLiteral("数据库操作出错。"), q.lastError());
        if (err)
            *err = lastError_;
        return std::nullopt;
    }
    lastError_ = {};
    return q;
}

QVariant Db::scalar(const QString &text, const QVariantMap &params, DbError *err) const
{
    auto q = exec(text, params, err);
    if (q && q->next())
        return q->value(0);
    return {};
}

// A failure and an empty result both give nullopt; only err tells them apart. Keys are lower case,
// and if two columns share a name the later value wins.
std::optional<QVariantMap> Db::firstRow(const QString &text, const QVariantMap &params, DbError *err) const
{
    auto q = exec(text, params, err);
    if (!q || !q->next())
        return std::nullopt;
    QVariantMap row;
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        row.insert(rec.fieldName(i).toLower(), q->value(i));
    return row;
}

bool Db::transaction() const { return qdb().transaction(); }
bool Db::commit() const { return qdb().commit(); }
bool Db::rollback() const { return qdb().rollback(); }

// Open transactions per connection: an inner Transaction becomes a savepoint of the outer
// one, so a save can write other records inside its own transaction.
static QHash<QString, int> &transactionDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

// Work waiting for the outcome of the open transactions, one list per level.
using SettleLevels = std::vector<std::vector<std::function<void(bool)>>>;
static QHash<QString, SettleLevels> &settleQueue()
{
    static QHash<QString, SettleLevels> queue;
    return queue;
}

// The first Transaction on a connection begins a real one; a nested one sets a savepoint named
// after the depth it finds, so the second and third levels are kv_sp1 and kv_sp2. Levels must end
// in the reverse order of their creation.
Transaction::Transaction(const Db &db) : db_(db)
{
    int &depth = transactionDepth()[db_.name()];
    if (depth == 0) {
        ok_ = db_.transaction();
    } else {
        savepoint_ = QStringLiteral("kv_sp%1").arg(depth);
        ok_ = db_.exec(QStringLiteral("SAVEPOINT ") + savepoint_).has_value();
    }
    // Depth and callback level grow together and only on success; after a failed start commit()
    // returns false and the destructor does nothing.
    if (ok_) {
        ++depth;
        settleQueue()[db_.name()].emplace_back();
    }
}

bool Transaction::isOpen(const Db &db)
{
    return transactionDepth().value(db.name()) > 0;
}

// With no transaction open the callback runs at once with true. Otherwise it waits on the
// innermost level and receives true only if that level and every outer one commit.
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
    // Set before any work, so that a failed commit is not followed by a second finish() from the
    // destructor.
    done_ = true;
    int &depth = transactionDepth()[db_.name()];
    --depth;
    SettleLevels &levels = settleQueue()[db_.name()];
    std::vector<std::function<void(bool)>> waiting;
    if (!levels.empty()) {
        // The level is moved out and popped before any callback runs, so levels.back() is the
        // enclosing level when a savepoint hands its list on.
        waiting = std::move(levels.back());
        levels.pop_back();
    }
    bool ok = false;
    if (savepoint_.isEmpty()) {
        ok = commit ? db_.commit() : db_.rollback();
        for (auto &settled : waiting)
            settled(commit && ok);
        return ok;
    }
    if (!commit)
        db_.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint_);
    // Rolling back to a savepoint leaves it in place, so RELEASE is needed in both cases to remove
    // it.
    ok = db_.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_).has_value();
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

namespace sql {

// Turns each :name into ? and appends the name once per occurrence; names must not be null. For
// example, a=:id or b=:id or c='x:y' becomes a=? or b=? or c='x:y' with the names id, id. A colon
// before a digit is left alone.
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
        // A PostgreSQL cast such as x::text keeps both colons; consuming them together stops the
        // second from being read as the start of a parameter.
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

// Cuts the time but keeps a date-time form: 2024-03-05 14:30:00 becomes 2024-03-05 00:00:00, a
// timestamp on the server and text in SQLite.
QString dateOnly(int kind, const QString &e)
{
    return kind == DbServer ? QStringLiteral("CAST(DATE_TRUNC('day', %1) AS TIMESTAMP)").arg(e)
                            : QStringLiteral("(date(%1) || ' 00:00:00')").arg(e);
}

// Counts calendar days, not spans of 24 hours, and is negative when the second date is earlier.
// From 2024-01-30 23:00 to 2024-02-01 01:00 both sides are cut to midnight first, giving 2.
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

// Escapes the wildcards and the backslash itself so the text matches literally: 50%_a becomes
// 50\%\_a. The pattern then needs the ESCAPE clause that likeNoCase() writes.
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

// The param argument is a parameter name without its colon, to be bound through exec(). ILIKE
// ignores case on the server; SQLite's LIKE does so by default for ASCII letters only.
QString likeNoCase(int kind, const QString &expr, const QString &param)
{
    return QStringLiteral("%1 %2 :%3 ESCAPE '\\'").arg(expr, kind == DbServer ? QStringLiteral("ILIKE") : QStringLiteral("LIKE"), param);
}

} // namespace sql
} // namespace kv
