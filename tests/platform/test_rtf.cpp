// RTF reader and writer, and the rich-text editor widget. Fixtures are small RTF texts
// written here by hand (GBK codes taken from the code table: 中 D6D0, 文 CEC4, 名 C3FB,
// 称 B3C6, 规 B9E6, 格 B8F1, 宋 CBCE, 体 CCE5, 黑 BADA, é A8A6); sizes in twips are
// converted by hand at 15 twips to the pixel.
#include "platform/picture/picture.h"
#include "platform/rtf/richtexteditor.h"
#include "platform/rtf/rtf.h"
#include "support/picturefiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFontComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <zlib.h>
#include <memory>

using namespace kv::rtf;

namespace {

// The document comes back even when reading fails, holding whatever was read up to then, so a
// caller that cares about success has to pass result and check it. The default limits are those of
// ReadLimits.
std::unique_ptr<QTextDocument> readDoc(const QByteArray &rtf, ReadResult *result = nullptr,
                                       const ReadLimits &limits = {})
{
    auto doc = std::make_unique<QTextDocument>();
    const ReadResult r = read(rtf, doc.get(), limits);
    if (result)
        *result = r;
    return doc;
}

// The source goes through the RTF bytes into a new document, so whatever the comparison finds
// there was carried by the written text. A failed read shows only in result.
std::unique_ptr<QTextDocument> roundTrip(const QTextDocument &doc, ReadResult *result = nullptr)
{
    return readDoc(write(&doc), result);
}

// Every block of the document in order (table cells included), joined by new lines.
QString blockTexts(const QTextDocument &doc)
{
    QStringList out;
    // QTextDocument keeps its blocks in one flat chain, so cell paragraphs appear between those
    // before and after the table. A trailing empty block shows up as a final new line.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out.join(QLatin1Char('\n'));
}

// The format of the fragment with exactly this text.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    // The match is on a whole fragment, not on part of one. Neighbouring runs with equal formats
    // merge into one fragment and are then not found under their own text; callers therefore use
    // runs that differ in format. The first match wins, and without a match a default format with
    // no properties set comes back.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == text)
                return it.fragment().charFormat();
    return {};
}

// The text must equal the whole block, and the first such block wins. An invalid block is returned
// when there is none.
QTextBlock blockOf(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text() == text)
            return b;
    return {};
}

// Only direct children of the root frame are searched, so a table inside a cell is not found. The
// pointer belongs to the document and must not outlive it.
QTextTable *firstTable(const QTextDocument &doc)
{
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return nullptr;
}

// The selection runs from the first to the last position in the cell. selectedText() marks
// paragraph ends with U+2029, which become new lines: a cell with paragraphs 3 and 4 gives "3\n4".
// For a position covered by a merged cell, cellAt() returns the merged cell, so each covered
// position gives the same text.
QString cellText(QTextTable *t, int row, int col)
{
    const QTextTableCell c = t->cellAt(row, col);
    QTextCursor cur = c.firstCursorPosition();
    cur.setPosition(c.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cur.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// A run's font, size, weight and colour (an invalid colour: none set).
void expectRun(const QTextDocument &doc, const QString &text, const QString &family, double points, bool bold,
               const QColor &colour)
{
    // The checks below are macros that return from this helper only. A failure is recorded, but
    // the calling test goes on with its next line.
    const QTextCharFormat f = formatOf(doc, text);
    QVERIFY2(f.isValid(), qPrintable(text));
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{family});
    QCOMPARE(f.fontPointSize(), points);
    QCOMPARE(f.fontWeight(), int(bold ? QFont::Bold : QFont::Normal));
    // The presence of the property is compared, not just the colour, so a run without a colour
    // must come back unset and not as explicit black.
    QCOMPARE(f.hasProperty(QTextFormat::ForegroundBrush), colour.isValid());
    if (colour.isValid())
        QCOMPARE(f.foreground().color(), colour);
}

// One entry per picture, not per fragment: neighbouring pictures with the same format share a
// fragment whose length is their number, hence the inner loop over the length.
std::vector<QTextImageFormat> images(const QTextDocument &doc)
{
    std::vector<QTextImageFormat> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    out.push_back(it.fragment().charFormat().toImageFormat());
    return out;
}

// Tests for the main block of Chinese ideographs, U+4E00 to U+9FFF. Latin letters, digits and
// Chinese punctuation do not count.
bool hasChinese(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot named with _data first
// builds the rows for the slot of the same name. The class has no fields; each test makes its own
// documents and editors, so tests can be added, moved or run singly.
class TestRtf : public QObject {
    Q_OBJECT
private slots:
    void escapes_data();
    void escapes();
    void writerEscapes();
    void everyCharacterSurvives();
    void readsFormatting();
    void formattingRoundTrip();
    void tables();
    void tableRoundTrip();
    void lists_data();
    void lists();
    void listRoundTrip();
    void pictures();
    void pictureForms();
    void olderPictureForms_data();
    void olderPictureForms();
    void unknownGroups();
    void wordProcessorOutput();
    void emptyDocuments();
    void truncated();
    void hostile_data();
    void hostile();
    void pictureLimit();
    void plainText();

    void editorLoadsAndSaves();
    void editorPictures();
    void editorReadOnly();
    void editorAccessibility();
    void editingWindow();
};

// ---- reading escapes ------------------------------------------------------------------------

void TestRtf::escapes_data()
{
    // escapes() fetches these columns by name and type, so both functions have to change together.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // Character set 134 of the font selects GBK, for the font's own name in the table as well as
    // for the text after \f0. The ABC that follows the pairs is plain ASCII and needs no switch.
    QTest::newRow("GBK pairs in a GB2312 font")
        << QByteArray(R"({\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}}\f0\fs18 \'d6\'d0\'ce\'c4ABC})")
        << u"中文ABC"_qs;
    // With no font table there is no character set to go by, so the bytes fall back to code page
    // 936 from \ansicpg.
    QTest::newRow("GBK pairs without a font: the document code page")
        << QByteArray(R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4})") << u"中文"_qs;
    // Line ends in RTF source are not text. The lead byte d6 has to be kept across the CR and LF
    // until its second byte d0 arrives; dropping it at the line end would lose the character.
    QTest::newRow("GBK pair split over two lines")
        << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'d6\r\n\\'d0}") << u"中"_qs;
    // The bytes stand in the file as they are, above 0x7F, and must pair up just as the escaped
    // ones do.
    QTest::newRow("GBK bytes not escaped") << QByteArray("{\\rtf1\\ansi\\ansicpg936 \xd6\xd0\xce\xc4}")
                                           << u"中文"_qs;
    // The font outweighs the document code page: under \f0 with character set 0 the byte e9 is é,
    // though as GBK it would be a lead byte. After \f1 the same document reads d6 d0 as 中. The
    // space after \'e9 is text, since a hex escape takes no delimiter.
    QTest::newRow("Latin font beside a Chinese one")
        << QByteArray(R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\fnil\fcharset134 SimSun;}}\f0 caf\'e9 \f1\'d6\'d0})")
        << u"café 中"_qs;
    QTest::newRow("unicode, one fallback character") << QByteArray(R"({\rtf1\ansi\uc1 \u20013?\u25991?})")
                                                     << u"中文"_qs;
    QTest::newRow("unicode, GBK pairs as fallback")
        << QByteArray(R"({\rtf1\ansi\ansicpg936\uc2 \u20013\'d6\'d0\u25991\'ce\'c4!})") << u"中文!"_qs;
    QTest::newRow("unicode without fallback") << QByteArray(R"({\rtf1\uc0\u20013\u25991})") << u"中文"_qs;
    QTest::newRow("skip count belongs to its group") << QByteArray(R"({\rtf1\uc1{\uc2\u20013??}\u25991?})")
                                                     << u"中文"_qs;
    QTest::newRow("negative values, surrogate pair")
        << QByteArray(R"({\rtf1\u-10179?\u-8704? \u-3913?})") << QString::fromUtf8("\xF0\x9F\x98\x80 \xEF\x82\xB7");
    // The one space after \emdash, \tab or \lquote ends the control word and is not text, while \~
    // is a symbol that takes no delimiter and gives the no-break space U+00A0.
    QTest::newRow("escaped symbols and special characters")
        << QByteArray(R"({\rtf1 a\{b\}c\\d\~e\emdash f\tab g\lquote h\rquote})")
        << u"a{b}c\\d\u00A0e\u2014f\tg\u2018h\u2019"_qs;
    // \line breaks the line inside a paragraph, so it becomes U+2028 and the text stays in one
    // block. \par would start another.
    QTest::newRow("line break") << QByteArray(R"({\rtf1 one\line two})") << u"one\u2028two"_qs;
    // \v ends with its group, so the text after the brace is visible again and keeps its leading
    // space.
    QTest::newRow("hidden text") << QByteArray(R"({\rtf1 shown{\v hidden} too})") << u"shown too"_qs;
}

