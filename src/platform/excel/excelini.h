#pragma once
// excel.ini: the sizes of product pictures in filled Excel templates, one section per
// template ("报价单1", "双列报价单", "产品目录1", a picked template's file name …) with the keys
// "产品图片宽" and "产品图片高" (pixels). The file lies in the template folder beside the
// program (printing/excelfolder.h) and is written in GBK (kv::ini).
#include <QSize>
#include <QString>

namespace kv::excel {

inline constexpr QSize kDefaultPictureBox{230, 100};

// The default file: every section the outputs read, the quotation's layouts with their own
// sizes (报价单1 230 × 100, 报价单2 80 × 50, 报价单3 300 × 200) and the others 230 × 100.
QString defaultExcelIniText();
// Writes the default file when there is none (the folder too); false with *error when it
// cannot be written. An existing file is left as it is.
bool ensureExcelIni(const QString &path, QString *error = nullptr);
// The box of a section: 产品图片宽 × 产品图片高; 230 × 100 for a missing file, section or key
// and for a value that is no positive whole number (each side on its own).
QSize pictureBox(const QString &iniPath, const QString &section);

} // namespace kv::excel
