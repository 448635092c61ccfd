/*
 * Draws prepared pages and sends them to an image, a PDF file or a printer. These paths meet in
 * drawPage, which walks a page's items through drawItem and takes decoded pictures from a
 * PicturePass. A pass is made for a fixed list of pages and steps on with next(), so the drawing
 * loop has to follow that list in the same order. PdfFile needs begin() first, then draw() for one
 * or more batches, then finish(). A picture that cannot be read does not stop the run; it is
 * collected and reported at the end.
 */
#include "platform/report/reportrender.h"

#include "platform/report/reportengine.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>

#include <map>
#include <optional>

namespace kv::report {

namespace {

// Fits the modules of it.bars, a string where '1' is a dark one, to the width of the rect. A
// non-empty text takes one line of height at the bottom, and the bars get what is left.
void drawBarcode(QPainter &p, const PageItem &it, const QRectF &r, double dpi)
{
    QRectF bars = r;
    if (!it.text.isEmpty()) {
        const QFont f = reportFont(it.family, it.fontSize);
        p.setFont(f);
        // Measured for the painter's device, so the height is in the same units as the rect.
        const double th = QFontMetricsF(f, p.device()).height();
        bars.setBottom(r.bottom() - th);
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left(), bars.bottom(), r.width(), th), Qt::AlignCenter, it.text);
    }
    // May be a fraction: 95 modules over 200 units are about 2.1 units each.
    const double module = bars.width() / it.bars.size();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Draws each run of dark modules as one rectangle: "1011" gives one bar of one module and one
    // of two. Separate rectangles would show a faint seam where they touch, as antialiasing is on.
    for (int i = 0; i < it.bars.size();) {
        if (it.bars[i] != '1') { ++i; continue; }
        int j = i;
        while (j < it.bars.size() && it.bars[j] == '1') ++j;
        p.drawRect(QRectF(bars.left() + i * module, bars.top(), (j - i) * module, bars.height()));
        i = j;
    }
    p.setBrush(Qt::NoBrush);
}

// Draws the page that the pass gave last.
void drawPage(QPainter &p, const Page &page, double dpi, PicturePass &pictures)
{
    // Keeps the hints, fonts and pens set for this page from reaching whatever the caller draws
    // next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Items are painted in list order, so a later one covers an earlier one.
    for (const PageItem &it : page.items)
        drawItem(p, it, dpi, it.kind == ItemKind::Picture ? pictures.image(it) : QImage());
    p.restore();
}

} // namespace

