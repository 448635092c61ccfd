#pragma once
// What the tests of the shipping-document print data share: one filled database per kind for
// a whole test program (the tests only read it), and the columns of a print link as lists.
//
//   void rows_data() { kvtest::addDbKinds(); }
//   void rows() { KVTEST_FILLED_DB(db, fill); … column(*data.total, "item1") … }
#include "data/database.h"
#include "platform/report/reportdata.h"
#include "support/testdb.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QVariantList>

namespace kvtest {

// A database of the current row's kind with the schema and `fill`'s rows, made once per kind
// and fill routine.
inline std::optional<kv::Db> filledDbForRow(bool (*fill)(const kv::Db &), QString *why)
{
    static QHash<QPair<QString, quintptr>, kv::Db> made;
    QFETCH(QString, kind);
    const QPair<QString, quintptr> key{kind, quintptr(fill)};
    if (made.contains(key))
        return made.value(key);
    auto db = dbForRow(why);
    if (!db)
        return std::nullopt;
    kv::DbError err;
    if (!kv::schema::createDatabase(*db, &err, QStringLiteral("test-password")) || !fill(*db)) {
        *why = QStringLiteral("fixture: ") + err.message + err.cause;
        return std::nullopt;
    }
    made.insert(key, *db);
    return db;
}

// The values of one column of a print link, in row order ("<no field>" for a missing column).
inline QVariantList column(const kv::report::MemoryDataSource &s, const QString &field)
{
    QVariantList out;
    const int f = s.fieldIndex(field);
    for (int r = 0; r < s.rowCount(); ++r)
        out << (f < 0 ? QVariant(QStringLiteral("<no %1>").arg(field)) : s.value(r, f));
    return out;
}

inline QList<double> numbers(const QVariantList &values)
{
    QList<double> out;
    for (const QVariant &v : values)
        out << v.toDouble();
    return out;
}

} // namespace kvtest

#define KVTEST_FILLED_DB(var, fill)                                        \
    QString why_;                                                          \
    auto opt_ = kvtest::filledDbForRow(fill, &why_);                       \
    if (!opt_) {                                                           \
        if (qEnvironmentVariableIsSet("CI") || why_.startsWith("fixture")) \
            QFAIL(qPrintable(why_));                                       \
        QSKIP(qPrintable(why_));                                           \
    }                                                                      \
    kv::Db var = *opt_
