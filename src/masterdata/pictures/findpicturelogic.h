#pragma once
// The picture manager without its window: the JPEG files of a folder as a list in memory,
// their pictures loaded for browsing, rows excluded and brought back, and the export of the
// remaining pictures into the commodity catalogue.
//
//   FindPictureList list;
//   list.search(folder);                                  // *.jpg in any letter case
//   list.load([&](int done, int total) { …; return !cancelled; });
//   list.exclude(row); list.undo();
//   ExportResult r = exportPictures(db, list.rows(), ctx, progress);
//
// Each file name (up to its first ".") names a commodity. The commodity's key is the name
// upper-cased, or the key of an existing commodity that matches it in any letter case; the
// commodity row and its picture row take that one key. The picture becomes the commodity's
// main picture and thumbnail (as the commodity editor inserts it), `photofile` its full path;
// a missing commodity is created with the defaults of bulk-created commodities. Each
// commodity is written in its own transaction, so an interrupted export keeps what was done;
// a failure that no later commodity could escape (a full disk, the server gone) stops it.
#include "data/numbering.h" // FieldValues
#include "data/rights.h"

#include <QDate>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace kv {
class Db;
}

namespace kv::pictures {

// The name of a file in the list: the file name up to its first "." ("ab12.front.jpg" → "ab12").
QString listName(const QString &fileName);
// The commodity key that the name proposes: trimmed and upper-cased ("ab12" → "AB12").
QString proposedKey(const QString &fileName);
// The JPEG files of a folder (names ending ".jpg" in any letter case, hidden ones too), by name.
QStringList jpegFiles(const QString &folder);

struct FoundPicture {
    QString path;      // the file's full path, which every read uses
    QString fileName;  // "ab12.front.jpg"
    QString name;      // "ab12"
    QImage preview;    // the loaded picture, reduced for the list (null until loaded)
    QString error;     // why it could not be loaded
    bool loaded = false;
};

// Progress of long work: called after each row with (rows done, rows in all); returning false
// stops the work after that row.
using Progress = std::function<bool(int done, int total)>;

class FindPictureList {
public:
    // The largest size of a loaded preview.
    static constexpr QSize kPreviewSize{240, 180};

    // Replaces the list with the JPEG files of `folder`; returns how many were found.
    int search(const QString &folder);
    QString folder() const { return folder_; }

    // The rows shown (the found files less the excluded ones, in the chosen order).
    int count() const { return int(visible_.size()); }
    const FoundPicture &at(int row) const { return all_[size_t(visible_[size_t(row)])]; }
    QList<FoundPicture> rows() const;

    // Loads the pictures of every row (or of one). Returns false when progress stopped it;
    // the rows loaded so far stay loaded.
    bool load(const Progress &progress = {});
    bool loadOne(int row);

    // Order by name, ascending or descending (the excluded rows stay excluded).
    void sort(bool ascending);
    bool ascending() const { return ascending_; }

    // Takes a row out of the list; false when there is no such row.
    bool exclude(int row);
    // Brings every excluded row back in its place.
    bool canUndo() const { return !excluded_.empty(); }
    void undo();

private:
    void rebuild();
    QString folder_;
    std::vector<FoundPicture> all_;
    std::vector<int> order_;      // all rows in the chosen order
    std::vector<int> visible_;    // order_ less the excluded rows
    std::vector<char> excluded_flag_;
    std::vector<int> excluded_;
    bool ascending_ = true;
};

// ---- export into the catalogue ---------------------------------------------------------------

struct ExportContext {
    QString salesman;        // CurrentUserName
    QString depart;          // CurrentDepart
    QVariant companyId;      // the current company
    QDate today;
    QSize box{600, 400};     // the settings' picture box (yuqi.picw × yuqi.pich)
    ItemRights rights;       // the rights of "商品资料" (permitFor), taken when the window opened
    std::optional<ItemRights> opener; // the opening editor's own rights (quotation, inquiry)
};

// Why the manager may not write into the catalogue (nullopt when it may): the opening
// editor's modify right, then the catalogue's modify and new rights.
std::optional<QString> managerRefusal(const ItemRights &catalogue, const std::optional<ItemRights> &opener = {});

// The values of a commodity that the export creates, in the order they are set.
numbering::FieldValues newCommodityValues(const QString &key, const QString &photofile, const ExportContext &ctx);

struct ExportResult {
    QString refusal;          // set: nothing was written
    QStringList written;      // keys of the commodities written, in order
    QStringList created;      // the keys among them that were new commodities
    QStringList skipped;      // one message per file that was not written
    bool cancelled = false;
    // Set when a failure stopped the export (a full disk, the server gone): the row it stopped
    // at and "已导入 N 张图片，从第 M 张（file）起未导入：…". The rows before stay written.
    int stoppedAt = -1;
    QString stopMessage;
};
ExportResult exportPictures(const Db &db, const QList<FoundPicture> &rows, const ExportContext &ctx,
                            const Progress &progress = {});
// The report of the skipped files for the user ("" when none was skipped).
QString skippedText(const ExportResult &r);

} // namespace kv::pictures
