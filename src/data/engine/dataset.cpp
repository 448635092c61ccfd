#include "data/engine/dataset.h"
#include "data/engine/datasetutil.h"
#include "data/engine/arraytype.h"

#include "data/engine/allornothing.h"
#include "data/engine/rowsavepoint.h"
#include "data/engine/cellstore.h"
#include "data/engine/execinorder.h"
#include "data/engine/liteexec.h"
#include "data/engine/localtime.h"
#include "data/engine/pgexec.h"
#include "data/engine/readers.h"
#include "data/engine/schema.h"

#include <QLocale>
#include <QMetaMethod>
#include <QSet>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <cmath>
#include <bit>
#include <libpq-fe.h>
#include <limits>
#include <span>
#include <sqlite3.h>
#include <unordered_map>

namespace kv {

namespace {

// The server's version of a row, read with the rows of a table and returned by its writes.
constexpr const char *kRowVersion = "xmin::text AS kv_rowversion";
constexpr const char *kRowVersionColumn = "kv_rowversion";

// Details whose master moved since they last read its rows. Such a detail reads the rows of
// the master's current row when it is asked for anything (a value, a move, a count, a write)
// or once when control is back in the event loop (where what is shown of it is painted), not
// at every move of the master: code that walks the master's rows, or a user stepping through
// them, costs no read of the detail per row.
QSet<const QObject *> &awaitingMaster()
{
    static QSet<const QObject *> awaiting;
    return awaiting;
}
bool awaitsMaster(const QObject *detail) { return !awaitingMaster().isEmpty() && awaitingMaster().contains(detail); }
// Marks the detail and has `follow` run once, at the end of this turn of the event loop,
// unless something asked for the detail before.
void followLater(QObject *detail, const std::function<void()> &follow)
{
    if (awaitingMaster().contains(detail))
        return;
    awaitingMaster().insert(detail);
    QMetaObject::invokeMethod(detail, [detail, follow] {
        if (awaitsMaster(detail))
            follow();
    }, Qt::QueuedConnection);
}

FieldType fromColType(schema::ColType t)
{
    using schema::ColType;
    switch (t) {
    case ColType::Text:
    case ColType::Memo: return FieldType::String;
    case ColType::SmallInt:
    case ColType::Integer:
    case ColType::AutoNumber: return FieldType::Integer;
    case ColType::Double:
    case ColType::Currency: return FieldType::Double;
    case ColType::DateTime: return FieldType::DateTime;
    case ColType::YesNo: return FieldType::Bool;
    case ColType::Blob: return FieldType::Blob;
    }
    return FieldType::Unknown;
}

FieldType fromMetaType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Double;
    case QMetaType::Bool: return FieldType::Bool;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    case QMetaType::QString: return FieldType::String;
    default: return FieldType::Unknown;
    }
}

// "yyyy-MM-dd HH:mm:ss", the form that dates are stored in on SQLite, read without the
// general parser; anything else (or an invalid date) returns an invalid QDateTime.
QDateTime parseStoredDateTime(const QString &t)
{
    if (t.size() != 19 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-') || t[10] != QLatin1Char(' ')
        || t[13] != QLatin1Char(':') || t[16] != QLatin1Char(':'))
        return {};
    auto num = [&](int at, int len, bool *ok) {
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') { *ok = false; return 0; }
            v = v * 10 + int(c - u'0');
        }
        return v;
    };
    bool ok = true;
    const QDate d(num(0, 4, &ok), num(5, 2, &ok), num(8, 2, &ok));
    const QTime tm(num(11, 2, &ok), num(14, 2, &ok), num(17, 2, &ok));
    if (!ok || !d.isValid() || !tm.isValid())
        return {};
    const QDateTime dt = localDateTime(d, tm);
    // A local time that does not exist (clocks put forward) goes through the general parser.
    if (!dt.isValid() || dt.time() != tm || dt.date() != d)
        return {};
    return dt;
}

QDateTime parseDateTime(const QString &s)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return {};
    if (QDateTime fast = parseStoredDateTime(t); fast.isValid())
        return fast;
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// Brings a driver value or a user value to the field's type; null and empty values become
// an invalid QVariant (except text, where an empty string stays a string).
QVariant normalize(const QVariant &v, FieldType t)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (t) {
    case FieldType::Integer: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return n;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(qlonglong(std::llround(d))) : QVariant();
    }
    case FieldType::Double: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case FieldType::Bool:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t")
                || s == QLatin1String("-1") || s == QLatin1String("yes");
        }
        return v.toBool();
    case FieldType::Date:
    case FieldType::DateTime: {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = v.toDate().startOfDay();
        else
            dt = parseDateTime(v.toString());
        if (!dt.isValid())
            return {};
        if (t == FieldType::Date)
            return dt.date();
        return dt;
    }
    case FieldType::String:
        // A null text is no value: the SQL drivers bind it as NULL, so the row holds NULL too
        // (an update or delete then names the stored NULL, not an empty text).
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            return {};
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        if (v.typeId() != QMetaType::QString)
            return v.toString();
        return v;
    case FieldType::Blob:
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toByteArray());
    case FieldType::Unknown:
        return v;
    }
    return v;
}

QString keyText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qlonglong(d));
    }
    return v.toString().trimmed().toLower();
}

// Order of two values for sorting: nulls first, numbers by value, text ignoring case.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.typeId(), tb = b.typeId();
    auto numeric = [](int t) {
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Bool;
    };
    if (numeric(ta) && numeric(tb)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) {
        const auto x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QDate && tb == QMetaType::QDate) {
        const auto x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // A row's values are compared with what was read at every edit and write: the common
    // types in place, without copying a value (a null one of these types is marked null),
    // told apart by their type's interface, which costs no call.
    static const QtPrivate::QMetaTypeInterface *const kString = QMetaType::fromType<QString>().iface(),
                                               *const kDouble = QMetaType::fromType<double>().iface(),
                                               *const kLong = QMetaType::fromType<qlonglong>().iface(),
                                               *const kInt = QMetaType::fromType<int>().iface();
    const QtPrivate::QMetaTypeInterface *ia = a.data_ptr().typeInterface(), *ib = b.data_ptr().typeInterface();
    if (ia == ib && (ia == kString || ia == kDouble || ia == kLong || ia == kInt)) {
        const bool an = a.data_ptr().is_null, bn = b.data_ptr().is_null;
        if (an || bn)
            return an == bn;
        if (ia == kString)
            return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
        if (ia == kDouble)
            return *static_cast<const double *>(a.constData()) == *static_cast<const double *>(b.constData());
        if (ia == kLong)
            return *static_cast<const qlonglong *>(a.constData()) == *static_cast<const qlonglong *>(b.constData());
        return *static_cast<const int *>(a.constData()) == *static_cast<const int *>(b.constData());
    }
    const int ta = a.typeId(), tb = b.typeId();
    const bool an = ta == QMetaType::UnknownType || a.isNull(), bn = tb == QMetaType::UnknownType || b.isNull();
    if (an || bn)
        return an == bn;
    if (ta == QMetaType::QString && tb == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

// The name of a write's k-th value ("p0", "p1", …), made once for the first few thousand: a
// grouped write binds thousands of values.
QString paramName(int k)
{
    static const std::vector<QString> names = [] {
        std::vector<QString> n;
        for (int i = 0; i < 4096; ++i)
            n.push_back(QStringLiteral("p%1").arg(i));
        return n;
    }();
    return k >= 0 && k < int(names.size()) ? names[size_t(k)] : QStringLiteral("p%1").arg(k);
}

// The value a column is written with: yes/no columns hold no nulls.
QVariant writtenValue(FieldType type, const QVariant &v)
{
    return type == FieldType::Bool && (!v.isValid() || v.isNull()) ? QVariant(false) : v;
}

// What the calculated-fields rule is learned to do with a data field as it runs (flags in
// Dataset::calcWrites_): set it, or read it. A change of a field that it neither reads nor
// sets leaves the calculated fields as they are.
constexpr char kCalcSets = 1;
constexpr char kCalcReads = 2;

// Whether the calculated fields of a row that nothing shows may wait until they are read:
// the rule has run (what it reads and sets is known) and sets no data field, which a write
// of the row needs at once.
bool calcMayWait(bool learned, const std::vector<char> &uses)
{
    return learned && std::none_of(uses.cbegin(), uses.cend(), [](char use) { return (use & kCalcSets) != 0; });
}

void noteCalcUse(std::vector<char> &uses, size_t fields, int idx, char use)
{
    if (idx < 0)
        return;
    if (uses.size() < fields)
        uses.resize(fields, 0);
    uses[size_t(idx)] |= use;
}

// The condition that a column still holds the value read (`bind` binds a value and gives its
// placeholder): dates compared as dates, numbers that are no key with a relative tolerance
// (the server may print doubles rounded).
QString heldCondition(const QString &col, FieldType type, bool isKey, const QVariant &read, bool sqlite,
                      const std::function<QString(const QVariant &)> &bind)
{
    if (!read.isValid() || read.isNull())
        return col + QLatin1String(" IS NULL");
    if (type == FieldType::DateTime || type == FieldType::Date)
        return sqlite ? QStringLiteral("datetime(%1) = datetime(%2)").arg(col, bind(read)) : QStringLiteral("%1 = %2").arg(col, bind(read));
    if (type == FieldType::Double && !isKey)
        return QStringLiteral("abs(%1 - %2) <= 1e-9 * (1 + abs(%1))").arg(col, bind(read));
    return QStringLiteral("%1 = %2").arg(col, bind(read));
}

// A value as text that tells apart what sameValue() tells apart (null, type, value).
QString changeText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("\x01");
    return QString::number(v.typeId()) + QLatin1Char(':') + v.toString();
}

// Whether two values are written alike, as rows that change alike are told: both null, or of
// one type and the same value (a number by its value, -0 as 0; a text by its characters;
// anything else by its text).
bool alike(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double:
        return *static_cast<const double *>(a.constData()) == *static_cast<const double *>(b.constData());
    case QMetaType::LongLong:
    case QMetaType::Int:
        return a.toLongLong() == b.toLongLong();
    case QMetaType::QString:
        return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
    case QMetaType::QDateTime: {
        // Local times (what the program makes) by their wall time, as their texts tell them.
        const QDateTime &x = *static_cast<const QDateTime *>(a.constData()), &y = *static_cast<const QDateTime *>(b.constData());
        if (x.timeSpec() == Qt::LocalTime && y.timeSpec() == Qt::LocalTime)
            return x.date() == y.date() && x.time() == y.time();
        return changeText(a) == changeText(b);
    }
    default:
        return changeText(a) == changeText(b);
    }
}

// A hash of a value that values alike() share, without making a text of a number or a text.
size_t valueHash(const QVariant &v, size_t seed)
{
    if (!v.isValid() || v.isNull())
        return qHash(0, seed);
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = *static_cast<const double *>(v.constData());
        return qHashMulti(seed, int(QMetaType::Double), d == 0 ? 0.0 : d); // -0 as 0
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        return qHashMulti(seed, v.typeId(), v.toLongLong());
    case QMetaType::QString:
        return qHashMulti(seed, int(QMetaType::QString), *static_cast<const QString *>(v.constData()));
    case QMetaType::QDateTime:
        if (const QDateTime &at = *static_cast<const QDateTime *>(v.constData()); at.timeSpec() == Qt::LocalTime)
            return qHashMulti(seed, int(QMetaType::QDateTime), at.date().toJulianDay(), at.time().msecsSinceStartOfDay());
        return qHash(changeText(v), seed);
    default:
        return qHash(changeText(v), seed);
    }
}

} // namespace

// A detail whose master moved reads the master's current rows first (see awaitingMaster).
#define KV_FOLLOW_MASTER()                                                                                               \
    do {                                                                                                                 \
        if (awaitsMaster(this))                                                                                          \
            const_cast<Dataset *>(this)->masterMoved();                                                                  \
    } while (false)

// ---- rows read from the query ----------------------------------------------------------

// Rows are made in blocks: a block's Row objects are freed together when the last of them is
// gone (rows of other master rows that wait in the stash keep their block), and the bytes
// of the values read by one query live in one arena that its blocks share.
struct Dataset::RowBlock {
    std::vector<Row> rows; // reserved once, never reallocated
    std::shared_ptr<cells::Arena> cells;
};

// The calculated fields' values of many rows: a row takes a run of slots when its first
// calculated field is set, so that computing the rows allocates a block now and then rather
// than once per row. Freed when the last row that holds slots in it is gone.
struct Dataset::CalcBlock {
    explicit CalcBlock(size_t n) : values(std::make_unique<QVariant[]>(n)), capacity(n) {}
    std::unique_ptr<QVariant[]> values;
    size_t capacity;
    size_t used = 0;
};

// The query of an open dataset while rows remain to be read. Either a read on a connection
// of its own (readers.h), read as far as the dataset needs, or the query on the dataset's own
// connection, read whole when the dataset opens: its first row comes through the Qt query,
// the others on SQLite are stepped through the C library on the statement of that query, and
// on the server read from the client library's result, which is what makes reading large
// results cheap. Qt's driver returns each value by its
// storage class (integer, real, text, blob), and so do the stored cells.
class Dataset::Fetcher final : public PendingRead {
public:
    Fetcher(std::unique_ptr<RowReader> reader, unsigned layout)
        : reader_(std::move(reader)), columns_(reader_->record().count()), layout_(layout), writer_(columns_)
    {
        reader_->setOwner(this);
        active_ = reader_->active();
    }
    Fetcher(QSqlQuery &&q, int columns, unsigned layout)
        : query_(std::move(q)), columns_(columns), layout_(layout), writer_(columns)
    {
        stmt_ = lite::statementOf(*query_);
        if (stmt_ && sqlite3_column_count(stmt_) != columns_)
            stmt_ = nullptr;
        // On the server every row is in the client library's result already.
        if (const pg_result *r = pg::rows(*query_); r && PQnfields(r) == columns_)
            pg_ = r;
    }
    ~Fetcher() override { end(); }

    bool hasMore() const { return taken_ < buffered_.size() || active_; }
    bool next(RowPtr *out)
    {
        if (taken_ < buffered_.size()) {
            *out = std::move(buffered_[taken_++]);
            if (taken_ == buffered_.size()) {
                buffered_.clear();
                taken_ = 0;
            }
            return true;
        }
        return step(out);
    }
    // The pool needs the read connection: the remaining rows are read into memory.
    void finishRead() override
    {
        RowPtr r;
        while (step(&r))
            buffered_.push_back(std::move(r));
    }
    QString error() const { return error_; }
    // The read whose snapshot other queries may share, while it is open.
    RowReader *reader() const { return reader_ && reader_->active() ? reader_.get() : nullptr; }

private:
    bool step(RowPtr *out)
    {
        if (!active_)
            return false;
        if (!block_ || block_->rows.size() == block_->rows.capacity()) {
            // Blocks grow from a few rows to a few thousand, as the result does.
            block_ = std::make_shared<RowBlock>();
            block_->rows.reserve(blockRows_);
            block_->cells = arena_;
            blockRows_ = std::min<size_t>(blockRows_ * 2, 4096);
        }
        const std::uint8_t *raw = nullptr;
        if (reader_) {
            raw = reader_->next(*arena_);
            if (!raw) {
                error_ = reader_->error();
                end();
                return false;
            }
        } else if (pg_) {
            if (pgRow_ >= PQntuples(pg_)) {
                end();
                return false;
            }
            raw = writer_.fromPg(pg_, pgRow_++, *arena_);
        } else if (first_ || !stmt_) {
            first_ = false;
            if (!query_->next()) {
                if (query_->lastError().isValid())
                    error_ = query_->lastError().text();
                end();
                return false;
            }
            raw = writer_.fromQuery(*query_, *arena_);
        } else {
            const int rc = sqlite3_step(stmt_);
            if (rc != SQLITE_ROW) {
                if (rc != SQLITE_DONE)
                    error_ = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
                end();
                return false;
            }
            raw = writer_.fromSqlite(stmt_, *arena_);
        }
        block_->rows.emplace_back();
        Row &row = block_->rows.back();
        row.raw = raw;
        row.layout = layout_;
        *out = RowPtr(block_, &row);
        return true;
    }
    void end()
    {
        if (reader_)
            reader_->end(); // the read connection goes back to its pool
        if (stmt_)
            sqlite3_reset(stmt_); // ends the read transaction at once
        stmt_ = nullptr;
        pg_ = nullptr;
        query_.reset();
        active_ = false;
        block_.reset();
    }

    std::unique_ptr<RowReader> reader_;
    std::optional<QSqlQuery> query_;
    int columns_;
    unsigned layout_;
    sqlite3_stmt *stmt_ = nullptr;
    const pg_result *pg_ = nullptr;
    int pgRow_ = 0;
    bool first_ = true;
    bool active_ = true;
    cells::RowWriter writer_;
    std::shared_ptr<cells::Arena> arena_ = std::make_shared<cells::Arena>();
    std::shared_ptr<RowBlock> block_;
    size_t blockRows_ = 16;
    std::vector<RowPtr> buffered_;
    size_t taken_ = 0;
    QString error_;
};

// The error of a failed write for the user: a refused value, a read-only file or a server
// that went away say so; anything else is the standard message with the cause.
static DbError saveError(const DbError &e)
{
    if (e.connectionLost)
        return {connectionLostText() + QStringLiteral("修改仍保留，连接恢复后可以再保存。"),
                e.cause.isEmpty() ? QStringLiteral("no connection to the server") : e.cause, true, true};
    if (e.explained)
        return e;
    return {Dataset::updateErrorText(), e.cause.isEmpty() ? e.message : e.cause};
}

