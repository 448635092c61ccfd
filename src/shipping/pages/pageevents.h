#pragma once
// The grid events and grid menu items of the list pages that open windows of other
// subsystems, registered in the list pages' table (lists/pagemenu.h):
//
//   double click   99: "履约"; 300, 600, 601 and the tax declaration (77): nothing
//   click          the pictures' pages (1, 101, 102, 103, 104, 105, 300, 301, 600): the open
//                  picture browser TfrmPic moves to the clicked row; the web and e-mail cells
//                  of the quotations (2, 20), the goods quoted (102) and the partner lists
//                  open the address (http, https and mail only, openaddress.h)
//   menu           "显示图片" (19, 102, 104, 105, 106); "展开" (Ctrl+Z), "收拢" (Ctrl+S) and
//                  "显示文件内容  " (Ctrl+K) on 304, 305, 601, 999; "导出到EXCEL" on the partner
//                  lists; on 77 "导出进项明细申报表" (the other two declarations are not provided)
//
// What an event does is a plain rule (gridEventAction) that the tests read without windows.
#include "lists/pagemenu.h"

#include <QString>

namespace kv::shipping {

enum class GridAction {
    Default,       // the page's own (a double click edits)
    Nothing,
    Execute,       // "履约"
    FollowPicture, // the open picture browser shows the row
    OpenWeb,
    OpenMail,
};
GridAction gridEventAction(int moduleCode, lists::GridEvent event, const QString &field);

// The partner lists (customers, suppliers, service providers …).
bool isPartnerPage(int moduleCode);

// "导出到EXCEL" and "导出进项明细申报表": the page's grid as an .xlsx workbook, then opened;
// without the export right of the page's own item "你没有导出的权限" and no dialog.
void exportPageGrid(lists::GenericListPage *page, const QString &suggestedName);

void installPageEvents();

} // namespace kv::shipping
