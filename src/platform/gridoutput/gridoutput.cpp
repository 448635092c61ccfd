/*
 * Takes the contents of a grid out of the program, either into an Excel workbook through
 * libxlsxwriter or onto pages through the report engine. fromView turns a table view into a
 * GridOutput, a list of visible columns over the live model, and the other functions read the
 * model's rows through it. exportXlsx writes typed values row by row into a temporary file and
 * then renames it. For printing, printTemplate builds the layout as XML and printData the rows;
 * they meet through the name "grid" and the fields c0, c1 and so on, so both need the same
 * GridOutput.
 */
#include "platform/gridoutput/gridoutput.h"

#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reporttemplate.h"

#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableView>
#include <QUrl>

#include <xlsxwriter.h>

#include <map>

namespace kv::gridout {

// An empty rows list stands for the whole model, not for no rows. A selection that came out empty
// must therefore be caught before it gets here.
int GridOutput::rowCount() const
{
    if (!rows.isEmpty())
        return int(rows.size());
    return model ? model->rowCount() : 0;
}

// Without a view or model the result has no columns and a null model, which exportXlsx refuses.
// Cell values are not copied: they are read from the model at export time.
GridOutput fromView(QTableView *view, const QString &title, const std::function<QString(int section)> &footer)
{
    GridOutput g;
    g.title = title;
    QAbstractItemModel *model = view ? view->model() : nullptr;
    g.model = model;
    if (!model)
        return g;
    // A model that loads in steps may hold just its first rows yet. They are fetched before the
    // first row is sampled below, and without progress, so this cannot be cancelled.
    fetchAllRows(model);
    QHeaderView *h = view->horizontalHeader();
    // Goes by position on screen, so columns the user has moved come out in the order shown.
    // Hidden ones are left out.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int section = h->logicalIndex(visual);
        if (section < 0 || h->isSectionHidden(section))
            continue;
        OutputColumn c;
        c.section = section;
        // A column under a band gets both texts in one caption: band "A" over caption "B" gives "A
        // B".
        const QString band = model->headerData(section, Qt::Horizontal, Qt::UserRole).toString();
        const QString caption = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        c.caption = band.isEmpty() ? caption : band + QLatin1Char(' ') + caption;
        c.widthPx = h->sectionSize(section);
        // The first row speaks for the whole column. An empty model leaves the defaults of
        // OutputColumn.
        if (model->rowCount() > 0) {
            const QModelIndex first = model->index(0, section);
            c.displayFormat = model->data(first, DisplayFormatRole).toString();
            // The role must answer with the address of this very model. A proxy that merely passes
            // on its source's answer gives another address, and the column is then read through
            // DisplayRole.
            c.showsTextValue = model->data(first, ShowsTextValueRole).value<quintptr>() == quintptr(model);
            const QVariant a = model->data(first, Qt::TextAlignmentRole);
            if (a.isValid())
                c.align = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
        }
        if (footer)
            c.footer = footer(section);
        g.columns << c;
    }
    return g;
}

// Returns false only when progress asks to stop; the rows fetched so far stay in the model.
// Progress is told after at least ExportBatchRows new rows, with a total of 0 because the end is
// not known.
bool fetchAllRows(QAbstractItemModel *model, const ExportProgress &progress)
{
    if (!model)
        return true;
    int told = model->rowCount();
    while (model->canFetchMore({})) {
        model->fetchMore({});
        const int n = model->rowCount();
        if (progress && n - told >= ExportBatchRows) {
            told = n;
            if (!progress(n, 0))
                return false;
        }
    }
    return true;
}

