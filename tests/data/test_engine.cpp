// The data engine under load and faults: the program exits cleanly with reads still open.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/schema.h"
#include "support/testdb.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

using namespace kv;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// A child run of this executable: `what` names the part it plays.
int childMain(const QString &what, int argc, char **argv);

// Fills `db` with `n` customers.
bool addCustomers(const Db &db, int n)
{
    Transaction tx(db);
    for (int i = 0; i < n; ++i)
        if (!kvtest::insert(db, u("customer"), {{u("cust_id"), QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'))},
                                                 {u("brief"), QStringLiteral("B%1").arg(i)},
                                                 {u("customer"), QStringLiteral("Customer %1").arg(i)}}))
            return false;
    return tx.commit();
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    // The program ends while pages still read their rows: the two data modules are freed
    // with the application, after the connections' own teardown may have begun.
    void exitWithReadsOpen()
    {
        const QString home = kvtest::tempHome();
        {
            DbError err;
            auto db = Db::openSqlite(u("exit_prepare"), home + u("/dat/business.db"), &err);
            QVERIFY2(db, qPrintable(err.cause));
            QVERIFY(schema::createDatabase(*db, &err, u("secret")));
            QVERIFY(addCustomers(*db, 5000));
            db->close();
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u("KORVALIS_HOME"), home);
        env.insert(u("KV_ENGINE_CHILD"), u("exit"));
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
    if (what == QLatin1String("exit")) {
        // As the program's main block: modules owned by the application, pages left open.
        dtmdlBusiness = new TdtmdlBusiness(&app);
        dtmdlDocument = new TdtmdlDocument(&app);
        DbError err;
        if (!dtmdlBusiness->DataModuleCreate(&err) || !dtmdlDocument->DataModuleCreate(&err)) {
            fprintf(stderr, "%s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return 2;
        }
        Dataset *customers = dtmdlBusiness->dataset(u("adodtstCustomer"));
        customers->setSql(u("select * from customer order by cust_id"));
        if (!customers->open(&err) || !customers->canFetchMore()) {
            fprintf(stderr, "no read left open\n");
            return 3;
        }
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
