#pragma once
// Where the Excel templates and their picture sizes (excel.ini, platform/excel/excelini.h)
// lie in the installation.
#include <QString>

namespace kv::excel {

// The folder of the Excel templates in the installation folder: "ExcelTemplate" (one name;
// the folder is created with the program's templates).
QString excelTemplateFolder();
// excel.ini in that folder.
QString excelIniPath();

} // namespace kv::excel
