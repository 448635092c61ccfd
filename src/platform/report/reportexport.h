#pragma once
// Exports of a prepared report to files other programs open: RTF (Word), HTML, XLSX (one
// sheet per page) and JPEG pictures of the pages. Each keeps the page layout: texts at their
// positions, pictures, frames and lines where the format can hold them.
#include "platform/report/reportpages.h"

#include <QStringList>

namespace kv::report {

// Each returns false with *error when a picture could not be read, the file written without
// it: *written (when given) tells a written file from one that could not be written.
bool exportRtf(const PreparedReport &r, const QString &path, QString *error, bool *written = nullptr);
bool exportHtml(const PreparedReport &r, const QString &path, QString *error, bool *written = nullptr);
bool exportXlsx(const PreparedReport &r, const QString &path, QString *error, bool *written = nullptr);
// Why XLSX cannot be written in this process, or empty when it can.
QString xlsxUnavailableReason();
// One JPEG per page: "name.jpg" for a single page, else "name_1.jpg", "name_2.jpg", …
// Returns the files written (empty on failure); pictures that could not be read are named
// in *error then.
QStringList exportJpeg(const PreparedReport &r, const QString &path, QString *error, double dpi = 150);

} // namespace kv::report
