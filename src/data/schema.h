#pragma once
// The one declaration of the business database: tables, columns, keys, indexes and views,
// turned into DDL for SQLite and PostgreSQL, with a schema version and migrations.
//
// Tables are declared in a small text language (see src/data/tables/*.cpp), one block
// per table:
//
//   table person                      -- a table
//     person_id  text(10)  key nocase -- key: primary key; nocase: compares ignoring case
//     name       text(10)  notnull
//     sp         yesno                -- yes/no: boolean, NOT NULL default false
//     memo1      memo
//     photo      blob
//     id         autonumber           -- 32-bit integer assigned on insert (primary key)
//     bianhao    text(20)  unique nocase
//     price      double    default 0
//   index person(depart_id)           -- an index; "unique index t(a,b)" for a unique one
//   view vw_x                         -- a view; its SQL follows up to a line "end"
//     select ...
//   end
//   sql sqlite                        -- raw DDL for one database ("sqlite" or "pg"),
//     create trigger ...              -- up to a line "end" (INSTEAD OF triggers of views)
//   end
//
// Types: text(n), text, memo, smallint, integer, autonumber, double, currency, datetime,
// yesno, blob. A table without a key gets a hidden autonumber key "kv_id".
// A line starting with "--" is a comment.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace kv {
class Db;
struct DbError;

namespace schema {

enum class ColType { Text, Memo, SmallInt, Integer, AutoNumber, Double, Currency, DateTime, YesNo, Blob };

struct Column {
    QString name;
    ColType type = ColType::Text;
    int size = 0;             // characters for Text; 0 = no limit
    bool key = false;         // part of the primary key
    bool unique = false;
    bool notNull = false;
    bool nocase = false;      // compared without regard to letter case
    QString defaultValue;     // SQL literal, empty = none
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct Table {
    QString name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    bool hiddenKey = false;   // "kv_id" was added because no key was declared

    const Column *column(const QString &name) const; // case-insensitive
    QStringList primaryKey() const;
    QString autoNumberColumn() const; // empty when none
    QStringList blobColumns() const;
};

struct View {
    QString name;
    QString sql;
};

struct RawSql {
    QString dialect; // "sqlite" or "pg"
    QString sql;
};

class Schema {
public:
    // The declaration of the whole business database (all src/data/tables/*.cpp blocks).
    static const Schema &business();
    // Parses one declaration text; throws std::runtime_error naming the line on a syntax error.
    void parse(const QString &text);

    const Table *table(const QString &name) const; // case-insensitive
    const std::vector<Table> &tables() const { return tables_; }
    const std::vector<View> &views() const { return views_; }
    const std::vector<RawSql> &raw() const { return raw_; }

    // DDL statements for the given database kind (1 SQLite, 3 PostgreSQL), in order.
    QStringList ddl(int kind) const;

private:
    std::vector<Table> tables_;
    std::vector<View> views_;
    std::vector<RawSql> raw_;
};

// The declaration texts of src/data/tables/, in order (tables.cpp lists them).
QStringList declarationBlocks();

// The version that this build's declaration describes.
int currentVersion();

// Creates every table, index, view and trigger and the default rows, and records the version.
// One transaction; on failure nothing is left behind and `err` says why.
bool createDatabase(const Db &db, DbError *err);
// Brings an existing database to the current version (creating it when empty). Refuses a
// database of a newer version with a message. Keeps every row.
bool ensureSchema(const Db &db, DbError *err);
// The version recorded in the database; 0 when it holds no schema.
int storedVersion(const Db &db);

} // namespace schema
} // namespace kv