namespace {
// The value of `field` among a few fields of a row, or null.
template <class Values>
auto *fieldIn(Values &values, int field)
{
    const auto at = std::find_if(values.begin(), values.end(), [field](const auto &p) { return p.first == field; });
    return at != values.end() ? &at->second : nullptr;
}
void putField(std::vector<std::pair<int, QVariant>> &values, int field, QVariant v)
{
    if (QVariant *at = fieldIn(values, field)) {
        *at = std::move(v);
        return;
    }
    if (values.empty())
        values.reserve(4); // an edit's chain sets a few fields (a price, its amount): one block
    values.emplace_back(field, std::move(v));
}
} // namespace

// What a write is about to change, kept until the write (or the caller's transaction that
// holds it) is settled.
struct Dataset::Unsettled {
    // A row's state before the write. Its values are kept only where the write changes them
    // (an insert gets its autonumber and defaults back): a modified row keeps the user's values
    // anyway. What it was read with is noted when the write replaces it (settle): the cells
    // that change, not a copy of the row, so a save of many rows copies and allocates no row.
    struct Saved {
        RowPtr row;
        std::optional<std::vector<QVariant>> values, original;
        RowStatus status = RowStatus::Unchanged;
        QVariant version;
        std::vector<std::pair<int, QVariant>> readCells; // cells of `original` that the write replaced
        bool settled = false;
    };
    quint64 generation = 0;            // the rows held when this was taken
    std::vector<Saved> rows;           // rows with pending changes, and the row being edited
    std::vector<RowPtr> deleted;
    std::map<QString, RowSet> stash;
    RowPtr removed;                    // a row deleted at once, and its place
    int removedAt = -1;
    RowPtr editRow;                    // the row in edit or insert state, and that edit
    DsState state = DsState::Browse;
    std::vector<QVariant> editBackup;
    FieldValues editPending;           // the edit of a packed row (editPacked): its starting point
    bool editPacked = false;
    RowStatus editBackupStatus = RowStatus::Unchanged;
    QVariant lastInsertId;
    QHash<const Row *, size_t> savedAt;  // rows → their entry, made on the first settle

    // The row is written: what it was read with becomes its values (its data fields),
    // noting what that replaces so that it can be put back.
    void settle(const Dataset &ds, Row &row)
    {
        const int dataFields = ds.dataFieldCount_;
        if (!row.data)
            return;
        Saved *saved = nullptr;
        if (rows.size() == 1) { // a row posted at once
            saved = rows.front().row.get() == &row && !rows.front().settled ? &rows.front() : nullptr;
        } else {
            if (savedAt.isEmpty())
                for (size_t i = 0; i < rows.size(); ++i)
                    savedAt.insert(rows[i].row.get(), i);
            const auto at = savedAt.constFind(&row);
            saved = at != savedAt.cend() && !rows[*at].settled ? &rows[*at] : nullptr;
        }
        if (saved)
            saved->settled = true;
        if (Dataset::isPacked(row)) {
            ds.settlePacked(row, saved ? &saved->readCells : nullptr);
            return;
        }
        std::vector<QVariant> &original = row.data->original;
        const std::vector<QVariant> &values = row.data->values;
        if (original.size() < size_t(dataFields)) { // an added row: read with nothing
            if (saved)
                saved->original = std::move(original);
            original.assign(values.begin(), values.begin() + dataFields);
            return;
        }
        for (int i = 0; i < dataFields; ++i)
            if (!sameValue(values[size_t(i)], original[size_t(i)])) {
                if (saved)
                    saved->readCells.emplace_back(i, std::move(original[size_t(i)]));
                original[size_t(i)] = values[size_t(i)];
            }
    }
};

Dataset::Dataset(const Db &db, const QString &name, QObject *parent) : QObject(parent), db_(db)
{
    setObjectName(name);
}

Dataset::~Dataset() { awaitingMaster().remove(this); }

void Dataset::setDb(const Db &db)
{
    close();
    db_ = db;
    updateTexts_.clear();
}

void Dataset::setQuery(const BoundQuery &query)
{
    setSql(query.sql);
    for (auto it = query.params.cbegin(); it != query.params.cend(); ++it)
        setParam(it.key(), it.value());
}

void Dataset::setSql(const QString &sql)
{
    // The same text again (a page loaded again) keeps the rows until the open that follows
    // replaces them, so that whoever shows them is told once.
    if (sql == sql_)
        return;
    close();
    sql_ = sql;
    updateTexts_.clear();
    if (!updateTableExplicit_) {
        const QStringList tables = sql::tables(sql_);
        updateTable_ = tables.isEmpty() ? QString() : tables.first();
        keyFields_.clear();
    }
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    for (auto it = params_.begin(); it != params_.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) { it.value() = value; return; }
    params_.insert(name, value);
}

QVariant Dataset::param(const QString &name) const
{
    for (auto it = params_.begin(); it != params_.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

void Dataset::setUpdateTable(const QString &table, const QStringList &keyFields, const QString &autoNumberField)
{
    updateTexts_.clear();
    updateTable_ = table;
    keyFields_ = keyFields;
    autoField_ = autoNumberField;
    updateTableExplicit_ = true;
}

void Dataset::addCalculatedField(const QString &name, FieldType type, const QString &displayFormat)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Calculated;
    f.type = type;
    f.displayFormat = displayFormat;
    f.readOnly = true;
    extraFields_.push_back(f);
    if (isOpen()) {
        requery();
    }
}

void Dataset::addLookupField(const QString &name, const QString &keyField, Dataset *source,
                             const QString &sourceKey, const QString &resultField)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Lookup;
    f.type = FieldType::Unknown;
    f.readOnly = true;
    f.lookupKeyField = keyField;
    f.lookupSource = source;
    f.lookupSourceKey = sourceKey;
    f.lookupResultField = resultField;
    extraFields_.push_back(f);
    if (source) {
        // A change in the source changes what the lookup shows, and what the calculated
        // fields computed from it.
        connect(source, &Dataset::rowsReset, this, [this] { if (isOpen()) refreshCalculated(); });
        connect(source, &Dataset::closed, this, [this] { if (isOpen()) refreshCalculated(); });
    }
    if (isOpen())
        requery();
}

void Dataset::setFieldFormat(const QString &field, const QString &fmt)
{
    formats_.insert(field.toLower(), fmt);
    const int i = fieldIndex(field);
    if (i >= 0)
        fields_[size_t(i)].displayFormat = fmt;
}

void Dataset::setFieldCaption(const QString &field, const QString &caption)
{
    captions_.insert(field.toLower(), caption);
    const int i = fieldIndex(field);
    if (i >= 0)
        fields_[size_t(i)].caption = caption;
}

void Dataset::setFieldType(const QString &field, FieldType type)
{
    types_.insert(field.toLower(), type);
}

void Dataset::onChange(const QString &field, Rule rule)
{
    changeRules_[field.toLower()] = std::move(rule);
    fieldRules_.clear();
}

void Dataset::setMaster(Dataset *master, const QStringList &masterFields, const QStringList &detailParams)
{
    if (master_)
        disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    masterFields_ = masterFields;
    detailParams_ = detailParams.isEmpty() ? masterFields : detailParams;
    if (!master)
        return;
    // The rows of the master's new current row are read when asked for (see awaitingMaster).
    // A detail that something shows (a grid's model, bound controls, a detail of its own:
    // anything connected to it) follows at once.
    auto moved = [this] {
        static const QMetaMethod reset = QMetaMethod::fromSignal(&Dataset::rowsReset);
        static const QMetaMethod current = QMetaMethod::fromSignal(&Dataset::currentChanged);
        if (isSignalConnected(reset) || isSignalConnected(current))
            masterMoved();
        else
            followLater(this, [this] { masterMoved(); });
    };
    connect(master, &Dataset::currentChanged, this, moved);
    connect(master, &Dataset::rowsReset, this, moved);
    connect(master, &Dataset::closed, this, moved);
    connect(master, &Dataset::rowChanged, this, [this, moved](int row) {
        if (master_ && row == master_->recNo())
            moved();
    });
}

QString Dataset::masterKeyString() const
{
    QStringList parts;
    for (const QString &f : masterFields_)
        parts << (master_ && master_->isOpen() && !master_->isEmpty() ? keyText(master_->value(f)) : QString());
    return parts.join(QChar(0x1f));
}

void Dataset::masterMoved()
{
    awaitingMaster().remove(this);
    if (!master_ || state_ == DsState::Inactive)
        return;
    const QString key = masterKeyString();
    if (key == currentMasterKey_)
        return;
    if (state_ == DsState::Edit || state_ == DsState::Insert)
        post();
    // Pending changes of the rows of the previous master row wait until they are written.
    const bool pending = !set_.deleted.empty()
        || std::any_of(set_.rows.begin(), set_.rows.end(), [](const RowPtr &r) { return r->status != RowStatus::Unchanged; });
    if (pending) {
        pullRows(-1, false); // the stash keeps every row of that master row
        stash_[currentMasterKey_] = set_;
    }
    auto it = stash_.find(key);
    if (it != stash_.end()) {
        fetcher_.reset();
        ++rowGeneration_;
        readMark_.reset(); // rows read before the last open: checked by every value
        set_ = it->second;
        stash_.erase(it);
        currentMasterKey_ = key;
        resetRowState();
        rebuildView(false);
        emit rowsReset();
        setCurrent(view_.empty() ? -1 : 0);
        return;
    }
    requery();
}

// ---- open / close --------------------------------------------------------------------

