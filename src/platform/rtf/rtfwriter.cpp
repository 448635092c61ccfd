// The RTF writer: a header with the font and colour tables of the document, then every
// paragraph with its own properties (\pard …) and every run in a group of its own
// ({\plain …}), so that no run depends on what came before it.
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtfcodepage.h"

#include "platform/picture/picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>
#include <map>

namespace kv::rtf {

namespace {

// Lengths become whole numbers because RTF control words take integer parameters; qRound64 rounds
// to the nearest, so 10.6 is written as 11.
QByteArray num(double v) { return QByteArray::number(qRound64(v)); }
QByteArray twips(double px) { return num(px * kTwipsPerPixel); }

// Text width of a table whose columns give no fixed widths: A4 less 2 cm margins, in pixels.
constexpr double kDefaultTableWidth = 9638 / kTwipsPerPixel;

// Works on one UTF-16 unit at a time, so a character outside the basic plane is looked up and
// written as its two surrogates. The order of the tests matters: the syntax characters must be
// caught before the plain ASCII range, which would let them through unescaped.
void appendEscaped(QByteArray &out, QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c == '\t') {
            // The trailing space ends the control word and is swallowed by the reader. Without it
            // a following letter would join the word, as in \tabName.
            out += "\\tab ";
        } else if (c == '\n' || c == 0x2028 || c == 0x2029) {
            // Qt keeps a soft line break as U+2028 inside the block, so it becomes a break within
            // the paragraph and not a new paragraph. A carriage return falls through to the
            // control characters and is dropped, so "\r\n" gives one \line.
            out += "\\line ";
        } else if (c == 0xA0) {
            out += "\\~";
        } else if (c < 0x20 || c == QChar::ObjectReplacementCharacter) {
            continue; // control characters and the marks of pictures have no text
        } else if (const quint16 code = detail::gbkCode(c)) {
            // A code above 0xFF goes out as two escapes, high byte first: 0xD6D0 becomes \'d6\'d0.
            // Smaller codes give a single escape.
            static const char hex[] = "0123456789abcdef";
            auto put = [&out](uchar b) {
                out += "\\'";
                out += hex[b >> 4];
                out += hex[b & 15];
            };
            if (code > 0xFF)
                put(uchar(code >> 8));
            put(uchar(code & 0xFF));
        } else {
            out += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
    }
}

// The signature holds no zero byte, so the literal is compared over its full eight bytes.
bool isPng(const QByteArray &b) { return b.startsWith("\x89PNG\r\n\x1a\n"); }

// Empty data means that no picture could be obtained. The flag chooses between the two blip words,
// and size is in the picture's own pixels.
struct Picture {
    QByteArray data;
    bool jpeg = false;
    QSize size;
};

// The encoded bytes of a picture of the document: JPEG and PNG as they were read or
// inserted, anything else (a pasted picture) as PNG, which loses nothing.
Picture pictureOf(const QTextDocument *doc, const QString &name)
{
    const QVariant res = doc->resource(QTextDocument::ImageResource, QUrl(name));
    Picture p;
    QImage image;
    // A resource may be held as encoded bytes, as a QImage or as a QPixmap. Another type leaves
    // the image null, and the empty result makes writePicture() skip it.
    if (res.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = res.toByteArray();
        if (picture::isJpeg(bytes) || isPng(bytes)) {
            QBuffer buf;
            buf.setData(bytes);
            buf.open(QIODevice::ReadOnly);
            QImageReader reader(&buf);
            // Asks for the dimensions without decoding the pixels. If the reader finds no valid
            // size, the bytes are not passed on; the code falls through and tries to decode them
            // whole.
            p.size = reader.size();
            if (p.size.isValid()) {
                p.data = bytes;
                p.jpeg = picture::isJpeg(bytes);
                return p;
            }
        }
        image = QImage::fromData(bytes);
    } else if (res.typeId() == QMetaType::QImage) {
        image = res.value<QImage>();
    } else if (res.typeId() == QMetaType::QPixmap) {
        image = res.value<QPixmap>().toImage();
    }
    if (image.isNull())
        return p;
    // The buffer writes straight into p.data, and p.jpeg keeps its default of false, which matches
    // the PNG made here.
    QBuffer buf(&p.data);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    p.size = image.size();
    return p;
}

// Writes one document in two passes. collect() fills the font and colour tables, then writeFrame()
// walks the frames and appends text to out_ through writeTable(), writeBlock() and writePicture().
// The tables have to be complete before the body starts, because the header stands first and the
// body refers to it by index.
class Writer {
public:
    explicit Writer(const QTextDocument *doc) : doc_(doc) {}
    QByteArray run();

private:
    void collect();
    int fontIndex(const QTextCharFormat &f);
    int colourIndex(const QColor &c) const;
    QByteArray charProps(const QTextCharFormat &f);
    void writeFrame(const QTextFrame *frame);
    void writeTable(const QTextTable *table);
    // The caller chooses what closes the paragraph: \par between paragraphs, \cell for the last
    // one of a table cell, or nothing at the end of the document.
    void writeBlock(const QTextBlock &block, bool inTable, const char *end);
    void writeFlattened(const QTextFrame *frame, bool inTable);
    void writePicture(const QTextImageFormat &f);
    bool isLastBlock(const QTextBlock &b) const { return !b.next().isValid(); }

