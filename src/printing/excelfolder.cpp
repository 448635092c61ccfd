/*
 * Derives both paths from the installation folder; neither function checks that the path exists.
 */
#include "printing/excelfolder.h"

#include "data/engine/db.h"

#include <QDir>

namespace kv::excel {

QString excelTemplateFolder() { return QDir(installFolder()).filePath(QStringLiteral("ExcelTemplate")); }

QString excelIniPath() { return QDir(excelTemplateFolder()).filePath(QStringLiteral("excel.ini")); }

} // namespace kv::excel
