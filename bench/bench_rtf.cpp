// RTF speed: writes and reads a generated technical standard of about 100 pages (a heading,
// paragraphs of Chinese and English text with bold and coloured runs, a bullet list and an
// 8 × 5 table with a grey header row on every page; a photo on every tenth page), and
// prints the size and the median time of each over several runs.
//
//   bench_rtf [runs]      (default 5)
//
// No database is involved: --pg is accepted, so that every benchmark takes it, and changes nothing.
#include "benchdb.h"
#include "platform/picture/picture.h"
#include "platform/rtf/rtf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One in-memory document is built once, then every run turns it into RTF bytes and parses those
// bytes into a fresh document, with the two halves timed apart. The page builder works through a
// single cursor whose position carries over from page to page, so the order of its steps is the
// layout. The process exits with 1 if any run reads back different text, which makes it a
// round-trip check as well.
const char16_t *kPhrases[] = {
    u"产品外观应整洁，无裂纹、无变形、无明显色差。",
    u"The surface shall be free from cracks, burrs and visible scratches. ",
    u"釉面光滑均匀，不得有针孔、缩釉、橘釉等缺陷；",
    u"Dimensions are measured at 23 ± 2 °C after 24 h conditioning. ",
    u"包装应符合出口要求，外箱采用五层瓦楞纸箱，内盒单独包装。",
    u"Lead and cadmium release shall not exceed the limits of FDA CPG 7117.07. ",
    u"每批货物随机抽取样品进行跌落试验，跌落高度为76厘米。",
};

// Expects an empty document, because the first heading goes into the block that is already there.
// With fewer than ten pages no photo is placed.
void buildStandard(QTextDocument &doc, int pages)
{
    QTextCursor c(&doc);
    QTextCharFormat body;
    body.setFontFamilies({QStringLiteral("宋体")});
    body.setFontPointSize(10.5);
    QTextCharFormat bold = body;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red = body;
    red.setForeground(QColor(200, 0, 0));
    QTextCharFormat heading = bold;
    heading.setFontPointSize(14);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setBottomMargin(8);
    QTextBlockFormat para;
    para.setTextIndent(28);
    para.setLineHeight(150, QTextBlockFormat::ProportionalHeight);

    // The photo is computed, so no image file is needed: red rises with x, green with y (both from
    // 0 to 254), and blue is the product modulo 256, which adds fine detail for the JPEG encoder
    // to deal with.
    const QByteArray photo = kv::picture::encodeJpeg([] {
        QImage img(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                img.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 300, (x * y) % 256));
        return img;
    }());
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bench:photo")), photo);

    // Counts on across pages. A page uses 8 × 5 + 4 = 44 phrases and 44 % 7 = 2, so each page
    // starts two phrases further on than the one before, and the pattern repeats after seven
    // pages.
    int phrase = 0;
    for (int p = 1; p <= pages; ++p) {
        // On page 1 this formats the document's initial block, later the block inserted at the end
        // of the previous round.
        c.setBlockFormat(centred);
        c.insertText(QStringLiteral("第%1章  技术要求 Technical requirements %1").arg(p), heading);
        for (int k = 0; k < 8; ++k) {
            c.insertBlock(para, body);
            c.insertText(QStringLiteral("%1.%2 ").arg(p).arg(k + 1), bold);
            for (int s = 0; s < 5; ++s)
                c.insertText(QString::fromUtf16(kPhrases[phrase++ % 7]), s == 2 ? red : body);
        }
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        QTextList *list = nullptr;
        // The first item creates the list and the others join it explicitly, since a block
        // inserted with a plain format does not belong to the list. The null pointer at the start
        // of each page gives every page its own list.
        for (int k = 0; k < 4; ++k) {
            c.insertBlock(QTextBlockFormat(), body);
            c.insertText(QString::fromUtf16(kPhrases[phrase++ % 7]), body);
            if (list)
                list->add(c.block());
            else
                list = c.createList(lf);
        }
        c.insertBlock(QTextBlockFormat(), body);
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setCellPadding(3);
        tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 60), QTextLength(QTextLength::FixedLength, 160),
                                      QTextLength(QTextLength::FixedLength, 120), QTextLength(QTextLength::FixedLength, 120),
                                      QTextLength(QTextLength::FixedLength, 160)});
        QTextTable *t = c.insertTable(8, 5, tf);
        const QString titles[] = {QStringLiteral("序号"), QStringLiteral("检验项目"), QStringLiteral("标准值"),
                                  QStringLiteral("允许偏差"), QStringLiteral("检验方法 Method")};
        QTextTableCellFormat grey;
        grey.setBackground(QColor(220, 220, 220));
        for (int col = 0; col < 5; ++col) {
            t->cellAt(0, col).setFormat(grey);
            t->cellAt(0, col).firstCursorPosition().insertText(titles[col], bold);
        }
        // Row 4, for example, reads 100 + 4 * 5 = "120 mm" with a tolerance of 4 % 3 + 1 = "± 2
        // mm".
        for (int row = 1; row < 8; ++row) {
            t->cellAt(row, 0).firstCursorPosition().insertText(QString::number(row), body);
            t->cellAt(row, 1).firstCursorPosition().insertText(QStringLiteral("尺寸 Size %1").arg(row), body);
            t->cellAt(row, 2).firstCursorPosition().insertText(QStringLiteral("%1 mm").arg(100 + row * 5), body);
            t->cellAt(row, 3).firstCursorPosition().insertText(QStringLiteral("± %1 mm").arg(row % 3 + 1), body);
            t->cellAt(row, 4).firstCursorPosition().insertText(QStringLiteral("GB/T 3810.%1-2016 卡尺测量").arg(row), body);
        }
        // insertTable leaves the cursor in the first cell; without this move the photo and the
        // next page would land inside the table.
        c.movePosition(QTextCursor::End);
        if (p % 10 == 0) {
            QTextImageFormat img;
            img.setName(QStringLiteral("bench:photo"));
            img.setWidth(400);
            img.setHeight(300);
            c.setBlockFormat(centred);
            c.insertImage(img);
            c.insertBlock(QTextBlockFormat(), body);
        }
        // Merged rather than set, so that only the page break is added to the block's format. The
        // next heading's block is inserted with a fresh format and does not inherit the break.
        QTextBlockFormat next;
        next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
        c.mergeBlockFormat(next);
        if (p < pages)
            c.insertBlock(QTextBlockFormat(), body);
    }
}

