/*
 * Packs a database row into one run of bytes and decodes its cells on demand. A RowWriter fills a
 * reusable buffer with one tag per column, appends the payloads in column order and copies the
 * result into an Arena, which owns it until the arena goes. Payload positions are not stored, so
 * readers walk the cells from the first column on, and the writing side, skip() and take() must
 * agree on the size of every tag's payload. RowIndex remembers the positions for one row, and
 * ColumnTexts lets equal texts of a column share one string.
 */
#include "data/engine/cellstore.h"

#include "data/engine/pgexec.h"

#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <libpq-fe.h>
#include <sys/mman.h>
#include <sqlite3.h>

namespace kv::cells {

namespace {

// Chunks grow from 4 KiB to 2 MiB, so a dataset of a few rows stays small and a large
// result takes few allocations. The 2 MiB chunks are aligned for transparent huge pages:
// one page fault maps a whole chunk instead of 512 faults for its 4 KiB pages.
constexpr size_t kLargeChunk = 2 * 1024 * 1024;

// Reads a length written by putBytes(), seven bits per byte with the lowest first, and leaves p on
// the first content byte. A set high bit means that another byte follows: 0xAC 0x02 gives 44 + (2
// << 7) = 300.
inline size_t readLength(const std::uint8_t *&p)
{
    size_t n = 0;
    int shift = 0;
    for (;;) {
        const std::uint8_t b = *p++;
        n |= size_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return n;
        shift += 7;
    }
}

// Moves `p` past the payload of a cell with tag `t`.
inline void skip(std::uint8_t t, const std::uint8_t *&p)
{
    switch (t) {
    case Int32: p += 4; break;
    case Int64:
    case Double: p += 8; break;
    case Variant: p += sizeof(void *); break;
    case Text8:
    case Text16:
    case Bytes: {
        const size_t n = readLength(p);
        p += n;
        break;
    }
    // Null and the two booleans are told by the tag alone, so p stays where it is.
    default: break;
    }
}

} // namespace

// Chunks come from malloc or aligned_alloc, and both are released with free, not delete.
void Arena::Free::operator()(std::uint8_t *p) const { std::free(p); }

// The arena owns the chunk from here on. When chunks_ grows only the owning pointers move, so rows
// already handed out keep their addresses.
std::uint8_t *Arena::newChunk(size_t n)
{
    void *p = nullptr;
    if (n == kLargeChunk) {
        p = std::aligned_alloc(kLargeChunk, kLargeChunk);
#ifdef MADV_HUGEPAGE
        if (p)
            madvise(p, kLargeChunk, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(n); // not zeroed: every byte is written before it is read
    }
    if (!p)
        throw std::bad_alloc();
    chunks_.emplace_back(static_cast<std::uint8_t *>(p));
    return chunks_.back().get();
}

// Hands out n bytes with no alignment, which is why fixed-size payloads are copied with memcpy and
// not read through a cast pointer.
std::uint8_t *Arena::alloc(size_t n)
{
    if (n > kLargeChunk / 4) {
        // A very large row gets a chunk of its own; the current chunk stays in use.
        return newChunk(n);
    }
    // The rest of the current chunk is given up when the row does not fit. In a new arena a row of
    // 5000 bytes raises next_ from 4096 to 8192, takes a chunk of that size, leaves 3192 bytes and
    // sets next_ to 16384.
    if (n > left_) {
        while (next_ < n)
            next_ *= 2;
        cur_ = newChunk(next_);
        left_ = next_;
        next_ = std::min(next_ * 2, kLargeChunk);
    }
    std::uint8_t *p = cur_;
    cur_ += n;
    left_ -= n;
    return p;
}

// Stored rows hold the returned address, so the container must not move its elements: a deque
// keeps them in place on push_back, where a vector would not.
const QVariant *Arena::keep(const QVariant &v)
{
    variants_.push_back(v);
    return &variants_.back();
}

// Starts a row with every tag Null, so a column that is not written afterwards reads as null.
// used_ is zeroed first so that reserve() does not copy the previous row when it grows.
void RowWriter::begin()
{
    used_ = 0;
    reserve(size_t(columns_) + 256);
    std::memset(buf_.get(), Null, size_t(columns_));
    used_ = size_t(columns_);
}

// Grows by doubling and keeps the first used_ bytes: from a capacity of 512, a need of 1500 gives
// 2048. The buffer may move, so no pointer into it may be held across a call.
void RowWriter::reserve(size_t n)
{
    if (n <= cap_)
        return;
    size_t cap = std::max<size_t>(cap_ * 2, 512);
    while (cap < n)
        cap *= 2;
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[cap]);
    if (used_)
        std::memcpy(grown.get(), buf_.get(), used_);
    buf_ = std::move(grown);
    cap_ = cap;
}

// Appends the payload at the end of the row, so columns must be put in ascending order and at most
// once each; otherwise the payloads no longer match the order of the tags.
void RowWriter::putFixed(int col, Tag tag, const void *p, size_t n)
{
    buf_[size_t(col)] = tag;
    reserve(used_ + n);
    std::memcpy(buf_.get() + used_, p, n);
    used_ += n;
}

void RowWriter::putBytes(int col, Tag tag, const void *p, size_t n)
{
    buf_[size_t(col)] = tag;
    // Ten bytes hold any 64-bit length at seven bits a byte.
    std::uint8_t len[10];
    int k = 0;
    size_t v = n;
    do {
        std::uint8_t b = v & 0x7f;
        v >>= 7;
        if (v)
            b |= 0x80;
        len[k++] = b;
    } while (v);
    reserve(used_ + size_t(k) + n);
    std::memcpy(buf_.get() + used_, len, size_t(k));
    used_ += size_t(k);
    // An empty value may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n)
        std::memcpy(buf_.get() + used_, p, n);
    used_ += n;
}

// Only the bytes used go to the arena; the buffer keeps its capacity for the next row.
const std::uint8_t *RowWriter::finish(Arena &arena)
{
    std::uint8_t *out = arena.alloc(used_);
    std::memcpy(out, buf_.get(), used_);
    return out;
}

const std::uint8_t *RowWriter::fromSqlite(sqlite3_stmt *st, Arena &arena)
{
    begin();
    for (int c = 0; c < columns_; ++c) {
        // SQLite types each value and not the column, so the same column may carry different tags
        // from row to row.
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, c);
            putFixed(c, Int64, &v, sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, c);
            putFixed(c, Double, &v, sizeof v);
            break;
        }
        case SQLITE_TEXT: {
            // The text is fetched before its length, in a statement of its own: this call may
            // convert the value to UTF-8, and sqlite3_column_bytes then counts the converted
            // bytes.
            const unsigned char *p = sqlite3_column_text(st, c);
            putBytes(c, Text8, p, size_t(sqlite3_column_bytes(st, c)));
            break;
        }
        case SQLITE_BLOB: {
            const void *p = sqlite3_column_blob(st, c);
            putBytes(c, Bytes, p, size_t(sqlite3_column_bytes(st, c)));
            break;
        }
        default:
            break; // null
        }
    }
    return finish(arena);
}

