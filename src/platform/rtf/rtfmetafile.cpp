/*
 * Digs a bitmap out of a bare DIB, a WMF or an EMF and sets a 14-byte BMP file header before it.
 * The two metafile walkers step from record to record by the length each record states and stop at
 * the first drawing record whose bitmap header is accepted. infoSize checks that header and tells
 * where the pixels begin; bmpFile joins the parts. An empty result means that no usable bitmap was
 * found.
 */
#include "platform/rtf/rtfmetafile.h"

#include <QtEndian>

namespace kv::rtf::detail {

namespace {

constexpr qint64 kMaxSide = 16384;

// Little-endian fields, 0 past the end (callers check sizes first).
quint32 u32(const QByteArray &b, qint64 at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}
quint16 u16(const QByteArray &b, qint64 at)
{
    return at >= 0 && at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

// Bytes of the header and colour table of a DIB; 0 when the header is no bitmap header.
qint64 infoSize(const QByteArray &dib)
{
    const qint64 header = u32(dib, 0);
    qint64 colours = 0;
    int bits;
    if (header == 12) {
        bits = u16(dib, 10);
        // The old core header has three bytes per colour, so 8 bits give 12 + 256 * 3 = 780 bytes
        // before the pixels.
        if (bits <= 8)
            colours = (qint64(1) << bits) * 3;
        if (u16(dib, 4) == 0 || u16(dib, 6) == 0)
            return 0;
    } else if (header >= 40 && header <= 124) {
        const qint64 w = qint32(u32(dib, 4)), h = qint32(u32(dib, 8));
        // A negative height is valid: it marks rows stored from the top down.
        if (w <= 0 || w > kMaxSide || h == 0 || h > kMaxSide || h < -kMaxSide)
            return 0;
        bits = u16(dib, 14);
        const quint32 compression = u32(dib, 16);
        const quint32 used = u32(dib, 32);
        if (used > 65536)
            return 0;
        // A stated colour count wins over the one the depth implies. With 8 bits and no count it
        // is 40 + 256 * 4 = 1064 bytes.
        colours = used ? qint64(used) * 4 : (bits <= 8 ? (qint64(1) << bits) * 4 : 0);
        if (header == 40 && compression == 3)
            colours += 12; // the three colour masks
        else if (header == 40 && compression == 6)
            colours += 16;
    } else {
        return 0;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    return header + colours;
}

QByteArray bmpFile(const QByteArray &info, const QByteArray &pixels)
{
    QByteArray out(14, 0);
    out[0] = 'B';
    out[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + info.size() + pixels.size()), out.data() + 2);
    qToLittleEndian<quint32>(quint32(14 + info.size()), out.data() + 10);
    out += info;
    out += pixels;
    return out;
}

} // namespace

QByteArray bmpFromDib(const QByteArray &dib)
{
    const qint64 info = infoSize(dib);
    // Equality also fails, as it would leave no pixel bytes.
    if (info <= 0 || info >= dib.size())
        return {};
    return bmpFile(dib.left(info), dib.mid(info));
}

QByteArray bmpFromWmf(const QByteArray &wmf)
{
    qint64 pos = 0;
    if (u32(wmf, 0) == 0x9AC6CDD7u)
        pos = 22; // placeable header
    const qint64 headerWords = u16(wmf, pos + 2);
    if (headerWords < 9)
        return {};
    pos += headerWords * 2;
    while (pos + 6 <= wmf.size()) {
        // WMF record sizes count 16-bit words. A size under the 6 bytes of the record header is
        // refused, as a size of 0 would keep the loop in place.
        const qint64 size = qint64(u32(wmf, pos)) * 2;
        const quint16 function = u16(wmf, pos + 4);
        if (size < 6 || pos + size > wmf.size())
            return {};
        qint64 dib = 0;
        switch (function) {
        case 0x0F43: dib = 28; break;                     // META_STRETCHDIB
        case 0x0940: dib = 22; break;                     // META_DIBBITBLT
        case 0x0D33: dib = 24; break;                     // META_SETDIBTODEV
        case 0x0B41:                                      // META_DIBSTRETCHBLT
            // The high byte is 11 here, so a record of 14 words is the one without a bitmap.
            if (size / 2 != (function >> 8) + 3)          // the form that carries a bitmap
                dib = 26;
            break;
        case 0x0000: return {};                           // META_EOF
        default: break;
        }
        if (dib > 0 && dib < size) {
            // A bitmap that is refused does not end the search; the next records are still looked
            // at.
            const QByteArray bmp = bmpFromDib(wmf.mid(pos + dib, size - dib));
            if (!bmp.isEmpty())
                return bmp;
        }
        pos += size;
    }
    return {};
}

QByteArray bmpFromEmf(const QByteArray &emf)
{
    if (u32(emf, 0) != 1)
        return {}; // no EMR_HEADER
    qint64 pos = 0;
    while (pos + 8 <= emf.size()) {
        const quint32 type = u32(emf, pos);
        const qint64 size = u32(emf, pos + 4);
        if (size < 8 || pos + size > emf.size())
            return {};
        qint64 fields = 0; // where offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc start
        switch (type) {
        case 76:  // EMR_BITBLT
        case 77:  // EMR_STRETCHBLT
            fields = 84;
            break;
        case 80:  // EMR_SETDIBITSTODEVICE
        case 81:  // EMR_STRETCHDIBITS
            fields = 48;
            break;
        case 14: return {}; // EMR_EOF
        default: break;
        }
        if (fields > 0 && fields + 16 <= size) {
            const qint64 offBmi = u32(emf, pos + fields), cbBmi = u32(emf, pos + fields + 4);
            const qint64 offBits = u32(emf, pos + fields + 8), cbBits = u32(emf, pos + fields + 12);
            // The offsets count from the start of the record. Their sums are formed in 64 bits, so
            // two large 32-bit fields cannot wrap round and pass the test.
            if (cbBmi > 0 && cbBits > 0 && offBmi + cbBmi <= size && offBits + cbBits <= size) {
                const QByteArray info = emf.mid(pos + offBmi, cbBmi);
                const qint64 need = infoSize(info);
                // Header and pixels may lie apart in the record, so each is cut out by its own
                // offset before they are joined.
                if (need > 0 && need <= info.size())
                    return bmpFile(info, emf.mid(pos + offBits, cbBits));
            }
        }
        pos += size;
    }
    return {};
}

} // namespace kv::rtf::detail
