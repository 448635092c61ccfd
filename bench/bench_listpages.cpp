// Every list page on generated data of realistic size: 100,000 partners, 100,000 commodities
// and 200,000 records in each document table, on SQLite or (--pg) on the tests' server.
// For each page, beside the floors of its own query:
//   first screen: from the page load (partner lists, page query, grid) to its first rows in
//                 the grid ("load") and to its first screen painted ("first"), beside the
//                 first 50 rows of the query through the database's C library; the ratio is
//                 first ÷ floor, and "paint" is one repaint of that screen alone. "load" is
//                 the data (partner lists, query, first rows, columns set up), first − load
//                 the first paint (the rows' lookups and the grid's layout included); "answer"
//                 is the time from the load to the grid answering a key pressed right after
//                 the first paint (the work queued after the first screen, the details and
//                 the contract pages' cost per dollar, runs before it or beside it). Each is
//                 the median of five loads, in turns with the floor;
//   last row:     from the page load to its last row read and painted (the work queued
//                 after the first screen included), beside every row of the query through
//                 the C library ("C all") and through the database's shell, sqlite3 or psql,
//                 output thrown away ("shell"); the ratio is last row ÷ shell.
// Then the whole process that loads the slowest page to its last row, beside the database's
// shell (sqlite3, psql) running the same SQL.
//
//   bench_listpages [--pg] [--db FILE] [partners] [commodities] [documents] [page captions]
//
// The page captions, separated by commas, measure those pages only.
//
// --db keeps the generated SQLite file in FILE and uses it again when it is there (the sizes
// are then those of the file), for runs under a profiler.
//
// KV_BENCH_CPU=1 adds per page the processor time of the first screen, which a busy machine
// disturbs far less than the time passed; KV_BENCH_FAULTS=1 the new pages of memory the first
// screen touched. KV_SHOTS=folder saves a picture of each page's first screen.
#include "benchdb.h"
#include "benchmodules.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/database.h"
#include "lists/listpage.h"
#include "lists/pagedescriptor.h"
#include "forms/pagegrid.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace kv;
using namespace kv::lists;

