#pragma once
// The row versions (kv_rowversion) that the server gave back to the statements a connection
// recorded last (Db::recordStatements, Db::recordedStatements): for the benchmarks, whose
// replay pairs them with the versions its own run of the same statements gives.
#include <QString>
#include <QStringList>
#include <map>

namespace kv {

// By the statement's place in the vector that recordedStatements() gave, the versions of its
// rows in order; taken once.
std::map<size_t, QStringList> takeRecordedVersions(const QString &connection);

} // namespace kv
