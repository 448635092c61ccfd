#include "platform/picture/picture.h"

#include "platform/outsidefile.h"
#include "platform/picture/picturereader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <openjpeg.h>
#include <png.h>

namespace kv::picture {

namespace {

int roundHalfEven(long double x) { return int(std::nearbyint(x)); }

// A picture that no reader here decodes: past the pixel limit (or without a size).
bool tooLarge(qint64 w, qint64 h) { return w <= 0 || h <= 0 || w * h > kMaxPixels; }
bool tooLarge(QSize s) { return tooLarge(s.width(), s.height()); }
// A decoded copy of this size would take more memory than a picture may.
bool tooLargeDecoded(QSize s) { return qint64(s.width()) * s.height() > kMaxDecodedPixels; }

// What a decoder needs of the picture once it knows its full size (a null size: the whole).
QSize needed(const SizeNeed &need, QSize full) { return need ? need(full) : QSize(); }

// The largest power-of-two reduction (at most `most`) that keeps `full` at least `atLeast`
// big on both sides; 1 for none.
int reduction(QSize full, QSize atLeast, int most)
{
    if (!atLeast.isValid() || atLeast.isEmpty())
        return 1;
    int d = 1;
    while (d < most && (full.width() + 2 * d - 1) / (2 * d) >= atLeast.width()
           && (full.height() + 2 * d - 1) / (2 * d) >= atLeast.height())
        d *= 2;
    return d;
}

bool startsWith(const QByteArray &d, qsizetype at, const char *magic, qsizetype n)
{
    return d.size() >= at + n && std::memcmp(d.constData() + at, magic, size_t(n)) == 0;
}

// ---- JPEG through libjpeg-turbo ------------------------------------------------------------

// libjpeg reports fatal errors through error_exit (jump back instead of exiting) and warnings
// through emit_message; a file cut off before its end is a warning that we treat as damage.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool truncated = false;
};

void jpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError *>(cinfo->err)->truncated = true;
}

// libjpeg-turbo keeps the coefficients of a progressive picture whole; past this it refuses
// (it has no backing store) instead of growing.
constexpr long kJpegMemory = 768l * 1024 * 1024;
// A progressive picture of more scans than this is refused: each scan costs a pass, and a
// crafted file can carry thousands.
constexpr int kJpegScans = 500;

void jpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegScans) {
        cinfo->err->msg_code = JERR_BAD_PROGRESSION;
        cinfo->err->error_exit(cinfo);
    }
}

