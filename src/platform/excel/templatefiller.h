#pragma once
// Filling an .xlsx template: cells are written into one sheet of an existing workbook, which
// is saved as a new package. Every other part of the package is copied unchanged; the sheet
// is rewritten through QXmlStreamWriter and keeps what is not written (column widths, merged
// cells, page setup, the template's other cells). A written cell keeps the style of the
// template cell it replaces. Dates are written as serial numbers in a date style (a date
// format is added to a cell style that has none); a null value empties a cell and keeps its
// style. The package is written to a temporary file beside the target and renamed over it,
// so a failed or cancelled save leaves the target as it was.
//
// Two ways to fill a sheet:
//
// - By position: setCell() and a row feed from a first row on (large exports stream); a
//   cell of a row that the template does not have takes the style of row 2's cell in its
//   column (and the row row 2's height and format).
//
// - By markers, as users design templates in their spreadsheet program: a cell text
//   "{Main.编号}" names the field 编号 of the source with the alias Main (alias and field
//   compared without regard to case; a marker of an unknown alias or field stays as it is).
//   A cell that is one marker alone takes the value typed in the cell's style; markers among
//   other text give text, the text around them kept ("No.: {Main.编号}").
//   One-row sources (setSource: "Main", "Company") fill such cells anywhere in the sheet. A
//   range source (setRangeSource: "Product" on the defined name "Details") repeats the rows of
//   the defined name once per fed row, with their styles, heights and merged cells; the
//   rows below move down with their merges, pictures, defined names (the print area among
//   them) and the references to them; formulas are moved as the spreadsheet moves them, a
//   range that covers the block grows over all copies (a sum under the block sums every
//   product), a copied formula's relative rows follow its copy, and the workbook
//   recalculates when it is opened. Without any fed row the block stays once, its range
//   markers empty.
//
// The picture pass (setPictures) runs over every cell the filled sheet ends with: a cell
// whose whole text is "公司标志" gets the logo and "法人签章" the seal, at their own size; a
// cell beginning with "产品图片" gets the picture that the caller's look-up gives for the code
// after it, fitted into the box (picture::fittedSize). Each picture is anchored 2 points right
// of and below its cell's corner; the marker cell is emptied, also when there is no picture.
// Pictures go into the package from memory (media, drawing, relationships, content types).
//
//   excel::TemplateFiller f;
//   if (!f.open(templatePath, &err)) …                    // err names the file and the fault
//   f.setSheet(0);
//   f.setSource("Main", {"编号", "日期"}, {number, date});
//   f.setRangeSource("Product", "Details", {"公司货号", "产品图片"}, [&](QVariantList *row) {
//       if (!q.next()) return excel::TemplateFiller::Feed::End;
//       *row = {q.value(0), "产品图片" + q.value(0).toString()};
//       return progress.step(++n) ? Feed::Row : Feed::Cancel;
//   });
//   f.setPictures({.logo = logo, .seal = seal, .product = lookUp, .box = {230, 100}});
//   if (!f.save(target, &err)) …
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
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

    // One cell (row and column from 1, as in the template): text (QString), a number, a
    // Boolean, a date (QDate or QDateTime). A null QVariant empties the cell and keeps its
    // style. With a range source the cell moves with its row.
    void setCell(int row, int col, const QVariant &value);

    // Rows drawn while the sheet is written: the feed fills the cells of row firstRow, then
    // firstRow + 1 … (column 1 first) and answers Row, End (no row given) or Cancel.
    enum class Feed { Row, End, Cancel };
    using RowFeed = std::function<Feed(QVariantList *cells)>;
    void setRowFeed(int firstRow, RowFeed feed);

    // A one-row source: the values of its fields, in the order of `fields`.
    void setSource(const QString &alias, const QStringList &fields, const QVariantList &values);
    // A range source: the feed gives the values of each row in the order of `fields` and
    // answers as a row feed does. It repeats the rows of the defined name `rangeName` (a
    // global name, or one of the filled sheet); a template without it fails the save. A
    // sheet has either a row feed or a range source; the range source wins.
    void setRangeSource(const QString &alias, const QString &rangeName, const QStringList &fields, RowFeed feed);

    // Looks added to the cells of a block (rows and columns from 1, in the filled sheet), over
    // the style each cell has: a continuous thin line on its four sides, wrapped text. A cell
    // must be written (a null value writes an empty one) to get its look; rows the template
    // lacks get it too.
    struct CellLook {
        bool box = false;
        bool wrap = false;
    };
    void setLook(int firstRow, int lastRow, int firstCol, int lastCol, CellLook look);
    // Merges columns firstCol to lastCol of a row of the filled sheet.
    void addMerge(int row, int firstCol, int lastCol);

    // The picture pass (see above). `product` is the caller's look-up of a product code;
    // it returns the picture's bytes or nothing.
    struct Pictures {
        QByteArray logo;
        QByteArray seal;
        std::function<QByteArray(const QString &code)> product;
        QSize box{230, 100};
    };
    void setPictures(Pictures pictures);
    // The pictures the last save placed.
    int picturesPlaced() const;

    // Writes the filled workbook; false with *error when the template's sheet cannot be
    // filled (named as the template's fault), writing failed, or the feed cancelled
    // (cancelled() then says so). Nothing is written at the target unless it succeeds.
    bool save(const QString &path, QString *error);
    bool cancelled() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// "Excel模板“name”有错：fault" — the message of a template that cannot be filled.
QString templateErrorText(const QString &templatePath, const QString &fault);

} // namespace kv::excel
