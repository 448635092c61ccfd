/*
 * Decides who may delete a memo or change a quotation's note, carries out those writes, and tells
 * whether a follow-up record holds anything worth saving. Rules answer with an optional text,
 * where nullopt means allowed; operations return false and put the reason into `message`. A note
 * travels from readTraceNote through traceNoteRefusal to writeTraceNote, which applies the rights
 * rule again to the same TraceNote before it updates `price`.
 */
#include "statistics/followup/followuplogic.h"

#include "data/engine/dataset.h"
#include "data/engine/writegroup.h"
#include "lists/rowrights.h"

namespace kv::statistics {

std::optional<QString> memoDeleteRefusal(const QString &position)
{
    const QString p = position.trimmed();
    if (p == QStringLiteral("总经理") || p == QStringLiteral("系统管理员"))
        return std::nullopt;
    return QStringLiteral("您没有删除备忘录的权限，请和管理员或总经理联系.");
}

bool deleteMemo(Dataset &task, QString *message)
{
    if (!task.isOpen() || task.isEmpty()) {
        *message = QStringLiteral("请先选择一条备忘录。");
        return false;
    }
    DbError err;
    // The deletion stays pending until updateBatch writes it. If either step fails, cancelBatch
    // drops it, so that a later save of this dataset cannot carry it out after all.
    if (!task.remove(&err) || !task.updateBatch(&err)) {
        task.cancelBatch();
        *message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
        return false;
    }
    return true;
}

std::optional<TraceNote> readTraceNote(const Db &db, const QString &pricelistId, QString *message)
{
    DbError err;
    auto q = db.exec(QStringLiteral("select trace, depart, salesman from price where pricelist_id=:id"),
                     {{QStringLiteral("id"), pricelistId.trimmed()}}, &err);
    if (!q) {
        *message = err.message;
        return std::nullopt;
    }
    if (!q->next()) {
        *message = QStringLiteral("找不到报价单“%1”。").arg(pricelistId.trimmed());
        return std::nullopt;
    }
    return TraceNote{pricelistId.trimmed(), q->value(0).toString(), q->value(1).toString().trimmed(), q->value(2).toString().trimmed()};
}

std::optional<QString> traceNoteRefusal(const TraceNote &note, const ItemRights &rights)
{
    return lists::rowEditRefusal(rights, note.depart, note.salesman);
}

bool writeTraceNote(const Db &db, const TraceNote &stored, const QString &text, const ItemRights &rights, QString *message,
                    bool *written)
{
    if (written)
        *written = false;
    // This comparison comes before the rights check, so a person without the modify right can
    // still close an untouched note. With "abc" stored, "abc " counts as unchanged and returns
    // true with `written` left false.
    if (text.trimmed() == stored.note.trimmed())
        return true;
    if (const auto refusal = traceNoteRefusal(stored, rights)) {
        *message = *refusal;
        return false;
    }
    DbError err;
    const bool ok = writeTogether(db, {{QStringLiteral("跟进中说明"), [&](DbError *e) {
                                            return bool(db.exec(QStringLiteral("update price set trace=:s where pricelist_id=:id"),
                                                                {{QStringLiteral("s"), text}, {QStringLiteral("id"), stored.pricelistId}}, e));
                                        }}},
                                  nullptr, &err);
    if (!ok) {
        *message = err.message;
        return false;
    }
    if (written)
        *written = true;
    return true;
}

bool followUpRecordTyped(const Dataset &record)
{
    if (!record.isOpen() || record.isEmpty())
        return false;
    for (int i = 0; i < record.fieldCount(); ++i) {
        const QString name = record.fieldDef(i).name.toLower();
        // Compared in lower case, whatever case the database reports. `cntr_id` is filled in by
        // TfrmYwtrace::open before anyone types, so counting it would make an untouched new record
        // look typed.
        if (name == QStringLiteral("id") || name == QStringLiteral("cntr_id"))
            continue;
        const QVariant v = record.value(record.fieldDef(i).name);
        if (!v.isNull() && !v.toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace kv::statistics
