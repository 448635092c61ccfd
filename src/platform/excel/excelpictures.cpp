/*
 * Turns picture bytes into media for a workbook package and writes the drawing XML that places
 * them on a sheet. Both ways of making media first probe the bytes for format and size, then pass
 * the original bytes through where they can and encode anew where they cannot. Drawing and media
 * meet only through the relation id in an anchor, so the caller has to keep the two in step.
 */
#include "platform/excel/excelpictures.h"

#include "platform/picture/picture.h"

namespace kv::excel::pictures {

namespace {

const QString kXdr = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing");
const QString kA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// The size and kind of picture bytes; the decoded picture when it had to be decoded.
struct Probe {
    QString format;
    QSize size;
    QImage image;
};
// A JPEG whose size can be read by jpegSize is not decoded, so its image stays null and a caller
// that needs pixels must decode it itself. Every other format, and a JPEG without a readable size,
// is decoded here, and failing that gives nullopt.
std::optional<Probe> probe(const QByteArray &data)
{
    Probe p;
    p.format = picture::sniffFormat(data).name;
    if (p.format == QLatin1String("JPEG")) {
        if (const auto s = picture::jpegSize(data)) {
            p.size = *s;
            return p;
        }
    }
    p.image = picture::decode(data);
    if (p.image.isNull())
        return std::nullopt;
    p.size = p.image.size();
    return p;
}

// Formats that go into the package byte for byte, without a loss from encoding again.
bool keepsBytes(const QString &format) { return format == QLatin1String("JPEG") || format == QLatin1String("PNG"); }

// Anything but PNG is called jpeg, so this is meant only for formats that keepsBytes accepts.
QString extensionOf(const QString &format) { return format == QLatin1String("PNG") ? QStringLiteral("png") : QStringLiteral("jpeg"); }

} // namespace

std::optional<Media> atOwnSize(const QByteArray &data)
{
    const auto p = probe(data);
    if (!p)
        return std::nullopt;
    if (keepsBytes(p->format))
        return Media{data, extensionOf(p->format), p->size};
    // The image is present here: only a JPEG can leave probe without one, and JPEGs have returned
    // above.
    const QByteArray png = picture::encodePng(p->image);
    if (png.isEmpty())
        return std::nullopt;
    return Media{png, QStringLiteral("png"), p->size};
}

std::optional<Media> fittedInto(const QByteArray &data, QSize box)
{
    const auto p = probe(data);
    if (!p)
        return std::nullopt;
    const QSize fit = picture::fittedSize(p->size, box);
    // Equal sizes mean no scaling, so the source bytes or a PNG of them serve and no JPEG loss is
    // added.
    if (fit == p->size) {
        if (keepsBytes(p->format))
            return Media{data, extensionOf(p->format), fit};
        const QByteArray png = picture::encodePng(p->image.isNull() ? picture::decode(data) : p->image);
        return png.isEmpty() ? std::nullopt : std::optional<Media>(Media{png, QStringLiteral("png"), fit});
    }
    // A JPEG is decoded at the smallest scale that still covers the fitted size.
    const QImage image = p->image.isNull() ? picture::decodePicture(data, {}, fit).image : p->image;
    // Every picture that has to be scaled ends as JPEG, a PNG source too, so the extension below
    // must not follow the source format.
    const QByteArray jpeg = picture::scaledJpeg(image, fit);
    if (jpeg.isEmpty())
        return std::nullopt;
    return Media{jpeg, QStringLiteral("jpeg"), fit};
}

// Case does not matter, and an extension other than png or gif counts as JPEG.
QString contentType(const QString &extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (e == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    return QStringLiteral("image/jpeg");
}

void writeAnchor(QXmlStreamWriter &w, const Anchor &a)
{
    // Widened before the product, as an int would overflow past 225457 pixels. A width of 230
    // gives 230 × 9525 = 2190750.
    const QString cx = QString::number(qint64(a.size.width()) * kEmuPerPixel);
    const QString cy = QString::number(qint64(a.size.height()) * kEmuPerPixel);
    const QString offset = QString::number(kOffsetEmu);
    // This anchor kind fixes only the top-left corner and carries its own size, so the picture
    // does not stretch when columns or rows are resized.
    w.writeStartElement(QStringLiteral("xdr:oneCellAnchor"));
    w.writeAttribute(QStringLiteral("xmlns:xdr"), kXdr);
    w.writeAttribute(QStringLiteral("xmlns:a"), kA);
    w.writeAttribute(QStringLiteral("xmlns:r"), kR);
    w.writeStartElement(QStringLiteral("xdr:from"));
    // The drawing counts columns and rows from 0, the Anchor from 1: cell C12 is written as column
    // 2, row 11.
    w.writeTextElement(QStringLiteral("xdr:col"), QString::number(a.col - 1));
    w.writeTextElement(QStringLiteral("xdr:colOff"), offset);
    w.writeTextElement(QStringLiteral("xdr:row"), QString::number(a.row - 1));
    w.writeTextElement(QStringLiteral("xdr:rowOff"), offset);
    w.writeEndElement();
    // Attributes written after an empty element still belong to it, and it takes no
    // writeEndElement; one too many would close its parent.
    w.writeEmptyElement(QStringLiteral("xdr:ext"));
    w.writeAttribute(QStringLiteral("cx"), cx);
    w.writeAttribute(QStringLiteral("cy"), cy);
    w.writeStartElement(QStringLiteral("xdr:pic"));
    w.writeStartElement(QStringLiteral("xdr:nvPicPr"));
    w.writeEmptyElement(QStringLiteral("xdr:cNvPr"));
    w.writeAttribute(QStringLiteral("id"), QString::number(a.shapeId));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("Picture %1").arg(a.shapeId));
    w.writeStartElement(QStringLiteral("xdr:cNvPicPr"));
    w.writeEmptyElement(QStringLiteral("a:picLocks"));
    w.writeAttribute(QStringLiteral("noChangeAspect"), QStringLiteral("1"));
    w.writeEndElement(); // cNvPicPr
    w.writeEndElement(); // nvPicPr
    w.writeStartElement(QStringLiteral("xdr:blipFill"));
    w.writeEmptyElement(QStringLiteral("a:blip"));
    w.writeAttribute(QStringLiteral("r:embed"), a.relationId);
    w.writeStartElement(QStringLiteral("a:stretch"));
    // The picture fills the whole shape, so its proportions are right only if the anchor's size
    // keeps those of the media.
    w.writeEmptyElement(QStringLiteral("a:fillRect"));
    w.writeEndElement(); // stretch
    w.writeEndElement(); // blipFill
    w.writeStartElement(QStringLiteral("xdr:spPr"));
    w.writeStartElement(QStringLiteral("a:xfrm"));
    w.writeEmptyElement(QStringLiteral("a:off"));
    w.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
    w.writeEmptyElement(QStringLiteral("a:ext"));
    // The same extent as in xdr:ext above; the two must agree.
    w.writeAttribute(QStringLiteral("cx"), cx);
    w.writeAttribute(QStringLiteral("cy"), cy);
    w.writeEndElement(); // xfrm
    w.writeStartElement(QStringLiteral("a:prstGeom"));
    w.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
    w.writeEmptyElement(QStringLiteral("a:avLst"));
    w.writeEndElement(); // prstGeom
    w.writeEndElement(); // spPr
    w.writeEndElement(); // pic
    // The schema requires this element even when it holds nothing.
    w.writeEmptyElement(QStringLiteral("xdr:clientData"));
    w.writeEndElement(); // oneCellAnchor
}

QByteArray newDrawing(const QList<Anchor> &anchors)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("xdr:wsDr"));
    w.writeAttribute(QStringLiteral("xmlns:xdr"), kXdr);
    w.writeAttribute(QStringLiteral("xmlns:a"), kA);
    // Anchors are written in list order, so a later picture lies above an earlier one where they
    // overlap.
    for (const Anchor &a : anchors)
        writeAnchor(w, a);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace kv::excel::pictures
