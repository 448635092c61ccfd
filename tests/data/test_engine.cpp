// The data engine under load and faults: sums and lookups of a dataset that is still reading
// its rows, a read left open while others write, a server that goes away and comes back,
// values that a column cannot hold, a read-only database file, a dataset whose open failed,
// and a program that ends while reads are still open.
#include "data/databusiness.h"
#include "data/datamodule.h"
#include "data/engine/cellstore.h"
#include "data/engine/datasetmodel.h"
#include "data/documentdata.h"
#include "data/engine/readers.h"
#include "data/database.h"
#include "linefixture.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;

namespace {


using namespace linetest;

// A child run of this executable: `what` names the part it plays.
int childMain(const QString &what, int argc, char **argv);

QString postgresBin()
{
    QStringList found;
    QDirIterator it(QStringLiteral("/usr/lib/postgresql"), {QStringLiteral("initdb")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QFileInfo(it.next()).absolutePath();
    found.sort();
    return found.isEmpty() ? QString() : found.last();
}

int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// A throw-away PostgreSQL server of this test alone, in a folder of its own (run by the
// postgres account when the test runs as root), stopped and removed at the end.
class PrivateServer {
public:
    ~PrivateServer()
    {
        if (!data_.isEmpty()) {
            stop();
            QDir(folder_).removeRecursively();
        }
    }
    // Empty when it runs; else why not.
    QString start()
    {
        bin_ = postgresBin();
        if (bin_.isEmpty())
            return QStringLiteral("the PostgreSQL server programs are not installed (/usr/lib/postgresql/*/bin)");
        folder_ = QDir::temp().filePath(QStringLiteral("kv-engine-pg-%1").arg(QCoreApplication::applicationPid()));
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        QFile::setPermissions(folder_, QFile::Permissions(0x7777));
        data_ = folder_ + QStringLiteral("/data");
        QDir().mkpath(data_);
        if (::geteuid() == 0 && !run(QStringLiteral("chown"), {QStringLiteral("postgres"), data_, folder_}, false))
            return QStringLiteral("cannot hand the folder to the postgres account");
        if (!run(bin_ + QStringLiteral("/initdb"), {QStringLiteral("-D"), data_, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                         QStringLiteral("--locale=C.UTF-8")}))
            return QStringLiteral("initdb failed");
        port_ = freePort();
        return startAgain() ? QString() : QStringLiteral("pg_ctl start failed");
    }
    bool startAgain()
    {
        return run(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-l"), data_ + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-o"),
                                         QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port_).arg(folder_),
                                         QStringLiteral("start")});
    }
    bool stop() { return run(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")}); }
    ServerSettings settings() const
    {
        ServerSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port_;
        s.database = QStringLiteral("postgres");
        s.user = QStringLiteral("postgres");
        return s;
    }

private:
    bool run(const QString &program, const QStringList &args, bool asPostgres = true)
    {
        QProcess p;
        if (asPostgres && ::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
        else
            p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString bin_, folder_, data_;
    int port_ = 0;
};

// A private server for the test at hand, or the test skips (fails under CI) saying why not.
#define KV_PRIVATE_SERVER(var)                                                   \
    PrivateServer var;                                                           \
    if (const QString why_ = var.start(); !why_.isEmpty()) {                     \
        if (qEnvironmentVariableIsSet("CI"))                                     \
            QFAIL(qPrintable(why_));                                             \
        QSKIP(qPrintable(why_));                                                 \
    }

// A module of two datasets over t_line on `db`.
class LineModule : public DataModule {
public:
    explicit LineModule(const Db &db) : DataModule(QStringLiteral("LineModule"))
    {
        conn_ = db;
        make(QStringLiteral("edited"), QStringLiteral("select * from t_line order by id"), Batch)->setUpdateTable(QStringLiteral("t_line"), {QStringLiteral("id")}, QStringLiteral("id"));
        make(QStringLiteral("shown"), QStringLiteral("select * from t_line order by id"), Immediate)->setReadOnly(true);
        bindConnection();
        finishDeclarations();
    }
};

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }

    // A column's sum while the dataset still reads its rows: every row of the query counts
    // whether read or not, as shown (pending rows counted), after each change to the rows.
    void sumsWhileReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("sum");
        // Σ 1..1000 = 500500.
        const struct { const char *change; double sum; } cases[] = {
            {"none", 500500},
            {"scrolled", 500500},
            {"sorted", 500500},
            {"even rows only", 250500},         // Σ 2, 4 … 1000 = 2 · Σ 1..500
            {"edit of a row read", 500500 - 5 + 1005},
            {"edit in progress", 500500 - 5 + 1005},
            {"new row", 500500 + 7},
            {"deleted rows", 500500 - 1 - 2},
            {"written and reopened", 500500 - 5 + 1005},
        };
        for (const char *kind : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::addRow("%s %s", kind, c.change) << QString::fromUtf8(kind) << QString::fromUtf8(c.change) << c.sum;
    }
    void sumsWhileReading()
    {
        QFETCH(QString, change);
        QFETCH(double, sum);
        KVTEST_DB(db);
        createLines(db);
        auto ds = lines(db);
        QVERIFY(ds->open());
        QVERIFY(ds->canFetchMore());
        const QString qty = QStringLiteral("qty");
        if (change == QStringLiteral("scrolled")) {
            ds->fetchMore();
        } else if (change == QStringLiteral("sorted")) {
            ds->setSort(QStringLiteral("qty DESC"));
        } else if (change == QStringLiteral("even rows only")) {
            ds->setFilter([](const Dataset &d, int row) { return d.valueAt(row, d.fieldIndex(QStringLiteral("qty"))).toInt() % 2 == 0; });
        } else if (change == QStringLiteral("edit of a row read") || change == QStringLiteral("edit in progress")) {
            QVERIFY(ds->moveTo(4));
            ds->setValue(qty, 1005);
            if (change == QStringLiteral("edit of a row read"))
                QVERIFY(ds->post());
        } else if (change == QStringLiteral("new row")) {
            ds->append();
            ds->setValue(qty, 7);
            QVERIFY(ds->post());
        } else if (change == QStringLiteral("deleted rows")) {
            QVERIFY(ds->remove());
            QVERIFY(ds->remove());
        } else if (change == QStringLiteral("written and reopened")) {
            QVERIFY(ds->moveTo(4));
            ds->setValue(qty, 1005);
            QVERIFY(ds->updateBatch());
            QCOMPARE(ds->columnSum(qty), sum);
            QVERIFY(ds->requery());
        }
        QCOMPARE(ds->columnSum(qty), sum);
        // The sum of a dataset still reading does not read its rows.
        if (change == QStringLiteral("none") || change == QStringLiteral("written and reopened"))
            QVERIFY(ds->canFetchMore());
        // Reading every row changes nothing.
        ds->fetchAll();
        QCOMPARE(ds->columnSum(qty), sum);
    }

    // Lookup columns of a grid over rows whose keys' partners are not read yet: the rows on
    // screen and after scrolling show the partner's short name, a key in other letter case
    // finds its partner, a key that no partner has shows nothing, and the partner list is
    // not read to its end for them.
    void lookupsOfRowsOnScreen_data() { kvtest::addDbKinds(); }
    void lookupsOfRowsOnScreen()
    {
        KVTEST_DB(db);
        createDeclared(db, {QStringLiteral("customer"), QStringLiteral("sfmx")});
        const int partners = 3000;
        QVERIFY(db.exec(db.isServer()
            ? QStringLiteral("INSERT INTO customer (cust_id, brief) SELECT 'P' || lpad(i::text, 5, '0'), 'brief ' || i FROM generate_series(1, %1) i").arg(partners)
            : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO customer (cust_id, brief) SELECT printf('P%05d', i), 'brief ' || i FROM n").arg(partners)));
        // Payment i names partner 3000 − i·7 (far down the list), in upper or lower case; every
        // tenth names nobody.
        auto partnerOf = [&](int i) { return i % 10 == 9 ? -1 : partners - (i * 7) % partners; };
        {
            Transaction tx(db);
            for (int i = 0; i < 600; ++i) {
                const int p = partnerOf(i);
                const QString key = p < 0 ? QStringLiteral("X%1").arg(i) : QStringLiteral("%1%2").arg(i % 2 ? QStringLiteral("p") : QStringLiteral("P")).arg(p, 5, 10, QLatin1Char('0'));
                QVERIFY(kvtest::insert(db, QStringLiteral("sfmx"), {{QStringLiteral("invoice_id"), QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0'))}, {QStringLiteral("cust_id"), key}}));
            }
            QVERIFY(tx.commit());
        }
        Dataset list(db, QStringLiteral("partners"));
        list.setSql(QStringLiteral("select * from customer order by cust_id"));
        Dataset pay(db, QStringLiteral("payments"));
        pay.setSql(QStringLiteral("select invoice_id, cust_id from sfmx order by invoice_id"));
        pay.addLookupField(QStringLiteral("brief"), QStringLiteral("cust_id"), &list, QStringLiteral("cust_id"), QStringLiteral("brief"));
        QVERIFY(list.open());
        QVERIFY(pay.open());
        QVERIFY(list.canFetchMore());
        DatasetModel model(&pay);
        model.setColumns({QStringLiteral("invoice_id"), QStringLiteral("brief")});
        QTableView view;
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto check = [&] {
            const int top = view.rowAt(0), bottom = view.rowAt(view.viewport()->height() - 1);
            QVERIFY(top >= 0 && bottom > top);
            for (int r = top; r <= bottom; ++r) {
                const int p = partnerOf(r);
                QCOMPARE(model.data(model.index(r, 1)).toString(), p < 0 ? QString() : QStringLiteral("brief %1").arg(p));
            }
        };
        check();
        view.scrollTo(model.index(450, 0));
        QCoreApplication::processEvents();
        check();
        QVERIFY2(list.fetchedCount() < partners, "the partner list was read to its end");
        // The same answers once the list is read whole.
        list.fetchAll();
        check();
    }

    // A page reads its rows in steps while another dataset of the same connection writes:
    // the write commits at once, and the page keeps the rows as they were when it opened.
    void readingWhileAnotherWrites_data() { kvtest::addDbKinds(); }
    void readingWhileAnotherWrites()
    {
        KVTEST_DB(db);
        createLines(db);
        auto page = lines(db);
        QVERIFY(page->open());
        QVERIFY(page->canFetchMore());
        auto editor = lines(db);
        editor->setSql(QStringLiteral("select * from t_line where code = :c"));
        editor->setParam(QStringLiteral("c"), lineCode(900));
        QVERIFY(editor->open());
        editor->setValue(QStringLiteral("name"), QStringLiteral("changed"));
        DbError err;
        QVERIFY2(editor->updateBatch(&err), qPrintable(err.cause));
        editor->append();
        editor->setValue(QStringLiteral("code"), QStringLiteral("NEW"));
        QVERIFY2(editor->updateBatch(&err), qPrintable(err.cause));
        // Committed: another connection sees both.
        const Db other = kvtest::secondConnection(db, db.name() + QStringLiteral("_other"));
        QCOMPARE(other.scalar(QStringLiteral("select name from t_line where code = :c"), {{QStringLiteral("c"), lineCode(900)}}).toString(), QStringLiteral("changed"));
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from t_line")).toInt(), kLines + 1);
        // The page: its rows as at open.
        QVERIFY(page->canFetchMore());
        QCOMPARE(page->recordCount(), kLines);
        QVERIFY(page->locate(QStringLiteral("code"), lineCode(900)));
        QCOMPARE(page->str(QStringLiteral("name")), QStringLiteral("line 900"));
        QVERIFY(page->requery());
        QCOMPARE(page->recordCount(), kLines + 1);
    }

    // The queries of a read run in the read's snapshot while its rows are still coming:
    // another user's change after the read began is not in them (a sum, a lookup of a row not
    // read yet), nor after one of them failed; a read ended after its first row of a long
    // query leaves its connection to the next read, which sees the change.
    void queriesOfAReadSeeItsSnapshot_data() { kvtest::addDbKinds(); }
    void queriesOfAReadSeeItsSnapshot()
    {
        KVTEST_DB(db);
        createLines(db);
        const Db other = kvtest::secondConnection(db, db.name() + QStringLiteral("_other"));
        const QString sumSql = QStringLiteral("select sum(qty) from t_line");
        const QString nameSql = QStringLiteral("select name from t_line where code = :c");
        auto value = [](const std::optional<std::vector<QVariantList>> &rows) {
            return rows && rows->size() == 1 && !rows->front().isEmpty() ? rows->front().front() : QVariant();
        };
        // A long query: far more rows than any buffer on the way holds.
        const QString longSql = QStringLiteral("select a.id, b.qty from t_line a cross join t_line b");
        std::unique_ptr<RowReader> read = readers::start(db.name(), longSql, {});
        QVERIFY(read && read->active());
        cells::Arena arena;
        QVERIFY(read->next(arena));
        QVERIFY(other.exec(QStringLiteral("UPDATE t_line SET qty = qty + 1000, name = 'theirs' WHERE code = :c"), {{QStringLiteral("c"), lineCode(950)}}));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO t_line (code, qty) VALUES ('THEIRS', 7)")));
        QString error;
        QCOMPARE(value(read->query(sumSql, {}, &error)).toLongLong(), 500500LL); // Σ 1..1000
        QCOMPARE(value(read->query(nameSql, {{QStringLiteral("c"), lineCode(950)}}, &error)).toString(), QStringLiteral("line 950"));
        QVERIFY(!read->query(QStringLiteral("select no_such_column from t_line"), {}, &error));
        QVERIFY2(error.contains(QLatin1String("no_such_column")), qPrintable(error));
        QCOMPARE(value(read->query(sumSql, {}, &error)).toLongLong(), 500500LL);
        QVERIFY(read->next(arena));
        read->end();
        QVERIFY(!read->active());
        QVERIFY(read->error().isEmpty());
        QCOMPARE(readers::readersInUse(db.name()), 0);
        QVERIFY(!read->query(sumSql, {}, &error));

        // Through a dataset over a join (its rows streamed on the server): its column sum and
        // a lookup into its rows not read yet.
        auto page = std::make_unique<Dataset>(db, QStringLiteral("joined"));
        page->setSql(QStringLiteral("select a.* from t_line a join t_line b on b.id = a.id order by a.id"));
        page->setReadOnly(true);
        QVERIFY(page->open());
        QVERIFY(page->canFetchMore());
        QVERIFY(other.exec(QStringLiteral("UPDATE t_line SET qty = 0, name = 'later' WHERE code = :c"), {{QStringLiteral("c"), lineCode(990)}}));
        const qint64 atOpen = 500500 + 1000 + 7;
        QCOMPARE(page->columnSum(QStringLiteral("qty")), double(atOpen));
        Dataset keys(db, QStringLiteral("keys"));
        keys.setSql(QStringLiteral("select code from t_line where code in ('L0950', 'L0990') order by code"));
        keys.addLookupField(QStringLiteral("shown"), QStringLiteral("code"), page.get(), QStringLiteral("code"), QStringLiteral("name"));
        QVERIFY(keys.open());
        QCOMPARE(keys.str(QStringLiteral("shown")), QStringLiteral("theirs"));
        QVERIFY(keys.next());
        QCOMPARE(keys.str(QStringLiteral("shown")), QStringLiteral("line 990"));
        QVERIFY(page->canFetchMore());
        page->fetchAll();
        QCOMPARE(page->columnSum(QStringLiteral("qty")), double(atOpen));
        // The next read sees every change.
        read = readers::start(db.name(), sumSql, {});
        QVERIFY(read);
        const std::uint8_t *row = read->next(arena);
        QVERIFY(row);
        QVariant sum;
        cells::cellValues(row, 1, &sum);
        QCOMPARE(sum.toLongLong(), atOpen - 990);
    }

    // The queries of a read of one table (a cursor on the server): each in the read's
    // snapshot, the same question with other keys answered for those keys (SQLite keeps the
    // statement by its text), a query that fails says why and leaves the read and its later
    // queries as they were.
    void queriesOfAOneTableRead_data() { kvtest::addDbKinds(); }
    void queriesOfAOneTableRead()
    {
        KVTEST_DB(db);
        createLines(db);
        const Db other = kvtest::secondConnection(db, db.name() + QStringLiteral("_other"));
        const QString sumSql = QStringLiteral("select sum(qty) from t_line");
        const QString nameSql = QStringLiteral("select name from t_line where code in (:a, :b) order by code");
        auto names = [](const std::optional<std::vector<QVariantList>> &rows) {
            QStringList out;
            for (const QVariantList &r : rows.value_or(std::vector<QVariantList>{}))
                out << r.value(0).toString();
            return out;
        };
        std::unique_ptr<RowReader> read = readers::start(db.name(), QStringLiteral("select * from t_line order by id"), {}, 10);
        QVERIFY(read && read->active());
        cells::Arena arena;
        QVERIFY(read->next(arena));
        QVERIFY(other.exec(QStringLiteral("UPDATE t_line SET qty = qty + 1000, name = 'theirs' WHERE code = :c"), {{QStringLiteral("c"), lineCode(950)}}));
        QString error;
        struct Ask {
            int a, b;
            QStringList expected;
        };
        const Ask asks[] = {{950, 951, {QStringLiteral("line 950"), QStringLiteral("line 951")}},
                            {3, 4, {QStringLiteral("line 3"), QStringLiteral("line 4")}},
                            {999, 5000, {QStringLiteral("line 999")}}};
        for (int round = 0; round < 2; ++round) {
            for (const Ask &ask : asks)
                QCOMPARE(names(read->query(nameSql, {{QStringLiteral("a"), lineCode(ask.a)}, {QStringLiteral("b"), lineCode(ask.b)}}, &error)),
                         ask.expected);
            QCOMPARE(names(read->query(sumSql, {}, &error)), QStringList{QStringLiteral("500500")}); // Σ 1..1000
            error.clear();
            QVERIFY(!read->query(QStringLiteral("select no_such_column from t_line"), {}, &error));
            QVERIFY2(error.contains(QLatin1String("no_such_column")), qPrintable(error));
        }
        // The read goes on to its end in its snapshot.
        int rows = 1;
        while (read->next(arena))
            ++rows;
        QCOMPARE(rows, 1000);
        QVERIFY(read->error().isEmpty());
        QCOMPARE(readers::readersInUse(db.name()), 0);
    }

    // Reads that follow each other on the read connections: one that ends with its first rows
    // leaves its connection to the next read, which sees what was written since; a read that
    // fails says why, and the next one reads.
    void readsOneAfterAnother_data() { kvtest::addDbKinds(); }
    void readsOneAfterAnother()
    {
        KVTEST_DB(db);
        createLines(db);
        const Db other = kvtest::secondConnection(db, db.name() + QStringLiteral("_other"));
        for (int round = 1; round <= 3; ++round) {
            auto few = lines(db, QStringLiteral("where id <= 3"));
            QVERIFY(few->open());
            QVERIFY(!few->canFetchMore());
            QCOMPARE(few->recordCount(), 3);
            // Written by another user after that read ended.
            QVERIFY(other.exec(QStringLiteral("UPDATE t_line SET name = :n WHERE code = :c"),
                               {{QStringLiteral("n"), QStringLiteral("round %1").arg(round)}, {QStringLiteral("c"), lineCode(2)}}));
            auto page = lines(db);
            QVERIFY(page->open());
            QVERIFY(page->canFetchMore());
            QVERIFY(page->locate(QStringLiteral("code"), lineCode(2)));
            QCOMPARE(page->str(QStringLiteral("name")), QStringLiteral("round %1").arg(round));
            page.reset();

            Dataset broken(db, QStringLiteral("broken"));
            broken.setSql(QStringLiteral("select * from t_line where no_such_column = 1"));
            DbError err;
            QVERIFY(!broken.open(&err));
            QVERIFY2(err.cause.contains(QLatin1String("no_such_column")), qPrintable(err.cause));
        }
        QCOMPARE(readers::readersInUse(db.name()), 0);
    }

    // The server stops during a session and starts again: the save fails with the message and
    // keeps the edit; once the server is back, the next save connects again by itself and
    // writes it, and the module reads its other datasets again.
    void serverStopsAndStarts()
    {
        KV_PRIVATE_SERVER(server);
        DbError err;
        auto db = Db::openServer(QStringLiteral("engine_lost"), server.settings(), &err);
        QVERIFY2(db, qPrintable(err.cause));
        QVERIFY(db->exec(QStringLiteral("CREATE TABLE t_line (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                          "code varchar(20), name text, qty integer)")));
        QVERIFY(db->exec(QStringLiteral("INSERT INTO t_line (code, name, qty) VALUES ('A', 'a', 1), ('B', 'b', 2), ('C', 'c', 3)")));
        LineModule module(*db);
        Dataset *edited = module.dataset(QStringLiteral("edited"));
        Dataset *shown = module.dataset(QStringLiteral("shown"));
        QVERIFY(edited->open());
        QVERIFY(shown->open());
        edited->setValue(QStringLiteral("name"), QStringLiteral("kept"));
        QVERIFY(edited->post());

        QVERIFY(server.stop());
        QVERIFY(!edited->updateBatch(&err));
        QVERIFY2(err.message.startsWith(connectionLostText()), qPrintable(err.message));
        QVERIFY(!err.cause.isEmpty());
        QVERIFY(err.connectionLost);
        QVERIFY(edited->hasPendingChanges());
        QCOMPARE(edited->str(QStringLiteral("name")), QStringLiteral("kept"));
        QVERIFY(db->connectionLost());

        QVERIFY(server.startAgain());
        QSignalSpy reconnected(DbEvents::instance(), &DbEvents::reconnected);
        auto other = Db::openServer(QStringLiteral("engine_other"), server.settings(), &err);
        QVERIFY2(other, qPrintable(err.cause));
        QVERIFY(other->exec(QStringLiteral("INSERT INTO t_line (code, name, qty) VALUES ('D', 'd', 4)")));
        // The next save connects again (a server just started may need a moment).
        QTRY_VERIFY_WITH_TIMEOUT(edited->updateBatch(&err), 10000);
        QVERIFY(!db->connectionLost());
        QCOMPARE(other->scalar(QStringLiteral("SELECT name FROM t_line WHERE code = 'A'")).toString(), QStringLiteral("kept"));
        QTRY_COMPARE(reconnected.count(), 1);
        QCOMPARE(reconnected.first().first().toString(), db->name());
        QTRY_COMPARE(shown->recordCount(), 4);
        other->close();
        db->close();
    }

    // A save after the server is back succeeds at the first try, even right after a read found
    // it still away (reads ask again only after a moment). While the server stays away, the
    // save waits a moment for it, tells the wait notice, and fails with the message.
    void firstSaveAfterServerReturns()
    {
        KV_PRIVATE_SERVER(server);
        DbError err;
        auto db = Db::openServer(QStringLiteral("engine_back"), server.settings(), &err);
        QVERIFY2(db, qPrintable(err.cause));
        linetest::createLines(*db);
        auto ds = linetest::lines(*db);
        QVERIFY(ds->open());
        ds->setValue(QStringLiteral("name"), QStringLiteral("kept"));
        QVERIFY(ds->post());

        QVERIFY(server.stop());
        QList<bool> notices;
        Db::setReconnectNotice([&notices](bool waiting) { notices << waiting; });
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!ds->updateBatch(&err));
        QVERIFY(err.connectionLost);
        QVERIFY(waited.elapsed() >= 2500); // it waited for the server before it failed
        QCOMPARE(notices, (QList<bool>{true, false}));
        QVERIFY(!db->exec(QStringLiteral("SELECT 1")));
        Db::setReconnectNotice({});

        QVERIFY(server.startAgain());
        QVERIFY2(ds->updateBatch(&err), qPrintable(err.message + err.cause));
        auto other = Db::openServer(QStringLiteral("engine_back_other"), server.settings(), &err);
        QVERIFY2(other, qPrintable(err.cause));
        QCOMPARE(other->scalar(QStringLiteral("SELECT name FROM t_line WHERE id = 1")).toString(), QStringLiteral("kept"));
        other->close();
        db->close();
    }

    // Once the database has ended a transaction by itself (SQLite after a full disk or an I/O
    // error; the server when the session ends), nothing more of that work runs: a statement
    // would commit on its own. The work's transaction then fails, and the connection serves
    // the next work.
    void noStatementAfterAnEndedTransaction_data() { kvtest::addDbKinds(); }
    void noStatementAfterAnEndedTransaction()
    {
        KVTEST_DB(db);
        linetest::createLines(db);
        QVERIFY(kvtest::failWritesOf(db, QStringLiteral("t_line"), QStringLiteral("code"), QStringLiteral("END"),
                                     kvtest::WriteFault::TransactionEnded));
        {
            Transaction tx(db);
            QVERIFY(tx.ok());
            QVERIFY(db.exec(QStringLiteral("INSERT INTO t_line (code) VALUES ('A1')")));
            DbError err;
            QVERIFY(!db.exec(QStringLiteral("INSERT INTO t_line (code) VALUES ('END')"), {}, &err));
            QVERIFY2(err.stopsWork(), qPrintable(err.message));
            QVERIFY(!db.transactionAlive());
            QVERIFY(!db.exec(QStringLiteral("INSERT INTO t_line (code) VALUES ('B1')"), {}, &err));
            QVERIFY2(err.rolledBack && err.stopsWork(), qPrintable(err.message));
            QCOMPARE(err.message, transactionRolledBackText());
            Transaction row(db); // a savepoint would begin a transaction of its own
            QVERIFY(!row.ok());
            QVERIFY(!tx.commit());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_line WHERE code IN ('A1', 'B1', 'END')")).toInt(), 0);
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t_line (code) VALUES ('C1')")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_line WHERE code = 'C1'")).toInt(), 1);
    }

    // A new database, its folder, its log file and the server settings are the owner's only,
    // whatever the umask lets others have.
    void ownerOnlyFiles()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a/b/business.db"));
        const mode_t umaskBefore = ::umask(022);
        DbError err;
        auto db = Db::openSqlite(QStringLiteral("engine_owner"), file, &err);
        QVERIFY2(db, qPrintable(err.message));
        QVERIFY(db->exec(QStringLiteral("CREATE TABLE t (x TEXT)")));
        QVERIFY(db->exec(QStringLiteral("INSERT INTO t VALUES ('secret')")));
        auto mode = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        QCOMPARE(mode(dir.filePath(QStringLiteral("a"))), 0700);
        QCOMPARE(mode(dir.filePath(QStringLiteral("a/b"))), 0700);
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(file + QStringLiteral("-wal")), 0600);
        db->close();

        ServerSettings s;
        s.host = QStringLiteral("db.example");
        s.port = 6543;
        s.database = QStringLiteral("korvalis");
        s.user = QStringLiteral("业务");
        s.password = QStringLiteral("p;a=ss\"word #1 密码");
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(Db::writeServerSettings(home, s));
        ::umask(umaskBefore);
        QCOMPARE(mode(home + QStringLiteral("/data.ini")), 0600);
        const auto back = Db::readServerSettings(home);
        QVERIFY(back);
        QCOMPARE(back->host, s.host);
        QCOMPARE(back->port, s.port);
        QCOMPARE(back->user, s.user);
        QCOMPARE(back->password, s.password);
    }

    // Texts that a column cannot hold are refused before anything is written, on both
    // databases alike, with a message that names the field and its width.
    void valuesThatDoNotFit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // expected in the message; empty: saved
        const QString longName = QString(256, QChar(u'名'));
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromUtf8(kind);
            QTest::addRow("%s name at its width", kind) << k << QStringLiteral("customer") << QString(255, QChar(u'名')) << QString();
            QTest::addRow("%s name too wide", kind) << k << QStringLiteral("customer") << longName << QStringLiteral("“客户名称（customer）”最多 255 个字符，现在有 256 个字符");
            QTest::addRow("%s very long name", kind) << k << QStringLiteral("customer") << QString(100000, QChar(u'x')) << QStringLiteral("最多 255 个字符");
            QTest::addRow("%s short name too wide", kind) << k << QStringLiteral("brief") << QString(21, QChar(u'b')) << QStringLiteral("最多 20 个字符");
            QTest::addRow("%s NUL in a name", kind) << k << QStringLiteral("customer") << (QStringLiteral("A") + QChar(0) + QStringLiteral("B")) << QStringLiteral("空字符");
            QTest::addRow("%s NUL in a memo", kind) << k << QStringLiteral("notes") << (QStringLiteral("A") + QChar(0)) << QStringLiteral("空字符");
        }
    }
    void valuesThatDoNotFit()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        KVTEST_DB(db);
        createDeclared(db, {QStringLiteral("customer")});
        QVERIFY(kvtest::insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}}));
        Dataset ds(db, QStringLiteral("customers"));
        ds.setSql(QStringLiteral("select * from customer"));
        ds.setBatch(true);
        QVERIFY(ds.open());
        ds.setFieldCaption(QStringLiteral("customer"), QStringLiteral("客户名称"));
        // An update and an insert alike.
        for (bool insert : {false, true}) {
            if (insert) {
                ds.cancelBatch();
                ds.append();
                ds.setValue(QStringLiteral("cust_id"), QStringLiteral("C2"));
            }
            ds.setValue(field, value);
            DbError err;
            const bool saved = ds.updateBatch(&err);
            if (message.isEmpty()) {
                QVERIFY2(saved, qPrintable(err.message + err.cause));
                continue;
            }
            QVERIFY(!saved);
            QVERIFY2(err.message.contains(message), qPrintable(err.message));
            QVERIFY(ds.hasPendingChanges());
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from customer where %1 is not null").arg(sql::ident(field))).toInt(), 0);
        }
        // Bound by hand, a NUL is refused with the same kind of message.
        DbError err;
        QVERIFY(!db.exec(QStringLiteral("update customer set notes = :n"), {{QStringLiteral("n"), QStringLiteral("x") + QChar(0)}}, &err));
        QVERIFY2(err.message.contains(QStringLiteral("空字符")), qPrintable(err.message));
    }

    // A database file on a read-only medium opens for reading and says it is read-only when
    // written; a damaged file says it is damaged.
    void readOnlyDatabase()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ro"));
        const QString file = folder + QStringLiteral("/business.db");
        {
            DbError err;
            auto db = Db::openSqlite(QStringLiteral("engine_ro_prepare"), file, &err);
            QVERIFY2(db, qPrintable(err.cause));
            createDeclared(*db, {QStringLiteral("customer")});
            QVERIFY(kvtest::insert(*db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}}));
            db->close();
        }
        QFile::setPermissions(dir.path(), QFile::Permissions(0x7555));
        QFile::setPermissions(file, QFile::Permissions(0x4444));
        QFile::setPermissions(folder, QFile::Permissions(0x5555));
        // Permissions bind the root account only through another account.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_ENGINE_CHILD"), QStringLiteral("readonly"));
        env.insert(QStringLiteral("KV_ENGINE_FILE"), file);
        child.setProcessEnvironment(env);
        if (::geteuid() == 0) {
            if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
                QSKIP("running as root without setpriv: a read-only folder cannot be made");
            child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                       QCoreApplication::applicationFilePath()});
        } else {
            child.start(QCoreApplication::applicationFilePath(), {});
        }
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QFile::setPermissions(folder, QFile::Permissions(0x7755));
        QVERIFY2(child.exitCode() == 0, qPrintable(out + QString::fromUtf8(child.readAllStandardError())));
        QVERIFY2(out.contains(QStringLiteral("read-only: 1")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("rows: 1")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("write: 数据库文件")) && out.contains(QStringLiteral("只读")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("损坏")), qPrintable(out));

        // A file that is not a database is called damaged.
        const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
        QFile g(garbage);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(8192, 'x'));
        g.close();
        DbError err;
        QVERIFY(!Db::openSqlite(QStringLiteral("engine_garbage"), garbage, &err));
        QVERIFY2(err.message.contains(QStringLiteral("文件已损坏或不是数据库文件")), qPrintable(err.message));
    }

    // A dataset whose open failed holds nothing: a row appended to it does not save as if
    // written, and the failed open leaves no connection behind.
    void afterAFailedOpen_data() { kvtest::addDbKinds(); }
    void afterAFailedOpen()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
        KVTEST_DB(db);
        Dataset ds(db, QStringLiteral("broken"));
        ds.setSql(QStringLiteral("select * from no_such_table"));
        DbError openErr;
        QVERIFY(!ds.open(&openErr));
        ds.append();
        DbError err;
        QVERIFY(!ds.post(&err));
        QCOMPARE(err.message, openErr.message);
        QVERIFY(!ds.updateBatch(&err));
        QCOMPARE(err.message, openErr.message);
        // A file that cannot be opened leaves no connection of that name in use.
        QTemporaryDir dir;
        QFile bad(dir.filePath(QStringLiteral("bad.db")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'z'));
        bad.close();
        QVERIFY(!Db::openSqlite(QStringLiteral("engine_bad"), bad.fileName(), &err));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("engine_bad")));
    }

    // Reads left open do not hold more read connections than the pool allows: the oldest is
    // read to its end, and its dataset keeps every row.
    void readConnectionsAreBounded_data() { kvtest::addDbKinds(); }
    void readConnectionsAreBounded()
    {
        KVTEST_DB(db);
        createLines(db);
        std::vector<std::unique_ptr<Dataset>> pages;
        for (int i = 0; i < readers::kMaxReaders + 2; ++i) {
            pages.push_back(lines(db));
            QVERIFY(pages.back()->open());
        }
        QVERIFY(readers::readersInUse(db.name()) <= readers::kMaxReaders);
        QVERIFY(readers::readersOpen(db.name()) <= readers::kMaxReaders);
        QVERIFY(pages.back()->canFetchMore());
        for (auto &p : pages)
            QCOMPARE(p->recordCount(), kLines);
        QCOMPARE(readers::readersInUse(db.name()), 0);
    }

    // The program ends while pages still read their rows: the two data modules are freed
    // with the application, after the connections' own teardown may have begun.
    void exitWithReadsOpen()
    {
        const QString home = kvtest::tempHome();
        {
            DbError err;
            auto db = Db::openSqlite(QStringLiteral("exit_prepare"), home + QStringLiteral("/dat/business.db"), &err);
            QVERIFY2(db, qPrintable(err.cause));
            QVERIFY(schema::createDatabase(*db, &err, QStringLiteral("secret")));
            QVERIFY(db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                               "INSERT INTO customer (cust_id, brief) SELECT printf('C%06d', i), 'B' || i FROM n")));
            db->close();
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVALIS_HOME"), home);
        env.insert(QStringLiteral("KV_ENGINE_CHILD"), QStringLiteral("exit"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
    }
};