    // Borrowed from the caller; it must outlive the run.
    const QTextDocument *doc_;
    QByteArray out_;
    // The position in the list is the number used by \f. The default font's family is at 0, which
    // is also the \deff0 of the header.
    QStringList fonts_;
    // Maps a colour to its place in the colour table, counted from 1, since place 0 is the
    // automatic colour.
    std::map<QRgb, int> colours_;
    QFont defaultFont_;
};

// Only the first family of the format counts, as in collect(). A format without a family takes the
// default font at 0, and so does a family that is not in the list. Relies on collect() having run,
// because first() needs a non-empty list.
int Writer::fontIndex(const QTextCharFormat &f)
{
    const QString family = f.fontFamilies().toStringList().value(0);
    const int i = fonts_.indexOf(family.isEmpty() ? fonts_.first() : family);
    return i < 0 ? 0 : i;
}

// Looks up by rgb(), which leaves out transparency, so colours that differ only in alpha share an
// entry. An unknown colour gives 0, the automatic one.
int Writer::colourIndex(const QColor &c) const
{
    const auto it = colours_.find(c.rgb());
    return it == colours_.end() ? 0 : it->second;
}

void Writer::collect()
{
    defaultFont_ = doc_->defaultFont();
    fonts_ << defaultFont_.family();
    auto colour = [this](const QBrush &b) {
        // The new number is taken from the size before insertion, so the first colour gets 1, the
        // second 2, and no number is left out. run() depends on this when it turns the map round.
        if (b.style() != Qt::NoBrush && !colours_.count(b.color().rgb()))
            colours_.emplace(b.color().rgb(), int(colours_.size()) + 1);
    };
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        auto take = [&](const QTextCharFormat &f) {
            const QString family = f.fontFamilies().toStringList().value(0);
            if (!family.isEmpty() && !fonts_.contains(family))
                fonts_ << family;
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                colour(f.foreground());
            if (f.hasProperty(QTextFormat::BackgroundBrush))
                colour(f.background());
        };
        // The block's own format is needed besides those of its fragments, because writeBlock()
        // writes it for the paragraph mark, and an empty paragraph has no fragments at all.
        take(b.charFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it)
            take(it.fragment().charFormat());
    }
    // cell colours
    std::vector<const QTextFrame *> frames{doc_->rootFrame()};
    // An explicit stack reaches tables at any depth, including those nested in cells. The root
    // frame itself is no table, so looking at children is enough.
    while (!frames.empty()) {
        const QTextFrame *f = frames.back();
        frames.pop_back();
        for (QTextFrame *child : f->childFrames()) {
            frames.push_back(child);
            if (auto *t = qobject_cast<QTextTable *>(child))
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        // cellAt() returns the same cell for every position a merged cell covers;
                        // the comparison takes it once, at its top left position.
                        if (cell.row() == r && cell.column() == c && cell.format().hasProperty(QTextFormat::BackgroundBrush))
                            colour(cell.format().background());
                    }
        }
    }
}