void TestRtf::escapes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    ReadResult r;
    const auto doc = readDoc(rtf, &r);
    // Correct text is not enough: none of these inputs may be reported as damaged or incomplete.
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(blockTexts(*doc), text);
}

void TestRtf::writerEscapes()
{
    QTextDocument doc;
    // The sample mixes what the writer treats differently: GBK characters, ASCII, a character
    // outside GBK that takes two UTF-16 units, the three RTF syntax characters and a tab.
    const QString text = QString::fromUtf8("中文ABC é \xF0\x9F\x98\x80 {\\} tab\there");
    QTextCursor(&doc).insertText(text);
    const QByteArray rtf = write(&doc);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936"));
    QVERIFY2(rtf.contains("\\'d6\\'d0\\'ce\\'c4ABC"), rtf.constData());  // GBK pairs
    QVERIFY(rtf.contains("\\'a8\\'a6"));                                  // é is in GBK
    // The emoji is D83D DE00 in UTF-16. Each half is written as a signed number, 55357 - 65536 =
    // -10179 and 56832 - 65536 = -8704, with one question mark as fallback.
    QVERIFY(rtf.contains("\\u-10179?\\u-8704?"));                         // not in GBK
    QVERIFY(rtf.contains("\\{\\\\\\}"));
    QVERIFY(rtf.contains("\\tab "));
    // The output has to be plain 7-bit text. The cast matters where char is signed: a byte such as
    // 0xD6 would be negative there and pass the comparison.
    QVERIFY(std::all_of(rtf.begin(), rtf.end(), [](char c) { return uchar(c) < 0x80; }));
    // escapeText() gives the escaped text alone, without header or braces. The space stays
    // literal, since the hex escape before it needs no delimiter.
    QCOMPARE(escapeText(u"中 x"_qs), QByteArray("\\'d6\\'d0 x"));
    ReadResult r;
    const auto back = readDoc(rtf, &r);
    QVERIFY(r.ok);
    QCOMPARE(blockTexts(*back), text);
}

// Every character of the basic plane comes back as it was written, less the surrogate
// halves, control characters, the paragraph separator, the object mark of pictures and
// the two marks that QTextDocument keeps for its frames (U+FDD0, U+FDD1).
void TestRtf::everyCharacterSurvives()
{
    QString all;
    // The loop starts at the space, which leaves out tab, line feed and the other low control
    // characters; the tab has its own check in writerEscapes().
    for (char32_t u = 0x20; u <= 0xFFFF; ++u) {
        if ((u >= 0xD800 && u <= 0xDFFF) || u == 0x7F || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1)
            continue;
        all += QChar(char16_t(u));
    }
    // Names the first differing character by code, since a plain comparison would print two
    // strings of tens of thousands of characters. The sizes are compared after the common part, so
    // a missing tail is reported too.
    auto firstDifference = [](const QString &want, const QString &got) {
        for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
            if (got[i] != want[i])
                return QStringLiteral("U+%1 came back as U+%2")
                    .arg(want[i].unicode(), 4, 16, QLatin1Char('0'))
                    .arg(got[i].unicode(), 4, 16, QLatin1Char('0'));
        return want.size() == got.size() ? QString() : QStringLiteral("lengths differ");
    };
    QTextDocument doc;
    QTextCursor(&doc).insertText(all);
    // First makes sure that QTextDocument itself keeps the string in one block. Without this a
    // character changed by Qt would look like an error of the writer or the reader.
    QCOMPARE(firstDifference(all, doc.begin().text()), QString());
    ReadResult r;
    const auto back = roundTrip(doc, &r);
    QVERIFY(r.ok);
    QCOMPARE(firstDifference(all, back->begin().text()), QString());
}

// ---- formatting -----------------------------------------------------------------------------