// Builds an Excel format from the grid's own. The part before the dot only decides on thousands
// separators, and the part after it is taken as it is: ",0.00" becomes "#,##0.00" and "0.###"
// stays "0.###". A sample that is not a number gives an empty text.
QString excelNumberFormat(const QString &displayFormat, const QVariant &sample)
{
    const int t = sample.typeId();
    const bool number = t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong
                        || t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Float;
    if (!number)
        return {};
    // Without a format, whole numbers get "0", while floating ones get "General", so that their
    // decimals stay visible.
    if (displayFormat.isEmpty())
        return t == QMetaType::Double || t == QMetaType::Float ? QStringLiteral("General") : QStringLiteral("0");
    const int dot = displayFormat.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? displayFormat : displayFormat.left(dot);
    const QString frac = dot < 0 ? QString() : displayFormat.mid(dot + 1);
    QString out = intPart.contains(QLatin1Char(',')) ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    return out;
}

// Leaves a path ending in xlsx in either case alone, so applying it twice changes nothing. Another
// suffix is replaced: for "data.xls", 8 - 3 - 1 = 4 characters are kept, which gives "data.xlsx".
QString withXlsxExtension(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return path;
    const QString base = fi.suffix().isEmpty() ? path : path.left(path.size() - fi.suffix().size() - 1);
    return base + QStringLiteral(".xlsx");
}

