#pragma once
// One statement that reads the rows of a group of keys: each key stands beside its place in
// the group and is joined to the table by the key column, so that the database's own
// comparison (letter case ignored where the schema declares the key column so) pairs a key
// with its row. On SQLite the keys are a VALUES list of a fixed number of rows (one text,
// prepared once); on the server an array unnested with its places.
//
//   KeyedRead read(db.isServer(), "t.id, t.rmbprice", "commodity", "bianhao", 64);
//   read.read(db, keys, [&](int at, const QSqlQuery &q) { ... keys[at] ... q.value(1) ... }, &err);
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QSqlQuery;

namespace kv {

class Db;
struct DbError;

class KeyedRead
{
public:
    // columns: the select list after the place, over the table's alias t; table and keyField
    // as the business schema names them; groupRows: the most keys of one read.
    KeyedRead(bool server, const QString &columns, const QString &table, const QString &keyField, int groupRows);

    int groupRows() const { return groupRows_; }
    const QString &sql() const { return sql_; }
    // The values of a read of `keys` (at most groupRows()).
    QVariantMap params(const QStringList &keys) const;
    // Reads the rows of `keys`, one statement a group of groupRows(), and hands each row to
    // `row` with the place in `keys` of the key it answers (a key may have several rows, or
    // none). `more` goes after the text (a further condition on t's join, a GROUP BY), with
    // `extra` its values. False with *err when a read failed.
    bool read(const Db &db, const QStringList &keys, const std::function<void(int place, const QSqlQuery &row)> &row,
              DbError *err, const QString &more = {}, const QVariantMap &extra = {}) const;
    // The place in the group (0-based) of a result row's first column.
    static int place(const QVariant &first) { return first.toInt() - 1; }

private:
    bool server_;
    int groupRows_;
    QString sql_;
    QStringList names_; // SQLite: the keys' placeholders
};

} // namespace kv
