// Statements run through Db::exec on both databases: values of every kind written and read
// back as the Qt drivers give them, the errors that the save code tells apart, statements
// that the statement cache drops and prepares again, and a server session that ends between
// two statements.
#include "data/engine/dataset.h"
#include "data/engine/liteexec.h"
#include "data/engine/pgexec.h"
#include "data/engine/rowcells.h"
#include "linefixture.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QSignalSpy>
#include <QtTest>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QScopeGuard>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <ctime>

using namespace kv;

namespace {

// One value written into a column of its own and read back.
struct ValueCase {
    const char *name;
    const char *pgColumn;
    const char *sqliteColumn;
    QVariant written;
    QVariant read;                    // what comes back (null: SQL NULL)
    QMetaType::Type pgType;           // the type the server's value is given as
    QVariant readOnSqlite = QVariant(); // when it differs there
};

QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s));
}

QByteArray everyByte()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

const std::vector<ValueCase> &valueCases()
{
    static const std::vector<ValueCase> cases = {
        {"integer", "integer", "INTEGER", 42, 42, QMetaType::Int},
        {"negative integer", "integer", "INTEGER", -7, -7, QMetaType::Int},
        {"integer beyond 32 bits", "bigint", "INTEGER", qlonglong(9007199254740993LL), qlonglong(9007199254740993LL),
         QMetaType::LongLong},
        {"double", "double precision", "REAL", 0.1, 0.1, QMetaType::Double},
        {"small double", "double precision", "REAL", -1.25e-7, -1.25e-7, QMetaType::Double},
        {"numeric to its scale", "numeric(12,4)", "NUMERIC(12,4)", 1234.5678, 1234.5678, QMetaType::Double},
        // The server rounds a fraction given for an integer column half away from zero.
        {"whole double into an integer", "integer", "INTEGER", 1000000.0, 1000000, QMetaType::Int},
        {"fraction into an integer", "integer", "INTEGER", 2.5, 3, QMetaType::Int, 2.5},
        {"negative fraction into an integer", "integer", "INTEGER", -2.5, -3, QMetaType::Int, -2.5},
        {"Chinese text with quotes", "text", "TEXT",
         QStringLiteral("报价单：‘唛头’ O'Neil \"双引号\" \\反斜杠 :name ? $1"),
         QStringLiteral("报价单：‘唛头’ O'Neil \"双引号\" \\反斜杠 :name ? $1"), QMetaType::QString},
        {"empty text", "varchar(20)", "TEXT", QStringLiteral(""), QStringLiteral(""), QMetaType::QString},
        {"null text", "varchar(20)", "TEXT", QVariant(QString()), QVariant(), QMetaType::QString},
        {"no value", "integer", "INTEGER", QVariant(), QVariant(), QMetaType::Int},
        {"date and time", "timestamp", "TEXT", at(2026, 3, 5, 10, 20, 30), at(2026, 3, 5, 10, 20, 30), QMetaType::QDateTime},
        {"date as its midnight", "timestamp", "TEXT", QDate(2026, 12, 31), at(2026, 12, 31), QMetaType::QDateTime},
        {"null date", "timestamp", "TEXT", QVariant(QDate()), QVariant(), QMetaType::QDateTime},
        {"yes", "boolean", "INTEGER", true, true, QMetaType::Bool, 1},
        {"no", "boolean", "INTEGER", false, false, QMetaType::Bool, 0},
        {"every byte", "bytea", "BLOB", everyByte(), everyByte(), QMetaType::QByteArray},
        {"no bytes", "bytea", "BLOB", QByteArray("", 0), QByteArray("", 0), QMetaType::QByteArray},
    };
    return cases;
}

// The value read, compared as the written kind: SQLite gives dates as their stored text.
bool sameValue(const QVariant &read, const QVariant &expected, bool sqlite)
{
    if (!expected.isValid() || expected.isNull())
        return read.isNull();
    if (read.isNull())
        return false;
    switch (expected.typeId()) {
    case QMetaType::QDateTime:
        return (sqlite ? QDateTime::fromString(read.toString(), QLatin1String(sql::kSqliteDateTimeFormat)) : read.toDateTime())
            == expected.toDateTime();
    case QMetaType::Double:
        return std::fabs(read.toDouble() - expected.toDouble()) <= 1e-12 * std::max(1.0, std::fabs(expected.toDouble()));
    case QMetaType::QByteArray:
        return read.toByteArray() == expected.toByteArray();
    case QMetaType::Bool:
        return read.toBool() == expected.toBool();
    case QMetaType::QString:
        return read.typeId() == QMetaType::QString && read.toString() == expected.toString();
    default:
        return read.toLongLong() == expected.toLongLong() && read.toDouble() == expected.toDouble();
    }
}

// The server's own id of the session behind `db`.
int backendOf(const Db &db) { return db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(); }

