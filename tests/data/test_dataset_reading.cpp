// Reading rows: values keep the types that the schema declaration (or, for other columns,
// the database) gives, on both databases; a large result is read as far as it is needed,
// and what a partly read dataset shows is what the query gave when it was opened.
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/engine/schema.h"
#include "linefixture.h"
#include "support/testdb.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace kv;

namespace {

using namespace linetest;

// "type:value" of a value, so that a wrong type shows as plainly as a wrong value.
QString describe(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("invalid");
    QString text;
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        text = dt.toString(Qt::ISODate) + QLatin1Char('/') + QString::number(int(dt.timeSpec()));
        break;
    }
    case QMetaType::QByteArray: text = QString::fromLatin1(v.toByteArray().toHex()); break;
    case QMetaType::Double: text = QString::number(v.toDouble(), 'g', 17); break;
    default: text = v.toString(); break;
    }
    return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + text;
}

QStringList dump(Dataset &ds)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < ds.fieldCount(); ++f)
            row << describe(ds.valueAt(r, f));
        out << row.join(QLatin1String(" | "));
    }
    return out;
}

// Declared tables with a row of nulls first (the first row comes through the Qt driver, the
// others through the SQLite library), and a table that the schema does not declare.
void createTypeFixture(const Db &db)
{
    createDeclared(db, {QStringLiteral("customer"), QStringLiteral("cdetails")});
    QVERIFY(db.exec(QStringLiteral("INSERT INTO customer (cust_id) VALUES ('C0')")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO customer (cust_id, customer, turnover, wdate, worker) VALUES ('C1', :n, 1.5, :d, 7)"),
                    {{"n", QStringLiteral("O'Brien \"100%\" 中文")}, {"d", QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30))}}));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO customer (cust_id, customer) VALUES ('C2', '')")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO cdetails (cntr_id) VALUES ('H0')")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO cdetails (cntr_id, artno, update_new, delivery, quantity) VALUES ('H1', 3, :t, :d, -2.25)"),
                    {{"t", true}, {"d", QDate(2026, 1, 2)}}));
    const bool pg = db.isServer();
    QVERIFY(db.exec(pg ? QStringLiteral("CREATE TABLE t_types (a integer, b double precision, c text, d timestamp, e boolean, f numeric(10,2), g bytea, h varchar(10), i bigint)")
                       : QStringLiteral("CREATE TABLE t_types (a INTEGER, b REAL, c TEXT, d DATETIME, e BOOLEAN, f NUMERIC(10,2), g BLOB, h VARCHAR(10), i BIGINT)")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO t_types (a) VALUES (NULL)")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO t_types VALUES (1, 2.5, 'x', :d, :e, 3.25, :g, '', 9007199254740993)"),
                    {{"d", QDateTime(QDate(2026, 3, 5), QTime(1, 2, 3))}, {"e", true}, {"g", QByteArray("\x00\xff", 2)}}));
}

// A large result is read in steps where the database allows it (both do, on read
// connections of their own; a read-only SQLite file does not).
bool readsInSteps(const Db &db) { return db.allowsPartialReads(); }

// What the user changed before a save: batch datasets first, then immediate ones.
enum Change { EditInProgress, PostedEdit, BatchDelete, NewRow, ImmediateEdit, ImmediateInsert, ImmediateDelete };

} // namespace

