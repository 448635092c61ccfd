#pragma once
// Several writes that stand or fall together: one transaction (a savepoint inside a caller's
// transaction) around them, stopping at the first that fails. Datasets written inside it are
// put back as they were when it rolls back (see Dataset), so their edits stay pending.
//
//   QString failed;
//   if (!writeTogether(db, {{"货币", [&](DbError *e) { return curency->updateBatch(e); }},
//                           {"HS编码", [&](DbError *e) { return rules::saveHsCodes(*hs, true, e); }}},
//                      &failed, &err)) → "failed" names the write that failed
#include "data/engine/db.h"

#include <QList>
#include <QString>
#include <functional>

namespace kv {

struct GroupWrite {
    QString name;                          // what the user knows it as ("货币")
    std::function<bool(DbError *)> write;  // false with the error set
};

// Runs the writes in order in one transaction and commits. On a failure nothing of it is
// written, `failed` receives the name of the write that failed ("" for the transaction itself)
// and `err` the error, with the standard message "数据更新出错，最后所做的修改未被保存." (an
// error that says what to do, DbError::explained, as the write gave it).
bool writeTogether(const Db &db, const QList<GroupWrite> &writes, QString *failed = nullptr, DbError *err = nullptr);

} // namespace kv