void TestRtf::readsFormatting()
{
    // The colour table starts with an empty entry, the automatic colour, so \cf1 is red and
    // \highlight3 is yellow. Of the two spaces after \cf0 the first ends the control word and the
    // second is text, which is why the run is later looked up with a leading space. \pard resets
    // the paragraph and leaves the character format alone.
    const QByteArray rtf = R"({\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset134 \'ba\'da\'cc\'e5;}}
{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;\red255\green255\blue0;}
\pard\qc\li720\ri360\fi-360\sb120\sa240\sl360\slmult1\f1\fs28\b\cf1 Bold red\b0\cf0  plain {\i\ul\highlight3 mark}{\strike gone}{\super 2}{\sub 3}\par
\pard\qr\f0\fs20 right\par
\pard\qj\sl-300\slmult0 justified\par
\pard\plain default}
)";
    ReadResult r;
    const auto doc = readDoc(rtf, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(blockTexts(*doc), u"Bold red plain markgone23\nright\njustified\ndefault"_qs);

    // Font sizes in RTF are half-points, so \fs28 is 14 points. The family is looked up by its
    // decoded name, which also proves that the GBK bytes in the font table were read.
    expectRun(*doc, u"Bold red"_qs, u"黑体"_qs, 14, true, QColor(255, 0, 0));
    // \b0 and \cf0 end the two settings within the group. Colour 0 must leave the colour unset.
    expectRun(*doc, u" plain "_qs, u"黑体"_qs, 14, false, QColor());
    const QTextCharFormat mark = formatOf(*doc, u"mark"_qs);
    QVERIFY(mark.fontItalic());
    QVERIFY(mark.fontUnderline());
    QCOMPARE(mark.background().color(), QColor(255, 255, 0));
    QVERIFY(formatOf(*doc, u"gone"_qs).fontStrikeOut());
    QVERIFY(!mark.fontStrikeOut());
    QCOMPARE(formatOf(*doc, u"2"_qs).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QCOMPARE(formatOf(*doc, u"3"_qs).verticalAlignment(), QTextCharFormat::AlignSubScript);
    expectRun(*doc, u"right"_qs, u"Arial"_qs, 10, false, QColor());
    QCOMPARE(formatOf(*doc, u"default"_qs).fontPointSize(), 12.0); // \plain: 24 half-points

    const QTextBlockFormat first = doc->begin().blockFormat();
    // Only the horizontal bits are compared, since an alignment value may carry vertical flags as
    // well.
    QCOMPARE(first.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(first.leftMargin(), 48.0);   // 720 twips
    QCOMPARE(first.rightMargin(), 24.0);  // 360
    QCOMPARE(first.textIndent(), -24.0);  // -360
    QCOMPARE(first.topMargin(), 8.0);     // 120
    QCOMPARE(first.bottomMargin(), 16.0); // 240
    QCOMPARE(first.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(first.lineHeight(), 150.0);  // 360 of 240
    QCOMPARE(blockOf(*doc, u"right"_qs).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const QTextBlockFormat justified = blockOf(*doc, u"justified"_qs).blockFormat();
    QCOMPARE(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // The sign of \sl selects the kind of spacing: -300 with \slmult0 is an exact height, 300 / 15
    // = 20 pixels, while the first paragraph's 360 with \slmult1 is a proportion of a single line.
    QCOMPARE(justified.lineHeightType(), int(QTextBlockFormat::FixedHeight));
    QCOMPARE(justified.lineHeight(), 20.0); // exactly 300 twips
    // \pard has to drop the justification of the paragraph before it, so the last paragraph is
    // back at the left.
    QCOMPARE(blockOf(*doc, u"default"_qs).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

void TestRtf::formattingRoundTrip()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    // Keeps each run's text with the format it was inserted with, as the expectation for the
    // document read back.
    struct Run {
        QString text;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    // Inserts a run that starts from 宋体 at 10.5 points and lets set change what this run is about.
    // The texts must be unique, because formatOf() looks runs up by text, and neighbours must
    // differ in format or their fragments would merge. 10.5 points is 21 half-points, a size RTF
    // can hold exactly.
    auto run = [&](const QString &text, auto &&set) {
        QTextCharFormat f;
        f.setFontFamilies({u"宋体"_qs});
        f.setFontPointSize(10.5);
        set(f);
        runs.push_back({text, f});
        c.insertText(text, f);
    };
    run(u"普通"_qs, [](QTextCharFormat &) {});
    run(u"粗体"_qs, [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); });
    run(u"斜体下划线"_qs, [](QTextCharFormat &f) {
        f.setFontItalic(true);
        f.setFontUnderline(true);
    });
    run(u"删除"_qs, [](QTextCharFormat &f) { f.setFontStrikeOut(true); });
    run(u"Arial 14"_qs, [](QTextCharFormat &f) {
        f.setFontFamilies({u"Arial"_qs});
        f.setFontPointSize(14);
    });
    run(u"红字黄底"_qs, [](QTextCharFormat &f) {
        f.setForeground(QColor(200, 10, 20));
        f.setBackground(QColor(250, 240, 0));
    });
    run(u"上标"_qs, [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
    // The distances are whole pixels, so they turn into whole twips and back without rounding (20
    // pixels are 300 twips), and the comparison below can be exact.
    QTextBlockFormat b1;
    b1.setAlignment(Qt::AlignHCenter);
    b1.setLeftMargin(30);
    b1.setRightMargin(12);
    b1.setTextIndent(20);
    b1.setTopMargin(6);
    b1.setBottomMargin(9);
    b1.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    // Applies to the block the cursor is in, which by now holds all the runs.
    c.setBlockFormat(b1);
    QTextBlockFormat b2;
    b2.setAlignment(Qt::AlignRight);
    b2.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // A minimum height must come back as such, not as the fixed or the proportional kind; the type
    // is compared along with the value.
    b2.setLineHeight(18, QTextBlockFormat::MinimumHeight);
    c.insertBlock(b2);
    c.insertText(u"第二页"_qs);
    QTextBlockFormat b3;
    b3.setAlignment(Qt::AlignJustify);
    // A break after this block falls at the same place as a break before the next one. The loop at
    // the end requires it to come back on this block, with the next block left at the automatic
    // policy.
    b3.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    c.insertBlock(b3);
    c.insertText(u"两端"_qs);
    // An explicit default format is needed: insertBlock() without one would copy the alignment and
    // page break of the block before.
    c.insertBlock(QTextBlockFormat());
    c.insertText(u"最后"_qs);

    ReadResult r;
    const auto back = roundTrip(doc, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(blockTexts(*back), blockTexts(doc));
    for (const Run &want : runs) {
        const QTextCharFormat got = formatOf(*back, want.text);
        QVERIFY2(got.isValid(), qPrintable(want.text));
        QCOMPARE(got.fontFamilies().toStringList(), want.format.fontFamilies().toStringList());
        QCOMPARE(got.fontPointSize(), want.format.fontPointSize());
        // A run with no weight of its own is expected at 400, the normal weight, so writing must
        // not make unmarked text bold.
        QCOMPARE(got.fontWeight(), want.format.hasProperty(QTextFormat::FontWeight) ? want.format.fontWeight() : 400);
        QCOMPARE(got.fontItalic(), want.format.fontItalic());
        QCOMPARE(got.fontUnderline(), want.format.fontUnderline());
        QCOMPARE(got.fontStrikeOut(), want.format.fontStrikeOut());
        QCOMPARE(got.verticalAlignment(), want.format.verticalAlignment());
        // Presence is compared before the value, so an unset colour may not come back as an
        // explicit black, nor an unset background as white.
        QCOMPARE(got.hasProperty(QTextFormat::ForegroundBrush), want.format.hasProperty(QTextFormat::ForegroundBrush));
        if (want.format.hasProperty(QTextFormat::ForegroundBrush))
            QCOMPARE(got.foreground().color(), want.format.foreground().color());
        QCOMPARE(got.hasProperty(QTextFormat::BackgroundBrush), want.format.hasProperty(QTextFormat::BackgroundBrush));
        if (want.format.hasProperty(QTextFormat::BackgroundBrush))
            QCOMPARE(got.background().color(), want.format.background().color());
    }
    QTextBlock ob = doc.begin(), gb = back->begin();
    // Both documents are walked in step. The check after the loop needs both to end together,
    // since the loop alone would stop quietly at the shorter one.
    for (; ob.isValid() && gb.isValid(); ob = ob.next(), gb = gb.next()) {
        const QTextBlockFormat o = ob.blockFormat(), g = gb.blockFormat();
        QCOMPARE(g.alignment() & Qt::AlignHorizontal_Mask, o.alignment() & Qt::AlignHorizontal_Mask);
        QCOMPARE(g.leftMargin(), o.leftMargin());
        QCOMPARE(g.rightMargin(), o.rightMargin());
        QCOMPARE(g.textIndent(), o.textIndent());
        QCOMPARE(g.topMargin(), o.topMargin());
        QCOMPARE(g.bottomMargin(), o.bottomMargin());
        QCOMPARE(g.lineHeightType(), o.lineHeightType());
        QCOMPARE(g.lineHeight(), o.lineHeight());
        QCOMPARE(g.pageBreakPolicy(), o.pageBreakPolicy());
    }
    QVERIFY(!ob.isValid() && !gb.isValid());
}

// ---- tables ---------------------------------------------------------------------------------

void TestRtf::tables()
{
    // A table as word processors write it: widths 1500, 3000 and 1500 twips, a grey first
    // cell, borders of 10 twips, the first two cells of the second row merged, two
    // paragraphs in the last cell.
    const QByteArray rtf = R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}}{\colortbl;\red204\green204\blue204;}
\pard before\par
\trowd\trgaph108\trleft0\clbrdrt\brdrs\brdrw10\clcbpat1\cellx1500\clbrdrt\brdrs\brdrw10\cellx4500\cellx6000
\pard\intbl \'c3\'fb\'b3\'c6\cell \'b9\'e6\'b8\'f1\cell qty\cell\row
\trowd\trgaph108\clmgf\cellx1500\clmrg\cellx4500\cellx6000
\pard\intbl merged\cell\cell 3\par 4\cell\row
\pard after}
)";
    ReadResult r;
    const auto doc = readDoc(rtf, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QTextTable *t = firstTable(*doc);
    QVERIFY(t);
    QCOMPARE(t->rows(), 2);
    QCOMPARE(t->columns(), 3);
    QCOMPARE(cellText(t, 0, 0), u"名称"_qs);
    QCOMPARE(cellText(t, 0, 1), u"规格"_qs);
    QCOMPARE(cellText(t, 0, 2), u"qty"_qs);
    QCOMPARE(cellText(t, 1, 0), u"merged"_qs);
    // \clmgf opens the merge and \clmrg continues it. The continued cell still has its own \cell
    // mark in the row, which must be used up without shifting the text of the third cell.
    QCOMPARE(t->cellAt(1, 0).columnSpan(), 2);
    QCOMPARE(cellText(t, 1, 2), u"3\n4"_qs);
    // \cellx gives right edges, not widths. The edges 1500, 4500 and 6000 differ by 1500, 3000 and
    // 1500 twips, which makes 100, 200 and 100 pixels.
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths[0], QTextLength(QTextLength::FixedLength, 100));
    QCOMPARE(widths[1], QTextLength(QTextLength::FixedLength, 200));
    QCOMPARE(widths[2], QTextLength(QTextLength::FixedLength, 100));
    QCOMPARE(t->cellAt(0, 0).format().background().color(), QColor(204, 204, 204));
    // A border of 10 twips is two thirds of a pixel, so this asks only that rounding does not turn
    // it into no border.
    QVERIFY(t->format().border() > 0);
    QCOMPARE(doc->begin().text(), u"before"_qs);
    QCOMPARE(doc->lastBlock().text(), u"after"_qs);
    // Each row carries its own \trowd definition, and the two must still join into one table.
    QCOMPARE(doc->rootFrame()->childFrames().size(), 1);
}

void TestRtf::tableRoundTrip()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(u"表前"_qs);
    c.insertBlock();
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(4);
    // In twips the widths are 1200, 2400 and 1800, written as running edges, and must come back as
    // these same fixed lengths.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 80), QTextLength(QTextLength::FixedLength, 160),
                                  QTextLength(QTextLength::FixedLength, 120)});
    QTextTable *t = c.insertTable(3, 3, tf);
    const QString texts[3][3] = {{u"项目"_qs, u"要求"_qs, u"备注"_qs},
                                 {u"尺寸"_qs, u"20×30 cm"_qs, u""_qs},
                                 {u"重量"_qs, u"≤ 2 kg"_qs, u"净重"_qs}};
    // The cells are filled before any merging, so the merges below have contents to bring
    // together.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            t->cellAt(r, col).firstCursorPosition().insertText(texts[r][col]);
    t->mergeCells(1, 2, 2, 1); // the last column of rows 2 and 3
    t->mergeCells(2, 0, 1, 2); // the first two cells of row 3
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // A second paragraph inside a cell must stay in that cell: within a table the writer has to
    // tell the end of a paragraph from the end of a cell.
    QTextCursor inCell = t->cellAt(0, 0).lastCursorPosition();
    inCell.insertBlock();
    inCell.insertText(u"第二段"_qs, bold);
    QTextTableCellFormat grey;
    grey.setBackground(QColor(230, 230, 230));
    t->cellAt(0, 1).setFormat(grey);
    // A new cursor moved to the end lands in the block that QTextDocument keeps after a table, so
    // this text is outside the table.
    c = QTextCursor(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(u"表后"_qs);

    ReadResult r;
    const auto back = roundTrip(doc, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QTextTable *b = firstTable(*back);
    QVERIFY(b);
    QCOMPARE(b->rows(), 3);
    QCOMPARE(b->columns(), 3);
    // Positions covered by a merge are compared as well; for them both tables return the text of
    // the merged cell.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            QCOMPARE(cellText(b, row, col), cellText(t, row, col));
    QCOMPARE(cellText(b, 0, 0), u"项目\n第二段"_qs);
    QCOMPARE(b->cellAt(1, 2).rowSpan(), 2);
    // Position (2, 2) belongs to the cell that starts in row 1, so the row reported is 1. A cell
    // of its own there would report 2.
    QCOMPARE(b->cellAt(2, 2).row(), 1);
    QCOMPARE(b->cellAt(2, 0).columnSpan(), 2);
    QCOMPARE(b->format().columnWidthConstraints(), tf.columnWidthConstraints());
    QCOMPARE(b->format().cellPadding(), 4.0);
    QCOMPARE(b->cellAt(0, 1).format().background().color(), QColor(230, 230, 230));
    QCOMPARE(formatOf(*back, u"第二段"_qs).fontWeight(), int(QFont::Bold));
    // Compares the number and order of paragraphs too, so no empty block may appear around or
    // inside the table.
    QCOMPARE(blockTexts(*back), blockTexts(doc));
    QCOMPARE(back->rootFrame()->childFrames().size(), 1);
}

// ---- lists ----------------------------------------------------------------------------------

void TestRtf::lists_data()
{
    // Each expected line: text, style (0: no list), level, item number in its list.
    QTest::addColumn<QByteArray>("rtf");
    // The styles are Qt's own numbers: -1 is a disc, -2 a circle and -4 decimal. Levels and item
    // numbers start at 0. "two|-1|0|1" is thus the second item of a disc list at the top level.
    QTest::addColumn<QStringList>("expected");
    // The \pn description stands in the first paragraph only. The second keeps it because no \pard
    // comes between them, and the \pard before the third ends the list. The text in \pntext is a
    // copy for readers without list support and must not show up in the paragraph.
    QTest::newRow("bullets of the \\pn form, kept by the following paragraphs")
        << QByteArray(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fnil\fcharset2 Symbol;}}
\pard{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\fi-720\li720 one\par
{\pntext\f1\'b7\tab}two\par
\pard three})")
        << QStringList{"one|-1|0|0", "two|-1|0|1", "three|0|0|0"};
    // Here the kind comes from \pndec. The visible "1." and "2." are dropped, as the list numbers
    // its items itself.
    QTest::newRow("numbers of the \\pn form")
        << QByteArray(R"({\rtf1\pard{\pntext 1.\tab}{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}\li360 first\par
{\pntext 2.\tab}second\par\pard after})")
        << QStringList{"first|-4|0|0", "second|-4|0|1", "after|0|0|0"};
    // \ls1 leads through the override table to list 100. Its first level has number format 0,
    // decimal, and its second has format 23, a bullet, where the letter o stands for a circle.
    // After the nested item b, the item c continues the first list and is number 1, not a new 0.
    QTest::newRow("\\ls lists with levels")
        << QByteArray(R"({\rtf1{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;}}{\listlevel\levelnfc23{\leveltext\'01o;}{\levelnumbers;}}{\listname ;}\listid100}}
{\*\listoverridetable{\listoverride\listid100\listoverridecount0\ls1}}
{\listtext 1.\tab}\pard\ls1 a\par
{\listtext o\tab}\pard\ls1\ilvl1 b\par
{\listtext 2.\tab}\pard\ls1 c\par
\pard d})")
        << QStringList{"a|-4|0|0", "b|-2|1|0", "c|-4|0|1", "d|0|0|0"};
    // There is no \pn description at all, so the bullet in the visible copy is the only sign that
    // this is a list.
    QTest::newRow("only the visible bullet")
        << QByteArray(R"({\rtf1\pard{\pntext \bullet\tab}x\par\pard y})") << QStringList{"x|-1|0|0", "y|0|0|0"};
}

void TestRtf::lists()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, expected);
    ReadResult r;
    const auto doc = readDoc(rtf, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QStringList got;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextList *l = b.textList();
        // QTextListFormat counts indents from 1, so 1 is taken off to get the level. A block
        // outside a list gives zeros throughout.
        got << QStringLiteral("%1|%2|%3|%4")
                   .arg(b.text())
                   .arg(l ? int(l->format().style()) : 0)
                   .arg(l ? l->format().indent() - 1 : 0)
                   .arg(l ? l->itemNumber(b) : 0);
    }
    QCOMPARE(got, expected);
}