// Decodes a JPEG at the smallest DCT scale (1/2, 1/4, 1/8) that still covers what `need`
// asks for; with sizeOnly set, reads only the header. Errors leave the image null (`tooBig`
// set when the picture exceeds the pixel limits); `full` gets the picture's full size.
QImage decodeJpeg(const QByteArray &data, const SizeNeed &need, QSize *sizeOnly, bool *tooBig = nullptr,
                  QSize *full = nullptr)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegProgress;
    // Everything with a destructor lives before setjmp, so a jump back leaves nothing behind.
    QImage out;
    std::vector<unsigned char> row;
    std::vector<JSAMPROW> rows;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (sizeOnly)
            *sizeOnly = QSize();
        return {};
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kJpegMemory;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    const QSize whole(int(cinfo.image_width), int(cinfo.image_height));
    if (full)
        *full = whole;
    if (sizeOnly) {
        *sizeOnly = whole;
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(reduction(whole, needed(need, whole), 8));
    jpeg_calc_output_dimensions(&cinfo);
    if (tooLarge(whole) || tooLargeDecoded(QSize(int(cinfo.output_width), int(cinfo.output_height)))) {
        if (tooBig)
            *tooBig = true;
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Straight into QImage's 32-bit layout (B, G, R, 0xFF in memory).
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
#else
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_XRGB;
#endif
    jpeg_start_decompress(&cinfo);
    out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (out.isNull()) { // out of memory
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    if (!cmyk) {
        rows.resize(cinfo.output_height);
        for (JDIMENSION y = 0; y < cinfo.output_height; ++y)
            rows[y] = out.scanLine(int(y));
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                                cinfo.output_height - cinfo.output_scanline);
    } else {
        row.resize(size_t(cinfo.output_width) * 4);
        while (cinfo.output_scanline < cinfo.output_height) {
            const int y = int(cinfo.output_scanline);
            unsigned char *p = row.data();
            jpeg_read_scanlines(&cinfo, &p, 1);
            auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                // Adobe writes inverted CMYK: each value is already 255 − ink.
                const unsigned char *c = row.data() + 4 * x;
                dst[x] = qRgb(c[0] * c[3] / 255, c[1] * c[3] / 255, c[2] * c[3] / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (err.truncated)
        return {};
    return out;
}

// ---- PNG through libpng ----------------------------------------------------------------------

// The size and interlacing of a PNG from its header chunk (nullopt when it has none).
struct PngHeader {
    QSize size;
    bool interlaced = false;
};
std::optional<PngHeader> pngHeader(const QByteArray &d)
{
    if (!startsWith(d, 12, "IHDR", 4) || d.size() < 29)
        return std::nullopt;
    auto be32 = [&](int at) {
        return (quint32(uchar(d[at])) << 24) | (quint32(uchar(d[at + 1])) << 16) | (quint32(uchar(d[at + 2])) << 8)
            | quint32(uchar(d[at + 3]));
    };
    const quint32 w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return std::nullopt;
    return PngHeader{QSize(int(w), int(h)), d[28] != 0};
}

// Decodes a PNG: reduced through Qt's PNG reader, which scales each row as it reads it (the
// whole picture is never held), when a smaller copy serves; whole through libpng otherwise.
QImage decodePng(const QByteArray &data, const SizeNeed &need, bool *tooBig, QSize *full)
{
    const auto header = pngHeader(data);
    if (!header)
        return {};
    *full = header->size;
    if (tooLarge(header->size)) {
        *tooBig = true;
        return {};
    }
    // An interlaced picture comes in passes over the whole picture: it is read whole.
    const int d = header->interlaced ? 1 : reduction(header->size, needed(need, header->size), 256);
    if (d > 1) {
        QBuffer buf(const_cast<QByteArray *>(&data));
        buf.open(QIODevice::ReadOnly);
        QImageReader r(&buf, "png");
        r.setDecideFormatFromContent(false);
        r.setScaledSize(QSize((header->size.width() + d - 1) / d, (header->size.height() + d - 1) / d));
        QImage img;
        if (!r.read(&img))
            return {};
        return img;
    }
    if (tooLargeDecoded(header->size)) {
        *tooBig = true;
        return {};
    }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.constData(), size_t(data.size())))
        return {};
    if (QSize(int(img.width), int(img.height)) != header->size) {
        png_image_free(&img);
        return {};
    }
    const bool alpha = img.format & PNG_FORMAT_FLAG_ALPHA;
    img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    QImage out(int(img.width), int(img.height), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (out.isNull()) {
        png_image_free(&img);
        return {};
    }
    if (!png_image_finish_read(&img, nullptr, out.bits(), png_int_32(out.bytesPerLine()), nullptr)) {
        png_image_free(&img);
        return {};
    }
    return out;
}

// ---- JPEG 2000 through OpenJPEG, read from memory ----------------------------------------
struct MemStream {
    const QByteArray *data;
    OPJ_OFF_T pos = 0;
};

OPJ_SIZE_T memRead(void *buffer, OPJ_SIZE_T n, void *user)
{
    auto *m = static_cast<MemStream *>(user);
    const OPJ_OFF_T left = m->data->size() - m->pos;
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T k = std::min<OPJ_SIZE_T>(n, OPJ_SIZE_T(left));
    std::memcpy(buffer, m->data->constData() + m->pos, k);
    m->pos += OPJ_OFF_T(k);
    return k;
}

OPJ_OFF_T memSkip(OPJ_OFF_T n, void *user)
{
    auto *m = static_cast<MemStream *>(user);
    const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(m->pos + n, 0, m->data->size());
    const OPJ_OFF_T moved = target - m->pos;
    m->pos = target;
    return moved;
}

OPJ_BOOL memSeek(OPJ_OFF_T n, void *user)
{
    auto *m = static_cast<MemStream *>(user);
    if (n < 0 || n > m->data->size())
        return OPJ_FALSE;
    m->pos = n;
    return OPJ_TRUE;
}

bool isJpeg2000(const QByteArray &d, OPJ_CODEC_FORMAT *codec)
{
    if (startsWith(d, 0, "\x00\x00\x00\x0CjP  \r\n\x87\n", 12)) {
        *codec = OPJ_CODEC_JP2;
        return true;
    }
    if (startsWith(d, 0, "\xFF\x4F\xFF\x51", 4)) {
        *codec = OPJ_CODEC_J2K;
        return true;
    }
    return false;
}

// ---- formats that Qt's image readers decode ------------------------------------------------

// Qt reader names of the formats accepted besides JPEG, PNG and JPEG 2000.
const char *qtReaderFor(const QString &format)
{
    static const struct { const char *name, *reader; } table[] = {
        {"BMP", "bmp"}, {"GIF", "gif"}, {"ICO", "ico"}, {"CUR", "cur"}, {"TIFF", "tiff"},
        {"WebP", "webp"}, {"TGA", "tga"}, {"WBMP", "wbmp"},
    };
    for (const auto &t : table)
        if (format == QLatin1String(t.name))
            return t.reader;
    return nullptr;
}

// Qt's readers of these formats decode the whole picture (none reads at a reduced scale):
// the picture must stay within the decoded-pixel limit.
QImage decodeWithQt(const QByteArray &data, const char *reader, bool *tooBig, QSize *full)
{
    QBuffer buf(const_cast<QByteArray *>(&data));
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, reader);
    r.setDecideFormatFromContent(false);
    const QSize s = r.size();
    if (s.isValid())
        *full = s;
    if (s.isValid() && (tooLarge(s) || tooLargeDecoded(s))) {
        *tooBig = true;
        return {};
    }
    QImage img;
    if (!r.read(&img))
        return {};
    return img;
}

// Reads a picture file within the file size limit; "" or why it cannot be read.
QString readFile(const QString &file, QByteArray *data)
{
    const QString fault = outside::readFile(file, kMaxFileBytes, data);
    if (fault.isEmpty())
        return {};
    if (!QFileInfo(file).isFile())
        return cannotOpenText(file);
    return QStringLiteral("不能读取图片文件“%1”：%2。").arg(QFileInfo(file).fileName(), fault);
}

} // namespace

// Decodes a JPEG 2000 picture at the lowest resolution level that still covers what `need`
// asks for (each level halves both sides). Run by the reader process only (picturereader.h).
QImage decodeJpeg2000Here(const QByteArray &data, const SizeNeed &need, bool *tooBig, QSize *full)
{
    OPJ_CODEC_FORMAT format;
    if (!isJpeg2000(data, &format))
        return {};
    MemStream ms{&data};
    opj_stream_t *stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &ms, nullptr);
    opj_stream_set_user_data_length(stream, OPJ_UINT64(data.size()));
    opj_stream_set_read_function(stream, memRead);
    opj_stream_set_skip_function(stream, memSkip);
    opj_stream_set_seek_function(stream, memSeek);
    opj_codec_t *codec = opj_create_decompress(format);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_image_t *img = nullptr;
    QImage out;
    bool headerOk = opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &img) && img
                    && img->numcomps >= 1;
    if (headerOk) {
        const QSize whole(int(std::min<OPJ_UINT32>(img->x1 - img->x0, INT_MAX)), int(std::min<OPJ_UINT32>(img->y1 - img->y0, INT_MAX)));
        *full = whole;
        int levels = 0;
        for (int d = reduction(whole, needed(need, whole), 32); d > 1; d /= 2)
            ++levels;
        // A level the picture does not have is refused by the library: take the next one up.
        while (levels > 0 && !opj_set_decoded_resolution_factor(codec, OPJ_UINT32(levels)))
            --levels;
        const QSize reduced((whole.width() + (1 << levels) - 1) >> levels, (whole.height() + (1 << levels) - 1) >> levels);
        if (tooLarge(whole) || tooLargeDecoded(reduced)) {
            *tooBig = true;
            headerOk = false;
        }
    }
    if (headerOk && opj_decode(codec, stream, img) && opj_end_decompress(codec, stream)) {
        const opj_image_comp_t *c = img->comps;
        const int w = int(c[0].w), h = int(c[0].h);
        const bool colour = img->numcomps >= 3 && c[1].w == c[0].w && c[2].w == c[0].w
                            && c[1].h == c[0].h && c[2].h == c[0].h;
        out = QImage(w, h, QImage::Format_RGB888);
        auto sample = [&](int comp, qsizetype i) {
            const opj_image_comp_t &k = c[comp];
            int v = k.data[i] + (k.sgnd ? 1 << (k.prec - 1) : 0);
            if (k.prec > 8)
                v >>= (k.prec - 8);
            else if (k.prec < 8)
                v <<= (8 - k.prec);
            return uchar(std::clamp(v, 0, 255));
        };
        for (int y = 0; y < h && !out.isNull(); ++y) {
            uchar *line = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const qsizetype i = qsizetype(y) * w + x;
                line[3 * x] = sample(0, i);
                line[3 * x + 1] = sample(colour ? 1 : 0, i);
                line[3 * x + 2] = sample(colour ? 2 : 0, i);
            }
        }
    }
    if (img)
        opj_image_destroy(img);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return out;
}

