#pragma once
// What tests compare to show that a window wrote nothing.
#include "data/engine/db.h"

#include <QString>
#include <QStringList>

namespace kvtest {

// Every row of `tables`, sorted, with its row version on the server: two snapshots are equal
// only when nothing was written to those tables in between (a write of the same values too
// changes the version). The database's message when a read fails.
QString tableSnapshot(const kv::Db &db, const QStringList &tables);

} // namespace kvtest