void TestRtf::listRoundTrip()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(u"要求："_qs);
    // Adds a paragraph and puts it into the given list, or starts a list with it when into is
    // null. The list is returned so that a later item can join it even after other lists have come
    // between.
    auto item = [&](const QString &text, QTextListFormat::Style style, int indent, QTextList *into) {
        // A fresh block format matters here: the new paragraph would otherwise inherit membership
        // in the list of the one before.
        c.insertBlock(QTextBlockFormat());
        c.insertText(text);
        if (into) {
            into->add(c.block());
            return into;
        }
        QTextListFormat lf;
        lf.setStyle(style);
        lf.setIndent(indent);
        return c.createList(lf);
    };
    QTextList *bullets = item(u"防潮"_qs, QTextListFormat::ListDisc, 1, nullptr);
    item(u"防震"_qs, QTextListFormat::ListDisc, 1, bullets);
    QTextList *numbers = item(u"外箱"_qs, QTextListFormat::ListDecimal, 1, nullptr);
    item(u"内盒"_qs, QTextListFormat::ListCircle, 2, nullptr);
    // Joins the first decimal list across the circle item one level down, so its item number is 1.
    // If the reader started a new list here, the number would be 0.
    item(u"标签"_qs, QTextListFormat::ListDecimal, 1, numbers);
    c.insertBlock(QTextBlockFormat());
    c.insertText(u"完"_qs);

    ReadResult r;
    const auto back = roundTrip(doc, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(blockTexts(*back), blockTexts(doc));
    // Only o is tested for the end; that g has as many blocks follows from the comparison of the
    // block texts above.
    for (QTextBlock o = doc.begin(), g = back->begin(); o.isValid(); o = o.next(), g = g.next()) {
        QCOMPARE(bool(g.textList()), bool(o.textList()));
        if (!o.textList())
            continue;
        QCOMPARE(g.textList()->format().style(), o.textList()->format().style());
        QCOMPARE(g.textList()->format().indent(), o.textList()->format().indent());
        QCOMPARE(g.textList()->itemNumber(g), o.textList()->itemNumber(o));
    }
}

// ---- pictures -------------------------------------------------------------------------------

