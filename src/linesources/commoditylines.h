#pragma once
// Commodities into document lines, without windows: what the commodity library picker
// (TfrmMyCommodity) does when the user exports, callable and testable on its own.
//
//   linesources::Commodity c = linesources::commodityOf(pickerList);   // its current row
//   auto out = linesources::exportToCurrentLine(*target, c);             // "将选定的单个产品导出"
//   auto out = linesources::exportCommodities(*target, chosen, progress); // "导出所选定的商品"
//   if (!out.message.isEmpty()) → show it
//
// Both roads first refuse what the document does not allow: a target whose editor is gone,
// an approved contract ("已审批过的资料不能修改。"), then the editor's own change guard. By the
// line kind of the target:
//   - quotation and inquiry lines are filled by the same catalogue map as a typed item
//     number (rules::fillLineFromCatalogue, with `yuqi.zdbj1` the partner's item numbers
//     and latest price), the line rules held meanwhile, and its picture row is written to
//     the database at once;
//   - contract, order and sample lines take the item number, and the line rules fill the rest
//     (for contracts with `yuqi.zdbj2` the same partner history);
//   - shipping-document lines take the item number, "待验" and the invoice number, and the
//     line is written to the database at once: that line only, not the editor's other unsaved
//     edits; a failed write is reported and the line stays out of the document.
// New lines are numbered after the highest of the document's stored and pending lines;
// sample lines get no number. Each commodity is written on its own: a failure stops the
// export with a message, the commodities before it stay in the document.
#include "linesources/linetarget.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::linesources {

// A commodity as the exports read it: its catalogue columns by lower-case name.
using Commodity = QVariantMap;
// The catalogue columns that the exports read.
const QStringList &commodityColumns();
// The current row of a list of commodity rows (the columns it has of commodityColumns()).
Commodity commodityOf(const Dataset &list);
// Row `row` of the list, read without moving it.
Commodity commodityOf(const Dataset &list, int row);
// The same from a picked row (column names in any letter case).
Commodity commodityOf(const QVariantMap &row);

struct ExportOutcome {
    int lines = 0;          // lines written into the document (appended or replaced)
    bool cancelled = false; // stopped by the user before the last commodity
    QString message;        // why it was refused or stopped ("" when it went through)
};
// Told after each commodity (done of total); returns false to stop.
using ExportProgress = std::function<bool(int done, int total)>;

QString approvedContractText();  // "已审批过的资料不能修改。"
QString noSelectionText();       // "请至少选定一个商品"
QString noCurrentLineText();
QString targetGoneText();

// Why the target may not be written now (gone, an approved contract, the editor's guard).
std::optional<QString> exportRefusal(const LineTarget &target);

// "将选定的单个产品导出": the commodity replaces the commodity of the document's current line.
ExportOutcome exportToCurrentLine(LineTarget &target, const Commodity &commodity);
// "导出所选定的商品": every commodity appended as a new line, in order.
ExportOutcome exportCommodities(LineTarget &target, const QList<Commodity> &commodities,
                                const ExportProgress &progress = {});

// A new line: its commodity, then values of the line set after the catalogue fill (the text
// file's quantity and unit price), by the line's field name.
struct NewLine {
    Commodity commodity;
    QVariantMap values;
};
// How a run of new lines is written, in one transaction either way: each line in a savepoint
// of its own (a failure keeps the lines before it), or all together (a failure or a cancel
// leaves none of them).
enum class Together { No, Yes };
// The lines appended in order, as exportCommodities does.
ExportOutcome appendLines(LineTarget &target, const QList<NewLine> &lines, const ExportProgress &progress, Together together);
// The field of a line kind that holds the quantity ("MOD" on quotation lines, "quantity").
QString quantityField(LineKind kind);

// The picture row of a quotation line (pricephoto by the quotation and the item) made anew
// from the commodity's pictures (photo), or empty when the commodity has none; written now.
bool writeQuotationLinePictures(const Db &db, const QString &pricelistId, const QString &gsitem,
                                DbError *err = nullptr);

} // namespace kv::linesources
