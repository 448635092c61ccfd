#include "platform/picture/picture.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>

namespace kv::picture {

namespace {

int roundHalfEven(long double x) { return int(std::nearbyint(x)); }

// libjpeg reports fatal errors through error_exit; jump back instead of exiting.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1);
}

void jpegSilent(j_common_ptr, int) {}

QImage decodeJpeg(const QByteArray &data, QSize *sizeOnly)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilent;
    // Everything with a destructor lives before setjmp, so a jump back leaves nothing behind.
    QImage out;
    std::vector<unsigned char> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (sizeOnly)
            *sizeOnly = QSize();
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    if (sizeOnly) {
        *sizeOnly = QSize(int(cinfo.image_width), int(cinfo.image_height));
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out = QImage(int(cinfo.output_width), int(cinfo.output_height),
                 cmyk ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    row.resize(size_t(cinfo.output_width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        unsigned char *p = row.data();
        jpeg_read_scanlines(&cinfo, &p, 1);
        if (!cmyk) {
            std::memcpy(out.scanLine(y), row.data(), row.size());
            continue;
        }
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
            // Adobe writes inverted CMYK: each value is already 255 − ink.
            const unsigned char *c = row.data() + 4 * x;
            dst[x] = qRgb(c[0] * c[3] / 255, c[1] * c[3] / 255, c[2] * c[3] / 255);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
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
    static const char jp2[] = "\x00\x00\x00\x0CjP  \r\n\x87\n";
    if (d.size() >= 12 && std::memcmp(d.constData(), jp2, 12) == 0) {
        *codec = OPJ_CODEC_JP2;
        return true;
    }
    if (d.size() >= 4 && uchar(d[0]) == 0xFF && uchar(d[1]) == 0x4F && uchar(d[2]) == 0xFF
        && uchar(d[3]) == 0x51) {
        *codec = OPJ_CODEC_J2K;
        return true;
    }
    return false;
}

QImage decodeJpeg2000(const QByteArray &data, OPJ_CODEC_FORMAT format)
{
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
    if (opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &img)
        && opj_decode(codec, stream, img) && opj_end_decompress(codec, stream) && img->numcomps >= 1) {
        const opj_image_comp_t *c = img->comps;
        const int w = int(c[0].w), h = int(c[0].h);
        const bool colour = img->numcomps >= 3 && c[1].w == c[0].w && c[2].w == c[0].w
                            && c[1].h == c[0].h && c[2].h == c[0].h;
        out = QImage(w, h, QImage::Format_RGB888);
        auto sample = [&](int comp, int i) {
            const opj_image_comp_t &k = c[comp];
            int v = k.data[i] + (k.sgnd ? 1 << (k.prec - 1) : 0);
            if (k.prec > 8)
                v >>= (k.prec - 8);
            else if (k.prec < 8)
                v <<= (8 - k.prec);
            return uchar(std::clamp(v, 0, 255));
        };
        for (int y = 0; y < h; ++y) {
            uchar *line = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int i = y * w + x;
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

QByteArray readFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

QSize thumbnailSize(QSize p)
{
    if (p.width() <= 0 || p.height() <= 0)
        return {};
    if (p.width() > p.height())
        return {kThumbnailSide, roundHalfEven(static_cast<long double>(p.height()) * kThumbnailSide / p.width())};
    return {roundHalfEven(static_cast<long double>(p.width()) * kThumbnailSide / p.height()), kThumbnailSide};
}

QSize fittedSize(QSize p, QSize box)
{
    const int w = p.width(), h = p.height();
    if (w > h && w > box.width())
        return {box.width(), roundHalfEven(static_cast<long double>(h) * box.width() / w)};
    if (h > w && h > box.height())
        return {roundHalfEven(static_cast<long double>(w) * box.height() / h), box.height()};
    return p;
}

bool isJpeg(const QByteArray &data)
{
    return data.size() >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8;
}

std::optional<QSize> jpegSize(const QByteArray &jpeg)
{
    if (!isJpeg(jpeg))
        return std::nullopt;
    QSize s;
    decodeJpeg(jpeg, &s);
    if (!s.isValid() || s.isEmpty())
        return std::nullopt;
    return s;
}

QImage decode(const QByteArray &data)
{
    if (isJpeg(data))
        return decodeJpeg(data, nullptr);
    OPJ_CODEC_FORMAT codec;
    if (isJpeg2000(data, &codec))
        return decodeJpeg2000(data, codec);
    return QImage::fromData(data);
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    // Transparent pixels are laid on white, as a JPEG has no transparency.
    QImage rgb(image.size(), QImage::Format_RGB888);
    if (image.hasAlphaChannel()) {
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB888);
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
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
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

std::optional<QByteArray> resized(const QByteArray &data, QSize size)
{
    const QImage img = decode(data);
    if (img.isNull() || size.isEmpty())
        return std::nullopt;
    const QImage scaled = img.size() == size
                              ? img
                              : img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray jpeg = encodeJpeg(scaled);
    if (jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

std::optional<QByteArray> fitted(const QByteArray &data, QSize box)
{
    const QImage img = decode(data);
    if (img.isNull())
        return std::nullopt;
    return resized(data, fittedSize(img.size(), box));
}

std::optional<QByteArray> thumbnail(const QByteArray &data)
{
    const QImage img = decode(data);
    if (img.isNull())
        return std::nullopt;
    return resized(data, thumbnailSize(img.size()));
}

std::optional<QByteArray> asStoredJpeg(const QByteArray &data)
{
    if (jpegSize(data))
        return data;
    const QImage img = decode(data);
    if (img.isNull())
        return std::nullopt;
    QByteArray jpeg = encodeJpeg(img);
    if (jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

bool fitPictureToFile(const QString &source, const QString &destination, QSize box)
{
    const auto jpeg = fitted(readFile(source), box);
    if (!jpeg)
        return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly) || out.write(*jpeg) != jpeg->size())
        return false;
    return out.commit();
}

PhotoAndThumbnail photoAndThumbnail(const QString &file)
{
    const QByteArray data = readFile(file);
    PhotoAndThumbnail r;
    const auto small = thumbnail(data);
    const auto full = asStoredJpeg(data);
    if (!small || !full) {
        r.error = thumbnailErrorText();
        return r;
    }
    r.photo = *full;
    r.smallphoto = *small;
    return r;
}

FittedPicture fittedPicture(const QString &file, QSize box)
{
    FittedPicture r;
    const auto jpeg = fitted(readFile(file), box);
    if (!jpeg)
        r.error = fitErrorText();
    else
        r.picture = *jpeg;
    return r;
}

} // namespace kv::picture
