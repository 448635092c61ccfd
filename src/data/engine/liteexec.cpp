/*
 * Runs prepared SQLite statements as Qt queries without Qt's own SQLite result class. A text is
 * compiled into a shared statement, run() gives it to a Result, and that Result binds the values,
 * takes the first step at once and reads later rows as they are asked for, through QSqlQuery or
 * through forEachRow(). A registry knows the statements of each connection, so that they can be
 * finalized before it closes. The shared objects outlive that with a null handle, which is why the
 * reading code asks for the handle again and checks it.
 */
#include "data/engine/liteexec.h"
#include "data/engine/rowcells.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <QUuid>
#include <sqlite3.h>
#include <vector>

namespace kv::lite {

namespace {

// The statements alive on each connection, to finalize when it closes.
struct Registry {
    // Guards byConnection while statements are made, destroyed or finalized together with their
    // connection.
    QMutex lock;
    QHash<QString, QSet<Statement *>> byConnection;
};
Registry &registry()
{
    static auto *r = new Registry; // statements held at exit are never finalized after it
    return *r;
}

QString sqliteMessage(sqlite3 *db) { return QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(db))); }

// Reads the connection's current message, so it has to run before another SQLite call on `db`
// replaces it; callers build the error first and reset or finalize afterwards.
QSqlError makeError(sqlite3 *db, const char *what, QSqlError::ErrorType type, int code)
{
    return QSqlError(QString::fromLatin1(what), sqliteMessage(db), type, QString::number(code));
}

// A value that binds as NULL: besides an empty variant, a null text, byte array, date or time.
bool bindsNull(const QVariant &v)
{
    if (v.isNull())
        return true;
    // In Qt 6 a variant that holds a null QString is not null itself, so the held value is asked.
    // An empty text that is not null still binds as an empty text.
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        // An invalid datetime would format as an empty text, so it is stored as NULL instead.
        return !static_cast<const QDateTime *>(v.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(v.constData())->isValid();
    case QMetaType::QUuid:
        return static_cast<const QUuid *>(v.constData())->isNull();
    default:
        return false;
    }
}

int bindText(sqlite3_stmt *st, int i, const QString &s)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, because callers pass temporaries that are gone
    // once the bind returns. The length is in bytes: three characters give 6.
    return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// Binds one value; texts and byte arrays stay in the result's list while the statement runs.
