#pragma once
// The prepared report: pages laid out once, each a list of items with positions in mm from
// the paper's top-left corner. Preview, printing, PDF, pictures and the exports all draw or
// write these pages; a prepared report can be saved to a file and opened again.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

namespace kv::report {

class PictureReader;

// A picture kept in a row of the database, named by the row's key (its key columns and their
// values) and the picture's column. A data source gives such a reference as a field's value
// (QVariant::fromValue) in place of the picture's bytes; the report then holds the reference,
// and the bytes are read only when a page that shows the picture is drawn.
struct PictureRef {
    std::shared_ptr<PictureReader> reader;
    QString table;
    QStringList keyColumns;
    QVariantList key;            // the values of keyColumns
    QString column;
    QString rowText() const;     // "orderdetails id=7 category=订单"
};

// Reads pictures that references name, many in one go.
class PictureReader {
public:
    virtual ~PictureReader() = default;
    // One entry per reference, in their order: the picture's bytes, or empty with *why set
    // (the row is gone, its picture is empty, the read failed).
    struct Result {
        QByteArray bytes;
        QString why;
    };
    virtual std::vector<Result> read(const std::vector<const PictureRef *> &refs) = 0;
};

enum class ItemKind : quint8 { Text, RichText, Picture, Line, Rect, Barcode };

struct PageItem {
    ItemKind kind = ItemKind::Text;
    QRectF rect;                 // mm; a line runs from rect.topLeft() to rect.bottomRight()
    QString text;                // text; rich text as HTML; a barcode's readable text
    QString family;
    double fontSize = 9;         // points
    bool bold = false, italic = false, underline = false;
    int align = 0;               // Qt::Alignment
    bool wrap = true;
    QColor color = Qt::black;
    QColor background;           // invalid: none
    int frame = 0;               // FrameSide bits
    double lineWidth = 0.2;      // mm
    QByteArray imageData;        // picture: the encoded picture as stored
    int picture = -1;            // picture read when drawn: index into PreparedReport::pictures
    bool fit = false;            // ... fitted into `rect` (centred, proportional) once read
    QByteArray bars;             // barcode: one '1' or '0' per module
    QString plainText() const;   // what the item shows as text (rich text without markup)
    QImage image() const;        // picture, decoded when drawn (the latest few kept decoded)
};

struct Page {
    std::vector<PageItem> items;
};

// What a prepared-report file may hold; past a limit it is refused with a message naming it.
inline constexpr qint64 kMaxPreparedFileBytes = 512ll * 1024 * 1024;    // the file
inline constexpr qint64 kMaxPreparedPayloadBytes = 1024ll * 1024 * 1024; // its pages, inflated
inline constexpr int kMaxPreparedPages = 100'000;
inline constexpr qint64 kMaxPreparedItems = 2'000'000;                   // items of all pages

struct PreparedReport {
    QString title;
    QSizeF paperMm{210, 297};
    std::vector<Page> pages;
    std::vector<PictureRef> pictures; // the pictures that items name by PageItem::picture

    int pageCount() const { return int(pages.size()); }
    QString pageText(int page) const;          // the texts of a page, one item a line
    // Our prepared-report file. Errors name the file. Loading reads only a regular file (no
    // device or pipe) within the limits above. Saving writes the bytes of every picture, also
    // of those named by reference (read then); a picture that cannot be read is left out and
    // the file is written, false with the failures in *error (*written, when given, tells a
    // written file from one that could not be written).
    bool save(const QString &path, QString *error, bool *written = nullptr) const;
    bool load(const QString &path, QString *error);
};

// Pictures that could not be printed, one line each naming the row, as one message
// ("N 张图片无法读取，未打印：" and the rows), or empty when there are none.
QString failedPicturesText(const QStringList &failures);

// The pages of one pass over a report (a PDF, a print run, an export, a page on screen) in the
// order of the pass, with the pictures they draw. Pictures that items name by reference are
// read ahead for the next pages, several pages' pictures in one read, each once per pass;
// every picture is decoded when first drawn. A picture is let go after its last use in the
// pass, so the pass holds only pictures still to come and its memory does not grow with the
// pages already written. Items sharing one picture draw one decoded image (a PDF embeds it
// once). A picture that cannot be read or decoded is left out of its page and noted in
// failures(), so the caller reports every one of them after the pass.
class PicturePass {
public:
    // Recent: pictures held in the report are decoded through the cache of pictures decoded
    // lately (PageItem::image), for a preview that paints its pages again.
    enum class Keep { Pass, Recent };
    PicturePass(const PreparedReport &r, const QList<int> &pages, Keep keep = Keep::Pass);
    ~PicturePass();
    // The next page of the pass: its items with the pictures they name read and fitted.
    Page next();
    // The decoded picture of an item of the page that next() returned.
    QImage image(const PageItem &it);
    // An item of that page written with its bytes only (not decoded).
    void written(const PageItem &it);
    // The pictures that could not be printed, one line each naming the row; empty when all were.
    QStringList failures() const { return failures_; }
    // The failures as one message ("…无法读取，未打印：" and the rows), or empty.
    QString failureText() const { return failedPicturesText(failures_); }
    // The end of an output whose file `path` is written: true when every picture was printed,
    // else false with the failures in *error ("<kind>文件 … 已写出，但…"); *done (when given)
    // is set, the file being there either way.
    bool fileWritten(const QString &kind, const QString &path, QString *error, bool *done) const;

private:
    struct Use {
        int left = 0;
        bool read = false;
        QByteArray bytes;
        QImage image;
    };
    using Key = std::pair<const char *, qsizetype>; // bytes address and size, or (null, index)
    static Key key(const PageItem &it);
    void readAhead();
    void release(const Key &k, Use &u);

    const PreparedReport &r_;
    Keep keep_;
    QList<int> pages_;
    int at_ = 0;
    std::map<Key, Use> uses_;
    QStringList failures_;
};

// All pages of a report in their order.
QList<int> allPages(const PreparedReport &r);

// The font of a text item, with the CJK families behind the item's own for missing glyphs.
// Hinting is off so that text measures the same on screen, printer and PDF.
QFont reportFont(const QString &family, double pointSize, bool bold = false, bool italic = false,
                 bool underline = false);

} // namespace kv::report

Q_DECLARE_METATYPE(kv::report::PictureRef)
