#pragma once
// Connections to the business database and the small SQL helpers that every query uses.
//
// A Db is one named Qt SQL connection (QSqlDatabase) plus its kind (embedded SQLite or the
// PostgreSQL server). SQL text uses named parameters (":name"); exec() turns them into
// positional placeholders and binds every value, so no value is ever pasted into SQL.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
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
    bool isSet() const { return !message.isEmpty(); }
};

// A read that a dataset keeps open to fetch its rows as they are needed. Before anything
// else runs on the same connection, every pending read of that connection finishes (reads
// its remaining rows into memory), so the connection never holds an old snapshot while it
// writes or reads again, and a result never sees the connection's own later changes.
class PendingRead {
public:
    virtual ~PendingRead() = default;
    virtual void finishRead() = 0;
};
void registerPendingRead(const QString &connection, PendingRead *read);
void unregisterPendingRead(const QString &connection, PendingRead *read);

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

    bool isValid() const { return !name_.isEmpty(); }
    QString name() const { return name_; }
    int kind() const { return kind_; }
    bool isSqlite() const { return kind_ == 1; }
    bool isServer() const { return kind_ == 3; }
    // The Qt connection. Pending reads of this connection finish first.
    QSqlDatabase qdb() const;
    // True when a query's rows may be read in steps while other connections write: an
    // SQLite file in WAL mode, where an open read neither blocks nor is blocked by writers.
    bool allowsPartialReads() const { return kind_ == 1 && wal_; }
    QString location() const { return location_; } // file path or host:port/database
    void close();

    // Runs `sql` with its named parameters bound. Returns the active query, or nullopt
    // with `err` set (when err is null the error is kept in lastError()).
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

    // Converts a value to what the driver stores: dates and times become ISO text on
    // SQLite, booleans 0/1 on SQLite.
    QVariant toDb(const QVariant &v) const;

private:
    QString name_;
    int kind_ = 0;
    QString location_;
    bool wal_ = false;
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
};

namespace sql {
// Turns ":name" placeholders into "?" and returns the parameter names in order of appearance.
// Quoted strings, quoted identifiers and "::" are left alone.
QString positional(const QString &sql, QStringList *names);
// Quotes an identifier for both databases ("name", with inner quotes doubled).
QString ident(const QString &name);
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
