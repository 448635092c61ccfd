#pragma once
// Stored values as the cells of a written workbook take them, by the type of their column in
// the business schema (the Excel exports of the catalogue and of the partners).
#include <QVariant>

namespace kv::schema {
struct Column;
}

namespace kv::excel {

// A stored value as a written cell takes it, by the column's type: numbers and dates as such,
// Booleans, texts as text (also without a column); empty stays empty.
QVariant typedCellValue(const schema::Column *column, const QVariant &value);

} // namespace kv::excel
