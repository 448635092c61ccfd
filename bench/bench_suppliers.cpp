// The supplier editor and the shared page routines on generated data of realistic size:
// 100,000 partners and a million document lines (shipping lines, purchase-contract lines and
// inquiry lines), of which one supplier has 5,000 inquiry lines, 5,000 purchase-contract lines
// and 1,000 payable rows; 100,000 verification forms. Measured: opening that supplier's editor
// cold and warm, and reading each of its history pages in full; the payable-goods query for
// all suppliers and for one; the two overdue passes. Each step prints its floor beside it:
// the statements it ran, run again through the database's own library with each text prepared
// once (a read apart read as far as the step read it).
//
//   bench_suppliers [--pg] [partners] [document lines]
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/pageroutines_data.h"
#include "forms/progress.h"
#include "data/engine/schema.h"
#include "masterdata/partners/supplieredit.h"

#include "benchdb.h"
#include "benchmodules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;

namespace {

using namespace benchdata;

const QByteArray kFocus = "SFOCUS";
constexpr int kLinesPerContract = 4;
constexpr int kFocusPayable = 1000;     // shipped purchase contracts of the supplier
constexpr int kFocusOpen = 250;         // its contracts not shipped yet
constexpr int kFocusInquiries = 1000;   // its inquiries, five lines each

QByteArray day(int i) { return QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate).toUtf8() + " 00:00:00"; }
const char *salesman(int i) { return i % 3 == 0 ? "张三" : i % 3 == 1 ? "李四" : "赵六"; }
const char *depart(int i) { return i % 3 == 2 ? "业务二部" : "业务一部"; }
// Suppliers are the partners 0, 10, 20 … ; every tenth contract is the focused supplier's
// until it has its share.
QByteArray supplierOf(int contract, int partners, int focusContracts)
{
    if (contract % 10 == 0 && contract / 10 < focusContracts)
        return kFocus;
    return key("C", (contract * 10) % partners);
}

