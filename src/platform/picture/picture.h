#pragma once
// Pictures as the documents store them. Every picture a user chooses goes through one import
// pipeline: the file is recognised by its content and decoded once, and every form that is
// stored (the picture as JPEG, the picture fitted into a box, the 120-pixel thumbnail) is
// encoded from the decoded picture as baseline JPEG at quality 90 through libjpeg-turbo.
// Nothing is written beside the program: the pipeline works in memory.
//
// Readers: JPEG (baseline and progressive) through libjpeg-turbo, PNG through libpng, JPEG
// 2000 through OpenJPEG in a separate reader process (picturereader.h); BMP, GIF, ICO/CUR,
// TIFF (libtiff, through Qt's image plugins from qt6-image-formats-plugins), TGA, WBMP and
// WebP through Qt's image readers. A file of a
// format with no reader here (DICOM, camera raw, WMF/EMF, video, layered Photoshop files …)
// gets a message that names the format; a damaged or truncated picture gets a message too,
// and nothing empty is stored.
//
//   const picture::Decoded d = picture::decodeFile(path);        // or decode(bytes, name)
//   if (!d.ok()) → show d.error
//   QByteArray thumb = picture::thumbnailJpeg(d.image);           // longer side 120
//   QByteArray fit = picture::fittedJpeg(d.image, {600, 400});    // min(W/w, H/h, 1)
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace kv::picture {

inline QString thumbnailErrorText() { return QStringLiteral("图片错误，不能生成小图片."); }
inline QString fitErrorText() { return QStringLiteral("图片错误，不能调整图片."); }

inline constexpr int kThumbnailSide = 120;
inline constexpr int kJpegQuality = 90;
// Pictures larger than this many pixels are refused before anything is decoded: no photograph
// of a product reaches it (a 100-megapixel camera gives 11,648 × 8,736; a phone 4,000 × 3,000).
inline constexpr qint64 kMaxPixels = 120'000'000;
// A decoded copy may have at most this many pixels (256 MB). Pictures are decoded at a reduced
// scale where the format allows it (JPEG by DCT scaling, PNG through a reader that scales as it
// reads, JPEG 2000 at a lower resolution level); formats decoded whole (TIFF, BMP, GIF, WebP,
// ICO, TGA, WBMP, interlaced PNG) and full-size copies must stay within it.
inline constexpr qint64 kMaxDecodedPixels = 64'000'000;
// Picture files larger than this are not read.
inline constexpr qint64 kMaxFileBytes = 256ll * 1024 * 1024;

// ---- sizes ------------------------------------------------------------------------------

// Thumbnail size: a landscape picture becomes 120 wide, any other 120 high; the other side
// keeps the proportion (rounded half to even).
QSize thumbnailSize(QSize picture);
// Fitted size: the picture scaled by min(W/w, H/h, 1), so it fits the box W × H on both
// sides and is never enlarged; the scaled side is rounded half to even (at least 1 pixel).
// A box without area leaves the size as it is.
QSize fittedSize(QSize picture, QSize box);

// ---- formats ----------------------------------------------------------------------------

// What the content of a file is, from its first bytes.
struct Format {
    QString name;          // "JPEG", "PNG", "TIFF", "DICOM" …; empty when not recognised
    bool readable = false; // a reader of this program decodes it
};
Format sniffFormat(const QByteArray &data);

// Messages of the pipeline.
QString unsupportedFormatText(const QString &format); // a known format without reader here
QString unknownFormatText(const QString &fileName);   // content of no known picture format
QString damagedPictureText(const QString &format);    // decoding failed or the file is cut off
QString cannotOpenText(const QString &fileName);
// "图片文件“name”无法读取（reason）。": the separate reader of a format failed (crashed, ran
// out of time or memory, answered garbage).
QString unreadablePictureText(const QString &fileName, const QString &reason);
// "图片“name”太大（w × h 像素，超过 N 万像素的上限），不能读取。"
QString tooLargeText(QSize size, const QString &fileName = {});

// ---- decoding ---------------------------------------------------------------------------

struct Decoded {
    QImage image;     // the picture, possibly at a reduced scale
    QSize fullSize;   // the picture's own size, from which stored sizes are computed
    QString format;   // the recognised format ("JPEG", "PNG" …)
    QString error;    // the message for the user when image is null
    bool ok() const { return !image.isNull(); }
};
// What a caller needs of a picture, given its full size: the size the decoded copy must cover
// (a null size: the whole picture).
using SizeNeed = std::function<QSize(QSize full)>;
// Decodes a picture of any accepted format, once, at the smallest scale that covers what
// `need` asks for (JPEG: 1/2, 1/4, 1/8; PNG: any power of two; JPEG 2000: a resolution level;
// other formats whole). Refused past the pixel limits. `fileName` only names the file in
// messages.
Decoded decodeFor(const QByteArray &data, const SizeNeed &need, const QString &fileName = {});
// The same with a fixed size the decoded copy must cover (`atLeast`; null: the whole picture).
Decoded decodePicture(const QByteArray &data, const QString &fileName = {}, QSize atLeast = {});
Decoded decodeFile(const QString &file, QSize atLeast = {});
// The decoded picture, or a null image (no message).
QImage decode(const QByteArray &data);

// Width and height of a JPEG from its header (nullopt when it is no readable JPEG; progressive
// and baseline JPEGs alike).
std::optional<QSize> jpegSize(const QByteArray &jpeg);
bool isJpeg(const QByteArray &data);

// ---- encoding: the stored forms --------------------------------------------------------

// Encodes as baseline JPEG (24-bit RGB) through libjpeg-turbo; transparent pixels are laid
// on white. Empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality = kJpegQuality);
// Encodes as PNG (8-bit RGBA) through libpng, keeping transparency. Empty on failure.
QByteArray encodePng(const QImage &image);
// The picture scaled smoothly to `size` (stretched) as JPEG.
QByteArray scaledJpeg(const QImage &image, QSize size);
// The picture fitted into the box (fittedSize) as JPEG.
QByteArray fittedJpeg(const QImage &image, QSize box);
// The 120-pixel thumbnail as JPEG.
QByteArray thumbnailJpeg(const QImage &image);

// The stored forms of picture bytes (nullopt when they cannot be read).
std::optional<QByteArray> resized(const QByteArray &data, QSize size);
std::optional<QByteArray> fitted(const QByteArray &data, QSize box);
std::optional<QByteArray> thumbnail(const QByteArray &data);
// The picture as it is stored in full: a JPEG as it is, any other format converted.
std::optional<QByteArray> asStoredJpeg(const QByteArray &data);

// ---- files ------------------------------------------------------------------------------

// Reads a picture file and writes the fitted JPEG to `destination` (Excel output).
bool fitPictureToFile(const QString &source, const QString &destination, QSize box);

// Full picture and thumbnail of a picture file. When the picture cannot be read, `error` holds
// the routine's message and `reason` the pipeline's (which names the format); both blobs then
// stay empty, so the stored field is cleared.
struct PhotoAndThumbnail {
    QByteArray photo;
    QByteArray smallphoto;
    QString error;
    QString reason;
};
PhotoAndThumbnail photoAndThumbnail(const QString &file);
// The fitted picture of a file, or the error message (and the pipeline's reason).
struct FittedPicture {
    QByteArray picture;
    QString error;
    QString reason;
};
FittedPicture fittedPicture(const QString &file, QSize box);

// The main picture of a catalogue row, as the commodity editor stores it: `photo` fitted into
// the settings' picture box and `smallphoto` the thumbnail, both from the one decoded picture.
struct MainPicture {
    QByteArray photo;
    QByteArray smallphoto;
    QString error;   // the pipeline's message; both blobs empty
    bool ok() const { return error.isEmpty(); }
};
MainPicture mainPicture(const QByteArray &data, QSize box, const QString &fileName = {});
MainPicture mainPictureFile(const QString &file, QSize box);

// A folder of this process for work files that must be files (pictures handed to another
// library by name); removed when the process ends. Empty when no folder can be made.
QString workFolder();

} // namespace kv::picture
