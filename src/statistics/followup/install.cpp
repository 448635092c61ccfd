/*
 * Connects the follow-up windows to the list pages, as editors for a page's records and as menu
 * items that act on the page's current row. Deleting a memo goes from the position rule through a
 * question to deleteMemo, while the note command of both quotation pages shares one function and
 * differs in the key column it is given. The numbers passed to the registration calls are page
 * codes, and the commands exist once installFollowUpWindows has run.
 */
#include "statistics/followup/install.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/messages.h"
#include "lists/listpage.h"
#include "lists/pagemenu.h"
#include "lists/recordcommands.h"
#include "statistics/followup/taskwindow.h"
#include "statistics/followup/tracewindow.h"
#include "statistics/followup/ywtracewindow.h"

namespace kv::statistics {

namespace {

// "删除备忘录": the position rule, then a question, then the memo deleted at once.
void deleteCurrentMemo(lists::GenericListPage *page)
{
    const QString title = QStringLiteral("删除备忘录");
    if (const auto refusal = memoDeleteRefusal(session().CurrentPosition)) {
        showMessage(page, title, *refusal);
        return;
    }
    Dataset *task = page->dataset();
    // Checked after the position rule, so a person who may not delete is told so even on an empty
    // page; with no current memo the command ends silently.
    if (!task || !task->isOpen() || task->isEmpty())
        return;
    if (!askYesNo(page, title, QStringLiteral("确定要删除这条备忘录吗？")))
        return;
    QString message;
    if (!deleteMemo(*task, &message))
        showMessage(page, title, message);
}

// "跟进中说明" on a page whose rows name a quotation in `keyField`.
void editTraceNote(lists::GenericListPage *page, const QString &keyField)
{
    Dataset *list = page->dataset();
    if (!list || !list->isOpen() || list->isEmpty())
        return;
    // edit returns true only after a write, so an unchanged or refused note spares the page a
    // reload.
    if (TfrmTrace::edit(list->db(), list->str(keyField), page->rights(), page->window()))
        page->reloadOnSameRow();
}

} // namespace

void installFollowUpWindows()
{
    lists::registerEditor(82, TfrmTask::open);
    lists::registerPageMenuItem(82, {.caption = QStringLiteral("新建备忘录"), .run = [](lists::GenericListPage *p) { p->newRecord(); }});
    lists::registerPageMenuItem(82, {.caption = QStringLiteral("编辑备忘录"), .run = [](lists::GenericListPage *p) { p->editRecord(); }});
    lists::registerPageMenuItem(82, {.caption = QStringLiteral("删除备忘录"), .run = deleteCurrentMemo});
    lists::registerPageMenuItem(2, {.caption = QStringLiteral("跟进中说明"),
                                    .run = [](lists::GenericListPage *p) { editTraceNote(p, QStringLiteral("pricelist_id")); }});
    // This page's rows carry the quotation number under a Chinese column name, hence the different
    // key field.
    lists::registerPageMenuItem(102, {.caption = QStringLiteral("跟进中说明"),
                                      .run = [](lists::GenericListPage *p) { editTraceNote(p, QStringLiteral("报价单号")); }});
    lists::registerEditor(11, TfrmYwtrace::open);
}

} // namespace kv::statistics
