#pragma once
// The Excel output of the export contract editor (kinds 4, 6, 11; no windows): the contract
// filled into the Excel template of the format chosen in the editor's format box, with the
// company's logo and seal and each product's catalogue picture, through the quotation's
// filling (quotations/quotation/excelparts.h) and its menu (quotationexcelmenu.h).
//
// Sources, by the aliases that templates name ({Main.编号}, {Company.电话}, {Product.单价}):
//   Main     the contract with its customer, by the bound number;
//   Company  GetExcelCompany with the contract's company_id;
//   Product  on the range "Details": one row per line by line number; 箱规 in the contract's
//            measurement system; 单价 and 金额 empty unless the person may see prices.
// Pictures: "公司标志", "法人签章", and "产品图片" + item number from the catalogue's `photo`
// by `bianhao` (the line's `gsitem`, ignoring case), fitted into the box of the format's
// excel.ini section.
//
//   if (auto r = contractExcelRefusal(kind, rights.exportRight, switchOn, zt)) → show *r
//   quotations::ExcelExportResult res = exportContractToExcel(*printHub, request, progress);
#include "quotations/quotation/quotationexcel.h"
#include "quotations/quotation/quotationexcelmenu.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kv {
class Dataset;
class PrintHub;
class ProgressSink;
namespace lists {
struct DocumentKind;
}
}

namespace kv::contracts {

// The format box of the contract editor, index 0 to 7 (its names: contractFormats()).
enum class ContractFormat { One, Two, Three, Four, Custom, Requirements, ProformaOne, ProformaTwo };

// The template of a format, the same for every kind (SalesCfm1 … SalesCfm4, the picked
// workbook, Proforma1, Proforma2, each with its excel.ini section); nullopt for
// "制作要求", which has none, and for "自定义" without a picked file.
std::optional<quotations::ExcelTemplate> contractExcelTemplate(int format, const QString &picked = {});
// The purchase editor's (purchase, sales and processing contracts): Purchase1 … Purchase4
// with excel.ini's sections "购货合同1" … "购货合同4", the picked workbook; nullopt for
// "制作要求" and "技术标准".
std::optional<quotations::ExcelTemplate> purchaseExcelTemplate(int format, const QString &picked = {});

// The checks of "导出EXCEL": the export right of the editor's snapshot, then the kind's own
// approval switch (a proforma invoice has none) with the contract not approved.
std::optional<QString> contractExcelRefusal(const lists::DocumentKind &kind, bool exportRight, bool switchOn, const QString &zt);

// The fields templates name, by alias.
const QStringList &contractExcelMainFields();
const QStringList &contractExcelProductFields();
// The purchase side's contract sheet (质量要求, 验收标准, 包装费用, 其他条款, 交货日期 …).
const QStringList &purchaseExcelMainFields();

struct ContractExcelRequest {
    QString number;    // the contract
    QString companyId; // its company (letterhead, logo, seal)
    QString metric;    // its measurement system (箱规)
    quotations::ExcelTemplate tmpl;
    QString iniPath;   // excel.ini
    QString target;    // the workbook written (.xlsx)
    bool prices = false; // 单价, 金额: the editor's price right and the person's sales (purchase) flag
    bool purchaseSide = false; // the purchase editor's contract sheet
};
quotations::ExcelExportResult exportContractToExcel(PrintHub &hub, const ContractExcelRequest &request,
                                                    ProgressSink *progress = nullptr);

// The menu's output for the contract `header` (its number, company and system read when the
// command runs).
// `purchaseSide`: the purchase editor's templates, guide "购货合同.xlsx" and contract sheet.
quotations::ExcelOutput contractExcelOutput(Dataset *header, bool prices, bool purchaseSide = false);

} // namespace kv::contracts