// ---- sizes ----------------------------------------------------------------------------------

QSize thumbnailSize(QSize p)
{
    if (p.width() <= 0 || p.height() <= 0)
        return {};
    if (p.width() > p.height())
        return {kThumbnailSide, std::max(1, roundHalfEven(static_cast<long double>(p.height()) * kThumbnailSide / p.width()))};
    return {std::max(1, roundHalfEven(static_cast<long double>(p.width()) * kThumbnailSide / p.height())), kThumbnailSide};
}

QSize fittedSize(QSize p, QSize box)
{
    const qint64 w = p.width(), h = p.height(), bw = box.width(), bh = box.height();
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0 || (w <= bw && h <= bh))
        return p;
    // The smaller of W/w and H/h decides: W/w ≤ H/h exactly when W·h ≤ H·w.
    if (bw * h <= bh * w)
        return {int(bw), std::max(1, roundHalfEven(static_cast<long double>(h) * bw / w))};
    return {std::max(1, roundHalfEven(static_cast<long double>(w) * bh / h)), int(bh)};
}

// ---- formats --------------------------------------------------------------------------------

Format sniffFormat(const QByteArray &d)
{
    auto yes = [](const char *n) { return Format{QString::fromUtf8(n), true}; };
    auto no = [](const char *n) { return Format{QString::fromUtf8(n), false}; };
    OPJ_CODEC_FORMAT codec;
    if (startsWith(d, 0, "\xFF\xD8\xFF", 3))
        return yes("JPEG");
    if (startsWith(d, 0, "\x89PNG\r\n\x1A\n", 8))
        return yes("PNG");
    if (isJpeg2000(d, &codec))
        return yes("JPEG 2000");
    if (startsWith(d, 0, "GIF87a", 6) || startsWith(d, 0, "GIF89a", 6))
        return yes("GIF");
    if (startsWith(d, 0, "BM", 2) && d.size() >= 26)
        return yes("BMP");
    if (startsWith(d, 0, "\x00\x00\x01\x00", 4) && d.size() >= 22)
        return yes("ICO");
    if (startsWith(d, 0, "\x00\x00\x02\x00", 4) && d.size() >= 22)
        return yes("CUR");
    // Camera raw files that are laid out as TIFF carry their own mark.
    if (startsWith(d, 0, "II*\0", 4) && startsWith(d, 8, "CR", 2))
        return no("相机原始格式 (CR2)");
    if (startsWith(d, 0, "IIRO", 4) || startsWith(d, 0, "IIU\0", 4))
        return no("相机原始格式 (ORF/RW2)");
    if (startsWith(d, 0, "II*\0", 4) || startsWith(d, 0, "MM\0*", 4))
        return yes("TIFF");
    if (startsWith(d, 6, "HEAPCCDR", 8))
        return no("相机原始格式 (CRW)");
    if (startsWith(d, 0, "FUJIFILMCCD-RAW", 15))
        return no("相机原始格式 (RAF)");
    if (startsWith(d, 128, "DICM", 4))
        return no("DICOM");
    if (startsWith(d, 0, "8BPS", 4))
        return no("Photoshop 分层图像 (PSD)");
    if (startsWith(d, 0, "\xD7\xCD\xC6\x9A", 4) || startsWith(d, 0, "\x01\x00\x09\x00\x00\x03", 6)
        || startsWith(d, 0, "\x02\x00\x09\x00\x00\x03", 6))
        return no("Windows 图元文件 (WMF)");
    if (startsWith(d, 0, "\x01\x00\x00\x00", 4) && startsWith(d, 40, " EMF", 4))
        return no("增强型图元文件 (EMF)");
    if (startsWith(d, 0, "RIFF", 4) && startsWith(d, 8, "WEBP", 4))
        return yes("WebP");
    if (startsWith(d, 0, "RIFF", 4) && startsWith(d, 8, "AVI ", 4))
        return no("AVI 视频");
    if (startsWith(d, 0, "\x00\x00\x01\xBA", 4) || startsWith(d, 0, "\x00\x00\x01\xB3", 4))
        return no("MPEG 视频");
    if (startsWith(d, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8))
        return no("Windows Media 视频 (WMV)");
    if (startsWith(d, 4, "ftypheic", 8) || startsWith(d, 4, "ftypheix", 8) || startsWith(d, 4, "ftypmif1", 8))
        return no("HEIF");
    if (startsWith(d, 4, "ftyp", 4))
        return no("MP4/MOV 视频");
    if (d.size() >= 128 && uchar(d[0]) == 0x0A && uchar(d[1]) <= 5 && uchar(d[2]) == 1)
        return no("PCX");
    if (startsWith(d, 0, "\xB1\x68\xDE\x3A", 4))
        return no("DCX");
    if (startsWith(d, 0, "%PDF", 4))
        return no("PDF 文档");
    if (startsWith(d, 0, "PK\x03\x04", 4))
        return no("ZIP 压缩文件");
    if (startsWith(d, 0, "Rar!", 4))
        return no("RAR 压缩文件");
    // Formats without a reliable mark: let Qt's readers look at the content.
    QBuffer buf(const_cast<QByteArray *>(&d));
    buf.open(QIODevice::ReadOnly);
    const QByteArray qt = QImageReader::imageFormat(&buf).toLower();
    if (qt == "tga")
        return yes("TGA");
    if (qt == "wbmp")
        return yes("WBMP");
    if (qt == "svg" || qt == "svgz")
        return no("SVG 矢量图");
    return {};
}

