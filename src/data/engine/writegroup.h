#pragma once
// The one transactional write of the program: several writes that stand or fall together in
// one transaction, stopping at the first that fails. An editor's save, a data module's record
// save and every other group of writes go through it, so a save is one transaction and never
// a transaction holding a savepoint of another. Datasets written inside it are put back as
// they were when it rolls back (see Dataset), so their edits stay pending.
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
// and `err` the write's error with its flags (DbError::conflict, explained …): its own message,
// else the standard "数据更新出错，最后所做的修改未被保存.".
bool writeTogether(const Db &db, const QList<GroupWrite> &writes, QString *failed = nullptr, DbError *err = nullptr);

} // namespace kv
