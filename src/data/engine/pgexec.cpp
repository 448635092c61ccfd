/*
 * Turns Qt values into parameters for libpq and libpq's results back into Qt values. Going out,
 * Params asks paramText for each value's text and keeps the buffers its pointers refer to. Coming
 * back, a PgResult owns the PGresult and answers as a QSqlResult; cellOf types the simple cells in
 * place and value() parses those it leaves as Other. forEachRow walks the same result through
 * ResultRow, so a visitor can read cells without a QVariant. The types readsBinary accepts must
 * match those that cellOf, value() and binaryText can decode.
 */
#include "data/engine/pgexec.h"

#include "data/engine/db.h"
#include "data/engine/localtime.h"
#include "data/engine/rowcells.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <libpq-fe.h>
#include <optional>

namespace kv::pg {

namespace {

// Type numbers of the server's built-in types.
enum : Oid {
    // Unscoped and based on Oid, so the names compare directly with what PQftype returns and with
    // the unsigned parameters below.
    BoolOid = 16, ByteaOid = 17, NameOid = 19, TextOid = 25, BpcharOid = 1042, VarcharOid = 1043, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, RegprocOid = 24, OidOid = 26, XidOid = 28,
    CidOid = 29, Float4Oid = 700, Float8Oid = 701, AbstimeOid = 702, ReltimeOid = 703, DateOid = 1082, TimeOid = 1083,
    TimestampOid = 1114, TimestampTzOid = 1184, TimeTzOid = 1266, NumericOid = 1700, BitOid = 1560, VarbitOid = 1562,
};

// paramText asks this to decide whether a double with a fraction must be rounded before it is
// sent.
bool integerType(unsigned t) { return t == Int2Oid || t == Int4Oid || t == Int8Oid; }

// Binary values come in network byte order.
quint64 bigEndian(const char *p, int bytes)
{
    quint64 v = 0;
    // Each step moves the earlier bytes up: 01 02 gives 258. The sum is not sign-extended, so a
    // caller of a signed field casts it to the width it read: FF FF gives 65535, which qint16
    // turns into -1.
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(p[i]);
    return v;
}

// A number of at least `width` digits.
QByteArray padded(qint64 v, int width)
{
    QByteArray digits = QByteArray::number(v);
    // padded(5, 2) gives "05" and padded(12345, 4) stays "12345". A minus sign would count towards
    // the width, so callers pass no negative numbers.
    return digits.size() < width ? QByteArray(width - digits.size(), '0') + digits : digits;
}

// A numeric as the server writes it: its digits in groups of four (base 10,000) from the group
// `weight`, the sign, then as many decimals as its scale.
QByteArray numericText(const char *p, int len)
{
    // The header is four fields of two bytes: the number of groups, the weight, the sign and the
    // scale. A value too short for it gives a null text.
    if (len < 8)
        return {};
    const int ndigits = qint16(bigEndian(p, 2)), weight = qint16(bigEndian(p + 2, 2)), dscale = int(bigEndian(p + 6, 2));
    const quint64 sign = bigEndian(p + 4, 2);
    // The special values are told by the sign field alone, so they are taken out before the groups
    // are looked at.
    if (sign == 0xC000)
        return QByteArrayLiteral("NaN");
    if (sign == 0xD000)
        return QByteArrayLiteral("Infinity");
    if (sign == 0xF000)
        return QByteArrayLiteral("-Infinity");
    // Makes sure that the groups announced lie within the value before group() reads them.
    if (ndigits < 0 || len < 8 + 2 * ndigits)
        return {};
    // The server sends no zero groups at either end, so a group outside the stored ones reads as
    // 0: 10000 comes as the single group 1 with weight 1, and the second group must be supplied.
    const auto group = [p, ndigits](int i) { return i >= 0 && i < ndigits ? qint64(bigEndian(p + 8 + 2 * i, 2)) : 0; };
    QByteArray out = sign == 0x4000 ? QByteArrayLiteral("-") : QByteArray();
    if (weight < 0)
        out += '0';
    // 12345.67 comes as the groups 1, 2345 and 6700 with weight 1 and scale 2. The first is
    // written without padding, the next with four digits, which gives "12345".
    for (int i = 0; i <= weight; ++i)
        out += i == 0 ? QByteArray::number(group(i)) : padded(group(i), 4);
    if (dscale > 0) {
        QByteArray decimals;
        // Decimals start at the group after the weight, and an index below 0 adds the zeros right
        // after the point. 0.00005 is the group 5000 with weight -2 and scale 5: index -1 gives
        // 0000, index 0 gives 5000, and the cut to five digits leaves 00005.
        for (int i = weight + 1; decimals.size() < dscale; ++i)
            decimals += padded(group(i), 4);
        out += '.' + decimals.left(dscale);
    }
    return out;
}

// A date as the server writes it ("2026-03-05", "0044-03-15 BC" apart: `bc`).
QByteArray dateText(QDate d, bool *bc)
{
    *bc = d.year() < 0;
    // Qt's calendar has no year 0, so year -44 is 44 BC and its absolute value is the number to
    // print.
    return padded(std::abs(d.year()), 4) + '-' + padded(d.month(), 2) + '-' + padded(d.day(), 2);
}

constexpr qint64 kMicrosPerDay = 86400000000LL;
const QDate kEpoch(2000, 1, 1); // the server's day 0

// A date and time from microseconds since the server's epoch: "2026-03-05 10:20:30[.5]",
// with "+00" for a moment in UTC.
QByteArray timestampText(qint64 us, bool utc)
{
    // The two ends of the 64-bit range stand for the infinities and must not reach the arithmetic
    // below.
    if (us == std::numeric_limits<qint64>::max())
        return QByteArrayLiteral("infinity");
    if (us == std::numeric_limits<qint64>::min())
        return QByteArrayLiteral("-infinity");
    qint64 days = us / kMicrosPerDay, rest = us % kMicrosPerDay;
    // Division truncates towards zero, but a time of day counts forward from midnight. For -1 the
    // quotient is 0 and the rest -1; corrected, they are day -1 and 86399999999, that is
    // 1999-12-31 23:59:59.999999.
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    bool bc = false;
    QByteArray out = dateText(kEpoch.addDays(days), &bc);
    const qint64 seconds = rest / 1000000, micros = rest % 1000000;
    out += ' ' + padded(seconds / 3600, 2) + ':' + padded(seconds / 60 % 60, 2) + ':' + padded(seconds % 60, 2);
    // Padding to six digits keeps the place of the fraction before its trailing zeros go: 500000
    // becomes ".5" and 1500 becomes ".0015".
    if (micros != 0) {
        QByteArray fraction = padded(micros, 6);
        while (fraction.endsWith('0'))
            fraction.chop(1);
        out += '.' + fraction;
    }
    if (utc)
        out += "+00";
    // The era comes last, after the offset.
    return bc ? out + " BC" : out;
}

// A query over a result of the client library: every row is in memory, so results of several
// statements can be read side by side and nothing is pending on the connection.
class PgResult final : public QSqlResult {
public:
    // A result without rows, such as that of an UPDATE, is active but no select: its count is 0,
    // size() gives -1 and record() is empty.
    PgResult(const QSqlDriver *driver, PGresult *res) : QSqlResult(driver), res_(res)
    {
        const bool rows = PQresultStatus(res_) == PGRES_TUPLES_OK;
        count_ = rows ? PQntuples(res_) : 0;
        setForwardOnly(true);
        setSelect(rows);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
    }
    ~PgResult() override { PQclear(res_); }
    QVariant handle() const override { return {}; }
    // Lent, not given: the pointer is good as long as this object lives.
    const PGresult *rows() const { return res_; }
    QSql::NumericalPrecisionPolicy policy() const { return numericalPrecisionPolicy(); }
    // The first row not read yet; the query is after its last row from here on.
    int takeRest()
    {
        // Before the first row this gives 0, on row 4 it gives 5, and after the last row count_,
        // so that a walk from there visits nothing.
        const int first = at() == QSql::BeforeFirstRow ? 0 : (at() == QSql::AfterLastRow ? count_ : at() + 1);
        setAt(QSql::AfterLastRow);
        return first;
    }

protected:
    QVariant data(int i) override
    {
        // at() is negative both before the first row and after the last, so one test covers both.
        if (at() < 0 || i < 0 || i >= PQnfields(res_))
            return {};
        return value(res_, at(), i, numericalPrecisionPolicy());
    }
    bool isNull(int i) override { return at() < 0 || i < 0 || i >= PQnfields(res_) || PQgetisnull(res_, at(), i); }
    // The rows are complete when the object is made; it has no statement to run again.
    bool reset(const QString &) override { return false; }
    bool fetch(int i) override
    {
        // A row out of range leaves the position as it was.
        if (i < 0 || i >= count_)
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return at() == QSql::BeforeFirstRow && fetch(0); }
    // After the test for the end, a negative at() can only mean that no row has been read yet, so
    // the walk starts at 0.
    bool fetchNext() override { return at() != QSql::AfterLastRow && fetch(at() < 0 ? 0 : at() + 1); }
    bool fetchPrevious() override { return false; }
    bool fetchLast() override { return fetch(count_ - 1); }
    int size() override { return isSelect() ? count_ : -1; }
    // For a command that counts no rows PQcmdTuples gives an empty string, which atoi reads as 0.
    int numRowsAffected() override { return std::atoi(PQcmdTuples(res_)); }
    QVariant lastInsertId() const override { return {}; }
    QSqlRecord record() const override
    {
        // Built at the first request and kept, as the columns of a finished result do not change.
        if (!record_) {
            record_.emplace();
            if (isSelect())
                for (int i = 0; i < PQnfields(res_); ++i)
                    record_->append(field(i));
        }
        return *record_;
    }

private:
    // The column as Qt's driver describes it: name, type, length and precision.
    QSqlField field(int i) const
    {
        const Oid type = PQftype(res_, i);
        QSqlField f(QString::fromUtf8(PQfname(res_, i)), QMetaType(columnType(type)));
        int len = PQfsize(res_, i);
        int precision = PQfmod(res_, i);
        switch (type) {
        case TimestampOid:
        case TimestampTzOid:
            precision = 3;
            break;
        case NumericOid:
            // The type modifier packs the precision into its upper 16 bits and the scale into the
            // lower, plus 4. numeric(10,2) has 655366: shifted right by 16 it gives 10, and less 4
            // its lower half gives 2.
            if (precision != -1) {
                len = precision >> 16;
                precision = (precision - 4) & 0xffff;
            }
            break;
        case BitOid:
        case VarbitOid:
            // For bit types the modifier is the length itself, without the 4 added elsewhere.
            len = precision;
            precision = -1;
            break;
        default:
            // varchar(20) has size -1 and modifier 24, which gives length 20. Without a limit the
            // modifier is -1 too, and both values stay -1.
            if (len == -1 && precision >= 4) {
                len = precision - 4;
                precision = -1;
            }
        }
        f.setLength(len);
        f.setPrecision(precision);
        return f;
    }

