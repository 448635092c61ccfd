#pragma once
// Reading the rows of a query of Db::exec cell by cell, typed as the database gives them,
// without a QVariant per cell: a reader of many rows (a print's lines) keeps numbers as
// numbers and takes texts as their bytes. The QVariant of a cell is the one QSqlQuery::value
// gives: both are made by the same code (liteexec.cpp, pgexec.cpp).
//
//   auto q = db.exec(sql, params, &err);
//   forEachRow(*q, [&](const RowCells &row) {
//       const Cell c = row.cell(0);                 // c.kind, c.real, c.text …
//       const QVariant v = row.value(1);            // as q->value(1)
//   });
//
//   QList<QVariantList> rows;                       // every row, equal texts of a column
//   readRows(*q, &rows, 8);                         // made once and shared, room for 8 more
//   RowLayout layout;                               // or without cells for the columns
//   readRows(*q, &rows, &layout);                   // empty so far: layout.cell(row, col)
#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <functional>
#include <optional>

class QSqlQuery;

namespace kv {

// One value of a row as the database holds it.
struct Cell {
    enum Kind : quint8 {
        Null,    // SQL NULL
        Bool,    // integer: 0 or 1
        Integer, // integer
        Real,    // real
        Text,    // text: UTF-8, valid while the row is current
        Other    // bytes, dates, times, exact decimals …: only as row.value()
    };
    Kind kind = Null;
    QMetaType::Type type = QMetaType::UnknownType; // the type of its QVariant (a null's too)
    qint64 integer = 0;
    double real = 0;
    QByteArrayView text;
};

// The QVariant of a cell that is not `Other`, as QSqlQuery::value gives it.
QVariant cellVariant(const Cell &c);

// The current row of a walk.
class RowCells {
public:
    virtual ~RowCells() = default;
    virtual int count() const = 0;
    virtual Cell cell(int col) const = 0;
    // The value as QSqlQuery::value gives it (any kind of cell).
    virtual QVariant value(int col) const = 0;
};

// Calls `visit` with every row of `q` not read yet (a query of Db::exec; any other query is
// read through QSqlQuery, its cells `Other`). False with *error when reading a row fails.
bool forEachRow(QSqlQuery &q, const std::function<void(const RowCells &)> &visit, QString *error = nullptr);

// Every row of `q` not read yet, as QVariants (each as q.value gives it), appended to `rows`;
// each row keeps room for `room` more values. A text that repeats in a column is made once
// and shared by the rows that hold it. False with *error when reading a row fails.
bool readRows(QSqlQuery &q, QList<QVariantList> *rows, int room = 0, QString *error = nullptr);

// Where the columns of rows read compactly sit in a row: a column keeps a cell from the first
// row where it holds a value on (its place, in the order columns first hold one); a row read
// before then, or a column empty in every row, reads the column's null. The rows of a
// document's lines leave out the many columns that its lines do not use.
struct RowLayout {
    QList<int> places; // column → cell of a row; -1 before the column first holds a value
    QVariantList nulls; // each column's null, as QSqlQuery::value gives it
    // The value of column `col` in `row` (a row read with this layout); an invalid value for
    // a column past the layout.
    const QVariant &cell(const QVariantList &row, int col) const
    {
        static const QVariant none;
        if (col < 0 || col >= places.size())
            return none;
        const int s = places.at(col);
        return s >= 0 && s < row.size() ? row.at(s) : nulls.at(col);
    }
};

// Every row of `q` not read yet, appended to `rows` compactly as `layout` says (which it
// extends: pass the same layout for every read into the same rows); each value as q.value
// gives it, a text that repeats in a column made once and shared.
bool readRows(QSqlQuery &q, QList<QVariantList> *rows, RowLayout *layout, QString *error = nullptr);

namespace lite {
// forEachRow over a query of ours on SQLite; nullopt for any other query.
std::optional<bool> forEachRow(QSqlQuery &q, const std::function<void(const RowCells &)> &visit, QString *error);
}
namespace pg {
// forEachRow over a query of ours on the server; nullopt for any other query.
std::optional<bool> forEachRow(QSqlQuery &q, const std::function<void(const RowCells &)> &visit, QString *error);
}

} // namespace kv
