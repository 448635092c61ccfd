/*
 * Produces picture bytes in memory for the tests. Two functions draw the source pictures, and the
 * encoders turn a QImage into a complete file image, which writeFile can put on disk. Qt's writers
 * serve the common formats; GIF and TIFF are assembled byte by byte, and JPEG 2000 goes through
 * OpenJPEG with callbacks that write to a growing buffer. The hand-written encoders first convert
 * the picture to a fixed pixel layout, because they then copy raw scan lines.
 */
#include "support/picturefiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

#include <cstring>
#include <openjpeg.h>

namespace kvtest {

QImage testPicture(int w, int h, bool alpha)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The shade runs from 0 to 31 along the diagonals; halved, it keeps the strong channel
            // between 220 and 235, so red and blue stay far apart even after lossy compression.
            const int shade = (x + y) % 32;
            QColor c = x < w / 2 ? QColor(220 + shade / 2, 20, 20) : QColor(20, 20, 220 + shade / 2);
            if (alpha && x < w / 2 && y < h / 2)
                c = QColor(0, 0, 0, 0);
            img.setPixelColor(x, y, c);
        }
    return img;
}

QImage plainPicture(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

QByteArray qtEncoded(const QImage &img, const char *format, bool progressive)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setProgressiveScanWrite(progressive);
    // For TIFF, 0 asks Qt's writer for uncompressed data; the deflate variant comes from
    // deflateTiff.
    if (qstrcmp(format, "tiff") == 0)
        w.setCompression(0);
    // A failed write only warns, so the caller receives whatever reached the buffer, possibly
    // nothing.
    if (!w.write(img))
        qWarning("cannot write %s: %s", format, qPrintable(w.errorString()));
    return out;
}

// ---- GIF ------------------------------------------------------------------------------------

namespace {
// Packs codes with the lowest bit first, as GIF requires. Between calls `acc` holds fewer than 8
// pending bits. For example, put(256, 9) emits 0x00 and keeps one bit set; a following put(5, 9)
// makes 0x0B, emits it and keeps two zero bits.
struct BitWriter {
    QByteArray bytes;
    quint32 acc = 0;
    int bits = 0;
    void put(int code, int width)
    {
        // The code must fit in `width` bits, or its excess would mix into the next code.
        acc |= quint32(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    // Pads the last partial byte with zero bits; without this call up to 7 bits of the end code
    // would be lost.
    void flush()
    {
        if (bits > 0)
            bytes.append(char(acc & 0xFF));
        acc = 0;
        bits = 0;
    }
};

void le16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
} // namespace

QByteArray gifEncoded(const QImage &src)
{
    const QImage img = src.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray g("GIF89a");
    le16(g, img.width());
    le16(g, img.height());
    g.append(char(0xF7)); // global colour table of 256 entries
    g.append(char(0));
    g.append(char(0));
    const QList<QRgb> table = img.colorTable();
    // The header announces 256 colours, so a shorter table is filled up with black; otherwise the
    // decoder would read the image block as colours.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        g.append(char(qRed(c)));
        g.append(char(qGreen(c)));
        g.append(char(qBlue(c)));
    }
    g.append(char(0x2C));
    le16(g, 0);
    le16(g, 0);
    le16(g, img.width());
    le16(g, img.height());
    g.append(char(0));
    g.append(char(8)); // minimum code size
    BitWriter w;
    const int clear = 256, end = 257;
    int sinceClear = 0;
    w.put(clear, 9);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The first code after a clear adds no table entry, so 250 codes add 249, taking
            // entries 258 to 506. A decoder goes to 10 bits only once entry 511 is filled, so 9
            // stays right throughout.
            if (sinceClear == 250) { // before the decoder's table would widen the codes
                w.put(clear, 9);
                sinceClear = 0;
            }
            // Palette indexes 0 to 255 are themselves valid LZW codes, so each pixel goes out as a
            // literal.
            w.put(img.constScanLine(y)[x], 9);
            ++sinceClear;
        }
    w.put(end, 9);
    w.flush();
    // A block's length is a single byte, hence the limit of 255: 600 bytes become blocks of 255,
    // 255 and 90. The zero length after the loop ends the data.
    for (qsizetype i = 0; i < w.bytes.size(); i += 255) {
        const QByteArray block = w.bytes.mid(i, 255);
        g.append(char(block.size()));
        g.append(block);
    }
    g.append(char(0));
    g.append(char(0x3B));
    return g;
}