    PGresult *res_;
    int count_ = 0;
    mutable std::optional<QSqlRecord> record_;
};

} // namespace

// The value types of Qt's driver.
QMetaType::Type columnType(unsigned oid)
{
    switch (oid) {
    case BoolOid: return QMetaType::Bool;
    case Int8Oid: return QMetaType::LongLong;
    case Int2Oid: case Int4Oid: case OidOid: case RegprocOid: case XidOid: case CidOid: return QMetaType::Int;
    case NumericOid: case Float4Oid: case Float8Oid: return QMetaType::Double;
    case AbstimeOid: case ReltimeOid: case DateOid: return QMetaType::QDate;
    case TimeOid: case TimeTzOid: return QMetaType::QTime;
    case TimestampOid: case TimestampTzOid: return QMetaType::QDateTime;
    case ByteaOid: return QMetaType::QByteArray;
    // Types not listed, arrays and user-defined ones among them, are read as text.
    default: return QMetaType::QString;
    }
}

// Gives the text the server parses for a value, or nullopt for NULL. `type` is the parameter's
// type number, 0 where unknown, and matters for doubles alone. Null strings, null byte arrays and
// invalid dates or times count as NULL; an empty string does not.
std::optional<QByteArray> paramText(const QVariant &v, unsigned type)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString *s = static_cast<const QString *>(v.constData());
        if (s->isNull())
            return std::nullopt;
        QByteArray b = s->toUtf8();
        // An empty string stays a value of length zero, not a null array.
        return b.isNull() ? QByteArray("", 0) : b;
    }
    case QMetaType::QByteArray: {
        const QByteArray *b = static_cast<const QByteArray *>(v.constData());
        if (b->isNull())
            return std::nullopt;
        return *b;
    }
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QByteArrayLiteral("NaN");
        if (std::isinf(d))
            return d < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
        // A whole number in digits, which every numeric type reads (1e+06 an integer would
        // not); for an integer column a fraction is rounded half away from zero, as the server
        // assigns a number with a fraction to it.
        if (std::fabs(d) < 9.2e18 && (d == std::trunc(d) || integerType(type)))
            return QByteArray::number(qint64(std::round(d)));
        // Reached by fractions for columns of other types and by numbers from 9.2e18 up, which
        // might not fit a qint64. So 2.5 goes as 3 to an integer column and as 2.5 to a numeric
        // one, in the fewest digits that read back as the same double.
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return std::nullopt;
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        if (!v.toTime().isValid())
            return std::nullopt;
        // The C locale keeps the digits ASCII, whatever the program's default locale is.
        return QLocale::c().toString(v.toTime(), QStringLiteral("hh:mm:ss.zzz")).toLatin1();
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        // The wall time with its offset from UTC: a timestamp column keeps the wall time as
        // it was given (read back alike, as the read connections and SQLite do), a column with
        // time zone the moment.
        return dt.toOffsetFromUtc(dt.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // An array: every element quoted, NULL for no value.
        QByteArray out = "{";
        const QVariantList list = v.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += ',';
            // Elements are converted with type 0, so a double keeps its fraction here.
            const std::optional<QByteArray> e = paramText(list[i], 0);
            if (!e) {
                out += "NULL";
                continue;
            }
            // The quotes keep the text "NULL" apart from a missing value, and commas and braces
            // apart from the array's own. Quotes and backslashes inside get a backslash: a"b is
            // sent as "a\"b".
            out += '"';
            for (const char ch : *e) {
                if (ch == '"' || ch == '\\')
                    out += '\\';
                out += ch;
            }
            out += '"';
        }
        return out + '}';
    }
    default: {
        QByteArray b = v.toString().toUtf8();
        return b.isNull() ? QByteArray("", 0) : b;
    }
    }
}

