// Every list page on generated data of realistic size: 100,000 partners, 100,000 commodities
// and 200,000 records in each document table. For each page: the page's own query through
// the raw SQLite library, the time from the page load to its first screen painted (partner
// lists, page query, grid), and the time to its last row painted.
//
//   bench_listpages [partners] [commodities] [documents] [page caption]
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/globals.h"
#include "data/schema.h"
#include "lists/listpage.h"
#include "lists/pagedescriptor.h"
#include "shell/pagegrid.h"

#include "benchdata.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace kv;
using namespace kv::lists;

namespace {

using namespace benchdata;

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
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The page's query through the C library, reading every column of every row.
double rawSelect(const QString &file, const PageQuery &q, int *rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, q.sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        fprintf(stderr, "raw: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        *rows = -1;
        return 0;
    }
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it) {
        const int idx = sqlite3_bind_parameter_index(st, (QStringLiteral(":") + it.key()).toUtf8().constData());
        QVariant v = it.value();
        if (v.typeId() == QMetaType::QDate)
            v = v.toDate().toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
        text(st, idx, v.toString().toUtf8());
    }
    const int cols = sqlite3_column_count(st);
    int n = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c)
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                bytes += size_t(sqlite3_column_bytes(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    const double elapsed = ms(t);
    sqlite3_close(db);
    *rows = n;
    if (bytes == 0 && n > 0)
        fprintf(stderr, "raw: no text read\n");
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int partners = argc > 1 ? atoi(argv[1]) : 100000;
    const int commodities = argc > 2 ? atoi(argv[2]) : 100000;
    const int docs = argc > 3 ? atoi(argv[3]) : 200000;
    const QString only = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("business.db"));
    DbError err;
    {
        auto db = Db::openSqlite(QStringLiteral("bench.create"), file, &err);
        if (!db || !schema::createDatabase(*db, &err, QStringLiteral("bench"))) {
            fprintf(stderr, "cannot create database: %s\n", qPrintable(err.cause));
            return 1;
        }
        db->close();
    }
    QElapsedTimer t;
    t.start();
    fill(file, partners, commodities, docs);
    printf("generated %d partners, %d commodities and %d records per document table in %.0f ms\n", partners, commodities,
           docs, ms(t));

    auto db = Db::openSqlite(QStringLiteral("bench"), file, &err);
    TdtmdlBusiness business;
    TdtmdlDocument document;
    t.restart();
    if (!db || !business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err)) {
        fprintf(stderr, "data modules: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return 1;
    }
    dtmdlBusiness = &business;
    dtmdlDocument = &document;
    printf("data modules created in %.0f ms\n", ms(t));
    CurrentPersonId = QStringLiteral("001");
    CurrentUserName = QStringLiteral("张三");
    CurrentDepart = QStringLiteral("业务一部");
    PersonRights.fill(true);

    QWidget host;
    auto *lay = new QVBoxLayout(&host);
    host.resize(1200, 700);
    host.show();
    printf("%-12s %8s %10s %10s %18s %12s\n", "page", "rows", "raw C ms", "open ms", "first screen ms", "last row ms");
    for (bool pictures : {false, true}) {
        if (pictures)
            db->exec(QStringLiteral("update yuqi set showpicture=:on"), {{QStringLiteral("on"), true}});
        document.adodtstYuqi->requery();
        for (const QString &caption : pageCaptions()) {
            const PageDescriptor *d = descriptorFor(caption, pictures);
            if ((pictures && (!d || !d->thumbnails)) || (!only.isEmpty() && caption != only))
                continue;
            PageContext ctx;
            ctx.caption = caption;
            ctx.rights.granted = ctx.rights.enter = ctx.rights.price = ctx.rights.newRight = true;
            ctx.rights.viewScope = ScopeAll;
            ctx.periodOn = false;
            PageLoad in;
            in.scopeLevel = ScopeAll;
            in.day = QDate::currentDate();
            int rawRows = 0;
            const double raw = rawSelect(file, pageQuery(*d, in), &rawRows);

            auto *page = new GenericListPage(caption, &host);
            lay->addWidget(page);
            page->show();
            QApplication::processEvents();
            t.restart();
            page->load(ctx);
            QTableView *view = page->grid()->view();
            view->viewport()->repaint();
            QApplication::processEvents();
            const double first = ms(t);
            t.restart();
            view->scrollToBottom();
            view->viewport()->repaint();
            QApplication::processEvents();
            const double last = ms(t);
            // The page query alone through the dataset engine, for comparison.
            t.restart();
            page->dataset()->requery();
            const double open = ms(t);
            const QString name = caption + (pictures ? QStringLiteral("(图)") : QString());
            printf("%-12s %8d %10.1f %10.1f %10.1f (%5.1fx) %10.1f%s\n", qPrintable(name), page->dataset()->recordCount(), raw,
                   open, first, raw > 0 ? first / raw : 0.0, last, page->loadError().isEmpty() ? "" : "  LOAD ERROR");
            delete page;
        }
    }
    dtmdlBusiness = nullptr;
    dtmdlDocument = nullptr;
    return 0;
}
