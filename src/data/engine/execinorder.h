#pragma once
// Db::exec with the values in order instead of by name.
#include "data/engine/db.h"

namespace kv {

// Runs `sql` as Db::exec does, with one value for each placeholder, in the order they appear
// (a name used twice takes two): a statement that binds hundreds of values (a grouped write)
// makes and looks up no names.
std::optional<QSqlQuery> execInOrder(const Db &db, const QString &sql, const QVariantList &values, DbError *err = nullptr);

} // namespace kv