// ---- TIFF with deflate ------------------------------------------------------------------------

QByteArray deflateTiff(const QImage &src)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB888);
    QByteArray raw;
    // Scan lines are padded to 4 bytes, so only width * 3 bytes are taken: 15 of the 16 for a
    // width of 5.
    for (int y = 0; y < img.height(); ++y)
        raw.append(reinterpret_cast<const char *>(img.constScanLine(y)), img.width() * 3);
    const QByteArray strip = qCompress(raw).mid(4); // the zlib stream without Qt's length
    QByteArray t("II*\0", 4);
    auto u32 = [&t](quint32 v) { char b[4]; qToLittleEndian(v, b); t.append(b, 4); };
    auto u16 = [&t](quint16 v) { char b[2]; qToLittleEndian(v, b); t.append(b, 2); };
    u32(8);
    const int entries = 10;
    // Offsets are worked out before anything is written: 8 header bytes, a 2-byte count, 120 bytes
    // of entries and a 4-byte link put the bit depths at 134, and their 6 bytes put the strip at
    // 140. `entries` must match the number of entry() calls below.
    const quint32 bitsAt = 8 + 2 + entries * 12 + 4, stripAt = bitsAt + 6;
    u16(entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        // A single 16-bit value sits in the first half of the 4-byte field. Three of them do not
        // fit, so the bit depth entry carries an offset instead.
        if (type == 3 && count == 1) {
            u16(quint16(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    // TIFF wants the entries in ascending tag order.
    entry(256, 4, 1, quint32(img.width()));
    entry(257, 4, 1, quint32(img.height()));
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 8); // deflate
    entry(262, 3, 1, 2); // RGB
    entry(273, 4, 1, stripAt);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, quint32(img.height()));
    entry(279, 4, 1, quint32(strip.size()));
    entry(284, 3, 1, 1);
    // A zero link says that no further directory follows; the three bit depths come next, at
    // `bitsAt`.
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    t.append(strip);
    return t;
}

// ---- JPEG 2000 ----------------------------------------------------------------------------------

namespace {
// The position is kept apart from the size because the JP2 writer goes back to fill in box lengths
// once they are known.
struct OutStream {
    QByteArray data;
    qint64 pos = 0;
};
OPJ_SIZE_T outWrite(void *buffer, OPJ_SIZE_T n, void *user)
{
    auto *s = static_cast<OutStream *>(user);
    // The buffer grows only when the write passes its end, so a write after a seek back replaces
    // bytes and keeps what follows.
    if (s->data.size() < s->pos + qint64(n))
        s->data.resize(s->pos + qint64(n));
    std::memcpy(s->data.data() + s->pos, buffer, n);
    s->pos += qint64(n);
    return n;
}
OPJ_OFF_T outSkip(OPJ_OFF_T n, void *user)
{
    auto *s = static_cast<OutStream *>(user);
    s->pos += n;
    if (s->data.size() < s->pos)
        s->data.resize(s->pos);
    return n;
}
OPJ_BOOL outSeek(OPJ_OFF_T n, void *user)
{
    auto *s = static_cast<OutStream *>(user);
    s->pos = n;
    if (s->data.size() < s->pos)
        s->data.resize(s->pos);
    return OPJ_TRUE;
}
} // namespace

QByteArray jp2Encoded(const QImage &src)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB888);
    const int w = img.width(), h = img.height();
    opj_image_cmptparm_t parms[3];
    std::memset(parms, 0, sizeof parms);
    for (auto &p : parms) {
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(w);
        p.h = OPJ_UINT32(h);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t *image = opj_image_create(3, parms, OPJ_CLRSPC_SRGB);
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(w);
    image->y1 = OPJ_UINT32(h);
    // OpenJPEG keeps one plane per component, so the interleaved RGB bytes are split up.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                image->comps[c].data[y * w + x] = img.constScanLine(y)[3 * x + c];
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0; // lossless
    params.cp_disto_alloc = 1;
    opj_codec_t *codec = opj_create_compress(OPJ_CODEC_JP2);
    OutStream out;
    // OPJ_FALSE makes this an output stream.
    opj_stream_t *stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // `out` lives on the stack, so no free function is given for it.
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, outWrite);
    opj_stream_set_skip_function(stream, outSkip);
    opj_stream_set_seek_function(stream, outSeek);
    // The steps must run in this order, and the first failure skips the rest. The three objects
    // are released either way, and a failure returns an empty array.
    const bool ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream)
                    && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? out.data : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace kvtest