namespace {

using namespace benchdata;
constexpr int kScreenRows = 50;
constexpr int kRuns = 5; // first screens measured per page (the median is shown)

QByteArray day(int i) { return QDate(2024, 1, 1).addDays(i % 900).toString(Qt::ISODate).toUtf8() + " 00:00:00"; }
const char *salesman(int i) { return i % 3 == 0 ? "张三" : i % 3 == 1 ? "李四" : "赵六"; }
const char *depart(int i) { return i % 3 == 2 ? "业务二部" : "业务一部"; }

void fill(const QString &file, int partners, int commodities, int docs)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, xifeng, catrgory, salesman, depart, tel, email, wdate, notes, state)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", partners, [](sqlite3_stmt *st, int i) {
        const char *fenlei = i % 10 < 6 ? "客户" : i % 10 < 9 ? "供应商" : "服务商";
        const char *xifeng = i % 10 < 6 ? (i % 4 ? "重要客户" : "大客户") : i % 10 < 9 ? "产品供应商" : "货代船代";
        text(st, 1, key("C", i));
        text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
        text(st, 3, "HANSE" + QByteArray::number(i));
        text(st, 4, fenlei);
        text(st, 5, xifeng);
        text(st, 6, i % 2 ? "国外客户" : "国内客户");
        text(st, 7, salesman(i));
        text(st, 8, depart(i));
        text(st, 9, "+49-40-1234567");
        text(st, 10, "buyer" + QByteArray::number(i) + "@example.com");
        text(st, 11, day(i));
        text(st, 12, "长期合作客户，主要经营玩具、礼品及家居用品，付款及时。");
        text(st, 13, "GERMANY");
    });
    insertRows(db, "INSERT INTO commodity (bianhao, description, description_c, unit, rmbprice, usdprice, qtyctn, cust_id, buyer_id,"
                   " salesman, depart, wdate, category) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", commodities,
               [partners](sqlite3_stmt *st, int i) {
        text(st, 1, key("G", i));
        text(st, 2, "PLASTIC TOY CAR WITH LIGHT AND MUSIC, ITEM " + QByteArray::number(i));
        text(st, 3, "塑料玩具车");
        text(st, 4, "PCS");
        sqlite3_bind_double(st, 5, 12.5);
        sqlite3_bind_double(st, 6, 1.85);
        sqlite3_bind_double(st, 7, 48);
        text(st, 8, key("C", (i * 7) % partners));
        text(st, 9, key("C", (i * 11) % partners));
        text(st, 10, salesman(i));
        text(st, 11, depart(i));
        text(st, 12, day(i));
        text(st, 13, "玩具");
    });
    // Small pictures for one commodity in ten.
    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    img.save(&buf, "JPEG", 90);
    insertRows(db, "INSERT INTO photo (bianhao, smallphoto) VALUES (?,?)", commodities / 10, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("G", i * 10));
        sqlite3_bind_blob(st, 2, jpeg.constData(), int(jpeg.size()), SQLITE_TRANSIENT);
    });
    auto common = [partners](sqlite3_stmt *st, int i, int first) {
        text(st, first, salesman(i));
        text(st, first + 1, depart(i));
        text(st, first + 2, day(i));
        text(st, first + 3, key("C", i % partners));
    };
    insertRows(db, "INSERT INTO price (pricelist_id, category, salesman, depart, wdate, cust_id) VALUES (?,?,?,?,?,?)", docs,
               [&](sqlite3_stmt *st, int i) { text(st, 1, key("BJ", i)); text(st, 2, i % 10 ? "报价" : "询价"); common(st, i, 3); });
    insertRows(db, "INSERT INTO priceatch (pricelist_id, category, wdate, checkresult) VALUES (?,?,?,?)", docs / 2,
               [](sqlite3_stmt *st, int i) { text(st, 1, key("BJ", i * 2)); text(st, 2, "报价"); text(st, 3, day(i)); text(st, 4, "已寄样，等待回复"); });
    insertRows(db, "INSERT INTO contract (cntr_id, cntr_type, salesman, depart, sdate, cust_id, amount, curency, yjrate, yjusdrate, ghamt, yjamt, wxht)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", docs, [&](sqlite3_stmt *st, int i) {
        static const char *types[] = {"出口合同", "出口合同", "购货合同", "进口合同", "销售合同", "委托加工"};
        text(st, 1, key("HT", i));
        text(st, 2, types[i % 6]);
        common(st, i, 3);
        sqlite3_bind_double(st, 7, 10000 + i % 500);
        text(st, 8, "USD");
        sqlite3_bind_double(st, 9, 6.9);
        sqlite3_bind_double(st, 10, 7.0);
        sqlite3_bind_double(st, 11, 60000);
        sqlite3_bind_double(st, 12, 61000);
        text(st, 13, i % 6 == 2 ? key("HT", i - 2) : QByteArray());
    });
    insertRows(db, "INSERT INTO cdetails (cntr_id, quantity, amount, gsitem) VALUES (?,?,?,?)", docs, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("HT", i));
        sqlite3_bind_double(st, 2, 100);
        sqlite3_bind_double(st, 3, 250);
        text(st, 4, key("G", i % 100000));
    });
    insertRows(db, "INSERT INTO document (invoice_id, shje, salesman, depart, invoicedate, cust_id, totalamt, curency) VALUES (?,?,?,?,?,?,?,?)", docs,
               [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("FP", i)); sqlite3_bind_double(st, 2, i % 2 ? 1000 : 0); common(st, i, 3);
        sqlite3_bind_double(st, 7, 12000); text(st, 8, "USD");
    });
    insertRows(db, "INSERT INTO details (invoice_id, order_id, quantity, amount, gsitem) VALUES (?,?,?,?,?)", docs, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("FP", i)); text(st, 2, key("HT", (i / 6) * 6)); sqlite3_bind_double(st, 3, 50);
        sqlite3_bind_double(st, 4, 125); text(st, 5, key("G", i % 100000));
    });
    struct Plain { const char *table, *keyColumn, *dateColumn, *prefix; };
    for (const Plain &p : {Plain{"sample", "bianhao", "requestdate", "YP"}, Plain{"agreement", "cntr_id", "sdate", "XY"},
                           Plain{"warehouse", "bianhao", "wdate", "JC"}, Plain{"sfmx", "invoice_id", "wdate", "SF"},
                           Plain{"cost", "bianhao", "wdate", "CB"}, Plain{"fax", "ref", "wdate", "CZ"},
                           Plain{"paymentapply", "bianhao", "wdate", "YK"}}) {
        const QByteArray sql = QByteArray("INSERT INTO ") + p.table + " (" + p.keyColumn + ", salesman, depart, " + p.dateColumn
                               + ", cust_id) VALUES (?,?,?,?,?)";
        insertRows(db, sql.constData(), docs, [&](sqlite3_stmt *st, int i) { text(st, 1, key(p.prefix, i)); common(st, i, 2); });
    }
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8() + " 00:00:00";
    insertRows(db, "INSERT INTO task (topic, salesman, depart, wdate) VALUES (?,?,?,?)", docs, [&](sqlite3_stmt *st, int i) {
        text(st, 1, "回复客户询价 " + QByteArray::number(i)); text(st, 2, salesman(i)); text(st, 3, depart(i));
        text(st, 4, i % 100 ? day(i) : today);
    });
    // The person sees every partner in every list.
    for (const char *item : {"客户", "供货商"})
        for (const char *category : {"商品资料", "报价单", "询价单", "寄样管理", "出口合同", "购货合同", "进口合同", "销售合同",
                                     "加工合同", "单证处理"})
            insertRows(db, "INSERT INTO reference (person_id, item, category, scope) VALUES ('001',?,?,'全部')", 1,
                       [&](sqlite3_stmt *st, int) { text(st, 1, item); text(st, 2, category); });
    finish(db);
}