void TestRtf::pictures()
{
    const QByteArray jpeg = kvtest::qtEncoded(kvtest::testPicture(40, 30), "JPEG");
    QTextDocument doc;
    // The resource holds the encoded JPEG bytes, not a decoded image, which lets the writer pass
    // them on unchanged.
    doc.addResource(QTextDocument::ImageResource, QUrl(u"pic:1"_qs), jpeg);
    QTextCursor c(&doc);
    c.insertText(u"前"_qs);
    QTextImageFormat f;
    f.setName(u"pic:1"_qs);
    f.setWidth(80);
    f.setHeight(60);
    c.insertImage(f);
    c.insertText(u"后"_qs);
    const QByteArray rtf = write(&doc);
    // \picw and \pich give the picture's own pixels, 40 × 30, while the goal sizes give the size
    // on the page in twips: 80 × 15 = 1200 and 60 × 15 = 900.
    QVERIFY(rtf.contains("\\pict\\jpegblip\\picw40\\pich30\\picwgoal1200\\pichgoal900")); // 80 and 60 pixels

    ReadResult r;
    const auto back = readDoc(rtf, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    QCOMPARE(r.pictures, 1);
    const auto imgs = images(*back);
    QCOMPARE(imgs.size(), size_t(1));
    QCOMPARE(imgs[0].width(), 80.0);
    QCOMPARE(imgs[0].height(), 60.0);
    // The bytes must be identical. Decoding and compressing again would lose quality at each save.
    QCOMPARE(back->resource(QTextDocument::ImageResource, QUrl(imgs[0].name())).toByteArray(), jpeg);
    // A picture takes up one character in the text, U+FFFC, which also shows its place between the
    // two words.
    QCOMPARE(back->begin().text(), u"前\uFFFC后"_qs);
}

void TestRtf::pictureForms()
{
    // A PNG in the picture-with-alternative form that word processors write, its size in
    // twips (300 × 150 → 20 × 10 pixels); the metafile alternative is not read.
    const QImage small = kvtest::testPicture(4, 2);
    const QByteArray png = kvtest::qtEncoded(small, "PNG");
    // The new line ends the last control word and the hex digits follow. \shppict is marked with
    // \* and still has to be read, while the group \nonshppict, which has no such mark, must be
    // dropped. Reading both would show two pictures.
    const QByteArray rtf = "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picw4\\pich2\\picwgoal300\\pichgoal150\n" + png.toHex()
                           + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b}";
    ReadResult r;
    auto doc = readDoc(rtf, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    auto imgs = images(*doc);
    QCOMPARE(imgs.size(), size_t(1));
    QCOMPARE(imgs[0].width(), 20.0);
    QCOMPARE(imgs[0].height(), 10.0);
    QCOMPARE(doc->begin().text(), u"a\uFFFCb"_qs);

    // A picture pasted into the editor is a QImage resource: written losslessly as PNG.
    QTextDocument pasted;
    pasted.addResource(QTextDocument::ImageResource, QUrl(u"pasted"_qs), small);
    QTextImageFormat f;
    f.setName(u"pasted"_qs);
    QTextCursor(&pasted).insertImage(f);
    const QByteArray out = write(&pasted);
    QVERIFY(out.contains("\\pngblip"));
    doc = readDoc(out, &r);
    imgs = images(*doc);
    QCOMPARE(imgs.size(), size_t(1));
    QImage got;
    QVERIFY(got.loadFromData(doc->resource(QTextDocument::ImageResource, QUrl(imgs[0].name())).toByteArray()));
    // Both images are brought to one format first, so the comparison is about pixels and not about
    // how PNG decoding chose to store them.
    QCOMPARE(got.convertToFormat(QImage::Format_RGB32), small.convertToFormat(QImage::Format_RGB32));
}

// Pictures as older editors kept them: a bitmap (DIB), or a metafile that only draws a
// bitmap (pasted pictures, inserted objects). The bitmap is shown and written back as PNG;
// a metafile that draws no bitmap is reported.
void TestRtf::olderPictureForms_data()
{
    const QImage img = kvtest::testPicture(6, 4);
    // What remains begins with the 40-byte information header, the form in which RTF and metafiles
    // hold a bitmap.
    const QByteArray dib = kvtest::qtEncoded(img, "BMP").mid(14); // the file header off
    // Metafile numbers are little-endian: the low byte goes first, and le32 below writes the low
    // word before the high one.
    auto le16 = [](QByteArray &b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto le32 = [&](QByteArray &b, qint64 v) {
        le16(b, int(v & 0xFFFF));
        le16(b, int((v >> 16) & 0xFFFF));
    };
    // Windows metafile: header (9 words), META_STRETCHDIB with the bitmap, META_EOF
    QByteArray stretch;
    // Metafile record sizes count 16-bit words and include the size field. The 28 bytes before the
    // bitmap are size 4, function 2, raster operation 4, colour use 2 and eight parameters of 2.
    le32(stretch, (28 + dib.size()) / 2);
    le16(stretch, 0x0F43);
    le32(stretch, 0x00CC0020); // SRCCOPY
    le16(stretch, 0);          // colours by RGB
    // The parameters are stored with the height before the width: source height 4 and width 6,
    // source y and x, then the same for the destination.
    for (int v : {4, 6, 0, 0, 4, 6, 0, 0})
        le16(stretch, v);
    stretch += dib;
    QByteArray wmf;
    for (int v : {1, 9, 0x0300})
        le16(wmf, v);
    // The file size is in words too: 18 bytes of header, the drawing record and 6 bytes for the
    // closing record. The largest record, written further down, is the drawing one.
    le32(wmf, (18 + stretch.size() + 6) / 2);
    le16(wmf, 0);
    le32(wmf, stretch.size() / 2);
    le16(wmf, 0);
    wmf += stretch;
    le32(wmf, 3);
    le16(wmf, 0);
    // enhanced metafile: EMR_HEADER (88 bytes), EMR_STRETCHDIBITS, EMR_EOF
    QByteArray emf;
    le32(emf, 1);
    le32(emf, 88);
    // The rest of the header stays zero, so the bitmap has to be found without the bounds or the
    // signature it would normally hold.
    emf += QByteArray(80, 0);
    // The bitmap is split into its 40-byte header and the pixels, which holds for a bitmap without
    // a colour table.
    const qint64 bmi = 40, bits = dib.size() - 40;
    le32(emf, 81);
    // Unlike above, sizes here are in bytes. The fixed part is 80: type and size 8, bounds 16 and
    // fourteen fields of 4.
    le32(emf, 80 + bmi + bits);
    emf += QByteArray(16, 0); // bounds
    // After four zero positions come the source size 6 × 4, then offset and length of the header
    // and of the pixels. Offsets count from the start of the record, so the header is at 80 and
    // the pixels at 80 + 40 = 120.
    for (qint64 v : std::initializer_list<qint64>{0, 0, 0, 0, 6, 4, 80, bmi, 80 + bmi, bits, 0, 0x00CC0020, 6, 4})
        le32(emf, v);
    emf += dib;
    le32(emf, 14);
    le32(emf, 20);
    emf += QByteArray(12, 0);
    QByteArray drawingOnly;
    for (int v : {1, 9, 0x0300})
        le16(drawingOnly, v);
    // The whole file is 12 words, 9 of header and 3 of closing record. With no record between them
    // there is no bitmap to find.
    le32(drawingOnly, 12);
    le16(drawingOnly, 0);
    le32(drawingOnly, 3);
    le16(drawingOnly, 0);
    le32(drawingOnly, 3);
    le16(drawingOnly, 0);

    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("shown");
    // Wraps the data as hex between the letters a and b, so the test can see that the text on both
    // sides survives. The goal sizes of 90 and 60 twips are 6 × 4 pixels, the size of the picture
    // itself.
    auto pict = [](const char *kind, const QByteArray &data) {
        return "{\\rtf1 a{\\pict" + QByteArray(kind) + "\\picw6\\pich4\\picwgoal90\\pichgoal60 " + data.toHex() + "}b}";
    };
    QTest::newRow("device-independent bitmap") << pict("\\dibitmap0", dib) << true;
    QTest::newRow("metafile with a bitmap") << pict("\\wmetafile8", wmf) << true;
    QTest::newRow("enhanced metafile with a bitmap") << pict("\\emfblip", emf) << true;
    QTest::newRow("metafile that only draws") << pict("\\wmetafile8", drawingOnly) << false;
    // The data claims a 40-byte header and a width of 0x7FFFFFFF, then stops after 8 bytes. The
    // length is passed explicitly because the bytes contain zeros, at which a C string would end.
    QTest::newRow("a bitmap header that lies") << pict("\\dibitmap0", QByteArray("\x28\0\0\0\xff\xff\xff\x7f", 8))
                                               << false;
}

void TestRtf::olderPictureForms()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, shown);
    ReadResult r;
    const auto doc = readDoc(rtf, &r);
    // A picture that cannot be shown makes the result not ok, although the text is read in full.
    QCOMPARE(r.ok, shown);
    QCOMPARE(r.pictures, shown ? 1 : 0);
    QCOMPARE(doc->toPlainText().remove(QChar::ObjectReplacementCharacter), u"ab"_qs);
    if (!shown)
        return;
    const auto imgs = images(*doc);
    QCOMPARE(imgs.size(), size_t(1));
    QCOMPARE(imgs[0].width(), 6.0); // 90 twips
    QImage got;
    // Naming the format makes this fail for a resource kept in its old form: the bitmap must have
    // been converted to PNG on reading.
    QVERIFY(got.loadFromData(doc->resource(QTextDocument::ImageResource, QUrl(imgs[0].name())).toByteArray(), "PNG"));
    QCOMPARE(got.convertToFormat(QImage::Format_RGB32), kvtest::testPicture(6, 4).convertToFormat(QImage::Format_RGB32));
    QVERIFY(write(doc.get()).contains("\\pngblip"));
}

// ---- robustness -----------------------------------------------------------------------------

