// The commodity library on generated data of realistic size: 100,000 commodities (one in
// ten with pictures), 20,000 partners and a million document lines (quotations, export
// contracts, shipping documents). Measured from an open quotation's line target:
//   - the commodity search to the picker's first screen painted, for a name ("contains")
//     and for a category;
//   - the multiple export of 500 commodities into the quotation with the partner's item
//     numbers and latest price on (yuqi.zdbj1), pictures copied;
//   - "重新提取数据" (the whole catalogue) to the first screen.
//
//   bench_picker [--pg] [commodities] [document lines]
#include "app/install.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rules/catalogue.h"
#include "data/engine/schema.h"
#include "linesources/commoditylocate.h"
#include "linesources/commoditypicker.h"
#include "linesources/commoditysearch.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"

#include "benchdb.h"
#include "benchmodules.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>

using namespace kv;
using namespace kv::linesources;
using namespace benchdata;

namespace {

// Fills a database whose partners, commodities and document lines refer to each other through keys
// computed from row numbers, then drives the real search and picker windows over it. main loads
// the quotation BENCH and wraps its header and line datasets in a line target, which the search
// window receives. A search yields the picker, and the picker's export puts the selected
// commodities into those same quotation lines. The order matters: the picker exists through the
// search, and the export works on the rows left by the last search. Messages the windows raise are
// collected in a list and printed with the results.
QByteArray day(int i) { return QDate(2023, 1, 1).addDays(i % 1000).toString(Qt::ISODate).toUtf8() + " 00:00:00"; }
// Zero-padded to two digits: 7, 27 and 107 all give 类别07, the value main searches for. With twenty
// names, 100,000 commodities put 5,000 in each.
QByteArray category(int i) { return "类别" + QByteArray::number(i % 20).rightJustified(2, '0'); }

void fill(const QString &file, int commodities, int lines)
{
    // The partner keys below are taken modulo a literal 20000, so this count must not fall below
    // that, or commodities and documents would name partners that do not exist.
    const int partners = 20000;
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei) VALUES (?,?,?,?)", partners,
               [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("C", i));
                   text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
                   text(st, 3, "HANSE" + QByteArray::number(i));
                   // i % 5 is zero for partners 0, 5, 10 and so on, which makes 4,000 suppliers
                   // and 16,000 customers.
                   text(st, 4, i % 5 ? "客户" : "供应商");
               });
    insertRows(db, "INSERT INTO commodity (bianhao, description, description_c, commodity, unit, rmbprice, usdprice, qtyctn,"
                   " grsctn, netctn, length, width, height, cust_id, buyer_id, salesman, depart, wdate, category, khitem, gcitem)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               commodities, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("G", i));
                   // The number at the end decides what the name search finds. Ignoring case,
                   // "item 4242" is contained in 11 of 100,000 descriptions: number 4242 and
                   // numbers 42420 to 42429.
                   text(st, 2, "PLASTIC TOY CAR WITH LIGHT AND MUSIC, ITEM " + QByteArray::number(i));
                   text(st, 3, "塑料玩具车");
                   text(st, 4, "TOY CAR");
                   text(st, 5, "PCS");
                   sqlite3_bind_double(st, 6, 12.5);
                   sqlite3_bind_double(st, 7, 1.85);
                   sqlite3_bind_double(st, 8, 48);
                   sqlite3_bind_double(st, 9, 9.5);
                   sqlite3_bind_double(st, 10, 8.5);
                   sqlite3_bind_double(st, 11, 60);
                   sqlite3_bind_double(st, 12, 40);
                   sqlite3_bind_double(st, 13, 35);
                   // 7 and 11 share no factor with 20000, so both columns reach all partners
                   // evenly, five commodities each at the default size, while supplier and buyer
                   // of one commodity mostly differ.
                   text(st, 14, key("C", (i * 7) % 20000));
                   text(st, 15, key("C", (i * 11) % 20000));
                   text(st, 16, "张三");
                   text(st, 17, "业务一部");
                   text(st, 18, day(i));
                   text(st, 19, category(i));
                   text(st, 20, "K-" + QByteArray::number(i));
                   text(st, 21, "F-" + QByteArray::number(i));
               });
    for (int c = 0; c < 20; ++c)
        insertRows(db, "INSERT INTO commoditycategory (item, category, parent) VALUES (?,?,'')", 1,
                   [c](sqlite3_stmt *st, int) { text(st, 1, category(c)); text(st, 2, "大类"); });
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray photo, small;
    // The buffers need no open() here: QImage::save opens a closed device for writing. One picture
    // is encoded once and bound to all photo rows, which keeps encoding out of the row loop.
    QBuffer pb(&photo), sb(&small);
    img.save(&pb, "JPEG", 90);
    img.scaled(120, 90).save(&sb, "JPEG", 90);
    insertRows(db, "INSERT INTO photo (bianhao, photo, smallphoto) VALUES (?,?,?)", commodities / 10, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("G", i * 10));
        sqlite3_bind_blob(st, 2, photo.constData(), int(photo.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, small.constData(), int(small.size()), SQLITE_TRANSIENT);
    });
    // A million lines: 40 % quotation lines, 30 % export-contract lines, 30 % shipping lines,
    // ten lines a document, for partners C0 … C19999 in dollars (one in four in euros).
    struct Kind {
        // header and lines each hold a table name with its column list, spliced in after INSERT
        // INTO. Both lists must name exactly five columns, because the statements below have five
        // parameters. fixed fills the last header column, step spreads lines over the commodities
        // and price is the lowest unit price.
        const char *header, *lines, *prefix, *fixed;
        int count, step;
        double price;
    };
    // The third kind takes the remainder, so the three counts add up to lines despite the
    // rounding: 15 lines split into 6, 4 and 5.
    const int quoteLines = lines * 4 / 10, contractLines = lines * 3 / 10;
    const Kind kinds[] = {
        {"price (pricelist_id, cust_id, curency, wdate, category)", "pricelst (pricelist_id, item, gsitem, unitprice, mod)",
         "BJ", "报价", quoteLines, 37, 1.5},
        {"contract (cntr_id, cust_id, curency, sdate, cntr_type)", "cdetails (cntr_id, item, gsitem, unitprice, quantity)",
         "HT", "出口合同", contractLines, 53, 1.6},
        {"document (invoice_id, cust_id, curency, shipment, zt)", "details (invoice_id, item, gsitem, unitprice, quantity)",
         "FP", "", lines - quoteLines - contractLines, 71, 1.7},
    };
    for (const Kind &k : kinds) {
        // Starting from a QByteArray makes + join text; two plain char pointers could not be
        // added. The temporary lives until the whole call ends, so constData() stays valid while
        // the rows are inserted.
        insertRows(db, (QByteArray("INSERT INTO ") + k.header + " VALUES (?,?,?,?,?)").constData(), k.count / 10,
                   [&](sqlite3_stmt *st, int i) {
                       text(st, 1, key(k.prefix, i)); text(st, 2, key("C", i % 20000)); text(st, 3, i % 4 ? "USD" : "EUR");
                       text(st, 4, day(i)); text(st, 5, k.fixed);
                   });
        insertRows(db, (QByteArray("INSERT INTO ") + k.lines + " VALUES (?,?,?,?,?)").constData(), k.count,
                   [&](sqlite3_stmt *st, int i) {
                       text(st, 1, key(k.prefix, i / 10)); sqlite3_bind_int(st, 2, i % 10 + 1);
                       text(st, 3, key("G", (i * k.step) % 100000)); sqlite3_bind_double(st, 4, k.price + (i % 100) / 100.0);
                       sqlite3_bind_double(st, 5, 500);
                   });
    }
    // The quotation the lines go into.
    sqlite3_exec(db, "INSERT INTO price (pricelist_id, category, cust_id, curency, wdate, salesman) VALUES"
                     " ('BENCH', '报价', 'C0000001', 'USD', '2026-01-05 00:00:00', '张三')",
                 nullptr, nullptr, nullptr);
    // An UPDATE changes nothing unless the row exists, so this relies on the new database already
    // having its yuqi row.
    sqlite3_exec(db, "UPDATE yuqi SET zdbj1=1", nullptr, nullptr, nullptr);
    finish(db);
}