bool setUp(BenchModules &m, const Db &db)
{
    if (!m.open(db))
        return false;
    session().CurrentPersonId = QStringLiteral("001");
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");
    session().PersonRights.fill(true);
    return true;
}

PageContext contextOf(const QString &caption)
{
    PageContext ctx;
    ctx.caption = caption;
    ctx.rights.granted = ctx.rights.enter = ctx.rights.price = ctx.rights.newRight = true;
    ctx.rights.viewScope = ScopeAll;
    ctx.periodOn = false;
    return ctx;
}

PageQuery queryOf(const PageDescriptor &d)
{
    PageLoad in;
    in.scopeLevel = ScopeAll;
    in.day = QDate::currentDate();
    return pageQuery(d, in);
}

// Loads a page to its first screen and then to its last row; times from the load's start.
// Without `toLastRow` the page goes after its first screen and the work queued after it, and
// "paint" is a second repaint of the first screen alone.
struct Timing {
    double load = 0, first = 0, answer = 0, last = 0, paint = 0;
    double firstCpu = 0;   // processor time of the first screen (KV_BENCH_CPU)
    long firstFaults = 0;  // new pages of memory its first screen touched (KV_BENCH_FAULTS)
    int rows = 0;
    bool failed = false;
};
Timing loadPage(QWidget *host, const QString &caption, bool toLastRow = true)
{
    Timing out;
    auto *page = new GenericListPage(caption, host);
    host->layout()->addWidget(page);
    page->show();
    QApplication::processEvents();
    const double cpuBefore = threadCpuMs();
    const long faultsBefore = minorFaults();
    QElapsedTimer t;
    t.start();
    page->load(contextOf(caption));
    out.load = ms(t); // the first rows are in the grid's model
    QTableView *view = page->grid()->view();
    view->viewport()->repaint();
    out.first = ms(t);
    out.firstCpu = threadCpuMs() - cpuBefore;
    out.firstFaults = minorFaults() - faultsBefore;
    // A key pressed right after the first paint: answered when the grid receives it.
    struct Answer : QObject {
        bool seen = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            seen = seen || e->type() == QEvent::KeyPress;
            return false;
        }
    } answer;
    view->installEventFilter(&answer);
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
    while (!answer.seen)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    out.answer = ms(t);
    view->removeEventFilter(&answer);
    QApplication::processEvents(); // the work queued after the first screen
    // KV_SHOTS naming a folder: a picture of the page as its first screen shows.
    if (const QString shots = qEnvironmentVariable("KV_SHOTS"); !shots.isEmpty() && !toLastRow)
        host->grab().save(QStringLiteral("%1/%2.png").arg(shots, caption));
    if (toLastRow) {
        page->dataset()->fetchAll();
        view->scrollToBottom();
        view->viewport()->repaint();
        QApplication::processEvents();
        out.last = ms(t);
    }
    QElapsedTimer p;
    p.start();
    view->viewport()->repaint();
    out.paint = ms(p);
    // Counting every row would read them all, and the next load of the page would pay for
    // freeing them: the first-screen runs count what they read.
    out.rows = toLastRow ? page->dataset()->recordCount() : page->dataset()->fetchedCount();
    out.failed = !page->loadError().isEmpty();
    delete page;
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const QStringList kTables = {"customer", "commodity", "photo", "price", "priceatch", "contract", "cdetails", "document",
                             "details", "sample", "agreement", "warehouse", "sfmx", "cost", "fax", "paymentapply", "task",
                             "reference"};

