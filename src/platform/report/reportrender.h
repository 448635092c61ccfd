#pragma once
// Drawing prepared pages through QPainter: on screen, on a printer, into PDF and pictures.
#include "platform/report/reportpages.h"

#include <QImage>

class QPainter;
class QPrinter;

namespace kv::report {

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
// Prints on a printer set up by a print dialog: its page range, copies and collation. With
// usePrinterPage the paper chosen in a page setup stays and each page is scaled to fit it;
// otherwise the printer takes the report's paper size.
bool printReport(const PreparedReport &r, QPrinter *printer, QString *error, bool usePrinterPage = false);
// The pages a printer's settings ask for, 0-based, in print order (copies and collation).
QList<int> printSequence(int pageCount, int fromPage, int toPage, int copies, bool collate);

} // namespace kv::report
