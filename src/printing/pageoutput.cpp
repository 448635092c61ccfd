/*
 * Finds the dataset behind a list page and writes the page's grid to an Excel workbook, both by
 * casting the page to GenericListPage, so other page types get null or false.
 */
#include "printing/pageoutput.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/gridexport.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/listpage.h"
#include "platform/gridoutput/gridoutput.h"
#include "printing/reportoutput.h"

namespace kv::printing {

Dataset *pageCurrentRow(ListPage *page)
{
    // The cast gives null for other page types. The result is the page's own dataset, not a copy,
    // and a closed or empty one counts as none.
    auto *list = qobject_cast<lists::GenericListPage *>(page);
    Dataset *rows = list ? list->dataset() : nullptr;
    return rows && rows->isOpen() && !rows->isEmpty() ? rows : nullptr;
}

bool exportPageList(ListPage *page)
{
    if (session().CurrentUserLevel != 0 && session().CurrentUserLevel != 1) {
        showMessage(page, QStringLiteral("打印选项"), QStringLiteral("您没有导出列表的权限."));
        return false;
    }
    auto *list = qobject_cast<lists::GenericListPage *>(page);
    if (!list || !list->grid())
        return false;
    const QString caption = list->context().caption;
    const QString path = askSaveFile(page, QStringLiteral("导出为EXCEL"), caption.isEmpty() ? QStringLiteral("export") : caption, FileFormat::Excel);
    if (path.isEmpty())
        return false;
    QString error;
    const GridExportResult result = exportGridWithProgress(list->grid()->view(), caption, path, &error, page);
    if (result == GridExportResult::Failed)
        showMessage(page, QStringLiteral("导出为EXCEL"), error);
    // A cancelled export ends here without a message, since only Failed has shown one; just a
    // workbook reported as Written is opened.
    if (result != GridExportResult::Written)
        return false;
    openWrittenFile(path);
    return true;
}

TfrmDocPrnChoice::Option pageListOption(ListPage *page)
{
    // The lambda keeps the bare pointer, so `page` must outlive the option.
    return {QStringLiteral("导出为EXCEL"), [page] { exportPageList(page); }};
}

} // namespace kv::printing
