#pragma once
// Connections to the business database and the small SQL helpers that every query uses.
//
// A Db is one named Qt SQL connection (QSqlDatabase) plus its kind (embedded SQLite or the
// PostgreSQL server). SQL text uses named parameters (":name"); exec() turns them into
// positional placeholders and binds every value, so no value is ever pasted into SQL.
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

// Where the program's files live: the executable's folder unless KORVALIS_HOME names another.
QString installFolder();

// Connection settings for the server database, read from <install>/data.ini:
//   [database] host=… port=… database=… user=… password=…
struct ServerSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database;
    QString user;
    QString password; // never shown or logged
};

// A failed operation: a message in the system's language for the user, and the
// technical cause (driver text) for the detail box.
struct DbError {
    QString message;
    QString cause;
    bool connectionLost = false; // the server could not be reached (see Db::connectionLost)
    bool explained = false;      // the message says what to do (a value refused, a read-only
                                 // file, the server gone): shown as it is by every save
    bool conflict = false;       // a row that another user changed or deleted since it was read
    bool diskFull = false;       // the disk (or the server's disk) is full, or the file cannot be written
    bool rolledBack = false;     // the database ended the open transaction by itself
    bool readOnly = false;       // the database file is read-only
    bool isSet() const { return !message.isEmpty(); }
    // True when no later write of the same work can succeed either: the disk is full, the
    // transaction is gone, the server is away or the file is read-only. Work that writes many
    // rows stops at such a failure instead of trying the next row.
    bool stopsWork() const { return diskFull || rolledBack || connectionLost || readOnly; }
};

// The message of an operation that failed because the server went away.
QString connectionLostText();
// The messages of a full disk and of a transaction that the database rolled back by itself.
QString diskFullText();
QString transactionRolledBackText();
// The error of work that finds its transaction ended by the database (rolledBack set).
DbError transactionRolledBack();

// A read that a dataset keeps open to fetch its rows as they are needed (readers.h): asked
// to finish, it reads its remaining rows into memory and lets its read connection go.
class PendingRead {
public:
    virtual ~PendingRead() = default;
    virtual void finishRead() = 0;
};
class RowReader;

// Tells who listens that a connection to the server was made again after it had been lost.
// Sent after the action that reconnected has finished (queued), so listeners may reload.
class DbEvents : public QObject {
    Q_OBJECT
public:
    static DbEvents *instance();
signals:
    void reconnected(const QString &connection);
};

class Db {
public:
    Db() = default;
    // Opens (creating the file's folder if needed) the SQLite file `file` as connection `name`.
    static std::optional<Db> openSqlite(const QString &name, const QString &file, DbError *err);
    // Opens the PostgreSQL database named by `s` as connection `name`.
    static std::optional<Db> openServer(const QString &name, const ServerSettings &s, DbError *err);
    // Opens the installation's business database: the server of <install>/data.ini when that
    // file exists, else <install>/dat/business.db.
    static std::optional<Db> openBusiness(const QString &name, DbError *err);
    // Reads <folder>/data.ini; nullopt when the file does not exist.
    static std::optional<ServerSettings> readServerSettings(const QString &folder);
    // Writes <folder>/data.ini for its owner only (it holds the server's password).
    static bool writeServerSettings(const QString &folder, const ServerSettings &s);

    bool isValid() const { return !name_.isEmpty(); }
    QString name() const { return name_; }
    int kind() const { return kind_; }
    bool isSqlite() const { return kind_ == 1; }
    bool isServer() const { return kind_ == 3; }
    // The Qt connection. A server connection that was lost is made again first, when no
    // transaction is open on it.
    QSqlDatabase qdb() const;
    // True when a query's rows may be read in steps on a read connection of their own (an
    // SQLite file in WAL mode, or the server), where an open read neither blocks nor is
    // blocked by writers and keeps the snapshot of its start.
    bool allowsPartialReads() const { return (kind_ == 1 && wal_) || kind_ == 3; }
    // An SQLite file opened for reading only (a read-only medium or folder): writes fail
    // with a message that says so.
    bool isReadOnly() const { return readOnly_; }
    QString location() const { return location_; } // file path or host:port/database
    // Closes the connection; reads still open on its read connections are read to their
    // end first, so the datasets keep their rows.
    void close();

