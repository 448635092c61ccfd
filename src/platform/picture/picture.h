#pragma once
// Pictures as the documents store them: every accepted picture becomes a JPEG (quality 90),
// fitted into a box or reduced to a thumbnail whose longer side is 120 pixels. JPEG is read
// and written through libjpeg, JPEG 2000 read through OpenJPEG; other formats (PNG, BMP,
// TIFF, GIF …) are read by Qt's image readers. Picture sizes come from the decoder, so
// progressive and baseline JPEGs are measured alike.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace kv::picture {

inline QString thumbnailErrorText() { return QStringLiteral("图片错误，不能生成小图片."); }
inline QString fitErrorText() { return QStringLiteral("图片错误，不能调整图片."); }

inline constexpr int kThumbnailSide = 120;
inline constexpr int kJpegQuality = 90;

// Thumbnail size: a landscape picture becomes 120 wide, any other 120 high; the other side
// keeps the proportion (rounded half to even).
QSize thumbnailSize(QSize picture);
// Fitted size: a landscape picture wider than the box takes the box width, a portrait
// picture higher than the box the box height; a picture that fits, or a square one, keeps
// its size.
QSize fittedSize(QSize picture, QSize box);

// Width and height of a JPEG from its header (nullopt when it is no readable JPEG).
std::optional<QSize> jpegSize(const QByteArray &jpeg);
bool isJpeg(const QByteArray &data);

// Decodes a picture of any supported format; a null image when it cannot be read.
QImage decode(const QByteArray &data);
// Encodes as baseline JPEG (24-bit RGB) through libjpeg; empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality = kJpegQuality);

// The picture stretched to `size` and stored as JPEG; nullopt when it cannot be read.
std::optional<QByteArray> resized(const QByteArray &data, QSize size);
// The picture fitted into the box (`fittedSize`) as JPEG.
std::optional<QByteArray> fitted(const QByteArray &data, QSize box);
// The 120-pixel thumbnail as JPEG.
std::optional<QByteArray> thumbnail(const QByteArray &data);
// The picture as it is stored in full: a JPEG as it is, any other format converted.
std::optional<QByteArray> asStoredJpeg(const QByteArray &data);

// Reads a picture file and writes the fitted JPEG to `destination` (Excel output).
bool fitPictureToFile(const QString &source, const QString &destination, QSize box);

// Full picture and thumbnail of a picture file; `error` holds the message for the user when
// the picture cannot be read (both blobs then stay empty, so the stored field is cleared).
struct PhotoAndThumbnail {
    QByteArray photo;
    QByteArray smallphoto;
    QString error;
};
PhotoAndThumbnail photoAndThumbnail(const QString &file);
// The fitted picture of a file, or the error message.
struct FittedPicture {
    QByteArray picture;
    QString error;
};
FittedPicture fittedPicture(const QString &file, QSize box);

} // namespace kv::picture
