#pragma once
// The business data, its backups and the settings (which may hold the server's password) are
// created for their owner only: folders 0700, files 0600, whatever the process's umask. Files
// that exist keep the permissions an administrator gave them.
#include <QString>

namespace kv::owner {

// Creates the folder and the missing folders above it, each for its owner only; true when the
// folder exists afterwards.
bool makeFolder(const QString &path);
// Creates an empty file for its owner only, unless it exists; true when it exists afterwards.
bool createFile(const QString &path);
// Makes an existing file readable and writable by its owner only.
bool restrictFile(const QString &path);

} // namespace kv::owner