    // Starts `sql` on a read connection of this database (readers.h), for a dataset that
    // reads its rows as they are needed. nullptr when it should run on this connection
    // itself: partial reads not possible here, a transaction open (its own changes must be
    // seen), a table of this session (scratch tables) read, or the query cannot start there.
    // `firstRows` is what the reader asks for at once (the server's first batch).
    std::unique_ptr<RowReader> readApart(const QString &sql, const QVariantMap &params, int firstRows = 256) const;
    // True when `sql` reads a table that exists only in this session.
    bool readsSessionTable(const QString &sql) const;

    // Server connections: true after the server was found gone and before it is back.
    // The next use of the connection outside a transaction connects again by itself.
    bool connectionLost() const;
    // Connects again now; true when the connection works.
    bool reconnect(DbError *err = nullptr) const;
    // Connects again before a write when the server was found gone: at once, and while the
    // server does not answer, again for a short while (`waitMs`), telling the wait notice.
    bool reconnectForWrite(DbError *err = nullptr, int waitMs = 3000) const;
    // Told when a write waits for the server to come back (true) and when the wait ends
    // (false); the windows show it. One notice for the process.
    static void setReconnectNotice(std::function<void(bool waiting)> notice);

    // True while the transaction begun on this connection is still open in the database.
    // SQLite rolls the whole transaction back by itself when the disk is full or a write
    // fails, and statements after that would each commit on their own; the server aborts a
    // transaction at an error outside a savepoint. False outside a transaction.
    bool transactionAlive() const;

    // Runs `sql` with its named parameters bound. Returns the active query, or nullopt
    // with `err` set (when err is null the error is kept in lastError()). Statements are
    // prepared once per connection and text and kept prepared (the most recent few hundred):
    // the same text run again only binds its values. A statement without parameters that is
    // no query or data change (DDL, PRAGMA, SET) runs directly and forgets what was prepared
    // when it changes the schema.
    std::optional<QSqlQuery> exec(const QString &sql, const QVariantMap &params = {},
                                  DbError *err = nullptr) const;
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantMap &params = {}, DbError *err = nullptr) const;
    // The first row, column names in lower case; nullopt when there is none or the query fails.
    std::optional<QVariantMap> firstRow(const QString &sql, const QVariantMap &params = {},
                                        DbError *err = nullptr) const;
    bool transaction() const;
    bool commit() const;
    bool rollback() const;
    DbError lastError() const { return lastError_; }
    // The error of a failed statement run outside exec() (a prepared query of a batch): a
    // lost server connection, a read-only file, a full disk and a rolled-back transaction
    // say so.
    DbError failure(const QString &message, const class QSqlError &e) const;

    // Statements as this connection ran them, for benchmarks that run the same statements
    // through the database's own library: the text with "?" placeholders (transaction
    // control as BEGIN, COMMIT, ROLLBACK) and the values bound, in the form sent.
    struct Statement {
        QString text;
        QVariantList values;
        int rows = -1; // a read apart: the rows it read (-1: a statement run on the connection)
    };
    // Starts keeping the statements of this connection and of the reads it starts apart,
    // dropping any kept before.
    void recordStatements() const;
    // The statements kept since recordStatements(); stops keeping them.
    std::vector<Statement> recordedStatements() const;

    // What a dataset that read rows of `table` needs to know that they still hold what it read
    // (SQLite, which keeps no row version): the changes this connection made to the table and
    // the commits of other connections to the file. While the mark is the same nothing but
    // the reader wrote the table. nullopt where the connection cannot tell (the server).
    struct ChangeMark {
        qint64 otherCommits = 0;
        quint64 tableWrites = 0;
        bool operator==(const ChangeMark &o) const { return otherCommits == o.otherCommits && tableWrites == o.tableWrites; }
    };
    std::optional<ChangeMark> changeMark(const QString &table) const;

    // Converts a value to what the driver stores: dates and times become ISO text on
    // SQLite, booleans 0/1 on SQLite.
    QVariant toDb(const QVariant &v) const;

