#pragma once
// Compact storage of the rows that a dataset reads: each row's values as the database gave
// them, packed into one run of bytes, turned into QVariants only when they are read.
//
// A stored row is `n` tag bytes (one per column) followed by the payloads in column order:
//   Null, BoolFalse, BoolTrue   no payload
//   Int32                       4 bytes
//   Int64, Double               8 bytes
//   Text8, Text16, Bytes        length in bytes (LEB128), then the bytes (UTF-8 / UTF-16)
//   Variant                     pointer to a QVariant kept by the arena (other types)
// cellValue() gives back exactly the QVariant that the driver returned for the column.
#include <QByteArrayView>
#include <QHash>
#include <QVariant>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct sqlite3_stmt;
struct pg_result;
class QSqlQuery;

namespace kv::cells {

enum Tag : std::uint8_t { Null, BoolFalse, BoolTrue, Int32, Int64, Double, Text8, Text16, Bytes, Variant };

// Memory for stored rows: chunks that never move, freed together.
class Arena {
public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    std::uint8_t *alloc(size_t n);
    const QVariant *keep(const QVariant &v);

private:
    struct Free { void operator()(std::uint8_t *p) const; };
    std::uint8_t *newChunk(size_t n);
    std::vector<std::unique_ptr<std::uint8_t, Free>> chunks_;
    std::uint8_t *cur_ = nullptr;
    size_t left_ = 0;
    size_t next_ = 4 * 1024;
    std::deque<QVariant> variants_;
};

// Builds one row at a time in a reusable buffer, then copies it into an arena.
class RowWriter {
public:
    explicit RowWriter(int columns) : columns_(columns) {}
    // The current row of a SQLite statement, read through the C library: integers, reals,
    // text and blobs exactly as the Qt driver would return them.
    const std::uint8_t *fromSqlite(sqlite3_stmt *st, Arena &arena);
    // The current row of a Qt query.
    const std::uint8_t *fromQuery(const QSqlQuery &q, Arena &arena);
    // Row `row` of a PostgreSQL result in text format, each value of the type that the Qt
    // driver gives for its column type (dates and times as the text the server sends, which
    // the dataset reads by the field's type).
    const std::uint8_t *fromPg(const pg_result *res, int row, Arena &arena);

private:
    void begin();
    void reserve(size_t n);
    void put(int col, const QVariant &v, Arena &arena);
    void putBytes(int col, Tag tag, const void *p, size_t n);
    void putFixed(int col, Tag tag, const void *p, size_t n);
    const std::uint8_t *finish(Arena &arena);

    int columns_;
    std::unique_ptr<std::uint8_t[]> buf_;
    size_t used_ = 0, cap_ = 0;
};

// The texts of one column made so far, by their bytes, while they repeat: the rows that hold
// the same text share one QString. A column of texts that mostly differ (descriptions of their
// own) stops looking them up.
struct ColumnTexts {
    QString text(QByteArrayView bytes);

private:
    QHash<QByteArray, QString> made_;
    int seen_ = 0;
    bool sharing_ = true;
};

// The driver's value of column `col` of a stored row of `columns` columns.
QVariant cellValue(const std::uint8_t *row, int columns, int col);
// All values of a stored row, into out[0 .. columns).
void cellValues(const std::uint8_t *row, int columns, QVariant *out);
// The same, appended to `out` (each value made in its place); with `texts` (one per column),
// a text equal to one made before in its column is that one, shared.
void appendCellValues(const std::uint8_t *row, int columns, std::vector<QVariant> &out, ColumnTexts *texts = nullptr);

// Where the cells of the row read last begin, so that reading a row field by field (a grid,
// an export) walks it once. `generation` changes whenever rows may have been freed, so a
// new row at the address of a freed one is never taken for it.
class RowIndex {
public:
    QVariant value(const std::uint8_t *row, int columns, int col, quint64 generation);

private:
    const std::uint8_t *row_ = nullptr;
    quint64 generation_ = 0;
    std::vector<const std::uint8_t *> at_;
};

} // namespace kv::cells
