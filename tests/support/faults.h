#pragma once
// Faults of the database that a batch must survive truthfully, made on purpose: a database
// that fills up, and writes of one key that fail the way a full disk does or that end the
// whole transaction (SQLite rolls back by itself; on the server the session ends).
#include "data/engine/db.h"

#include <QString>
#include <QVariantMap>

namespace kvtest {

enum class WriteFault {
    DiskFull,         // the write fails as on a full disk; the transaction stays (server only)
    TransactionEnded, // the database ends the whole transaction (SQLite) or the session (server)
};

// SQLite: the file may grow no more from now on, so that the next pages written fail as on
// a full disk (SQLITE_FULL).
inline bool stopDatabaseGrowth(const kv::Db &db)
{
    const int pages = db.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    return pages > 0 && db.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
}

// Inserts and updates of `table` whose `column` is `key` fail with `fault`. False when the
// database cannot make that fault (a full disk of one key on SQLite).
inline bool failWritesOf(const kv::Db &db, const QString &table, const QString &column, const QString &key, WriteFault fault)
{
    const QString name = QStringLiteral("fault_%1").arg(table);
    if (db.isSqlite()) {
        if (fault != WriteFault::TransactionEnded)
            return false;
        for (const char *event : {"INSERT", "UPDATE"})
            if (!db.exec(QStringLiteral("CREATE TRIGGER %1_%2 BEFORE %2 ON %3 WHEN NEW.%4 = '%5'"
                                        " BEGIN SELECT RAISE(ROLLBACK, 'ended by test'); END")
                             .arg(name, QString::fromLatin1(event), table, column, key)))
                return false;
        return true;
    }
    const QString body = fault == WriteFault::DiskFull
        ? QStringLiteral("RAISE EXCEPTION 'could not extend file: No space left on device' USING ERRCODE = 'disk_full';")
        : QStringLiteral("PERFORM pg_terminate_backend(pg_backend_pid());");
    return db.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN IF NEW.%2 = '%3' THEN %4 END IF;"
                                  " RETURN NEW; END $$ LANGUAGE plpgsql")
                       .arg(name, column, key, body))
        && db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                       .arg(name, table));
}

// The database refuses every `what` ("insert", "update", "delete") of `table` while `on`
// (a trigger that raises an error); with `when` (a condition on NEW or OLD, "NEW.code = 'X'")
// only the rows that meet it.
inline bool refuseWrites(const kv::Db &db, const QString &table, const QString &what, bool on, const QString &when = {})
{
    const QString trigger = QStringLiteral("kv_refuse_%1_%2").arg(what, table);
    if (db.isSqlite()) {
        if (!on)
            return db.exec(QStringLiteral("drop trigger if exists %1").arg(trigger)).has_value();
        return db.exec(QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, 'refused'); end")
                           .arg(trigger, what, table, when.isEmpty() ? QString() : QStringLiteral("when ") + when))
            .has_value();
    }
    if (!on)
        return db.exec(QStringLiteral("drop trigger if exists %1 on %2").arg(trigger, table)).has_value();
    return db.exec(QStringLiteral("create or replace function kv_refuse() returns trigger language plpgsql as "
                                  "$$ begin raise exception 'refused'; end $$")).has_value()
        && db.exec(QStringLiteral("create trigger %1 before %2 on %3 for each row %4 execute function kv_refuse()")
                       .arg(trigger, what, table, when.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(when)))
               .has_value();
}

// A row of values by column name: row({{"cust_id", "C1"}, {"brief", "C1 Ltd"}}).
inline QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap m;
    for (const auto &[k, v] : values)
        m.insert(QString::fromUtf8(k), v);
    return m;
}

} // namespace kvtest