void endSession(const Db &other, int pid)
{
    QVERIFY(other.exec(QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}}));
    // The session is gone once the server no longer lists it.
    QTRY_COMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = :pid"),
                              {{QStringLiteral("pid"), pid}}).toInt(), 0);
}

} // namespace

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }

    // Each kind of value is written as a bound parameter and read back alike, on both
    // databases; on the server as the type that Qt's driver gives the column (a NULL too),
    // and found again when bound in a condition.
    void valuesRoundTrip_data() { kvtest::addDbKinds(); }
    void valuesRoundTrip()
    {
        KVTEST_DB(db);
        const bool sqlite = db.isSqlite();
        const auto &cases = valueCases();
        for (size_t i = 0; i < cases.size(); ++i) {
            const ValueCase &c = cases[i];
            const QString table = QStringLiteral("t_value%1").arg(i);
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE %1 (id integer PRIMARY KEY, v %2)")
                                .arg(table, QString::fromLatin1(sqlite ? c.sqliteColumn : c.pgColumn))));
            DbError err;
            QVERIFY2(db.exec(QStringLiteral("INSERT INTO %1 (id, v) VALUES (:id, :v)").arg(table),
                             {{QStringLiteral("id"), 1}, {QStringLiteral("v"), c.written}}, &err),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), err.cause)));
            auto q = db.exec(QStringLiteral("SELECT v FROM %1 WHERE id = :id").arg(table), {{QStringLiteral("id"), 1}});
            QVERIFY(q && q->next());
            const QVariant read = q->value(0);
            const QVariant expected = sqlite && c.readOnSqlite.isValid() ? c.readOnSqlite : c.read;
            QVERIFY2(sameValue(read, expected, sqlite),
                     qPrintable(QStringLiteral("%1: read %2 (%3)").arg(QString::fromLatin1(c.name), read.toString(),
                                                                      QString::fromLatin1(read.typeName()))));
            QCOMPARE(q->isNull(0), expected.isNull() || !expected.isValid());
            if (!sqlite) {
                QVERIFY2(read.typeId() == c.pgType, c.name);
                QCOMPARE(q->record().field(0).metaType().id(), int(c.pgType));
            }
            // The value bound in a condition finds the row (NULL finds none).
            if (!c.read.isNull() && c.read.isValid() && c.pgType != QMetaType::QByteArray && c.pgType != QMetaType::Double) {
                const QVariant key = sqlite && c.readOnSqlite.isValid() ? c.readOnSqlite : c.read;
                QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE v = :v").arg(table), {{QStringLiteral("v"), key}})
                             .toInt(),
                         1);
            }
        }
    }

    // Numbers from the server's text results: the extreme and the special values of its
    // number types read as those doubles (not-a-number, the infinities, the largest and a
    // subnormal double, a decimal fraction and one beyond a double's places).
    void serverNumbersReadExactly()
    {
        auto opened = kvtest::serverDb();
        if (!opened) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no test server");
            QSKIP("no test server (KORVALIS_TEST_PG)");
        }
        auto q = opened->exec(QStringLiteral(
            "SELECT CAST('NaN' AS numeric), CAST('Infinity' AS double precision), CAST('-Infinity' AS double precision),"
            " CAST('1.7976931348623157e308' AS double precision), CAST('4.9406564584124654e-324' AS double precision),"
            " CAST('0.1' AS numeric), CAST('-1234567.123456789012345678' AS numeric)"));
        QVERIFY(q && q->next());
        QVERIFY(qIsNaN(q->value(0).toDouble()));
        QCOMPARE(q->value(1).toDouble(), std::numeric_limits<double>::infinity());
        QCOMPARE(q->value(2).toDouble(), -std::numeric_limits<double>::infinity());
        QCOMPARE(q->value(3).toDouble(), std::numeric_limits<double>::max());
        QCOMPARE(q->value(4).toDouble(), std::numeric_limits<double>::denorm_min());
        QCOMPARE(q->value(5).toDouble(), 0.1);
        QCOMPARE(q->value(6).toDouble(), -1234567.123456789012345678);
        for (int c = 0; c < 7; ++c)
            QCOMPARE(q->value(c).typeId(), int(QMetaType::Double));
    }

    // A result that holds a byte array comes from the server in binary (a picture is not sent
    // as hex text twice its size): every kind of value beside it, and a row of NULLs, reads the
    // same as from a text result, through a query and through a dataset.
    void binaryResultsReadAlike()
    {
        auto opened = kvtest::serverDb();
        if (!opened) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no test server");
            QSKIP("no test server (KORVALIS_TEST_PG)");
        }
        const Db db = *opened;
        struct Column {
            const char *name, *type;
            QVariant value;
        };
        const QByteArray picture = everyByte().repeated(300);
        std::vector<Column> columns = {
            {"i", "integer", -7},
            {"si", "smallint", -3},
            {"bi", "bigint", qlonglong(-9007199254740993LL)},
            {"d", "double precision", -1.25e-7},
            {"n", "numeric(12,4)", 1234.5678},
            {"nsmall", "numeric(12,4)", -0.0005},
            {"nzero", "numeric(12,4)", 0},
            {"nbig", "numeric", 12345678901.25},
            {"nwhole", "numeric(18,0)", -20000},
            {"t", "text", QStringLiteral("报价单：‘唛头’ O'Neil")},
            {"v", "varchar(20)", QStringLiteral("")},
            {"c", "char(4)", QStringLiteral("AB  ")},
            {"b", "boolean", true},
            {"f", "boolean", false},
            {"ts", "timestamp", at(2026, 3, 5, 10, 20, 30)},
            {"tsms", "timestamp", QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30, 125))},
            {"tsold", "timestamp", at(1899, 12, 31, 23, 59, 59)},
            {"tz", "timestamptz", QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30), Qt::OffsetFromUTC, 8 * 3600)},
            {"dt", "date", QDate(2026, 12, 31)},
            {"dtold", "date", QDate(1999, 12, 31)},
        };
        // Texts that ignore letter case (the schema's citext: a type of the database's own).
        QVERIFY(db.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")));
        columns.push_back({"ci", "citext", QStringLiteral("Wei Hua 布料")});
        QStringList defs{QStringLiteral("id integer PRIMARY KEY"), QStringLiteral("pic bytea")}, names, binds;
        QVariantMap values{{QStringLiteral("id"), 1}, {QStringLiteral("pic"), picture}};
        for (const Column &c : columns) {
            defs << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.type));
            names << QLatin1String(c.name);
            binds << QLatin1Char(':') + QLatin1String(c.name);
            values.insert(QLatin1String(c.name), c.value);
        }
        const QString list = names.join(QStringLiteral(", "));
        QVERIFY(db.exec(QStringLiteral("DROP TABLE IF EXISTS t_binary")));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_binary (%1)").arg(defs.join(QStringLiteral(", ")))));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_binary (id, pic, %1) VALUES (:id, :pic, %2)").arg(list, binds.join(QStringLiteral(", "))), values));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_binary (id) VALUES (2)")));
        const QString withPicture = QStringLiteral("SELECT pic, %1 FROM t_binary WHERE id = :id").arg(list);
        const QString withoutPicture = QStringLiteral("SELECT %1 FROM t_binary WHERE id = :id").arg(list);
        for (const int id : {1, 2}) {
            const QVariantMap key{{QStringLiteral("id"), id}};
            auto binary = db.exec(withPicture, key);
            auto text = db.exec(withoutPicture, key);
            QVERIFY(binary && binary->next() && text && text->next());
            QVERIFY(PQfformat(pg::rows(*binary), 0) == 1);
            QVERIFY(PQfformat(pg::rows(*text), 0) == 0);
            QCOMPARE(binary->value(0).toByteArray(), id == 1 ? picture : QByteArray());
            for (int c = 0; c < int(columns.size()); ++c) {
                const QVariant b = binary->value(c + 1), t = text->value(c);
                QVERIFY2(b.typeId() == t.typeId() && b.isNull() == t.isNull() && b == t,
                         qPrintable(QStringLiteral("%1: %2 / %3").arg(QLatin1String(columns[size_t(c)].name), b.toString(), t.toString())));
                if (id == 1)
                    QVERIFY2(sameValue(t, columns[size_t(c)].value, false), columns[size_t(c)].name);
            }
        }
        // A dataset that reads every row at once (inside a transaction) reads the same way.
        Transaction tx(db);
        QVERIFY(tx.ok());
        Dataset pictured(db, QStringLiteral("pictured")), plain(db, QStringLiteral("plain"));
        pictured.setSql(QStringLiteral("SELECT pic, %1 FROM t_binary ORDER BY id").arg(list));
        plain.setSql(QStringLiteral("SELECT %1 FROM t_binary ORDER BY id").arg(list));
        QVERIFY(pictured.open() && plain.open());
        QCOMPARE(pictured.recordCount(), 2);
        QCOMPARE(plain.recordCount(), 2);
        QCOMPARE(pictured.valueAt(0, 0).toByteArray(), picture);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < int(columns.size()); ++c) {
                const QVariant b = pictured.valueAt(r, c + 1), t = plain.valueAt(r, c);
                QVERIFY2(b.typeId() == t.typeId() && b.isNull() == t.isNull() && b == t,
                         qPrintable(QStringLiteral("%1: %2 / %3").arg(QLatin1String(columns[size_t(c)].name), b.toString(), t.toString())));
            }
    }

    // Rows read cell by cell (forEachRow, readRows, also compactly) give what QSqlQuery::value
    // gives, value for value, type for type, on both databases: integers, doubles, large decimals, Chinese
    // and empty texts, blank-padded codes, yes/no, dates, bytes (on the server the whole
    // result then comes in binary), NULLs of every column; texts repeated down a column
    // (shared) and a column of texts that all differ (made one by one); and only the rows
    // that the query has not given yet.
    void typedRowsReadAsValues_data() { kvtest::addDbKinds(); }
    void typedRowsReadAsValues()
    {
        KVTEST_DB(db);
        const bool sqlite = db.isSqlite();
        struct Column {
            const char *name, *pgType, *sqliteType;
            std::function<QVariant(int row)> value; // row 0 all NULL
        };
        const std::vector<Column> columns = {
            {"i", "integer", "INTEGER", [](int r) { return QVariant(r % 2 ? -r : r * 1000); }},
            {"bi", "bigint", "INTEGER", [](int r) { return QVariant(qlonglong(9007199254740993LL) - r); }},
            {"d", "double precision", "REAL", [](int r) { return QVariant(-1.25e-7 * r + 0.1); }},
            {"n", "numeric(30,10)", "NUMERIC(30,10)", [](int r) { return QVariant(1234.5678901234 + r); }},
            {"nbig", "numeric", "NUMERIC", [](int r) { return QVariant(r % 2 ? 123456789012345678.5 : -0.0005); }},
            {"t", "text", "TEXT",
             [](int r) { return QVariant(r % 3 ? QStringLiteral("报价单：‘唛头’ O'Neil") : QStringLiteral("RED")); }},
            {"u", "text", "TEXT", [](int r) { return QVariant(QStringLiteral("布料 %1 of its own").arg(r)); }},
            {"v", "varchar(20)", "TEXT", [](int r) { return QVariant(r % 5 ? QStringLiteral("") : QStringLiteral("PCS")); }},
            {"c", "char(4)", "TEXT", [](int r) { return QVariant(QStringLiteral("AB")); }},
            {"b", "boolean", "BOOLEAN", [](int r) { return QVariant(r % 2 == 0); }},
            {"ts", "timestamp", "DATETIME", [](int r) { return QVariant(at(2026, 3, 5, 10, 20, r % 60)); }},
            {"dt", "date", "DATE", [](int r) { return QVariant(QDate(2026, 12, 1).addDays(r)); }},
        };
        QStringList defs{QStringLiteral("id integer PRIMARY KEY"), QStringLiteral("pic %1").arg(sqlite ? QStringLiteral("BLOB") : QStringLiteral("bytea"))};
        QStringList names, binds;
        for (const Column &c : columns) {
            defs << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(sqlite ? c.sqliteType : c.pgType));
            names << QLatin1String(c.name);
            binds << QLatin1Char(':') + QLatin1String(c.name);
        }
        const QString list = names.join(QStringLiteral(", "));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_cells (%1)").arg(defs.join(QStringLiteral(", ")))));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_cells (id) VALUES (0)")));
        const int rows = 150;
        for (int r = 1; r < rows; ++r) {
            QVariantMap values{{QStringLiteral("id"), r}, {QStringLiteral("pic"), r % 7 ? everyByte() : QByteArray("", 0)}};
            for (const Column &c : columns)
                values.insert(QLatin1String(c.name), c.value(r));
            DbError err;
            QVERIFY2(db.exec(QStringLiteral("INSERT INTO t_cells (id, pic, %1) VALUES (:id, :pic, %2)").arg(list, binds.join(QStringLiteral(", "))),
                             values, &err),
                     qPrintable(err.cause));
        }
        // A text without a declared type, and a number computed by the query.
        const QString extra = QStringLiteral(", t || '' AS tx, i * 1.5 AS half");
        for (const QString &sql : {QStringLiteral("SELECT id, %1%2 FROM t_cells ORDER BY id").arg(list, extra),
                                   QStringLiteral("SELECT id, pic, %1%2 FROM t_cells ORDER BY id").arg(list, extra)}) {
            auto expected = db.exec(sql);
            QVERIFY(expected);
            const int width = expected->record().count();
            std::vector<QVariantList> values;
            while (expected->next()) {
                QVariantList row;
                for (int c = 0; c < width; ++c)
                    row << expected->value(c);
                values.push_back(row);
            }
            QCOMPARE(int(values.size()), rows);
            auto same = [](const QVariant &a, const QVariant &b) {
                return a.typeId() == b.typeId() && a.isNull() == b.isNull() && a == b;
            };
            auto text = [&](int r, int c) { return QStringLiteral("%1 row %2 column %3").arg(sql).arg(r).arg(c); };

            // Every row as QVariants.
            auto q = db.exec(sql);
            QVERIFY(q);
            QList<QVariantList> read;
            QString error;
            QVERIFY2(readRows(*q, &read, 4, &error), qPrintable(error));
            QCOMPARE(int(read.size()), rows);
            for (int r = 0; r < rows; ++r) {
                QCOMPARE(int(read[r].size()), width);
                QVERIFY(read[r].capacity() >= width + 4);
                for (int c = 0; c < width; ++c)
                    QVERIFY2(same(read[r][c], values[size_t(r)][c]),
                             qPrintable(text(r, c) + QStringLiteral(": %1 (%2) / %3 (%4)")
                                                         .arg(read[r][c].toString(), QString::fromLatin1(read[r][c].typeName()),
                                                              values[size_t(r)][c].toString(),
                                                              QString::fromLatin1(values[size_t(r)][c].typeName()))));
            }
            QVERIFY(!q->next());

            // Compactly: the same values and types through the layout; row 0 (NULL but for
            // its id) keeps the id alone, the later rows a cell for every column.
            auto compact = db.exec(sql);
            QVERIFY(compact);
            QList<QVariantList> packed;
            RowLayout layout;
            QVERIFY2(readRows(*compact, &packed, &layout, &error), qPrintable(error));
            QCOMPARE(int(packed.size()), rows);
            QCOMPARE(int(packed[0].size()), 1);
            QCOMPARE(int(packed[1].size()), width);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < width; ++c)
                    QVERIFY2(same(layout.cell(packed[r], c), values[size_t(r)][c]), qPrintable(text(r, c) + QStringLiteral(" (compact)")));

            // Cell by cell, after two rows read through the query: each typed cell's value.
            auto rest = db.exec(sql);
            QVERIFY(rest && rest->next() && rest->next());
            int r = 1;
            QVERIFY(forEachRow(*rest, [&](const RowCells &row) {
                ++r;
                QCOMPARE(row.count(), width);
                for (int c = 0; c < width; ++c) {
                    const Cell cell = row.cell(c);
                    const QVariant v = cell.kind == Cell::Other ? row.value(c) : cellVariant(cell);
                    QVERIFY2(same(v, values[size_t(r)][c]) && same(row.value(c), values[size_t(r)][c]), qPrintable(text(r, c)));
                    QCOMPARE(cell.kind == Cell::Null, values[size_t(r)][c].isNull());
                    if (cell.kind == Cell::Real)
                        QCOMPARE(cell.real, values[size_t(r)][c].toDouble());
                    if (cell.kind == Cell::Text)
                        QCOMPARE(QString::fromUtf8(cell.text), values[size_t(r)][c].toString());
                }
            }));
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(r, rows - 1);
        }
    }

    // A kept SQLite statement runs on the C library straight; what its query gives must be
    // what Qt's own driver gives for the same statement, since the dataset, the lists and
    // every reader take field types and values as that driver makes them: the record (names,
    // field types from declared types or from the first row), each value's type and
    // nullness, rows affected, the last inserted id, values bound, and errors.
    void sqliteQueriesReadAsQtDriver()
    {
        const Db db = kvtest::sqliteDb(QStringLiteral("liteAlike"));
        const QSqlDatabase qdb = db.qdb();
        const QVariant h = qdb.driver()->handle();
        QVERIFY(h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0);
        sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
        // Each text prepared once and run again, as Db::exec keeps its statements: a statement
        // whose first row has values of other storage classes than the last run's types its
        // columns anew.
        std::map<QString, std::shared_ptr<lite::Statement>> kept;
        auto ours = [&](const QString &text, const QVariantList &values, QSqlError *e) -> std::optional<QSqlQuery> {
            std::shared_ptr<lite::Statement> &st = kept[text];
            if (!st || st->leased)
                st = lite::Statement::prepare(handle, QStringLiteral("liteAlike"), text, e);
            if (!st)
                return std::nullopt;
            return lite::run(qdb.driver(), st, values, e);
        };
        auto qts = [&](const QString &text, const QVariantList &values, QSqlError *e) -> std::optional<QSqlQuery> {
            QSqlQuery q(qdb);
            q.setForwardOnly(true);
            if (!q.prepare(text)) {
                *e = q.lastError();
                return std::nullopt;
            }
            for (const QVariant &v : values)
                q.addBindValue(v);
            if (!q.exec()) {
                *e = q.lastError();
                return std::nullopt;
            }
            return q;
        };
        // The declared types the schema uses and a few more, and a column with none.
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_alike (id INTEGER PRIMARY KEY, i INTEGER, n NUMERIC(12,4), r REAL, "
                                       "t TEXT, v VARCHAR(20), b BLOB, bo BOOLEAN, d DATE, ts TIMESTAMP, big BIGINT, u)")));
        const QString insert = QStringLiteral("INSERT INTO t_alike (id, i, n, r, t, v, b, bo, d, ts, big, u) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const QVariantList rows[] = {
            {1, 7, 1234.5678, 0.1, QStringLiteral("报价单"), QStringLiteral(""), QByteArray("\0\1x", 3), 1,
             QStringLiteral("2026-12-31 00:00:00"), QStringLiteral("2026-12-31 10:20:30"), qlonglong(9007199254740993LL), 5},
            // Values of another storage class than their column's (SQLite keeps what it cannot convert).
            {2, QStringLiteral("seven"), QStringLiteral("n/a"), 3, 8, 4.5, QStringLiteral("text in a blob"), QStringLiteral("t"),
             20261231, 1.5, QStringLiteral("x"), QByteArray("\xff", 1)},
            {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant()},
        };
        for (const QVariantList &row : rows) {
            QSqlError e;
            QVERIFY2(ours(insert, row, &e), qPrintable(e.text()));
        }
        auto sameQuery = [&](const QString &text, const QVariantList &values) {
            QSqlError e1, e2;
            auto a = ours(text, values, &e1);
            auto b = qts(text, values, &e2);
            QVERIFY2(a && b, qPrintable(text + QLatin1String(": ") + e1.text() + QLatin1String(" / ") + e2.text()));
            QCOMPARE(a->isSelect(), b->isSelect());
            const QSqlRecord ra = a->record(), rb = b->record();
            QCOMPARE(ra.count(), rb.count());
            for (int c = 0; c < ra.count(); ++c) {
                QCOMPARE(ra.fieldName(c), rb.fieldName(c));
                QVERIFY2(ra.field(c).metaType() == rb.field(c).metaType(),
                         qPrintable(QStringLiteral("%1 %2: %3 / %4").arg(text, ra.fieldName(c), QLatin1String(ra.field(c).metaType().name()),
                                                                         QLatin1String(rb.field(c).metaType().name()))));
                QCOMPARE(ra.field(c).tableName(), rb.field(c).tableName());
            }
            for (int n = 0;; ++n) {
                const bool na = a->next(), nb = b->next();
                QCOMPARE(na, nb);
                if (!na)
                    break;
                QCOMPARE(a->at(), b->at());
                for (int c = 0; c < ra.count(); ++c) {
                    const QVariant va = a->value(c), vb = b->value(c);
                    QVERIFY2(va.metaType() == vb.metaType() && va.isNull() == vb.isNull() && va == vb && a->isNull(c) == b->isNull(c),
                             qPrintable(QStringLiteral("%1, row %2, %3: %4 (%5) / %6 (%7)")
                                            .arg(text).arg(n).arg(ra.fieldName(c), va.toString(), QLatin1String(va.typeName()),
                                                                  vb.toString(), QLatin1String(vb.typeName()))));
                }
            }
            QVERIFY(!a->lastError().isValid());
        };
        const QString all = QStringLiteral("SELECT id, i, n, r, t, v, b, bo, d, ts, big, u FROM t_alike");
        // The first row decides the types of columns declared with none, so each row comes first once.
        for (int first = 1; first <= 3; ++first) {
            sameQuery(all + QStringLiteral(" ORDER BY id = ? DESC, id"), {first});
            sameQuery(QStringLiteral("SELECT i + 1 AS k, u, NULL AS nul, 'lit' AS lit, \"t\", count(*) OVER () AS c "
                                     "FROM t_alike ORDER BY id = ? DESC, id"),
                      {first});
        }
        sameQuery(all + QStringLiteral(" WHERE id < ?"), {0}); // no rows: declared types alone
        // A schema change gives a kept statement other columns.
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_grows (id INTEGER PRIMARY KEY, t TEXT)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_grows VALUES (1, 'a')")));
        const QString grows = QStringLiteral("SELECT * FROM t_grows WHERE id >= ?");
        sameQuery(grows, {0});
        QVERIFY(db.exec(QStringLiteral("ALTER TABLE t_grows ADD COLUMN later REAL")));
        sameQuery(grows, {0});
        QCOMPARE(ours(grows, {0}, nullptr)->record().count(), 3);
        // Values bound as the driver binds them, read back by their storage class and quoted.
        const QVariant binds[] = {QVariant(), QString(), QStringLiteral(""), QStringLiteral("唛头 O'Neil"), 42, qlonglong(-5),
                                  0.25, true, QByteArray(), QByteArray(""), QByteArray("\0a", 2), uint(7), QTime(10, 20, 30, 5),
                                  QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30, 125))};
        for (const QVariant &v : binds)
            sameQuery(QStringLiteral("SELECT typeof(?) AS ty, quote(?) AS qu"), {v, v});
        // Writes: no record, the rows they changed, and the id of the last row inserted.
        QSqlError e;
        auto upd = ours(QStringLiteral("UPDATE t_alike SET i = ? WHERE id >= ?"), {9, 2}, &e);
        QVERIFY(upd && !upd->isSelect());
        QCOMPARE(upd->numRowsAffected(), 2);
        auto ins = ours(QStringLiteral("INSERT INTO t_alike (id, t) VALUES (?, ?)"), {40, QStringLiteral("x")}, &e);
        QVERIFY(ins);
        QCOMPARE(ins->lastInsertId(), QVariant(qlonglong(40)));
        QCOMPARE(ins->numRowsAffected(), 1);
        auto ret = ours(QStringLiteral("INSERT INTO t_alike (id, t) VALUES (?, ?) RETURNING id, t"), {41, QStringLiteral("y")}, &e);
        QVERIFY(ret && ret->isSelect() && ret->next());
        QCOMPARE(ret->value(0), QVariant(qlonglong(41)));
        QVERIFY(!ret->next());
        // Errors of preparing and of running, with the driver's texts, types and native codes.
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_alike_nn (k INTEGER PRIMARY KEY, v TEXT NOT NULL)")));
        const std::pair<QString, QVariantList> failing[] = {
            {QStringLiteral("SELECT nosuch FROM t_alike WHERE id = ?"), {1}},
            {QStringLiteral("INSERT INTO t_alike_nn (k, v) VALUES (?, ?)"), {1, QVariant()}},
            {QStringLiteral("INSERT INTO t_alike (id) VALUES (?)"), {1}},
            {QStringLiteral("SELECT 1; SELECT ?"), {1}},
        };
        for (const auto &[text, values] : failing) {
            QSqlError e1, e2;
            QVERIFY(!ours(text, values, &e1));
            QVERIFY(!qts(text, values, &e2));
            QCOMPARE(e1.type(), e2.type());
            QCOMPARE(e1.nativeErrorCode(), e2.nativeErrorCode());
            QCOMPARE(e1.driverText(), e2.driverText());
            QCOMPARE(e1.databaseText(), e2.databaseText());
        }
        // A statement a query still reads is finalized when its connection closes: the query
        // then reads no more, and letting it go later is safe.
        auto held = db.exec(all + QStringLiteral(" WHERE id > :from ORDER BY id"), {{QStringLiteral("from"), 0}});
        QVERIFY(held && held->next());
        Db closing = db;
        closing.close();
        QVERIFY(!held->next());
    }

    // A date and time is kept as the wall time that was given, whatever the machine's time
    // zone (China's here): read back the same, and stored as that text, as SQLite stores it
    // and as the read connections read it.
    void wallTimeInAnyTimeZone_data() { kvtest::addDbKinds(); }
    void wallTimeInAnyTimeZone()
    {
        KVTEST_DB(db);
        const QByteArray zone = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Asia/Shanghai");
        ::tzset();
        auto restore = qScopeGuard([&] {
            hadZone ? qputenv("TZ", zone) : qunsetenv("TZ");
            ::tzset();
        });
        QCOMPARE(QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30)).offsetFromUtc(), 8 * 3600);
        QVERIFY(db.exec(db.isServer() ? QStringLiteral("CREATE TABLE t_when (id integer PRIMARY KEY, v timestamp)")
                                      : QStringLiteral("CREATE TABLE t_when (id integer PRIMARY KEY, v DATETIME)")));
        const QDateTime given(QDate(2026, 3, 5), QTime(10, 20, 30));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_when (id, v) VALUES (1, :v), (2, :d)"),
                        {{QStringLiteral("v"), given}, {QStringLiteral("d"), QDate(2026, 12, 31)}}));
        auto q = db.exec(QStringLiteral("SELECT v, CAST(v AS TEXT) FROM t_when ORDER BY id"));
        QVERIFY(q && q->next());
        QVERIFY(sameValue(q->value(0), given, db.isSqlite()));
        QCOMPARE(q->value(1).toString(), QStringLiteral("2026-03-05 10:20:30"));
        QVERIFY(q->next());
        QVERIFY(sameValue(q->value(0), QDateTime(QDate(2026, 12, 31), QTime(0, 0)), db.isSqlite()));
        QCOMPARE(q->value(1).toString(), QStringLiteral("2026-12-31 00:00:00"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_when WHERE v = :v"), {{QStringLiteral("v"), given}}).toInt(), 1);
    }

    // The errors that the save code tells apart arrive as such through exec: a statement that
    // cannot be prepared, a value the database refuses, a full disk (the server's), and a
    // session that the server ends inside a transaction, after which nothing of that work runs.
    void errorsOfEachClass_data() { kvtest::addDbKinds(); }
    void errorsOfEachClass()
    {
        KVTEST_DB(db);
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_err (id integer PRIMARY KEY, code varchar(20))")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_err (id, code) VALUES (1, 'A')")));
        DbError err;

        QVERIFY(!db.exec(QStringLiteral("SELEKT code FROM t_err WHERE id = :id"), {{QStringLiteral("id"), 1}}, &err));
        QCOMPARE(err.message, QStringLiteral("数据库语句出错。"));
        QVERIFY(!err.cause.isEmpty());
        QVERIFY(!err.stopsWork());

        err = {};
        QVERIFY(!db.exec(QStringLiteral("INSERT INTO t_err (id, code) VALUES (:id, :code)"),
                         {{QStringLiteral("id"), 1}, {QStringLiteral("code"), QStringLiteral("B")}}, &err));
        QCOMPARE(err.message, QStringLiteral("数据库操作出错。"));
        QVERIFY(!err.stopsWork());
        if (db.isServer())
            QVERIFY2(err.cause.contains(QLatin1String("23505")), qPrintable(err.cause)); // unique_violation
        // The statement that failed runs again with other values.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_err (id, code) VALUES (:id, :code)"),
                        {{QStringLiteral("id"), 2}, {QStringLiteral("code"), QStringLiteral("B")}}));

        if (db.isSqlite())
            return; // a full disk and an ended transaction on SQLite: test_engine, test_dataset
        QVERIFY(kvtest::failWritesOf(db, QStringLiteral("t_err"), QStringLiteral("code"), QStringLiteral("FULL"),
                                     kvtest::WriteFault::DiskFull));
        err = {};
        QVERIFY(!db.exec(QStringLiteral("INSERT INTO t_err (id, code) VALUES (:id, :code)"),
                         {{QStringLiteral("id"), 3}, {QStringLiteral("code"), QStringLiteral("FULL")}}, &err));
        QVERIFY2(err.diskFull && err.stopsWork() && !err.connectionLost, qPrintable(err.message));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_end (id integer PRIMARY KEY, code varchar(20))")));
        QVERIFY(kvtest::failWritesOf(db, QStringLiteral("t_end"), QStringLiteral("code"), QStringLiteral("END"),
                                     kvtest::WriteFault::TransactionEnded));
        const QString insert = QStringLiteral("INSERT INTO t_end (id, code) VALUES (:id, :code)");
        QVERIFY(db.exec(insert, {{QStringLiteral("id"), 1}, {QStringLiteral("code"), QStringLiteral("A")}}));
        {
            Transaction tx(db);
            QVERIFY(tx.ok());
            QVERIFY(db.exec(insert, {{QStringLiteral("id"), 4}, {QStringLiteral("code"), QStringLiteral("C")}}));
            err = {};
            QVERIFY(!db.exec(insert, {{QStringLiteral("id"), 5}, {QStringLiteral("code"), QStringLiteral("END")}}, &err));
            QVERIFY2(err.connectionLost && err.stopsWork(), qPrintable(err.message));
            QCOMPARE(err.message, connectionLostText());
            err = {};
            QVERIFY(!db.exec(insert, {{QStringLiteral("id"), 6}, {QStringLiteral("code"), QStringLiteral("D")}}, &err));
            QVERIFY2(err.rolledBack && err.stopsWork(), qPrintable(err.message));
            QVERIFY(!tx.commit());
        }
        // Outside the transaction the connection serves again, in a new session.
        QVERIFY(db.exec(insert, {{QStringLiteral("id"), 7}, {QStringLiteral("code"), QStringLiteral("E")}}));
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(code, ',' ORDER BY id) FROM t_end")).toString(),
                 QStringLiteral("A,E"));
    }

    // More texts than the cache keeps: the statements it drops are freed on the server (the
    // session holds no more than the cache), and a dropped text runs again, prepared anew.
    void statementDroppedAndPreparedAgain_data() { kvtest::addDbKinds(); }
    void statementDroppedAndPreparedAgain()
    {
        KVTEST_DB(db);
        auto sum = [&](int i, int v) {
            return db.scalar(QStringLiteral("SELECT :v + %1").arg(i), {{QStringLiteral("v"), v}}).toInt();
        };
        QCOMPARE(sum(0, 5), 5);
        for (int i = 1; i <= 400; ++i)
            QCOMPARE(sum(i, 1), i + 1);
        QCOMPARE(sum(0, 7), 7); // dropped long ago: prepared again
        if (db.isServer()) {
            const int held = db.scalar(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")).toInt();
            QVERIFY2(held > 0 && held <= 256, qPrintable(QString::number(held)));
        }
        // Dropped inside a transaction: freed once it has ended, and what it wrote stays.
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_many (id integer PRIMARY KEY)")));
        {
            Transaction tx(db);
            QVERIFY(tx.ok());
            for (int i = 1; i <= 300; ++i)
                QVERIFY(db.exec(QStringLiteral("INSERT INTO t_many (id) VALUES (:id + %1 - %1)").arg(i), {{QStringLiteral("id"), i}}));
            QVERIFY(tx.commit());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_many")).toInt(), 300);
        if (db.isServer()) {
            const int held = db.scalar(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")).toInt();
            QVERIFY2(held > 0 && held <= 256, qPrintable(QString::number(held)));
        }
    }

    // Making again a temporary table that the session has ("if not exists") changes no schema:
    // the statements prepared so far are kept. A table made anew drops them, as any DDL does.
    void sessionTableMadeAgainKeepsStatements_data() { kvtest::addDbKinds(); }
    void sessionTableMadeAgainKeepsStatements()
    {
        KVTEST_DB(db);
        // Statements prepared on the connection: on the server its prepared statements (those
        // dropped are freed at the next statement), on SQLite the handle's statements.
        auto prepared = [&]() -> int {
            if (db.isServer()) {
                db.scalar(QStringLiteral("SELECT 1"));
                return db.scalar(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")).toInt();
            }
            const QVariant h = db.qdb().driver()->handle();
            sqlite3 *c = *static_cast<sqlite3 *const *>(h.constData());
            int n = 0;
            for (sqlite3_stmt *st = sqlite3_next_stmt(c, nullptr); st; st = sqlite3_next_stmt(c, st))
                ++n;
            return n;
        };
        const QString make = QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS t_scratch (id integer, v varchar(10))");
        QVERIFY(db.exec(make));
        for (int i = 0; i < 5; ++i)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO t_scratch (id, v) VALUES (:id, :v)"), {{QStringLiteral("id"), i}, {QStringLiteral("v"), QStringLiteral("行%1").arg(i)}}));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_scratch WHERE id >= :from"), {{QStringLiteral("from"), 0}}).toInt(), 5);
        const int before = prepared();
        QVERIFY(before >= 2);
        QVERIFY(db.exec(make));
        QCOMPARE(prepared(), before);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_scratch WHERE id >= :from"), {{QStringLiteral("from"), 0}}).toInt(), 5);
        QVERIFY(db.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS t_scratch2 (id integer)")));
        QVERIFY2(prepared() < before, qPrintable(QString::number(prepared())));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_scratch WHERE id >= :from"), {{QStringLiteral("from"), 3}}).toInt(), 2);
    }

    // Rows keyed by texts that change alike are written together, whatever their keys hold
    // (quotes, a backslash, a comma, braces, Chinese); on the server by one text for any number
    // of rows.
    void groupedWriteOfTextKeys_data() { kvtest::addDbKinds(); }
    void groupedWriteOfTextKeys()
    {
        KVTEST_DB(db);
        linetest::createDeclared(db, {QStringLiteral("material")});
        const QStringList keys = {QStringLiteral("O'Neil"), QStringLiteral("back\\slash"), QStringLiteral("a,b"), QStringLiteral("{x}"),
                                  QStringLiteral("say \"hi\""), QStringLiteral("布料"), QStringLiteral("NULL"), QStringLiteral("plain")};
        for (const QString &k : keys)
            QVERIFY(kvtest::insert(db, QStringLiteral("material"), {{QStringLiteral("dm"), k}, {QStringLiteral("unit"), QStringLiteral("PCS")}}));
        Dataset ds(db, QStringLiteral("material"));
        ds.setSql(QStringLiteral("select * from material order by dm"));
        ds.setBatch(true);
        QVERIFY(ds.open());
        // The unit of rows [from, to) in the order of their keys.
        auto save = [&](const QString &unit, int from, int to) {
            for (int r = from; r < to; ++r) {
                ds.moveTo(r);
                ds.setValue(QStringLiteral("unit"), unit);
            }
            db.recordStatements();
            DbError err;
            const bool ok = ds.updateBatch(&err);
            QStringList updates;
            for (const Db::Statement &st : db.recordedStatements())
                if (st.text.startsWith(QLatin1String("UPDATE")))
                    updates << st.text;
            return ok ? updates : QStringList{err.message, err.cause};
        };
        const QStringList three = save(QStringLiteral("SET"), 0, 3);
        QVERIFY2(three.size() == 1 && three.first().startsWith(QLatin1String("UPDATE")), qPrintable(three.join(QLatin1Char('\n'))));
        const QStringList five = save(QStringLiteral("箱"), 3, 8);
        QVERIFY2(five.size() == 1 && five.first().startsWith(QLatin1String("UPDATE")), qPrintable(five.join(QLatin1Char('\n'))));
        if (db.isServer())
            QCOMPARE(five.first(), three.first());
        QVERIFY(ds.first());
        for (int r = 0; r < 8; ++r, ds.next()) {
            const QString k = ds.str(QStringLiteral("dm"));
            QCOMPARE(db.scalar(QStringLiteral("SELECT unit FROM material WHERE dm = :k"), {{QStringLiteral("k"), k}}).toString(),
                     r < 3 ? QStringLiteral("SET") : QStringLiteral("箱"));
        }
        QVERIFY(!ds.hasPendingChanges());
    }

    // The server ends the session between two statements: a read connects again by itself and
    // runs its statement, prepared in the new session, and the data modules are told; a write
    // fails once and the next one connects again. Inside a transaction the work stops.
    void sessionEndsBetweenStatements()
    {
        auto opened = kvtest::serverDb();
        if (!opened) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no test server");
            QSKIP("no test server (KORVALIS_TEST_PG)");
        }
        Db db = *opened;
        Db other = kvtest::secondConnection(db, QStringLiteral("statements_other"));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_s (id integer PRIMARY KEY, name text)")));
        const QString insert = QStringLiteral("INSERT INTO t_s (id, name) VALUES (:id, :name)");
        const QString read = QStringLiteral("SELECT name FROM t_s WHERE id = :id");
        QVERIFY(db.exec(insert, {{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("一")}}));
        QCOMPARE(db.scalar(read, {{QStringLiteral("id"), 1}}).toString(), QStringLiteral("一"));
        QCoreApplication::processEvents(); // what earlier tests told is told before the spy listens
        QSignalSpy reconnected(DbEvents::instance(), &DbEvents::reconnected);

        const int first = backendOf(db);
        endSession(other, first);
        QCOMPARE(db.scalar(read, {{QStringLiteral("id"), 1}}).toString(), QStringLiteral("一"));
        QVERIFY(backendOf(db) != first);
        QVERIFY(!db.connectionLost());
        QTRY_COMPARE(reconnected.count(), 1);
        QCOMPARE(reconnected.first().first().toString(), db.name());

        // A write that finds the session gone is not sent again (the server may have run it):
        // it fails saying so, and the next write connects again.
        endSession(other, backendOf(db));
        DbError err;
        QVERIFY(!db.exec(insert, {{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("二")}}, &err));
        QVERIFY2(err.connectionLost, qPrintable(err.message));
        QVERIFY2(db.exec(insert, {{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("二")}}, &err),
                 qPrintable(err.message + err.cause));
        QCOMPARE(other.scalar(read, {{QStringLiteral("id"), 2}}).toString(), QStringLiteral("二"));

        {
            Transaction tx(db);
            QVERIFY(tx.ok());
            QVERIFY(db.exec(insert, {{QStringLiteral("id"), 3}, {QStringLiteral("name"), QStringLiteral("三")}}));
            endSession(other, backendOf(db));
            QVERIFY(!db.exec(insert, {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("四")}}, &err));
            QVERIFY2(err.connectionLost && err.stopsWork(), qPrintable(err.message));
            QVERIFY(!tx.commit());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_s")).toInt(), 2);
        QCOMPARE(db.scalar(read, {{QStringLiteral("id"), 2}}).toString(), QStringLiteral("二"));
        other.close();
    }
};

QTEST_MAIN(TestStatements)
#include "test_statements.moc"
