/*
 * Turns the rights held on an item into a yes or no for the page about to act.
 */
#include "shell/checkpermit.h"

#include "data/databusiness.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "forms/messages.h"

namespace kv {

bool CheckPermit(const Db &db, const QString &item, ItemRights *out, QWidget *parent)
{
    DbError err;
    const ItemRights r = permitFor(db, item, &err);
    if (out)
        *out = r;
    if (r.granted)
        return true;
    // A failed read is logged, while the user sees at most the ordinary refusal text.
    if (err.isSet())
        qWarning("CheckPermit: %s %s", qPrintable(err.message), qPrintable(err.cause));
    if (session().ShowPermitMessage)
        showMessage(parent, QStringLiteral("操作提示"), permitRefusedText());
    return false;
}

bool CheckPermit(const QString &item, ItemRights *out, QWidget *parent)
{
    if (!dtmdlBusiness) {
        if (out) {
            *out = ItemRights{};
            // The rights stay at their defaults but still name the item, and no message appears.
            out->item = item;
        }
        return false;
    }
    return CheckPermit(dtmdlBusiness->ADOConnection1, item, out, parent);
}

} // namespace kv
