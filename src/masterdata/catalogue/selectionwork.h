#pragma once
// The work of the commodity page's selection commands, without windows: each takes the keys
// (`bianhao`) of the selected commodities in selection order, reads every commodity by its
// key, and reports each step to a ProgressSink (false from step() cancels).
//
//   "保存图片"        saveCommodityPictures: code.jpg per commodity with a picture
//   "导出所选商品"    exportSelectedCommodities: the 30 columns into the commodity workbook
//   "导出为文本文件"  collectorText / writeCollectorFile / runCollector: the data collector's file
//   "调整图片大小"    fitCommodityPictures: the main picture fitted into the box
//   "生成小图片"      makeThumbnails: the thumbnail made again from the main picture
//
// Prices follow the page's columns: the factory price (`rmbprice`) only with the price right
// and 显示采购信息, the export price (`usdprice`) only with the price right and 显示销售信息.
#include "data/engine/db.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace kv {
class ProgressSink;
}

namespace kv::catalogue {

// Which prices a person sees (the page's columns).
struct ShownPrices {
    bool factory = false; // rmbprice
    bool exportPrice = false; // usdprice
    // From the page's price right and the person's flags caigou and xiaoshou.
    static ShownPrices of(bool priceRight, bool caigou, bool xiaoshou);
};

// What a run did, for its closing message.
struct WorkResult {
    int done = 0;         // commodities whose work was done
    int skipped = 0;      // commodities without data for the work (no picture)
    QStringList failed;   // "code：reason" of each commodity that failed
    bool cancelled = false;
    QString error;        // the run stopped: the reason (nothing or part written, as the routine says)
};

// ---- 保存图片 ---------------------------------------------------------------------------------

// The file name of a commodity's picture: the trimmed code with every character a file name
// cannot hold ("/", "\", ":", "*", "?", quotes, "<", ">", "|", control characters) replaced
// by "_", and so are its leading dots (a hidden file, "." or ".."), followed by ".jpg". Empty for
// an empty code.
QString pictureFileName(const QString &code);
// Writes the main picture (`photo.photo`) of each commodity to `folder`/pictureFileName(code),
// always inside `folder`. Commodities without a picture are counted as skipped.
WorkResult saveCommodityPictures(const Db &db, const QStringList &keys, const QString &folder, ProgressSink *progress);
QString savePicturesFolderQuestion(); // "请选择保存图片的目录"

// ---- 导出所选商品 -----------------------------------------------------------------------------

struct ExportColumn {
    const char *caption;
    const char *field;
};
// The 30 columns of the selected commodities' workbook, in sheet order.
const QList<ExportColumn> &selectionExportColumns();
// Fills the commodity workbook `templateFile` (row 1 the captions, one commodity per row from
// row 2, numbers and dates as values) and saves it at `target`; nothing is written at the
// target unless the whole run succeeds.
WorkResult exportSelectedCommodities(const Db &db, const QStringList &keys, const ShownPrices &prices,
                                     const QString &templateFile, const QString &target, ProgressSink *progress);

// ---- 导出为文本文件 ---------------------------------------------------------------------------

// One commodity of the collector's file.
struct CollectorRow {
    QString code, usdprice, barcode, name;
};
// The file's text: per commodity code + ",0," + price + "," + barcode + "," + name + a tab,
// each line ended by CR LF. Commas, tabs and line breaks inside a value become blanks, so
// every line keeps its five fields.
QString collectorText(const QList<CollectorRow> &rows);
QString collectorFileName(); // "产品资料.txt"
// The collector's folder (setting "collector/folder"; default 数据采集 in the installation
// folder) and its conversion command (setting "collector/command": the program, then its
// arguments, one a line; empty when none is configured) and the dBase file it writes
// (setting "collector/dbf", default 产品资料.dbf in its working folder).
struct CollectorSettings {
    QString folder;
    QStringList command;
    QString toolFolder; // where the command runs; the collector folder unless set
    QString dbfName = QStringLiteral("产品资料.dbf");
    static CollectorSettings load();
};
// Reads the commodities by key and writes collectorFileName() in GBK into `folder` (made when
// missing); *path names the file written.
WorkResult writeCollectorFile(const Db &db, const QStringList &keys, const ShownPrices &prices, const QString &folder,
                              QString *path, ProgressSink *progress);
// Runs the conversion command in the tool's folder (the text file copied there first when it
// is another folder) and waits for it, stepping `progress` (its cancel stops the command); the
// dBase file it wrote is copied into the collector folder. The closing text says what
// happened: no command configured, the exit code, or that the command could not start.
struct CollectorRun {
    bool started = false;
    bool cancelled = false;
    int exitCode = -1;
    bool dbfCopied = false;
    QString message;
};
CollectorRun runCollector(const CollectorSettings &settings, const QString &textFile, ProgressSink *progress);

// ---- 调整图片大小 -----------------------------------------------------------------------------

// The box of fitted pictures: yuqi.picw × yuqi.pich, 600 × 400 where a side is not set.
QSize fitBox(int picw, int pich);
// Fits the main picture of each commodity into `box` (never enlarged) and stores it with its
// thumbnail, each commodity in its own transaction; the other pictures stay as they are.
// Commodities without a picture are skipped; a picture that cannot be read is named in failed.
WorkResult fitCommodityPictures(const Db &db, const QStringList &keys, QSize box, ProgressSink *progress);

// ---- 生成小图片 -------------------------------------------------------------------------------

// Makes the thumbnail (`smallphoto`, 120 pixels on the longer side, JPEG quality 90) of each
// commodity from its main picture through the picture layer, in memory (no work files), each
// commodity in its own transaction; the main picture stays as it is. Commodities without a
// picture and pictures that cannot be read are named in failed ("code：没有图片"), so that the
// closing message lists them.
WorkResult makeThumbnails(const Db &db, const QStringList &keys, ProgressSink *progress);

} // namespace kv::catalogue