void fill(const QString &file, int partners, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, xifeng, catrgory, salesman, depart, tel)"
                   " VALUES (?,?,?,?,?,?,?,?,?)", partners + 1, [partners](sqlite3_stmt *st, int i) {
        const bool focus = i == partners;
        const char *fenlei = focus || i % 10 == 0 ? "供应商" : i % 10 < 8 ? "客户" : "服务商";
        text(st, 1, focus ? kFocus : key("C", i));
        text(st, 2, "宁波某某工艺品有限公司 " + QByteArray::number(i));
        text(st, 3, "工艺品" + QByteArray::number(i));
        text(st, 4, fenlei);
        text(st, 5, i % 10 == 0 || focus ? "产品供应商" : i % 10 < 8 ? "重要客户" : "货代船代");
        text(st, 6, "国内客户");
        text(st, 7, focus ? "张三" : salesman(i));
        text(st, 8, focus ? "业务一部" : depart(i));
        text(st, 9, "0574-87654321");
    });
    // The lines: shipping lines and the purchase-contract lines they came from, one for one,
    // four per contract and per document; the rest are inquiry lines.
    const int shipped = lines * 2 / 5 / kLinesPerContract; // contracts shipped (one document each)
    const int contracts = shipped + kFocusOpen * 10;         // and contracts not shipped yet
    insertRows(db, "INSERT INTO contract (cntr_id, cntr_type, cust_id, wxht, fkqx, salesman, depart, sdate, curency)"
                   " VALUES (?,?,?,?,?,?,?,?,?)", contracts, [&](sqlite3_stmt *st, int i) {
        // Of the focused supplier's contracts, 1,000 are shipped and 250 still open.
        text(st, 1, key("GH", i));
        text(st, 2, "购货合同");
        text(st, 3, i < shipped ? supplierOf(i, partners, kFocusPayable) : supplierOf(i - shipped, partners, kFocusOpen));
        text(st, 4, key("CK", i / 5));
        sqlite3_bind_double(st, 5, 30);
        text(st, 6, salesman(i));
        text(st, 7, depart(i));
        text(st, 8, day(i));
        text(st, 9, "RMB");
    });
    insertRows(db, "INSERT INTO cdetails (cntr_id, xvhao, gsitem, unitprice, punit, quantity, amount, item)"
                   " VALUES (?,?,?,?,?,?,?,?)", contracts * kLinesPerContract, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("GH", i / kLinesPerContract));
        sqlite3_bind_int(st, 2, i + 1);
        text(st, 3, key("G", i % 100000));
        sqlite3_bind_double(st, 4, i % 7 == 0 ? 1250 : 12.5);
        text(st, 5, i % 7 == 0 ? "百" : "一");
        sqlite3_bind_double(st, 6, 500);
        sqlite3_bind_double(st, 7, 6250);
        sqlite3_bind_double(st, 8, i % kLinesPerContract + 1);
    });
    insertRows(db, "INSERT INTO document (invoice_id, cust_id, shipment, salesman, depart, totalamt, curency)"
                   " VALUES (?,?,?,?,?,?,?)", shipped, [partners](sqlite3_stmt *st, int i) {
        text(st, 1, key("FP", i));
        text(st, 2, key("C", (i * 10 + 1) % partners));
        text(st, 3, day(i));
        text(st, 4, salesman(i));
        text(st, 5, depart(i));
        sqlite3_bind_double(st, 6, 12000);
        text(st, 7, "USD");
    });
    insertRows(db, "INSERT INTO details (invoice_id, xvhao, order_id, ps_id, gsitem, supplier_id, quantity, 报关数量)"
                   " VALUES (?,?,?,?,?,?,?,?)", shipped * kLinesPerContract, [&](sqlite3_stmt *st, int i) {
        const int contract = i / kLinesPerContract;
        text(st, 1, key("FP", contract));
        sqlite3_bind_int(st, 2, i + 1);
        text(st, 3, key("CK", contract / 5));
        text(st, 4, key("GH", contract));
        text(st, 5, key("G", i % 100000));
        text(st, 6, supplierOf(contract, partners, kFocusPayable));
        sqlite3_bind_double(st, 7, i % 9 == 0 ? 0 : 500);
        sqlite3_bind_double(st, 8, 500);
    });
    const int inquiries = (lines - shipped * kLinesPerContract - contracts * kLinesPerContract) / 5;
    insertRows(db, "INSERT INTO price (pricelist_id, category, cust_id, salesman, depart, wdate) VALUES (?,?,?,?,?,?)",
               inquiries, [partners](sqlite3_stmt *st, int i) {
        text(st, 1, key("XJ", i));
        text(st, 2, "询价");
        text(st, 3, i < kFocusInquiries ? kFocus : key("C", (i * 10) % partners));
        text(st, 4, salesman(i));
        text(st, 5, depart(i));
        text(st, 6, day(i));
    });
    insertRows(db, "INSERT INTO pricelst (pricelist_id, item, gsitem, unitprice, unit, commodity_c) VALUES (?,?,?,?,?,?)",
               inquiries * 5, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("XJ", i / 5));
        sqlite3_bind_double(st, 2, i % 5 + 1);
        text(st, 3, key("G", i % 100000));
        sqlite3_bind_double(st, 4, 8.8);
        text(st, 5, "个");
        text(st, 6, "树脂工艺品");
    });
    // Payments on half of the payable rows.
    insertRows(db, "INSERT INTO sfmx (cust_id, invoice_id, cntr_id, amount, descriptio, wdate) VALUES (?,?,?,?,?,?)",
               shipped / 2, [&](sqlite3_stmt *st, int i) {
        const int contract = i * 2;
        text(st, 1, supplierOf(contract, partners, kFocusPayable));
        text(st, 2, key("FP", contract));
        text(st, 3, key("GH", contract));
        sqlite3_bind_double(st, 4, 3000);
        text(st, 5, "货款");
        text(st, 6, day(i));
    });
    insertRows(db, "INSERT INTO hxdb (hxdbh, zt, ywldrq, yjshrq, salesman, depart) VALUES (?,?,?,?,?,?)", 100000,
               [](sqlite3_stmt *st, int i) {
        static const char *states[] = {"领用", "迟交", "交单", "逾期", "空白", "核销"};
        text(st, 1, key("HX", i));
        text(st, 2, states[i % 6]);
        if (i % 11)
            text(st, 3, day(i * 7));
        if (i % 13)
            text(st, 4, day(i * 5 + 300));
        text(st, 5, salesman(i));
        text(st, 6, depart(i));
    });
    for (const char *t : {"activity", "contactor", "complaint", "equipment", "opportunity"})
        insertRows(db, (QByteArray("INSERT INTO ") + t + " (cust_id) VALUES (?)").constData(), 20,
                   [](sqlite3_stmt *st, int) { text(st, 1, kFocus); });
    sqlite3_exec(db, "UPDATE yuqi SET jdyq = 30", nullptr, nullptr, nullptr);
    for (const char *item : {"询价记录", "成交记录", "购货记录"})
        insertRows(db, "INSERT INTO reference (person_id, item, category, scope) VALUES ('001',?,'供货商','全部')", 1,
                   [&](sqlite3_stmt *st, int) { text(st, 1, item); });
    finish(db);
}

void report(const char *step, double took, double floor, int rows = -1)
{
    printf("%-34s %10.1f ms   floor %9.1f ms   %5.2fx", step, took, floor, floor > 0 ? took / floor : 0.0);
    if (rows >= 0)
        printf("  %7d rows", rows);
    printf("\n");
}

