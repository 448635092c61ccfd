#pragma once
// The schema language of the engine: tables, columns, keys, indexes and views declared in a
// small text, turned into DDL for SQLite and PostgreSQL, with a schema version and migrations.
//
// Tables are declared in a small text language (the business database: src/data/tables/), one block
// per table:
//
//   number contract 50                -- a number kind: "@contract" is text(50) nocase
//   table person                      -- a table ("table fee scratch": per-session only)
//     person_id  text(10)  key nocase -- key: primary key; nocase: compares ignoring case
//     name       text(10)  notnull
//     sp         yesno                -- yes/no: boolean, NOT NULL default false
//     memo1      memo
//     photo      blob
//     id         autonumber           -- 32-bit integer assigned on insert (primary key)
//     bianhao    text(20)  unique nocase
//     cntr_id    @contract            -- a number kind declared above
//     price      double    default 0
//   index person(depart_id)           -- an index; "unique index t(a,b)" for a unique one
//   view vw_x                         -- a view; its SQL follows up to a line "end"
//     select ...
//   end
//   view vw_y writes t key id         -- a view that writes through to table t (INSTEAD OF
//     select ...                         triggers on both databases); "columns a,b" limits
//   end                                  the writes to updates of those columns
//   sql sqlite                        -- raw DDL for one database ("sqlite" or "pg"),
//     create trigger ...              -- up to a line "end" (INSTEAD OF triggers of views)
//   end
//
// Types: text(n), text, memo, smallint, integer, autonumber, double, currency, datetime,
// yesno, blob. A table without a key gets a hidden autonumber key "kv_id" (last column).
// Where a table has an autonumber beside a declared text key, the autonumber is the primary
// key and the text key becomes UNIQUE NOT NULL. Text keys, unique columns and number kinds
// compare without regard to letter case. A line starting with "--" is a comment.
//
// Every identifier is created in lower case on both databases, so hand-written SQL may name
// columns in any spelling; generated SQL quotes names through sqlName().
#include <QString>
#include <optional>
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
    // The figures a number column holds by its meaning: "min=0" (not below), "min>0" (above),
    // "max=4"; empty is always allowed.
    std::optional<double> minimum, maximum;
    bool minimumExcluded = false;
};

// The range of a number column in words ("不能小于 0", "应大于 0", "应在 0 到 4 之间"); empty
// without one.
QString rangeText(const Column &c);

// Why `value` cannot be stored in column `c`, in a sentence for the user that names the
// column by `caption` (its name when empty): a text longer than the column's declared width,
// a text with a NUL character, which neither database keeps, or a number outside the column's
// range. Empty when it can be stored.
// Every write of a dataset checks its values here, so both databases hold the same texts.
QString valueProblem(const Column &c, const QVariant &value, const QString &caption = {});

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
    bool scratch = false;     // not part of the stored schema: createScratchTable() only

    const Column *column(const QString &name) const; // case-insensitive
    QStringList primaryKey() const;
    QString autoNumberColumn() const; // empty when none
    QStringList blobColumns() const;
};

struct View {
    QString name;
    QString sql;
    QString writes;            // base table that writes go to; empty = read-only view
    QString key;               // column naming the base row
    QStringList columns;       // updatable columns; empty = every view column of the base
                               // table, with insert, update and delete
};

struct RawSql {
    QString dialect; // "sqlite" or "pg"
    QString sql;
};

class Schema {
public:
    // The declaration of the whole business database: the texts that the domain registered
    // with setBusinessDeclaration() (src/data/tables/), parsed at the first call.
    static const Schema &business();
    static void setBusinessDeclaration(std::function<QStringList()> blocks);
    // Parses one declaration text; throws std::runtime_error naming the line on a syntax error.
    void parse(const QString &text);

    const Table *table(const QString &name) const; // case-insensitive
    const View *view(const QString &name) const;   // case-insensitive
    const std::vector<Table> &tables() const { return tables_; }
    const std::vector<View> &views() const { return views_; }
    const std::vector<RawSql> &raw() const { return raw_; }

    // DDL statements for the given database kind (1 SQLite, 3 PostgreSQL), in order.
    QStringList ddl(int kind) const;
    // The pieces of ddl(), also used by the migration.
    QStringList tableDdl(int kind, const Table &t, bool temporary = false,
                         const QString &asName = {}) const;
    QString columnDdl(int kind, const Table &t, const Column &c, bool inAlter = false) const;
    QStringList indexDdl(const Table &t) const;
    QStringList viewDdl(int kind, const View &v) const;       // view and its triggers
    QStringList dropViewDdl(int kind, const View &v) const;   // drops the view and triggers

private:
    std::vector<std::pair<QString, int>> numbers_;
    std::vector<Table> tables_;
    std::vector<View> views_;
    std::vector<RawSql> raw_;
};

// A quoted identifier as the schema creates it (lower case), for generated SQL.
QString sqlName(const QString &name);

// ---- creating and upgrading a database -------------------------------------------------------
// Explicit migration steps: `run` brings a database of version `version - 1` to `version`
// before the generic pass (missing tables, columns, indexes, views) runs.
struct MigrationStep {
    int version;
    std::function<bool(const Db &, DbError *)> run;
};
// What a database is made and upgraded from: its declaration, the version that describes,
// the explicit steps and the default rows of a new database (the first administrator's
// password is the second argument).
struct SchemaSetup {
    const Schema *schema = nullptr;
    int version = 0;
    std::vector<MigrationStep> steps;
    std::function<bool(const Db &, const QString &password, DbError *)> seed;
};
// Creates every table, index, view and trigger and the default rows, and records the version,
// in one transaction; on failure nothing is left behind and `err` says why. Refuses a database
// that already holds tables of the declaration.
bool createSchema(const Db &db, const SchemaSetup &setup, const QString &password, DbError *err);
// Brings an existing database to the setup's version (creating it when empty), in one
// transaction. Refuses a database of a newer version with a message. Keeps every row.
bool upgradeSchema(const Db &db, const SchemaSetup &setup, DbError *err);
// The version recorded in the database; 0 when it holds no schema.
int storedSchemaVersion(const Db &db);

// Pieces for migration steps: the stored tables and a table's columns (lower case), and DDL
// run one statement after the other (the first failure stops, `err` names the statement).
QStringList storedTables(const Db &db);
QStringList storedColumns(const Db &db, const QString &table);
bool runDdl(const Db &db, const QString &sql, DbError *err);
bool runAll(const Db &db, const QStringList &sqls, DbError *err);

// Creates a declared table as a TEMPORARY table of this connection (scratch tables such as
// `fee`, `avgprice`, `comreport`), dropping this session's earlier copy first. Other users'
// sessions never see it. Also accepts a stored table's name: the temporary copy then hides
// the shared table for this session only.
bool createScratchTable(const Db &db, const QString &name, DbError *err);
// Creates the TEMPORARY table `name` from a query ("select ... into" of the older program),
// dropping this session's earlier copy first.
bool createScratchTableAs(const Db &db, const QString &name, const QString &select,
                          const QVariantMap &params, DbError *err);

} // namespace schema
} // namespace kv
