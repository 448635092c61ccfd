#pragma once
// Reading Excel workbooks: one reader for .xlsx (the zip package through the system minizip,
// its parts through QXmlStreamReader) and .xls (FreeXL, cells only). The format is told by
// the file's first bytes, not by its name.
//
//   excel::Workbook book;
//   QString error;
//   if (!book.load(path, &error)) → show error (it names the file and the fault)
//   const excel::Sheet &sheet = book.activeSheet();
//   QString text = excel::cellText(sheet.cell(row, excel::columnNumber("B")));
//
// .xlsx: every sheet with its cells (shared and inline strings with their runs joined and
// phonetic runs left out, cached formula values, dates by number format and the workbook's
// date system), the active tab, and the pictures of each sheet with the cell their drawing
// anchor starts in. .xls: every sheet's cells; the active sheet cannot be told, so the first
// one is taken and the log says so; pictures are not read.
#include "platform/excel/excelcell.h"
#include "platform/excel/excelzip.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace kv::excel {

struct Picture {
    int row = 0, col = 0;  // the anchor's top-left cell, from 1
    QString name;          // the part name ("xl/media/image1.png")
    QByteArray data;
    // Extension of the part in lower case ("png", "jpeg", "emf", …).
    QString extension() const;
    // EMF and WMF pictures are metafiles that the picture layer cannot read.
    bool isMetafile() const;
};

class Sheet {
public:
    QString name;
    QList<Picture> pictures;

    // The cell at row and column (both from 1); an empty cell outside the data.
    const Cell &cell(int row, int col) const;
    // The last row and column that hold a cell.
    int rowCount() const { return int(rows_.size()); }
    int columnCount() const { return columns_; }
    // The first picture anchored in the cell; nullptr when none.
    const Picture *pictureAt(int row, int col) const;

    void setCell(int row, int col, Cell c);

private:
    std::vector<std::vector<Cell>> rows_;
    int columns_ = 0;
};

struct ReadOptions {
    qint64 entryLimit = kDefaultEntryLimit; // largest inflated part of an .xlsx
    bool pictures = true;
};

class Workbook {
public:
    enum class Format { None, Xlsx, Xls };

    // Reads the whole workbook. False with *error (naming the file and the fault) when the
    // file is missing, not a workbook, broken, encrypted or hostile; nothing is kept then.
    bool load(const QString &path, QString *error, const ReadOptions &options = {});

    Format format() const { return format_; }
    QString path() const { return path_; }
    int sheetCount() const { return int(sheets_.size()); }
    const Sheet &sheet(int index) const { return sheets_.at(size_t(index)); }
    int activeIndex() const { return active_; }
    const Sheet &activeSheet() const { return sheets_.at(size_t(active_)); }
    bool date1904() const { return date1904_; }
    // What the reader noted without failing (the .xls active sheet, skipped parts).
    QStringList log() const { return log_; }

private:
    bool loadXlsx(QString *fault, const ReadOptions &o);
    bool loadXls(QString *fault);

    Format format_ = Format::None;
    QString path_;
    std::vector<Sheet> sheets_;
    int active_ = 0;
    bool date1904_ = false;
    QStringList log_;
};

// "读取Excel文件“name”出错：fault"
QString readErrorText(const QString &path, const QString &fault);

} // namespace kv::excel