int bind(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (bindsNull(v))
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const auto *b = static_cast<const QByteArray *>(v.constData());
        // SQLITE_STATIC makes no copy: SQLite reads the buffer of the value itself, which must
        // stay unchanged until the binding is cleared in ~Result().
        return sqlite3_bind_blob(st, i, b->constData(), int(b->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(st, i, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::UInt:
    // An unsigned int may exceed the range of int (3000000000, for example), so it is bound with
    // 64 bits.
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::QDateTime:
        return bindText(st, i, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(st, i, v.toTime().toString(u"hh:mm:ss.zzz"));
    case QMetaType::QString: {
        const auto *s = static_cast<const QString *>(v.constData());
        return sqlite3_bind_text16(st, i, s->unicode(), int(s->size() * sizeof(QChar)), SQLITE_STATIC);
    }
    default:
        // Types without a case of their own go in as text; a QDate becomes its ISO form, such as
        // 2024-03-01.
        return bindText(st, i, v.toString());
    }
}

// A query's result: the statement's rows read as they are stepped.
class Result final : public QSqlResult {
public:
    Result(const QSqlDriver *driver, std::shared_ptr<Statement> st, QVariantList values)
        : QSqlResult(driver), st_(std::move(st)), values_(std::move(values))
    {
        setForwardOnly(true);
        setQuery(st_->text());
    }
    ~Result() override
    {
        // The handle is null when the connection was closed while this query was still alive;
        // there is nothing left to reset then.
        if (sqlite3_stmt *s = stmt()) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s); // no pointer into values_ outlives them
        }
        // Ends the lease that run() began; from here on no Result uses the statement.
        st_->leased = false;
    }

    bool start(QSqlError *error)
    {
        sqlite3_stmt *s = stmt();
        sqlite3 *db = sqlite3_db_handle(s);
        // SQLite refuses to bind to a statement that was stepped and not reset since.
        sqlite3_reset(s);
        const int expected = sqlite3_bind_parameter_count(s);
        // SQLite would take a placeholder without a value as NULL and say nothing, so a wrong
        // count is refused before anything runs.
        if (expected != int(values_.size())) {
            *error = QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError);
            return false;
        }
        for (int i = 0; i < expected; ++i)
            if (const int rc = bind(s, i + 1, values_[i]); rc != SQLITE_OK) {
                *error = makeError(db, "Unable to bind parameters", QSqlError::StatementError, rc);
                return false;
            }
        // The first step is taken here: a data change has been carried out when start() returns,
        // and a query already holds its first row, which fetchFirst() or walk() hands out without
        // stepping again.
        if (!stepRow(true)) {
            *error = lastError();
            return false;
        }
        // A statement with no result columns, such as a plain INSERT, is not a select.
        setSelect(sqlite3_column_count(s) > 0);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        return true;
    }

    // Walks the rows not read yet (see kv::forEachRow); the query is after its last row then.
    bool walk(const std::function<void(const RowCells &)> &visit, QString *error)
    {
        // Shows the statement's current row without copying it. Its cells hold only until the next
        // step, so a visitor must copy any text it wants to keep.
        class Current final : public RowCells {
        public:
            explicit Current(Result &r) : r_(r) {}
            int count() const override { return sqlite3_column_count(r_.stmt()); }
            Cell cell(int col) const override { return r_.cellAt(col); }
            QVariant value(int col) const override { return r_.data(col); }

        private:
            Result &r_;
        };
        if (at() == QSql::AfterLastRow)
            return true;
        const Current current(*this);
        // Before the first row, the row loaded by start() has not been handed out yet and is
        // visited as it is. Otherwise the caller has already seen the current row through next(),
        // so the walk steps past it first.
        bool onRow = at() == QSql::BeforeFirstRow ? row_ : row_ && stepRow(false);
        while (onRow) {
            visit(current);
            onRow = stepRow(false);
        }
        // stepRow() returns false both at the end and on a failure; only the last error tells them
        // apart.
        if (lastError().isValid()) {
            if (error)
                *error = lastError().text();
            return false;
        }
        setAt(QSql::AfterLastRow);
        return true;
    }

protected:
    QVariant data(int i) override
    {
        sqlite3_stmt *s = stmt();
        if (!s || !row_ || i < 0 || i >= sqlite3_column_count(s))
            return QVariant();
        // What remains after this is a blob, or a real that the precision policy wants as an
        // integer, where 2.9 is read as 2.
        if (const Cell c = cellAt(i); c.kind != Cell::Other)
            return cellVariant(c);
        switch (sqlite3_column_type(s, i)) {
        case SQLITE_FLOAT:
            // Read as an integer by the query's precision policy.
            if (numericalPrecisionPolicy() == QSql::LowPrecisionInt32)
                return QVariant(sqlite3_column_int(s, i));
            return QVariant(qlonglong(sqlite3_column_int64(s, i)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i)));
        default:
            return QVariant();
        }
    }
    bool isNull(int i) override
    {
        sqlite3_stmt *s = stmt();
        return !s || !row_ || sqlite3_column_type(s, i) == SQLITE_NULL;
    }
    // A result belongs to one prepared statement, so it cannot take another text; run() starts
    // each new execution.
    bool reset(const QString &) override { return false; }
    bool fetchFirst() override
    {
        if (at() != QSql::BeforeFirstRow)
            return false;
        if (!row_)
            return false;
        // Only the position moves, since start() has already stepped to this row.
        setAt(0);
        return true;
    }
    bool fetchNext() override
    {
        if (at() == QSql::BeforeFirstRow)
            return fetchFirst();
        // row_ is checked before stepping because stepping a finished statement would run it again
        // from its beginning.
        if (!row_ || !stepRow(false))
            return false;
        setAt(at() + 1);
        return true;
    }
    bool fetch(int i) override
    {
        if (i < at() || i < 0)
            return false; // forward only
        // From row 2, fetch(5) steps three times; fetching the current row again steps not at all.
        while (at() < i)
            if (!fetchNext())
                return false;
        return true;
    }
    bool fetchPrevious() override { return false; }
    bool fetchLast() override { return false; } // a forward-only read has no way back to its last row
    // SQLite does not know the number of rows before all of them have been stepped through.
    int size() override { return -1; }
    int numRowsAffected() override
    {
        sqlite3_stmt *s = stmt();
        // This is the count of the connection's latest insert, update or delete, so it must be
        // read before another write runs there.
        return s ? sqlite3_changes(sqlite3_db_handle(s)) : -1;
    }
    QVariant lastInsertId() const override
    {
        sqlite3_stmt *s = stmt();
        // The id is the connection's latest, not this statement's own; 0 means that nothing was
        // inserted on it yet and gives an invalid variant.
        if (isActive() && s)
            if (const qint64 id = sqlite3_last_insert_rowid(sqlite3_db_handle(s)))
                return id;
        return QVariant();
    }
    QSqlRecord record() const override
    {
        QSqlRecord rec;
        sqlite3_stmt *s = stmt();
        if (!s || !isSelect())
            return rec;
        // The storage class of column `i` in the first row, or -1 when the run had no rows.
        auto storedIn = [&](int i) { return i < int(firstTypes_.size()) ? int(firstTypes_[size_t(i)]) : -1; };
        // A schema change prepares the statement again, maybe with other columns.
        const int prepared = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
        Statement::Record &last = st_->lastRecord;
        if (last.prepared == prepared) {
            bool alike = true;
            // Only columns without a declared type can change type between runs. If a SUM gave an
            // integer first and now gives a real, the kept record no longer fits and is made
            // again; declared columns need no check.
            for (size_t k = 0; alike && k < last.undeclared.size(); ++k)
                alike = storedIn(last.undeclared[k]) == last.classes[k];
            if (alike)
                return last.record;
        }
        Statement::Record made;
        made.prepared = prepared;
        const int n = sqlite3_column_count(s);
        for (int i = 0; i < n; ++i) {
            const QString name = QString(reinterpret_cast<const QChar *>(sqlite3_column_name16(s, i))).remove(QLatin1Char('"'));
            // For an expression SQLite returns a null pointer, which becomes an empty text here;
            // its type then comes from the first row.
            const QString declared = QString(reinterpret_cast<const QChar *>(sqlite3_column_decltype16(s, i)));
            const int stored = storedIn(i);
            if (declared.isEmpty()) {
                made.undeclared.push_back(i);
                made.classes.push_back(static_cast<signed char>(stored));
            }
            const QMetaType::Type type = columnType(declared, stored);
            const QString table = QString(reinterpret_cast<const QChar *>(sqlite3_column_table_name16(s, i)));
            rec.append(QSqlField(name, QMetaType(type), table));
        }
        made.record = rec;
        last = std::move(made);
        return rec;
    }
    QVariant handle() const override { return QVariant::fromValue(StatementHandle{stmt()}); }
    void detachFromResultSet() override
    {
        // QSqlQuery::finish() gets here: the reset ends the statement's read, while the bindings
        // stay until the result is destroyed.
        if (sqlite3_stmt *s = stmt())
            sqlite3_reset(s);
        row_ = false;
    }