// Builds the control words that follow \plain. As \plain has switched everything off, only the
// properties that are on need writing. The result ends without a space, so the caller must add one
// before any text.
QByteArray Writer::charProps(const QTextCharFormat &f)
{
    QByteArray s = "\\f" + QByteArray::number(fontIndex(f));
    double pt = f.fontPointSize();
    // Pixels become points at 96 pixels to the inch: 16 pixels give 12 points.
    if (pt <= 0 && f.hasProperty(QTextFormat::FontPixelSize))
        pt = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    // A QFont whose size was set in pixels reports a point size of -1, so the default font needs
    // the same conversion.
    if (pt <= 0)
        pt = defaultFont_.pointSizeF() > 0 ? defaultFont_.pointSizeF() : defaultFont_.pixelSize() * 0.75;
    if (pt <= 0)
        pt = 12;
    // \fs counts half points, so 10.5 points are written as \fs21.
    s += "\\fs" + num(pt * 2);
    // An explicit weight on the run wins over the default font, even when it is the lighter one.
    // RTF knows just bold or not, so weights from DemiBold up count as bold. Italic follows the
    // same pattern.
    const int weight = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : defaultFont_.weight();
    if (weight >= QFont::DemiBold)
        s += "\\b";
    if (f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : defaultFont_.italic())
        s += "\\i";
    if (f.fontUnderline())
        s += "\\ul";
    if (f.fontStrikeOut())
        s += "\\strike";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s += "\\sub";
    // The same test for NoBrush as in collect(): such a brush was not entered in the table, and
    // leaving the word out keeps the reader's automatic colour.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        s += "\\cf" + QByteArray::number(colourIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        s += "\\highlight" + QByteArray::number(colourIndex(f.background().color()));
    return s;
}

// Emits header, font table, colour table and body in that order. It is meant for one call per
// Writer, since collect() adds to the lists without clearing them.
QByteArray Writer::run()
{
    collect();
    out_ = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052\\uc1\n{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i) {
        // every font is marked GB2312 so that its \'xx bytes are read as GBK
        out_ += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset134 ";
        appendEscaped(out_, fonts_[i]);
        out_ += ";}";
    }
    // The lone semicolon is the empty entry 0, the automatic colour, which is why real colours
    // count from 1.
    out_ += "}\n{\\colortbl ;";
    // The map is sorted by colour value, but the table must follow the assigned numbers. These run
    // from 1 to the size without gaps, so each slot is filled exactly once.
    std::vector<QRgb> byIndex(colours_.size());
    for (const auto &[rgb, index] : colours_)
        byIndex[size_t(index - 1)] = rgb;
    for (QRgb c : byIndex)
        out_ += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue"
                + QByteArray::number(qBlue(c)) + ';';
    out_ += "}\n\\viewkind4\n";
    writeFrame(doc_->rootFrame());
    out_ += "}\n";
    return out_;
}

// Goes through the frame in document order, where each step is either a child frame or a block. An
// ordinary child frame is entered recursively and leaves only its paragraphs in the output.
void Writer::writeFrame(const QTextFrame *frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame()) {
            if (const auto *t = qobject_cast<const QTextTable *>(child))
                writeTable(t);
            else
                writeFrame(child);
        } else {
            const QTextBlock b = it.currentBlock();
            // The last block of the whole document gets no \par, which would add an empty
            // paragraph after it.
            writeBlock(b, false, isLastBlock(b) ? "" : "\\par\n");
        }
    }
}

