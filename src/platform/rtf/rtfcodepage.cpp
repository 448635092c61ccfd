/*
 * Translates RTF character sets to code pages, bytes of a code page to text, and text back to GBK
 * bytes. Decoding keeps one stateless decoder per code page in a map and falls back to Latin-1
 * where no decoder can be had. Encoding looks characters up in a table that is filled by running
 * the GBK decoder over its codes, so both directions rest on the same codec. fromGbk and toGbk
 * offer the two directions for GBK alone.
 */
#include "platform/rtf/rtfcodepage.h"

#include <vector>

namespace kv::rtf::detail {

int codepageOfCharset(int charset, int ansiCodepage)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return kSymbolCodepage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return ansiCodepage;
    }
}

namespace {

QByteArray codecName(int codepage)
{
    switch (codepage) {
    case 936: return "GBK";
    case 950: return "Big5";
    case 932: return "Shift_JIS";
    case 949: return "windows-949";
    case 437: return "IBM437";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    default:
        if (codepage == 874 || (codepage >= 1250 && codepage <= 1258))
            return "windows-" + QByteArray::number(codepage);
        return {};
    }
}

} // namespace

// The entry is stored even when no codec was found, so a failed lookup is not repeated; callers
// get nullptr for it. The returned pointer stays good while the map lives, as std::map does not
// move its nodes.
QStringDecoder *Decoders::decoder(int codepage)
{
    auto it = decoders_.find(codepage);
    if (it == decoders_.end()) {
        const QByteArray name = codecName(codepage);
        QStringDecoder d;
        if (!name.isEmpty())
            d = QStringDecoder(name.constData(), QStringDecoder::Flag::Stateless);
        it = decoders_.emplace(codepage, std::move(d)).first;
    }
    return it->second.isValid() ? &it->second : nullptr;
}

bool Decoders::supports(int codepage)
{
    return codepage == kSymbolCodepage || decoder(codepage) != nullptr;
}

QString Decoders::decode(int codepage, const QByteArray &bytes)
{
    if (codepage == kSymbolCodepage) {
        // The bullet of the Symbol font is the one glyph these texts use from such fonts.
        QString s = QString::fromLatin1(bytes);
        s.replace(QChar(0xB7), QChar(0x2022));
        return s;
    }
    if (QStringDecoder *d = decoder(codepage))
        return d->decode(bytes);
    return QString::fromLatin1(bytes);
}

quint16 gbkCode(char16_t c)
{
    // Built once from the decoding side: every code GBK has (one byte 0x80, two bytes with
    // lead 0x81-0xFE) is decoded on its own, and a character takes the first code that
    // decodes to exactly it. So a code is only ever written if it reads back as the
    // character it stands for.
    static const std::vector<quint16> table = [] {
        // One entry for each value a char16_t can have, so the lookup needs no range check.
        // Without a GBK codec the table stays zero and every character counts as having no code.
        std::vector<quint16> t(0x10000, 0);
        QStringDecoder dec("GBK", QStringDecoder::Flag::Stateless);
        if (!dec.isValid())
            return t;
        auto take = [&](const QByteArray &bytes, quint16 code) {
            const QString s = dec.decode(bytes);
            if (s.size() == 1 && s[0] != QChar::ReplacementCharacter && s[0].unicode() >= 0x80 && !t[s[0].unicode()])
                t[s[0].unicode()] = code;
        };
        take(QByteArray(1, char(0x80)), 0x80);
        QByteArray pair(2, 0);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                pair[0] = char(lead);
                pair[1] = char(trail);
                take(pair, quint16(lead << 8 | trail));
            }
        return t;
    }();
    return table[c];
}

} // namespace kv::rtf::detail

namespace kv::rtf {

QString fromGbk(const QByteArray &bytes)
{
    detail::Decoders decoders;
    return decoders.decode(936, bytes);
}

std::optional<QByteArray> toGbk(const QString &text, QString *unencodable)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        // A surrogate is half of a character outside the BMP, and the table is keyed by single
        // units.
        const quint16 code = QChar::isSurrogate(c) ? 0 : detail::gbkCode(c);
        if (!code) {
            // For a high surrogate both units are handed back, so the caller can show the whole
            // character.
            if (unencodable)
                *unencodable = QChar::isHighSurrogate(c) && i + 1 < text.size() ? text.mid(i, 2) : text.mid(i, 1);
            return std::nullopt;
        }
        // Two-byte codes go out lead byte first: 0xB0A1 gives 0xB0 then 0xA1, while 0x80 goes out
        // as one byte.
        if (code > 0xFF)
            out.append(char(code >> 8));
        out.append(char(code & 0xFF));
    }
    return out;
}

} // namespace kv::rtf