QString Dataset::effectiveSql() const
{
    // "select * from t …" with blob columns: read the blobs when a row needs them. On the
    // server the row's version (xmin, new with every change of the row) comes along, so that
    // a write checks the row by its key and version instead of every value read.
    static const QRegularExpression star(QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+\"?([A-Za-z_][A-Za-z0-9_]*)\"?"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainRest(QStringLiteral("^\\s*(where\\b|order\\s+by\\b|$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression join(QStringLiteral("\\bjoin\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto m = star.match(sql_);
    if (!m.hasMatch() || !tableDef_ || keyFields_.isEmpty())
        return sql_;
    if (m.captured(1).compare(tableDef_->name, Qt::CaseInsensitive) != 0)
        return sql_;
    const QString rest = sql_.mid(m.capturedEnd());
    const bool versioned = db_.isServer() && plainRest.match(rest).hasMatch() && !join.match(rest).hasMatch();
    const QStringList blobs = tableDef_->blobColumns();
    if (blobs.isEmpty() && !versioned)
        return sql_;
    QStringList cols;
    if (blobs.isEmpty())
        cols << QStringLiteral("*");
    else
        for (const auto &c : tableDef_->columns)
            if (!blobs.contains(c.name))
                cols << sql::ident(c.name);
    if (versioned)
        cols << QString::fromLatin1(kRowVersion);
    QString out = sql_;
    const int starPos = out.indexOf(QLatin1Char('*'));
    out.replace(starPos, 1, cols.join(QLatin1Char(',')));
    return out;
}

bool Dataset::open(DbError *err)
{
    awaitingMaster().remove(this); // the open reads the master's current row itself
    // Open again: the rows go without a word, and the open (or its failure) tells once.
    bool untold = false;
    if (state_ != DsState::Inactive) {
        const QSignalBlocker quiet(this);
        close();
        untold = true;
    }
    lastError_ = {};
    openFailed_ = false;
    tableDef_ = updateTable_.isEmpty() ? nullptr : schema::Schema::business().table(updateTable_);
    viewDef_ = (tableDef_ || updateTable_.isEmpty()) ? nullptr : schema::Schema::business().view(updateTable_);
    if (viewDef_ && viewDef_->writes.isEmpty())
        viewDef_ = nullptr;
    if (keyFields_.isEmpty()) {
        if (tableDef_)
            keyFields_ = tableDef_->primaryKey();
        else if (viewDef_ && !viewDef_->key.isEmpty())
            keyFields_ = QStringList{viewDef_->key};
    }
    if (master_) {
        for (int i = 0; i < masterFields_.size(); ++i) {
            const QVariant v = (master_->isOpen() && !master_->isEmpty()) ? master_->value(masterFields_[i]) : QVariant();
            setParam(detailParams_.value(i), v);
        }
        currentMasterKey_ = masterKeyString();
    }
    const QString text = effectiveSql();
    // What the table holds is known to be what is read, while nothing else writes it.
    readMark_ = updateTable_.isEmpty() ? std::nullopt : db_.changeMark(updateTable_);
    // Rows are read as they are needed, on a read connection of their own, where the
    // database allows it and nothing needs them all at once.
    const bool inSteps = !filter_ && sortSpec_.trimmed().isEmpty();
    std::unique_ptr<RowReader> reader = inSteps ? db_.readApart(text, params_, openRows_) : nullptr;
    std::optional<QSqlQuery> q;
    if (!reader) {
        q = db_.exec(text, params_, &lastError_);
        if (!q) {
            if (!lastError_.connectionLost)
                lastError_.message = QStringLiteral("无法打开数据集 %1。").arg(name());
            openFailed_ = true;
            if (err)
                *err = lastError_;
            if (untold) {
                emit closed();
                emit rowsReset();
                emit stateChanged();
            }
            return false;
        }
    }
    const QSqlRecord rec = reader ? reader->record() : q->record();
    rowVersion_ = rec.count() > 0 && rec.fieldName(rec.count() - 1) == QLatin1String(kRowVersionColumn);
    cellColumns_ = rec.count();
    buildFields(rec);
    if (text != sql_) {
        // Blob columns left out of the select become fields read on demand.
        for (const QString &b : tableDef_->blobColumns()) {
            FieldDef f;
            f.name = b;
            f.type = FieldType::Blob;
            f.lazyBlob = true;
            applyFieldProps(f);
            fieldIndex_.insert(b.toLower(), int(fields_.size()));
            fields_.push_back(f);
        }
        dataFieldCount_ = int(fields_.size());
    }
    for (FieldDef f : extraFields_) {
        applyFieldProps(f);
        fieldIndex_.insert(f.name.toLower(), int(fields_.size()));
        fields_.push_back(f);
    }
    madeFields();
    ++rowGeneration_;
    set_ = RowSet{};
    editPending_.clear();
    editPackedRow_ = nullptr;
    view_.clear();
    resetRowState();
    // The query on the dataset's own connection is read whole now: nothing is left open on
    // the connection that writes.
    fetcher_ = reader ? std::make_unique<Fetcher>(std::move(reader), layout_)
                      : std::make_unique<Fetcher>(std::move(*q), cellColumns_, layout_);
    const bool partial = fetcher_->reader() != nullptr;
    q.reset();
    pullRows(partial ? openRows_ : -1, false);
    state_ = DsState::Browse;
    invalidateLookupIndex();
    rebuildView(false);
    emit opened();
    emit rowsReset();
    emit stateChanged();
    setCurrent(view_.empty() ? -1 : 0);
    return true;
}

void Dataset::applyFieldProps(FieldDef &f)
{
    const QString key = f.name.toLower();
    if (formats_.contains(key))
        f.displayFormat = formats_.value(key);
    if (captions_.contains(key))
        f.caption = captions_.value(key);
    if (types_.contains(key))
        f.type = types_.value(key);
}

void Dataset::buildFields(const QSqlRecord &rec)
{
    fields_.clear();
    fieldIndex_.clear();
    // Column types come from the schema declaration of the tables in the query, so that
    // dates, booleans and numbers read the same on both databases.
    std::vector<const schema::Table *> tables;
    for (const QString &t : sql::tables(sql_))
        if (const auto *td = schema::Schema::business().table(t))
            tables.push_back(td);
    const int columns = rec.count() - (rowVersion_ ? 1 : 0); // the version is no field
    for (int i = 0; i < columns; ++i) {
        FieldDef f;
        f.name = rec.fieldName(i);
        f.type = FieldType::Unknown;
        for (const auto *td : tables) {
            if (const auto *c = td->column(f.name)) {
                f.type = fromColType(c->type);
                f.size = c->size;
                break;
            }
        }
        if (f.type == FieldType::Unknown)
            f.type = fromMetaType(rec.field(i).metaType().id());
        applyFieldProps(f);
        if (f.type == FieldType::DateTime && f.displayFormat.isEmpty())
            f.displayFormat = QStringLiteral("yyyy-MM-dd");
        if (!fieldIndex_.contains(f.name.toLower()))
            fieldIndex_.insert(f.name.toLower(), i);
        fields_.push_back(f);
    }
    dataFieldCount_ = columns;
    queryColumns_ = columns;
    fieldRules_.clear();
    calcWrites_.clear();
    calcLearned_ = false;
    // Rows read earlier keep their meaning while the same columns come back.
    QStringList signature;
    for (int i = 0; i < dataFieldCount_; ++i)
        signature << fields_[size_t(i)].name.toLower();
    if (rowVersion_)
        signature << QString::fromLatin1(kRowVersionColumn);
    if (signature != layoutColumns_) {
        layoutColumns_ = signature;
        ++layout_;
    }
}

void Dataset::close()
{
    awaitingMaster().remove(this);
    if (state_ == DsState::Inactive)
        return;
    state_ = DsState::Inactive;
    fetcher_.reset();
    ++rowGeneration_;
    staleRow_ = nullptr;
    set_ = RowSet{};
    resetRowState();
    stash_.clear();
    view_.clear();
    fields_.clear();
    fieldIndex_.clear();
    madeFields();
    editBackup_.clear();
    editPending_.clear();
    editPackedRow_ = nullptr;
    cur_ = -1;
    eof_ = bof_ = true;
    invalidateLookupIndex();
    emit closed();
    emit rowsReset();
    emit stateChanged();
}

bool Dataset::requery(DbError *err)
{
    const int keep = cur_;
    std::map<QString, RowSet> stash;
    stash.swap(stash_);
    const bool ok = open(err);
    stash_.swap(stash);
    if (ok && keep > 0) {
        ensureRows(keep + 1);
        if (keep < int(view_.size()))
            setCurrent(keep);
    }
    return ok;
}

void Dataset::pullRows(int want, bool notify)
{
    if (!fetcher_)
        return;
    const int first = int(view_.size());
    RowPtr row;
    while (want < 0 || int(view_.size()) < want) {
        if (!fetcher_->next(&row)) {
            if (!fetcher_->error().isEmpty())
                lastError_ = {QStringLiteral("无法读取数据集 %1。").arg(name()), fetcher_->error()};
            fetcher_.reset();
            break;
        }
        set_.rows.push_back(std::move(row));
        view_.push_back(int(set_.rows.size()) - 1);
    }
    if (fetcher_ && !fetcher_->hasMore())
        fetcher_.reset();
    const int last = int(view_.size()) - 1;
    if (last < first)
        return;
    if (notify)
        emit rowsFetched(first, last);
}

int Dataset::recordCount() const
{
    KV_FOLLOW_MASTER();
    ensureRows(-1);
    return int(view_.size());
}

bool Dataset::isEmpty() const
{
    KV_FOLLOW_MASTER();
    if (view_.empty())
        ensureRows(1);
    return view_.empty();
}

bool Dataset::canFetchMore() const
{
    KV_FOLLOW_MASTER();
    return fetcher_ && fetcher_->hasMore();
}

void Dataset::fetchMore(int rows)
{
    KV_FOLLOW_MASTER();
    pullRows(int(view_.size()) + std::max(1, rows));
}

void Dataset::fetchAll()
{
    KV_FOLLOW_MASTER();
    pullRows(-1);
}

// ---- fields --------------------------------------------------------------------------

int Dataset::fieldIndex(const QString &name) const
{
    // Names come mostly in lower case already (the rules' "unitprice"): found without a copy.
    if (const auto it = fieldIndex_.constFind(name); it != fieldIndex_.cend())
        return *it;
    return fieldIndex_.value(name.toLower(), -1);
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const auto &f : fields_)
        out << f.name;
    return out;
}

Dataset::Row *Dataset::currentRow() const
{
    KV_FOLLOW_MASTER();
    if (activeRow_)
        return activeRow_;
    if (cur_ < 0 || cur_ >= int(view_.size()))
        return nullptr;
    return set_.rows[size_t(view_[size_t(cur_)])].get();
}

void Dataset::loadBlob(Row &row, int idx) const
{
    materialize(row);
    if (row.data->blobLoaded.size() < fields_.size())
        row.data->blobLoaded.resize(fields_.size(), false);
    if (row.data->blobLoaded[size_t(idx)] || row.status == RowStatus::Inserted)
        return;
    row.data->blobLoaded[size_t(idx)] = true;
    QStringList where;
    QVariantMap params;
    for (int k = 0; k < keyFields_.size(); ++k) {
        const int ki = fieldIndex(keyFields_[k]);
        if (ki < 0)
            return;
        where << QStringLiteral("%1 = :k%2").arg(sql::ident(keyFields_[k])).arg(k);
        params.insert(QStringLiteral("k%1").arg(k),
                      row.data->original.empty() ? row.data->values[size_t(ki)] : row.data->original[size_t(ki)]);
    }
    const QString text = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                             .arg(sql::ident(fields_[size_t(idx)].name), sql::ident(updateTable_), where.join(QLatin1String(" AND ")));
    if (auto q = db_.exec(text, params); q && q->next()) {
        const QVariant v = normalize(q->value(0), FieldType::Blob);
        row.data->values[size_t(idx)] = v;
        if (!row.data->original.empty())
            row.data->original[size_t(idx)] = v;
    }
}

QVariant Dataset::lookupValue(const Row &row, const FieldDef &f, int place) const
{
    if (!f.lookupSource || !f.lookupSource->isOpen())
        return {};
    const int ki = fieldIndex(f.lookupKeyField);
    if (ki < 0)
        return {};
    const QVariant key = dataValue(row, ki);
    Dataset *source = f.lookupSource;
    if (place >= 0 && source->lookupPending(f.lookupSourceKey, key)) {
        // A grid asks row by row: the keys of this row and the rows after it (a screen or
        // so) are looked up together.
        QVariantList keys;
        const int from = std::max(0, place - kLookupAhead / 4);
        const int to = std::min(int(view_.size()), place + kLookupAhead);
        for (int v = from; v < to; ++v)
            keys << dataValue(*set_.rows[size_t(view_[size_t(v)])], ki);
        source->prepareLookups(f.lookupSourceKey, keys);
    }
    return source->lookup(f.lookupSourceKey, key, f.lookupResultField);
}

void Dataset::materialize(Row &row) const
{
    if (row.data && !row.data->values.empty())
        return;
    if (!row.data)
        row.data = std::make_unique<RowData>();
    std::vector<QVariant> &values = row.data->values;
    if (!row.raw) {
        values.resize(size_t(dataFieldCount_));
        return;
    }
    // The cells straight into the values, each made in its place (one allocation); the row's
    // version follows them.
    values.clear();
    values.reserve(std::max(size_t(dataFieldCount_), size_t(cellColumns_)));
    if (unpackTextsGeneration_ != rowGeneration_ || unpackTexts_.size() != size_t(cellColumns_)) {
        unpackTexts_.clear();
        unpackTexts_.resize(size_t(cellColumns_));
        unpackTextsGeneration_ = rowGeneration_;
    }
    cells::appendCellValues(row.raw, cellColumns_, values, unpackTexts_.data());
    if (cellColumns_ > queryColumns_) {
        if (!row.data->version.isValid()) // else the version that its last write gave it
            row.data->version = std::move(values[size_t(queryColumns_)]);
        values.resize(size_t(queryColumns_));
    }
    values.resize(size_t(dataFieldCount_));
    for (int i = 0; i < queryColumns_; ++i) {
        QVariant &v = values[size_t(i)];
        const FieldType t = fields_[size_t(i)].type;
        // Most cells are of their field's type already.
        const int id = v.typeId();
        if ((t == FieldType::String && id == QMetaType::QString && !static_cast<const QString *>(v.constData())->isNull())
            || (t == FieldType::Double && id == QMetaType::Double) || (t == FieldType::Integer && id == QMetaType::LongLong))
            continue;
        v = normalize(v, t);
    }
    // Fields written while the row was packed are what it holds as read; the fields set since
    // go over them, the values as read becoming its original.
    FieldValues &stored = row.data->stored, &pending = row.data->pending;
    for (auto &[i, v] : stored)
        values[size_t(i)] = std::move(v);
    const bool edited = &row == editPackedRow_;
    if (!pending.empty() || !stored.empty() || edited)
        row.data->original.assign(values.begin(), values.end());
    for (auto &[i, v] : pending)
        values[size_t(i)] = std::move(v);
    FieldValues().swap(pending);
    FieldValues().swap(stored);
    if (edited) {
        // The edit in progress keeps its starting point as an unpacked row's edit does.
        auto *self = const_cast<Dataset *>(this);
        self->editBackup_ = row.data->original;
        for (auto &[i, v] : self->editPending_)
            self->editBackup_[size_t(i)] = std::move(v);
        self->editPending_.clear();
        editPackedRow_ = nullptr;
    }
}

QVariant Dataset::dataValue(const Row &row, int idx) const
{
    if (row.data) {
        if (!row.data->values.empty())
            return row.data->values[size_t(idx)];
        if (const QVariant *v = fieldIn(row.data->pending, idx))
            return *v;
        if (const QVariant *v = fieldIn(row.data->stored, idx))
            return *v;
    }
    return cellAsRead(row, idx);
}

QVariant Dataset::valueRead(const Row &row, int idx) const
{
    if (row.data) {
        if (!row.data->values.empty()) // an unpacked row holds its values as read until edited
            return row.data->original.empty() ? row.data->values[size_t(idx)] : row.data->original[size_t(idx)];
        if (const QVariant *v = fieldIn(row.data->stored, idx))
            return *v;
    }
    return cellAsRead(row, idx);
}

void Dataset::changedFields(const Row &row, std::vector<int> &out) const
{
    out.clear();
    if (!row.data)
        return;
    const RowData &d = *row.data;
    if (!d.values.empty()) {
        if (d.original.size() < size_t(dataFieldCount_))
            return;
        for (int i = 0; i < dataFieldCount_; ++i)
            if (!sameValue(d.values[size_t(i)], d.original[size_t(i)]))
                out.push_back(i);
        return;
    }
    // A packed row: only the fields set on it can differ.
    for (const auto &[i, v] : d.pending)
        if (!sameValue(v, valueRead(row, i)))
            out.push_back(i);
    std::sort(out.begin(), out.end());
}

QVariant Dataset::rowVersion(const Row &row) const
{
    if (!rowVersion_)
        return {};
    if (row.data && row.data->version.isValid())
        return row.data->version;
    if (row.raw && cellColumns_ > queryColumns_)
        return cells::cellValue(row.raw, cellColumns_, queryColumns_);
    return {};
}

void Dataset::settlePacked(Row &row, FieldValues *replaced) const
{
    FieldValues &pending = row.data->pending;
    for (auto &[i, v] : pending) {
        QVariant read = valueRead(row, i);
        if (sameValue(v, read))
            continue;
        if (replaced)
            replaced->emplace_back(i, std::move(read));
        putField(row.data->stored, i, std::move(v));
    }
    pending.clear();
}

QVariant Dataset::cellAsRead(const Row &row, int idx) const
{
    if (row.raw && idx < queryColumns_) {
        if (!cellIndex_)
            cellIndex_ = std::make_unique<cells::RowIndex>();
        return normalize(cellIndex_->value(row.raw, cellColumns_, idx, rowGeneration_), fields_[size_t(idx)].type);
    }
    return {};
}

QVariant Dataset::calcValue(const Row &row, int i) const
{
    const int slot = calcSlot_[size_t(i - dataFieldCount_)];
    return row.data && slot >= 0 && slot < row.data->calcCount ? row.data->calc[slot] : QVariant();
}

QVariant &Dataset::calcSlot(Row &row, int i)
{
    if (!row.data)
        row.data = std::make_unique<RowData>();
    RowData &d = *row.data;
    const int slot = calcSlot_[size_t(i - dataFieldCount_)];
    if (slot >= d.calcCount) {
        // The row's first calculated value (or a field declared since its others): a run of
        // slots for every calculated field, from the block being filled.
        const size_t want = size_t(calcSlots_);
        if (!calcBlock_ || calcBlock_->used + want > calcBlock_->capacity) {
            // Blocks grow from a few rows to 64 (some 30 kB: memory the heap has at hand).
            calcBlockRows_ = calcBlock_ ? std::min<size_t>(calcBlockRows_ * 2, 64) : 16;
            calcBlock_ = std::make_shared<CalcBlock>(want * calcBlockRows_);
        }
        QVariant *to = calcBlock_->values.get() + calcBlock_->used;
        calcBlock_->used += want;
        for (int k = 0; k < d.calcCount; ++k)
            to[k] = std::move(d.calc[k]);
        d.calc = to;
        d.calcCount = calcSlots_;
        d.calcBlock = calcBlock_;
    }
    return d.calc[slot];
}

void Dataset::madeFields()
{
    static quint64 stamps = 0;
    fieldsStamp_ = fields_.empty() ? 0 : ++stamps;
    calcSlot_.clear();
    calcSlots_ = 0;
    for (size_t i = size_t(dataFieldCount_); i < fields_.size(); ++i)
        calcSlot_.push_back(fields_[i].kind == FieldKind::Calculated ? calcSlots_++ : -1);
    // The rows of another opening keep the blocks they hold; new rows start a new one.
    calcBlock_.reset();
}

QVariant Dataset::rawValue(const Row &row, int idx, int place) const
{
    const FieldDef &f = fields_[size_t(idx)];
    if (inCalc_ && &row == activeRow_) { // the calculated fields depend on it
        auto &uses = const_cast<std::vector<char> &>(calcWrites_);
        noteCalcUse(uses, fields_.size(), f.kind == FieldKind::Lookup ? fieldIndex(f.lookupKeyField) : idx, kCalcReads);
    }
    switch (f.kind) {
    case FieldKind::Data:
        if (f.lazyBlob)
            loadBlob(const_cast<Row &>(row), idx);
        // A field that the calculated-fields rule sets, read in the middle of a chain of
        // changes: as the rule would leave it now.
        if (staleRow_ == &row) {
            if (!calcLearned_ || (size_t(idx) < calcWrites_.size() && (calcWrites_[size_t(idx)] & kCalcSets)))
                const_cast<Dataset *>(this)->runCalc(const_cast<Row &>(row));
        }
        return dataValue(row, idx);
    case FieldKind::Calculated: {
        if (!row.calcValid) {
            const_cast<Dataset *>(this)->runCalc(const_cast<Row &>(row));
        }
        return calcValue(row, idx);
    }
    case FieldKind::Lookup:
        return lookupValue(row, f, place);
    }
    return {};
}

QVariant Dataset::value(const QString &field) const
{
    KV_FOLLOW_MASTER(); // a detail that follows its master when asked: its fields as read then
    return value(fieldIndex(field));
}

QVariant Dataset::value(int field) const
{
    const Row *row = currentRow();
    if (!row || field < 0 || field >= int(fields_.size()))
        return {};
    return rawValue(*row, field);
}

QVariant Dataset::valueAt(int row, int idx) const
{
    KV_FOLLOW_MASTER();
    if (row >= int(view_.size()))
        ensureRows(row + 1);
    if (row < 0 || row >= int(view_.size()) || idx < 0 || idx >= int(fields_.size()))
        return {};
    return rawValue(*set_.rows[size_t(view_[size_t(row)])], idx, row);
}

namespace {
// What str(), optNum() and flag() make of a value.
QString textOf(const QVariant &v)
{
    return v.isValid() ? v.toString().trimmed() : QString();
}
std::optional<double> numberOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}
} // namespace

QString Dataset::str(const QString &field) const
{
    return textOf(value(field));
}

QString Dataset::str(int field) const
{
    return textOf(value(field));
}

double Dataset::num(const QString &field) const
{
    return numberOf(value(field)).value_or(0.0);
}

double Dataset::num(int field) const
{
    return numberOf(value(field)).value_or(0.0);
}

std::optional<double> Dataset::optNum(const QString &field) const
{
    return numberOf(value(field));
}

std::optional<double> Dataset::optNum(int field) const
{
    return numberOf(value(field));
}

bool Dataset::flag(const QString &field) const
{
    return normalize(value(field), FieldType::Bool).toBool();
}

bool Dataset::flag(int field) const
{
    return normalize(value(field), FieldType::Bool).toBool();
}

QDate Dataset::date(const QString &field) const
{
    return normalize(value(field), FieldType::Date).toDate();
}

bool Dataset::isNull(const QString &field) const
{
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}

QVariant Dataset::oldValue(const QString &field) const
{
    const Row *row = currentRow();
    const int i = fieldIndex(field);
    if (!row || i < 0 || i >= dataFieldCount_)
        return {};
    if (inCalc_ && row == activeRow_)
        noteCalcUse(const_cast<std::vector<char> &>(calcWrites_), fields_.size(), i, kCalcReads);
    if ((state_ == DsState::Edit || state_ == DsState::Insert) && !activeRow_) {
        if (!editBackup_.empty())
            return editBackup_[size_t(i)];
        if (row == editPackedRow_)
            if (const QVariant *v = fieldIn(editPending_, i))
                return *v;
    }
    return valueRead(*row, i); // a packed row, also one with fields set since
}

void Dataset::storeValue(Row &row, int idx, const QVariant &v)
{
    if (isPacked(row) && !fields_[size_t(idx)].lazyBlob) { // set beside its cells
        if (!row.data)
            row.data = std::make_unique<RowData>();
        putField(row.data->pending, idx, normalize(v, fields_[size_t(idx)].type));
        return;
    }
    materialize(row);
    row.data->values[size_t(idx)] = normalize(v, fields_[size_t(idx)].type);
    if (fields_[size_t(idx)].lazyBlob) {
        if (row.data->blobLoaded.size() < fields_.size())
            row.data->blobLoaded.resize(fields_.size(), false);
        row.data->blobLoaded[size_t(idx)] = true;
    }
}

namespace {
// Why a value cannot be a figure of a numeric field: text that is no number ("abc" would
// become an empty field), or a number that is not finite (infinity or NaN would be stored and
// then never match the row as read). Empty for any other field and for an empty value.
QString figureFault(const FieldDef &f, const QVariant &v)
{
    if ((f.type != FieldType::Double && f.type != FieldType::Integer) || !v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return {};
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    // An integer field holds what a 64-bit integer holds.
    if (ok && std::isfinite(d) && (f.type == FieldType::Double || std::fabs(d) < 9.2e18))
        return {};
    const QString caption = f.caption.isEmpty() ? f.name : f.caption;
    return QStringLiteral("“%1”必须是数字，“%2”不是有效的数值。").arg(caption, v.toString());
}

// Why setValue refuses `v` for data field `f` (nothing set when accepted): no figure, else
// outside its column's range as `range` finds it.
DbError refusal(const FieldDef &f, const QVariant &v, const std::function<QString()> &range)
{
    QString why = figureFault(f, v);
    const bool noFigure = !why.isEmpty();
    if (!noFigure)
        why = range();
    if (why.isEmpty())
        return {};
    DbError e{why, noFigure ? QStringLiteral("no figure") : QStringLiteral("out of range")};
    e.explained = true;
    return e;
}
} // namespace

bool Dataset::setValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i < 0) {
        qWarning("Dataset %s: no field %s", qPrintable(name()), qPrintable(field));
        return true;
    }
    return setValue(i, value);
}