void TestRtf::unknownGroups()
{
    // A group that opens with \* and an unknown word is skipped with all it contains, while an
    // unknown word without \* is ignored and its text kept. \bin5 covers the five bytes }}{{{ as
    // raw data; the next brace closes the group. Counting them as braces would throw off the
    // nesting of the rest. Of the field only the result is text, and the page header is none.
    const QByteArray rtf = R"({\rtf1\ansi{\*\generator Foo 1.0;}{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}})"
                           R"(before {\*\unknowndest secret {nested {deeper}} text} middle {\unknownword kept})"
                           R"({\*\bar \bin5 }}{{{} after {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}})"
                           R"( {\header page header} end})";
    ReadResult r;
    const auto doc = readDoc(rtf, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    // The double spaces are the ones that stood on either side of a skipped group.
    QCOMPARE(blockTexts(*doc), u"before  middle kept after link  end"_qs);
}

// The shape of what a word processor writes: associated fonts (\loch \hich \dbch), style
// sheet, theme and revision tables, section properties, a row definition repeated
// before \row; text in 宋体 given as GBK pairs.
void TestRtf::wordProcessorOutput()
{
    // The fonts are given several times over: \af for associated fonts, then \f after \loch, \hich
    // or \dbch. The heading's GBK bytes come under \f13 and the word Standard under \f0, so the
    // reader must pick the font that applies to each run.
    const QByteArray rtf = R"({\rtf1\adeflang1025\ansi\ansicpg936\uc2\adeff0\deff0\stshfdbch13\stshfloch0\deflang1033\deflangfe2052
{\fonttbl{\f0\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f13\fbidi \fnil\fcharset134\fprq2{\*\panose 02010600030101010101}\'cb\'ce\'cc\'e5{\*\falt SimSun};}}
{\colortbl;\red0\green0\blue0;\red255\green0\blue0;}
{\*\defchp \fs21\kerning2\loch\af0\hich\af0\dbch\af13 }
{\stylesheet{\qj \li0\ri0\nowidctlpar\wrapdefault\faauto\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs22\alang1025 \ltrch\fcs0 \fs21\lang1033\langfe2052\kerning2\loch\f0\hich\af0\dbch\af13\cgrid\langnp1033\langfenp2052 \snext0 \sqformat \spriority0 Normal;}}
{\*\rsidtbl \rsid1}{\*\generator Microsoft Word 11.0.0000;}{\info{\title x}{\author y}}
\paperw11906\paperh16838\margl1800\margr1800\margt1440\margb1440\gutter0\ltrsect
\sectd \ltrsect\linex0\headery851\footery992\colsx425\endnhere\sectlinegrid312\sectspecifyl\sftnbj {\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta \dbch .}}
\pard\plain \ltrpar\qc \li0\ri0\nowidctlpar\wrapdefault\faauto\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs22\alang1025 \ltrch\fcs0 \fs21\lang1033\langfe2052\kerning2\loch\af0\hich\af0\dbch\af13\cgrid {\rtlch\fcs1 \af0 \ltrch\fcs0 \b\fs32\cf2\loch\af13\hich\af13\dbch\f13\insrsid1 \'bc\'bc\'ca\'f5\'b1\'ea\'d7\'bc}{\rtlch\fcs1 \af0 \ltrch\fcs0 \b\fs32\insrsid1 \hich\af0\dbch\af13\loch\f0  Standard}{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 \par }
\trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw10 \trftsWidth1\tblind0\tblindtype3 \clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth2130 \cellx2022\clvertalt\clbrdrt\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth6390 \cellx8412\pard\plain \ltrpar\qj \li0\ri0\nowidctlpar\intbl\wrapdefault\faauto\rin0\lin0 \rtlch\fcs1 \af0 \ltrch\fcs0 \fs21\loch\af0\hich\af0\dbch\af13 {\rtlch\fcs1 \af0 \ltrch\fcs0 \hich\af13\dbch\af13\loch\f13 \'b3\'df\'b4\'e7}{\rtlch\fcs1 \af0 \ltrch\fcs0 \cell }{\rtlch\fcs1 \af0 \ltrch\fcs0 \hich\af0\dbch\af13\loch\f0 20 x 30 cm}{\rtlch\fcs1 \af0 \ltrch\fcs0 \cell }\pard\plain \ltrpar\qj \li0\ri0\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 {\rtlch\fcs1 \af0 \ltrch\fcs0 \trowd \irow0\irowband0\lastrow \ltrrow\ts11\trgaph108\trleft-108 \clvertalt\clbrdrt\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth2130 \cellx2022\clvertalt\clbrdrt\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth6390 \cellx8412\row }\pard \ltrpar\qj \li0\ri0\nowidctlpar\wrapdefault\faauto\rin0\lin0\itap0 {\rtlch\fcs1 \af0 \ltrch\fcs0 \hich\af13\dbch\af13\loch\f13 \'d2\'aa\'c7\'f3}{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 \par }}
)";
    ReadResult r;
    const auto doc = readDoc(rtf, &r);
    QVERIFY2(r.ok, qPrintable(r.message()));
    // The document ends with \par, which leaves one empty paragraph and hence the final new line.
    // Nothing from the style sheet, the information group or the section settings may appear.
    QCOMPARE(blockTexts(*doc), u"技术标准 Standard\n尺寸\n20 x 30 cm\n要求\n"_qs);
    expectRun(*doc, u"技术标准"_qs, u"宋体"_qs, 16, true, QColor(255, 0, 0));
    // The red of the heading ended with its group, so this run has no colour, while \b and \fs32
    // are given again in its own group.
    expectRun(*doc, u" Standard"_qs, u"Times New Roman"_qs, 16, true, QColor());
    QCOMPARE(doc->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextTable *t = firstTable(*doc);
    QVERIFY(t);
    // The row definition is repeated just before \row. It describes the same row once more and
    // must not add another row or more cells.
    QCOMPARE(t->rows(), 1);
    QCOMPARE(t->columns(), 2);
    QCOMPARE(cellText(t, 0, 1), u"20 x 30 cm"_qs);
    // widths from the cell edges, the first from the row's left edge at -108 twips
    QCOMPARE(t->format().columnWidthConstraints().value(0), QTextLength(QTextLength::FixedLength, 142.0)); // 2130
    // The second width is the distance between the edges: 8412 - 2022 = 6390 twips, 426 pixels.
    QCOMPARE(t->format().columnWidthConstraints().value(1), QTextLength(QTextLength::FixedLength, 426.0)); // 6390
}

void TestRtf::emptyDocuments()
{
    QTextDocument empty;
    ReadResult r;
    auto doc = roundTrip(empty, &r);
    QVERIFY(r.ok);
    // An empty document must not gain a paragraph on the way, or it would grow with each load and
    // save.
    QVERIFY(doc->isEmpty());
    QCOMPARE(doc->blockCount(), 1);

    doc = readDoc("{\\rtf1}", &r);
    QVERIFY(r.ok);
    QVERIFY(doc->isEmpty());

    // Empty input is not an empty document: without the RTF header it is refused, and the exact
    // message is part of the check.
    doc = readDoc("", &r);
    QVERIFY(!r.ok);
    QCOMPARE(r.message(), u"内容不是RTF格式，未能读入。"_qs);
    // The reader does not fall back to plain text and leaves the document empty. Showing such text
    // is done by the editor, see editorLoadsAndSaves().
    doc = readDoc("plain text", &r);
    QVERIFY(!r.ok);
    QVERIFY(doc->isEmpty());
}

// Every cut of a written file reads without failing: the text read is the beginning of the
// whole text (the last character may be half an escape), and the result says the file is
// incomplete.
void TestRtf::truncated()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(u"第一段 first paragraph"_qs);
    c.insertBlock();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(u"第二段，粗体"_qs, bold);
    c.insertBlock();
    c.insertText(QString::fromUtf8("third \xF0\x9F\x98\x80 end"));
    const QByteArray full = write(&doc);
    const QString fullText = blockTexts(doc);
    // The loop relies on this ending: each length it tries leaves out the closing brace, so no cut
    // is a whole file.
    QVERIFY(full.endsWith("}\n"));
    for (qsizetype len = 0; len < full.size() - 2; ++len) {
        ReadResult r;
        const auto part = readDoc(full.left(len), &r);
        QVERIFY2(!r.ok, qPrintable(QString::number(len)));
        const QString text = blockTexts(*part);
        // One character is taken off before comparing, because a cut may fall inside a two-byte
        // pair or between the halves of the emoji and leave a wrong last character. For empty text
        // left(-1) is the empty string again, which passes.
        QVERIFY2(fullText.startsWith(text.left(text.size() - 1)), qPrintable(QString::number(len) + u": "_qs + text));
    }
    ReadResult r;
    // This cut falls between two characters and inside the group, so the missing end is the only
    // problem and the message can be compared in full.
    readDoc(full.left(full.indexOf("\\'b4\\'d6")), &r); // cut before 粗
    QCOMPARE(r.message(), u"RTF内容不完整（文件被截断或括号不配对），只读入了前面的部分。"_qs);

    // a table cut anywhere
    QTextDocument withTable;
    QTextCursor t(&withTable);
    t.insertText(u"表前"_qs);
    t.insertTable(2, 2)->cellAt(1, 1).firstCursorPosition().insertText(u"格"_qs);
    const QByteArray tableRtf = write(&withTable);
    // Cuts fall in row definitions, in cells and between rows. Only the result is checked here;
    // what matters is that a half-built table neither stops the reader nor passes as complete.
    for (qsizetype len = 0; len < tableRtf.size() - 2; ++len) {
        ReadResult rr;
        const auto part = readDoc(tableRtf.left(len), &rr);
        QVERIFY(!rr.ok);
    }
}

void TestRtf::hostile_data()
{
    // The strings in present must each occur in the text. An empty absent or problem means that
    // nothing is checked for it.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("absent");
    QTest::addColumn<QString>("problem");
    const int n = 100000;
    // A hundred thousand nested groups are past the nesting limit, so b is dropped and the problem
    // reported. The groups beyond the limit still have to be counted down again, or c after them
    // would be lost.
    QTest::newRow("nesting bomb") << "{\\rtf1 a" + QByteArray(n, '{') + "b" + QByteArray(n, '}') + " c}" << false
                                  << QStringList{"a", "c"} << "b" << u"嵌套"_qs;
    // Nothing closes here, so the file also ends too early, and that is the message looked for.
    QTest::newRow("groups never closed") << "{\\rtf1 a" + QByteArray(2 * n, '{') + "b" << false << QStringList{"a"}
                                         << "" << u"不完整"_qs;
    // The same depth inside a skipped group is no problem: the result stays ok, and the b after
    // the group is read.
    QTest::newRow("deep nesting in a skipped group")
        << "{\\rtf1 a{\\*\\x" + QByteArray(n, '{') + QByteArray(n, '}') + "}b}" << true << QStringList{"ab"} << ""
        << "";
    // Reading ends with the brace that closes the first group. The further braces and the text
    // behind them are ignored without a report.
    QTest::newRow("closing braces after the end") << QByteArray("{\\rtf1 a}}}}} tail") << true << QStringList{"a"}
                                                  << "tail" << "";
    // The count does not fit 32 bits and goes far past the end of the data. The text before it
    // stays, and nothing is promised for what follows.
    QTest::newRow("huge binary count") << QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin99999999999 xx}b}") << false
                                       << QStringList{"a"} << "" << u"二进制"_qs;
    QTest::newRow("negative binary count") << QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin-5 xx}b}") << false << QStringList{"a"}
                                           << "" << u"二进制"_qs;
    // The bytes are no JPEG, so the picture is left out and reported, and the text on both sides
    // joins up.
    QTest::newRow("picture that does not decode") << QByteArray("{\\rtf1 a{\\pict\\jpegblip 0102030405}b}") << false
                                                  << QStringList{"ab"} << "" << u"无法解码"_qs;
    QTest::newRow("picture of another format") << QByteArray("{\\rtf1 a{\\pict\\macpict 0102}b}") << false
                                               << QStringList{"ab"} << "" << u"不支持格式"_qs;
    // The row defines one cell edge but holds 200 cells. The table may not grow beyond its column
    // limit, yet the text of each cell has to be kept, so 200 letters x are looked for.
    QByteArray cells = "{\\rtf1\\trowd\\cellx100\\pard\\intbl ";
    for (int i = 0; i < 200; ++i)
        cells += "x\\cell ";
    cells += "\\row\\pard end}";
    QTest::newRow("a row of 200 cells") << cells << true << QStringList{QString(200, u'x'), "end"} << "" << "";
    // The character number is beyond Unicode and becomes U+FFFD. The huge skip count swallows the
    // x but must stop at the closing brace, so the letter a follows directly. \'zz is no hex
    // number and may not take the c with it.
    QTest::newRow("numbers out of range")
        << QByteArray("{\\rtf1\\fs999999999999999999999{\\uc99999999 \\u99999999999 x}a\\li-99999999999 b\\'zz c}")
        << true << QStringList{u"\uFFFDa"_qs, "b", "c"} << "" << "";
    // Cell and row marks with no row definition before them must not lose the text between them.
    QTest::newRow("cell marks without a table") << QByteArray("{\\rtf1 a\\cell\\cell b\\row c}") << true
                                                << QStringList{"a", "b", "c"} << "" << "";
    // Limits of size: text past 64 MB is not read at all; a picture whose header claims
    // 9,000 × 9,000 pixels (81 million, past the 64 million of a decoded picture) is dropped
    // undecoded; pictures past the thousandth are dropped.
    QTest::newRow("text past 64 MB") << "{\\rtf1 " + QByteArray(64 * 1024 * 1024, 'a') + "}" << false << QStringList{}
                                     << "a" << u"64MB的上限"_qs;
    // The size is changed inside a real PNG. Eight bytes of signature, a 4-byte length and the
    // 4-byte chunk name come first, so the width is at 16 and the height at 20, high byte first:
    // 9000 is 0x2328.
    QByteArray png = kvtest::qtEncoded(kvtest::testPicture(4, 4), "png");
    for (int at : {16, 20}) { // width and height of the header chunk
        png[at] = 0;
        png[at + 1] = 0;
        png[at + 2] = char(9000 >> 8);
        png[at + 3] = char(9000 & 0xFF);
    }
    // The checksum covers the chunk name and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 29. It has to be renewed, or the header would count as damaged
    // and the row would not test the size limit.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    QTest::newRow("picture past the pixel limit") << "{\\rtf1 a{\\pict\\pngblip " + png.toHex() + "}b}" << false
                                                  << QStringList{"ab"} << "" << u"图片太大"_qs;
    const QByteArray small = "{\\pict\\jpegblip " + kvtest::qtEncoded(kvtest::testPicture(8, 8), "JPEG").toHex() + "}";
    QByteArray many = "{\\rtf1 a";
    // 1001 is the first number past the limit, so one picture is dropped. The b after it proves
    // that reading goes on.
    for (int i = 0; i < 1001; ++i)
        many += small;
    QTest::newRow("a thousand and one pictures") << many + "b}" << false << QStringList{"ab"} << ""
                                                 << u"超过1000张的上限"_qs;
}