QString unsupportedFormatText(const QString &format)
{
    return QStringLiteral("不能读取%1格式的文件。请先把它转换为JPEG、PNG、BMP、GIF、ICO、TIFF或JPEG 2000图片。")
        .arg(format);
}

QString unknownFormatText(const QString &fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("文件的内容不是可识别的图片格式，不能读取。");
    return QStringLiteral("文件“%1”的内容不是可识别的图片格式，不能读取。").arg(QFileInfo(fileName).fileName());
}

QString damagedPictureText(const QString &format)
{
    return QStringLiteral("%1图片已损坏或不完整，不能读取。").arg(format);
}

QString unreadablePictureText(const QString &fileName, const QString &reason)
{
    const QString name = QFileInfo(fileName).fileName();
    return QStringLiteral("图片文件%1无法读取（%2）。")
        .arg(name.isEmpty() ? QString() : QStringLiteral("“%1”").arg(name), reason);
}

QString cannotOpenText(const QString &fileName)
{
    return QStringLiteral("不能打开文件“%1”。").arg(fileName);
}

QString tooLargeText(QSize size, const QString &fileName)
{
    const QString what = fileName.isEmpty() ? QStringLiteral("图片") : QStringLiteral("图片“%1”").arg(QFileInfo(fileName).fileName());
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("%1太大，不能读取。").arg(what);
    const qint64 pixels = qint64(size.width()) * size.height();
    // The limit that the picture passes: the one of every picture, or the one of a copy kept whole.
    const qint64 limit = pixels > kMaxPixels ? kMaxPixels : kMaxDecodedPixels;
    return QStringLiteral("%1太大（%2 × %3 像素，超过 %4 万像素的上限），不能读取。")
        .arg(what)
        .arg(size.width())
        .arg(size.height())
        .arg(limit / 10000);
}

