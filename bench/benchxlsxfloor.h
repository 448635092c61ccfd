#pragma once
// The library floor of an Excel output: libxlsxwriter alone writing the same cells (numbers as
// numbers, dates as dates, the rest as text, each with a cell format) and the same pictures,
// timed from making the workbook to closing it. An output benchmark prints it beside the
// program's time, with the SQL floor of what the output reads:
//
//   double sqlFloor = 0;
//   const double took = database.measure(db, [&] { …the output writes target… }, &sqlFloor);
//   bench::printWrittenFloor("Price1.xlsx", target, took, sqlFloor, pictures, photo, box, dir.filePath("floor.xlsx"));
//
// XlsxFloor is the writer itself for floors that take their cells from elsewhere (a grid's
// model, a query's rows).
#include "platform/excel/excelpictures.h"
#include "platform/excel/workbook.h"

#include <QElapsedTimer>
#include <QHash>
#include <QVariant>
#include <cstdio>
#include <xlsxwriter.h>

namespace bench {

// A workbook of one sheet written by libxlsxwriter; rows and columns from 0, as the library
// counts them. The time runs from construction to close().
class XlsxFloor {
public:
    explicit XlsxFloor(const QString &path, bool constantMemory = false)
    {
        timer_.start();
        lxw_workbook_options options{};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        wb_ = workbook_new_opt(path.toUtf8().constData(), &options);
        ws_ = workbook_add_worksheet(wb_, nullptr);
    }
    ~XlsxFloor() { close(); }
    XlsxFloor(const XlsxFloor &) = delete;
    XlsxFloor &operator=(const XlsxFloor &) = delete;

    lxw_worksheet *sheet() const { return ws_; }
    lxw_workbook *workbook() const { return wb_; }

    void number(int row, int col, double v, lxw_format *f = nullptr)
    {
        worksheet_write_number(ws_, lxw_row_t(row), lxw_col_t(col), v, f);
    }
    void text(int row, int col, const char *utf8, lxw_format *f = nullptr)
    {
        worksheet_write_string(ws_, lxw_row_t(row), lxw_col_t(col), utf8, f);
    }
    // A value as the program holds it: numbers as numbers, dates as dates, nulls skipped.
    void value(int row, int col, const QVariant &v, lxw_format *f = nullptr)
    {
        switch (v.typeId()) {
        case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Bool:
            number(row, col, v.toDouble(), f);
            break;
        case QMetaType::QDate: case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            lxw_datetime x = {d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                              double(d.time().second())};
            worksheet_write_datetime(ws_, lxw_row_t(row), lxw_col_t(col), &x, f ? f : dateFormat());
            break;
        }
        default:
            if (!v.isNull())
                text(row, col, v.toString().toUtf8().constData(), f);
        }
    }
    // A picture from memory anchored in a cell, 2 points right of and below its corner.
    void picture(int row, int col, const QByteArray &bytes)
    {
        lxw_image_options o{};
        o.x_offset = 3; // 2 points at 96 pixels per inch
        o.y_offset = 3;
        worksheet_insert_image_buffer_opt(ws_, lxw_row_t(row), lxw_col_t(col), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                          size_t(bytes.size()), &o);
    }
    // A format for a column of a block: thin borders, wrapped, the font of a printed table.
    lxw_format *cellFormat(int col)
    {
        lxw_format *&f = formats_[col];
        if (!f) {
            f = workbook_add_format(wb_);
            format_set_border(f, LXW_BORDER_THIN);
            format_set_text_wrap(f);
            format_set_font_name(f, "Arial");
            format_set_font_size(f, 9);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        return f;
    }
    // The milliseconds from construction to the closed workbook (once; later calls repeat it).
    double close()
    {
        if (wb_) {
            workbook_close(wb_);
            wb_ = nullptr;
            ms_ = double(timer_.nsecsElapsed()) / 1e6;
        }
        return ms_;
    }

private:
    lxw_format *dateFormat()
    {
        if (!date_) {
            date_ = workbook_add_format(wb_);
            format_set_num_format(date_, "yyyy-mm-dd");
        }
        return date_;
    }

    QElapsedTimer timer_;
    lxw_workbook *wb_ = nullptr;
    lxw_worksheet *ws_ = nullptr;
    lxw_format *date_ = nullptr;
    QHash<int, lxw_format *> formats_;
    double ms_ = 0;
};

// libxlsxwriter writing every cell of a sheet that an output wrote (each with its column's
// format, as every written cell of the output keeps a style; row by row, in the library's
// constant-memory mode, its fastest) and its pictures as they are in it; the milliseconds.
inline double xlsxSheetFloorMs(const kv::excel::Sheet &sheet, const QString &path)
{
    XlsxFloor f(path, true);
    sheet.forEachCell([&f](int row, int col, const kv::excel::Cell &c) {
        lxw_format *format = f.cellFormat(col);
        switch (c.type) {
        case kv::excel::CellType::Empty: break;
        case kv::excel::CellType::Number: case kv::excel::CellType::Bool: f.number(row - 1, col - 1, c.number, format); break;
        case kv::excel::CellType::Date: f.value(row - 1, col - 1, c.date, nullptr); break;
        default: f.text(row - 1, col - 1, c.text.toUtf8().constData(), format);
        }
    });
    for (const kv::excel::Picture &p : sheet.pictures)
        f.picture(p.row - 1, p.col - 1, p.data);
    return f.close();
}

// Fitting `count` copies of a photo into `box` as an output places them: decoded by libjpeg at
// the smallest scale that covers the fitted size and written as JPEG, through the picture
// layer's own calls (nothing lies between them and the library). Work that libxlsxwriter,
// which places pictures as they are given, does not do; the milliseconds.
inline double fitPhotosMs(const QByteArray &photo, int count, QSize box)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i)
        (void)kv::excel::pictures::fittedInto(photo, box);
    return double(t.nsecsElapsed()) / 1e6;
}

// One Excel output's line: what it took, its floor (the SQL it reads plus libxlsxwriter
// writing the same cells and pictures) and the ratio; with `fitting` (fitPhotosMs) a second
// line with the floor that also fits the pictures, and that ratio.
inline void printExcelOutput(const char *what, double took, double sqlFloor, double xlsxFloor, double fitting = -1)
{
    const double floor = sqlFloor + xlsxFloor;
    printf("  %-36s %9.1f ms   floor %8.1f ms (SQL %.1f + libxlsxwriter alone, the same cells and pictures %.1f)   %.2fx\n", what,
           took, floor, sqlFloor, xlsxFloor, floor > 0 ? took / floor : 0.0);
    if (fitting >= 0)
        printf("  %-36s %9s      floor %8.1f ms with the photos fitted into their box by libjpeg (%.1f)   %.2fx\n", "", "",
               floor + fitting, fitting, took / (floor + fitting));
}

// The floor of a workbook an output wrote, read back apart from the time measured: the SQL
// floor given and libxlsxwriter writing the cells and pictures of its filled sheet, printed
// beside `took`; with pictures, the program's fitting of as many copies of `photo` into `box`.
inline void printWrittenFloor(const char *what, const QString &written, double took, double sqlFloor, int pictures,
                              const QByteArray &photo, QSize box, const QString &floorFile)
{
    kv::excel::Workbook book;
    QString error;
    if (!book.load(written, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    const double cells = xlsxSheetFloorMs(book.activeSheet(), floorFile);
    printExcelOutput(what, took, sqlFloor, cells, pictures > 0 ? fitPhotosMs(photo, pictures, box) : -1);
}

} // namespace bench
