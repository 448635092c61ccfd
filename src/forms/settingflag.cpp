/*
 * Writes one on/off field of an open settings row; a value already as wanted returns true without
 * a write.
 */
#include "forms/settingflag.h"

#include "data/engine/dataset.h"

namespace kv::forms {

bool storeSettingFlag(Dataset &settings, const QString &field, bool on, QString *error)
{
    if (!settings.isOpen() || settings.isEmpty() || !settings.hasField(field)) {
        if (error)
            *error = QStringLiteral("设置行没有打开。");
        return false;
    }
    if (settings.flag(field) == on)
        return true;
    settings.edit();
    settings.setValue(field, on);
    DbError err;
    // In batch mode success takes both the post and updateBatch(); otherwise the post alone
    // decides. `err` holds the reason of whichever failed.
    if (settings.post(&err) && (!settings.isBatch() || settings.updateBatch(&err)))
        return true;
    settings.cancel();
    if (settings.isBatch())
        settings.cancelBatch();
    if (error)
        *error = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
    return false;
}

} // namespace kv::forms
