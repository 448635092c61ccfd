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
#include <vector>

namespace kv::report {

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

    int pageCount() const { return int(pages.size()); }
    QString pageText(int page) const;          // the texts of a page, one item a line
    // Our prepared-report file. Errors name the file. Loading reads only a regular file (no
    // device or pipe) within the limits above.
    bool save(const QString &path, QString *error) const;
    bool load(const QString &path, QString *error);
};

// The font of a text item, with the CJK families behind the item's own for missing glyphs.
// Hinting is off so that text measures the same on screen, printer and PDF.
QFont reportFont(const QString &family, double pointSize, bool bold = false, bool italic = false,
                 bool underline = false);

} // namespace kv::report