// Stores a QVariant by its own type. A null one writes nothing and keeps the Null tag from
// begin(), so it reads back as an invalid QVariant whatever type it had.
void RowWriter::put(int col, const QVariant &v, Arena &arena)
{
    if (!v.isValid() || v.isNull())
        return; // null
    switch (v.typeId()) {
    case QMetaType::Bool:
        buf_[size_t(col)] = v.toBool() ? BoolTrue : BoolFalse;
        return;
    case QMetaType::Int: {
        const qint32 x = v.toInt();
        putFixed(col, Int32, &x, sizeof x);
        return;
    }
    case QMetaType::LongLong: {
        const qint64 x = v.toLongLong();
        putFixed(col, Int64, &x, sizeof x);
        return;
    }
    case QMetaType::Double: {
        const double x = v.toDouble();
        putFixed(col, Double, &x, sizeof x);
        return;
    }
    case QMetaType::QString: {
        const QString *s = static_cast<const QString *>(v.constData());
        // The length counts bytes, not characters: "abc" is stored with length 6, and take()
        // halves it again.
        putBytes(col, Text16, s->constData(), size_t(s->size()) * sizeof(QChar));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray *b = static_cast<const QByteArray *>(v.constData());
        putBytes(col, Bytes, b->constData(), size_t(b->size()));
        return;
    }
    default: {
        // The row holds only a pointer to the copy in the arena, so it can be read only while that
        // arena lives.
        const QVariant *kept = arena.keep(v);
        putFixed(col, Variant, &kept, sizeof kept);
        return;
    }
    }
}

const std::uint8_t *RowWriter::fromQuery(const QSqlQuery &q, Arena &arena)
{
    begin();
    for (int c = 0; c < columns_; ++c)
        put(c, q.value(c), arena);
    return finish(arena);
}

