#pragma once
// Backup, compaction and the import copy of the embedded business database. The menu's
// backup and the backup offered on exit share backupDatabase(). The server database is
// backed up and compacted by its own tools; these routines change nothing there and say so.
#include <QString>

namespace kv {

class Db;
struct DbError;

// Writes a copy of the SQLite database `db` to `targetFile` (its folder is created when
// missing). The copy is made by the database itself (SQLite's online backup, page by page,
// into a work file beside the target), never by copying the open file, and replaces an existing target in one rename
// only once it is complete: a copy that fails half-way leaves the previous backup intact.
// Other connections may go on writing meanwhile; the copy holds the data as it was when
// the copy began. The server database has no file to copy: false with serverToolsText().
bool backupDatabase(const Db &db, const QString &targetFile, DbError *err);
// Where the exit backup goes: backup/business.db under the installation folder.
QString exitBackupFile();
// The folder of backups: backup/ under the installation folder.
QString backupFolder();

// Compacts the SQLite database in place (VACUUM: the database stays valid if it is
// interrupted) and gives the space back to the file system. False with a message when it
// fails or on the server database.
bool compactDatabase(const Db &db, DbError *err);
// The answers of the compaction command.
QString compactDoneText();   // "数据库已优化，请重新启动本系统."
QString compactFailedText(); // "数据库优化未完成,请重新启动本系统."
// What backup and compaction say on the server database.
QString serverToolsText();

// Copies a database file chosen for import to dat/qxdatain.db, which the import reads. The
// previous copy is removed first, so a failed copy never leaves an old file to be read; on
// failure nothing is left and `err` says why. `copied` receives the path of the copy.
bool prepareImportCopy(const QString &sourceFile, QString *copied, DbError *err);

} // namespace kv
