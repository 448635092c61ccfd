#pragma once
// The quotation's Excel output ("导出EXCEL", no windows): the quotation filled into the Excel
// template of the layout chosen in the editor, with the company's logo and seal and the
// picture of each product, through excel::TemplateFiller.
//
// Sources, by the aliases that templates name ({Main.编号}, {Company.电话}, {Product.单价}):
//   Main     the print hub's ExcelMain: the header with its customer, by the bound number;
//   Company  the print hub's ExcelCompany (GetExcelCompany with the quotation's company_id);
//   Product  on the range "Details": the print hub's ExcelProduct (the lines by line number),
//            or for a two-column layout two lines per row (公司货号1 … 公司货号2 …) built in
//            memory in the header's line order with the cell texts of catalogueCellTexts().
// Pictures: "公司标志" and "法人签章" from the company, "产品图片" + item number from the
// quotation's pictures (pricephoto.photo by gsitem, ignoring case), fitted into the box of
// the layout's excel.ini section.
//
//   if (auto r = excelExportRefusal(kind, context, facts)) → show *r
//   const auto tmpl = excelTemplate(kind, layout, picked);
//   ExcelExportResult res = exportToExcel(*printHub, kind, request, progress);
#include "quotations/quotation/quotationlogic.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace kv {
class PrintHub;
class ProgressSink;
}

namespace kv::quotations {

// The checks of 导出EXCEL on the open record: the export right of the editor's snapshot
// ("您没有导出数据的权限。"), then the kind's approval rule of Command::ExcelExport.
std::optional<QString> excelExportRefusal(const KindSpec &kind, const forms::GuardContext &context,
                                          const forms::RecordFacts &record);

// The template of a layout and the excel.ini section of its pictures.
struct ExcelTemplate {
    QString file;
    QString section;
    bool twoColumn = false;
};
// The layout's template in the template folder, or for the custom layout the file the user
// picked (its section is its file name with extension); nullopt for a layout out of range and
// for the custom layout without a file.
std::optional<ExcelTemplate> excelTemplate(const KindSpec &kind, int layout, const QString &picked = {});
// A picked template that is not an .xlsx workbook: the message asking the user to save it as
// one first; nullopt for an .xlsx.
std::optional<QString> pickedTemplateRefusal(const QString &file);
// The file a workbook is written to: `chosen` with the extension .xlsx.
QString xlsxTarget(const QString &chosen);

// What the person may see in the output.
struct ExcelVisibility {
    bool prices = false;   // 单价, 金额: the editor's price right and the person's sales flag
    bool supplier = false; // 材料型号 (the supplier): the person's purchase flag
};

// The fields templates name, by alias.
const QStringList &excelMainFields();
const QStringList &excelCompanyFields();
const QStringList &excelProductFields();
const QStringList &excelTwoColumnFields();

// One line as the two-column rows take it: the values of pricelst by column name in lower
// case (gsitem, description, commodity, description_c, commodity_c, mod, unitprice, packunit,
// qtyctn, inner, outer, grsctn, netctn, length, width, height, remark, color, 型号, material,
// weight).
using LineValues = QVariantMap;
// The rows of a two-column layout: lines 1 and 2 side by side, then 3 and 4 …; an odd last
// line leaves the right side empty. Values in the order of excelTwoColumnFields().
QList<QVariantList> twoColumnRows(const KindSpec &kind, const QList<LineValues> &lines, const QString &metric,
                                  const ExcelVisibility &visibility);

struct ExcelExportRequest {
    QString number;     // the quotation
    QString companyId;  // its company (letterhead, logo, seal)
    QString paixv;      // its line order, for the two-column rows
    QString metric;     // its measurement system (箱规, the two-column cell texts)
    ExcelTemplate tmpl;
    QString iniPath;    // excel.ini
    QString target;     // the workbook written (.xlsx)
    ExcelVisibility visibility;
};
struct ExcelExportResult {
    bool ok = false;
    bool cancelled = false;
    QString error;      // names the file and the fault
    int rows = 0;       // product rows written
    int pictures = 0;   // pictures placed
};
// Fills the template into the target. Reports each row to `progress` (may be null) and stops
// when it is cancelled; nothing is written at the target unless everything succeeds.
ExcelExportResult exportToExcel(PrintHub &hub, const KindSpec &kind, const ExcelExportRequest &request,
                                ProgressSink *progress = nullptr);

} // namespace kv::quotations
