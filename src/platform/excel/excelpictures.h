#pragma once
// Pictures that a template filler puts into a sheet (internal to the Excel layer): the media
// made from picture bytes in memory, and the drawing part that anchors them to their cells.
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QXmlStreamWriter>
#include <optional>

namespace kv::excel::pictures {

// A picture as it goes into the package.
struct Media {
    QByteArray data;
    QString extension; // "jpeg" or "png"
    QSize size;        // pixels, as shown
};
// A picture at its own size: JPEG and PNG as they are, any other readable format (a bitmap)
// as PNG. nullopt when the bytes are no readable picture.
std::optional<Media> atOwnSize(const QByteArray &data);
// A picture fitted into `box` by picture::fittedSize: kept as it is when it fits already (JPEG
// and PNG), otherwise the fitted picture as JPEG. nullopt when unreadable.
std::optional<Media> fittedInto(const QByteArray &data, QSize box);
// The content type of a media extension ("image/png").
QString contentType(const QString &extension);

// A picture placed at a cell (row and column from 1), 2 points right of and below the
// cell's top-left corner.
struct Anchor {
    int row = 0, col = 0;
    QSize size;
    QString relationId; // of the media in the drawing's relationships
    int shapeId = 0;    // unique in the drawing
};
inline constexpr int kOffsetEmu = 2 * 12700; // 2 points
inline constexpr int kEmuPerPixel = 9525;    // at 96 pixels per inch
// Writes one anchor; it declares the namespaces it uses, so it fits any drawing part.
void writeAnchor(QXmlStreamWriter &w, const Anchor &a);
// A new drawing part holding the anchors.
QByteArray newDrawing(const QList<Anchor> &anchors);

} // namespace kv::excel::pictures
