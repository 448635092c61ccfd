// The HS dictionary and the partner picker on generated data of realistic size:
//   - 100,000 commodities, 10,000 of them under one HS code (a tenth of those spelt in lower
//     case): saving a changed refund rate of that code, the spread to the catalogue included,
//     in its save transaction;
//   - 100,000 partners: the partner picker from its creation to its first screen painted, then
//     each keystroke of its filter (all columns, then one column) until the grid is painted.
//
//   bench_dictionaries [--pg] [commodities] [sharing] [partners]
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rules/hscode.h"
#include "data/database.h"
#include "masterdata/dictionaries/custlist.h"
#include "forms/gridfilter.h"
#include "masterdata/dictionaries/picktargets.h"
#include "printing/printhub.h"
#include "forms/pagegrid.h"

#include "benchdb.h"
#include "benchmodules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace kv;

namespace {

using namespace benchdata;


const QByteArray SharedCode = "9503AB0089";

void fill(const QString &file, int commodities, int sharing, int partners)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // Every commodity sharing the code is spread over the catalogue; the others have a code
    // of their own out of 2,000.
    const int step = std::max(1, commodities / std::max(1, sharing));
    insertRows(db, "INSERT INTO commodity (bianhao, description, hscode, taxrate, salesman, depart) VALUES (?,?,?,?,?,?)",
               commodities, [step, sharing](sqlite3_stmt *st, int i) {
        const int shared = i % step == 0 && i / step < sharing ? i / step : -1;
        const QByteArray code = shared < 0 ? "84" + QByteArray::number(10000000 + i % 2000)
            : shared % 10 == 0 ? SharedCode.toLower() : SharedCode;
        text(st, 1, key("SP", i));
        text(st, 2, "PLUSH TOY BEAR WITH RIBBON " + QByteArray::number(i));
        text(st, 3, code);
        sqlite3_bind_double(st, 4, 9);
        text(st, 5, "张三");
        text(st, 6, "业务一部");
    });
    insertRows(db, "INSERT INTO hscode (hscode, commodity, commodity_c, taxrate) VALUES (?,?,?,?)", 2001, [](sqlite3_stmt *st, int i) {
        text(st, 1, i == 2000 ? SharedCode : "84" + QByteArray::number(10000000 + i));
        text(st, 2, "MACHINERY PARTS");
        text(st, 3, "机械零件");
        sqlite3_bind_double(st, 4, 9);
    });
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, xifeng, state, contactor, salesman, depart, notes)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?)", partners, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
        text(st, 3, "HANSE" + QByteArray::number(i));
        text(st, 4, i % 10 < 6 ? "客户" : i % 10 < 9 ? "供应商" : "服务商");
        text(st, 5, i % 10 < 6 ? "重要客户" : "产品供应商");
        text(st, 6, i % 7 ? "GERMANY" : "FRANCE");
        text(st, 7, "Mr. Weber " + QByteArray::number(i % 977));
        text(st, 8, i % 3 ? "张三" : "李四");
        text(st, 9, "业务一部");
        text(st, 10, "长期合作客户，主要经营玩具、礼品及家居用品，付款及时。");
    });
    // The picking person sees every partner of the receipts and payments register.
    sqlite3_exec(db, "INSERT INTO reference (person_id, item, category, scope) VALUES ('P9', '客户', '收付款登记', '全部')",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::offscreenUnlessSet();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    const int commodities = argc > 1 ? atoi(argv[1]) : 100000;
    const int sharing = argc > 2 ? atoi(argv[2]) : 10000;
    const int partners = argc > 3 ? atoi(argv[3]) : 100000;

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    const QString file = dir.filePath(QStringLiteral("business.db"));
    DbError err;
    if (!createDatabase(file))
        return 1;
    QElapsedTimer t;
    t.start();
    fill(file, commodities, sharing, partners);
    printf("generated %d commodities (%d under one HS code) and %d partners in %.0f ms\n", commodities, sharing, partners, ms(t));
    auto db = database.open(file);
    if (!db)
        return 1;

    TdtmdlBusiness business;
    TdtmdlDocument document;
    if (!business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err)) {
        fprintf(stderr, "%s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    dtmdlBusiness = &business;
    dtmdlDocument = &document;
    PrintHub hub(*db);
    session().CurrentPersonId = QStringLiteral("P9");
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");

    // ---- HS rate spread ----
    Dataset *hs = hub.adoHsCode;
    hs->open();
    std::vector<double> saves;
    for (int run = 0; run < 7; ++run) {
        hs->locate(QStringLiteral("hscode"), QString::fromLatin1(SharedCode));
        hs->setValue(QStringLiteral("taxrate"), 10.0 + run);
        t.restart();
        if (!rules::saveHsCodes(*hs, true, &err)) {
            fprintf(stderr, "save failed: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return 1;
        }
        saves.push_back(ms(t));
    }
    const int reached = db->scalar(QStringLiteral("select count(*) from commodity where taxrate=16")).toInt();
    printf("HS rate save with its spread to %d commodities: median %.1f ms (min %.1f, max %.1f)\n", reached, median(saves),
           *std::min_element(saves.begin(), saves.end()), *std::max_element(saves.begin(), saves.end()));

    // ---- partner picker ----
    const auto target = dict::partnerTarget(14, QStringLiteral("0")); // related units: every partner
    for (int run = 0; run < 3; ++run) {
        t.restart();
        TfrmCustlist picker(*db, target);
        picker.show();
        QApplication::processEvents();
        picker.grid()->view()->viewport()->repaint();
        const double first = ms(t);
        const int read = picker.list()->fetchedCount();
        printf("partner picker, first screen: %.1f ms (%d rows read)\n", first, read);
        if (run < 2)
            continue;
        // The user reads the first screen before typing: meanwhile the filter reads the rest of
        // the list and keeps its texts, a few thousand rows at a time.
        t.restart();
        QElapsedTimer waited;
        waited.start();
        while (!picker.filter()->prepared() && waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        printf("  filter prepared while the window waits: %.1f ms (%d rows)\n", ms(t), picker.list()->readCount());
        for (int column : {-1, 1}) {
            QString typed;
            for (const char *c : {"h", "a", "n", "s", "e", "1", "2"}) {
                typed += QLatin1String(c);
                t.restart();
                picker.filter()->setFilter(typed, column);
                QApplication::processEvents();
                picker.grid()->view()->viewport()->repaint();
                const double took = ms(t);
                printf("  filter %-10s \"%s\": %7.1f ms (bound 50 ms%s), %6d rows\n", column < 0 ? "all" : "brief", qPrintable(typed),
                       took, took <= 50 ? "" : ", OVER", picker.list()->recordCount());
            }
            picker.filter()->setFilter({}, column);
        }
    }
    return 0;
}