private:
    // Asked for anew in each method instead of being kept as a member, because finalizeAll() may
    // set it to null between two calls.
    sqlite3_stmt *stmt() const { return st_->handle(); }

    // Column `i` of the current row as its storage class gives it: an integer as qlonglong, a
    // real as double (unless the precision policy asks for an integer), a text as its UTF-8
    // (decoded once when made a QString: the UTF-16 form would be made by the library first,
    // in a buffer of its own, and copied), NULL as a null text; a blob is `Other`.
    Cell cellAt(int i) const
    {
        sqlite3_stmt *s = stmt();
        Cell c;
        switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            c.kind = Cell::Integer;
            c.type = QMetaType::LongLong;
            c.integer = sqlite3_column_int64(s, i);
            break;
        case SQLITE_FLOAT:
            if (numericalPrecisionPolicy() == QSql::LowPrecisionInt32 || numericalPrecisionPolicy() == QSql::LowPrecisionInt64) {
                c.kind = Cell::Other;
                break;
            }
            c.kind = Cell::Real;
            c.type = QMetaType::Double;
            c.real = sqlite3_column_double(s, i);
            break;
        case SQLITE_BLOB:
            c.kind = Cell::Other;
            c.type = QMetaType::QByteArray;
            break;
        case SQLITE_NULL:
            c.type = QMetaType::QString;
            break;
        default: {
            // The text is fetched before its length, so that sqlite3_column_bytes() counts the
            // bytes of the UTF-8 form. The view points into SQLite's memory and ends with the next
            // step or reset.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
            c.kind = Cell::Text;
            c.type = QMetaType::QString;
            c.text = QByteArrayView(text, sqlite3_column_bytes(s, i));
        }
        }
        return c;
    }

    // Steps to the next row; false at the end or on an error (set as the last error).
    bool stepRow(bool first)
    {
        sqlite3_stmt *s = stmt();
        if (!s) {
            setLastError(QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("the connection is closed"),
                                   QSqlError::ConnectionError));
            row_ = false;
            return false;
        }
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            row_ = true;
            // Kept from the first row only, for record(), so the field types stay the same while
            // the later rows are read.
            if (first) {
                const int n = sqlite3_column_count(s);
                firstTypes_.resize(size_t(n));
                for (int i = 0; i < n; ++i)
                    firstTypes_[size_t(i)] = static_cast<signed char>(sqlite3_column_type(s, i));
            }
            return true;
        }
        row_ = false;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(s); // ends its read (and lets the log be checkpointed)
            return first;     // a run without rows has started well
        }
        sqlite3 *db = sqlite3_db_handle(s);
        // The low byte of an extended code is its basic code: a unique violation, 2067, gives 19,
        // SQLITE_CONSTRAINT.
        if ((rc & 0xff) == SQLITE_ERROR || (rc & 0xff) == SQLITE_CONSTRAINT)
            rc = sqlite3_reset(s); // the specific code of a generic error
        setLastError(makeError(db, "Unable to fetch row", QSqlError::ConnectionError, rc));
        sqlite3_reset(s);
        setAt(QSql::AfterLastRow);
        return false;
    }

    std::shared_ptr<Statement> st_;
    // Texts and byte arrays are bound by pointer into these values, so the list must not change
    // after start().
    QVariantList values_;
    std::vector<signed char> firstTypes_; // the storage classes of the first row (none: no rows)
    bool row_ = false;                    // positioned on a row of the statement
};

} // namespace

