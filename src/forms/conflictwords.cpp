/*
 * Explains a refused save by comparing the row now stored with the values the dataset first read.
 * It looks the row up by its old key, then tests for deletion, a changed zt and a changed shr, in
 * that order. Whenever it cannot tell more, it falls back to the general "changed" sentence.
 */
#include "forms/conflictwords.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"

#include <QStringList>

namespace kv::forms {

namespace {

QString trimmed(const QVariant &v) { return v.toString().trimmed(); }

} // namespace

QString conflictWords(const Dataset &master, const QString &what)
{
    const QString changed = QStringLiteral("该%1已被其他用户修改，对方的修改已保存。").arg(what);
    const QStringList keys = master.keyFields();
    // Without a key, a table or a current row no lookup can be built.
    if (keys.isEmpty() || master.updateTable().isEmpty() || !master.isOpen() || master.isEmpty())
        return changed;
    // The stored row by the key as it was read.
    QStringList conds;
    QVariantMap params;
    // Parameters are named by position: two keys give "=:k0" and "=:k1", joined by "and".
    for (int i = 0; i < keys.size(); ++i) {
        const QString p = QStringLiteral("k%1").arg(i);
        conds << sql::ident(keys[i]) + QStringLiteral("=:") + p;
        // The old value is used because the user may have edited the key field, and the edited key
        // would miss the stored row.
        params.insert(p, master.oldValue(keys[i]));
    }
    QStringList fields;
    // Only fields the dataset has are selected, as a missing column would make the query fail.
    for (const char *f : {"zt", "spr", "shr"})
        if (master.hasField(QString::fromLatin1(f)))
            fields << QString::fromLatin1(f);
    // The key itself when the table keeps no state: no row read means the record is gone.
    const QString select = fields.isEmpty() ? sql::ident(keys.first()) : fields.join(QLatin1Char(','));
    DbError err;
    auto q = master.db().exec(QStringLiteral("select %1 from %2 where %3").arg(select, sql::ident(master.updateTable()), conds.join(QStringLiteral(" and "))),
                              params, &err);
    // A failed query proves nothing about the record, so it must not be reported as deleted.
    if (!q)
        return changed;
    if (!q->next())
        return QStringLiteral("该%1已被其他用户删除。").arg(what);
    if (fields.isEmpty())
        return changed;
    QVariantMap stored;
    for (int i = 0; i < fields.size(); ++i)
        stored.insert(fields[i], q->value(i));
    const QString zt = trimmed(stored.value(QStringLiteral("zt")));
    const QString spr = trimmed(stored.value(QStringLiteral("spr")));
    const QString shr = trimmed(stored.value(QStringLiteral("shr")));
    // Compares with what was read, not with the user's own edits.
    const auto was = [&master](const char *f) { return trimmed(master.oldValue(QString::fromLatin1(f))); };
    // If the stored zt turned into 已审批 and spr is blank, the message names 其他用户 instead of a
    // person.
    if (fields.contains(QStringLiteral("zt")) && zt != was("zt")) {
        if (zt == QStringLiteral("已审批"))
            return QStringLiteral("该%1已被%2审批。").arg(what, spr.isEmpty() ? QStringLiteral("其他用户") : spr);
        if (zt == QStringLiteral("已审核"))
            return QStringLiteral("该%1已被%2审核。").arg(what, shr.isEmpty() ? QStringLiteral("其他用户") : shr);
        return QStringLiteral("该%1的状态已被其他用户改为“%2”。").arg(what, zt);
    }
    // Reached only when zt is absent or unchanged. A reviewer that was set and is now blank means
    // the review was withdrawn.
    if (fields.contains(QStringLiteral("shr")) && shr != was("shr"))
        return shr.isEmpty() ? QStringLiteral("该%1的审核已被其他用户撤消。").arg(what)
                             : QStringLiteral("该%1已被%2审核。").arg(what, shr);
    return changed;
}

} // namespace kv::forms