void TestRtf::hostile()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, ok);
    QFETCH(QStringList, present);
    QFETCH(QString, absent);
    QFETCH(QString, problem);
    ReadResult r;
    const auto doc = readDoc(rtf, &r);
    QCOMPARE(r.ok, ok);
    // Paragraph ends and picture marks are taken out, so that text parted by a dropped group, a
    // cell or a picture can be looked for as one string.
    const QString text = doc->toPlainText().remove(QLatin1Char('\n')).remove(QChar::ObjectReplacementCharacter);
    for (const QString &p : present)
        QVERIFY2(text.contains(p), qPrintable(text.left(200)));
    if (!absent.isEmpty())
        QVERIFY2(!text.contains(absent), qPrintable(text.left(200)));
    if (!problem.isEmpty())
        QVERIFY2(r.message().contains(problem), qPrintable(r.message()));
    // Only some of the rows produce a table; for those the column limit holds whatever the input
    // asked for.
    if (QTextTable *t = firstTable(*doc))
        QVERIFY(t->columns() <= ReadLimits().maxTableColumns);
    QVERIFY(r.pictures <= ReadLimits().maxPictures);
}

void TestRtf::pictureLimit()
{
    const QByteArray jpeg = kvtest::qtEncoded(kvtest::testPicture(40, 30), "JPEG");
    // The test means something only if the picture is larger than the limit of 200 bytes set
    // below.
    QVERIFY(jpeg.size() > 200);
    const QByteArray rtf = "{\\rtf1 a{\\pict\\jpegblip " + jpeg.toHex() + "}b}";
    ReadLimits limits;
    limits.maxPictureBytes = 200;
    ReadResult r;
    const auto doc = readDoc(rtf, &r, limits);
    QVERIFY(!r.ok);
    QCOMPARE(r.pictures, 0);
    QVERIFY(r.message().contains(u"超过"_qs));
    QCOMPARE(doc->toPlainText(), u"ab"_qs);
    // The same bytes under the default limits are accepted, so the refusal above came from the
    // limit and not from the picture.
    readDoc(rtf, &r); // within the default limit
    QVERIFY(r.ok);
    QCOMPARE(r.pictures, 1);
}

void TestRtf::plainText()
{
    const QByteArray rtf = R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4\par
\trowd\cellx1000\cellx2000\pard\intbl A\cell B\cell\row\pard {\pict\jpegblip 00} end})";
    // Each cell ends in a new line like a paragraph, and the picture leaves no mark. The space
    // before end is text, since it follows a closing brace and not a control word.
    QCOMPARE(toPlainText(rtf), u"中文\nA\nB\n end"_qs);
}

// ---- the editor widget ----------------------------------------------------------------------

