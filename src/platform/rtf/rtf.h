#pragma once
// Rich text stored as RTF: letters, agreements and technical standards keep their bodies in
// this form, and files are imported and exported in it. The reader fills a QTextDocument,
// the writer writes one; between them they cover what those texts use:
//   fonts, sizes, bold/italic/underline/strike, super- and subscript, colours (text and
//   background), alignment, indents, paragraph and line spacing, bullets and numbered lists
//   (\pn and \ls lists), tables (cell text, widths, merged cells, cell colours), line and
//   page breaks, GBK text (\ansicpg936 and \'xx byte pairs), Unicode (\uN with \ucN) and
//   JPEG and PNG pictures (\pict\jpegblip / \pngblip); the bitmaps that older editors kept
//   as \dibitmap or inside a metafile (\wmetafile, \emfblip) are read and kept as PNG.
// A group the reader does not know is skipped, the text around it is kept. A damaged file
// gives what could be read and says what went wrong; it never hangs or crashes the reader.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace kv::rtf {

// Limits against damaged or hostile files. Text larger than `maxBytes` is not read; groups
// nested deeper than `maxDepth` are skipped with their content; a picture above
// `maxPictureBytes` (after hex decoding) or past the picture layer's pixel limit, and pictures
// after the `maxPictures`th, are dropped.
struct ReadLimits {
    qsizetype maxBytes = 64 * 1024 * 1024;
    int maxDepth = 100;
    qsizetype maxPictureBytes = 32 * 1024 * 1024;
    int maxPictures = 1000;
    int maxTableColumns = 64;
    int maxTableRows = 1000; // a longer table continues as a new table
};

struct ReadResult {
    bool ok = true;          // false when part of the file was lost (see problems)
    QStringList problems;    // one Chinese sentence per kind of problem, in the order met
    int pictures = 0;        // pictures placed in the document
    QString message() const { return problems.join(QLatin1Char('\n')); }
};

// True for data that starts (after white space) with "{\rtf".
bool isRtf(const QByteArray &data);

// Replaces the content of `doc` with the RTF text. Pictures become image resources of the
// document holding the JPEG or PNG bytes as read. Not RTF at all: the document is emptied
// and the result says so.
ReadResult read(const QByteArray &rtf, QTextDocument *doc, const ReadLimits &limits = {});

// The document as RTF: \ansi\ansicpg936, a font table and a colour table, characters that
// GBK has as \'xx bytes, the others as \uN?, pictures as \pict\jpegblip or \pngblip.
// The result is plain 7-bit ASCII, so it may be kept in a text column as well as a blob.
QByteArray write(const QTextDocument *doc);

// Text for an RTF body: \ \{ \} escaped, tabs and line breaks as control words, GBK
// characters as \'xx, the rest as \uN?.
QByteArray escapeText(const QString &text);

// The text of an RTF body without formatting: paragraphs and table cells on lines of their
// own, pictures left out.
QString toPlainText(const QByteArray &rtf);

// Pixels of the document (96 per inch) and RTF twips (1440 per inch).
inline constexpr double kTwipsPerPixel = 15.0;

} // namespace kv::rtf
