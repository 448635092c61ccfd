// Start-up on a large database (100,000 customers and 100,000 commodities), on SQLite or
// (--pg) on the tests' server:
//   - the two data modules created (connection and every dataset opened at creation), three
//     runs, up to the point where the login window can list the persons;
//   - each dataset opened at creation, on its own: the time of its open (what start-up waits
//     for), and apart from it the time to read the rest of its rows when something needs them;
//   - the whole program started to a usable main window (splash, database check, windows,
//     data modules, login list, sign-in, main window shown with its navigation tree and
//     painted), as a process of its own, with the time of each step.
//
//   bench_startup [--pg] [customers] [commodities]
#include "benchdb.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "forms/progress.h"
#include "forms/windowsready.h"
#include "data/database.h"
#include "app/start.h"
#include "lists/listpage.h"
#include "shell/business.h"
#include "app/install.h"
#include "shell/login.h"
#include "data/logincontext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;
using bench::ms;

namespace {

bool fill(const Db &db, int customers, int commodities)
{
    Transaction tx(db);
    const QString note = QStringLiteral("长期合作客户，主要经营玩具、礼品及家居用品，付款及时。").repeated(3);
    for (int i = 0; i < customers; ++i) {
        const QString id = QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
        if (!db.exec(QStringLiteral("INSERT INTO customer (cust_id, customer, brief, address, state, contactor, tel, fax, email, "
                                    "salesman, depart, webadd, leixing, laiyuan, notes, wdate) VALUES "
                                    "(:id, :name, :brief, :addr, 'GERMANY', 'Hans Becker', '+49-40-1234567', '+49-40-1234568', "
                                    ":mail, 'admin', '业务一部', 'http://www.example.com', '进口商', '展会', :notes, :d)"),
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("name"), QStringLiteral("Hanse Import Export GmbH %1").arg(i)},
                      {QStringLiteral("brief"), QStringLiteral("HANSE%1").arg(i)},
                      {QStringLiteral("addr"), QStringLiteral("Speicherstadt %1, 20457 Hamburg, Germany").arg(i)},
                      {QStringLiteral("mail"), QStringLiteral("buyer%1@example.com").arg(i)},
                      {QStringLiteral("notes"), note},
                      {QStringLiteral("d"), QDate(2020, 1, 1).addDays(i % 1500)}}))
            return false;
    }
    for (int i = 0; i < commodities; ++i) {
        if (!db.exec(QStringLiteral("INSERT INTO commodity (bianhao, description, description_c, unit, rmbprice, usdprice, "
                                    "qtyctn, grsctn, netctn, length, width, height, metric, cust_id) VALUES "
                                    "(:id, :desc, '塑料玩具车', 'PCS', 12.5, 1.85, 48, 12.5, 11, 60, 40, 35, '公制', :cust)"),
                     {{QStringLiteral("id"), QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0'))},
                      {QStringLiteral("desc"), QStringLiteral("PLASTIC TOY CAR WITH LIGHT AND MUSIC, ITEM %1").arg(i)},
                      {QStringLiteral("cust"), QStringLiteral("C%1").arg(i % customers, 6, 10, QLatin1Char('0'))}}))
            return false;
    }
    return tx.commit();
}

