#pragma once
// What the picture browsers show: the pictures of the current row of a list, read through the
// browser's own query from the table that keeps them.
//
// A list that offers pictures registers a source by its module code when it lands:
//
//   pictures::registerPictureSource(102, [] {
//       return pictures::quotationLineSource(DataModule::find("TdtmdlBusiness.adodtstQuotationlist"),
//                                            "公司货号", "报价单号");
//   });
//
// and the page command "图片" (or the list's own "显示图片") opens the browser on it:
// pictures::openBrowser(owner, code, BrowserKind::One). A window that is no list page (the
// supplier editor, the commodity picker) passes its source straight to TfrmPic::GetPicture1.
#include "data/engine/boundquery.h"
#include "data/engine/db.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::pictures {

// The tables that keep pictures, each row with a main picture and up to four more.
enum class PictureTable {
    Catalogue,     // photo, by the commodity's bianhao
    QuotationLine, // pricephoto, by gsitem and the quotation's pricelist_id
    SampleSheet,   // dayang, by gsitem and the sample's bianhao
    OrderDetail,   // orderdetails, by gsitem and the contract's cntr_id
};

// The five picture columns in their order: photo, 图片二, 图片三, 图片四, 图片五.
const QStringList &pictureFields();
// The column that a picture selector names: "1" photo, "2" to "5" pictures two to five; any
// other value the main picture.
QString pictureFieldFor(const QString &selector);

// The query that reads one picture row: its text and bound values (keys trimmed).
BoundQuery pictureQuery(PictureTable table, const QString &key, const QString &secondKey = {});

// The pictures of one row; empty where the row has none (or there is no row).
struct PictureRow {
    QString key;
    std::array<QByteArray, 5> pictures;
    bool found = false;
    bool operator==(const PictureRow &) const = default;
};
// Reads the first picture row of the key (and second key); an empty key reads nothing.
std::optional<PictureRow> readPictureRow(const Db &db, PictureTable table, const QString &key,
                                         const QString &secondKey = {}, DbError *err = nullptr);

// A list whose current row the browsers follow.
struct PictureSource {
    QPointer<Dataset> list;   // the list (its current row is the one shown)
    QString keyColumn;        // the item number of a row ("bianhao", "公司货号", "gsitem")
    QString secondKeyColumn;  // quoted and sampled goods: the document's number
    PictureTable table = PictureTable::Catalogue;
    bool valid() const;
};
PictureSource catalogueSource(Dataset *list, const QString &keyColumn);
PictureSource quotationLineSource(Dataset *list, const QString &keyColumn, const QString &quotationColumn);
PictureSource sampleSheetSource(Dataset *list, const QString &keyColumn, const QString &sampleColumn);

// Sources by module code. A factory is asked each time a browser opens, so it can pick the
// dataset the list shows now. An empty factory removes the code's source.
using SourceFactory = std::function<std::optional<PictureSource>()>;
void registerPictureSource(int moduleCode, SourceFactory factory);
bool hasPictureSource(int moduleCode);
std::optional<PictureSource> pictureSourceFor(int moduleCode);

// The commodity page's source: its page dataset (with or without thumbnails, as the settings
// show it), keyed by bianhao.
std::optional<PictureSource> commodityPageSource();

// The browsing of a list without a window: shows the pictures of the list's current row and
// follows the list as it moves, whoever moves it; steps it one row back or on.
class PictureBrowser : public QObject {
    Q_OBJECT
public:
    explicit PictureBrowser(QObject *parent = nullptr);

    // Binds the browser to a source and reads the current row (GetPicture1).
    void setSource(const PictureSource &source);
    const PictureSource &source() const { return source_; }
    // Reads the current row of the list again.
    void refresh();
    // Moves the list one row back (-1) or on (+1) and reads that row; at either end the row
    // stays and its pictures are read again.
    void step(int delta);
    const PictureRow &current() const { return row_; }
    // The last read's error ("" when it went well).
    QString lastError() const { return error_; }

signals:
    void changed();

private:
    void follow();
    PictureSource source_;
    PictureRow row_;
    QString error_;
    QList<QMetaObject::Connection> connections_;
    bool stepping_ = false;
};

} // namespace kv::pictures