// Opens a query through the dataset engine and reads every row, beside its floor.
void readAll(bench::Target &database, const Db &db, const char *step, const BoundQuery &q)
{
    int rows = 0;
    double floor = 0;
    const double took = database.measure(db, [&] {
        Dataset d(db);
        d.setSql(q.sql);
        for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
            d.setParam(it.key(), it.value());
        if (!d.open())
            fprintf(stderr, "query: %s\n", qPrintable(d.lastError().cause));
        rows = d.recordCount();
    }, &floor);
    report(step, took, floor, rows);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    const int partners = countArg(argc, argv, 1, 100000);
    const int lines = countArg(argc, argv, 2, 1000000);
    DbError err;
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, partners, lines); }))
        return 1;
    const QString &file = generated.file;
    printf("generated %d partners, %d document lines and 100000 verification forms in %.0f ms\n", partners, lines, generated.fillMs);

    database.wantTwin();
    auto db = database.open(file);
    BenchModules modules;
    if (!db || !modules.open(*db))
        return 1;
    session().CurrentPersonId = QStringLiteral("001");
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");
    session().PersonRights.fill(true);

    // The supplier editor: opened and shown (cold, then warm), then each history page read in full.
    partners::TfrmSupplier *ed = nullptr;
    for (int run = 0; run < 3; ++run) {
        if (ed) {
            ed->closeWithoutSaving();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        double floor = 0;
        const double took = database.measure(*db, [&] {
            ed = partners::TfrmSupplier::open(nullptr, QString::fromLatin1(kFocus));
            QApplication::processEvents();
        }, &floor);
        report(run ? "open the supplier editor, warm" : "open the supplier editor, cold", took, floor);
        if (!ed)
            return 1;
    }
    struct History { const char *name; Dataset *ds; };
    for (const History &h : {History{"inquiry history (询价记录)", ed->inquiries()},
                             History{"contract history (成交记录)", ed->contracts()},
                             History{"payable goods (付款记录)", ed->payables()}}) {
        int n = 0;
        double floor = 0;
        const double took = database.measure(*db, [&] {
            h.ds->requery();
            n = h.ds->recordCount();
        }, &floor);
        report(h.name, took, floor, n);
    }
    ed->closeWithoutSaving();
    QApplication::processEvents();

    readAll(database, *db, "payable goods, one supplier", MakeGH({QString::fromLatin1(kFocus), {}}));
    readAll(database, *db, "payable rows and payments, one", PayableGoodsRows({QString::fromLatin1(kFocus), {}}));
    readAll(database, *db, "payable goods, all suppliers", MakeGH());
    if (database.settings() && qEnvironmentVariableIsSet("KV_EXPLAIN")) {
        // The plans of the deferred read of MakeGH: its cursor as planned by default (for a
        // tenth of the rows) and as the read plans it now, then the plain query run.
        const BoundQuery all = MakeGH();
        std::vector<QByteArray> values;
        const QByteArray text = bench::numbered(all.sql, all.params, &values);
        std::vector<const char *> v;
        for (const QByteArray &b : values)
            v.push_back(b.constData());
        PGconn *c = PQconnectdb(bench::conninfo(*database.settings()).constData());
        auto show = [&](const char *title, const QByteArray &prefix) {
            PGresult *r = PQexecParams(c, (prefix + text).constData(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
            printf("---- %s\n", title);
            for (int i = 0; i < PQntuples(r); ++i)
                printf("%s\n", PQgetvalue(r, i, 0));
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                printf("%s", PQresultErrorMessage(r));
            PQclear(r);
        };
        PQclear(PQexec(c, "BEGIN"));
        show("EXPLAIN DECLARE … CURSOR, cursor_tuple_fraction 0.1 (the default)", "EXPLAIN DECLARE kv_explain NO SCROLL CURSOR FOR ");
        PQclear(PQexec(c, "SET LOCAL cursor_tuple_fraction = 1"));
        show("EXPLAIN DECLARE … CURSOR, cursor_tuple_fraction 1 (the deferred read now)", "EXPLAIN DECLARE kv_explain2 NO SCROLL CURSOR FOR ");
        PQclear(PQexec(c, "ROLLBACK"));
        show("EXPLAIN ANALYZE of the query", "EXPLAIN (ANALYZE, BUFFERS) ");
        PQfinish(c);
    }
    readAll(database, *db, "payable rows and payments, all", PayableGoodsRows());

    TfrmProgress progress;
    OverduePass pass;
    const QDate today(2026, 1, 15);
    double floor = 0;
    double took = database.measure(*db, [&] {
        if (!DoDelayReturn(*db, today, &pass, &err, &progress))
            fprintf(stderr, "DoDelayReturn: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
    }, &floor);
    report("overdue pass DoDelayReturn", took, floor);
    printf("%-34s %7d forms changed\n", "", pass.changed);
    took = database.measure(*db, [&] {
        if (!DoDelayZedidu(*db, today, &pass, &err, &progress))
            fprintf(stderr, "DoDelayZedidu: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
    }, &floor);
    report("overdue pass DoDelayZedidu", took, floor);
    printf("%-34s %7d forms changed\n", "", pass.changed);
    return 0;
}