// A frame inside a table cell (a nested table) as plain paragraphs of the cell.
void Writer::writeFlattened(const QTextFrame *frame, bool inTable)
{
    // Goes by text position and not by frame, so deeper tables inside are flattened as well. Each
    // block ends with \par, which leaves the cell mark to writeTable().
    for (QTextBlock b = doc_->findBlock(frame->firstPosition()); b.isValid() && b.position() <= frame->lastPosition();
         b = b.next())
        writeBlock(b, inTable, "\\par\n");
}

// RTF has no table object, only rows that each carry their full definition. For each row the cell
// definitions are written first, then the contents of the same number of cells, then \row.
void Writer::writeTable(const QTextTable *table)
{
    const QTextTableFormat tf = table->format();
    const int cols = table->columns();
    // column edges in pixels
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    std::vector<double> widths(size_t(cols), kDefaultTableWidth / cols);
    double fixedTotal = 0;
    int variable = 0;
    for (int c = 0; c < cols; ++c) {
        // Columns beyond the list of constraints get a default QTextLength, which is variable.
        const QTextLength l = c < constraints.size() ? constraints[c] : QTextLength();
        if (l.type() == QTextLength::FixedLength) {
            widths[size_t(c)] = l.rawValue();
            fixedTotal += l.rawValue();
        } else if (l.type() == QTextLength::PercentageLength) {
            widths[size_t(c)] = kDefaultTableWidth * l.rawValue() / 100.0;
            fixedTotal += widths[size_t(c)];
        } else {
            ++variable;
        }
    }
    if (variable > 0)
        for (int c = 0; c < cols; ++c)
            if (c >= constraints.size() || constraints[c].type() == QTextLength::VariableLength)
                widths[size_t(c)] = std::max(kDefaultTableWidth - fixedTotal, 60.0 * variable) / variable;

    // \trgaph is half the gap between neighbouring cells, which corresponds to the padding on one
    // side.
    QByteArray rowDef = "\\trowd\\trgaph" + twips(tf.cellPadding());
    if (tf.leftMargin() > 0)
        rowDef += "\\trleft" + twips(tf.leftMargin());
    if (tf.alignment() & Qt::AlignHCenter)
        rowDef += "\\trqc";
    else if (tf.alignment() & Qt::AlignRight)
        rowDef += "\\trqr";
    const QByteArray border = tf.border() > 0 ? "\\brdrs\\brdrw" + twips(tf.border()) : QByteArray();

    for (int r = 0; r < table->rows(); ++r) {
        out_ += rowDef;
        // \cellx gives the right edge of a cell, not its width, so widths are summed: 100 and 50
        // pixels give edges at 100 and 150. Rounding to twips is done on the sum, so rounding
        // errors do not build up along the row.
        double right = 0;
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A cell that starts here opens its merges; a covered position continues them. A cell
            // merged over 2 by 2 gives \clvmgf\clmgf and \clmrg in the first row, \clvmrg\clmgf
            // and \clvmrg\clmrg in the second. The horizontal merge is opened anew in each row
            // because every row is defined by itself.
            if (cell.row() == r && cell.column() == c) {
                if (cell.rowSpan() > 1)
                    out_ += "\\clvmgf";
                if (cell.columnSpan() > 1)
                    out_ += "\\clmgf";
            } else {
                if (cell.row() < r)
                    out_ += "\\clvmrg";
                if (cell.column() < c)
                    out_ += "\\clmrg";
                else if (cell.columnSpan() > 1)
                    out_ += "\\clmgf";
            }
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
                out_ += "\\clvertalc";
            else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
                out_ += "\\clvertalb";
            if (!border.isEmpty())
                out_ += "\\clbrdrt" + border + "\\clbrdrl" + border + "\\clbrdrb" + border + "\\clbrdrr" + border;
            if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
                out_ += "\\clcbpat" + QByteArray::number(colourIndex(cf.background().color()));
            right += widths[size_t(c)];
            // \cellx closes the definition of the cell, so its merge, alignment, border and
            // shading words have to come before it.
            out_ += "\\cellx" + twips(right);
        }
        out_ += '\n';
        // Each column writes one \cell, covered ones too, because the number of cell marks must
        // match the number of \cellx in the row.
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                out_ += "\\pard\\intbl\\cell\n"; // covered by a merged cell
                continue;
            }
            // the blocks of the cell; the last one ends with the cell mark
            std::vector<std::pair<QTextBlock, const QTextFrame *>> parts;
            // The parts are gathered first so that the last one is known; it takes the cell mark
            // in place of \par. For a nested frame the second member is set, and that is what
            // tells the two kinds apart.
            for (auto it = cell.begin(); !it.atEnd(); ++it)
                parts.emplace_back(it.currentBlock(), it.currentFrame());
            for (size_t i = 0; i < parts.size(); ++i) {
                const bool last = i + 1 == parts.size();
                if (parts[i].second) {
                    writeFlattened(parts[i].second, true);
                    // A flattened frame ends with \par, so an empty paragraph has to carry the
                    // cell mark.
                    if (last)
                        out_ += "\\pard\\intbl\\cell\n";
                } else {
                    writeBlock(parts[i].first, true, last ? "\\cell\n" : "\\par\n");
                }
            }
            if (parts.empty())
                out_ += "\\pard\\intbl\\cell\n";
        }
        out_ += "\\row\n";
    }
}