// ---- decoding -------------------------------------------------------------------------------

namespace {
// The decoded picture as the stored forms are made from it: in the 32-bit layout that
// scaling and the JPEG encoder work on (converted once here, not once per stored form),
// and, where a reader had to decode the whole picture (TIFF, BMP, interlaced PNG …),
// brought down once to the smallest size that still covers `need` on both sides, so that
// each stored form is scaled from that reduced copy.
QImage workingCopy(QImage image, QSize need)
{
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    if (!need.isValid() || need.isEmpty() || image.width() < 2 * need.width() || image.height() < 2 * need.height())
        return image;
    // The side that needs the larger share sets the scale; the other is rounded up.
    const qint64 w = image.width(), h = image.height();
    const QSize reduced = qint64(need.width()) * h >= qint64(need.height()) * w
        ? QSize(need.width(), int((h * need.width() + w - 1) / w))
        : QSize(int((w * need.height() + h - 1) / h), need.height());
    return image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

Decoded decodeFor(const QByteArray &data, const SizeNeed &need, const QString &fileName)
{
    Decoded r;
    const Format f = sniffFormat(data);
    r.format = f.name;
    if (f.name.isEmpty()) {
        r.error = unknownFormatText(fileName);
        return r;
    }
    if (!f.readable) {
        r.error = unsupportedFormatText(f.name);
        return r;
    }
    bool tooBig = false;
    OPJ_CODEC_FORMAT codec;
    QString readerFault;
    if (f.name == QLatin1String("JPEG"))
        r.image = decodeJpeg(data, need, nullptr, &tooBig, &r.fullSize);
    else if (f.name == QLatin1String("PNG"))
        r.image = decodePng(data, need, &tooBig, &r.fullSize);
    else if (isJpeg2000(data, &codec))
        r.image = decodeJpeg2000Isolated(data, need, &tooBig, &r.fullSize, &readerFault);
    else if (const char *reader = qtReaderFor(f.name))
        r.image = decodeWithQt(data, reader, &tooBig, &r.fullSize);
    if (r.image.isNull()) {
        // A JPEG 2000 that its reader could not decode names the file whatever went wrong.
        if (tooBig)
            r.error = tooLargeText(r.fullSize, fileName);
        else if (f.name == QLatin1String("JPEG 2000"))
            r.error = unreadablePictureText(fileName, readerFault.isEmpty() ? QStringLiteral("图片已损坏或不完整") : readerFault);
        else
            r.error = damagedPictureText(f.name);
        r.fullSize = {};
        return r;
    }
    if (!r.fullSize.isValid())
        r.fullSize = r.image.size();
    r.image = workingCopy(std::move(r.image), needed(need, r.fullSize));
    return r;
}

Decoded decodePicture(const QByteArray &data, const QString &fileName, QSize atLeast)
{
    return decodeFor(data, [atLeast](QSize) { return atLeast; }, fileName);
}

namespace {
// The result of `work` on a file's bytes, or a result whose error says why the file cannot
// be read (missing, no regular file, larger than a picture file may be).
template <class Result, class Work>
Result fromFile(const QString &file, Work work)
{
    QByteArray data;
    if (const QString fault = readFile(file, &data); !fault.isEmpty()) {
        Result r;
        r.error = fault;
        return r;
    }
    return work(data);
}
} // namespace

Decoded decodeFile(const QString &file, QSize atLeast)
{
    return fromFile<Decoded>(file, [&](const QByteArray &data) { return decodePicture(data, file, atLeast); });
}

QImage decode(const QByteArray &data) { return decodePicture(data).image; }

bool isJpeg(const QByteArray &data)
{
    return data.size() >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8;
}

std::optional<QSize> jpegSize(const QByteArray &jpeg)
{
    if (!isJpeg(jpeg))
        return std::nullopt;
    QSize s;
    decodeJpeg(jpeg, {}, &s);
    if (!s.isValid() || s.isEmpty())
        return std::nullopt;
    return s;
}

// ---- encoding -------------------------------------------------------------------------------

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    // 32-bit pixels straight into libjpeg-turbo; transparent pixels are laid on white, as a
    // JPEG has no transparency.
    QImage rgb;
    if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    } else {
        rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    }
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    cinfo.in_color_space = JCS_EXT_BGRX;
#else
    cinfo.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto *row = const_cast<unsigned char *>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

QByteArray scaledJpeg(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    if (image.size() == size)
        return encodeJpeg(image);
    return encodeJpeg(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(rgba.width());
    img.height = png_uint_32(rgba.height());
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    const png_int_32 stride = png_int_32(rgba.bytesPerLine());
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgba.constBits(), stride, nullptr))
        return {};
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.constBits(), stride, nullptr))
        return {};
    out.resize(qsizetype(size));
    return out;
}

