#pragma once
// Temporary databases for the tests: a fresh SQLite file, or a fresh database on the
// PostgreSQL server named by KORVALIS_TEST_PG ("host=…;port=…;user=…;password=…;dbname=…").
//
// Database tests run once per kind through a QTest data column:
//   void myTest_data() { kvtest::addDbKinds(); }
//   void myTest() { KVTEST_DB(db); … }          // skips (or fails under CI) without a server
#include "data/engine/db.h"

#include <QString>
#include <QVariantMap>
#include <QTest>
#include <optional>

namespace kvtest {

// A new SQLite database in a temporary folder that lives until the process ends.
kv::Db sqliteDb(const QString &connectionName = {});
// A new, empty database on the test server; nullopt when KORVALIS_TEST_PG is not set.
std::optional<kv::Db> serverDb(const QString &connectionName = {});
// Server settings from KORVALIS_TEST_PG for a given database name.
std::optional<kv::ServerSettings> serverSettings(const QString &database = {});
// A second connection to the same database as `db` (for concurrency tests).
kv::Db secondConnection(const kv::Db &db, const QString &connectionName);

// Adds the column "kind" with rows "sqlite" and "postgres".
void addDbKinds();
// Opens a fresh database of the current row's kind; nullopt when it cannot be had here.
std::optional<kv::Db> dbForRow(QString *why);
// The same for a kind given by name: "sqlite", or "postgres" for the server.
std::optional<kv::Db> dbForKind(const QString &kind, QString *why);
// A temporary installation folder (KORVALIS_HOME) that lives until the process ends.
QString tempHome();

// Inserts one fixture row (column → value, every value bound); warns and returns false when
// the database refuses it.
bool insert(const kv::Db &db, const QString &table, const QVariantMap &values);

} // namespace kvtest

#define KVTEST_DB(var)                                                           \
    QString kvtest_why_;                                                         \
    auto kvtest_opt_ = kvtest::dbForRow(&kvtest_why_);                           \
    if (!kvtest_opt_) {                                                          \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(kvtest_why_));     \
        QSKIP(qPrintable(kvtest_why_));                                          \
    }                                                                            \
    kv::Db var = *kvtest_opt_
