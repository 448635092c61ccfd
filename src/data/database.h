#pragma once
// The business database as a whole: its declaration (src/data/tables/), the version that this
// build describes, the explicit migration steps and the default rows of a new database.
#include "data/engine/schema.h"

namespace kv::schema {

// The declaration texts of src/data/tables/, in order (tables.cpp lists them).
QStringList declarationBlocks();
// The version that this build's declaration describes.
int currentVersion();
// The explicit steps of the business database, one per version that needs one.
const std::vector<MigrationStep> &migrationSteps();
// Creates every table, index, view and trigger and the default rows, and records the version.
// The administrator's first password is `adminPassword`, else KORVALIS_ADMIN_PASSWORD; with
// neither the administrator has no password yet (seed::adminNeedsPassword).
// One transaction; on failure nothing is left behind and `err` says why.
bool createDatabase(const Db &db, DbError *err, const QString &adminPassword = {});
// Brings an existing database to the current version (creating it when empty). Refuses a
// database of a newer version with a message. Keeps every row.
bool ensureSchema(const Db &db, DbError *err);
// The version recorded in the database; 0 when it holds no schema.
int storedVersion(const Db &db);

} // namespace kv::schema
