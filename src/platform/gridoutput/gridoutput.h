#pragma once
// Grid output: what a grid shows — its visible columns in view order with their captions,
// its rows, its footers — exported to an Excel workbook or printed through the report engine.
// Every "导出为EXCEL" and grid print of the program goes through here.
//
//   gridout::GridOutput g = gridout::fromView(view, "成交记录", [&](int col) { return footer(col); });
//   QString error;
//   if (!gridout::exportXlsx(g, path, &error)) …            // .xlsx forced on the name
//   gridout::showPrintPreview(g, parent);                      // report engine preview
//
// Cells keep their kind: numbers stay numbers with the grid's number format, dates are dates
// shown yyyy-mm-dd, everything else is text (codes such as "0012" stay text).
#include <QAbstractItemModel>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QTableView;
class QWidget;

namespace kv::report {
struct ReportTemplate;
class MemoryDataSource;
}

namespace kv::gridout {

// The display format of a column's values ("#,0.00", "0.000", "yyyy-MM-dd"), given by models
// that know it (the dataset model) through this role on any cell.
inline constexpr int DisplayFormatRole = Qt::UserRole + 41;
// A model whose column shows a text value as it is (no lookup or other mapping) answers this
// role with its own address (quintptr), so that an output takes the text from the value
// instead of asking for it again. The address tells a model's own answer from one a proxy
// passed on from the model under it, which may show another text.
inline constexpr int ShowsTextValueRole = Qt::UserRole + 42;

struct OutputColumn {
    int section = 0;        // model column
    QString caption;        // "外箱 毛重(KGS)" for a two-level title
    int widthPx = 80;
    QString displayFormat;  // from DisplayFormatRole
    bool showsTextValue = false; // from ShowsTextValueRole
    Qt::Alignment align = Qt::AlignLeft;
    QString footer;         // text under the column ("" = none)
};

struct GridOutput {
    QString title;
    QPointer<const QAbstractItemModel> model;
    QList<OutputColumn> columns;
    // Model rows in output order (empty: all rows of the model in order).
    QList<int> rows;
    int rowCount() const;
    int rowAt(int i) const { return rows.isEmpty() ? i : rows.at(i); }
};

// The visible columns of a view in view order; the caption of a column whose model gives a
// band (Qt::UserRole on the horizontal header) is "band title". `footer` gives the footer
// text of a model column (may be empty). Rows the model has not fetched yet are fetched.
GridOutput fromView(QTableView *view, const QString &title, const std::function<QString(int section)> &footer = {});

// Told how far a long export has come: `done` of `total` rows (total 0 while the rows are
// still being read and their number is not known). Answers false to stop the work. It is
// called on the exporting thread between batches, so that a window showing it can repaint
// and take a click on its cancel button.
using ExportProgress = std::function<bool(int done, int total)>;
// The rows written (or read) between two calls of the progress.
inline constexpr int ExportBatchRows = 1000;

// Reads the rows the model has not fetched yet, telling `progress` after each batch; false
// when the progress asked to stop (the rows read so far stay read).
bool fetchAllRows(QAbstractItemModel *model, const ExportProgress &progress = {});

// Turns a display format into an Excel number format ("#,0.00" → "#,##0.00"); "" for text.
QString excelNumberFormat(const QString &displayFormat, const QVariant &sample);
// The name with the .xlsx extension (added, or put in place of another one).
QString withXlsxExtension(const QString &path);

// Writes the workbook: a title row, the captions, the rows, the footers. False with a
// message naming the file when it cannot be written. The workbook is made beside the target
// and put in its place at the end, so a failed or stopped export leaves no part of a file and
// an earlier file as it was. `progress` is told before every ExportBatchRows rows; when it
// answers false the export stops: false, *error empty and *cancelled (when given) set.
bool exportXlsx(const GridOutput &grid, const QString &path, QString *error, const ExportProgress &progress = {},
                bool *cancelled = nullptr);

// The report that prints the grid: title, column header repeated on every page, one band a
// row, footers; landscape when the columns do not fit a portrait page.
std::shared_ptr<report::ReportTemplate> printTemplate(const GridOutput &grid, QString *error);
std::shared_ptr<report::MemoryDataSource> printData(const GridOutput &grid);

// Asks for a file name, writes the workbook and opens it with the desktop's program.
bool exportWithDialog(const GridOutput &grid, QWidget *parent, const QString &suggestedName = {});
// Shows the grid in the report preview (print, PDF and the other exports from there).
bool showPrintPreview(const GridOutput &grid, QWidget *parent);

} // namespace kv::gridout