// Writes the paragraph properties after \pard, which clears those of the paragraph before, then
// the runs, then the given end mark. Left alignment needs no word, being what \pard restores.
void Writer::writeBlock(const QTextBlock &block, bool inTable, const char *end)
{
    const QTextBlockFormat bf = block.blockFormat();
    QByteArray s = "\\pard";
    if (inTable)
        s += "\\intbl";
    const Qt::Alignment a = bf.alignment();
    if (a & Qt::AlignHCenter)
        s += "\\qc";
    else if (a & Qt::AlignJustify)
        s += "\\qj";
    else if (a & Qt::AlignRight)
        s += "\\qr";
    const QTextList *list = block.textList();
    if (list) {
        const QTextListFormat lf = list->format();
        // Qt counts list indents from 1 and RTF levels from 0 to 8, so indent 1 becomes level 0
        // and deeper ones stop at 8.
        const int level = std::clamp(lf.indent() - 1, 0, 8);
        const QByteArray itemText = list->itemText(block).toLatin1();
        // The first line hangs 360 twips to the left to make room for the marker: level 1 gives
        // \li720 with \fi-360.
        s += "\\ilvl" + QByteArray::number(level) + "\\fi-360\\li" + QByteArray::number((level + 1) * 360);
        // The marker is written twice: \pntext is ready text for readers that do not know \pn,
        // while those that do skip it and build the marker from the \pn group.
        switch (lf.style()) {
        case QTextListFormat::ListCircle:
            s += "{\\pntext o\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb o}}";
            break;
        case QTextListFormat::ListSquare:
            s += "{\\pntext \\'a7\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb \\'a7}}";
            break;
        case QTextListFormat::ListDecimal:
        case QTextListFormat::ListLowerAlpha:
        case QTextListFormat::ListUpperAlpha:
        case QTextListFormat::ListLowerRoman:
        case QTextListFormat::ListUpperRoman: {
            const char *kind = lf.style() == QTextListFormat::ListDecimal      ? "\\pndec"
                               : lf.style() == QTextListFormat::ListLowerAlpha ? "\\pnlcltr"
                               : lf.style() == QTextListFormat::ListUpperAlpha ? "\\pnucltr"
                               : lf.style() == QTextListFormat::ListLowerRoman ? "\\pnlcrm"
                                                                               : "\\pnucrm";
            s += "{\\pntext " + itemText + "\\tab}{\\*\\pn\\pnlvlbody" + kind + "\\pnstart1\\pnindent360{\\pntxta .}}";
            break;
        }
        default:
            s += "{\\pntext \\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb \\'b7}}";
            break;
        }
    } else {
        // With an indent width of 40, a margin of 10 and indent 2 give 90 pixels. The tests are
        // for non-zero, so negative values, such as a hanging first line, are written too.
        const double left = bf.leftMargin() + bf.indent() * doc_->indentWidth();
        if (left != 0)
            s += "\\li" + twips(left);
        if (bf.textIndent() != 0)
            s += "\\fi" + twips(bf.textIndent());
    }
    if (bf.rightMargin() != 0)
        s += "\\ri" + twips(bf.rightMargin());
    if (bf.topMargin() != 0)
        s += "\\sb" + twips(bf.topMargin());
    if (bf.bottomMargin() != 0)
        s += "\\sa" + twips(bf.bottomMargin());
    // With \slmult1 a single line is 240, so 150 per cent gives 360. With \slmult0 the sign
    // decides: a positive value is a minimum height and a negative one is exact.
    switch (bf.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        s += "\\sl" + num(bf.lineHeight() * 240 / 100) + "\\slmult1";
        break;
    case QTextBlockFormat::MinimumHeight: s += "\\sl" + twips(bf.lineHeight()) + "\\slmult0"; break;
    case QTextBlockFormat::FixedHeight: s += "\\sl-" + twips(bf.lineHeight()) + "\\slmult0"; break;
    default: break;
    }
    // the paragraph mark carries the block's character format (the height of an empty line)
    s += "\\plain" + charProps(block.charFormat()) + ' ';
    out_ += s;
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        out_ += "\\page ";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat f = frag.charFormat();
        // Neighbouring pictures with the same format share one fragment with one character each,
        // hence a picture for each unit of its length.
        if (f.isImageFormat()) {
            for (int i = 0; i < frag.length(); ++i)
                writePicture(f.toImageFormat());
            continue;
        }
        out_ += "{\\plain" + charProps(f) + ' ';
        appendEscaped(out_, frag.text());
        out_ += '}';
    }
    // No space is needed after this word, because what follows starts with a backslash or, after
    // the last block, with the closing brace of the document.
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
        out_ += "\\page";
    out_ += end;
}

