#pragma once
// Benchmarks whose data the database makes itself, from a counter:
//
//   double took = 0;
//   if (!benchdata::generateDatabase(file, [&](const kv::Db &db) {
//           return benchdata::counterRows(db, 1000, "INSERT INTO customer (cust_id)", "'C'||i");
//       }, &took))
//       return 1;
#include "benchdata.h"
#include "benchmodules.h"

#include "data/engine/db.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace benchdata {

// Rows made by the database itself from a counter 0 … n-1 (column "i"): `insert` is the
// statement's head, `select` the values it takes from i.
inline bool counterRows(const kv::Db &db, int n, const char *insert, const QByteArray &select)
{
    const QString sql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%1) ").arg(n - 1)
        + QString::fromUtf8(insert) + QStringLiteral(" SELECT ") + QString::fromUtf8(select) + QStringLiteral(" FROM n");
    kv::DbError err;
    if (!db.exec(sql, {}, &err)) {
        fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(err.cause));
        return false;
    }
    return true;
}

// A new business database in `file`, filled by `fill` on a connection of its own that is
// closed afterwards; *took the filling's milliseconds.
inline bool generateDatabase(const QString &file, const std::function<bool(const kv::Db &)> &fill, double *took)
{
    if (!createDatabase(file))
        return false;
    QElapsedTimer t;
    t.start();
    kv::DbError err;
    auto generated = kv::Db::openSqlite(QStringLiteral("bench.fill"), file, &err);
    if (!generated || !fill(*generated))
        return false;
    generated->close();
    *took = ms(t);
    return true;
}

} // namespace benchdata