bool Dataset::setValue(int i, const QVariant &value)
{
    if (i < 0 || i >= fieldCount()) {
        qWarning("Dataset %s: no field number %d", qPrintable(name()), i);
        return true;
    }
    if (fields_[size_t(i)].kind == FieldKind::Data) {
        if (DbError e = refusal(fields_[size_t(i)], value, [&] { return rangeFault(i, value); }); e.isSet()) {
            lastError_ = e;
            qWarning("Dataset %s: %s", qPrintable(name()), qPrintable(e.message));
            return false;
        }
    }
    setField(i, value, true);
    return true;
}

QString Dataset::rangeFault(int i, const QVariant &value)
{
    if (i >= dataFieldCount_ || updateTable_.isEmpty() || !value.isValid() || value.isNull())
        return {};
    const std::vector<WriteColumn> &columns = writeColumns();
    const schema::Column *c = size_t(i) < columns.size() ? columns[size_t(i)].column : nullptr;
    if (!c || (!c->minimum && !c->maximum))
        return {};
    QVariant v = value;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            return {}; // empty text: no figure
        v = d;
    }
    const FieldDef &f = fields_[size_t(i)];
    const QString problem = schema::valueProblem(*c, v, {});
    if (problem.isEmpty())
        return {};
    // Typed or set before any save: the field's caption and its range.
    return QStringLiteral("“%1”%2，“%3”不能接受。").arg(f.caption.isEmpty() ? f.name : f.caption, schema::rangeText(*c), value.toString());
}

void Dataset::setCalc(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i < 0) {
        qWarning("Dataset %s: no field %s", qPrintable(name()), qPrintable(field));
        return;
    }
    setField(i, value, false);
}

void Dataset::setCalc(int field, const QVariant &value)
{
    if (field < 0 || field >= fieldCount()) {
        qWarning("Dataset %s: no field number %d", qPrintable(name()), field);
        return;
    }
    setField(field, value, false);
}

void Dataset::setField(int i, const QVariant &value, bool runRules)
{
    FieldDef &f = fields_[size_t(i)];
    if (f.kind == FieldKind::Lookup)
        return;
    // setValue has checked the figure and its range already; a value set quietly is checked here.
    if (f.kind != FieldKind::Calculated && !runRules) {
        if (const QString why = figureFault(f, value); !why.isEmpty()) {
            // Refused whatever set it (typing, paste, import, code): the field keeps its value.
            lastError_ = {why, {}};
            lastError_.explained = true;
            qWarning("Dataset %s: %s", qPrintable(name()), qPrintable(why));
            return;
        }
    }
    if (f.kind == FieldKind::Calculated || inCalc_) {
        Row *row = currentRow();
        if (!row)
            return;
        if (f.kind == FieldKind::Calculated) {
            // Its own slot: a packed row stays packed.
            calcSlot(*row, i) = value;
        } else {
            materialize(*row); // a data field that the calculation sets: the row unpacked as ever
            storeValue(*row, i, value);
            if (inCalc_) // noted, so that a read of it during a chain of changes is current
                noteCalcUse(calcWrites_, fields_.size(), i, kCalcSets);
        }
        if (!inCalc_)
            tellRow(cur_, i);
        return;
    }
    if (state_ == DsState::Inactive || (!currentRow() && state_ == DsState::Browse))
        return;
    if (state_ == DsState::Browse)
        edit();
    Row *row = currentRow();
    if (!row)
        return;
    storeValue(*row, i, value);
    if (!runRules || !rulesEnabled_) {
        // Set quietly: the calculated fields are computed again when read, unless the
        // calculated-fields rule, as learned while it ran, neither reads nor sets this field
        // (a tick, a remark): what it computed stands.
        if (!calcLearned_ || (size_t(i) < calcWrites_.size() && calcWrites_[size_t(i)]))
            row->calcValid = false;
        tellRow(cur_, i);
        return;
    }
    if (f.type == FieldType::String || f.type == FieldType::Unknown)
        invalidateLookupIndex();
    // The calculated fields are recomputed once for the whole chain of changes that this
    // value starts (unit price → amount → cartons), when it ends; a rule of the chain that
    // reads one of them (or a field that the calculation sets) gets it computed then. A field
    // that the calculated-fields rule neither reads nor sets, as learned while it ran (a
    // remark, a repriced unit price), leaves them as computed: the rule would compute the same
    // again. A row whose calculated fields were not computed yet (never shown) gets them when
    // they are read, unless the rule sets data fields, which its write needs now.
    const bool outermost = ruleDepth_ == 0;
    // Held until the chain ends, whatever its rules do to the rows.
    const RowPtr held = outermost && cur_ >= 0 && cur_ < int(view_.size()) ? set_.rows[size_t(view_[size_t(cur_)])] : nullptr;
    bool recalc = !calcLearned_ || (size_t(i) < calcWrites_.size() && calcWrites_[size_t(i)]);
    if (!recalc && !row->calcValid)
        recalc = std::any_of(calcWrites_.cbegin(), calcWrites_.cend(), [](char use) { return (use & kCalcSets) != 0; });
    if (recalc) {
        row->calcValid = false;
        staleRow_ = row;
    }
    tellRow(cur_, i);
    std::vector<const Rule *> &rules = fieldRules_;
    if (rules.size() != fields_.size()) {
        // Each field's change rule, found by name once per layout and set of rules.
        rules.assign(fields_.size(), nullptr);
        for (size_t k = 0; k < fields_.size(); ++k)
            if (auto r = changeRules_.find(fields_[k].name.toLower()); r != changeRules_.end() && r->second)
                rules[k] = &r->second;
    }
    if (const Rule *rule = rules[size_t(i)]) {
        if (ruleDepth_ >= 32) {
            qWarning("Dataset %s: field rules nest too deep at %s", qPrintable(name()), qPrintable(f.name));
            return;
        }
        ++ruleDepth_;
        struct Guard { int &d; ~Guard() { --d; } } guard{ruleDepth_};
        (*rule)(*this);
    }
    if (!outermost)
        return;
    const bool stale = held && staleRow_ == held.get();
    staleRow_ = nullptr;
    // While the controls are disabled (code copying or repricing rows) nothing shows the row:
    // its calculated fields are computed when read, not after every value set.
    if (stale && !held->calcValid && !(controlsOff_ > 0 && calcMayWait(calcLearned_, calcWrites_)))
        runCalc(*held);
}

void Dataset::runCalc(Row &row)
{
    row.calcValid = true;
    if (staleRow_ == &row)
        staleRow_ = nullptr;
    if (!calcRule_ || !rulesEnabled_)
        return;
    Row *savedActive = activeRow_;
    const bool savedInCalc = inCalc_;
    activeRow_ = &row;
    inCalc_ = true;
    calcRule_(*this);
    inCalc_ = savedInCalc;
    activeRow_ = savedActive;
    calcLearned_ = true;
}

void Dataset::refreshCalculated()
{
    KV_FOLLOW_MASTER();
    for (auto &r : set_.rows)
        r->calcValid = false;
    emit rowsReset();
}

// ---- navigation ----------------------------------------------------------------------

void Dataset::setCurrent(int row, bool notify)
{
    const int n = int(view_.size());
    if (n == 0) {
        cur_ = -1;
        eof_ = bof_ = true;
    } else {
        cur_ = std::clamp(row, 0, n - 1);
    }
    if (notify) {
        tellCurrent();
        if (afterScroll_ && cur_ >= 0)
            afterScroll_(*this);
    }
}

// ---- controls ---------------------------------------------------------------------------

void Dataset::disableControls()
{
    ++controlsOff_;
}

void Dataset::enableControls()
{
    if (controlsOff_ == 0 || --controlsOff_ > 0)
        return;
    const bool current = currentUntold_, state = stateUntold_;
    const int first = std::max(0, untoldFirst_), last = std::min(untoldLast_, int(view_.size()) - 1);
    // The rows are told with the fields set on them (toldChangeOf).
    std::vector<char> fields;
    fields.swap(untoldFields_);
    const Told told{untoldAnyField_ || untoldLayout_ != layout_, kNoField, &fields};
    currentUntold_ = stateUntold_ = false;
    untoldFirst_ = untoldLast_ = -1;
    untoldAnyField_ = false;
    if (state)
        emit stateChanged();
    const Told was = told_;
    if (first <= last) {
        told_ = told;
        emit rowsChanged(first, last);
        told_ = was;
    }
    if (current) {
        emit currentChanged(cur_);
    }
    if (first <= last) {
        told_ = told;
        emit rowChanged(cur_ >= first && cur_ <= last ? cur_ : first);
        told_ = was;
    }
}

void Dataset::tellCurrent()
{
    if (controlsOff_ > 0)
        currentUntold_ = true;
    else
        emit currentChanged(cur_);
}

void Dataset::tellRow(int row, int field)
{
    if (controlsOff_ == 0) {
        const Told was = told_;
        told_ = field == kAnyField ? Told{} : Told{false, field, nullptr};
        emit rowChanged(row);
        told_ = was;
        return;
    }
    if (row < 0)
        return;
    if (untoldFirst_ < 0 && untoldFields_.empty() && !untoldAnyField_)
        untoldLayout_ = layout_;
    untoldFirst_ = untoldFirst_ < 0 ? row : std::min(untoldFirst_, row);
    untoldLast_ = std::max(untoldLast_, row);
    if (field == kAnyField || untoldLayout_ != layout_) {
        untoldAnyField_ = true;
    } else if (field >= 0) {
        if (untoldFields_.size() <= size_t(field))
            untoldFields_.resize(std::max(fields_.size(), size_t(field) + 1), 0);
        untoldFields_[size_t(field)] = 1;
    }
}

bool Dataset::toldChangeOf(int field) const
{
    if (field < 0 || field >= int(fields_.size()))
        return false;
    if (told_.any)
        return true;
    auto named = [this](int k) {
        return told_.fields ? size_t(k) < told_.fields->size() && (*told_.fields)[size_t(k)] : k == told_.field;
    };
    if (named(field))
        return true;
    const FieldDef &f = fields_[size_t(field)];
    switch (f.kind) {
    case FieldKind::Lookup:
        return toldChangeOf(fieldIndex(f.lookupKeyField));
    case FieldKind::Calculated: {
        // Computed from the fields that the rule reads or sets, as learned while it ran.
        if (!calcRule_)
            return false;
        if (!calcLearned_)
            return true;
        for (size_t k = 0; k < calcWrites_.size(); ++k)
            if (calcWrites_[k] && named(int(k)))
                return true;
        return false;
    }
    case FieldKind::Data:
        break;
    }
    // The calculated-fields rule may set this field after a change of another.
    return calcRule_ && (!calcLearned_ || (size_t(field) < calcWrites_.size() && (calcWrites_[size_t(field)] & kCalcSets)));
}

void Dataset::tellState()
{
    if (controlsOff_ > 0)
        stateUntold_ = true;
    else
        emit stateChanged();
}

void Dataset::rowsMoved()
{
    // Rows came or went while the controls were off: every row is told when they come back.
    if (controlsOff_ > 0) {
        untoldFirst_ = 0;
        untoldLast_ = std::numeric_limits<int>::max();
        untoldAnyField_ = true; // what a place holds is another row's
        currentUntold_ = true;
    }
}

bool Dataset::checkBrowse(DbError *err)
{
    if (state_ == DsState::Edit || state_ == DsState::Insert)
        return post(err);
    return true;
}

bool Dataset::first()
{
    KV_FOLLOW_MASTER();
    if (!isOpen() || !checkBrowse(nullptr))
        return false;
    bof_ = true;
    eof_ = view_.empty();
    setCurrent(0);
    return !view_.empty();
}

bool Dataset::last()
{
    KV_FOLLOW_MASTER();
    if (!isOpen() || !checkBrowse(nullptr))
        return false;
    pullRows(-1);
    eof_ = true;
    bof_ = view_.empty();
    setCurrent(int(view_.size()) - 1);
    return !view_.empty();
}

bool Dataset::next()
{
    KV_FOLLOW_MASTER();
    if (!isOpen() || !checkBrowse(nullptr))
        return false;
    ensureRows(cur_ + 2);
    if (cur_ + 1 >= int(view_.size())) {
        eof_ = true;
        return false;
    }
    bof_ = false;
    eof_ = false;
    setCurrent(cur_ + 1);
    return true;
}

bool Dataset::prior()
{
    KV_FOLLOW_MASTER();
    if (!isOpen() || !checkBrowse(nullptr))
        return false;
    if (cur_ <= 0) {
        bof_ = true;
        return false;
    }
    bof_ = false;
    eof_ = false;
    setCurrent(cur_ - 1);
    return true;
}

bool Dataset::moveTo(int row)
{
    KV_FOLLOW_MASTER();
    if (isOpen() && row >= int(view_.size()))
        ensureRows(row + 1);
    if (!isOpen() || row < 0 || row >= int(view_.size()))
        return false;
    if (row == cur_)
        return true;
    if (!checkBrowse(nullptr))
        return false;
    bof_ = eof_ = false;
    setCurrent(row);
    return true;
}

bool Dataset::locate(const QStringList &fields, const QVariantList &values, bool partial)
{
    KV_FOLLOW_MASTER();
    if (!isOpen())
        return false;
    std::vector<int> idx;
    for (const QString &f : fields) {
        const int i = fieldIndex(f);
        if (i < 0)
            return false;
        idx.push_back(i);
    }
    // Rows not read yet are read on only as far as the search goes.
    for (int r = 0;; ++r) {
        if (r >= int(view_.size()))
            ensureRows(r + kFetchBatch);
        if (r >= int(view_.size()))
            break;
        const Row &row = *set_.rows[size_t(view_[size_t(r)])];
        bool match = true;
        for (size_t k = 0; k < idx.size() && match; ++k) {
            const QVariant have = rawValue(row, idx[k]);
            const QVariant want = values.value(int(k));
            if (partial)
                match = keyText(have).startsWith(keyText(want));
            else
                match = keyText(have) == keyText(want) && ((!have.isValid()) == (!want.isValid() || want.isNull()));
        }
        if (match)
            return moveTo(r);
    }
    return false;
}

void Dataset::invalidateLookupIndex()
{
    lookupIndex_.clear();
}

void Dataset::resetRowState()
{
    invalidateLookupIndex();
    keyed_.clear();
    keyedQueries_ = 0;
    gone_.clear();
    sumsAsRead_.clear();
}

const Dataset::LookupIndex &Dataset::indexOf(const QString &keyField, int ki) const
{
    // Extended over the rows read since, the first row of a key counting.
    LookupIndex &ix = lookupIndex_[keyField.toLower()];
    if (ix.indexed < set_.rows.size())
        ix.rows.reserve(qsizetype(set_.rows.size()));
    for (; ix.indexed < set_.rows.size(); ++ix.indexed) {
        const QString k = keyText(dataValue(*set_.rows[ix.indexed], ki));
        if (!k.isEmpty() && !ix.rows.contains(k))
            ix.rows.insert(k, int(ix.indexed));
    }
    return ix;
}

QVariantMap Dataset::storedParams(const QVariantMap &extra) const
{
    QVariantMap out;
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        out.insert(it.key(), db_.toDb(it.value()));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        out.insert(it.key(), db_.toDb(it.value()));
    return out;
}

bool Dataset::keyedLookups(int ki, int ri) const
{
    // Rows not read yet are unchanged, so the snapshot shows them as this dataset would.
    return fetcher_ && fetcher_->reader() && ki < queryColumns_ && (ri < 0 || ri < queryColumns_)
        && !fields_[size_t(ki)].lazyBlob && (ri < 0 || !fields_[size_t(ri)].lazyBlob)
        && keyedQueries_ < kMaxKeyedQueries && !hasPendingChanges();
}

bool Dataset::lookupPending(const QString &keyField, const QVariant &key) const
{
    if (!isOpen() || !fetcher_ || !fetcher_->hasMore())
        return false;
    const int ki = fieldIndex(keyField);
    const QString k = keyText(key);
    if (ki < 0 || k.isEmpty() || indexOf(keyField, ki).rows.contains(k) || keyed_.value(keyField.toLower()).contains(k))
        return false;
    return keyedLookups(ki, -1);
}

