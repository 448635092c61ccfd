#pragma once
// Statements on the server through its client library. Db::exec prepares each kept statement
// once per session (PQprepare) and runs it with its values as parameters (PQexecPrepared):
// the server neither parses nor plans the text again, and no value is written into SQL.
// The result is handed to the caller as a QSqlQuery that reads it (`result`), with every
// value of the type that Qt's PostgreSQL driver gives for its column, and values go to the
// server as that driver sends them: booleans, numbers, NULLs, dates as timestamps, byte
// arrays as bytea, texts in UTF-8. A date and time goes as its wall time with its offset, so
// a timestamp column keeps the time that was given, in any time zone of the machine.
#include <QByteArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;
class QSqlDriver;
class QSqlResult;

namespace kv::pg {

// The values of a statement's parameters as the client library takes them. `types` are the
// server's types of the parameters (PQdescribePrepared), or empty when not known: a number
// with a fraction given for an integer is rounded as the server rounds it in an assignment.
class Params {
public:
    Params(const QVariantList &values, const std::vector<unsigned> &types = {});
    int count() const { return int(values_.size()); }
    const char *const *values() const { return values_.data(); }
    const int *lengths() const { return lengths_.data(); }
    const int *formats() const { return formats_.data(); }

private:
    std::vector<QByteArray> texts_;
    std::vector<const char *> values_;
    std::vector<int> lengths_, formats_;
};

// A value as the text of a parameter of the server's type `type` (0: not known); nullopt for
// NULL (as Qt's drivers: no value, or a null text, byte array, date or time). Byte arrays
// are their bytes (sent in binary format).
std::optional<QByteArray> paramText(const QVariant &v, unsigned type = 0);

// The type Qt's PostgreSQL driver gives a column of the server's type `oid`.
QMetaType::Type columnType(unsigned oid);

// Whether the results of a statement that `description` describes (PQdescribePrepared) are
// asked for in binary: they hold a byte array (as text it is twice its size, made and decoded
// on either side) and every column is of a type read from binary here; `textType` gives the
// type number of `citext` (texts that ignore letter case, a text in binary too), asked only
// when a column has a type that is not built in. The values read are the same in either format.
bool readsBinary(const pg_result *description, const std::function<unsigned()> &textType);
// A binary number, date or date and time (numeric, date, timestamp, timestamptz) as the text
// the server gives for it (a timestamptz in UTC, "+00"); empty for other types.
QByteArray binaryText(unsigned oid, const char *val, int len);
// A binary integer of 2, 4 or 8 bytes, and a binary double precision number.
qint64 binaryInteger(const char *val, int len);
double binaryDouble(const char *val);
// The value of row `row`, column `col` of `res`, as Qt's PostgreSQL driver gives it (from a
// text or a binary result).
QVariant value(const pg_result *res, int row, int col, QSql::NumericalPrecisionPolicy policy = QSql::LowPrecisionDouble);

// A query reading `res` (which it takes over) for the caller of Db::exec.
QSqlResult *result(const QSqlDriver *driver, pg_result *res);
// The rows of a query made by `result`, nullptr for any other query: a reader of every row
// (a dataset that reads its query whole) walks them through the client library.
const pg_result *rows(const QSqlQuery &q);

// The error of a statement that failed: the server's message with its SQLSTATE (the native
// error code), as Qt's driver reports it; `what` says which step failed.
QSqlError error(pg_conn *c, const pg_result *res, const char *what);

// Statement text with ":name" parameters as "$1", "$2" …, the names in order.
QByteArray numbered(const QString &sql, QStringList *names);

} // namespace kv::pg
