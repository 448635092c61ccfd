#pragma once
// A consistent copy of the embedded business database while it is open.
#include <QString>

namespace kv {

class Db;
struct DbError;

// Writes a copy of the SQLite database `db` to `targetFile` (its folder is created when
// missing). The copy is made by the database itself (VACUUM INTO), never by copying the open
// file, and replaces an existing target only once it is complete. The server database has no
// file to copy: false with a message.
bool backupDatabase(const Db &db, const QString &targetFile, DbError *err);
// Where the exit backup goes: backup/business.db under the installation folder.
QString exitBackupFile();

} // namespace kv
