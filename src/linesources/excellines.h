#pragma once
// Document lines from a worksheet, without windows: the stored column map (table `excel`, its
// rows in `id` order standing for 24 line fields), and the rows of a sheet appended to the
// lines of a line target, one line a row and one field a mapped cell.
//
//   auto columns = readExcelColumns(db, &err);                      // the map's column numbers
//   auto out = importExcelLines(*target, book.activeSheet(), *columns, first, last, progress);
//   log << out.log;                                                 // "EXCEL中第R行第C列OK." …
//
// Every row becomes a line (also an empty one), numbered after the document's stored and
// pending lines; each cell is converted by the type of its field (a text as text, a number or
// a date read from text too); a cell that cannot be converted, or a field the document's
// lines have not, costs only that field ("列错误."). The lines stay pending in the editor's
// datasets: its save writes them, its discard drops them. A cancel appends nothing.
#include "linesources/commoditylines.h"
#include "linesources/linetarget.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kv {
class Db;
struct DbError;
}
namespace kv::excel {
class Sheet;
}

namespace kv::linesources {

inline constexpr int kExcelSlots = 24;

// Whether the kind takes lines from a worksheet: the quotation (2), contracts and orders (4,
// 5, 6, 7, 10, 11, 13) and shipping documents (18, 19).
bool takesExcelLines(int documentKind);
// The column number of the map's letters: "A" → 1, "ZZ" → 702; 0 for empty or anything that
// is not one or two letters.
int excelMapColumn(const QString &letters);
// The column numbers of the map's first 24 rows in `id` order (0: no column); fewer rows
// leave the rest 0. nullopt with *err when the map cannot be read.
std::optional<QList<int>> readExcelColumns(const Db &db, DbError *err);
// The line fields a slot (0 to 23) fills for a document kind: none for the slots a shipping
// document skips, two for the Chinese name of shipping lines.
QStringList excelSlotFields(int slot, int documentKind);

struct ExcelLinesOutcome {
    int lines = 0;
    bool cancelled = false;
    QStringList log;  // per cell, then "导入完成."
    QString message;  // why nothing was appended
};
// Told after each row (done of total); returns false to stop.
using ExcelProgress = std::function<bool(int done, int total)>;

// Rows `firstRow` to `lastRow` of `sheet` appended to the target's lines by `columns` (the
// map's column numbers, slot by slot). Refuses first as every export does.
ExcelLinesOutcome importExcelLines(LineTarget &target, const excel::Sheet &sheet, const QList<int> &columns, int firstRow,
                                   int lastRow, const ExcelProgress &progress = {});

} // namespace kv::linesources
