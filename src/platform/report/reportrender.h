#pragma once
// Drawing prepared pages through QPainter: on screen, on a printer, into PDF and pictures.
#include "platform/report/reportpages.h"

#include <QImage>
#include <functional>
#include <memory>

class QPainter;
class QPdfWriter;
class QPrinter;

namespace kv::report {

class ReportEngine;

// Draws one page with its paper corner at the painter's origin; dpi is the resolution of
// the painter's device (fonts follow the device's own resolution). Pictures that the page
// names by reference are read in one go; those that cannot be are added to *failures.
void renderPage(QPainter &p, const PreparedReport &r, int page, double dpi, QStringList *failures = nullptr);
// Draws one item, its rect in mm from the painter's origin; picture: the decoded picture of a
// picture item. The report designer draws its objects so, as they will print.
void drawItem(QPainter &p, const PageItem &it, double dpi, const QImage &picture);
// A page as a picture at the given resolution, white paper.
QImage renderPageImage(const PreparedReport &r, int page, double dpi, QStringList *failures = nullptr);
// Writes all pages to a PDF file; texts stay text (searchable, copyable). A picture that
// cannot be read (PicturePass) is left out, the file written, and false returned with every
// such picture named in *error (*written, when given, tells a written file from one that could
// not be written); printing does the same.
bool writePdf(const PreparedReport &r, const QString &path, QString *error, bool *written = nullptr);
// Lays the engine's report out straight into a PDF file, each few pages written as they are
// done (ReportEngine::prepare with a sink), so the file's pages are never all held. progress
// (when given) hears the pages written so far and returns false to stop; a stopped or failed
// layout leaves no file.
bool writePdf(ReportEngine &engine, const QString &path, QString *error, bool *written = nullptr,
              const std::function<bool(int pages)> &progress = {});

// A PDF file written page after page: draw() adds the pages of a prepared report (or of a part
// of one) after those drawn before; finish() closes the file and reports the pictures that
// could not be read in any of them.
class PdfFile {
public:
    PdfFile(const QString &path, const QString &title, const QSizeF &paperMm);
    ~PdfFile();
    bool begin(QString *error);
    void draw(const PreparedReport &r);
    bool finish(QString *error, bool *written);

private:
    QString path_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPainter> painter_;
    int pages_ = 0;
    QStringList failures_;
};
// Prints on a printer set up by a print dialog: its page range, copies and collation. With
// usePrinterPage the paper chosen in a page setup stays and each page is scaled to fit it;
// otherwise the printer takes the report's paper size.
bool printReport(const PreparedReport &r, QPrinter *printer, QString *error, bool usePrinterPage = false);
// The pages a printer's settings ask for, 0-based, in print order (copies and collation).
QList<int> printSequence(int pageCount, int fromPage, int toPage, int copies, bool collate);

} // namespace kv::report
