#include "data/engine/writegroup.h"

#include "data/engine/allornothing.h"
#include "data/engine/dataset.h"

namespace kv {

bool writeTogether(const Db &db, const QList<GroupWrite> &writes, QString *failed, DbError *err)
{
    auto fail = [&](const QString &name, const DbError &e) {
        if (failed)
            *failed = name;
        if (err)
        {
            // The write's error as it is (another user's change, a refused value keep their
            // flags), with the standard message when it has none.
            *err = e;
            if (err->message.isEmpty())
                err->message = Dataset::updateErrorText();
        }
        return false;
    };
    Transaction tx(db);
    if (!tx.ok())
        return fail({}, {Dataset::updateErrorText(), db.lastError().isSet() ? db.lastError().cause : QStringLiteral("无法开始数据库事务。")});
    // The first write that fails gives the whole transaction up: a dataset written here needs
    // no savepoint of its own (Dataset::updateBatch, a row written at once).
    const AllOrNothing whole(db);
    for (const GroupWrite &w : writes) {
        DbError e;
        if (w.write && !w.write(&e))
            return fail(w.name, e);
    }
    if (!tx.commit())
        return fail({}, {Dataset::updateErrorText(), db.qdb().lastError().text()});
    return true;
}

} // namespace kv
