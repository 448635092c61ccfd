/*
 * Registers how a memo is created on its page: a row is appended to the page's own dataset, filled
 * with defaults and handed to the record editor. No number is drawn for it, and department and
 * salesman come from the session.
 */
#include "statistics/memo/kind.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/messages.h"
#include "lists/documentkind.h"

namespace kv::statistics {

void installMemoKind()
{
    lists::DocumentKind k;
    k.moduleCode = 82;
    k.rightsItem = k.title = QStringLiteral("备忘录");
    // New: a memo of the page's day, posted to the page's list for the memo window.
    k.newWithoutNumber = [](const lists::RecordRequest &r) {
        Dataset *task = r.list;
        if (!task)
            return false;
        task->append();
        task->setValue(QStringLiteral("wdate"), r.day);
        task->setValue(QStringLiteral("salesman"), session().CurrentUserName);
        task->setValue(QStringLiteral("depart"), session().CurrentDepart);
        task->setValue(QStringLiteral("zt"), false);
        task->setValue(QStringLiteral("tixin"), true);
        // Posted before the editor opens, since the memo window shows the list's current row and
        // must find the new one there.
        task->post();
        if (!lists::openRecordView(lists::RecordView::Editor, r)) {
            // Without an editor nobody could complete the memo, so the row just appended is
            // dropped from the batch again.
            task->cancelBatch();
            showMessage(r.parent, QStringLiteral("操作提示"), lists::noEditorText());
            return false;
        }
        return true;
    };
    lists::registerKind(std::move(k));
}

} // namespace kv::statistics
