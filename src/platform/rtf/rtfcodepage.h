#pragma once
// Code pages of RTF text: which code page a font's \fcharset or the document's \ansicpg
// names, decoding bytes in it, and the GBK bytes of a character for the writer.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <map>
#include <optional>

namespace kv::rtf::detail {

inline constexpr int kSymbolCodepage = -2; // \fcharset2: symbol fonts, bytes are glyph numbers

// The code page of a font character set; `ansiCodepage` for the default set (1) and for
// sets that name none.
int codepageOfCharset(int charset, int ansiCodepage);

// Decodes bytes of a code page; one decoder per code page, made when first needed.
class Decoders {
public:
    QString decode(int codepage, const QByteArray &bytes);
    // False when this Qt build cannot decode the code page (its bytes are then read as
    // Latin-1).
    bool supports(int codepage);

private:
    QStringDecoder *decoder(int codepage);
    std::map<int, QStringDecoder> decoders_;
};

// The GBK code of a UTF-16 unit: one byte (0x80 for the euro sign) or two bytes as
// (lead << 8 | trail); 0 when GBK has no code for it. ASCII is not asked for.
quint16 gbkCode(char16_t c);

} // namespace kv::rtf::detail

namespace kv::rtf {

// GBK, the code page of Chinese Windows, which INI files and older documents are written in.
// Text from GBK bytes (a byte sequence GBK does not have reads as U+FFFD).
QString fromGbk(const QByteArray &bytes);
// The GBK bytes of a text; nullopt when a character has no GBK code (*unencodable is then the
// first such character).
std::optional<QByteArray> toGbk(const QString &text, QString *unencodable = nullptr);

} // namespace kv::rtf