// Needs at least one value. For an even count it takes the upper of the two middle values: 1, 2,
// 3, 4 gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::offscreenUnlessSet();
    if (bench::takeFlag(argc, argv, "--pg"))
        std::printf("database: none (RTF only; --pg changes nothing)\n");
    QApplication app(argc, argv);
    // Zero, a negative number or text that atoi reads as 0 becomes one run, which keeps the
    // vectors given to median from being empty.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTextDocument doc;
    QElapsedTimer timer;
    timer.start();
    buildStandard(doc, 100);
    std::printf("generated: %d blocks, %lld characters in %.0f ms\n", doc.blockCount(),
                qlonglong(doc.characterCount()), timer.nsecsElapsed() / 1e6);

    std::vector<double> writes, reads;
    QByteArray rtf;
    bool same = true;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        rtf = kv::rtf::write(&doc);
        writes.push_back(timer.nsecsElapsed() / 1e6);
        QTextDocument back;
        // Restarted after the target document exists, so its construction is not counted as
        // reading.
        timer.restart();
        const kv::rtf::ReadResult r = kv::rtf::read(rtf, &back);
        reads.push_back(timer.nsecsElapsed() / 1e6);
        // Only plain text is compared, not formats or picture contents. Once false, the flag stays
        // false for the remaining runs.
        same = same && r.ok && back.toPlainText() == doc.toPlainText();
    }
    std::printf("RTF: %.0f KB\n", rtf.size() / 1024.0);
    std::printf("write: %.1f ms (median of %d)\n", median(writes), runs);
    std::printf("read:  %.1f ms (median of %d)\n", median(reads), runs);
    std::printf("read back the same text: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