// Writes the picture as a group of its own with its encoded bytes in hexadecimal.
void Writer::writePicture(const QTextImageFormat &f)
{
    const Picture p = pictureOf(doc_, f.name());
    if (p.data.isEmpty() || !p.size.isValid())
        return; // a picture without data: nothing to write
    double w = f.width(), h = f.height();
    // A size missing in the format comes from the picture. If one side is given, the other keeps
    // the proportions: a picture of 400 by 200 with width 100 gets height 50.
    if (w <= 0 && h <= 0) {
        w = p.size.width();
        h = p.size.height();
    } else if (w <= 0) {
        w = h * p.size.width() / p.size.height();
    } else if (h <= 0) {
        h = w * p.size.height() / p.size.width();
    }
    out_ += "{\\pict";
    out_ += p.jpeg ? "\\jpegblip" : "\\pngblip";
    // \picw and \pich are the picture's own pixels, while the goal values are the size on the page
    // in twips; the reader scales from one to the other.
    out_ += "\\picw" + QByteArray::number(p.size.width()) + "\\pich" + QByteArray::number(p.size.height())
            + "\\picwgoal" + twips(w) + "\\pichgoal" + twips(h) + '\n';
    const QByteArray hex = p.data.toHex();
    // Lines of 128 digits hold 64 whole bytes. The reader ignores the line breaks, which just keep
    // the lines short.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out_ += hex.mid(i, 128);
        out_ += '\n';
    }
    out_ += '}';
}

} // namespace

// The reserved size is an estimate and no limit: an ASCII letter takes one byte, a two-byte GBK
// character eight.
QByteArray escapeText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    appendEscaped(out, text);
    return out;
}

// A new Writer for each call, so the tables start empty. The document must not be null.
QByteArray write(const QTextDocument *doc)
{
    return Writer(doc).run();
}

} // namespace kv::rtf