// Lines and rects return from the switch; the other kinds go on to the frame code below it, so a
// frame is painted over its content.
void drawItem(QPainter &p, const PageItem &it, double dpi, const QImage &picture)
{
    const double s = dpi / 25.4;
    const QRectF rect(it.rect.x() * s, it.rect.y() * s, it.rect.width() * s, it.rect.height() * s);
    // Never thinner than one device unit: 0.2 mm is 0.76 units at 96 dpi and becomes 1, but 4.7 at
    // 600 dpi.
    QPen pen(it.color, std::max(1.0, it.lineWidth * s));
    // Square caps reach half a pen width past the ends, which fills the corners where two frame
    // sides meet.
    pen.setCapStyle(Qt::SquareCap);
    switch (it.kind) {
    case ItemKind::Line:
        p.setPen(pen);
        p.drawLine(rect.topLeft(), rect.bottomRight());
        return;
    case ItemKind::Rect:
        p.setPen(pen);
        p.setBrush(it.background.isValid() ? QBrush(it.background) : QBrush());
        p.drawRect(rect);
        p.setBrush(Qt::NoBrush);
        return;
    case ItemKind::Picture:
        // Stretches the picture to the whole rect; its proportions are not looked at here.
        p.drawImage(rect, picture);
        break;
    case ItemKind::Barcode:
        drawBarcode(p, it, rect, dpi);
        break;
    case ItemKind::Text:
        if (it.background.isValid())
            p.fillRect(rect, it.background);
        // Setting a font makes the painter resolve it again; most items keep the one before.
        if (const QFont f = reportFont(it.family, it.fontSize, it.bold, it.italic, it.underline); !(p.font() == f))
            p.setFont(f);
        p.setPen(pen); // the frame's pen: text takes its colour, and the painter keeps one pen

        // Text keeps 0.5 mm from the left and right edges, so it does not touch a frame.
        p.drawText(rect.adjusted(0.5 * s, 0, -0.5 * s, 0), it.align | (it.wrap ? int(Qt::TextWordWrap) : 0), it.text);
        break;
    case ItemKind::RichText: {
        QTextDocument doc;
        // Makes the layout measure fonts at the device's resolution; at screen resolution the text
        // would come out far too small on a 600 dpi page.
        doc.documentLayout()->setPaintDevice(p.device());
        doc.setDefaultFont(reportFont(it.family, it.fontSize));
        doc.setDocumentMargin(0);
        doc.setUseDesignMetrics(true);
        doc.setHtml(it.text);
        doc.setTextWidth(rect.width());
        p.save();
        p.translate(rect.topLeft());
        // The rectangle clips the text; the extra 0.5 mm leaves room under the last line when the
        // layout is slightly higher than the rect.
        doc.drawContents(&p, QRectF(0, 0, rect.width(), rect.height() + 0.5 * s));
        p.restore();
        break;
    }
    }
    // Bits: 1 left, 2 top, 4 right, 8 bottom; 10 gives a line above and one below.
    if (it.frame) {
        p.setPen(pen);
        if (it.frame & 1) p.drawLine(rect.topLeft(), rect.bottomLeft());
        if (it.frame & 2) p.drawLine(rect.topLeft(), rect.topRight());
        if (it.frame & 4) p.drawLine(rect.topRight(), rect.bottomRight());
        if (it.frame & 8) p.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
}

// A page number out of range draws nothing and reports nothing. Failures are appended, so one list
// can serve several calls.
void renderPage(QPainter &p, const PreparedReport &r, int page, double dpi, QStringList *failures)
{
    if (page < 0 || page >= r.pageCount())
        return;
    PicturePass pictures(r, {page}, PicturePass::Keep::Recent);
    drawPage(p, pictures.next(), dpi, pictures);
    if (failures)
        *failures += pictures.failures();
}

QImage renderPageImage(const PreparedReport &r, int page, double dpi, QStringList *failures)
{
    // Millimetres to pixels: 210 mm at 96 dpi is 793.7, rounded to 794.
    const QSize size(qRound(r.paperMm.width() / 25.4 * dpi), qRound(r.paperMm.height() / 25.4 * dpi));
    QImage img(size, QImage::Format_RGB32);
    // Fonts follow the image's own resolution, so it has to be set before the painter opens on the
    // image.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage holds undefined pixels until it is filled.
    img.fill(Qt::white);
    QPainter p(&img);
    renderPage(p, r, page, dpi, failures);
    return img;
}

// The page layout is set here, before begin(), because the first page takes it when the painter
// starts. Zero margins put the painter's origin at the paper corner.
PdfFile::PdfFile(const QString &path, const QString &title, const QSizeF &paperMm)
    : path_(path), pdf_(std::make_unique<QPdfWriter>(path)), painter_(std::make_unique<QPainter>())
{
    pdf_->setTitle(title);
    pdf_->setCreator(QStringLiteral("Korvalis"));
    pdf_->setResolution(600);
    pdf_->setPageSize(QPageSize(paperMm, QPageSize::Millimeter));
    pdf_->setPageMargins(QMarginsF(0, 0, 0, 0));
}

PdfFile::~PdfFile()
{
    // The painter must end while the writer it paints on still exists.
    if (painter_->isActive())
        painter_->end();
}

bool PdfFile::begin(QString *error)
{
    if (painter_->begin(pdf_.get()))
        return true;
    if (error)
        *error = QStringLiteral("PDF 文件 %1 无法写入。").arg(QDir::toNativeSeparators(path_));
    return false;
}

void PdfFile::draw(const PreparedReport &r)
{
    PicturePass pictures(r, allPages(r));
    for (int i = 0; i < r.pageCount(); ++i) {
        // Counts over all draw() calls. begin() already provides the first page, so a new one is
        // started before every page but that; otherwise the file would open with a blank page.
        if (pages_++ > 0)
            pdf_->newPage();
        drawPage(*painter_, pictures.next(), pdf_->resolution(), pictures);
    }
    failures_ += pictures.failures();
}

bool PdfFile::finish(QString *error, bool *written)
{
    if (written)
        *written = false;
    painter_->end();
    if (written)
        *written = true;
    if (failures_.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("PDF 文件 %1 已写出，但%2").arg(QDir::toNativeSeparators(path_), failedPicturesText(failures_));
    return false;
}

bool writePdf(const PreparedReport &r, const QString &path, QString *error, bool *written)
{
    if (written)
        *written = false;
    PdfFile pdf(path, r.title, r.paperMm);
    if (!pdf.begin(error))
        return false;
    pdf.draw(r);
    return pdf.finish(error, written);
}

bool writePdf(ReportEngine &engine, const QString &path, QString *error, bool *written,
              const std::function<bool(int pages)> &progress)
{
    if (written)
        *written = false;
    // Created with the first batch, because title and paper size come from it; if no batch
    // arrives, no file is made.
    std::optional<PdfFile> pdf;
    bool opened = true;
    const bool laidOut = engine.prepare(
        [&](const PreparedReport &pages, int first) {
            if (!pdf) {
                pdf.emplace(path, pages.title, pages.paperMm);
                if (!(opened = pdf->begin(error)))
                    return false;
            }
            pdf->draw(pages);
            // With 20 pages before this batch and 5 in it, progress hears 25.
            return !progress || progress(first + pages.pageCount());
        },
        error);
    if (!pdf || !opened)
        return false;
    if (!laidOut) {
        // Stopped or failed: no half-written report stays behind.
        pdf.reset();
        // Comes after the reset, which closes the file; Windows does not delete a file that is
        // still open.
        QFile::remove(path);
        return false;
    }
    return pdf->finish(error, written);
}

// Page numbers come in 1-based, with 0 for no limit. Pages 2 to 3 in two copies give 1,2,1,2
// collated and 1,1,2,2 otherwise. A start past the last page gives an empty list.
QList<int> printSequence(int pageCount, int fromPage, int toPage, int copies, bool collate)
{
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? std::min(toPage, pageCount) - 1 : pageCount - 1;
    copies = std::max(1, copies);
    QList<int> seq;
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int i = first; i <= last; ++i)
                seq << i;
    } else {
        for (int i = first; i <= last; ++i)
            for (int c = 0; c < copies; ++c)
                seq << i;
    }
    return seq;
}