void Dataset::findKeys(const QString &keyField, int ki, const QStringList &texts, const QVariantList &keys) const
{
    // Key columns that ignore letter case (or hold numbers) match the keys as they are and
    // use their index; others are compared in lower case.
    const schema::Column *col = tableDef_ ? tableDef_->column(fields_[size_t(ki)].name) : nullptr;
    const bool asIs = col && (col->nocase || (col->type != schema::ColType::Text && col->type != schema::ColType::Memo));
    const QString column = QStringLiteral("kv_l.") + sql::ident(fields_[size_t(ki)].name);
    auto &found = keyed_[keyField.toLower()];
    for (qsizetype at = 0; at < texts.size(); at += 500) {
        QStringList marks;
        QVariantMap extra;
        for (qsizetype i = at; i < std::min(texts.size(), at + 500); ++i) {
            const QString p = QStringLiteral("kv_k%1").arg(i - at);
            marks << QLatin1Char(':') + p;
            const QVariant &k = keys[i];
            extra.insert(p, !asIs ? QVariant(texts[i]) : k.typeId() == QMetaType::QString ? QVariant(k.toString().trimmed()) : k);
        }
        const QString text = QStringLiteral("select * from (%1) kv_l where %2 in (%3)")
                                 .arg(effectiveSql(), asIs ? column : QStringLiteral("lower(%1)").arg(column),
                                      marks.join(QLatin1Char(',')));
        ++keyedQueries_;
        QString error;
        RowReader *reader = fetcher_ ? fetcher_->reader() : nullptr;
        const auto rows = reader ? reader->query(text, storedParams(extra), &error) : std::nullopt;
        if (!rows) {
            keyedQueries_ = kMaxKeyedQueries; // the rows are read instead
            return;
        }
        for (const QVariantList &r : *rows) {
            const QString k = keyText(normalize(r.value(ki), fields_[size_t(ki)].type));
            if (!found.contains(k))
                found.insert(k, std::make_shared<const QVariantList>(r));
        }
        for (qsizetype i = at; i < std::min(texts.size(), at + 500); ++i)
            if (!found.contains(texts[i]))
                found.insert(texts[i], nullptr); // no such row
    }
}

void Dataset::prepareLookups(const QString &keyField, const QVariantList &keys) const
{
    KV_FOLLOW_MASTER();
    if (!isOpen() || !fetcher_ || !fetcher_->hasMore())
        return;
    const int ki = fieldIndex(keyField);
    if (ki < 0 || !keyedLookups(ki, -1))
        return;
    const LookupIndex &ix = indexOf(keyField, ki);
    const auto known = keyed_.value(keyField.toLower());
    QStringList texts;
    QVariantList values;
    QSet<QString> seen;
    for (const QVariant &key : keys) {
        const QString k = keyText(key);
        if (k.isEmpty() || ix.rows.contains(k) || known.contains(k) || seen.contains(k))
            continue;
        seen.insert(k);
        texts << k;
        values << key;
    }
    if (!texts.isEmpty())
        findKeys(keyField, ki, texts, values);
}

QVariant Dataset::lookup(const QString &keyField, const QVariant &key, const QString &resultField) const
{
    KV_FOLLOW_MASTER();
    if (!isOpen())
        return {};
    const int ki = fieldIndex(keyField), ri = fieldIndex(resultField);
    if (ki < 0 || ri < 0)
        return {};
    const QString k = keyText(key);
    if (k.isEmpty())
        return {};
    {
        const LookupIndex &ix = indexOf(keyField, ki);
        if (auto it = ix.rows.constFind(k); it != ix.rows.constEnd())
            return rawValue(*set_.rows[size_t(*it)], ri);
    }
    if (!fetcher_ || !fetcher_->hasMore())
        return {};
    // A key among the rows not read yet: found in the snapshot of the read, not by reading
    // every row before it.
    const bool keyed = ri < queryColumns_ && !fields_[size_t(ri)].lazyBlob;
    if (keyed && !keyed_.value(keyField.toLower()).contains(k) && keyedLookups(ki, ri))
        findKeys(keyField, ki, {k}, {key});
    if (keyed) {
        const auto found = keyed_.value(keyField.toLower());
        if (auto it = found.constFind(k); it != found.constEnd())
            return *it ? normalize((*it)->value(ri), fields_[size_t(ri)].type) : QVariant();
    }
    ensureRows(-1);
    const LookupIndex &all = indexOf(keyField, ki);
    if (auto it = all.rows.constFind(k); it != all.rows.constEnd())
        return rawValue(*set_.rows[size_t(*it)], ri);
    return {};
}

double Dataset::sumAsRead(int f) const
{
    const FieldDef &def = fields_[size_t(f)];
    if (fetcher_ && fetcher_->hasMore()) {
        // The rows not read yet are summed by the database, in the snapshot of the read.
        if (RowReader *reader = fetcher_->reader()) {
            QString error;
            const auto rows = reader->query(QStringLiteral("select sum(kv_s.%1) from (%2) kv_s")
                                                .arg(sql::ident(def.name), effectiveSql()),
                                            storedParams(), &error);
            if (rows && rows->size() == 1)
                return rows->front().value(0).toDouble();
        }
        ensureRows(-1);
    }
    long double sum = 0;
    for (const auto *rows : {&set_.rows, &set_.deleted, &gone_})
        for (const RowPtr &r : *rows)
            if (r->raw)
                sum += normalize(cells::cellValue(r->raw, cellColumns_, f), def.type).toDouble();
    return double(sum);
}

double Dataset::columnSum(const QString &field) const
{
    KV_FOLLOW_MASTER();
    const int f = fieldIndex(field);
    if (!isOpen() || f < 0)
        return 0;
    const FieldDef &def = fields_[size_t(f)];
    long double sum = 0;
    if (filter_ || def.kind != FieldKind::Data || def.lazyBlob || f >= queryColumns_) {
        // Filtered rows, calculated and looked-up values: every visible row as shown.
        ensureRows(-1);
        for (int v = 0; v < int(view_.size()); ++v)
            sum += rawValue(*set_.rows[size_t(view_[size_t(v)])], f).toDouble();
        return double(sum);
    }
    // The rows of the query as read, once per reading; then what the rows held show
    // differently: edits, added rows, deleted rows.
    auto it = sumsAsRead_.constFind(f);
    if (it == sumsAsRead_.constEnd())
        it = sumsAsRead_.insert(f, sumAsRead(f));
    sum = *it;
    auto asRead = [&](const Row &r) { return normalize(cells::cellValue(r.raw, cellColumns_, f), def.type).toDouble(); };
    for (const RowPtr &r : set_.rows) {
        if (!r->raw)
            sum += dataValue(*r, f).toDouble();
        else if (r->data && !r->data->values.empty())
            sum += r->data->values[size_t(f)].toDouble() - asRead(*r);
        else if (r->data)
            if (const QVariant *v = fieldIn(r->data->pending, f) ? fieldIn(r->data->pending, f) : fieldIn(r->data->stored, f))
                sum += v->toDouble() - asRead(*r);
    }
    for (const auto *rows : {&set_.deleted, &gone_})
        for (const RowPtr &r : *rows)
            if (r->raw)
                sum -= asRead(*r);
    return double(sum);
}

void Dataset::setFilter(std::function<bool(const Dataset &, int)> pred)
{
    KV_FOLLOW_MASTER();
    checkBrowse(nullptr);
    pullRows(-1, false);
    filter_ = std::move(pred);
    rebuildView(true);
    emit rowsReset();
    setCurrent(cur_);
}

void Dataset::narrowFilter(std::function<bool(const Dataset &, int)> pred)
{
    KV_FOLLOW_MASTER();
    if (!filter_ || fetcher_) {
        setFilter(std::move(pred));
        return;
    }
    checkBrowse(nullptr);
    filter_ = std::move(pred);
    const Row *current = cur_ >= 0 && cur_ < int(view_.size()) ? set_.rows[size_t(view_[size_t(cur_)])].get() : nullptr;
    std::vector<int> kept;
    for (int r : view_)
        if (filter_(*this, r))
            kept.push_back(r);
    view_.swap(kept);
    cur_ = -1;
    for (int v = 0; current && v < int(view_.size()); ++v)
        if (set_.rows[size_t(view_[size_t(v)])].get() == current) { cur_ = v; break; }
    if (cur_ < 0 && !view_.empty())
        cur_ = 0;
    eof_ = bof_ = view_.empty();
    emit rowsReset();
    setCurrent(cur_);
}

QVariant Dataset::readValue(int readIndex, int fieldIdx) const
{
    KV_FOLLOW_MASTER();
    if (readIndex < 0 || readIndex >= int(set_.rows.size()) || fieldIdx < 0 || fieldIdx >= int(fields_.size()))
        return {};
    return rawValue(*set_.rows[size_t(readIndex)], fieldIdx);
}

void Dataset::clearFilter()
{
    KV_FOLLOW_MASTER();
    setFilter({});
}

void Dataset::setSort(const QString &spec)
{
    KV_FOLLOW_MASTER();
    checkBrowse(nullptr);
    pullRows(-1, false);
    sortSpec_ = spec;
    rebuildView(true);
    emit rowsReset();
    setCurrent(cur_);
}

void Dataset::rebuildView(bool keepCurrent)
{
    const Row *current = (keepCurrent && cur_ >= 0 && cur_ < int(view_.size())) ? set_.rows[size_t(view_[size_t(cur_)])].get() : nullptr;
    view_.clear();
    view_.reserve(set_.rows.size());
    for (int r = 0; r < int(set_.rows.size()); ++r)
        view_.push_back(r);
    if (filter_) {
        // The predicate reads rows through valueAt(), which indexes the full view here.
        std::vector<int> kept;
        for (int v = 0; v < int(view_.size()); ++v)
            if (filter_(*this, v))
                kept.push_back(view_[size_t(v)]);
        view_.swap(kept);
    }
    if (!sortSpec_.trimmed().isEmpty()) {
        std::vector<std::pair<int, bool>> keys;
        for (const QString &part : sortSpec_.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList words = part.simplified().split(QLatin1Char(' '));
            const int i = fieldIndex(words.value(0));
            if (i >= 0)
                keys.emplace_back(i, words.value(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0);
        }
        // Each row's sort values are read once, not at every comparison.
        const size_t nk = keys.size();
        std::vector<QVariant> sortValues(set_.rows.size() * nk);
        for (int r : view_)
            for (size_t k = 0; k < nk; ++k)
                sortValues[size_t(r) * nk + k] = rawValue(*set_.rows[size_t(r)], keys[k].first);
        std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
            for (size_t k = 0; k < nk; ++k) {
                const int c = compareValues(sortValues[size_t(a) * nk + k], sortValues[size_t(b) * nk + k]);
                if (c != 0)
                    return keys[k].second ? c > 0 : c < 0;
            }
            return false;
        });
    }
    cur_ = -1;
    if (current) {
        for (int v = 0; v < int(view_.size()); ++v)
            if (set_.rows[size_t(view_[size_t(v)])].get() == current) { cur_ = v; break; }
    }
    if (cur_ < 0 && !view_.empty())
        cur_ = 0;
    eof_ = bof_ = view_.empty();
}

// ---- editing -------------------------------------------------------------------------

void Dataset::edit()
{
    KV_FOLLOW_MASTER();
    if (state_ == DsState::Edit || state_ == DsState::Insert)
        return;
    Row *row = currentRow();
    if (state_ != DsState::Browse || !row)
        return;
    editBackupStatus_ = row->status;
    if (isPacked(*row)) {
        // The row stays packed: the edit's values go beside its cells, and what was set on it
        // before is the edit's starting point (none for a row as read).
        editBackup_.clear();
        editPending_.clear();
        if (row->data)
            editPending_ = row->data->pending;
        editPackedRow_ = row;
        state_ = DsState::Edit;
        tellState();
        return;
    }
    editPackedRow_ = nullptr;
    editPending_.clear();
    std::vector<QVariant> &values = row->data->values, &original = row->data->original;
    // The values as the edit began, for cancel() and oldValue(). A row that holds what was read
    // or last written (most rows: its values are its original) keeps no copy: cancel() takes
    // them from what was read.
    bool asRead = row->status == RowStatus::Unchanged;
    if (asRead && original.empty()) {
        original.assign(values.begin(), values.begin() + dataFieldCount_);
    } else {
        for (int i = 0; i < dataFieldCount_ && asRead; ++i)
            asRead = size_t(i) < original.size() && sameValue(values[size_t(i)], original[size_t(i)]);
    }
    if (asRead)
        editBackup_.clear();
    else
        editBackup_.assign(values.begin(), values.end());
    state_ = DsState::Edit;
    tellState();
}

void Dataset::insert()
{
    KV_FOLLOW_MASTER();
    addRow(cur_ < 0 ? 0 : cur_);
}

void Dataset::append()
{
    KV_FOLLOW_MASTER();
    addRow(std::numeric_limits<int>::max());
}

void Dataset::addRow(int pos)
{
    if (state_ == DsState::Inactive || !checkBrowse(nullptr))
        return;
    // Added rows follow every row read, so the rest of the query is read first.
    pullRows(-1);
    pos = std::clamp(pos, 0, int(view_.size()));
    auto row = std::make_shared<Row>();
    row->layout = layout_;
    row->data = std::make_unique<RowData>();
    row->data->values.resize(size_t(dataFieldCount_));
    row->status = RowStatus::Inserted;
    set_.rows.push_back(row);
    view_.insert(view_.begin() + pos, int(set_.rows.size()) - 1);
    cur_ = pos;
    bof_ = eof_ = false;
    editBackup_.clear();
    editPending_.clear();
    editPackedRow_ = nullptr;
    state_ = DsState::Insert;
    invalidateLookupIndex();
    rowsMoved();
    emit rowInserted(pos);
    tellState();
    tellCurrent();
    if (afterInsert_)
        afterInsert_(*this);
    if (!row->calcValid && !(controlsOff_ > 0 && calcMayWait(calcLearned_, calcWrites_))) // the defaults' changes have computed it already
        runCalc(*row);
}

bool Dataset::post(DbError *err)
{
    KV_FOLLOW_MASTER();
    if (state_ == DsState::Inactive && openFailed_) {
        // A dataset that could not open holds nothing to write: its open's error.
        if (err)
            *err = lastError_;
        return false;
    }
    if (state_ != DsState::Edit && state_ != DsState::Insert)
        return true;
    Row *rowp = currentRow();
    if (!rowp)
        return false;
    if (beforePost_) {
        try {
            beforePost_(*this);
        } catch (const DatasetAbort &abort) {
            lastError_ = {abort.message, {}};
            if (err)
                *err = lastError_;
            return false;
        }
    }
    const DsState was = state_;
    // The row and its edit as they are, to put back if the write fails or the caller's
    // transaction rolls back (an insert without the autonumber it got). The edit's backup is
    // moved, not copied: it goes with the record once the row is written.
    std::vector<QVariant> backup = std::move(editBackup_);
    editBackup_.clear();
    FieldValues pendingBackup = std::move(editPending_);
    editPending_.clear();
    const bool packedEdit = std::exchange(editPackedRow_, nullptr) != nullptr;
    const std::shared_ptr<Unsettled> before = batch_ ? nullptr : unsettled(set_.rows[size_t(view_[size_t(cur_)])]);
    if (was == DsState::Edit && rowp->status == RowStatus::Unchanged) {
        std::vector<int> changed;
        changedFields(*rowp, changed);
        if (!changed.empty())
            rowp->status = RowStatus::Modified;
    }
    if (!batch_ && rowp->status != RowStatus::Unchanged) {
        RowPtr row = set_.rows[size_t(view_[size_t(cur_)])];
        std::optional<GroupedWrites> group;
        if (groupedWrites_)
            group.emplace(db_);
        const bool nested = Transaction::isOpen(db_);
        DbError e;
        const bool ok = writeAlone(row, false, &e);
        if (!ok) {
            restoreRows(*before);
            editBackup_ = std::move(backup);
            editPending_ = std::move(pendingBackup);
            editPackedRow_ = packedEdit && isPacked(*rowp) ? rowp : nullptr;
            lastError_ = saveError(e);
            if (err)
                *err = lastError_;
            return false; // stays in edit state with the user's values
        }
        before->settle(*this, *rowp);
        rowp->status = RowStatus::Unchanged;
        if (nested) {
            if (before->editRow) {
                before->editBackup = std::move(backup);
                before->editPending = std::move(pendingBackup);
                before->editPacked = packedEdit;
            }
            keepUntilSettled(before, false);
        }
    }
    // The backup's room serves the next edit: posting row after row then takes no new block
    // per row.
    if (backup.capacity() > 0 && editBackup_.capacity() == 0) {
        backup.clear();
        editBackup_.swap(backup);
    }
    state_ = DsState::Browse;
    tellState();
    // An edit's values were told as they were set; an added row may hold values that the
    // database gave it.
    tellRow(cur_, was == DsState::Insert ? kAnyField : kNoField);
    return true;
}

bool Dataset::setColumn(const QString &field, const std::vector<int> &rows, const QVariantList &values, DbError *err)
{
    KV_FOLLOW_MASTER();
    const int f = fieldIndex(field);
    if (!isOpen() || f < 0 || fields_[size_t(f)].kind != FieldKind::Data || rows.size() != size_t(values.size())) {
        qWarning("Dataset %s: no column %s to set on %d rows", qPrintable(name()), qPrintable(field), int(rows.size()));
        return false;
    }
    // Every value is checked before any row changes.
    for (const QVariant &v : values) {
        if (DbError e = refusal(fields_[size_t(f)], v, [&] { return rangeFault(f, v); }); e.isSet()) {
            lastError_ = e;
            if (err)
                *err = lastError_;
            return false;
        }
    }
    if (!checkBrowse(err))
        return false;
    if (const auto last = std::max_element(rows.cbegin(), rows.cend()); last != rows.cend())
        ensureRows(*last + 1);
    const FieldType type = fields_[size_t(f)].type;
    const bool blob = type == FieldType::Blob || fields_[size_t(f)].lazyBlob;
    // A row still packed takes the value without being unpacked when storing it is all that
    // setValue and post would do: the post is kept pending (a batch), no before-post rule, no
    // change rule runs for the field, and the calculated fields may wait until they are read.
    bool packedSets = batch_ && !blob && !beforePost_;
    if (packedSets && rulesEnabled_) {
        const auto rule = changeRules_.find(fields_[size_t(f)].name.toLower());
        packedSets = (rule == changeRules_.end() || !rule->second) && (!calcRule_ || calcMayWait(calcLearned_, calcWrites_));
    }
    const int keep = cur_;
    bool ok = true, setPackedRows = false;
    {
        ControlsDisabled quiet(*this);
        for (size_t k = 0; k < rows.size() && ok; ++k) {
            const int place = rows[k];
            if (place < 0 || place >= int(view_.size()))
                continue;
            Row &row = *set_.rows[size_t(view_[size_t(place)])];
            // What the row holds, read in place: a row that keeps its value is not unpacked.
            if (!blob && sameValue(dataValue(row, f), normalize(values[qsizetype(k)], type)))
                continue;
            if (packedSets && row.raw && !(row.data && !row.data->values.empty())) {
                setPacked(row, f, normalize(values[qsizetype(k)], type));
                setPackedRows = true;
                tellRow(place, f);
                continue;
            }
            cur_ = place;
            bof_ = eof_ = false;
            edit();
            setField(f, values[qsizetype(k)], true);
            if (!post(err)) {
                cancel(); // the row as it was; the rows before it keep their values
                ok = false;
            }
        }
        cur_ = view_.empty() ? -1 : std::clamp(keep, 0, int(view_.size()) - 1);
        if (setPackedRows) {
            if (type == FieldType::String || type == FieldType::Unknown)
                invalidateLookupIndex();
            tellState(); // as the edits and posts of those rows would have told
        }
    }
    return ok;
}