QMetaType::Type columnType(const QString &declared, int storageClass)
{
    if (declared.isEmpty()) {
        // A NULL in the first row, or no row at all, leaves the type unknown.
        switch (storageClass) {
        case SQLITE_INTEGER:
            return QMetaType::Int;
        case SQLITE_FLOAT:
            return QMetaType::Double;
        case SQLITE_BLOB:
            return QMetaType::QByteArray;
        case SQLITE_TEXT:
            return QMetaType::QString;
        default:
            return QMetaType::UnknownType;
        }
    }
    // Names are compared whole, except that numeric may carry a size: NUMERIC(10,2) gives Double,
    // while varchar(20) falls through to QString. This types the record's fields only; data() goes
    // by how each value is stored.
    const QString t = declared.toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return QMetaType::Int;
    if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real")
        || t.startsWith(QLatin1String("numeric")))
        return QMetaType::Double;
    if (t == QLatin1String("blob"))
        return QMetaType::QByteArray;
    if (t == QLatin1String("boolean") || t == QLatin1String("bool"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

Statement::Statement(sqlite3_stmt *st, const QString &connection, const QString &text)
    : st_(st), connection_(connection), text_(text)
{
    // Registered by address, so finalizeAll() can reach the statement whoever owns it.
    Registry &r = registry();
    QMutexLocker held(&r.lock);
    r.byConnection[connection_].insert(this);
}

Statement::~Statement()
{
    Registry &r = registry();
    QMutexLocker held(&r.lock);
    // A null handle means that finalizeAll() has already finalized it and taken the connection's
    // whole set, so neither may be done again.
    if (st_) {
        sqlite3_finalize(st_);
        if (auto it = r.byConnection.find(connection_); it != r.byConnection.end()) {
            it->remove(this);
            if (it->isEmpty())
                r.byConnection.erase(it);
        }
    }
}

std::shared_ptr<Statement> Statement::prepare(sqlite3 *db, const QString &connection, const QString &text, QSqlError *error)
{
    if (!db) {
        *error = QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("the database is not open"),
                           QSqlError::ConnectionError);
        return nullptr;
    }
    sqlite3_stmt *st = nullptr;
    const void *tail = nullptr;
    // The length includes the terminating zero, which spares SQLite a copy of the text: 8
    // characters give 18 bytes. The persistent flag tells SQLite that the statement will be kept
    // and reused.
    const int rc = sqlite3_prepare16_v3(db, text.utf16(), int((text.size() + 1) * sizeof(QChar)), SQLITE_PREPARE_PERSISTENT,
                                        &st, &tail);
    if (rc != SQLITE_OK) {
        *error = makeError(db, "Unable to execute statement", QSqlError::StatementError, rc);
        sqlite3_finalize(st);
        return nullptr;
    }
    // SQLite compiles only the first statement and points `tail` at the rest. "SELECT 1; " passes,
    // but with a second statement behind it the text is refused instead of being run in part.
    if (tail && !QString(reinterpret_cast<const QChar *>(tail)).trimmed().isEmpty()) {
        *error = makeError(db, "Unable to execute multiple statements at a time", QSqlError::StatementError, SQLITE_MISUSE);
        sqlite3_finalize(st);
        return nullptr;
    }
    return std::shared_ptr<Statement>(new Statement(st, connection, text));
}

void finalizeAll(const QString &connection)
{
    Registry &r = registry();
    QMutexLocker held(&r.lock);
    // Taking the set out first leaves the destructors of these statements nothing to remove later.
    const QSet<Statement *> all = r.byConnection.take(connection);
    for (Statement *s : all) {
        sqlite3_finalize(s->st_);
        // Queries and caches may still share the object; the null handle tells them that the
        // connection is gone.
        s->st_ = nullptr;
    }
}

std::optional<QSqlQuery> run(const QSqlDriver *driver, std::shared_ptr<Statement> st, QVariantList values, QSqlError *error)
{
    if (!st || !st->handle()) {
        *error = QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("the connection is closed"),
                           QSqlError::ConnectionError);
        return std::nullopt;
    }
    st->leased = true;
    auto *r = new Result(driver, std::move(st), std::move(values));
    QSqlQuery q(r); // owns the result from here on
    // On a failure `q` is destroyed with its result, which resets the statement and gives back the
    // lease.
    if (!r->start(error))
        return std::nullopt;
    return q;
}

std::optional<bool> forEachRow(QSqlQuery &q, const std::function<void(const RowCells &)> &visit, QString *error)
{
    auto *r = dynamic_cast<Result *>(const_cast<QSqlResult *>(q.result()));
    // Nullopt means that the query came from another driver and no row was read, so the caller can
    // still read it through QSqlQuery; false means that a read failed.
    if (!r)
        return std::nullopt;
    return r->walk(visit, error);
}

sqlite3_stmt *statementOf(const QSqlQuery &q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.metaType() == QMetaType::fromType<StatementHandle>())
        return h.value<StatementHandle>().st;
    // Qt's own SQLite driver hands out a plain sqlite3_stmt pointer, known by its type name.
    // Queries of other databases fall through to null.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    return nullptr;
}

} // namespace kv::lite