namespace {

bool isDateValue(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Must list the same types as excelNumberFormat. A type known only here would reach the sheet with
// an empty number format.
bool isNumberValue(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float
           || t == QMetaType::UInt || t == QMetaType::ULongLong;
}

} // namespace

// Returns false both on failure and on a stop. A stop sets *cancelled and clears *error, so
// callers that pass progress should look at cancelled before showing a message.
bool exportXlsx(const GridOutput &grid, const QString &pathIn, QString *error, const ExportProgress &progress,
                bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    const QString path = withXlsxExtension(pathIn);
    if (!grid.model) {
        if (error)
            *error = QStringLiteral("没有可以导出的数据。");
        return false;
    }
    // Written beside the target first, so a failed export leaves an earlier file whole.
    const QString temp = path + QStringLiteral(".part");
    QFile::remove(temp);
    const QByteArray file = QFile::encodeName(temp);
    // The rows go out in order: each is written out as it is made (no sheet held whole).
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one is begun, so the code below must never go
    // back to an earlier row.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb) {
        if (error)
            *error = QStringLiteral("不能写入文件 %1。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    const QByteArray family = QByteArrayLiteral("Noto Sans CJK SC");
    // The workbook owns the formats and frees them in workbook_close, so none is freed here.
    auto baseFormat = [&]() {
        lxw_format *f = workbook_add_format(wb);
        format_set_font_name(f, family.constData());
        format_set_font_size(f, 10);
        return f;
    };
    lxw_format *titleFmt = baseFormat();
    format_set_bold(titleFmt);
    format_set_font_size(titleFmt, 14);
    lxw_format *headFmt = baseFormat();
    format_set_bold(headFmt);
    format_set_align(headFmt, LXW_ALIGN_CENTER);
    format_set_bg_color(headFmt, 0xE8E8E8);
    format_set_border(headFmt, LXW_BORDER_THIN);
    lxw_format *textFmt = baseFormat();
    lxw_format *dateFmt = baseFormat();
    format_set_num_format(dateFmt, "yyyy-mm-dd");
    lxw_format *footFmt = baseFormat();
    format_set_bold(footFmt);
    format_set_top(footFmt, LXW_BORDER_THIN);
    std::map<QString, lxw_format *> numberFormats;
    auto numberFormat = [&](const QString &nf, bool footer) {
        // One format is made per text and kind and then shared. The suffix keeps the bold,
        // bordered footer format apart from the cell format of the same text: "0.00|f" and "0.00".
        const QString key = nf + (footer ? QStringLiteral("|f") : QString());
        auto it = numberFormats.find(key);
        if (it != numberFormats.end())
            return it->second;
        lxw_format *f = baseFormat();
        const QByteArray n = nf.toUtf8();
        format_set_num_format(f, n.constData());
        if (footer) {
            format_set_bold(f);
            format_set_top(f, LXW_BORDER_THIN);
        }
        numberFormats[key] = f;
        return f;
    };

    lxw_row_t row = 0;
    if (!grid.title.isEmpty()) {
        worksheet_write_string(ws, row++, 0, grid.title.toUtf8().constData(), titleFmt);
    }
    // With a title, the captions are in row 1 and the data starts in row 2; without one, in rows 0
    // and 1.
    const lxw_row_t headRow = row;
    for (int c = 0; c < grid.columns.size(); ++c) {
        const OutputColumn &col = grid.columns.at(c);
        // Excel measures widths in characters, taken here as 7 pixels each: 140 pixels give 20,
        // while 30 pixels would give 4.3 and are raised to 6.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(6.0, col.widthPx / 7.0), nullptr);
        worksheet_write_string(ws, row, lxw_col_t(c), col.caption.toUtf8().constData(), headFmt);
    }
    ++row;
    worksheet_freeze_panes(ws, row, 0);
    const QAbstractItemModel *m = grid.model;
    const int n = grid.rowCount();
    // What every cell of a column shares, found once: whether it shows a tick, and the
    // number format of each kind of number it holds.
    struct ColumnOut {
        int ticks = -1; // unknown yet
        // Keyed by type because a column may mix whole and floating numbers, which get different
        // formats when the grid gives none.
        std::map<int, lxw_format *> numberFormats; // value type → format
    };
    std::vector<ColumnOut> out(size_t(grid.columns.size()));
    for (int i = 0; i < n; ++i, ++row) {
        // Asked before the first row too, so a stop is possible before any data is written.
        if (progress && i % ExportBatchRows == 0 && !progress(i, n)) {
            // Stopped: the workbook is closed and its part-written file taken away.
            workbook_close(wb);
            QFile::remove(temp);
            if (error)
                error->clear();
            if (cancelled)
                *cancelled = true;
            return false;
        }
        const int r = grid.rowAt(i);
        for (int c = 0; c < grid.columns.size(); ++c) {
            const OutputColumn &col = grid.columns.at(c);
            ColumnOut &co = out[size_t(c)];
            const QModelIndex idx = m->index(r, col.section);
            // The edit value keeps its type, so Excel can calculate with it. A null value leaves
            // the cell empty.
            QVariant v = m->data(idx, Qt::EditRole);
            if (!v.isValid() || v.isNull())
                continue;
            // Asked once per column, at its first number. If that cell has a check state, the
            // numbers of the column are written as the text the grid shows.
            if (isNumberValue(v) && co.ticks < 0)
                co.ticks = m->data(idx, Qt::CheckStateRole).isValid() ? 1 : 0;
            if (isNumberValue(v) && co.ticks == 0) {
                auto f = co.numberFormats.find(v.typeId());
                if (f == co.numberFormats.end())
                    f = co.numberFormats.emplace(v.typeId(), numberFormat(excelNumberFormat(col.displayFormat, v), false)).first;
                worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(), f->second);
            } else if (isDateValue(v)) {
                // A bare date becomes the start of its day. The cell keeps the time as well,
                // though dateFmt shows only the date.
                const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                lxw_datetime d{};
                d.year = dt.date().year();
                d.month = dt.date().month();
                d.day = dt.date().day();
                d.hour = dt.time().hour();
                d.min = dt.time().minute();
                d.sec = dt.time().second();
                worksheet_write_datetime(ws, row, lxw_col_t(c), &d, dateFmt);
            } else {
                // What the grid shows (a Boolean shows its tick), as text.
                const QString shown = col.showsTextValue && v.typeId() == QMetaType::QString
                                          ? v.toString() : m->data(idx, Qt::DisplayRole).toString();
                worksheet_write_string(ws, row, lxw_col_t(c), shown.toUtf8().constData(), textFmt);
            }
        }
    }
    bool anyFooter = false;
    for (const OutputColumn &col : grid.columns)
        anyFooter = anyFooter || !col.footer.isEmpty();
    if (anyFooter) {
        for (int c = 0; c < grid.columns.size(); ++c) {
            const OutputColumn &col = grid.columns.at(c);
            if (col.footer.isEmpty()) {
                // A blank cell with the format carries the top border on, so the line runs across
                // all columns.
                worksheet_write_blank(ws, row, lxw_col_t(c), footFmt);
                continue;
            }
            bool ok = false;
            // Footers arrive as text. "1,234.50" is read as 1234.5; its dot is at index 5 of 8
            // characters, so decimals is 8 - 5 - 1 = 2 and the format "#,##0.00". What does not
            // parse as a number stays text.
            const double num = QString(col.footer).remove(QLatin1Char(',')).toDouble(&ok);
            if (ok) {
                const int dot = col.footer.indexOf(QLatin1Char('.'));
                const int decimals = dot < 0 ? 0 : int(col.footer.size() - dot - 1);
                const QString nf = (col.footer.contains(QLatin1Char(',')) ? QStringLiteral("#,##0") : QStringLiteral("0"))
                                   + (decimals ? QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : QString());
                worksheet_write_number(ws, row, lxw_col_t(c), num, numberFormat(nf, true));
            } else {
                worksheet_write_string(ws, row, lxw_col_t(c), col.footer.toUtf8().constData(), footFmt);
            }
        }
    }
    Q_UNUSED(headRow)
    if (progress)
        progress(n, n);
    // Write errors may show up only here, so the result decides whether the file counts. The
    // workbook is freed in either case and must not be used afterwards.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(temp);
        if (error)
            *error = QStringLiteral("不能写入文件 %1：%2").arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(err)));
        return false;
    }
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        if (error)
            *error = QStringLiteral("不能写入文件 %1（文件可能正被其他程序打开）。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// ---- printing ----------------------------------------------------------------------------------

namespace {

QString xmlEscape(QString s)
{
    // The ampersand must come first: done last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    // Square brackets open expressions in report texts.
    s.replace(QLatin1Char('['), QStringLiteral("[["));
    return s;
}

QString alignText(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

} // namespace

// Copies the displayed texts into the data source, one field per column. Without a model it has
// the fields but no rows.
std::shared_ptr<report::MemoryDataSource> printData(const GridOutput &grid)
{
    QStringList fields;
    for (int c = 0; c < grid.columns.size(); ++c)
        fields << QStringLiteral("c%1").arg(c);
    auto data = std::make_shared<report::MemoryDataSource>(fields);
    if (!grid.model)
        return data;
    const int n = grid.rowCount();
    for (int i = 0; i < n; ++i) {
        const int r = grid.rowAt(i);
        QVariantList values;
        for (const OutputColumn &col : grid.columns)
            values << grid.model->data(grid.model->index(r, col.section), Qt::DisplayRole).toString();
        data->addRow(values);
    }
    return data;
}

std::shared_ptr<report::ReportTemplate> printTemplate(const GridOutput &grid, QString *error)
{
    // Columns keep their proportions; the page turns when they do not fit upright.
    double totalPx = 0;
    // The minimum of 20 pixels must match the one in columnsXml, or the scaled columns would no
    // longer add up to the usable width.
    for (const OutputColumn &c : grid.columns)
        totalPx += std::max(20, c.widthPx);
    const double pxToMm = 25.4 / 96.0;
    // Upright A4 leaves 210 - 20 = 190 mm between the margins, turned 297 - 20 = 277. 700 pixels
    // are 185 mm and stay upright; 1000 are 265 mm and turn the page; 1200 are 317.5 mm and are
    // also scaled by 277 / 317.5 = 0.87. Narrow grids are not stretched.
    const bool landscape = totalPx * pxToMm > 190;
    const double usable = landscape ? 277 : 190;
    const double scale = totalPx * pxToMm > usable ? usable / (totalPx * pxToMm) : 1.0;
    QString xml;
    xml += QStringLiteral("<report name=\"grid\" fontSize=\"8\">\n");
    xml += QStringLiteral("<page size=\"A4\" orientation=\"%1\" margins=\"10,10,10,10\"/>\n")
               .arg(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    xml += QStringLiteral("<reportTitle height=\"10\"><text x=\"0\" y=\"0\" width=\"%1\" height=\"8\" fontSize=\"12\" bold=\"true\" align=\"center\">%2</text></reportTitle>\n")
               .arg(usable).arg(xmlEscape(grid.title));
    // Lays out one line of cells; captions, data and footers all use it, so their edges line up.
    // The content goes in unescaped, so callers must escape plain text themselves.
    auto columnsXml = [&](const std::function<QString(int, const OutputColumn &)> &content, const QString &extra) {
        QString out;
        double x = 0;
        for (int c = 0; c < grid.columns.size(); ++c) {
            const OutputColumn &col = grid.columns.at(c);
            const double w = std::max(20, col.widthPx) * pxToMm * scale;
            // The three texts go in with one arg call, which replaces in a single pass, so a "%1"
            // inside a caption stays as it is.
            out += QStringLiteral("<text x=\"%1\" y=\"0\" width=\"%2\" height=\"6\" frame=\"all\" wrap=\"false\" %3 align=\"%4\">%5</text>\n")
                       .arg(x, 0, 'f', 2).arg(w, 0, 'f', 2).arg(extra, alignText(col.align), content(c, col));
            x += w;
        }
        return out;
    };
    xml += QStringLiteral("<masterData link=\"grid\" height=\"6\">\n<columnHeader height=\"6\" repeat=\"true\">\n");
    xml += columnsXml([](int, const OutputColumn &col) { return xmlEscape(col.caption); }, QStringLiteral("bold=\"true\" background=\"#e8e8e8\""));
    xml += QStringLiteral("</columnHeader>\n");
    // Not escaped on purpose: the brackets make it an expression that fetches the field printData
    // filled for this column.
    xml += columnsXml([](int c, const OutputColumn &) { return QStringLiteral("[grid.c%1]").arg(c); }, QString());
    bool anyFooter = false;
    for (const OutputColumn &col : grid.columns)
        anyFooter = anyFooter || !col.footer.isEmpty();
    if (anyFooter) {
        xml += QStringLiteral("<dataFooter height=\"6\">\n");
        xml += columnsXml([](int, const OutputColumn &col) { return xmlEscape(col.footer); }, QStringLiteral("bold=\"true\""));
        xml += QStringLiteral("</dataFooter>\n");
    }
    xml += QStringLiteral("</masterData>\n");
    xml += QStringLiteral("<pageFooter height=\"6\"><text x=\"0\" y=\"0\" width=\"%1\" height=\"5\" align=\"right\">第[PAGE]页</text></pageFooter>\n").arg(usable);
    xml += QStringLiteral("</report>\n");
    return report::parseTemplate(xml, QStringLiteral("grid"), QString(), error);
}

bool showPrintPreview(const GridOutput &grid, QWidget *parent)
{
    QString error;
    auto templ = printTemplate(grid, &error);
    report::ReportEngine engine;
    report::PreparedReport pages;
    if (templ) {
        engine.setTemplate(templ);
        engine.bind(QStringLiteral("grid"), printData(grid));
    }
    // A missing template skips prepare, so error holds the message of whichever step failed.
    if (!templ || !engine.prepare(&pages, &error)) {
        QMessageBox::warning(parent, QStringLiteral("打印"), error);
        return false;
    }
    report::ReportPreview::showPreview(std::move(pages), report::ReportPreview::Mode::Full, grid.title, parent);
    return true;
}

// Returns false without a message when the user closes the dialog. The suggested name comes first,
// then the title, then "export".
bool exportWithDialog(const GridOutput &grid, QWidget *parent, const QString &suggestedName)
{
    const QString name = suggestedName.isEmpty() ? grid.title : suggestedName;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出为EXCEL"),
                                                QDir::home().filePath(withXlsxExtension(name.isEmpty() ? QStringLiteral("export") : name)),
                                                QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return false;
    // Done here as well as in exportXlsx, because openUrl below needs the path that was really
    // written.
    path = withXlsxExtension(path);
    QString error;
    if (!exportXlsx(grid, path, &error)) {
        QMessageBox::warning(parent, QStringLiteral("导出为EXCEL"), error);
        return false;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

} // namespace kv::gridout