void Dataset::setPacked(Row &row, int f, QVariant v)
{
    if (!row.data)
        row.data = std::make_unique<RowData>();
    putField(row.data->pending, f, std::move(v));
    // The row holds a value other than its own (setColumn skips the rest): changed since read.
    row.status = RowStatus::Modified;
    // As a value set quietly (setField): the calculated fields stand unless the rule uses it.
    if (!calcLearned_ || (size_t(f) < calcWrites_.size() && calcWrites_[size_t(f)]))
        row.calcValid = false;
}

void Dataset::cancel()
{
    KV_FOLLOW_MASTER();
    if (state_ == DsState::Insert) {
        const int pos = cur_;
        const int rowIndex = view_[size_t(pos)];
        set_.rows.erase(set_.rows.begin() + rowIndex);
        view_.erase(view_.begin() + pos);
        for (int &v : view_)
            if (v > rowIndex) --v;
        state_ = DsState::Browse;
        invalidateLookupIndex();
        rowsMoved();
        emit rowRemoved(pos);
        tellState();
        setCurrent(pos >= int(view_.size()) ? int(view_.size()) - 1 : pos);
        return;
    }
    if (state_ == DsState::Edit) {
        Row *row = currentRow();
        if (row && row == editPackedRow_) {
            // Still packed: the fields set on it as the edit began, over what it holds as read.
            if (row->data)
                row->data->pending = std::move(editPending_);
            row->status = editBackupStatus_;
            row->calcValid = false;
        } else if (row && !editBackup_.empty()) {
            std::copy(editBackup_.begin(), editBackup_.end(), row->data->values.begin());
            row->status = editBackupStatus_;
            row->calcValid = false; // the calculated fields follow the values
        } else if (row && row->data && row->data->original.size() >= size_t(dataFieldCount_)) {
            // The edit began on the values read or last written (edit()).
            std::copy(row->data->original.begin(), row->data->original.begin() + dataFieldCount_, row->data->values.begin());
            row->status = editBackupStatus_;
            row->calcValid = false;
        }
        state_ = DsState::Browse;
        editBackup_.clear();
        editPending_.clear();
        editPackedRow_ = nullptr;
        invalidateLookupIndex();
        tellState();
        tellRow(cur_);
    }
}

bool Dataset::remove(DbError *err)
{
    KV_FOLLOW_MASTER();
    if (state_ == DsState::Insert) {
        cancel();
        return true;
    }
    if (state_ == DsState::Edit)
        cancel();
    if (state_ != DsState::Browse || cur_ < 0)
        return false;
    const int pos = cur_;
    const int rowIndex = view_[size_t(pos)];
    RowPtr row = set_.rows[size_t(rowIndex)];
    materialize(*row);
    if (row->status != RowStatus::Inserted) {
        if (row->data->original.empty())
            row->data->original.assign(row->data->values.begin(), row->data->values.begin() + dataFieldCount_);
        if (!batch_) {
            std::optional<GroupedWrites> group;
            if (groupedWrites_)
                group.emplace(db_);
            const bool nested = Transaction::isOpen(db_);
            DbError e;
            const bool ok = writeAlone(row, true, &e);
            if (!ok) {
                lastError_ = saveError(e);
                if (err)
                    *err = lastError_;
                return false;
            }
            if (row->raw)
                gone_.push_back(row); // its value as read still counts in the sums as read
            if (nested) { // back in its place if the caller's transaction rolls back
                auto before = unsettled(row);
                before->removed = row;
                before->removedAt = rowIndex;
                keepUntilSettled(std::move(before), false);
            }
        } else {
            set_.deleted.push_back(row);
        }
    }
    set_.rows.erase(set_.rows.begin() + rowIndex);
    view_.erase(view_.begin() + pos);
    for (int &v : view_)
        if (v > rowIndex) --v;
    invalidateLookupIndex();
    rowsMoved();
    emit rowRemoved(pos);
    ensureRows(pos + 1); // the row that followed becomes current, also when not read yet
    setCurrent(pos >= int(view_.size()) ? int(view_.size()) - 1 : pos);
    return true;
}

bool Dataset::writeAlone(const RowPtr &row, bool isDelete, DbError *err)
{
    // Outside a transaction the row is written in one of its own. Inside one, SQLite undoes a
    // statement that fails by itself; the server's transaction would be lost with the
    // statement, which matters only to a caller that goes on after a failure (not an
    // all-or-nothing one): there the row's statements are undone alone (RowSavepoint, which
    // takes no round trip of its own).
    if (!Transaction::isOpen(db_)) {
        Transaction tx(db_);
        const bool ok = tx.ok() && writeRow(row, isDelete, err) && tx.commit();
        if (!ok && !err->isSet())
            *err = tx.error();
        return ok;
    }
    RowSavepoint sp(db_);
    if (!writeRow(row, isDelete, err)) {
        sp.undo();
        return false;
    }
    sp.keep();
    return true;
}

const std::vector<Dataset::WriteColumn> &Dataset::writeColumns()
{
    const WriteColumnsFor now{layout_, tableDef_, viewDef_, keyFields_};
    if (now == writeColumnsFor_ && writeColumns_.size() == size_t(dataFieldCount_))
        return writeColumns_;
    writeColumnsFor_ = now;
    writeColumns_.assign(size_t(dataFieldCount_), {});
    updateTexts_.clear();
    const schema::Table *target = tableDef_ ? tableDef_ : viewDef_ ? schema::Schema::business().table(viewDef_->writes) : nullptr;
    for (int i = 0; i < dataFieldCount_; ++i) {
        const FieldDef &f = fields_[size_t(i)];
        WriteColumn &w = writeColumns_[size_t(i)];
        w.key = keyFields_.contains(f.name, Qt::CaseInsensitive);
        // Columns that belong to the table (all data fields when the table is not declared).
        if (f.kind != FieldKind::Data)
            w.inTable = false;
        else if (tableDef_)
            w.inTable = tableDef_->column(f.name) != nullptr;
        else if (viewDef_ && !viewDef_->columns.isEmpty())
            w.inTable = viewDef_->columns.contains(f.name, Qt::CaseInsensitive) || w.key;
        else
            w.inTable = true;
        w.column = target ? target->column(f.name) : nullptr;
    }
    return writeColumns_;
}

bool Dataset::writeRow(const RowPtr &row, bool isDelete, DbError *err)
{
    if (updateTable_.isEmpty() || readOnly_) {
        *err = {QStringLiteral("数据集 %1 不能修改。").arg(name()), QStringLiteral("read-only dataset")};
        return false;
    }
    const std::vector<WriteColumn> &columns = writeColumns();
    auto inTable = [&](int i) { return columns[size_t(i)].inTable; };
    // A value that the table cannot hold (a text wider than its column, a NUL) is refused
    // before anything is written, with the same words on both databases.
    auto refused = [&](int i, const QVariant &v) {
        const schema::Column *c = columns[size_t(i)].column;
        const QString problem = c ? schema::valueProblem(*c, v, fields_[size_t(i)].caption) : QString();
        if (problem.isEmpty())
            return false;
        *err = {problem, QStringLiteral("%1.%2").arg(updateTable_, fields_[size_t(i)].name), false, true};
        return true;
    };
    // The values in the order of the text's placeholders.
    QVariantList params;
    // False while the values are bound to a text made before for a row like this one.
    bool building = true;
    auto bind = [&](const QVariant &v) {
        params << v;
        return building ? QLatin1Char(':') + paramName(int(params.size()) - 1) : QString();
    };
    const bool sqlite = db_.isSqlite();
    // The row is named by its key and must still hold what was read. Short: the key, the
    // values read of the columns that change, and on the server the row's version (a change
    // of any column gives the row a new one); SQLite keeps no row version, so there the short
    // form holds while nothing but this dataset wrote the table since it read the row, which
    // the connection tells (changeMark). Otherwise every value read is compared.
    const QVariant version = rowVersion(*row);
    const bool versioned = version.isValid() && !version.isNull();
    const bool untouched = sqlite && !viewDef_ && !writingStash_ && readMark_ && db_.changeMark(updateTable_) == readMark_;
    // A short condition that finds no row falls back to every value read, so that a row whose
    // values are back to what was read (another user's change undone) is still written.
    bool shortForm = versioned || untouched;
    auto whereOriginal = [&](const std::vector<int> &changed) -> std::optional<QString> {
        QStringList conds;
        for (const QString &k : keyFields_) {
            const int i = fieldIndex(k);
            if (i < 0 || i >= dataFieldCount_)
                return std::nullopt;
        }
        auto compare = [&](int i) {
            const QVariant read = valueRead(*row, i);
            if (!building) { // the same values bound in the same order as heldCondition binds them
                if (read.isValid() && !read.isNull())
                    bind(db_.toDb(read));
                return;
            }
            conds << heldCondition(sql::ident(fields_[size_t(i)].name), fields_[size_t(i)].type, columns[size_t(i)].key, read, sqlite,
                                   [&](const QVariant &v) { return bind(db_.toDb(v)); });
        };
        auto comparable = [&](int i) {
            return inTable(i) && !fields_[size_t(i)].lazyBlob && fields_[size_t(i)].type != FieldType::Blob;
        };
        if (shortForm) {
            for (const QString &k : keyFields_)
                compare(fieldIndex(k));
            for (int i : changed)
                if (comparable(i) && !columns[size_t(i)].key)
                    compare(i);
            if (versioned) {
                const QString at = bind(version);
                if (building)
                    conds << QStringLiteral("xmin::text = %1").arg(at);
            }
        } else {
            for (int i = 0; i < dataFieldCount_; ++i)
                if (comparable(i))
                    compare(i);
        }
        return conds.join(QLatin1String(" AND "));
    };
    // The version of the row as written comes back with the write.
    const QString returnVersion = rowVersion_ ? QStringLiteral(" RETURNING ") + QString::fromLatin1(kRowVersion) : QString();

    for (;;) {
        params.clear();
        building = true;
        QString text;
        if (isDelete) {
            if (keyFields_.isEmpty()) {
                *err = {QStringLiteral("数据表 %1 没有主键，不能删除。").arg(updateTable_), QStringLiteral("no key")};
                return false;
            }
            auto where = whereOriginal({});
            if (!where) {
                *err = {QStringLiteral("数据集 %1 缺少主键字段。").arg(name()), QStringLiteral("key not selected")};
                return false;
            }
            text = QStringLiteral("DELETE FROM %1 WHERE %2").arg(sql::ident(updateTable_), *where);
        } else if (row->status == RowStatus::Inserted) {
            // The text depends on the columns given a value: the lines of a new document share
            // a few texts, made once.
            QByteArray shape("i");
            shape += rowVersion_ ? 'v' : '-';
            shape += viewDef_ ? 'w' : '-';
            for (int i = 0; i < dataFieldCount_; ++i) {
                if (!inTable(i))
                    continue;
                const QVariant &v = row->data->values[size_t(i)];
                if (!v.isValid() || v.isNull())
                    continue;
                if (refused(i, v))
                    return false;
                shape += char(i & 0xff);
                shape += char(i >> 8);
                bind(v);
            }
            const auto made = updateTexts_.constFind(shape);
            if (made != updateTexts_.cend()) {
                text = *made;
            } else {
                QStringList cols, vals;
                for (qsizetype k = 3; k < shape.size(); k += 2) {
                    cols << sql::ident(fields_[size_t(uchar(shape[k]) | uchar(shape[k + 1]) << 8)].name);
                    vals << QLatin1Char(':') + paramName(int(vals.size()));
                }
                if (cols.isEmpty())
                    text = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sql::ident(updateTable_));
                else
                    text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(sql::ident(updateTable_), cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')));
                // The row as stored (autonumber, column defaults) comes back with the insert;
                // a view writes through its triggers and returns nothing.
                if (!viewDef_)
                    text += rowVersion_ ? QStringLiteral(" RETURNING *, ") + QString::fromLatin1(kRowVersion) : QStringLiteral(" RETURNING *");
                updateTexts_.insert(shape, text);
            }
        } else {
            if (keyFields_.isEmpty()) {
                *err = {QStringLiteral("数据表 %1 没有主键，不能修改。").arg(updateTable_), QStringLiteral("no key")};
                return false;
            }
            std::vector<int> changed;
            changedFields(*row, changed);
            changed.erase(std::remove_if(changed.begin(), changed.end(), [&](int i) { return !inTable(i); }), changed.end());
            for (int i : changed)
                if (refused(i, dataValue(*row, i)))
                    return false;
            if (changed.empty())
                return true;
            // The text depends on the columns written, the form of the condition and which of
            // the values it compares were read as null (IS NULL): the rows of a repricing
            // share one text, made once.
            auto readNull = [&](int i) {
                const QVariant r = valueRead(*row, i);
                return !r.isValid() || r.isNull();
            };
            QByteArray shape;
            shape.reserve(int(changed.size()) * 3 + 8);
            shape += shortForm ? (versioned ? 'v' : 's') : 'f';
            for (int i : changed) {
                shape += char(i & 0xff);
                shape += char(i >> 8);
                shape += readNull(i) ? '1' : '0';
            }
            if (shortForm) {
                for (const QString &k : keyFields_)
                    if (const int ki = fieldIndex(k); ki >= 0 && ki < dataFieldCount_)
                        shape += readNull(ki) ? '1' : '0';
            } else {
                for (int i = 0; i < dataFieldCount_; ++i)
                    shape += readNull(i) ? '1' : '0';
            }
            QHash<QByteArray, QString> &texts = updateTexts_;
            const auto made = texts.constFind(shape);
            building = made == texts.cend();
            QStringList sets;
            for (int i : changed) {
                const QString at = bind(db_.toDb(writtenValue(fields_[size_t(i)].type, dataValue(*row, i))));
                if (building)
                    sets << sql::ident(fields_[size_t(i)].name) + QLatin1String(" = ") + at;
            }
            auto where = whereOriginal(changed);
            if (!where) {
                *err = {QStringLiteral("数据集 %1 缺少主键字段。").arg(name()), QStringLiteral("key not selected")};
                return false;
            }
            if (building) {
                text = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(sql::ident(updateTable_), sets.join(QLatin1Char(',')), *where) + returnVersion;
                texts.insert(shape, text);
            } else {
                text = *made;
            }
        }
        // SQLite counts the rows that a view's triggers change only in total_changes().
        const bool countByTotal = viewDef_ && sqlite;
        const qlonglong totalBefore = countByTotal ? db_.scalar(QStringLiteral("SELECT total_changes()")).toLongLong() : 0;
        auto q = execInOrder(db_, text, params, err);
        if (!q)
            return false;
        // This dataset's own write: the table still holds nothing that it did not read or write.
        auto wrote = [&] {
            if (untouched)
                readMark_ = db_.changeMark(updateTable_);
        };
        if (!isDelete && row->status == RowStatus::Inserted) {
            if (!viewDef_ && q->next()) {
                const QSqlRecord rec = q->record();
                for (int c = 0; c < rec.count(); ++c) {
                    if (rowVersion_ && rec.fieldName(c) == QLatin1String(kRowVersionColumn)) {
                        row->data->version = rec.value(c);
                        continue;
                    }
                    const int fi = fieldIndex(rec.fieldName(c));
                    if (fi < 0 || fi >= dataFieldCount_ || fields_[size_t(fi)].lazyBlob)
                        continue;
                    row->data->values[size_t(fi)] = normalize(rec.value(c), fields_[size_t(fi)].type);
                }
                const QString autoCol = tableDef_ ? tableDef_->autoNumberColumn() : autoField_;
                if (!autoCol.isEmpty() && fieldIndex(autoCol) >= 0)
                    lastInsertId_ = row->data->values[size_t(fieldIndex(autoCol))];
            }
            wrote();
            return true;
        }
        qlonglong affected = 0;
        if (countByTotal) {
            affected = db_.scalar(QStringLiteral("SELECT total_changes()")).toLongLong() - totalBefore;
        } else if (!returnVersion.isEmpty() && !isDelete) {
            while (q->next()) {
                ++affected;
                row->data->version = q->value(0);
            }
        } else {
            affected = q->numRowsAffected();
        }
        if (affected == 0 && shortForm && !countByTotal) {
            q.reset();
            shortForm = false;
            continue;
        }
        if (affected != 1) {
            *err = {conflictText() + QStringLiteral("你所做的修改未被保存，请重新读取该记录后再修改。"),
                    QStringLiteral("%1: %2 rows matched the values read").arg(updateTable_).arg(affected), false, true, true};
            return false;
        }
        wrote();
        return true;
    }
}

