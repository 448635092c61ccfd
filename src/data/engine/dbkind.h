#pragma once
// The database product in use. 1: the embedded SQLite file dat/business.db;
// 3: the PostgreSQL server named by the connection settings file data.ini.
namespace kv {
enum DbKindValue { DbEmbedded = 1, DbServer = 3 };
extern int DatabaseKind;
} // namespace kv
