#pragma once
// Document lines from a text file and from barcodes, without windows: what `TfrmFromText`
// and `TfrmBarcode` do, callable and testable on their own.
//
//   const TextLines parsed = parseTextLines(readTextFile(path).text);
//   const TextImport out = importTextLines(*target, parsed, progress);  // one transaction
//   if (auto c = commodityByBarcode(db, Barcode::Company, code)) exportCommodities(*target, {*c});
//
// A text file from a data collector holds one document line per text line: the company item
// number, the quantity and the unit price, separated by commas (parseTextLine says how a line
// is read). Every line goes through the target: its change guard first, then the catalogue
// fill of the item number (the line kind's one map), numbering after the highest stored or
// pending line. Quotation and inquiry lines are written by the import, all or none (a failure
// or a cancel writes nothing); contract lines stay pending for the contract editor's save.
// The target's other unsaved edits are never written or dropped. Values read from the file
// are bound; item numbers and barcodes compare without regard to letter case.
#include "linesources/commoditylines.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {
class Db;
struct DbError;
}

namespace kv::linesources {

// One line of the text as read.
struct TextLine {
    int lineNo = 0;                  // 1-based line of the text
    QString item;                    // company item number, trimmed
    std::optional<double> quantity;
    std::optional<double> price;
    QStringList problems;            // what the line had that was not taken ("第3行：…")
};
// Reads one text line. Fields are split at commas and trimmed; empty fields before the first
// filled one are dropped (",A100,12" is A100 and 12). Four fields with an empty second one are
// the collector's layout: item, nothing, quantity, price ("A100,,12,3.5"). Any other line is
// item, quantity, price by position, an empty field leaving its value unset ("A100,,3.5" has a
// price and no quantity); trailing empty fields do not count. nullopt for a line without an
// item (an empty line, ",,,"). A field that is no number and fields beyond the third are
// named in `problems`.
std::optional<TextLine> parseTextLine(const QString &text, int lineNo);
// Every line of a text (line ends \n, \r\n or \r), lines without an item left out.
QList<TextLine> parseTextLines(const QString &text);

// A text file's contents: UTF-8 when the bytes are valid UTF-8 (a byte-order mark dropped),
// else GBK, as collectors on Chinese systems write.
QString decodeText(const QByteArray &bytes);
struct TextFile {
    QString text;
    QString error; // why it could not be read ("" when it was)
};
TextFile readTextFile(const QString &path);

struct TextImport {
    int lines = 0;          // lines added (0 after a failure or a cancel)
    bool cancelled = false;
    QString message;        // why it was refused or failed; "" when it went through
    QStringList problems;   // what was not taken, by line, and items the catalogue lacks
};
// Adds a line per text line to the target's document, in one transaction; `progress` is told
// after each line and stops the import (writing nothing) when it returns false.
TextImport importTextLines(LineTarget &target, const QList<TextLine> &lines, const ExportProgress &progress = {});
// The closing message: "资料已导入." and what was not taken; or why nothing was.
QString importSummary(const TextImport &result);

// The barcode columns of the catalogue.
enum class Barcode {
    Company,  // codebar1, "公司条形码"
    Customer, // codebar2, "客户条形码"
};
// The commodity whose barcode is `code` (trimmed, bound, compared without regard to letter
// case; the first by `id` when several share it); nullopt when none or on error (`err`).
std::optional<Commodity> commodityByBarcode(const Db &db, Barcode kind, const QString &code, DbError *err = nullptr);
// "商品库里没有公司条形玛为：" + code + "的商品" (客户 for customer barcodes).
QString barcodeNotFoundText(Barcode kind, const QString &code);

} // namespace kv::linesources
