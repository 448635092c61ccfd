/*
 * Builds the text of one join in the constructor and runs that same text for each group of keys.
 * read() cuts the key list into groups, params() turns a group into bound values, and the place
 * returned as a row's first column leads back to its key in the whole list.
 */
#include "data/engine/keyedread.h"

#include "data/engine/db.h"
#include "data/engine/schema.h"

namespace kv {

KeyedRead::KeyedRead(bool server, const QString &columns, const QString &table, const QString &keyField, int groupRows)
    : server_(server), groupRows_(groupRows)
{
    const schema::Table *t = schema::Schema::business().table(table);
    const schema::Column *key = t ? t->column(keyField) : nullptr;
    const QString from = sql::ident(table) + QStringLiteral(" t");
    const QString keyColumn = QStringLiteral("t.") + sql::ident(keyField);
    if (server_) {
        // WITH ORDINALITY counts from 1, like the places of the VALUES list, so place() subtracts
        // one for both databases.
        sql_ = QStringLiteral("SELECT v.i, %1 FROM unnest(CAST(:keys AS %2[])) WITH ORDINALITY AS v(k, i) INNER JOIN %3 ON %4 = v.k")
                   .arg(columns, key && key->nocase ? QStringLiteral("citext") : QStringLiteral("text"), from, keyColumn);
        return;
    }
    QStringList values;
    for (int i = 0; i < groupRows_; ++i) {
        names_ << QStringLiteral("k%1").arg(i, 5, 10, QLatin1Char('0')); // sorts as it stands
        values << QStringLiteral("(%1, :%2)").arg(i + 1).arg(names_.last());
    }
    // The key column on the left: SQLite compares with its collation.
    sql_ = QStringLiteral("SELECT v.column1, %1 FROM (VALUES %2) AS v INNER JOIN %3 ON %4 = v.column2")
               .arg(columns, values.join(QLatin1Char(',')), from, keyColumn);
}

bool KeyedRead::read(const Db &db, const QStringList &keys, const std::function<void(int, const QSqlQuery &)> &row,
                     DbError *err, const QString &more, const QVariantMap &extra) const
{
    // With groups of 64, 150 keys are read from 0, 64 and 128; in the second group a first column
    // of 3 is place 2, so keys[66]. No keys means no statement and true.
    for (qsizetype from = 0; from < keys.size(); from += groupRows_) {
        const QStringList group = keys.mid(from, groupRows_);
        QVariantMap values = params(group);
        values.insert(extra);
        auto q = db.exec(sql_ + more, values, err);
        if (!q)
            return false;
        while (q->next())
            if (const int at = place(q->value(0)); at >= 0 && at < group.size())
                row(int(from) + at, *q);
    }
    return true;
}

QVariantMap KeyedRead::params(const QStringList &keys) const
{
    QVariantMap p;
    if (server_) {
        p.insert(QStringLiteral("keys"), keys);
        return p;
    }
    // The text has a fixed number of placeholders, so a short group is filled up with NULL, which
    // equals no key and joins no row.
    for (int i = 0; i < groupRows_; ++i) // in the text's order: each goes in at the end
        p.insert(p.cend(), names_.at(i), i < keys.size() ? QVariant(keys.at(i)) : QVariant());
    return p;
}

} // namespace kv
