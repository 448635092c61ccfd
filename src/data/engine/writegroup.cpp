#include "data/engine/writegroup.h"

#include "data/engine/dataset.h"

namespace kv {

bool writeTogether(const Db &db, const QList<GroupWrite> &writes, QString *failed, DbError *err)
{
    auto fail = [&](const QString &name, const QString &cause) {
        if (failed)
            *failed = name;
        if (err)
            *err = {Dataset::updateErrorText(), cause};
        return false;
    };
    Transaction tx(db);
    if (!tx.ok())
        return fail({}, QStringLiteral("无法开始数据库事务。"));
    for (const GroupWrite &w : writes) {
        DbError e;
        if (w.write && !w.write(&e)) {
            // A message that says what to do (another user's change, a value refused) stays
            // as it is.
            if (e.explained) {
                if (failed)
                    *failed = w.name;
                if (err)
                    *err = e;
                return false;
            }
            // The standard message is said once; any other message of the write is its cause.
            QString cause = e.cause;
            if (e.message != Dataset::updateErrorText())
                cause = cause.isEmpty() ? e.message : e.message + QLatin1Char(' ') + cause;
            return fail(w.name, cause);
        }
    }
    if (!tx.commit())
        return fail({}, db.qdb().lastError().text());
    return true;
}

} // namespace kv