// The program's start, as main.cpp does it, up to a usable main window; each step timed.
int wholeStart(int argc, char **argv)
{
    QElapsedTimer total;
    total.start();
    QApplication app(argc, argv);
    QElapsedTimer t;
    t.start();
    QList<QPair<const char *, double>> steps;
    auto step = [&](const char *name) {
        steps.append({name, ms(t)});
        t.restart();
    };
    auto *splash = new TfrmStart;
    splash->show();
    QApplication::processEvents();
    prepareProcess();
    step("splash and process settings");
    DbError err;
    if (!prepareDatabase(nullptr, &err)) {
        fprintf(stderr, "%s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    step("database checked");
    lists::registerListPages();
    installWindows();
    frmBusiness = new TfrmBusiness;
    step("main window made");
    dtmdlBusiness = new TdtmdlBusiness(&app);
    dtmdlDocument = new TdtmdlDocument(&app);
    if (!dtmdlBusiness->DataModuleCreate(&err) || !dtmdlDocument->DataModuleCreate(&err)) {
        fprintf(stderr, "%s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    step("data modules created");
    frmLogin = new TfrmLogin(frmBusiness);
    frmProgress = new TfrmProgress;
    delete splash;
    frmLogin->loadPersons();
    step("login lists the persons");
    // The administrator signs in (the password is not what is measured).
    if (!dtmdlBusiness->adodtstPerson->locate(QStringLiteral("person_id"), QStringLiteral("001")))
        return 1;
    applySignIn(*dtmdlBusiness->adodtstPerson);
    // The tips of the day would wait for the user: turned off, as a user can.
    QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).setValue(QStringLiteral("Tip"), QStringLiteral("1"));
    frmBusiness->resize(1280, 900);
    frmBusiness->show();
    frmBusiness->FormActivate();
    QApplication::processEvents();
    frmBusiness->repaint();
    step("main window shown and usable");
    const double usable = ms(total);
    // What main() does next, from the event loop once the window is up (not in the total).
    forms::prepareWindows();
    step("then the windows' one-time set-up");
    for (const auto &[name, elapsed] : steps)
        printf("    %-32s %8.1f ms\n", name, elapsed);
    printf("    %-32s %8.1f ms (in the process)\n", "total", usable);
    fflush(stdout);
    // Ends as the program does.
    delete frmProgress;
    delete frmBusiness;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::offscreenUnlessSet();
    if (argc >= 2 && qstrcmp(argv[1], "--whole") == 0)
        return wholeStart(argc, argv);
    const bool server = bench::takeFlag(argc, argv, "--pg");
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int customers = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int commodities = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("dat")));
    const QString file = home.filePath(QStringLiteral("dat/business.db"));
    DbError err;
    {
        auto db = Db::openSqlite(QStringLiteral("bench.fill"), file, &err);
        if (!db || !schema::createDatabase(*db, &err, QStringLiteral("bench-password"))) {
            std::fprintf(stderr, "database: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return 1;
        }
        QElapsedTimer t;
        t.start();
        if (!fill(*db, customers, commodities)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(db->lastError().cause));
            return 1;
        }
        std::printf("generated %d customers and %d commodities in %.0f ms\n", customers, commodities, ms(t));
        db->close();
    }
    bench::ServerCopy copy;
    std::optional<Db> db;
    if (server) {
        QString why;
        if (!copy.make(file, {QStringLiteral("customer"), QStringLiteral("commodity")}, &why)) {
            std::fprintf(stderr, "server: %s\n", qPrintable(why));
            return 1;
        }
        // The program finds the server through data.ini in its folder.
        QFile ini(home.filePath(QStringLiteral("data.ini")));
        ini.open(QIODevice::WriteOnly);
        const ServerSettings &s = copy.settings();
        ini.write(QStringLiteral("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\npassword=%5\n")
                      .arg(s.host).arg(s.port).arg(s.database, s.user, s.password).toUtf8());
        ini.close();
        db = Db::openServer(QStringLiteral("bench"), s, &err);
    } else {
        db = Db::openSqlite(QStringLiteral("bench"), file, &err);
    }
    if (!db) {
        std::fprintf(stderr, "open: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    std::printf("database: %s\n", server ? "PostgreSQL" : "SQLite");

    // Three runs; the first one reads a cold page cache of the file.
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer total;
        total.start();
        TdtmdlBusiness business;
        TdtmdlDocument document;
        const double declared = ms(total);
        if (!business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err)) {
            std::fprintf(stderr, "create: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return 1;
        }
        std::printf("run %d: datasets declared %.1f ms, modules created and lookups open %.1f ms (%d + %d datasets)\n",
                    run, declared, ms(total), int(business.datasetNames().size()), int(document.datasetNames().size()));
    }

    // Each dataset opened at creation, on its own: its open, then the rest of its rows.
    TdtmdlBusiness business;
    TdtmdlDocument document;
    if (!business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err))
        return 1;
    std::printf("  %-16s %-20s %8s %10s %14s\n", "module", "dataset", "rows", "open ms", "rest read ms");
    for (DataModule *m : {static_cast<DataModule *>(&business), static_cast<DataModule *>(&document)}) {
        for (const QString &name : m->openedAtCreation()) {
            Dataset *d = m->dataset(name);
            QElapsedTimer one;
            one.start();
            d->requery();
            const double open = ms(one);
            one.restart();
            d->fetchAll();
            const double rest = ms(one);
            std::printf("  %-16s %-20s %8d %10.2f %14.2f\n", qPrintable(m->objectName()), qPrintable(name), d->recordCount(),
                        open, rest);
        }
    }
    // The lookup of a customer's short name through the start-up dataset, opened anew.
    Dataset *lookup = document.adoLookupCustomer;
    lookup->requery();
    QElapsedTimer one;
    one.start();
    int hits = 0;
    for (int i = 0; i < customers; i += 97)
        hits += lookup->lookup(QStringLiteral("cust_id"), QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')),
                               QStringLiteral("brief")).isValid();
    std::printf("  %d customer lookups over the whole list %.1f ms\n", hits, ms(one));
    // The catalogue read in full, as the commodity page does.
    Dataset *catalogue = business.dataset(QStringLiteral("adodtstCommodity"));
    one.restart();
    catalogue->open();
    const double opened = ms(one);
    catalogue->fetchAll();
    std::printf("  adodtstCommodity %d rows: open %.1f ms, every row %.1f ms (not opened at start-up)\n",
                catalogue->recordCount(), opened, ms(one));

    // The whole program to a usable main window, as a process of its own.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVALIS_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    QElapsedTimer whole;
    whole.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--whole")});
    p.waitForFinished(-1);
    const double wholeMs = ms(whole);
    std::printf("start-up to a usable main window, whole process %.0f ms%s:\n%s", wholeMs,
                p.exitCode() == 0 ? "" : " (FAILED)", p.readAllStandardOutput().constData());
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    return 0;
}