// Fills the parallel arrays that libpq's calls with parameters take. The pointers in values_ refer
// to buffers owned by texts_, so the object must outlive the call that uses them.
Params::Params(const QVariantList &values, const std::vector<unsigned> &types)
{
    const size_t n = size_t(values.size());
    texts_.resize(n);
    values_.assign(n, nullptr);
    lengths_.assign(n, 0);
    formats_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const QVariant &v = values[qsizetype(i)];
        // The list of types may be shorter than the values; those beyond it are converted as of
        // unknown type.
        std::optional<QByteArray> t = paramText(v, i < types.size() ? types[i] : 0);
        // The pointer stays null, which is how libpq is told of a NULL.
        if (!t)
            continue; // NULL
        // In binary format the length counts instead of a terminating zero, so zero bytes inside
        // the array are kept.
        if (v.typeId() == QMetaType::QByteArray)
            formats_[i] = 1; // the bytes as they are
        texts_[i] = std::move(*t);
        values_[i] = texts_[i].constData();
        lengths_[i] = int(texts_[i].size());
    }
}

// The built-in types read from binary here (byte arrays apart).
bool binaryType(Oid t)
{
    // Keep this list in step with cellOf and binaryText: in binary, cellOf takes a type it has no
    // case for as text, so a type added here without a decoder would show its raw bytes.
    switch (t) {
    case BoolOid: case Int2Oid: case Int4Oid: case Int8Oid: case Float8Oid: case NumericOid: case DateOid:
    case TimestampOid: case TimestampTzOid: case TextOid: case NameOid: case BpcharOid: case VarcharOid:
        return true;
    default:
        return false;
    }
}

