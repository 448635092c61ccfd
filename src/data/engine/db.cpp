#include "data/engine/db.h"

#include "data/engine/dbkind.h"
#include "data/engine/ownerfiles.h"
#include "data/engine/readers.h"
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
#include <QThread>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>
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

std::function<void(bool)> &reconnectNotice()
{
    static std::function<void(bool)> notice;
    return notice;
}

} // namespace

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
    return db;
}

std::optional<Db> Db::openServer(const QString &name, const ServerSettings &s, DbError *err)
{
    readers::closePool(name);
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
    readers::closePool(name_);
    {
        QSqlDatabase q = QSqlDatabase::database(name_, false);
        if (q.isOpen())
            q.close();
    }
    QSqlDatabase::removeDatabase(name_);
    states().remove(name_);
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
    // Inside a transaction a read must see what the transaction wrote.
    if (transactionDepth().value(name_) > 0 || connectionLost() || readsSessionTable(sql))
        return nullptr;
    QVariantMap stored;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        stored.insert(it.key(), toDb(it.value()));
    return readers::start(name_, sql, stored, firstRows);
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

std::optional<QSqlQuery> Db::exec(const QString &text, const QVariantMap &params, DbError *err) const
{
    auto fail = [&](const DbError &e) -> std::optional<QSqlQuery> {
        lastError_ = e;
        if (err)
            *err = e;
        return std::nullopt;
    };
    // No database stores a text with a NUL character in it (the server refuses it, SQLite
    // cuts the text there).
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it->typeId() == QMetaType::QString && it->toString().contains(QChar(0)))
            return fail({QStringLiteral("文字中含有不能保存的空字符（NUL），未保存。"), QStringLiteral("parameter :%1").arg(it.key()),
                         false, true});
    QStringList names;
    const QString positional = sql::positional(text, &names);
    static const QRegularExpression reading(QStringLiteral("^\\s*(select|with|show|set|pragma)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto reads = [&] { return reading.match(text).hasMatch(); };
    const bool inTransaction = transactionDepth().value(name_) > 0;
    for (int attempt = 0;; ++attempt) {
        if (kind_ == DbServer && !inTransaction && connectionLost()) {
            DbError lost;
            if (!(reads() ? tryReconnect() : reconnectForWrite(&lost)))
                return fail({connectionLostText(), QStringLiteral("no connection to the server"), true, true});
        }
        const QSqlDatabase connection = qdb();
        // Once the database has ended the transaction by itself, a statement would run (and
        // commit) on its own: the work that began the transaction must stop instead.
        if (inTransaction && ((kind_ == DbServer && connectionLost()) || !insideTransaction(connection, kind_)))
            return fail(transactionRolledBack());
        QSqlQuery q(connection);
        q.setForwardOnly(true);
        bool ok = false;
        bool prepared = true;
        if (names.isEmpty()) {
            // Statements without parameters run directly: the server cannot prepare DDL.
            ok = q.exec(text);
        } else if (!q.prepare(positional)) {
            prepared = false;
        } else {
            for (int i = 0; i < names.size(); ++i) {
                const QString &n = names[i];
                auto it = params.constFind(n);
                if (it == params.constEnd()) {
                    // Parameter names compare without regard to case, as in the rest of the SQL.
                    for (auto j = params.constBegin(); j != params.constEnd(); ++j)
                        if (j.key().compare(n, Qt::CaseInsensitive) == 0) { it = j; break; }
                }
                q.bindValue(i, it == params.constEnd() ? QVariant() : toDb(it.value()));
            }
            ok = q.exec();
        }
        if (ok) {
            lastError_ = {};
            if (text.contains(QLatin1String("temp"), Qt::CaseInsensitive))
                if (const auto m = tempTableRe().match(text); m.hasMatch())
                    if (auto st = states().find(name_); st != states().end())
                        st->sessionTables.insert(m.captured(1).toLower());
            return q;
        }
        const QSqlError e = q.lastError();
        // A read that met a server that went away runs once more on a new connection.
        if (attempt == 0 && kind_ == DbServer && !inTransaction && reads() && findLost() && tryReconnect())
            continue;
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
        row.insert(rec.fieldName(i).toLower(), q->value(i));
    return row;
}

bool Db::transaction() const
{
    // A transaction begins a save: a server found gone is asked again at once (and for a
    // moment), so that the first save after the server is back succeeds.
    for (int attempt = 0;; ++attempt) {
        if (kind_ == DbServer && connectionLost() && !reconnectForWrite(&lastError_))
            return false;
        QSqlDatabase d = QSqlDatabase::database(name_, false);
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
    QSqlDatabase d = QSqlDatabase::database(name_, false);
    if (d.commit()) {
        lastError_ = {};
        return true;
    }
    lastError_ = failure(QStringLiteral("数据库事务提交出错。"), d.lastError());
    return false;
}

bool Db::rollback() const
{
    QSqlDatabase d = QSqlDatabase::database(name_, false);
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
