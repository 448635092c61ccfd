#pragma once
// Filling an .xlsx template: cells are written into one sheet of an existing workbook, which
// is saved as a new package. Every other part of the package is copied unchanged; the sheet
// is rewritten through QXmlStreamWriter and keeps what is not written (column widths, merged
// cells, page setup, the template's other cells). A written cell keeps the style of the
// template cell it replaces; a cell of a row that the template does not have takes the style
// of row 2's cell in its column (and the row row 2's height and format). Dates are written
// as serial numbers in a date style (a date format is added to a cell style that has none).
// The package is written to a temporary file beside the target and renamed over it, so a
// failed or cancelled save leaves the target as it was.
//
//   excel::TemplateFiller f;
//   if (!f.open(templatePath, &err)) …
//   f.setCell(1, 1, "公司货号");                         // row 1, column A
//   f.setRowFeed(2, [&](QVariantList *cells) { … return excel::TemplateFiller::Feed::Row; });
//   if (!f.save(target, &err)) …
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

namespace kv::excel {

class TemplateFiller {
public:
    TemplateFiller();
    ~TemplateFiller();

    // Reads the template; false with *error naming the file and the fault.
    bool open(const QString &templatePath, QString *error);
    // The sheet filled: the template's active sheet unless set (index from 0).
    void setSheet(int index);
    int sheetIndex() const;

    // One cell (row and column from 1): text (QString), a number, a Boolean, a date (QDate or
    // QDateTime). A null QVariant empties the cell and keeps its style.
    void setCell(int row, int col, const QVariant &value);

    // Rows drawn while the sheet is written: the feed fills the cells of row firstRow, then
    // firstRow + 1 … (column 1 first) and answers Row, End (no row given) or Cancel.
    enum class Feed { Row, End, Cancel };
    using RowFeed = std::function<Feed(QVariantList *cells)>;
    void setRowFeed(int firstRow, RowFeed feed);

    // Writes the filled workbook; false with *error when writing failed or the feed
    // cancelled (cancelled() then says so, and the target is untouched).
    bool save(const QString &path, QString *error);
    bool cancelled() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kv::excel