QString serverArrayType(const schema::Column *c)
{
    if (!c)
        return {};
    switch (c->type) {
    case schema::ColType::SmallInt:
    case schema::ColType::Integer:
    case schema::ColType::AutoNumber:
        return QStringLiteral("integer");
    case schema::ColType::Text:
        return c->nocase ? QStringLiteral("citext") : QStringLiteral("text");
    case schema::ColType::Memo:
        return QStringLiteral("text");
    case schema::ColType::Double:
    case schema::ColType::Currency:
        return QStringLiteral("double precision");
    case schema::ColType::DateTime:
        return QStringLiteral("timestamp");
    case schema::ColType::YesNo:
        return QStringLiteral("boolean");
    default:
        return {};
    }
}

// Rows that one statement of a grouped write names at most; on SQLite, rows of one VALUES list.
constexpr size_t kRowsAStatement = 400;
constexpr size_t kRowsAValuesList = 64;

bool Dataset::writeAll(RowSet &set, DbError *err)
{
    // writeAll's statements that write many rows each. Every modified row's changed columns are
    // found once, by one comparison of each field, and serve every step after: grouping the rows
    // that change alike, then the rows that change the same columns, binding their values, and
    // the rows left to be written alone. The values are bound in the order of the placeholders,
    // and the text of a statement is made once per shape (the columns, which values read are
    // null, the rows it names where its text lists them) and kept with the update texts.
    struct GroupedWrite {
        Dataset &ds;
        const std::vector<WriteColumn> &columns;
        const int ki; // the key field
        const bool sqlite;
        DbError *err;
        std::vector<const RowPtr *> alone; // rows written one by one afterwards

        // A modified row and the columns it changes (changed[from, to)).
        struct Change {
            const RowPtr *row;
            size_t from, to;
        };
        std::vector<int> changed;
        std::vector<Change> changes;

        const Row &row(const Change &c) const { return **c.row; }
        QVariant now(const Row &r, int i) const { return ds.dataValue(r, i); }
        QVariant read(const Row &r, int i) const { return ds.valueRead(r, i); }
        std::span<const int> columnsOf(const Change &c) const { return {changed.data() + c.from, c.to - c.from}; }
        FieldType type(int i) const { return ds.fields_[size_t(i)].type; }
        QString column(int i) const { return sql::ident(ds.fields_[size_t(i)].name); }
        static bool readNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

        // The rows that change columns a grouped statement can write; the others go alone.
        void collect(const RowSet &set)
        {
            std::vector<int> fields;
            for (const RowPtr &r : set.rows) {
                if (r->status != RowStatus::Modified)
                    continue;
                const size_t from = changed.size();
                bool groupable = sqlite || !readNull(ds.rowVersion(*r));
                ds.changedFields(*r, fields);
                for (int i : fields) {
                    if (!groupable)
                        break;
                    if (!columns[size_t(i)].inTable)
                        continue;
                    const FieldDef &f = ds.fields_[size_t(i)];
                    groupable = !columns[size_t(i)].key && !f.lazyBlob && f.type != FieldType::Blob;
                    changed.push_back(i);
                }
                if (!groupable || changed.size() == from) {
                    changed.resize(from);
                    alone.push_back(&r);
                    continue;
                }
                changes.push_back({&r, from, changed.size()});
            }
        }

        size_t changeHash(const Change &c) const
        {
            const Row &r = row(c);
            size_t h = 0;
            for (int i : columnsOf(c))
                h = valueHash(read(r, i), valueHash(now(r, i), qHash(i, h)));
            return h;
        }
        bool sameChange(const Change &a, const Change &b) const
        {
            const auto ca = columnsOf(a), cb = columnsOf(b);
            if (!std::equal(ca.begin(), ca.end(), cb.begin(), cb.end()))
                return false;
            const Row &ra = row(a), &rb = row(b);
            return std::all_of(ca.begin(), ca.end(), [&](int i) {
                return alike(now(ra, i), now(rb, i)) && alike(read(ra, i), read(rb, i));
            });
        }

        // The changes in groups of rows that change alike (the same columns to the same values from
        // the same values read), in the order of their first rows.
        std::vector<std::vector<size_t>> alikeGroups() const
        {
            std::vector<std::vector<size_t>> groups;
            std::unordered_multimap<size_t, size_t> byHash; // a change's hash: its group
            byHash.reserve(changes.size());
            for (size_t n = 0; n < changes.size(); ++n) {
                const size_t h = changeHash(changes[n]);
                auto [at, end] = byHash.equal_range(h);
                while (at != end && !sameChange(changes[n], changes[groups[at->second].front()]))
                    ++at;
                if (at != end) {
                    groups[at->second].push_back(n);
                    continue;
                }
                byHash.emplace(h, groups.size());
                groups.push_back({n});
            }
            return groups;
        }

        // The text kept for `shape`, made by `make` the first time.
        QString text(const QByteArray &shape, const std::function<QString()> &make)
        {
            auto at = ds.updateTexts_.constFind(shape);
            if (at != ds.updateTexts_.cend())
                return *at;
            return *ds.updateTexts_.insert(shape, make());
        }
        static void addColumn(QByteArray &shape, int i, bool null)
        {
            shape += char(i & 0xff);
            shape += char(i >> 8);
            shape += null ? '1' : '0';
        }
        static void addCount(QByteArray &shape, size_t n) { shape.append(reinterpret_cast<const char *>(&n), sizeof n); }

        // Runs one statement that writes rows[from, to) and returns the key (and on the server the
        // new version) of each row it wrote; the rows that it did not write go alone.
        bool run(const QString &text, const QVariantList &values, const std::vector<const RowPtr *> &rows, size_t from, size_t to)
        {
            std::unordered_multimap<size_t, const RowPtr *> byKey; // the rows not written yet, by their key's hash
            byKey.reserve(to - from);
            for (size_t n = from; n < to; ++n)
                byKey.emplace(valueHash(read(**rows[n], ki), 0), rows[n]);
            auto q = execInOrder(ds.db_, text, values, err);
            if (!q)
                return false;
            while (q->next()) {
                const QVariant key = normalize(q->value(0), type(ki));
                auto [at, end] = byKey.equal_range(valueHash(key, 0));
                while (at != end && !alike(read(**at->second, ki), key))
                    ++at;
                if (at == end)
                    continue;
                if (!sqlite)
                    (*at->second)->data->version = q->value(1);
                byKey.erase(at);
            }
            q.reset();
            // This dataset's own write: the table still holds nothing that it did not read or write.
            if (sqlite)
                ds.readMark_ = ds.db_.changeMark(ds.updateTable_);
            for (const auto &[hash, r] : byKey)
                alone.push_back(r);
            return true;
        }

        // Rows that change alike: one statement per 400 rows, `UPDATE … SET … WHERE <the shared
        // values read> AND key IN (…)`; on the server the keys and versions as two arrays where
        // the key column has a type of array.
        bool writeAlike(const std::vector<size_t> &group)
        {
            const Change &c = changes[group.front()];
            const Row &first = row(c);
            const auto cols = columnsOf(c);
            std::vector<const RowPtr *> rows;
            rows.reserve(group.size());
            for (size_t n : group)
                rows.push_back(changes[n].row);
            // The values that the column cannot hold are refused by the write of a row alone.
            for (int i : cols)
                if (const schema::Column *col = columns[size_t(i)].column;
                    col && !schema::valueProblem(*col, now(first, i), ds.fields_[size_t(i)].caption).isEmpty()) {
                    alone.insert(alone.end(), rows.begin(), rows.end());
                    return true;
                }
            const QString keyArray = sqlite ? QString() : serverArrayType(columns[size_t(ki)].column);
            for (size_t from = 0; from < rows.size(); from += kRowsAStatement) {
                const size_t to = std::min(rows.size(), from + kRowsAStatement);
                QVariantList values;
                values.reserve(qsizetype(cols.size() * 2 + (to - from) * 2 + 3));
                for (int i : cols)
                    values << writtenValue(type(i), now(first, i));
                for (int i : cols)
                    if (QVariant r = read(first, i); !readNull(r))
                        values << r;
                QByteArray shape = sqlite ? "Al" : "As";
                for (int i : cols)
                    addColumn(shape, i, readNull(read(first, i)));
                if (!keyArray.isEmpty()) {
                    // The keys and versions as two arrays: one text for any number of rows, the
                    // rows found through the key's index and each paired with its own version.
                    QVariantList keys, versions;
                    for (size_t n = from; n < to; ++n) {
                        keys << ds.db_.toDb(read(**rows[n], ki));
                        versions << ds.rowVersion(**rows[n]);
                    }
                    values << QVariant(keys) << QVariant(keys) << QVariant(versions);
                } else {
                    addCount(shape, to - from);
                    for (size_t n = from; n < to; ++n)
                        values << read(**rows[n], ki);
                    if (!sqlite)
                        for (size_t n = from; n < to; ++n)
                            values << read(**rows[n], ki) << ds.rowVersion(**rows[n]);
                }
                const QString sql = text(shape, [&] { return alikeText(first, cols, keyArray, to - from); });
                if (!run(sql, values, rows, from, to))
                    return false;
            }
            return true;
        }
        QString alikeText(const Row &first, std::span<const int> cols, const QString &keyArray, size_t count) const
        {
            int p = 0;
            auto next = [&p](const QVariant & = {}) { return QLatin1Char(':') + paramName(p++); };
            QStringList sets, conds;
            for (int i : cols)
                sets << column(i) + QLatin1String(" = ") + next();
            for (int i : cols)
                conds << heldCondition(column(i), type(i), false, read(first, i), sqlite, next);
            const QString key = column(ki);
            if (!keyArray.isEmpty()) {
                const QString keys = next(), again = next(), versions = next();
                conds << QStringLiteral("%1 = ANY(%2)").arg(key, keys)
                      << QStringLiteral("(%1, xmin::text) IN (SELECT * FROM unnest(CAST(%2 AS %3[]), CAST(%4 AS text[])))")
                             .arg(key, again, keyArray, versions);
            } else {
                QStringList keys, versions;
                for (size_t n = 0; n < count; ++n)
                    keys << next();
                if (!sqlite)
                    for (size_t n = 0; n < count; ++n) {
                        const QString k = next();
                        versions << QStringLiteral("(%1, %2)").arg(k, next());
                    }
                conds << QStringLiteral("%1 IN (%2)").arg(key, keys.join(QLatin1Char(',')));
                if (!sqlite)
                    conds << QStringLiteral("(%1, xmin::text) IN (%2)").arg(key, versions.join(QLatin1Char(',')));
            }
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4%5")
                .arg(sql::ident(ds.updateTable_), sets.join(QLatin1Char(',')), conds.join(QLatin1String(" AND ")), key,
                     sqlite ? QString() : QStringLiteral(", ") + QString::fromLatin1(kRowVersion));
        }

        // Rows that change the same columns, each to values of its own (a repricing: every line
        // its price and amount): the values of each row in a list joined to the table by the key.
        // On SQLite a VALUES list (UPDATE … FROM) that also carries the values read of the changed
        // columns, compared as a row written alone compares them; on the server arrays unnested
        // (one text for any number of rows), each row paired with its version. A row that the
        // statement did not write is written alone, which refuses it when another user changed it.
        bool writeShaped(const std::vector<size_t> &single)
        {
            QHash<QByteArray, std::vector<const RowPtr *>> shaped;
            std::vector<QByteArray> shapes;
            std::vector<size_t> firsts; // the change of each shape's first row
            for (size_t n : single) {
                const Change &c = changes[n];
                const Row &d = row(c);
                QByteArray shape = sqlite ? "Vl" : "Vs";
                bool fits = sqlite || !readNull(ds.rowVersion(d));
                for (int i : columnsOf(c)) {
                    const schema::Column *col = columns[size_t(i)].column;
                    fits = fits && col && (sqlite || !serverArrayType(col).isEmpty())
                           && schema::valueProblem(*col, now(d, i), ds.fields_[size_t(i)].caption).isEmpty();
                    // On SQLite the condition compares the value read, or asks for a null.
                    addColumn(shape, i, sqlite && readNull(read(d, i)));
                }
                if (!fits) {
                    alone.push_back(c.row);
                    continue;
                }
                auto &rows = shaped[shape];
                if (rows.empty()) {
                    shapes.push_back(shape);
                    firsts.push_back(n);
                }
                rows.push_back(c.row);
            }
            for (size_t s = 0; s < shapes.size(); ++s) {
                const std::vector<const RowPtr *> &rows = shaped[shapes[s]];
                if (rows.size() == 1) {
                    alone.push_back(rows.front());
                    continue;
                }
                const auto cols = columnsOf(changes[firsts[s]]);
                const Row &first = row(changes[firsts[s]]);
                std::vector<int> compared; // the changed columns read with a value
                for (int i : cols)
                    if (!readNull(read(first, i)))
                        compared.push_back(i);
                for (size_t from = 0, to = 0; from < rows.size(); from = to) {
                    // SQLite prepares a VALUES list at a cost that grows with its rows: lists of
                    // 64 rows, the rest in lists of 32, 16, … rows, so that a few texts serve every
                    // number of rows and each is prepared once.
                    const size_t left = rows.size() - from;
                    to = from + (sqlite ? valuesListRows(left, kRowsAValuesList) : std::min(left, kRowsAStatement));
                    QVariantList values;
                    QByteArray shape = shapes[s];
                    if (sqlite) {
                        addCount(shape, to - from);
                        values.reserve(qsizetype((to - from) * (1 + cols.size() + compared.size())));
                        for (size_t n = from; n < to; ++n) {
                            const Row &d = **rows[n];
                            values << read(d, ki);
                            for (int i : cols)
                                values << writtenValue(type(i), now(d, i));
                            for (int i : compared)
                                values << read(d, i);
                        }
                    } else {
                        QVariantList keys, versions;
                        std::vector<QVariantList> newValues(cols.size());
                        for (size_t n = from; n < to; ++n) {
                            const Row &d = **rows[n];
                            keys << ds.db_.toDb(read(d, ki));
                            versions << ds.rowVersion(d);
                            for (size_t k = 0; k < cols.size(); ++k)
                                newValues[k] << ds.db_.toDb(writtenValue(type(cols[k]), now(d, cols[k])));
                        }
                        values << QVariant(keys) << QVariant(versions);
                        for (QVariantList &v : newValues)
                            values << QVariant(std::move(v));
                    }
                    const QString sql = text(shape, [&] { return shapedText(first, cols, to - from); });
                    if (!run(sql, values, rows, from, to))
                        return false;
                }
            }
            return true;
        }
        QString shapedText(const Row &first, std::span<const int> cols, size_t count) const
        {
            const QString table = sql::ident(ds.updateTable_);
            const QString key = table + QLatin1Char('.') + column(ki);
            QStringList sets, conds;
            if (sqlite) {
                // column1: the key, then the new values, then the values read compared.
                auto slot = [](size_t k) { return QStringLiteral("v.column%1").arg(k + 1); };
                for (size_t k = 0; k < cols.size(); ++k)
                    sets << QStringLiteral("%1 = %2").arg(column(cols[k]), slot(k + 1));
                conds << QStringLiteral("%1 = v.column1").arg(key);
                size_t next = cols.size() + 1;
                size_t compared = 0;
                for (int i : cols) {
                    compared += readNull(read(first, i)) ? 0 : 1;
                    conds << heldCondition(table + QLatin1Char('.') + column(i), type(i), false, read(first, i), true,
                                           [&](const QVariant &) { return slot(next++); });
                }
                int p = 0;
                QStringList tuples;
                for (size_t n = 0; n < count; ++n) {
                    QStringList tuple;
                    for (size_t k = 0; k < 1 + cols.size() + compared; ++k)
                        tuple << QLatin1Char(':') + paramName(p++);
                    tuples << QLatin1Char('(') + tuple.join(QLatin1Char(',')) + QLatin1Char(')');
                }
                return QStringLiteral("UPDATE %1 SET %2 FROM (VALUES %3) AS v WHERE %4 RETURNING %5")
                    .arg(table, sets.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')), conds.join(QLatin1String(" AND ")), column(ki));
            }
            QStringList arrays, names;
            arrays << QStringLiteral("CAST(:k AS %1[])").arg(serverArrayType(columns[size_t(ki)].column))
                   << QStringLiteral("CAST(:ver AS text[])");
            names << QStringLiteral("k") << QStringLiteral("ver");
            for (size_t k = 0; k < cols.size(); ++k) {
                arrays << QStringLiteral("CAST(:c%1 AS %2[])").arg(k).arg(serverArrayType(columns[size_t(cols[k])].column));
                names << QStringLiteral("c%1").arg(k);
                sets << QStringLiteral("%1 = v.c%2").arg(column(cols[k])).arg(k);
            }
            return QStringLiteral("UPDATE %1 SET %2 FROM unnest(%3) AS v(%4) WHERE %5 = v.k AND %1.xmin::text = v.ver RETURNING %5, %1.%6")
                .arg(table, sets.join(QLatin1Char(',')), arrays.join(QLatin1Char(',')), names.join(QLatin1Char(',')), key,
                     QString::fromLatin1(kRowVersion));
        }

        bool write(const RowSet &set)
        {
            collect(set);
            std::vector<size_t> single; // changes that no other row shares
            for (const std::vector<size_t> &group : alikeGroups()) {
                if (group.size() == 1)
                    single.push_back(group.front());
                else if (!writeAlike(group))
                    return false;
            }
            return writeShaped(single);
        }
    };

    for (const RowPtr &r : set.deleted)
        if (!writeRow(r, true, err))
            return false;
    // Rows that change alike (the same columns to the same values from the same values read:
    // a date given to every line without one), or the same columns each to values of its own,
    // are written by statements for many rows where the short condition holds: the key of each
    // row, the values read and, on the server, each row's version. A row that such a statement
    // did not write (another user changed it) is written alone, which refuses it as before.
    const int ki = keyFields_.size() == 1 ? fieldIndex(keyFields_.first()) : -1;
    const bool sqlite = db_.isSqlite();
    const bool together = ki >= 0 && ki < dataFieldCount_ && !updateTable_.isEmpty() && !readOnly_ && !viewDef_
                          && (sqlite ? !writingStash_ && readMark_ && db_.changeMark(updateTable_) == readMark_ : rowVersion_);
    std::vector<const RowPtr *> alone;
    if (together) {
        GroupedWrite grouped{*this, writeColumns(), ki, sqlite, err, {}, {}, {}};
        if (!grouped.write(set))
            return false;
        alone = std::move(grouped.alone);
    } else {
        for (const RowPtr &r : set.rows)
            if (r->status == RowStatus::Modified)
                alone.push_back(&r);
    }
    for (const RowPtr *r : alone)
        if (!writeRow(*r, false, err))
            return false;
    for (const RowPtr &r : set.rows)
        if (r->status == RowStatus::Inserted && !writeRow(r, false, err))
            return false;
    return true;
}

void Dataset::markWritten(RowSet &set, Unsettled *before)
{
    set.deleted.clear();
    for (const RowPtr &r : set.rows) {
        if (r->status == RowStatus::Unchanged)
            continue;
        if (before)
            before->settle(*this, *r);
        else if (isPacked(*r))
            settlePacked(*r, nullptr);
        else
            r->data->original.assign(r->data->values.begin(), r->data->values.begin() + dataFieldCount_);
        r->status = RowStatus::Unchanged;
    }
}

bool Dataset::updateBatch(DbError *err)
{
    KV_FOLLOW_MASTER();
    if (!isOpen()) {
        if (!openFailed_)
            return true;
        if (err)
            *err = lastError_;
        return false;
    }
    if (!hasPendingChanges())
        return true;
    // What is pending now (an edit in progress included), to put back if the write fails or
    // the caller's transaction rolls back.
    const std::shared_ptr<Unsettled> before = unsettled();
    if (!checkBrowse(err))
        return false;
    if (!hasPendingChanges())
        return true;

    DbError e;
    bool ok = false;
    // Inside a save that writes several datasets the outcome is known only at its end.
    const bool nested = Transaction::isOpen(db_);
    {
        // The rows' statements in a transaction of their own, or in a savepoint inside the
        // caller's, so that a failure undoes them alone. A caller that gives its whole
        // transaction up at the first failure (writeTogether: every save) undoes them anyway:
        // there they need no savepoint, whose statements and journal of the pages changed
        // under it would cost as much as a part of the write.
        std::optional<Transaction> tx;
        if (!nested || !AllOrNothing::holds(db_))
            tx.emplace(db_);
        ok = (!tx || tx->ok()) && writeAll(set_, &e);
        // Rows of other master rows were read before the last open: checked by every value.
        writingStash_ = true;
        for (auto it = stash_.begin(); ok && it != stash_.end(); ++it)
            ok = writeAll(it->second, &e);
        writingStash_ = false;
        ok = ok && (!tx || tx->commit());
        if (!ok && !e.isSet())
            e = tx ? tx->error() : db_.lastError();
    }
    if (!ok) {
        putBack(*before);
        lastError_ = saveError(e);
        if (err)
            *err = lastError_;
        return false;
    }
    // Rows inserted through a view come back with their keys only when read again.
    const bool reread = viewDef_ && std::any_of(before->rows.cbegin(), before->rows.cend(), [](const Unsettled::Saved &s) {
        return s.status == RowStatus::Inserted;
    });
    markWritten(set_, before.get());
    for (auto &[k, s] : stash_)
        markWritten(s, before.get());
    stash_.clear();
    invalidateLookupIndex();
    if (nested)
        keepUntilSettled(before, reread);
    else if (reread)
        return requery(err);
    emit rowsReset();
    return true;
}

// ---- writes inside a caller's transaction ----------------------------------------------

std::shared_ptr<Dataset::Unsettled> Dataset::unsettled(const RowPtr &only) const
{
    auto u = std::make_shared<Unsettled>();
    u->generation = rowGeneration_;
    auto save = [&u](const RowPtr &r) {
        Unsettled::Saved s{r, std::nullopt, std::nullopt, r->status, {}};
        if (r->data) {
            if (r->status == RowStatus::Inserted)
                s.values = r->data->values;
            s.version = r->data->version;
        }
        u->rows.push_back(std::move(s));
    };
    const Row *current = currentRow();
    const bool editing = (state_ == DsState::Edit || state_ == DsState::Insert) && current;
    if (only) {
        save(only);
    } else {
        // Rows not read yet are unchanged: only the rows held can be pending.
        auto keep = [&](const RowSet &s) {
            for (const RowPtr &r : s.rows)
                if (r->status != RowStatus::Unchanged || (editing && r.get() == current))
                    save(r);
        };
        keep(set_);
        for (const auto &[k, s] : stash_)
            keep(s);
        u->deleted = set_.deleted;
        u->stash = stash_;
    }
    if (editing) {
        u->editRow = set_.rows[size_t(view_[size_t(cur_)])];
        u->state = state_;
        u->editBackup = editBackup_;
        u->editPending = editPending_;
        u->editPacked = editPackedRow_ != nullptr;
        u->editBackupStatus = editBackupStatus_;
    }
    u->lastInsertId = lastInsertId_;
    return u;
}

void Dataset::restoreRows(const Unsettled &u)
{
    for (const Unsettled::Saved &s : u.rows) {
        if (s.row->data) {
            if (s.values)
                s.row->data->values = *s.values;
            if (s.original)
                s.row->data->original = *s.original;
            if (isPacked(*s.row)) {
                // The user's value that the write stored is set again, over the value read.
                RowData &d = *s.row->data;
                for (const auto &[i, read] : s.readCells) {
                    if (const QVariant *written = fieldIn(d.stored, i); written && !fieldIn(d.pending, i))
                        d.pending.emplace_back(i, *written);
                    putField(d.stored, i, read);
                }
            } else {
                for (const auto &[i, read] : s.readCells)
                    s.row->data->original[size_t(i)] = read;
            }
            s.row->data->version = s.version;
        }
        s.row->status = s.status;
        s.row->calcValid = false;
    }
    lastInsertId_ = u.lastInsertId;
}

bool Dataset::putBack(const Unsettled &u)
{
    // Rows read again meanwhile are the database's: nothing of the old rows is shown.
    if (!isOpen() || rowGeneration_ != u.generation)
        return false;
    // An edit in progress that began on the values read keeps no copy of them (edit()); what
    // was read may be put back now, so the edit's own starting point is copied first.
    if (state_ == DsState::Edit && editBackup_.empty()) {
        if (const Row *row = currentRow(); row && row == editPackedRow_) {
            if (row->data) // a packed row's: the fields written, where the edit set none
                for (const auto &[i, v] : row->data->stored)
                    if (!fieldIn(editPending_, i))
                        editPending_.emplace_back(i, v);
        } else if (row && row->data && row->data->original.size() >= size_t(dataFieldCount_)) {
            editBackup_.assign(row->data->original.begin(), row->data->original.begin() + dataFieldCount_);
        }
    }
    restoreRows(u);
    for (const RowPtr &r : u.deleted)
        if (std::find(set_.deleted.cbegin(), set_.deleted.cend(), r) == set_.deleted.cend())
            set_.deleted.push_back(r);
    for (const auto &[k, s] : u.stash) {
        if (k == currentMasterKey_)
            continue;
        auto [it, added] = stash_.try_emplace(k, s);
        if (!added) // stashed again meanwhile: those rows are newer, the deletes still count
            for (const RowPtr &r : s.deleted)
                if (std::find(it->second.deleted.cbegin(), it->second.deleted.cend(), r) == it->second.deleted.cend())
                    it->second.deleted.push_back(r);
    }
    bool reshow = false;
    if (u.removed && std::find(set_.rows.cbegin(), set_.rows.cend(), u.removed) == set_.rows.cend()) {
        set_.rows.insert(set_.rows.begin() + std::clamp(u.removedAt, 0, int(set_.rows.size())), u.removed);
        gone_.erase(std::remove(gone_.begin(), gone_.end(), u.removed), gone_.end());
        reshow = true;
    }
    bool stateBack = false;
    if (u.editRow) {
        const bool current = currentRow() == u.editRow.get();
        const bool editing = state_ == DsState::Edit || state_ == DsState::Insert;
        if (current && !editing) {
            state_ = u.state;
            editBackup_ = u.editBackup;
            editPending_ = u.editPending;
            editPackedRow_ = nullptr;
            if (u.editPacked && isPacked(*u.editRow)) {
                editPackedRow_ = u.editRow.get();
            } else if (u.editPacked) { // unpacked since: its starting point as an unpacked row keeps it
                editBackup_.clear();
                for (int i = 0; i < dataFieldCount_; ++i)
                    editBackup_.push_back(valueRead(*u.editRow, i));
                for (const auto &[i, v] : editPending_)
                    editBackup_[size_t(i)] = v;
                editPending_.clear();
            }
            editBackupStatus_ = u.editBackupStatus;
            stateBack = true;
        } else if (u.editRow->data) {
            // Moved on meanwhile (another row may be in edit now), or in edit again: the edit
            // stays, as posted, pending for the next write, also when the new edit is cancelled.
            std::vector<int> changed;
            changedFields(*u.editRow, changed);
            if (u.state == DsState::Edit && u.editRow->status == RowStatus::Unchanged && !changed.empty())
                u.editRow->status = RowStatus::Modified;
            if (current && state_ == DsState::Edit && editBackupStatus_ == RowStatus::Unchanged) {
                // Whether the current edit's starting point differs from the values read now.
                bool differs = false;
                if (currentRow() == editPackedRow_) {
                    for (const auto &[i, v] : editPending_)
                        differs = differs || !sameValue(v, valueRead(*u.editRow, i));
                } else {
                    for (int i = 0; i < dataFieldCount_ && size_t(i) < editBackup_.size(); ++i)
                        differs = differs || !sameValue(editBackup_[size_t(i)], valueRead(*u.editRow, i));
                }
                if (u.editRow->status == RowStatus::Inserted)
                    editBackupStatus_ = RowStatus::Inserted; // its insert was undone
                else if (differs)
                    editBackupStatus_ = RowStatus::Modified;
            }
        }
    }
    invalidateLookupIndex();
    if (reshow)
        rebuildView(true);
    emit rowsReset();
    if (stateBack)
        emit stateChanged();
    if (reshow && state_ == DsState::Browse) { // the row deleted at once is current again
        const auto at = std::find_if(view_.cbegin(), view_.cend(), [&](int r) { return set_.rows[size_t(r)] == u.removed; });
        if (at != view_.cend())
            setCurrent(int(at - view_.cbegin()));
    }
    return true;
}

void Dataset::keepUntilSettled(std::shared_ptr<Unsettled> u, bool requeryOnCommit)
{
    QPointer<Dataset> self(this);
    Transaction::whenSettled(db_, [self, u = std::move(u), requeryOnCommit](bool committed) {
        if (!self)
            return;
        if (committed) {
            if (requeryOnCommit && self->isOpen())
                self->requery();
            return;
        }
        if (self->putBack(*u))
            self->lastError_ = {updateErrorText(), QStringLiteral("保存未完成，修改仍保留。")};
    });
}

// ---- row tokens ------------------------------------------------------------------------

Dataset::RowToken Dataset::rowToken() const
{
    KV_FOLLOW_MASTER();
    if (cur_ < 0 || cur_ >= int(view_.size()))
        return {};
    return std::static_pointer_cast<const void>(set_.rows[size_t(view_[size_t(cur_)])]);
}

bool Dataset::hasRow(const RowToken &token) const
{
    KV_FOLLOW_MASTER();
    if (!token)
        return false;
    const Row *target = static_cast<const Row *>(token.get());
    if (target->layout != layout_)
        return false;
    auto holds = [target](const std::vector<RowPtr> &rows) {
        return std::any_of(rows.cbegin(), rows.cend(), [target](const RowPtr &r) { return r.get() == target; });
    };
    bool live = holds(set_.rows);
    if (holds(set_.deleted))
        return false;
    for (const auto &[k, s] : stash_) {
        if (holds(s.deleted))
            return false;
        live = live || holds(s.rows);
    }
    // A row no longer held counts only when it was written (a view's rows after the save).
    return live || target->status == RowStatus::Unchanged;
}

QVariant Dataset::valueOf(const RowToken &token, const QString &field) const
{
    KV_FOLLOW_MASTER();
    const int i = fieldIndex(field);
    if (i < 0 || i >= dataFieldCount_ || !hasRow(token))
        return {};
    const Row &target = *static_cast<const Row *>(token.get());
    if (target.data && !target.data->values.empty())
        return size_t(i) < target.data->values.size() ? target.data->values[size_t(i)] : QVariant();
    if (target.data) {
        if (const QVariant *v = fieldIn(target.data->pending, i))
            return *v;
        if (const QVariant *v = fieldIn(target.data->stored, i))
            return *v;
    }
    // As read; decoded here, not through the index of the row read last, since a row that
    // is no longer held may be gone from memory when the token is dropped.
    return i < queryColumns_ ? normalize(cells::cellValue(target.raw, cellColumns_, i), fields_[size_t(i)].type) : QVariant();
}

void Dataset::cancelBatch()
{
    KV_FOLLOW_MASTER();
    if (!isOpen())
        return;
    if (state_ == DsState::Edit || state_ == DsState::Insert)
        cancel();
    stash_.clear();
    if (!set_.deleted.empty())
        pullRows(-1, false); // deleted rows come back after every other row
    const Row *current = currentRow(); // found again below, unless it is a new row that goes
    std::vector<RowPtr> kept;
    for (const RowPtr &r : set_.rows) {
        if (r->status == RowStatus::Inserted)
            continue;
        if (r->status == RowStatus::Modified) {
            if (isPacked(*r)) // still packed: its cells and the fields written are what was read
                r->data->pending.clear();
            else
                std::copy(r->data->original.begin(), r->data->original.end(), r->data->values.begin());
            r->status = RowStatus::Unchanged;
        }
        r->calcValid = false;
        kept.push_back(r);
    }
    for (const RowPtr &r : set_.deleted) {
        std::copy(r->data->original.begin(), r->data->original.end(), r->data->values.begin());
        r->status = RowStatus::Unchanged;
        kept.push_back(r);
    }
    set_.rows.swap(kept);
    set_.deleted.clear();
    invalidateLookupIndex();
    // The view still indexes the rows as they were: rebuild it, then find the current row.
    rebuildView(false);
    for (int v = 0; current && v < int(view_.size()); ++v)
        if (set_.rows[size_t(view_[size_t(v)])].get() == current) {
            cur_ = v;
            break;
        }
    emit rowsReset();
    setCurrent(cur_);
}

bool Dataset::hasPendingChanges() const
{
    KV_FOLLOW_MASTER();
    if (state_ == DsState::Edit || state_ == DsState::Insert)
        return true;
    if (!set_.deleted.empty() || !stash_.empty())
        return true;
    return std::any_of(set_.rows.begin(), set_.rows.end(), [](const RowPtr &r) { return r->status != RowStatus::Unchanged; });
}

RowStatus Dataset::rowStatus() const
{
    KV_FOLLOW_MASTER();
    const Row *r = currentRow();
    return r ? r->status : RowStatus::Unchanged;
}

// ---- display formats -----------------------------------------------------------------

QString formatValue(const QVariant &v, const QString &fmt)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int t = v.typeId();
    if (t == QMetaType::QDateTime || t == QMetaType::QDate) {
        const QString f = fmt.isEmpty() ? QStringLiteral("yyyy-MM-dd") : fmt;
        return t == QMetaType::QDate ? v.toDate().toString(f) : v.toDateTime().toString(f);
    }
    if (t == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("√") : QString();
    const bool number = t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong;
    if (!number)
        return v.toString();
    const double d = v.toDouble();
    if (fmt.isEmpty()) {
        if (t != QMetaType::Double)
            return v.toString();
        return QString::number(d, 'g', 15);
    }
    // Number patterns: "#,0.00", "0.000", "#,##0.####": '0' after the point is a fixed
    // decimal, '#' an optional one; a ',' before the point groups thousands.
    const int dot = fmt.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? fmt : fmt.left(dot);
    const QString fracPart = dot < 0 ? QString() : fmt.mid(dot + 1);
    const int fixed = int(fracPart.count(QLatin1Char('0')));
    const int optional = int(fracPart.count(QLatin1Char('#')));
    const bool group = intPart.contains(QLatin1Char(','));
    QLocale loc = QLocale::c();
    if (!group)
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
    else
        loc.setNumberOptions(QLocale::DefaultNumberOptions);
    QString s = loc.toString(d, 'f', fixed + optional);
    if (optional > 0) {
        int keep = s.size();
        int dropped = 0;
        while (dropped < optional && keep > 0 && s[keep - 1] == QLatin1Char('0')) { --keep; ++dropped; }
        s.truncate(keep);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (group) {
        // QLocale::c() groups with ','.
    }
    return s;
}

} // namespace kv

#include "moc_dataset.cpp"
