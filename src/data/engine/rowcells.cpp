/*
 * Walks the rows of a query and turns cells into QVariants. The walk offers the query to the
 * SQLite reader, then to the PostgreSQL one, and falls back to plain QSqlQuery calls when neither
 * takes it. Both row collectors run on top of that walk and append as they go, so after a failure
 * the rows read before it are still in the caller's list. One stores a value for every column; the
 * other leaves out columns that have held only nulls so far and records in the layout where the
 * rest sit.
 */
#include "data/engine/rowcells.h"

#include "data/engine/cellstore.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

namespace kv {

QVariant cellVariant(const Cell &c)
{
    switch (c.kind) {
    case Cell::Null:
        // Gives a null that still carries the column's type, unlike the invalid QVariant returned
        // for `Other`.
        return QVariant(QMetaType(c.type), nullptr);
    case Cell::Bool:
        return QVariant(c.integer != 0);
    case Cell::Integer:
        return c.type == QMetaType::Int ? QVariant(int(c.integer)) : QVariant(qlonglong(c.integer));
    case Cell::Real:
        return QVariant(c.real);
    case Cell::Text:
        return QVariant(QString::fromUtf8(c.text));
    case Cell::Other:
        break;
    }
    return {};
}

namespace {

// A query of another driver: its values through QSqlQuery.
class QueryRow final : public RowCells {
public:
    // Holds the query by reference and reads whatever row it stands on, so one object serves the
    // whole walk and must not outlive the query.
    QueryRow(const QSqlQuery &q, int columns) : q_(q), columns_(columns) {}
    int count() const override { return columns_; }
    Cell cell(int) const override { return Cell{Cell::Other}; }
    QVariant value(int col) const override { return q_.value(col); }

private:
    const QSqlQuery &q_;
    int columns_;
};


} // namespace

bool forEachRow(QSqlQuery &q, const std::function<void(const RowCells &)> &visit, QString *error)
{
    // Tests whether there is an answer, not what it is: a false inside the optional means the read
    // failed and is returned, and only nullopt moves on to the next reader.
    if (const std::optional<bool> done = lite::forEachRow(q, visit, error))
        return *done;
    if (const std::optional<bool> done = pg::forEachRow(q, visit, error))
        return *done;
    const QueryRow row(q, q.record().count());
    while (q.next())
        visit(row);
    // next() returns false both at the end and on a failure; the last error tells them apart.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

bool readRows(QSqlQuery &q, QList<QVariantList> *rows, int room, QString *error)
{
    std::vector<cells::ColumnTexts> texts;
    return forEachRow(
        q,
        [&](const RowCells &r) {
            const int n = r.count();
            if (texts.size() < size_t(n))
                texts.resize(size_t(n));
            QVariantList row;
            row.reserve(n + room);
            // Sized before data() is taken, within the reserved capacity, so the pointer stays
            // good while the cells are filled.
            row.resize(n);
            QVariant *values = row.data();
            for (int i = 0; i < n; ++i) {
                const Cell c = r.cell(i);
                switch (c.kind) {
                case Cell::Null:
                    values[i] = QVariant(QMetaType(c.type), nullptr);
                    break;
                case Cell::Text:
                    values[i] = texts[size_t(i)].text(c.text);
                    break;
                case Cell::Other:
                    values[i] = r.value(i);
                    break;
                default:
                    values[i] = cellVariant(c);
                }
            }
            rows->append(std::move(row));
        },
        error);
}

bool readRows(QSqlQuery &q, QList<QVariantList> *rows, RowLayout *layout, QString *error)
{
    std::vector<cells::ColumnTexts> texts;
    std::vector<Cell> cells;
    // Counted from the layout passed in, so a second read into the same rows goes on numbering
    // after the places of the first.
    int used = 0; // places given so far
    for (const int s : std::as_const(layout->places))
        used += s >= 0 ? 1 : 0;
    return forEachRow(
        q,
        [&](const RowCells &r) {
            const int n = r.count();
            if (texts.size() < size_t(n)) {
                texts.resize(size_t(n));
                cells.resize(size_t(n));
            }
            while (layout->places.size() < n) {
                layout->places << -1;
                layout->nulls << QVariant();
            }
            // The cells first: a column holding its first value takes the next place.
            for (int i = 0; i < n; ++i) {
                Cell &c = cells[size_t(i)];
                c = r.cell(i);
                if (c.kind == Cell::Null) {
                    if (!layout->nulls.at(i).isValid())
                        layout->nulls[i] = QVariant(QMetaType(c.type), nullptr);
                } else if (layout->places.at(i) < 0) {
                    // Places are never moved once given. With columns A, B, C, a first row (null,
                    // 5, null) gives B place 0 and is stored as [5]; a second row (7, null, null)
                    // gives A place 1 and is stored as [B's null, 7]. A in the first row is then
                    // past its end and reads as A's null.
                    layout->places[i] = used++;
                }
            }
            QVariantList row(used);
            QVariant *values = row.data();
            for (int i = 0; i < n; ++i) {
                const int s = layout->places.at(i);
                if (s < 0)
                    continue;
                const Cell &c = cells[size_t(i)];
                switch (c.kind) {
                case Cell::Null:
                    values[s] = layout->nulls.at(i);
                    break;
                case Cell::Text:
                    values[s] = texts[size_t(i)].text(c.text);
                    break;
                case Cell::Other:
                    values[s] = r.value(i);
                    break;
                default:
                    values[s] = cellVariant(c);
                }
            }
            rows->append(std::move(row));
        },
        error);
}

} // namespace kv