namespace {

int childMain(const QString &what, int argc, char **argv)
{
    QApplication app(argc, argv);
    if (what == QStringLiteral("exit")) {
        // As the program's main block: modules owned by the application, pages left open.
        dtmdlBusiness = new TdtmdlBusiness(&app);
        dtmdlDocument = new TdtmdlDocument(&app);
        DbError err;
        if (!dtmdlBusiness->DataModuleCreate(&err) || !dtmdlDocument->DataModuleCreate(&err)) {
            fprintf(stderr, "%s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return 2;
        }
        Dataset *customers = dtmdlBusiness->dataset(QStringLiteral("adodtstCustomer"));
        customers->setSql(QStringLiteral("select * from customer order by cust_id"));
        if (!customers->open(&err) || !customers->canFetchMore() || !dtmdlDocument->adoLookupCustomer->canFetchMore()) {
            fprintf(stderr, "no read left open\n");
            return 3;
        }
        return 0;
    }
    if (what == QStringLiteral("readonly")) {
        DbError err;
        auto db = Db::openSqlite(QStringLiteral("ro"), qEnvironmentVariable("KV_ENGINE_FILE"), &err);
        if (!db) {
            printf("open failed: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return 2;
        }
        printf("read-only: %d\n", int(db->isReadOnly()));
        printf("rows: %d\n", db->scalar(QStringLiteral("select count(*) from customer")).toInt());
        DbError w;
        db->exec(QStringLiteral("update customer set brief = 'x'"), {}, &w);
        printf("write: %s\n", qPrintable(w.message));
        return 0;
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QString child = qEnvironmentVariable("KV_ENGINE_CHILD");
    if (!child.isEmpty())
        return childMain(child, argc, argv);
    QApplication app(argc, argv);
    TestEngine t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_engine.moc"
