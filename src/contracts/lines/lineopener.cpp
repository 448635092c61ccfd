/*
 * Guards changes made from the line windows: it asks the opener whether the record may change,
 * deletes side rows, and makes sure a line has an id before rows are tied to it.
 */
#include "contracts/lines/lineopener.h"

#include "data/engine/dataset.h"
#include "forms/messages.h"

#include <QWidget>

namespace kv::contracts {

bool ContractLineOpener::mayChange(QWidget *window) const
{
    // An opener without a refusal function counts as read-only, in agreement with readOnly().
    if (const auto why = refusal ? refusal() : std::optional<QString>(QStringLiteral("当前合同是只读的，不能修改。"))) {
        showMessage(window, window->windowTitle(), *why);
        return false;
    }
    return true;
}

void removeCurrentRow(Dataset &rows, QWidget *window)
{
    // Tested before isEmpty(): an unposted row is only cancelled, with no delete and no message.
    if (rows.state() == DsState::Insert) {
        rows.cancel();
        return;
    }
    if (rows.isEmpty()) {
        showMessage(window, window->windowTitle(), QStringLiteral("没有数据可以删除。"));
        return;
    }
    DbError err;
    if (!rows.remove(&err))
        showMessage(window, window->windowTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
}

bool ContractLineOpener::lineStored() const
{
    if (!lines || lines->isEmpty())
        return false;
    // A line that already has its id returns here without causing a save.
    if (!lines->isNull(QStringLiteral("id")))
        return true;
    // A line added since the last save gets its id from the opener's save.
    return saveRecord && saveRecord() && !lines->isEmpty() && !lines->isNull(QStringLiteral("id"));
}

} // namespace kv::contracts
