// The contract line windows on generated data of realistic size: 200,000 contracts of 5 lines
// (a million contract lines) with a million delivery rows and 200,000 packing rows, and one
// purchase contract of 2,000 lines. Measures opening the delivery schedule and the packing
// materials of a line in the middle (beside the same select by line through the database's
// own library), stepping the line window through the 2,000 lines, and the takeover of a
// partner's 200 default mark rows with the save. Every step prints its floor beside it: the
// statements it ran, run again through the database's own library with each text prepared
// once, on a twin of the database that follows it step by step.
//
//   bench_contractlines [--pg] [contracts] [lines of the big contract]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "contracts/lines/cntrcomedit.h"
#include "contracts/lines/linerowswindow.h"
#include "contracts/lines/markwindows.h"
#include "contracts/purchase/purchaseedit.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

const char *kBig = "GH'BIG";

void fill(const QString &file, int contracts, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char *headerSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, buyer_id, salesman, depart, zt, curency, prcsize, sdate,"
                            " delivery, paixv, metric) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, i % 2 ? "出口合同" : "购货合同");
        text(st, 3, key("F", i % 5000));
        text(st, 4, key("C", i % 20000));
        text(st, 5, "admin");
        text(st, 6, "总经理室");
        text(st, 7, "未审批");
        text(st, 8, "RMB");
        sqlite3_bind_int(st, 9, 2);
        text(st, 10, "2025-06-01 00:00:00");
        text(st, 11, "2025-09-01 00:00:00");
        text(st, 12, "序号");
        text(st, 13, "公制");
    };
    insertRows(db, headerSql, contracts, [&header](sqlite3_stmt *st, int i) { header(st, key("HT", i), i); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kBig, 0); });
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei) VALUES (?,?,?,?)", 20000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "OVERSEAS TRADING CO., LTD.");
        text(st, 3, key("C", i));
        text(st, 4, "客户");
    });
    const char *lineSql = "INSERT INTO cdetails (cntr_id, item, gsitem, description_c, description, quantity, unit, unitprice, amount,"
                          " qtyctn, grsctn, netctn, length, width, height, packunit, punit) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, key("G", i % 100000));
        text(st, 4, "男式全棉衬衫，长袖，标准领");
        text(st, 5, "MEN'S 100% COTTON SHIRT, LONG SLEEVES");
        sqlite3_bind_double(st, 6, 1200);
        text(st, 7, "PCS");
        sqlite3_bind_double(st, 8, 12.5 + i % 7);
        sqlite3_bind_double(st, 9, 1200 * (12.5 + i % 7));
        sqlite3_bind_double(st, 10, 24);
        sqlite3_bind_double(st, 11, 12.5);
        sqlite3_bind_double(st, 12, 11);
        sqlite3_bind_double(st, 13, 60);
        sqlite3_bind_double(st, 14, 40);
        sqlite3_bind_double(st, 15, 45);
        text(st, 16, "CTNS");
        text(st, 17, "一");
    };
    insertRows(db, lineSql, contracts * 5, [&line](sqlite3_stmt *st, int i) { line(st, key("HT", i / 5), i % 5 + 1, i); });
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) { line(st, kBig, i + 1, i); });
    // The big contract's lines have the last ids; every line has one delivery batch.
    const qint64 all = qint64(contracts) * 5 + lines;
    const qint64 firstBig = qint64(contracts) * 5 + 1;
    insertRows(db, "INSERT INTO cntrdelivery (cntr_id, gsitem, line_id, quantity, unit, delivery) VALUES (?,?,?,?,?,?)", int(all),
               [firstBig](sqlite3_stmt *st, int i) {
                   const qint64 id = i + 1;
                   text(st, 1, id >= firstBig ? QByteArray(kBig) : key("HT", int((id - 1) / 5)));
                   text(st, 2, key("G", int((id - 1) % 100000)));
                   sqlite3_bind_int64(st, 3, id);
                   sqlite3_bind_double(st, 4, 1200);
                   text(st, 5, "PCS");
                   text(st, 6, "2025-09-01 00:00:00");
               });
    // Packing materials: two of every line of the big contract, the rest spread over the others.
    insertRows(db, "INSERT INTO pkdetails (id, cntr_id, description, quantity, unit, unitprice, cust_id) VALUES (?,?,?,?,?,?,?)", 200000,
               [firstBig, lines](sqlite3_stmt *st, int i) {
                   const bool big = i < 2 * lines;
                   const qint64 id = big ? firstBig + i / 2 : 1 + (qint64(i) * 5) % (firstBig - 1);
                   sqlite3_bind_int64(st, 1, id);
                   text(st, 2, big ? QByteArray(kBig) : key("HT", int((id - 1) / 5)));
                   text(st, 3, i % 2 ? "彩盒 350G白卡" : "PE袋 0.05MM");
                   sqlite3_bind_double(st, 4, 1200);
                   text(st, 5, "个");
                   sqlite3_bind_double(st, 6, 0.35);
                   text(st, 7, key("F", i % 5000));
               });
    // The buyer's default marks: 50 rows of each kind.
    insertRows(db, "INSERT INTO custmark (cust_id, leibie, xh, description, category) VALUES (?,?,?,?,?)", 200, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", 0));
        sqlite3_bind_int(st, 2, i / 50 + 1);
        text(st, 3, QByteArray::number(i % 50 + 1));
        text(st, 4, "C/NO.:");
        text(st, 5, i % 3 ? "件数" : "公司货号");
    });
    finish(db);
}

