#pragma once
// A page of a PDF file as a picture (the scan of a printed form under a template). Poppler's
// pdftoppm and pdfinfo do the reading, each in a process of its own within a time limit, so a
// damaged or hostile file cannot take the program down; the page is written as PNG into a
// private work folder and read back within the picture allocation limit.
#include <QImage>
#include <QString>

namespace kv::report {

// The number of pages of `file`; 0 with `*error` set when it cannot be read.
int pdfPageCount(const QString &file, QString *error);
// Page `page` (from 1) of `file` at `dpi`; a null image with `*error` set when it cannot be.
QImage renderPdfPage(const QString &file, int page, int dpi, QString *error);

} // namespace kv::report