class TestDatasetReading : public QObject {
    Q_OBJECT
private slots:
    void valuesKeepTheirTypes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("rows");
        const QString customers = QStringLiteral("select cust_id, customer, turnover, wdate, worker, address from customer order by cust_id");
        const QStringList customerRows = {
            "QString:C0 | invalid | invalid | invalid | invalid | invalid",
            "QString:C1 | QString:O'Brien \"100%\" 中文 | double:1.5 | QDateTime:2026-03-05T10:20:30/0 | qlonglong:7 | invalid",
            "QString:C2 | QString: | invalid | invalid | invalid | invalid"};
        const QString lines = QStringLiteral("select id, cntr_id, artno, update_new, delivery, quantity from cdetails order by id");
        const QStringList lineRows = {
            "qlonglong:1 | QString:H0 | invalid | bool:false | invalid | invalid",
            "qlonglong:2 | QString:H1 | qlonglong:3 | bool:true | QDateTime:2026-01-02T00:00:00/0 | double:-2.25"};
        const QString undeclared = QStringLiteral("select * from t_types order by coalesce(a, 0)");
        const QString grouped = QStringLiteral("select cust_id, count(*) as n, sum(turnover) as s, max(wdate) as w, 'x' as c, "
                                               "null as z from customer group by cust_id order by cust_id");
        for (const QString &kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const bool pg = kind == QLatin1String("postgres");
            auto row = [&](const char *name) { return &(QTest::newRow(qPrintable(kind + QLatin1Char('/') + QLatin1String(name))) << kind); };
            *row("declared") << customers << customerRows;
            *row("yes/no and dates") << lines << lineRows;
            // Columns of other tables take the database's types.
            *row("undeclared") << undeclared << QStringList{
                "invalid | invalid | invalid | invalid | invalid | invalid | invalid | invalid | invalid",
                pg ? "qlonglong:1 | double:2.5 | QString:x | QDateTime:2026-03-05T01:02:03/0 | bool:true | double:3.25 | QByteArray:00ff | QString: | qlonglong:9007199254740993"
                   : "qlonglong:1 | double:2.5 | QString:x | QString:2026-03-05 01:02:03 | bool:true | double:3.25 | QByteArray:00ff | QString: | QString:9007199254740993"};
            // A column without a declared type whose first value is null keeps each value's own type.
            *row("expressions") << grouped << QStringList{
                "QString:C0 | qlonglong:1 | invalid | invalid | QString:x | invalid",
                pg ? "QString:C1 | qlonglong:1 | double:1.5 | QDateTime:2026-03-05T10:20:30/0 | QString:x | invalid"
                   : "QString:C1 | qlonglong:1 | double:1.5 | QString:2026-03-05 10:20:30 | QString:x | invalid",
                "QString:C2 | qlonglong:1 | invalid | invalid | QString:x | invalid"};
        }
        QTest::newRow("sqlite/mixed storage") << QStringLiteral("sqlite")
            << QStringLiteral("select case when cust_id = 'C1' then 5 when cust_id = 'C2' then 'txt' end as v, "
                              "case when cust_id = 'C0' then 1 else 'a' end as w from customer order by cust_id")
            << QStringList{"invalid | qlonglong:1", "qlonglong:5 | invalid", "QString:txt | invalid"};
    }
    void valuesKeepTheirTypes()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, rows);
        KVTEST_DB(db);
        createTypeFixture(db);
        Dataset ds(db, QStringLiteral("types"));
        ds.setSql(sql);
        QVERIFY(ds.open());
        QCOMPARE(dump(ds), rows);
        // Values that a row holds once it is edited are the same values.
        QVERIFY(ds.last());
        const QStringList before = dump(ds);
        ds.edit();
        ds.cancel();
        QCOMPARE(dump(ds), before);
    }

    // Dates stored as text read as they always did, whichever form the text has.
    void storedDatesRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value");
        const QDateTime t(QDate(2026, 3, 5), QTime(10, 20, 30));
        QTest::newRow("stored form") << QStringLiteral("2026-03-05 10:20:30") << t;
        QTest::newRow("blanks around") << QStringLiteral(" 2026-03-05 10:20:30 ") << t;
        QTest::newRow("iso") << QStringLiteral("2026-03-05T10:20:30") << t;
        QTest::newRow("milliseconds") << QStringLiteral("2026-03-05T10:20:30.250") << t.addMSecs(250);
        QTest::newRow("date only") << QStringLiteral("2026-03-05") << QDate(2026, 3, 5).startOfDay();
        QTest::newRow("no such day") << QStringLiteral("2026-02-30 00:00:00") << QDateTime();
        QTest::newRow("end of day") << QStringLiteral("2026-03-05 24:00:00") << QDate(2026, 3, 6).startOfDay();
        QTest::newRow("not a date") << QStringLiteral("soon") << QDateTime();
    }
    void storedDatesRead()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        const Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t_dates (id INTEGER PRIMARY KEY, d TEXT)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_dates (id, d) VALUES (1, NULL), (2, :d)"), {{"d", text}}));
        Dataset ds(db, QStringLiteral("dates"));
        ds.setSql(QStringLiteral("select * from t_dates order by id"));
        ds.setFieldType(QStringLiteral("d"), FieldType::DateTime);
        QVERIFY(ds.open());
        QVERIFY(ds.last());
        QCOMPARE(ds.value(QStringLiteral("d")).toDateTime(), value);
        QCOMPARE(ds.value(QStringLiteral("d")).isValid(), value.isValid());
    }

    void gridScrolledToTheEnd_data() { kvtest::addDbKinds(); }
    void gridScrolledToTheEnd()
    {
        KVTEST_DB(db);
        createLines(db);
        auto ds = lines(db);
        QVERIFY(ds->open());
        DatasetModel model(ds.get());
        QTableView view;
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        QCoreApplication::processEvents();
        if (readsInSteps(db))
            QVERIFY(model.rowCount() < kLines);
        QCOMPARE(model.rowCount(), ds->fetchedCount());
        // Scrolling to the bottom reads on until every row is shown, in the query's order.
        const int code = model.columns().indexOf(QStringLiteral("code"));
        for (int guard = 0; model.canFetchMore({}) && guard < kLines; ++guard) {
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        QVERIFY(!model.canFetchMore({}));
        QCOMPARE(model.rowCount(), kLines);
        QCOMPARE(ds->recordCount(), kLines);
        for (int r = 0; r < kLines; ++r)
            QCOMPARE(model.data(model.index(r, code)).toString(), lineCode(r + 1));
        // recordCount() counts every row at once, and the grid follows.
        QVERIFY(ds->requery());
        DatasetModel second(ds.get());
        QCOMPARE(ds->recordCount(), kLines);
        QCOMPARE(second.rowCount(), kLines);
        QCOMPARE(model.rowCount(), kLines);
    }

    void editLocateSortWhileReading_data() { kvtest::addDbKinds(); }
    void editLocateSortWhileReading()
    {
        KVTEST_DB(db);
        createLines(db);
        auto ds = lines(db);
        QVERIFY(ds->open());
        ds->setValue(QStringLiteral("qty"), 5000);                // row 1, kept in memory
        // Navigation and locate read on as far as they go.
        QVERIFY(ds->moveTo(kLines - 2));
        QCOMPARE(ds->str(QStringLiteral("code")), lineCode(kLines - 1));
        QVERIFY(ds->first());
        QVERIFY(ds->locate(QStringLiteral("code"), lineCode(900)));
        QCOMPARE(ds->recNo(), 899);
        QCOMPARE(ds->num(QStringLiteral("qty")), 900.0);
        QVERIFY(!ds->locate(QStringLiteral("code"), QStringLiteral("nothing")));
        int visited = 0;
        for (ds->first(); !ds->eof(); ds->next())
            ++visited;
        QCOMPARE(visited, kLines);
        QCOMPARE(ds->str(QStringLiteral("code")), lineCode(kLines));
        // A lookup into the dataset finds rows that were not read yet.
        auto fresh = lines(db);
        QVERIFY(fresh->open());
        QCOMPARE(fresh->lookup(QStringLiteral("code"), lineCode(777), QStringLiteral("name")).toString(), QStringLiteral("line 777"));
        // Sorting sorts every row and keeps the edit.
        QVERIFY(fresh->moveTo(400));
        fresh->setValue(QStringLiteral("name"), QStringLiteral("edited"));
        fresh->setSort(QStringLiteral("qty DESC"));
        QCOMPARE(fresh->recordCount(), kLines);
        QCOMPARE(fresh->str(QStringLiteral("name")), QStringLiteral("edited")); // the current row stays
        QVERIFY(fresh->first());
        QCOMPARE(fresh->str(QStringLiteral("code")), lineCode(kLines));
        QVERIFY(fresh->updateBatch());
        QCOMPARE(db.scalar(QStringLiteral("SELECT code FROM t_line WHERE name = 'edited'")).toString(), lineCode(401));
        QVERIFY(ds->updateBatch());
        QCOMPARE(db.scalar(QStringLiteral("SELECT qty FROM t_line WHERE code = :c"), {{"c", lineCode(1)}}).toInt(), 5000);
    }

    void removeAndAppendWhileReading_data() { kvtest::addDbKinds(); }
    void removeAndAppendWhileReading()
    {
        KVTEST_DB(db);
        createLines(db);
        auto ds = lines(db);
        QVERIFY(ds->open());
        // Deleting the last row read makes the next row of the query current.
        const int lastRead = std::min(ds->fetchedCount(), kLines - 1) - 1;
        QVERIFY(ds->moveTo(lastRead));
        QVERIFY(ds->remove());
        QCOMPARE(ds->recNo(), lastRead);
        QCOMPARE(ds->str(QStringLiteral("code")), lineCode(lastRead + 2));
        // A new row goes after every row of the query.
        QVERIFY(ds->first());
        ds->append();
        ds->setValue(QStringLiteral("code"), QStringLiteral("NEW"));
        QVERIFY(ds->post());
        QCOMPARE(ds->recordCount(), kLines);
        QCOMPARE(ds->recNo(), kLines - 1);
        ds->cancelBatch();
        QCOMPARE(ds->recordCount(), kLines);
        QVERIFY(ds->last());
        QCOMPARE(ds->str(QStringLiteral("code")), lineCode(lastRead + 1)); // the deleted row comes back last
        QVERIFY(!ds->hasPendingChanges());
    }

    void rowsAreThoseOfTheOpenedQuery_data() { kvtest::addDbKinds(); }
    void rowsAreThoseOfTheOpenedQuery()
    {
        KVTEST_DB(db);
        createLines(db);
        Db other = kvtest::secondConnection(db, db.name() + QStringLiteral("_other"));
        auto ds = lines(db);
        QVERIFY(ds->open());
        // Another user changes a row not read yet and adds one.
        QVERIFY(other.exec(QStringLiteral("UPDATE t_line SET name = 'theirs' WHERE code = :c"), {{"c", lineCode(950)}}));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO t_line (code) VALUES ('THEIRS')")));
        // This connection changes another row and adds one too.
        QVERIFY(db.exec(QStringLiteral("UPDATE t_line SET name = 'mine' WHERE code = :c"), {{"c", lineCode(960)}}));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_line (code) VALUES ('MINE')")));
        QCOMPARE(ds->recordCount(), kLines);
        QVERIFY(ds->locate(QStringLiteral("code"), lineCode(950)));
        QCOMPARE(ds->str(QStringLiteral("name")), QStringLiteral("line 950"));
        QVERIFY(ds->locate(QStringLiteral("code"), lineCode(960)));
        QCOMPARE(ds->str(QStringLiteral("name")), QStringLiteral("line 960"));
        // A row that nobody else changed is written; the one changed meanwhile is a conflict.
        QVERIFY(ds->first());
        ds->setValue(QStringLiteral("qty"), -1);
        DbError err;
        QVERIFY2(ds->updateBatch(&err), qPrintable(err.cause));
        QVERIFY(ds->locate(QStringLiteral("code"), lineCode(950)));
        ds->setValue(QStringLiteral("qty"), -2);
        QVERIFY(!ds->updateBatch(&err));
        QVERIFY(err.conflict);
        QVERIFY(err.message.startsWith(Dataset::conflictText()));
        ds->cancelBatch();
        QVERIFY(ds->requery());
        QCOMPARE(ds->recordCount(), kLines + 2);
        // A second dataset opened meanwhile on the same connection does not disturb the first.
        auto a = lines(db);
        auto b = lines(db, QStringLiteral("where qty > 500"));
        QVERIFY(a->open());
        QVERIFY(b->open());
        QCOMPARE(a->recordCount(), kLines + 2);
        QCOMPARE(b->recordCount(), kLines - 500);
        // Closing the connection leaves the rows of a dataset readable.
        auto c = lines(other);
        QVERIFY(c->open());
        other.close();
        QCOMPARE(c->recordCount(), kLines + 2);
        QVERIFY(c->last());
        QCOMPARE(c->str(QStringLiteral("code")), QStringLiteral("MINE"));
    }

    void masterDetailWhileReading_data() { kvtest::addDbKinds(); }
    void masterDetailWhileReading()
    {
        KVTEST_DB(db);
        createLines(db);
        // Heads are the distinct codes: kLines of them, one line each.
        Dataset head(db, QStringLiteral("head"));
        head.setSql(QStringLiteral("select code, name from t_line order by code"));
        head.setReadOnly(true);
        auto det = lines(db, QStringLiteral("where code = :code"));
        det->setMaster(&head, {QStringLiteral("code")});
        QVERIFY(head.open());
        QVERIFY(det->open()); // runs on the head's connection while the head is partly read
        QCOMPARE(det->recordCount(), 1);
        det->setValue(QStringLiteral("qty"), 111);               // kept when the head moves
        QVERIFY(head.moveTo(600));
        QCOMPARE(det->str(QStringLiteral("code")), lineCode(601));
        // The head keeps its rows and order although the detail ran queries in between.
        int heads = 1;
        while (head.next()) {
            ++heads;
            QCOMPARE(det->recordCount(), 1);
            QCOMPARE(det->str(QStringLiteral("code")), head.str(QStringLiteral("code")));
        }
        QCOMPARE(heads, kLines - 600);
        QCOMPARE(head.recordCount(), kLines);
        QVERIFY(head.first());
        QCOMPARE(det->num(QStringLiteral("qty")), 111.0);
        // Reopening the head keeps its place, also beyond the rows read at first.
        QVERIFY(head.moveTo(700));
        QVERIFY(head.requery());
        QCOMPARE(head.recNo(), 700);
        QCOMPARE(det->str(QStringLiteral("code")), lineCode(701));
        QVERIFY(det->updateBatch());
        QCOMPARE(db.scalar(QStringLiteral("SELECT qty FROM t_line WHERE code = :c"), {{"c", lineCode(1)}}).toInt(), 111);
    }

    // A save of the caller's that writes inside its own transaction and then rolls back
    // leaves the dataset exactly as before that save (changes pending, an edit in progress
    // in edit, a new row without the autonumber it got, a row deleted at once back), also
    // while the dataset is partly read; the same save committed writes it once.
    void rolledBackSaveLeavesChangesPending_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("change");
        const std::pair<const char *, Change> changes[] = {
            {"edit in progress", EditInProgress}, {"posted edit", PostedEdit}, {"delete", BatchDelete},
            {"new row", NewRow}, {"immediate edit", ImmediateEdit}, {"immediate insert", ImmediateInsert},
            {"immediate delete", ImmediateDelete}};
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &[name, change] : changes)
                QTest::addRow("%s %s", kind, name) << QString::fromLatin1(kind) << int(change);
    }
    void rolledBackSaveLeavesChangesPending()
    {
        KVTEST_DB(db);
        QFETCH(int, change);
        createLines(db);
        const bool batch = change < ImmediateEdit;
        auto ds = lines(db);
        ds->setBatch(batch);
        QVERIFY(ds->open());
        QCOMPARE(ds->canFetchMore(), readsInSteps(db));
        QVERIFY(ds->moveTo(100));
        switch (change) {
        case EditInProgress:
        case ImmediateEdit:
            ds->setValue(QStringLiteral("qty"), -5);
            break;
        case PostedEdit:
            ds->setValue(QStringLiteral("qty"), -5);
            QVERIFY(ds->first());
            break;
        case BatchDelete:
            QVERIFY(ds->remove());
            break;
        case NewRow:
        case ImmediateInsert:
            ds->append();
            ds->setValue(QStringLiteral("code"), QStringLiteral("NEW"));
            break;
        }
        auto look = [&] {
            return QStringList{QString::number(int(ds->state())), QString::number(ds->recNo()),
                               QString::number(ds->hasPendingChanges()), QString::number(ds->canFetchMore()),
                               ds->str(QStringLiteral("code")), ds->str(QStringLiteral("qty")),
                               QString::number(ds->isNull(QStringLiteral("id")))};
        };
        const QStringList before = look();
        auto save = [&](bool commit) {
            Transaction outer(db);
            const bool wrote = batch ? ds->updateBatch() : change == ImmediateDelete ? ds->remove() : ds->post();
            QVERIFY(wrote);
            QVERIFY(!ds->hasPendingChanges());
            QVERIFY(db.exec(QStringLiteral("INSERT INTO t_line (code) VALUES ('OTHER')")));
            if (commit)
                QVERIFY(outer.commit());
        };
        auto stored = [&](const QString &where) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_line WHERE ") + where).toInt(); };
        const bool adds = change == NewRow || change == ImmediateInsert;
        const bool deletes = change == BatchDelete || change == ImmediateDelete;
        // What the committed save leaves in the table: a row of these, or none.
        const QString written = adds ? QStringLiteral("code = 'NEW'")
                              : deletes ? QStringLiteral("code = 'L0101'") : QStringLiteral("code = 'L0101' AND qty = -5");

        save(false);
        QCOMPARE(stored(QStringLiteral("code = 'L0101' AND qty = 101")), 1);
        QCOMPARE(stored(QStringLiteral("code IN ('NEW', 'OTHER')")), 0);
        QCOMPARE(look(), before);
        // The rows not read yet are read as before.
        const int held = kLines + adds - (change == BatchDelete);
        QCOMPARE(ds->recordCount(), held);
        QCOMPARE(ds->valueAt(held - 1, ds->fieldIndex(QStringLiteral("code"))).toString(), adds ? QStringLiteral("NEW") : lineCode(kLines));

        save(true);
        QVERIFY(!ds->hasPendingChanges());
        QCOMPARE(stored(QStringLiteral("code = 'OTHER'")), 1);
        QCOMPARE(stored(written), deletes ? 0 : 1);
        QCOMPARE(stored(QStringLiteral("1=1")), kLines + 1 + adds - deletes);
        if (adds)
            QCOMPARE(ds->value(QStringLiteral("id")).toLongLong(),
                     db.scalar(QStringLiteral("SELECT id FROM t_line WHERE code = 'NEW'")).toLongLong());
    }

    // A page reads the rows of its first screen when it opens and the rest as it scrolls; a
    // dataset opened again (a page loaded again) tells the grid once, and a failed open again
    // still says that the rows are gone.
    void openRowsAndReopen_data() { kvtest::addDbKinds(); }
    void openRowsAndReopen()
    {
        KVTEST_DB(db);
        createLines(db);
        auto ds = lines(db);
        ds->setOpenRows(7);
        QVERIFY(ds->open());
        if (readsInSteps(db))
            QCOMPARE(ds->fetchedCount(), 7);
        QCOMPARE(ds->recNo(), 0);
        QCOMPARE(ds->str(QStringLiteral("code")), lineCode(1));
        DatasetModel model(ds.get());
        const int code = model.columns().indexOf(QStringLiteral("code"));
        while (model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(model.rowCount(), kLines);
        QCOMPARE(model.data(model.index(kLines - 1, code)).toString(), lineCode(kLines));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy closed(ds.get(), &Dataset::closed);
        QVERIFY(db.exec(QStringLiteral("UPDATE t_line SET code = 'X' WHERE id = 1")));
        ds->setSql(ds->sql()); // the same text: the rows stay until the open
        QVERIFY(ds->isOpen());
        QVERIFY(ds->open());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(model.data(model.index(0, code)).toString(), QStringLiteral("X"));
        QCOMPARE(ds->recordCount(), kLines);
        QVERIFY(ds->requery());
        QCOMPARE(resets.count(), 2);

        QCOMPARE(ds->recordCount(), kLines); // its read ends: the server would wait for it to drop the table
        QVERIFY(db.exec(QStringLiteral("DROP TABLE t_line")));
        QVERIFY(!ds->open());
        QVERIFY(!ds->isOpen());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(resets.count(), 3);
        QCOMPARE(model.rowCount(), 0);
    }

    void blobsOfLateRows_data() { kvtest::addDbKinds(); }
    void blobsOfLateRows()
    {
        KVTEST_DB(db);
        createDeclared(db, {QStringLiteral("photo")});
        Transaction tx(db);
        for (int i = 0; i < 600; ++i)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO photo (bianhao, photo) VALUES (:b, :p)"),
                            {{"b", lineCode(i)}, {"p", QByteArray(i % 7 + 1, char(i % 256))}}));
        QVERIFY(tx.commit());
        Dataset ds(db, QStringLiteral("photos"));
        ds.setSql(QStringLiteral("select * from photo order by id"));
        ds.setBatch(true);
        QVERIFY(ds.open());
        QVERIFY(ds.locate(QStringLiteral("bianhao"), lineCode(555)));
        QCOMPARE(ds.value(QStringLiteral("photo")).toByteArray(), QByteArray(555 % 7 + 1, char(555 % 256)));
        ds.setValue(QStringLiteral("photo"), QByteArray("new"));
        QVERIFY(ds.updateBatch());
        QCOMPARE(db.scalar(QStringLiteral("SELECT photo FROM photo WHERE bianhao = :b"), {{"b", lineCode(555)}}).toByteArray(),
                 QByteArray("new"));
        QCOMPARE(ds.recordCount(), 600);
    }
};

QTEST_MAIN(TestDatasetReading)
#include "test_dataset_reading.moc"