// Says whether a result of these columns is to be read in binary: there must be a byte array among
// them, and every other column must have a type decoded here or the one textType names. A bytea
// with an int4 gives true, an int4 alone false, a bytea with a time false unless textType names
// that type.
bool readsBinary(const pg_result *description, const std::function<unsigned()> &textType)
{
    bool bytes = false, other = false;
    for (int i = 0; i < PQnfields(description); ++i) {
        const Oid t = PQftype(description, i);
        if (t == ByteaOid)
            bytes = true;
        else if (!binaryType(t))
            other = true;
    }
    // The answer is settled here unless a byte array and an unknown type meet, so textType is
    // called in that case alone.
    if (!bytes || !other)
        return bytes;
    // With no function, or an answer of 0, no further type is accepted.
    const unsigned text = textType ? textType() : 0;
    for (int i = 0; i < PQnfields(description); ++i) {
        const Oid t = PQftype(description, i);
        if (t != ByteaOid && !binaryType(t) && (text == 0 || t != text))
            return false;
    }
    return true;
}

// The narrow casts restore the sign: FF FE is 65534 unsigned and -2 as a qint16. A length other
// than 2 or 4 is read as eight bytes, so `val` must then hold that many.
qint64 binaryInteger(const char *val, int len)
{
    switch (len) {
    case 2: return qint16(bigEndian(val, 2));
    case 4: return qint32(bigEndian(val, 4));
    default: return qint64(bigEndian(val, 8));
    }
}

