#pragma once
// Statements on an SQLite file through its C library. Db::exec prepares each kept statement
// once per connection and runs it again with new values; the result is handed to the caller
// as a QSqlQuery that steps the statement itself. It reads like a query of Qt's SQLite
// driver: each value by its storage class (integer as qlonglong, real as double, text as
// QString, blob as QByteArray, NULL as a null QString), the record's field types from the
// declared column types, or from the first row where a column has none, errors with the same
// texts, types and native codes, and values bound as that driver binds them. What it saves
// is the driver's work at every run: the record built again, each row copied into a cache.
// (A record's fields carry no SQL type code, which nothing here reads.)
#include <QMetaType>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class QSqlDriver;

namespace kv::lite {

// A statement prepared on a connection. It is finalized when its last holder lets it go, or
// when the connection closes (`finalizeAll`), whichever comes first: a query still held then
// reads no more rows.
class Statement {
public:
    // Prepares `text` (one statement; placeholders "?"). Null with `error` set on failure.
    static std::shared_ptr<Statement> prepare(sqlite3 *db, const QString &connection, const QString &text,
                                              QSqlError *error);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *handle() const { return st_; }
    const QString &text() const { return text_; }
    // A caller holds a query that reads it: a second run meanwhile needs a statement of its own.
    bool leased = false;
    // The record of the last run, kept for the next runs whose columns type alike: the same
    // storage classes in the first row of the columns that declare no type, and the statement
    // not prepared again since (a schema change can change its columns).
    struct Record {
        QSqlRecord record;
        std::vector<int> undeclared;     // columns typed by their first value
        std::vector<signed char> classes; // ...and the storage classes that typed them
        int prepared = -1;
    } lastRecord;

private:
    Statement(sqlite3_stmt *st, const QString &connection, const QString &text);
    friend void finalizeAll(const QString &connection);
    sqlite3_stmt *st_;
    QString connection_;
    QString text_;
};

// Finalizes every statement of a connection, before it closes.
void finalizeAll(const QString &connection);

// Runs `st` with `values` bound in the order of its placeholders. On success the query is
// positioned before its first row, which has been stepped already (as Qt's driver does); the
// statement is reset when the caller lets the query go. On failure, `error` says why.
std::optional<QSqlQuery> run(const QSqlDriver *driver, std::shared_ptr<Statement> st, QVariantList values,
                             QSqlError *error);

// The type of a result's column as Qt's SQLite driver gives it: by its declared type, or
// where it has none by the storage class of its value in the first row (-1: no row).
QMetaType::Type columnType(const QString &declared, int storageClass);

// The statement a query of SQLite steps (of ours or of Qt's driver), or null.
sqlite3_stmt *statementOf(const QSqlQuery &q);

// What a query of ours gives as its handle.
struct StatementHandle {
    sqlite3_stmt *st = nullptr;
};

} // namespace kv::lite

Q_DECLARE_METATYPE(kv::lite::StatementHandle)