private:
    bool findLost() const; // true when the server connection is broken (and notes it)
    bool tryReconnect() const;
    bool connectNow() const;

    QString name_;
    int kind_ = 0;
    QString location_;
    bool wal_ = false;
    bool readOnly_ = false;
    mutable DbError lastError_;
};

// A transaction that rolls back unless commit() is called. Opened while another
// Transaction of the same connection is open, it is a savepoint inside that one: its commit
// keeps its work for the outer transaction, its rollback undoes only its own work.
class Transaction {
public:
    explicit Transaction(const Db &db);
    ~Transaction();
    bool ok() const { return ok_; }
    bool commit();
    // Why the transaction could not begin or commit.
    DbError error() const { return error_; }

    // True while a Transaction of `db` is open.
    static bool isOpen(const Db &db);
    // Runs `settled` once the work done so far in the innermost open transaction of `db` is
    // settled: with true when the outermost transaction commits, with false as soon as that
    // work is rolled back (its savepoint or the whole transaction). Without an open
    // transaction it runs at once with true.
    static void whenSettled(const Db &db, std::function<void(bool committed)> settled);

private:
    bool finish(bool commit);
    const Db &db_;
    QString savepoint_;
    bool ok_ = false;
    bool done_ = false;
    DbError error_;
};

// Writes that a dataset makes one at a time outside any transaction of its caller (the lines
// of an editor, posted as the user or the code moves from line to line) can share one
// transaction: the first write opens it and the next ones join it; it commits when control is
// back in the event loop, or before anything else uses the connection (a statement, a
// transaction, a read apart, closing). Should that commit fail, each dataset puts back what it
// wrote in it as pending, as for any transaction that rolls back.
//
//   { GroupedWrites joined(db); …write the row… }   // the row belongs to the open group
class GroupedWrites {
public:
    // Joins the open group, or opens one when the connection has no transaction open; inside
    // a transaction of the caller the writes are that transaction's.
    explicit GroupedWrites(const Db &db);
    ~GroupedWrites();
    GroupedWrites(const GroupedWrites &) = delete;
    GroupedWrites &operator=(const GroupedWrites &) = delete;
    // Commits the open group of `db` now; true when there was none or it committed.
    static bool settle(const Db &db, DbError *err = nullptr);
    static bool isOpen(const Db &db);

private:
    QString connection_;
};

namespace sql {
// Turns ":name" placeholders into "?" and returns the parameter names in order of appearance.
// Quoted strings, quoted identifiers and "::" are left alone.
QString positional(const QString &sql, QStringList *names);
// Quotes an identifier for both databases ("name", with inner quotes doubled).
QString ident(const QString &name);
// The tables named after FROM and JOIN, in order.
QStringList tables(const QString &sql);
// Dialect pieces for the few places where SQLite and PostgreSQL differ.
QString limit(int n);                               // " LIMIT n"
QString year(int kind, const QString &expr);        // integer year of a date expression
QString month(int kind, const QString &expr);       // integer month
QString day(int kind, const QString &expr);         // integer day of month
QString dateOnly(int kind, const QString &expr);    // the date part, comparable with a bound date
QString daysBetween(int kind, const QString &from, const QString &to); // to - from in whole days
QString castText(int kind, const QString &expr);
QString castReal(int kind, const QString &expr);
// A text with LIKE's wildcards (% and _) and the escape character (\) taken literally, for
// patterns used with ESCAPE '\'.
QString likeLiteral(const QString &text);
// "expr LIKE :param ESCAPE '\'" without regard to letter case: ILIKE on PostgreSQL; SQLite's
// LIKE already ignores the case of ASCII letters (letters beyond ASCII compare with their case).
QString likeNoCase(int kind, const QString &expr, const QString &param);
// Text format of datetimes stored in SQLite ("yyyy-MM-dd HH:mm:ss").
inline constexpr const char *kSqliteDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
} // namespace sql

} // namespace kv