// The child run of the whole-process measurement: start, load one page to its last row, end.
int wholeProcess(const QString &caption)
{
    DbError err;
    std::optional<Db> db;
    if (const QString server = qEnvironmentVariable("KV_BENCH_PG_DB"); !server.isEmpty())
        db = Db::openServer(QStringLiteral("bench"), *bench::testServer(server), &err);
    else
        db = Db::openSqlite(QStringLiteral("bench"), qEnvironmentVariable("KV_BENCH_FILE"), &err);
    BenchModules s;
    if (!db || !setUp(s, *db))
        return 1;
    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1200, 700);
    host.show();
    const Timing t = loadPage(&host, caption);
    return t.failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::offscreenUnlessSet();
    if (argc == 3 && qstrcmp(argv[1], "--whole") == 0) {
        QApplication app(argc, argv);
        return wholeProcess(QString::fromLocal8Bit(argv[2]));
    }
    const bool server = bench::takeFlag(argc, argv, "--pg");
    QString kept;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--db") == 0) {
            kept = QString::fromLocal8Bit(argv[i + 1]);
            for (int j = i; j + 2 < argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int partners = argc > 1 ? atoi(argv[1]) : 100000;
    const int commodities = argc > 2 ? atoi(argv[2]) : 100000;
    const int docs = argc > 3 ? atoi(argv[3]) : 200000;
    const QStringList only = argc > 4 ? QString::fromLocal8Bit(argv[4]).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    QTemporaryDir dir;
    const QString file = kept.isEmpty() ? dir.filePath(QStringLiteral("business.db")) : kept;
    DbError err;
    QElapsedTimer t;
    t.start();
    if (kept.isEmpty() || !QFile::exists(kept)) {
        if (!createDatabase(file))
            return 1;
        fill(file, partners, commodities, docs);
        printf("generated %d partners, %d commodities and %d records per document table in %.0f ms\n", partners,
               commodities, docs, ms(t));
    } else {
        printf("database file %s as it was generated before\n", qPrintable(file));
    }

    bench::ServerCopy copy;
    std::optional<ServerSettings> pg;
    std::optional<Db> db;
    if (server) {
        t.restart();
        QString why;
        if (!copy.make(file, kTables, &why)) {
            fprintf(stderr, "server: %s\n", qPrintable(why));
            return 1;
        }
        pg = copy.settings();
        printf("copied to PostgreSQL database %s in %.0f ms\n", qPrintable(pg->database), ms(t));
        db = Db::openServer(QStringLiteral("bench"), *pg, &err);
    } else {
        db = Db::openSqlite(QStringLiteral("bench"), file, &err);
    }
    BenchModules s;
    t.restart();
    if (!db || !setUp(s, *db))
        return 1;
    printf("data modules created in %.0f ms\n", ms(t));
    printf("database: %s\n", server ? "PostgreSQL" : "SQLite");

    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1200, 700);
    host.show();
    auto floor = [&](const PageQuery &q, int rows, int *read) {
        return pg ? bench::pgFloor(*pg, q.sql, q.params, rows, read) : bench::sqliteFloor(file, q.sql, q.params, rows, read);
    };
    printf("%-14s %7s | %8s %7s %7s %7s %7s | %8s %8s %8s %7s | %6s\n", "page", "rows", "floor 50", "load", "first", "ratio",
           "answer", "C all", "shell", "last row", "ratio", "paint");
    QString slowest;
    PageQuery slowestQuery;
    double slowestLast = -1;
    for (bool pictures : {false, true}) {
        if (pictures)
            db->exec(QStringLiteral("update yuqi set showpicture=:on"), {{QStringLiteral("on"), true}});
        s.document->adodtstYuqi->requery();
        for (const QString &caption : pageCaptions()) {
            const PageDescriptor *d = descriptorFor(caption, pictures);
            if ((pictures && (!d || !d->thumbnails)) || (!only.isEmpty() && !only.contains(caption)))
                continue;
            const PageQuery q = queryOf(*d);
            int firstRows = 0, allRows = 0;
            // The first screen and its floor, in turns, the median of kRuns each.
            std::vector<double> floors, loads, firsts, answers, paints, firstCpus, faults;
            for (int run = 0; run < kRuns; ++run) {
                floors.push_back(floor(q, kScreenRows, &firstRows));
                const Timing f = loadPage(&host, caption, false);
                loads.push_back(f.load);
                firsts.push_back(f.first);
                answers.push_back(f.answer);
                paints.push_back(f.paint);
                firstCpus.push_back(f.firstCpu);
                faults.push_back(double(f.firstFaults));
            }
            const double floorFirst = median(floors), first = median(firsts);
            const double floorAll = floor(q, -1, &allRows);
            const double shell = bench::shellMs(file, pg, q.sql, q.params);
            const Timing tm = loadPage(&host, caption);
            const QString name = caption + (pictures ? QStringLiteral("(图)") : QString());
            printf("%-14s %7d | %8.1f %7.1f %7.1f %6.1fx %7.1f | %8.1f %8.1f %8.1f %6.2fx | %6.1f%s\n", qPrintable(name), tm.rows,
                   floorFirst, median(loads), first, floorFirst > 0 ? first / floorFirst : 0.0, median(answers), floorAll, shell, tm.last,
                   shell > 0 ? tm.last / shell : 0.0, median(paints),
                   tm.failed ? "  LOAD ERROR" : allRows != tm.rows ? "  ROWS DIFFER" : "");
            // KV_BENCH_CPU set: the processor time of the first screen (on a busy machine the
            // passed time also holds the waits for a processor); KV_BENCH_FAULTS set: the new
            // pages of memory the first screen touched.
            if (qEnvironmentVariableIsSet("KV_BENCH_CPU"))
                printf("    (first screen %.1f ms of processor time)\n", median(firstCpus));
            if (qEnvironmentVariableIsSet("KV_BENCH_FAULTS"))
                printf("    (first screen: %.0f pages of new memory touched)\n", median(faults));
            if (!pictures && tm.last > slowestLast) {
                slowestLast = tm.last;
                slowest = caption;
                slowestQuery = q;
            }
        }
    }
    if (only.isEmpty() || !slowest.isEmpty()) {
        // The whole process of the slowest page, beside the database's shell with its SQL.
        QHash<QString, QString> env;
        if (pg)
            env.insert(QStringLiteral("KV_BENCH_PG_DB"), pg->database);
        else
            env.insert(QStringLiteral("KV_BENCH_FILE"), file);
        const double whole = bench::processMs(QCoreApplication::applicationFilePath(), {QStringLiteral("--whole"), slowest}, {}, env);
        const double shell = bench::shellMs(file, pg, slowestQuery.sql, slowestQuery.params);
        printf("whole process, slowest page %s to its last row: %.0f ms; %s with its SQL: %.0f ms (%.2fx)\n",
               qPrintable(slowest), whole, pg ? "psql" : "sqlite3 shell", shell, shell > 0 ? whole / shell : 0.0);
    }
    return 0;
}