// The bits are copied, not converted: 3F F0 followed by six zero bytes is 1.0. `val` must hold
// eight bytes.
double binaryDouble(const char *val)
{
    const quint64 bits = bigEndian(val, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Brings a binary value to the server's text form, so that value() parses both formats with the
// same code. A null array means a length that does not fit or a type without a case here.
QByteArray binaryText(unsigned oid, const char *val, int len)
{
    switch (oid) {
    case NumericOid:
        return numericText(val, len);
    case DateOid: {
        if (len != 4)
            return {};
        // Days count from 2000-01-01: 59 is 2000-02-29 and -1 is 1999-12-31. The ends of the
        // 32-bit range are the infinities.
        const qint32 days = qint32(bigEndian(val, 4));
        if (days == std::numeric_limits<qint32>::max())
            return QByteArrayLiteral("infinity");
        if (days == std::numeric_limits<qint32>::min())
            return QByteArrayLiteral("-infinity");
        bool bc = false;
        const QByteArray out = dateText(kEpoch.addDays(days), &bc);
        return bc ? out + " BC" : out;
    }
    case TimestampOid:
    case TimestampTzOid:
        return len == 8 ? timestampText(qint64(bigEndian(val, 8)), oid == TimestampTzOid) : QByteArray();
    default:
        return {};
    }
}

namespace {

// A plain decimal (what the server writes) read by the standard parser, which rounds as
// QByteArray::toDouble does; nullopt for anything else (NaN, infinities, out of range).
std::optional<double> plainDecimal(const char *val, int len)
{
    double d = 0;
    const auto [end, failed] = std::from_chars(val, val + len, d);
    // The whole text must be consumed, so "12x" is refused although 12 was read. from_chars also
    // accepts names such as "nan" and "inf", hence the test for a finite number.
    if (failed == std::errc() && end == val + len && std::isfinite(d))
        return d;
    return std::nullopt;
}

// Row `row`, column `col` of `res` typed as Qt's driver types it: booleans, integers, reals
// (a numeric as a double by the low-precision policy) and texts in place; `Other` for the
// rest (bytes, dates and times, numbers in binary or beyond a plain decimal), which value()
// reads.
Cell cellOf(const pg_result *res, int row, int col, QSql::NumericalPrecisionPolicy policy)
{
    const Oid oid = PQftype(res, col);
    Cell c;
    c.type = columnType(oid);
    // The type is set before this test, so a NULL cell still tells its column's type.
    if (PQgetisnull(res, row, col))
        return c;
    const char *val = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    // The kind stays Other unless a case below reads the value, and that is what sends value() on
    // to its own parsing.
    c.kind = Cell::Other;
    if (PQfformat(res, col) == 1) {
        switch (oid) {
        case BoolOid:
            c.kind = Cell::Bool;
            c.integer = val[0] != 0;
            return c;
        case Int2Oid: case Int4Oid:
            c.kind = Cell::Integer;
            c.integer = int(binaryInteger(val, len));
            return c;
        case Int8Oid:
            c.kind = Cell::Integer;
            c.integer = binaryInteger(val, len);
            return c;
        case Float8Oid:
            c.kind = Cell::Real;
            c.real = binaryDouble(val);
            return c;
        case ByteaOid: case NumericOid: case DateOid: case TimestampOid: case TimestampTzOid:
            return c;
        default:
            c.kind = Cell::Text; // texts are their bytes
            // A view into the result's memory, without a copy: it is good until the result is
            // cleared.
            c.text = QByteArrayView(val, len);
            return c;
        }
    }
    switch (c.type) {
    case QMetaType::Bool:
        c.kind = Cell::Bool;
        c.integer = val[0] == 't';
        break;
    case QMetaType::QString:
        c.kind = Cell::Text;
        c.text = QByteArrayView(val, len);
        break;
    case QMetaType::LongLong:
        c.kind = Cell::Integer;
        // fromRawData lends the bytes to the parser without copying them. Both readings agree for
        // values from 0 to the largest qint64.
        c.integer = val[0] == '-' ? QByteArray::fromRawData(val, len).toLongLong()
                                  : qlonglong(QByteArray::fromRawData(val, len).toULongLong());
        break;
    case QMetaType::Int:
        c.kind = Cell::Integer;
        c.integer = std::atoi(val);
        break;
    case QMetaType::Double:
        // The other policies want a numeric as a string or an integer, which value() makes. Float
        // columns do not depend on the policy.
        if (oid == NumericOid && policy != QSql::LowPrecisionDouble)
            break;
        // NaN and the infinities give no number here, so the cell stays Other.
        if (const std::optional<double> d = plainDecimal(val, len)) {
            c.kind = Cell::Real;
            c.real = *d;
        }
        break;
    default:
        break;
    }
    return c;
}

// The rows of a result walked from `first` (see kv::forEachRow).
class ResultRow final : public RowCells {
public:
    ResultRow(const pg_result *res, QSql::NumericalPrecisionPolicy policy) : res_(res), policy_(policy), columns_(PQnfields(res)) {}
    // Moved on by forEachRow. One object serves the whole walk, so cell() and value() read the row
    // that is current when they are called.
    int row = 0;
    int count() const override { return columns_; }
    Cell cell(int col) const override { return cellOf(res_, row, col, policy_); }
    // Qualified because the member's own name hides the function.
    QVariant value(int col) const override { return pg::value(res_, row, col, policy_); }

private:
    const pg_result *res_;
    QSql::NumericalPrecisionPolicy policy_;
    int columns_;
};

} // namespace

QVariant value(const pg_result *res, int row, int col, QSql::NumericalPrecisionPolicy policy)
{
    // Going through cellOf first makes a value read from the query agree with the same cell read
    // by a visitor.
    if (const Cell c = cellOf(res, row, col, policy); c.kind != Cell::Other)
        return cellVariant(c);
    const Oid oid = PQftype(res, col);
    const QMetaType::Type type = columnType(oid);
    const char *val = PQgetvalue(res, row, col);
    int len = PQgetlength(res, row, col);
    // Declared out here because `val` may point into it until the function returns.
    QByteArray text; // a binary number or date as its text
    if (PQfformat(res, col) == 1) {
        switch (oid) {
        case ByteaOid: return QByteArray(val, len);
        case NumericOid: case DateOid: case TimestampOid: case TimestampTzOid:
            text = binaryText(oid, val, len);
            val = text.constData();
            len = int(text.size());
            break;
        default: return {};
        }
    }
    switch (type) {
    case QMetaType::Double: {
        // As a string the numeric keeps all its digits, which a double could not hold.
        if (oid == NumericOid && policy == QSql::HighPrecision)
            return QString::fromLatin1(val, len);
        // Anything but a plain decimal by Qt's parser, NaN and the infinities by their names.
        std::optional<double> plain = plainDecimal(val, len);
        bool ok = plain.has_value();
        double d = ok ? *plain : QByteArray::fromRawData(val, len).toDouble(&ok);
        if (!ok) {
            // qstricmp reads up to a terminating zero, which libpq's values and a QByteArray's
            // data both have.
            if (qstricmp(val, "NaN") == 0)
                d = qQNaN();
            else if (qstricmp(val, "Infinity") == 0)
                d = qInf();
            else if (qstricmp(val, "-Infinity") == 0)
                d = -qInf();
            else
                return {};
        }
        // The conversion cuts the fraction off: 12.9 gives 12, here and for the 32-bit policy
        // below.
        if (oid == NumericOid && policy == QSql::LowPrecisionInt64)
            return QVariant(qlonglong(d));
        if (oid == NumericOid && policy == QSql::LowPrecisionInt32)
            return QVariant(int(d));
        return d;
    }
    case QMetaType::QDate:
        return QDate::fromString(QString::fromLatin1(val, len), Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(val, len), Qt::ISODate);
    case QMetaType::QDateTime: {
        // "2026-03-05 10:20:30" (a timestamp in whole seconds): its local time, made without
        // the general parser.
        if (oid == TimestampOid && len == 19 && val[4] == '-' && val[7] == '-' && val[10] == ' ' && val[13] == ':'
            && val[16] == ':') {
            // num(5, 2) reads the "03" of "2026-03-05 10:20:30" as 3. The ranges are left to QDate
            // and QTime, whose validity is asked below.
            auto num = [&](int at, int n) {
                int v = 0;
                for (int i = at; i < at + n; ++i) {
                    if (val[i] < '0' || val[i] > '9')
                        return -1;
                    v = v * 10 + (val[i] - '0');
                }
                return v;
            };
            const QDate d(num(0, 4), num(5, 2), num(8, 2));
            const QTime tm(num(11, 2), num(14, 2), num(17, 2));
            // A time skipped by a clock change does not exist locally, and the QDateTime made for
            // it can show another hour. Comparing the parts sends such a value to the general
            // parser.
            if (d.isValid() && tm.isValid())
                if (const QDateTime dt = localDateTime(d, tm); dt.isValid() && dt.date() == d && dt.time() == tm)
                    return dt;
        }
        // "2026-03-05 10:20:30[.123][+08]": an offset is completed to "+08:00".
        QString t = QString::fromLatin1(val, len);
        // Catches "infinity" and "-infinity", with 8 and 9 characters, and keeps the index below
        // within the text.
        if (t.size() < 10)
            return QDateTime();
        // The sign is three places from the end only when the offset is hours alone: "+08" is
        // completed, while "+05:30" and a text ending in "10:20:30" have a colon there and stay as
        // they are.
        const QChar sign = t[t.size() - 3];
        if (sign == QLatin1Char('-') || sign == QLatin1Char('+'))
            t += QLatin1String(":00");
        // A text without an offset is taken as local time already; one with an offset is converted
        // to it.
        return QDateTime::fromString(t, Qt::ISODate).toLocalTime();
    }
    case QMetaType::QByteArray: {
        size_t n = 0;
        // Undoes the escaping of a byte array sent as text. libpq allocates the buffer, so it is
        // copied first and then freed by PQfreemem; a null buffer gives an empty array.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(val), &n);
        QByteArray b(reinterpret_cast<const char *>(bytes), qsizetype(bytes ? n : 0));
        PQfreemem(bytes);
        return b;
    }
    default:
        return {};
    }
}

// Gives nullopt, with nothing visited, when the query is not a PgResult, so that the caller can
// tell it from a result without rows, which gives true.
std::optional<bool> forEachRow(QSqlQuery &q, const std::function<void(const RowCells &)> &visit, QString *)
{
    auto *r = dynamic_cast<PgResult *>(const_cast<QSqlResult *>(q.result()));
    if (!r)
        return std::nullopt;
    // Every row is in the client already: nothing can fail here.
    ResultRow row(r->rows(), r->policy());
    const int count = PQntuples(r->rows());
    // takeRest puts the query after its last row before the first visit; the loop itself reads the
    // result directly. From row 1 of 5 it visits rows 2 to 4.
    for (row.row = r->takeRest(); row.row < count; ++row.row)
        visit(row);
    return true;
}

// Ownership of `res` passes to the object returned, which clears it when destroyed.
QSqlResult *result(const QSqlDriver *driver, pg_result *res)
{
    return new PgResult(driver, res);
}

// Null for a query of another kind. Otherwise the result still belongs to the query and must not
// be cleared or kept beyond it.
const pg_result *rows(const QSqlQuery &q)
{
    const auto *r = dynamic_cast<const PgResult *>(q.result());
    return r ? r->rows() : nullptr;
}

// Takes the result's own message first and the connection's when there is no result or it has no
// message. `what` is translated in the context of Qt's driver, so the translations of that driver
// apply.
QSqlError error(pg_conn *c, const pg_result *res, const char *what)
{
    QString message = QString::fromUtf8(res ? PQresultErrorMessage(res) : "");
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(c));
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = state ? QString::fromLatin1(state) : QString();
    // The SQLSTATE is both appended to the text and given as the native code: a unique violation
    // ends in "(23505)".
    if (!code.isEmpty())
        message += QStringLiteral("(%1)").arg(code);
    return QSqlError(QStringLiteral("QPSQL: ") + QCoreApplication::translate("QPSQLResult", what), message,
                     QSqlError::StatementError, code);
}

// Numbers the placeholders for the server: "a = ? AND b = '?'" becomes "a = $1 AND b = '?'", as a
// question mark inside quotes is plain text.
QByteArray numbered(const QString &sql, QStringList *names)
{
    const QString positional = sql::positional(sql, names);
    QString out;
    out.reserve(positional.size() + 8);
    int n = 0;
    QChar quote;
    for (const QChar c : positional) {
        // A doubled quote closes the literal and opens it again at once, so 'it''s ?' is passed
        // over whole without a case of its own.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

} // namespace kv::pg