const std::uint8_t *RowWriter::fromPg(const pg_result *res, int row, Arena &arena)
{
    // Type numbers of the server's built-in types.
    enum : Oid { Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, Int4 = 23, ObjectId = 26, Float4 = 700,
                 Float8 = 701, Date = 1082, Time = 1083, Timestamp = 1114, TimestampTz = 1184, Numeric = 1700 };
    begin();
    for (int c = 0; c < columns_; ++c) {
        // The tag is still Null from begin().
        if (PQgetisnull(res, row, c))
            continue;
        const char *v = PQgetvalue(res, row, c);
        int len = PQgetlength(res, row, c);
        const Oid type = PQftype(res, c);
        QByteArray text; // a binary number or date as its text
        // Columns in binary format are settled in this switch, except numerics and dates: these
        // are turned into text and go on to the switch below, so both formats end in the same
        // conversion.
        if (PQfformat(res, c) == 1) {
            switch (type) {
            case Bool:
                buf_[size_t(c)] = v[0] ? BoolTrue : BoolFalse;
                continue;
            case Int2:
            case Int4: {
                const qint32 x = qint32(pg::binaryInteger(v, len));
                putFixed(c, Int32, &x, sizeof x);
                continue;
            }
            case Int8: {
                const qint64 x = pg::binaryInteger(v, len);
                putFixed(c, Int64, &x, sizeof x);
                continue;
            }
            case Float8: {
                const double x = pg::binaryDouble(v);
                putFixed(c, Double, &x, sizeof x);
                continue;
            }
            case Bytea:
                putBytes(c, Bytes, v, size_t(len));
                continue;
            case Numeric:
            case Date:
            case Timestamp:
            case TimestampTz:
                text = pg::binaryText(type, v, len);
                // v now points into text, which therefore has to live until the second switch has
                // read it.
                v = text.constData();
                len = int(text.size());
                break;
            default:
                putBytes(c, Text8, v, size_t(len)); // texts are their bytes
                continue;
            }
        }
        switch (type) {
        case Bool:
            buf_[size_t(c)] = v[0] == 't' ? BoolTrue : BoolFalse;
            break;
        case Int2:
        case Int4:
        case ObjectId: {
            const qint32 x = qint32(std::strtol(v, nullptr, 10));
            putFixed(c, Int32, &x, sizeof x);
            break;
        }
        case Int8: {
            const qint64 x = std::strtoll(v, nullptr, 10);
            putFixed(c, Int64, &x, sizeof x);
            break;
        }
        // All three are stored as doubles, so a numeric keeps no more digits than a double holds.
        case Float4:
        case Float8:
        case Numeric: {
            const double x = std::strtod(v, nullptr);
            putFixed(c, Double, &x, sizeof x);
            break;
        }
        case Bytea: {
            size_t n = 0;
            // The library allocates the decoded bytes, so they are copied into the row and then
            // released with PQfreemem. A null result is stored as zero bytes.
            unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
            putBytes(c, Bytes, bytes, bytes ? n : 0);
            PQfreemem(bytes);
            break;
        }
        case Date:
            put(c, QDate::fromString(QString::fromLatin1(v, len), Qt::ISODate), arena);
            break;
        case Time:
            put(c, QTime::fromString(QString::fromLatin1(v, len), Qt::ISODateWithMs), arena);
            break;
        case TimestampTz: {
            // "2026-03-05 10:20:30+08": the offset completed to "+08:00", then local time.
            QString t = QString::fromLatin1(v, len);
            // Only an offset of whole hours has its sign third from the end; "+05:30" has a colon
            // there and is left as it is.
            if (t.size() > 3 && (t[t.size() - 3] == QLatin1Char('+') || t[t.size() - 3] == QLatin1Char('-')))
                t += QLatin1String(":00");
            // Position 10 is the space after the ten characters of "2026-03-05"; the ISO form has
            // a T there.
            t.replace(10, 1, QLatin1Char('T'));
            put(c, QDateTime::fromString(t, Qt::ISODateWithMs).toLocalTime(), arena);
            break;
        }
        case Timestamp: // read by the field's type, as stored text is on SQLite
        default:
            putBytes(c, Text8, v, size_t(len));
            break;
        }
    }
    return finish(arena);
}

