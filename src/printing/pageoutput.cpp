#include "printing/pageoutput.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/listpage.h"
#include "platform/gridoutput/gridoutput.h"

namespace kv::printing {

Dataset *pageCurrentRow(ListPage *page)
{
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
    return gridout::exportWithDialog(gridout::fromView(list->grid()->view(), list->context().caption), page,
                                     list->context().caption);
}

TfrmDocPrnChoice::Option pageListOption(ListPage *page)
{
    return {QStringLiteral("导出为EXCEL"), [page] { exportPageList(page); }};
}

} // namespace kv::printing