bool printReport(const PreparedReport &r, QPrinter *printer, QString *error, bool usePrinterPage)
{
    // Puts the origin at the paper corner instead of the corner of the printable area, as drawItem
    // measures from the paper.
    printer->setFullPage(true);
    if (!usePrinterPage) {
        printer->setPageOrientation(QPageLayout::Portrait); // the paper size is already oriented
        printer->setPageSize(QPageSize(r.paperMm, QPageSize::Millimeter));
    }
    int from = 0, to = 0;
    if (printer->printRange() == QPrinter::PageRange) {
        from = printer->fromPage();
        to = printer->toPage();
    }
    // The printer makes its own copies when it can; otherwise the pages are repeated here.
    const bool own = !printer->supportsMultipleCopies();
    const QList<int> seq = printSequence(r.pageCount(), from, to, own ? printer->copyCount() : 1,
                                         printer->collateCopies());
    // Checked before the painter begins, so that no empty print job is started.
    if (seq.isEmpty()) {
        if (error)
            *error = QStringLiteral("所选页码范围内没有可打印的页。");
        return false;
    }
    QPainter p;
    if (!p.begin(printer)) {
        if (error)
            *error = QStringLiteral("打印机无法开始打印。");
        return false;
    }
    const double dpi = printer->resolution();
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    // The smaller ratio keeps the proportions and the whole page on the paper: A3 pages on A4 are
    // scaled by about 0.71.
    const double scale = usePrinterPage
        ? std::min(paper.width() / (r.paperMm.width() / 25.4 * dpi), paper.height() / (r.paperMm.height() / 25.4 * dpi))
        : 1.0;
    p.scale(scale, scale);
    std::optional<PicturePass> pictures;
    QString failures;
    for (int k = 0; k < seq.size(); ++k) {
        if (k > 0)
            printer->newPage();
        // Each collated copy is a pass of its own: a picture is not kept from one copy to the next.
        if (k == 0 || seq[k] < seq[k - 1]) {
            // A run lasts while the page numbers do not fall: 0,1,0,1 makes two passes, 0,0,1,1 a
            // single one.
            int end = k + 1;
            while (end < seq.size() && seq[end] >= seq[end - 1])
                ++end;
            // Must be read before emplace destroys the old pass. The first non-empty text is kept,
            // so a picture missing from every copy is not named again for each.
            if (pictures && failures.isEmpty())
                failures = pictures->failureText();
            pictures.emplace(r, seq.mid(k, end - k));
        }
        drawPage(p, pictures->next(), dpi, *pictures);
    }
    p.end();
    if (pictures && failures.isEmpty())
        failures = pictures->failureText();
    // The pages have gone to the printer by now; this failure is about the pictures alone.
    if (!failures.isEmpty()) {
        if (error)
            *error = QStringLiteral("已打印，但") + failures;
        return false;
    }
    return true;
}

} // namespace kv::report