// Runs a modal window's `open` and closes the window as soon as it shows.
template <class Open>
void openAndClose(Open open)
{
    QTimer::singleShot(0, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    open();
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int contracts = start.count(1, 200000);
    const int lines = start.count(2, 2000);
    if (!start.generate([&](const QString &file) { fill(file, contracts, lines); }))
        return 1;
    printf("data: %d contracts of 5 lines and one of %d, a delivery row per line, 200,000 packing rows,"
           " generated in %.0f ms\n", contracts, lines, start.generated.fillMs);

    BenchModules m;
    if (!start.modules(m))
        return 1;

    double took = 0, floor = 0;
    int statements = 0;
    auto *ed = bench::openEditor<contracts::TfrmPurchaseEdit>(database, m.db, 5, QString::fromUtf8(kBig), &took, &floor, &statements);
    if (!ed)
        return 1;
    Dataset *contractLines = ed->lineGrid()->dataset();
    printStep(qPrintable(QStringLiteral("open the contract (%1 lines)").arg(contractLines->recordCount())), took, floor, statements);

    contractLines->moveTo(lines / 2);
    const QVariant id = contractLines->value(QStringLiteral("id"));
    took = database.measure(m.db, [&] { openAndClose([&] { contracts::TfrmCntrdelivery::open(ed->lineOpener()); }); }, &floor, &statements);
    printStep("open the delivery schedule of a line", took, floor, statements);
    int read = 0;
    const double deliveries = database.floor(QStringLiteral("select * from cntrdelivery where line_id=:id order by delivery"),
                                             {{QStringLiteral("id"), id}}, -1, &read);
    printf("  %-50s %9.1f ms (%d rows)\n", "C library: the line's batches, one select", deliveries, read);
    took = database.measure(m.db, [&] { openAndClose([&] { contracts::TfrmPkdetails::open(ed->lineOpener()); }); }, &floor, &statements);
    printStep("open the packing materials of a line", took, floor, statements);
    const double packings = database.floor(QStringLiteral("select * from pkdetails where id=:id"), {{QStringLiteral("id"), id}}, -1, &read);
    printf("  %-50s %9.1f ms (%d rows)\n", "C library: the line's packing rows, one select", packings, read);

    // The line window from the first line to the last.
    contractLines->first();
    ed->showLineWindow(false);
    contracts::TfrmCntrComEdit *window = contracts::TfrmCntrComEdit::of(ed);
    if (!window) {
        fprintf(stderr, "the line window did not open\n");
        return 1;
    }
    int steps = 0;
    took = database.measure(m.db, [&] {
        while (window->onButton()->isEnabled()) {
            window->stepOn();
            ++steps;
        }
        QApplication::processEvents();
    }, &floor, &statements);
    printStep(qPrintable(QStringLiteral("step the line window through %1 lines").arg(steps + 1)), took, floor, statements);
    window->close();

    // The buyer's 200 default marks in place of the contract's (pending), then the save of the
    // whole contract.
    contracts::TfrmCntrMark marks(ed->lineOpener());
    marks.setPartner(QString::fromUtf8(key("C", 0)));
    bool taken = false;
    took = database.measure(m.db, [&] { taken = marks.takeOver(); }, &floor, &statements);
    printStep(taken ? "take over 200 mark rows (pending)" : "takeover FAILED", took, floor, statements);
    bool saved = false;
    took = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
    printStep(saved ? "save the contract with its 200 mark rows" : "save FAILED", took, floor, statements);
    return 0;
}