// Paints the picker's first screen.
void paint(TfrmMyCommodity *p)
{
    // repaint() paints at once, where update() would merely queue it, so the timings that include
    // this call cover the drawing.
    p->grid()->view()->viewport()->repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    const int commodities = countArg(argc, argv, 1, 100000);
    const int lines = countArg(argc, argv, 2, 1000000);
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, commodities, lines); }))
        return 1;
    const QString &file = generated.file;
    QElapsedTimer t;
    printf("generated %d commodities and %d document lines in %.0f ms\n", commodities, lines, generated.fillMs);
    auto opened = database.open(file);
    BenchModules modules;
    if (!opened || !modules.open(*opened))
        return 1;
    const Db *db = &modules.db;
    TdtmdlBusiness &business = *modules.business;
    DbError err;
    session().CurrentPersonId = QStringLiteral("001"); // the administrator: "商品资料" of the whole company
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");
    session().PersonRights.fill(true);
    QStringList messages;
    // Both hooks replace windows that would wait for a user: messages are kept as text for the
    // output, and questions are answered with yes.
    setMessageHooks([&messages](const QString &, const QString &text) { messages << text; },
                    [](const QString &, const QString &) { return true; });

    installKinds(); // what the line targets know of each document kind, as the program installs it

    // The open quotation and its editor's target.
    if (!business.loadByKey(QStringLiteral("adodtstPrice"), QStringLiteral("select * from price where pricelist_id=:k"), {{QStringLiteral("k"), QStringLiteral("BENCH")}}, &err)) {
        fprintf(stderr, "quotation: %s\n", qPrintable(err.cause));
        return 1;
    }
    Dataset *header = business.dataset(QStringLiteral("adodtstPrice"));
    Dataset *pricelst = business.dataset(QStringLiteral("adodtstPricelst"));
    pricelst->open();
    // The target works on the two datasets owned by business, so the line count printed after the
    // export can be read straight from pricelst.
    LineTargetPtr target = headerLineTarget(rules::DocKind::Quotation, header, pricelst);

    QWidget host;
    host.resize(1200, 800);
    host.show();
    auto *search = new TfrmCommodityLocate(target, &host);
    search->show();
    QApplication::processEvents();

    auto run = [&](const char *what, const QString &caption, const QString &value) -> bool {
        // Both criteria are cleared before one is set. Otherwise the category search would still
        // carry "item 4242" from the run before it and find almost nothing.
        search->fill(search->criterion(QStringLiteral("英文品名描述")), {QString()});
        search->fill(search->criterion(QStringLiteral("商品大类")), {QString()});
        search->fill(search->criterion(caption), {value});
        t.restart();
        if (!search->search()) {
            fprintf(stderr, "%s: %s\n", what, qPrintable(messages.join(QStringLiteral("; "))));
            return false;
        }
        paint(search->picker());
        const double first = ms(t);
        // While more rows can be fetched, the total is not known yet, so the number fetched so far
        // is shown with a plus sign.
        printf("%-34s %8.1f ms to the first screen (%s rows)\n", what, first,
               qPrintable(search->picker()->list()->canFetchMore() ? QStringLiteral("%1+").arg(search->picker()->list()->fetchedCount())
                                                                   : QString::number(search->picker()->list()->recordCount())));
        return true;
    };
    // The category search has to come last, because the export below takes its rows from the
    // picker as this search leaves it. A failed first search skips the second.
    if (!run("search by name (contains)", QStringLiteral("英文品名描述"), QStringLiteral("item 4242"))
        || !run("search by category", QStringLiteral("商品大类"), QStringLiteral("类别07")))
        return 1;

    // 500 of the category's commodities into the quotation, with pictures and price look-ups.
    TfrmMyCommodity *picker = search->picker();
    QTableView *view = picker->grid()->view();
    // Rows arrive in batches, so fetching goes on until 500 are loaded or the list ends. Filling
    // 500 from one category takes about 10,000 commodities.
    while (view->model()->rowCount() < 500 && view->model()->canFetchMore({}))
        view->model()->fetchMore({});
    // Row 499 must be loaded by now, since index() returns an invalid index for a row the model
    // does not have. The Rows flag widens the range in column 0 to whole rows.
    view->selectionModel()->select(QItemSelection(view->model()->index(0, 0), view->model()->index(499, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    double floor = 0;
    int statements = 0;
    const double exported = database.measure(*db, [&] { picker->exportSelected(); }, &floor, &statements);
    bench::printStep("export of 500 commodities", exported, floor, statements);
    printf("    %.2f ms a commodity; %d lines, %d picture rows%s\n", exported / 500, pricelst->recordCount(),
           db->scalar(QStringLiteral("select count(*) from pricephoto where pricelist_id='BENCH'")).toInt(),
           messages.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + messages.join(QStringLiteral("; "))));

    t.restart();
    picker->reloadCatalogue();
    paint(picker);
    printf("%-34s %8.1f ms to the first screen\n", "重新提取数据 (whole catalogue)", ms(t));

    // The search window is a child of host, which lives on the stack. Deleting it here removes it
    // from host's children, so it is not deleted twice, and it goes while the hooks are still set.
    delete search;
    // The message hook holds a reference to the local list messages, so it is cleared before main
    // returns and the list is destroyed.
    setMessageHooks({}, {});
    return 0;
}
