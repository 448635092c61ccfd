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
// anchor starts in. .xls: every sheet's cells, read by FreeXL in a separate process of the
// program with limits of memory and time (xlsprocess.h); the active sheet cannot be told, so
// the first one is taken and the log says so; pictures are not read.
//
// Outside files are read within declared limits (ReadLimits): sizes, cells present, shared
// strings, text, picture anchors and picture bytes; XML parts may use no document type
// definition (so no entity but the five predefined ones). Long reads report progress and can
// be cancelled (ReadOptions::progress).
#include "platform/excel/excelcell.h"
#include "platform/excel/excelzip.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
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

    // The cell at row and column (both from 1); an empty cell where none is present.
    const Cell &cell(int row, int col) const;
    // The last row and column that hold a cell.
    int rowCount() const { return lastRow_; }
    int columnCount() const { return columns_; }
    // Cells present (only those are kept: a cell in the last column costs one cell, not a
    // row at full width).
    qint64 cellCount() const { return cells_; }
    // The first picture anchored in the cell; nullptr when none.
    const Picture *pictureAt(int row, int col) const;

    void setCell(int row, int col, Cell c);
    // Every cell present, by row and then column.
    void forEachCell(const std::function<void(int row, int col, const Cell &)> &f) const;

private:
    struct Row {
        int number = 0;
        std::vector<std::pair<int, Cell>> cells; // by column
    };
    std::vector<Row> rows_; // by row number
    int lastRow_ = 0;
    int columns_ = 0;
    qint64 cells_ = 0;
    mutable QHash<qint64, int> pictureIndex_; // anchor cell → first picture, built when asked
    mutable qsizetype indexedPictures_ = -1;
};

// What a reader accepts of an outside workbook. Past a limit the file is refused with a
// message that names the limit, before its contents take the time or memory they ask for.
struct ReadLimits {
    qint64 fileBytes = 256ll * 1024 * 1024;          // the file itself
    qint64 entryBytes = kDefaultEntryLimit;          // one part of an .xlsx, inflated
    qint64 totalBytes = 1024ll * 1024 * 1024;        // all parts read, inflated, pictures included
    qint64 cells = 5'000'000;                        // cells present in all sheets
    qint64 sharedStrings = 5'000'000;                // entries of the shared-string table
    qint64 sharedStringBytes = 96ll * 1024 * 1024;   // its memory, as the reader counts it
    int styles = 100'000;                            // number formats and cell formats
    int relationships = 100'000;                     // relationships of one part
    qint64 textChars = 128'000'000;                  // characters of all texts
    int zipEntries = 100'000;                        // entries of the package
    int picturesPerSheet = 50'000;                   // picture anchors of one sheet
    qint64 pictureBytes = 512ll * 1024 * 1024;       // distinct pictures read, together
    // The separate reader process of .xls files (xlsprocess.h).
    qint64 readerMemoryBytes = 1024ll * 1024 * 1024; // its memory
    int readerSeconds = 120;                         // its time
    qint64 readerOutputBytes = 1024ll * 1024 * 1024; // what it hands back
};

// Called during a long read with the bytes read so far and the bytes to read (0 when not
// known); returning false cancels the read.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

struct ReadOptions {
    bool pictures = true;
    ReadLimits limits;
    ReadProgress progress;
    // .xls files are read by FreeXL in a separate process of the program (xlsprocess.h);
    // false reads them in this process (the benchmark's comparison).
    bool isolateXls = true;
};

class Workbook {
public:
    enum class Format { None, Xlsx, Xls };

    // Reads the whole workbook. False with *error (naming the file and the fault) when the
    // file is missing, not a workbook, broken, encrypted, hostile or past a limit, or the read
    // was cancelled (cancelled() then); nothing is kept then.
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
    // The last load stopped because its progress asked it to.
    bool cancelled() const { return cancelled_; }
    // What the last .xlsx load held, as its reader counts it while reading: the parts
    // inflated and the shared-string table (a refused file stops within its limits).
    qint64 accountedBytes() const { return accounted_; }

private:
    bool loadXlsx(QString *fault, const ReadOptions &o);
    bool loadXls(QString *fault, const ReadOptions &o);

    Format format_ = Format::None;
    QString path_;
    std::vector<Sheet> sheets_;
    int active_ = 0;
    bool date1904_ = false;
    QStringList log_;
    bool cancelled_ = false;
    qint64 accounted_ = 0;
};

// The fault of a read that the user cancelled.
QString cancelledText();

// "读取Excel文件“name”出错：fault"
QString readErrorText(const QString &path, const QString &fault);

// The checks of an import window's "导入" in their order: the first row not after the last
// ("起始行号不能大于末尾行号"), a file name ("请先输入EXCEL文件名"), the file itself
// ("文件" + name + "不存在."); "" when all pass.
QString checkImportInput(int firstRow, int lastRow, const QString &fileName);

} // namespace kv::excel
