// Start-up end to end on an empty installation folder, and databases that cannot be opened.
#include "data/databusiness.h"
#include "data/session.h"
#include "data/documentdata.h"
#include "forms/fieldbinder.h"
#include "forms/progress.h"
#include "data/engine/schema.h"
#include "app/start.h"
#include "support/testdb.h"

#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

using namespace kv;

// Takes the program through start-up against throwaway home folders, from process set-up through
// database preparation to the creation of the two data modules. Each test points the home
// environment variable at a temporary folder before it calls into the program, because the paths
// checked later lie under that folder. The other tests cover the date edits, the splash and
// progress windows, and databases that refuse to open. A slot ending in _data supplies rows, and
// Qt Test runs the slot of the same name once per row.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row, so the administrator's first password
    // is in the environment before prepareDatabase builds a database. The check on pwhash looks
    // for this same value.
    void init()
    {
        qputenv("KORVALIS_ADMIN_PASSWORD", "first-secret");
    }

    void freshInstallationStarts()
    {
        const QString home = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home.toUtf8());
        // The home variable has to be set by now: the dbf folder and the stored PATH checked next
        // are both derived from it.
        prepareProcess();
        QVERIFY(QFileInfo(home + QStringLiteral("/dbf")).isDir());
        QCOMPARE(QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).value(QStringLiteral("PATH")).toString(),
                 QDir::toNativeSeparators(home));
        DbError err;
        // Comes before the data modules are created, because they connect to the business.db that
        // this call makes.
        QVERIFY2(prepareDatabase(nullptr, &err), qPrintable(err.message + err.cause));
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/dat/business.db")));

        TdtmdlBusiness business;
        TdtmdlDocument document;
        QVERIFY2(business.DataModuleCreate(&err), qPrintable(err.message + err.cause));
        QVERIFY2(document.DataModuleCreate(&err), qPrintable(err.message + err.cause));
        QCOMPARE(DatabaseKind, int(DbEmbedded));
        // Two separate connections to the one file.
        QVERIFY(business.ADOConnection1.name() != document.ADOConnection1.name());
        QCOMPARE(business.ADOConnection1.location(), document.ADOConnection1.location());
        // The whole list is compared, so a lookup that failed to open or opened out of turn fails
        // here as well.
        QCOMPARE(business.openedAtCreation(), TdtmdlBusiness::lookupOrder());
        QCOMPARE(document.openedAtCreation(), TdtmdlDocument::lookupOrder());
        QVERIFY(business.adodtstPerson->recordCount() >= 1);
        QCOMPARE(document.adodtstYuqi->recordCount(), 1);
        // The seeded administrator carries no password in the clear.
        QVERIFY(business.adodtstPerson->str(QStringLiteral("password")).isEmpty());
        QVERIFY(!business.adodtstPerson->str(QStringLiteral("pwhash")).contains(QStringLiteral("first-secret")));
        for (int i = 0; i < 3; ++i)
            business.ConnectDatabase(); // harmless, any number of times
        QVERIFY(business.adodtstPerson->isOpen());

        // A second start finds the database and keeps its rows.
        QVERIFY(prepareDatabase(nullptr, &err));
        QVERIFY(document.connectDbase(&err));
    }

    // Every date edit shows and takes year-month-day with "-", whatever the default locale:
    // one bound to a field and one that nobody gave a format, neither setting one itself.
    void datesReadYearMonthDay_data()
    {
        // The three locales write 5 March 2024 month first, with dots and with slashes, so a date
        // edit that followed the locale would miss the expected text in each row.
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China);
    }
    void datesReadYearMonthDay()
    {
        QFETCH(QLocale, locale);
        const QString home = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home.toUtf8());
        prepareProcess();
        // Set after prepareProcess and before the widgets exist, because a widget takes up the
        // default locale when it is created.
        QLocale::setDefault(locale);
        DbError err;
        auto db = Db::openSqlite(QStringLiteral("dates"), home + QStringLiteral("/dates.db"), &err);
        QVERIFY(db);
        QVERIFY(db->exec(QStringLiteral("create table t (id integer primary key, d date)")));
        // Day and month are both below 13, so a swapped reading would still be a valid date but
        // would show as 2024-05-03.
        QVERIFY(db->exec(QStringLiteral("insert into t (id, d) values (1, :d)"), {{QStringLiteral("d"), QDate(2024, 3, 5)}}));
        {
            // The dataset, the binder and the widgets live in this inner block so that they are
            // gone before db->close().
            Dataset ds(*db);
            ds.setSql(QStringLiteral("select * from t"));
            QVERIFY(ds.open());
            QWidget window;
            auto *bound = new QDateEdit(&window);
            auto *plain = new QDateEdit(&window);
            plain->setDate(QDate(2024, 3, 5));
            FieldBinder binder(&ds);
            binder.bind(bound, QStringLiteral("d"));
            window.show();
            QCOMPARE(bound->text(), QStringLiteral("2024-03-05"));
            QCOMPARE(plain->text(), QStringLiteral("2024-03-05"));
            // Typed in the same form, the date is taken and reaches the field.
            for (QDateEdit *e : {bound, plain}) {
                e->setFocus();
                // With the old text selected, the typed date replaces it instead of being mixed
                // into it.
                e->selectAll();
                QTest::keyClicks(e, QStringLiteral("2024-03-06"));
                QTest::keyClick(e, Qt::Key_Return);
                QCOMPARE(e->date(), QDate(2024, 3, 6));
            }
            // The binder has carried the typed value back into the dataset's current row. The
            // plain edit has no field to write to.
            QCOMPARE(ds.value(QStringLiteral("d")).toDate(), QDate(2024, 3, 6));
        }
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        db->close();
    }

    void splashAndProgressShow()
    {
        qputenv("KORVALIS_HOME", kvtest::tempHome().toUtf8());
        TfrmStart splash;
        splash.show();
        QVERIFY(!splash.isEnabled());
        QVERIFY(!splash.Image1->pixmap().isNull()); // the built-in picture without report/start.jpg
        TfrmProgress progress;
        // A total of 10 gives the bar the range 1 to 10, and step(5) leaves its value at 5.
        progress.start(QStringLiteral("复制明细"), 10);
        QCOMPARE(progress.ProgressBar1->minimum(), 1);
        QCOMPARE(progress.ProgressBar1->maximum(), 10);
        QVERIFY(progress.step(5));
        QCOMPARE(progress.ProgressBar1->value(), 5);
        progress.finish();
        QVERIFY(!progress.isVisible());
    }

    void databaseThatCannotOpen_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expectedInMessage");
        QTest::newRow("folder is a file") << QStringLiteral("datfile") << QStringLiteral("dat");
        QTest::newRow("not a database") << QStringLiteral("garbage") << QStringLiteral("business.db");
        QTest::newRow("server down") << QStringLiteral("server") << QStringLiteral("127.0.0.1:1/");
    }
    void databaseThatCannotOpen()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expectedInMessage);
        const QString home = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home.toUtf8());
        // An empty plain file takes the name of the data folder, so the folder can be neither
        // created nor entered.
        if (setup == QLatin1String("datfile")) {
            QFile f(home + QStringLiteral("/dat"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (setup == QLatin1String("garbage")) {
            QDir().mkpath(home + QStringLiteral("/dat"));
            QFile f(home + QStringLiteral("/dat/business.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // SQLite recognises a database by its header, which a page of x characters lacks.
            f.write(QByteArray(4096, 'x'));
        } else {
            // Naming a host in data.ini selects a server database. Nothing is expected to listen
            // on port 1, so the connection fails. The password written here is the one searched
            // for below.
            QFile f(home + QStringLiteral("/data.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[database]\nhost=127.0.0.1\nport=1\ndatabase=korvalis\nuser=u\npassword=TopSecret99\n");
        }
        DbError err;
        QVERIFY(!prepareDatabase(nullptr, &err));
        QVERIFY2(err.message.contains(expectedInMessage), qPrintable(err.message));
        // Both texts are searched, since a driver's own error text in cause could repeat the
        // connection settings.
        QVERIFY(!err.message.contains(QStringLiteral("TopSecret99")));
        QVERIFY(!err.cause.contains(QStringLiteral("TopSecret99")));
        TdtmdlBusiness business;
        // Creating the module after the failed preparation must also report failure and leave its
        // datasets closed.
        QVERIFY(!business.DataModuleCreate(&err));
        QVERIFY(!business.adodtstPerson->isOpen());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