QByteArray fittedJpeg(const QImage &image, QSize box) { return scaledJpeg(image, fittedSize(image.size(), box)); }

QByteArray thumbnailJpeg(const QImage &image) { return scaledJpeg(image, thumbnailSize(image.size())); }

namespace {
std::optional<QByteArray> nonEmpty(QByteArray b)
{
    if (b.isEmpty())
        return std::nullopt;
    return b;
}

// A stored form of picture bytes: `target` gives its size from the picture's full size. The
// picture is decoded at the smallest scale that still covers that size; the size itself
// always comes from the full picture, so a reduced decode never changes the result's size.
std::optional<QByteArray> storedForm(const QByteArray &data, const SizeNeed &target)
{
    const Decoded d = decodeFor(data, target);
    if (!d.ok())
        return std::nullopt;
    return nonEmpty(scaledJpeg(d.image, target(d.fullSize)));
}
} // namespace

std::optional<QByteArray> resized(const QByteArray &data, QSize size)
{
    return storedForm(data, [size](QSize) { return size; });
}

std::optional<QByteArray> fitted(const QByteArray &data, QSize box)
{
    return storedForm(data, [box](QSize s) { return fittedSize(s, box); });
}

std::optional<QByteArray> thumbnail(const QByteArray &data)
{
    return storedForm(data, [](QSize s) { return thumbnailSize(s); });
}