namespace {

// The value of a cell with tag `t` whose payload starts at `p`; moves `p` past it.
QVariant take(std::uint8_t t, const std::uint8_t *&p)
{
    switch (t) {
    case BoolFalse: return false;
    case BoolTrue: return true;
    case Int32: {
        qint32 x;
        std::memcpy(&x, p, sizeof x);
        p += sizeof x;
        return x;
    }
    case Int64: {
        qint64 x;
        std::memcpy(&x, p, sizeof x);
        p += sizeof x;
        return QVariant(qlonglong(x));
    }
    case Double: {
        double x;
        std::memcpy(&x, p, sizeof x);
        p += sizeof x;
        return x;
    }
    case Text8: {
        const size_t n = readLength(p);
        const char *s = reinterpret_cast<const char *>(p);
        p += n;
        return QString::fromUtf8(s, qsizetype(n));
    }
    case Text16: {
        const size_t n = readLength(p);
        // The string is made without filling it, since the copy below overwrites every character.
        QString s(qsizetype(n / sizeof(QChar)), Qt::Uninitialized);
        if (n)
            std::memcpy(s.data(), p, n);
        p += n;
        return s;
    }
    case Bytes: {
        const size_t n = readLength(p);
        const char *b = reinterpret_cast<const char *>(p);
        p += n;
        // A zero-length blob reads as a null byte array, as the driver gives it.
        return n ? QByteArray(b, qsizetype(n)) : QByteArray();
    }
    case Variant: {
        const QVariant *v;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return *v;
    }
    default:
        return {};
    }
}

} // namespace

QVariant cellValue(const std::uint8_t *row, int columns, int col)
{
    if (!row || col < 0 || col >= columns)
        return {};
    // Payloads start right after the tags. With the tags Int32, Null, Text8, column 2 is reached
    // by passing 4 bytes and then none, so its length stands at row + 7.
    const std::uint8_t *p = row + columns;
    for (int c = 0; c < col; ++c)
        skip(row[c], p);
    return take(row[col], p);
}

QVariant RowIndex::value(const std::uint8_t *row, int columns, int col, quint64 generation)
{
    if (!row || col < 0 || col >= columns)
        return {};
    // Walks the row once and notes where each cell begins; later reads of the same row go straight
    // to their cell. The generation must match too, because the address alone may belong to a
    // newer row.
    if (row != row_ || generation != generation_ || int(at_.size()) != columns) {
        at_.resize(size_t(columns));
        const std::uint8_t *p = row + columns;
        for (int c = 0; c < columns; ++c) {
            at_[size_t(c)] = p;
            skip(row[c], p);
        }
        row_ = row;
        generation_ = generation;
    }
    // A copy of the position, since take() moves the pointer it is given and at_ must keep the
    // start of the cell.
    const std::uint8_t *p = at_[size_t(col)];
    return take(row[col], p);
}

// Decodes all cells in one pass, as take() leaves p at the next cell. A null row leaves out
// untouched.
void cellValues(const std::uint8_t *row, int columns, QVariant *out)
{
    if (!row)
        return;
    const std::uint8_t *p = row + columns;
    for (int c = 0; c < columns; ++c)
        out[c] = take(row[c], p);
}

void appendCellValues(const std::uint8_t *row, int columns, std::vector<QVariant> &out, ColumnTexts *texts)
{
    if (!row)
        return;
    const std::uint8_t *p = row + columns;
    for (int c = 0; c < columns; ++c) {
        // Only UTF-8 cells go through the shared texts; any other tag is decoded by take(). texts
        // must have an entry for every column.
        if (texts && row[c] == Text8) {
            const size_t n = readLength(p);
            out.push_back(texts[c].text(QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(n))));
            p += n;
            continue;
        }
        out.push_back(take(row[c], p));
    }
}

QString ColumnTexts::text(QByteArrayView bytes)
{
    if (!sharing_)
        return QString::fromUtf8(bytes);
    ++seen_;
    // The key borrows the caller's bytes, so a lookup that hits copies nothing. It must not be
    // stored: the insert below makes a key that owns its bytes.
    const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
    if (const auto it = made_.constFind(key); it != made_.cend())
        return *it;
    QString s = QString::fromUtf8(bytes);
    made_.insert(QByteArray(bytes.data(), bytes.size()), s);
    // Sharing ends for good once there are more than 64 different texts and they exceed half of
    // those seen: 65 among 129 stops it, 65 among 130 does not. Strings handed out before stay
    // valid.
    if (made_.size() > 64 && made_.size() * 2 > seen_) {
        sharing_ = false;
        made_.clear();
    }
    return s;
}

} // namespace kv::cells
