#pragma once
// What the print options of every list page share: "导出为EXCEL" of the page's list (levels 0
// and 1 only, "您没有导出列表的权限."; the visible columns, every row, through grid output).
//
//   TfrmDocPrnChoice dialog({{QStringLiteral("打印报价单"), …}, pageListOption(page)}, page->window());
#include "printing/docprnchoice.h"

namespace kv {
class Dataset;
class ListPage;

namespace printing {

// The page's list on its current row, or null when the page has no list or no rows.
Dataset *pageCurrentRow(ListPage *page);
// Writes the page's list to a workbook the user names; false when refused or cancelled.
bool exportPageList(ListPage *page);
// The option "导出为EXCEL" of TfrmDocPrnChoice for `page`.
TfrmDocPrnChoice::Option pageListOption(ListPage *page);

} // namespace printing
} // namespace kv