void TestRtf::editorLoadsAndSaves()
{
    RichTextEditor ed;
    // The spy is in place before the first load, so the count of zero below shows that loading
    // does not count as a change by the user.
    QSignalSpy changed(&ed, &RichTextEditor::changed);
    ReadResult r = ed.setRtf(R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4 text})");
    QVERIFY(r.ok);
    QCOMPARE(ed.textEdit()->toPlainText(), u"中文 text"_qs);
    QVERIFY(!ed.isModified());
    QCOMPARE(changed.count(), 0);

    ed.textEdit()->selectAll();
    // The commands are triggered through their actions, the way the buttons and shortcuts reach
    // them.
    ed.action(RichTextEditor::Command::Bold)->trigger();
    QVERIFY(ed.isModified());
    QVERIFY(changed.count() > 0);
    // Moving the cursor drops the selection, so the paragraph commands below work on the paragraph
    // the cursor is in.
    ed.textEdit()->moveCursor(QTextCursor::Start);
    ed.action(RichTextEditor::Command::AlignCenter)->trigger();
    ed.action(RichTextEditor::Command::Bullets)->trigger();
    ed.action(RichTextEditor::Command::IndentMore)->trigger(); // a list item goes a level down
    // The result is checked on the saved RTF, not on the widget's own document, so the commands
    // also have to survive writing.
    const auto back = readDoc(ed.rtf(), &r);
    QVERIFY(r.ok);
    QCOMPARE(formatOf(*back, u"中文 text"_qs).fontWeight(), int(QFont::Bold));
    QCOMPARE(back->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(back->begin().textList());
    QCOMPARE(back->begin().textList()->format().style(), QTextListFormat::ListDisc);
    // The bullet command starts at indent 1, and one step more makes 2.
    QCOMPARE(back->begin().textList()->format().indent(), 2);

    // the bar follows the text
    ed.textEdit()->moveCursor(QTextCursor::End);
    // The buttons must show the format at the cursor after a mere move, or the next click would
    // switch the wrong way.
    QVERIFY(ed.action(RichTextEditor::Command::Bold)->isChecked());
    QVERIFY(ed.action(RichTextEditor::Command::AlignCenter)->isChecked());
    QVERIFY(ed.action(RichTextEditor::Command::Bullets)->isChecked());

    // Text that is not RTF is reported as such and still shown as plain text, so old contents are
    // not lost from view.
    r = ed.setRtf("older plain text");
    QVERIFY(!r.ok);
    QCOMPARE(ed.textEdit()->toPlainText(), u"older plain text"_qs);
    // Clearing also resets the modified mark.
    ed.clear();
    QVERIFY(ed.isEmpty());
    QVERIFY(!ed.isModified());
}

void TestRtf::editorPictures()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(u"图.png"_qs);
    QVERIFY(kvtest::writeFile(png, kvtest::qtEncoded(kvtest::testPicture(300, 200), "PNG")));
    const QString text = dir.filePath(u"notes.txt"_qs);
    QVERIFY(kvtest::writeFile(text, "not a picture"));

    RichTextEditor ed;
    ed.resize(600, 400);
    QSignalSpy inserted(&ed, &RichTextEditor::pictureInserted);
    // An empty string means success; any other return value is the message for the user.
    QCOMPARE(ed.insertPictureFile(png), QString());
    QCOMPARE(inserted.count(), 1);
    QVERIFY(ed.isModified());
    auto imgs = images(*ed.textEdit()->document());
    QCOMPARE(imgs.size(), size_t(1));
    const QByteArray stored =
        ed.textEdit()->document()->resource(QTextDocument::ImageResource, QUrl(imgs[0].name())).toByteArray();
    QVERIFY(kv::picture::isJpeg(stored)); // every stored picture is JPEG
    // The conversion keeps the full pixel size, although the editor itself is only 600 × 400.
    QCOMPARE(kv::picture::jpegSize(stored), std::optional<QSize>(QSize(300, 200)));

    // Neither a file that is no picture nor a missing one may send the signal or leave anything in
    // the document; the two counts below are unchanged.
    QVERIFY(!ed.insertPictureFile(text).isEmpty());
    QVERIFY(!ed.insertPictureFile(dir.filePath(u"missing.jpg"_qs)).isEmpty());
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(images(*ed.textEdit()->document()).size(), size_t(1));

    const QByteArray rtf = ed.rtf();
    QVERIFY(rtf.contains("\\jpegblip"));
    ReadResult r;
    const auto back = readDoc(rtf, &r);
    QCOMPARE(r.pictures, 1);
}

void TestRtf::editorReadOnly()
{
    RichTextEditor ed;
    ed.setRtf(R"({\rtf1 fixed})");
    ed.setReadOnly(true);
    QVERIFY(ed.textEdit()->isReadOnly());
    QVERIFY(!ed.action(RichTextEditor::Command::Bold)->isEnabled());
    QVERIFY(!ed.action(RichTextEditor::Command::InsertPicture)->isEnabled());
    QVERIFY(!ed.fontBox()->isEnabled());
    // The larger window stays available for reading when editing is off.
    QVERIFY(ed.action(RichTextEditor::Command::EditingWindow)->isEnabled());
    // Insertion from code is refused too, with a message, so the block does not depend on the
    // buttons being disabled.
    QVERIFY(!ed.insertPicture(kvtest::testPicture(10, 10)).isEmpty());
    ed.textEdit()->selectAll();
    // Triggering the disabled action must leave the text as it is.
    ed.action(RichTextEditor::Command::Bold)->trigger();
    QVERIFY(!ed.isModified());
    ed.setReadOnly(false);
    QVERIFY(ed.action(RichTextEditor::Command::Bold)->isEnabled());
}

void TestRtf::editorAccessibility()
{
    RichTextEditor ed;
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    int buttons = 0;
    QList<QToolButton *> all = ed.formatBar()->findChildren<QToolButton *>();
    all += ed.commandBar()->findChildren<QToolButton *>();
    for (QToolButton *b : all) {
        // Leaves out buttons without an action, such as the one a QToolBar uses for items that do
        // not fit, and commands that are hidden.
        if (!b->defaultAction() || !b->defaultAction()->isVisible())
            continue;
        ++buttons;
        QVERIFY2(hasChinese(b->accessibleName()), qPrintable(b->text()));
        QVERIFY2(hasChinese(b->toolTip()), qPrintable(b->text()));
    }
    // The exact number keeps the loop from passing with nothing to check. A new command in either
    // bar has to be counted here as well.
    QCOMPARE(buttons, 14);
    QCOMPARE(ed.fontBox()->accessibleName(), u"字体"_qs);
    QCOMPARE(ed.sizeBox()->accessibleName(), u"字号"_qs);
    QVERIFY(!ed.textEdit()->accessibleName().isEmpty());
    QVERIFY(hasChinese(ed.fontBox()->toolTip()));
    QVERIFY(hasChinese(ed.sizeBox()->toolTip()));
}

// "编辑" opens the larger window under the caller's caption; "确定" brings its text back,
// "取消" does not.
void TestRtf::editingWindow()
{
    RichTextEditor ed;
    ed.setEditingWindowTitle(u"技术标准"_qs);
    ed.setRtf(R"({\rtf1\ansi\ansicpg936 \'d4\'ad\'ce\'c4})"); // 原文
    QSignalSpy changed(&ed, &RichTextEditor::changed);
    QString title;
    // Must be called before openEditingWindow(), which does not return until the window closes.
    // The zero timer fires inside the window's own event loop, where the window is the active
    // modal widget. typed and button are captured by value because the arguments are gone by then,
    // while title is a reference to a variable that is still there.
    auto typeAndPress = [&](const QString &typed, const char *button) {
        QTimer::singleShot(0, this, [&, typed, button] {
            auto *w = qobject_cast<RichTextWindow *>(QApplication::activeModalWidget());
            QVERIFY(w);
            title = w->windowTitle();
            w->editor()->textEdit()->moveCursor(QTextCursor::End);
            w->editor()->textEdit()->insertPlainText(typed);
            // The buttons are found by object name, so the test does not depend on their captions.
            w->findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
        });
    };
    typeAndPress(u"，新增"_qs, "okButton");
    QVERIFY(ed.openEditingWindow());
    QCOMPARE(title, u"技术标准"_qs);
    QCOMPARE(ed.textEdit()->toPlainText(), u"原文，新增"_qs);
    QVERIFY(ed.isModified());
    // The accepted text counts as one change, however much was typed in the window.
    QCOMPARE(changed.count(), 1);

    typeAndPress(u"不要"_qs, "cancelButton");
    QVERIFY(!ed.openEditingWindow());
    QCOMPARE(ed.textEdit()->toPlainText(), u"原文，新增"_qs);
    // Cancelling leaves the text and the number of signals as they were after the first window.
    QCOMPARE(changed.count(), 1);
}

// Creates the QApplication that the widget tests need and runs the slots of the class. The include
// after it brings in the meta-object code, which a Q_OBJECT class defined in a source file
// requires.
QTEST_MAIN(TestRtf)
#include "test_rtf.moc"
