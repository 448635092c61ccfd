#pragma once
// `TfrmTaxPrnChoice` ("打印选项"): the print of the tax-declaration pages (77). Three options,
// run by "确定" while the dialog stays open: "导出申报表" (the page's list as shown, every row,
// to a workbook), "导出计量单位换算表" and "换汇成本说明表" (the tables of taxtables.h from the
// page's rows, in its order, into a copy of the template). Each is written where the user
// chooses and opened in the desktop's spreadsheet program; a file no program opens stays
// written ("Excel 出错"). The page's print command checks the export right first.
#include "printing/docprnchoice.h"
#include "shipping/payment/taxtables.h"

namespace kv {
class ListPage;
}

namespace kv::shipping {

class TfrmTaxPrnChoice : public TfrmDocPrnChoice {
    Q_OBJECT
public:
    TfrmTaxPrnChoice(ListPage *page, QWidget *parent = nullptr);

    // "导出申报表"
    bool exportDeclarations();
    // "导出计量单位换算表", "换汇成本说明表"
    bool exportTable(TaxTable table);

private:
    ListPage *page_;
};

// The template of a table: <installation folder>/xls/<file>.
QString taxTemplatePath(TaxTable table);
// Registers "打印" of the tax-declaration pages.
void installTaxPrint();

} // namespace kv::shipping