std::optional<QByteArray> asStoredJpeg(const QByteArray &data)
{
    // A JPEG is kept as it is: decoded at its smallest scale only to know that it reads.
    const bool jpeg = sniffFormat(data).name == QLatin1String("JPEG");
    const Decoded d = decodeFor(data, [jpeg](QSize) { return jpeg ? QSize(1, 1) : QSize(); });
    if (!d.ok())
        return std::nullopt;
    if (jpeg)
        return data;
    return nonEmpty(encodeJpeg(d.image));
}

// ---- files ----------------------------------------------------------------------------------

bool fitPictureToFile(const QString &source, const QString &destination, QSize box)
{
    QByteArray data;
    if (!readFile(source, &data).isEmpty())
        return false;
    const auto jpeg = fitted(data, box);
    if (!jpeg)
        return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly) || out.write(*jpeg) != jpeg->size())
        return false;
    return out.commit();
}

PhotoAndThumbnail photoAndThumbnail(const QString &file)
{
    PhotoAndThumbnail r;
    QByteArray data;
    const QString unread = readFile(file, &data);
    // The full picture is kept: a JPEG as it is (decoded only at the thumbnail's scale), any
    // other format decoded whole and stored as our JPEG.
    const bool jpeg = sniffFormat(data).name == QLatin1String("JPEG");
    const Decoded d = unread.isEmpty()
        ? decodeFor(data, [jpeg](QSize full) { return jpeg ? thumbnailSize(full) : QSize(); }, file)
        : Decoded{};
    if (d.ok()) {
        r.smallphoto = scaledJpeg(d.image, thumbnailSize(d.fullSize));
        r.photo = jpeg ? data : encodeJpeg(d.image);
    }
    if (r.photo.isEmpty() || r.smallphoto.isEmpty()) {
        r = {};
        r.error = thumbnailErrorText();
        r.reason = unread.isEmpty() ? d.error : unread;
    }
    return r;
}

FittedPicture fittedPicture(const QString &file, QSize box)
{
    FittedPicture r;
    const Decoded d = fromFile<Decoded>(file, [&](const QByteArray &data) {
        return decodeFor(data, [box](QSize full) { return fittedSize(full, box); }, file);
    });
    r.picture = d.ok() ? scaledJpeg(d.image, fittedSize(d.fullSize, box)) : QByteArray();
    if (r.picture.isEmpty()) {
        r.error = fitErrorText();
        r.reason = d.error;
    }
    return r;
}

MainPicture mainPicture(const QByteArray &data, QSize box, const QString &fileName)
{
    MainPicture r;
    // Decoded once, at the smallest scale that still covers both stored forms; each is scaled
    // once from that copy, to its size from the full picture.
    const Decoded d = decodeFor(
        data, [box](QSize full) { return fittedSize(full, box).expandedTo(thumbnailSize(full)); }, fileName);
    if (!d.ok()) {
        r.error = d.error;
        return r;
    }
    r.photo = scaledJpeg(d.image, fittedSize(d.fullSize, box));
    r.smallphoto = scaledJpeg(d.image, thumbnailSize(d.fullSize));
    if (r.photo.isEmpty() || r.smallphoto.isEmpty()) {
        r = {};
        r.error = damagedPictureText(d.format);
    }
    return r;
}

MainPicture mainPictureFile(const QString &file, QSize box)
{
    return fromFile<MainPicture>(file, [&](const QByteArray &data) { return mainPicture(data, box, file); });
}

QString workFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvalis-XXXXXX"));
    return dir.isValid() ? dir.path() : QString();
}

} // namespace kv::picture
