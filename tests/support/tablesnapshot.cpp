/*
 * Flattens tables into one string that tests can compare. Values are joined within a row and rows
 * are sorted, so the order in which the database returns them does not matter.
 */
#include "support/tablesnapshot.h"

#include <QSqlRecord>

namespace kvtest {

QString tableSnapshot(const kv::Db &db, const QStringList &tables)
{
    QString out;
    for (const QString &table : tables) {
        // On PostgreSQL, xmin names the transaction that wrote the row version; the SQLite branch
        // compares values alone.
        const QString sql = db.isServer() ? QStringLiteral("select t.xmin::text as v, t.* from %1 t").arg(kv::sql::ident(table))
                                          : QStringLiteral("select * from %1").arg(kv::sql::ident(table));
        kv::DbError err;
        auto q = db.exec(sql, {}, &err);
        if (!q)
            return err.message;
        QStringList rows;
        while (q->next()) {
            QStringList values;
            for (int i = 0; i < q->record().count(); ++i)
                values << q->value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out += table + QLatin1Char(':') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace kvtest
