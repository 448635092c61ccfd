// The customer editor on generated data of realistic size: 100,000 partners and a million
// document lines, among them one customer with 5,000 quotation lines, 5,000 contract lines
// and 1,000 shipments. Measures opening the editor (beside its statements replayed through the
// C library) and then showing its three history pages (each read when it first shows), each
// history query beside the same SQL through the database's C library (SQLite, or libpq with
// --pg), and exporting a grid of
// 100,000 rows to an Excel workbook.
//
//   bench_customer [--pg] [partners] [background lines]
#include "benchdb.h"
#include "benchmodules.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/engine/schema.h"
#include "forms/linegrid.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/partners/partnerlogic.h"
#include "platform/gridoutput/gridoutput.h"
#include "data/logincontext.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

using namespace kv;
using namespace benchdata;

namespace {

// The editor and the three history queries all look up this number, and fill() gives it the first
// 500 quotations, the first 500 export contracts and the first 1,000 shipments.
const char *kCustomer = "C0000042";

// Fills an existing schema in one transaction. The customer's own documents have fixed counts and
// come first in each table, and the argument background scales only what follows them. The numbers
// are computed from the row index, so documents refer to each other without any lookup.
void fill(const QString &file, int partners, int background)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, xifeng, catrgory, salesman, depart, tel, email, state)"
                   " VALUES (?,?,?,?,?,?,?,?,?,?,?)", partners, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
        text(st, 3, "HANSE" + QByteArray::number(i));
        // Six partners in ten are customers and four are suppliers: i = 5 gives a customer, i = 6
        // a supplier.
        text(st, 4, i % 10 < 6 ? "客户" : "供应商");
        text(st, 5, "重要客户");
        text(st, 6, "国外客户");
        text(st, 7, "admin");
        text(st, 8, "总经理室");
        text(st, 9, "+49-40-1234567");
        text(st, 10, "buyer" + QByteArray::number(i) + "@example.com");
        text(st, 11, "GERMANY");
    });
    // The customer's documents: 500 quotations of 10 lines, 500 contracts of 10 lines, 1,000
    // shipments; then the background, spread over other customers.
    const int quotes = 500 + background / 20, contracts = 500 + background / 20, docs = 1000 + background / 20;
    // With the default background of 1,000,000 there are 500 + 50,000 = 50,500 quotations. The
    // first 500 belong to the measured customer, and i = 500 is the first that goes to another.
    insertRows(db, "INSERT INTO price (pricelist_id, cust_id, salesman, depart, category, wdate) VALUES (?,?,?,?,?,?)", quotes,
               [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("BJ", i));
                   text(st, 2, i < 500 ? QByteArray(kCustomer) : key("C", i % 60000));
                   text(st, 3, "admin");
                   text(st, 4, "总经理室");
                   text(st, 5, "报价");
                   text(st, 6, "2025-06-01 00:00:00");
               });
    // Ten lines per quotation: i = 4999 is item 10 of quotation 499, the last of the measured
    // customer's 5,000 lines.
    insertRows(db, "INSERT INTO pricelst (pricelist_id, item, gsitem, commodity, description, unitprice, unit, punit) VALUES (?,?,?,?,?,?,?,?)",
               quotes * 10, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("BJ", i / 10));
                   sqlite3_bind_int(st, 2, i % 10 + 1);
                   text(st, 3, key("G", i % 100000));
                   text(st, 4, "PLUSH TOY");
                   text(st, 5, "Plush toy bear 30cm, with ribbon");
                   sqlite3_bind_double(st, 6, 1.25 + i % 7);
                   text(st, 7, "PCS");
                   text(st, 8, "一");
               });
    // The first half of the rows are export contracts and the second half purchase contracts. Both
    // halves count n from 0, and purchase contract n names export contract n in wxht, so each
    // export contract has exactly one purchase contract pointing to it.
    insertRows(db, "INSERT INTO contract (cntr_id, cntr_type, cust_id, salesman, depart, sdate, wxht) VALUES (?,?,?,?,?,?,?)",
               contracts * 2, [contracts](sqlite3_stmt *st, int i) {
                   const bool purchase = i >= contracts;
                   const int n = purchase ? i - contracts : i;
                   text(st, 1, key(purchase ? "GH" : "CK", n));
                   text(st, 2, purchase ? "购货合同" : "出口合同");
                   // Suppliers are taken from partner indexes 60,000 to 89,999 and background
                   // customers from those below 60,000. With fewer than 90,000 partners some
                   // purchase contracts name a partner that has no row.
                   text(st, 3, purchase ? key("C", 60000 + n % 30000) : (n < 500 ? QByteArray(kCustomer) : key("C", n % 60000)));
                   text(st, 4, "admin");
                   text(st, 5, "总经理室");
                   text(st, 6, "2025-07-01 00:00:00");
                   text(st, 7, purchase ? key("CK", n) : QByteArray());
               });
    // Ten lines for each of the contracts * 2 contracts, export first. With 50,500 contracts, i =
    // 505,000 gives c = 50,500, the first line of purchase contract 0.
    insertRows(db, "INSERT INTO cdetails (cntr_id, gsitem, xvhao, quantity, unitprice, amount) VALUES (?,?,?,?,?,?)",
               contracts * 20, [contracts](sqlite3_stmt *st, int i) {
                   const int c = i / 10;
                   const bool purchase = c >= contracts;
                   text(st, 1, key(purchase ? "GH" : "CK", purchase ? c - contracts : c));
                   text(st, 2, key("G", i % 100000));
                   sqlite3_bind_int(st, 3, i % 10 + 1);
                   sqlite3_bind_double(st, 4, 1000);
                   sqlite3_bind_double(st, 5, purchase ? 8.0 : 12.5);
                   // Must stay quantity times price: 1000 * 8.0 = 8000 for a purchase and 1000 *
                   // 12.5 = 12500 for an export.
                   sqlite3_bind_double(st, 6, purchase ? 8000 : 12500);
               });
    insertRows(db, "INSERT INTO document (invoice_id, cust_id, cntr_id, salesman, depart, shipment, totalamt) VALUES (?,?,?,?,?,?,?)",
               docs, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("FP", i));
                   text(st, 2, i < 1000 ? QByteArray(kCustomer) : key("C", i % 60000));
                   // All shipments, the background included, refer to the measured customer's 500
                   // contracts. With 51,000 shipments each of those contracts has 102, of which
                   // two are the customer's own.
                   text(st, 3, key("CK", i % 500));
                   text(st, 4, "admin");
                   text(st, 5, "总经理室");
                   text(st, 6, "2025-08-01 00:00:00");
                   sqlite3_bind_double(st, 7, 25000);
               });
    // Lines are dealt out in turn over all shipments, 19 or 20 each with the defaults. The fixed
    // 1,000 in docs keeps the divisor above zero even when background is 0.
    insertRows(db, "INSERT INTO details (invoice_id, gsitem, quantity, unitprice, amount) VALUES (?,?,?,?,?)", background,
               [docs](sqlite3_stmt *st, int i) {
                   text(st, 1, key("FP", i % docs));
                   text(st, 2, key("G", i % 100000));
                   sqlite3_bind_double(st, 3, 100);
                   sqlite3_bind_double(st, 4, 2.5);
                   sqlite3_bind_double(st, 5, 250);
               });
    // Every second shipment gets one row: i = 3 belongs to shipment 6, and the last index stays
    // below docs.
    insertRows(db, "INSERT INTO sfmx (invoice_id, descriptio, amount) VALUES (?,?,?)", docs / 2, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("FP", i * 2));
        text(st, 2, "结汇款");
        sqlite3_bind_double(st, 3, 20000);
    });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    const int partners = countArg(argc, argv, 1, 100000);
    const int background = countArg(argc, argv, 2, 1000000);
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, partners, background); }))
        return 1;
    const QString &file = generated.file;
    QElapsedTimer t;
    printf("data: %d partners, %d background shipping lines, generated in %.0f ms\n", partners, background, generated.fillMs);

    database.wantTwin(); // the floor of the editor's open: its statements replayed
    auto db = database.open(file);
    BenchModules modules;
    if (!db || !modules.open(*db))
        return 1;
    // fill() inserts no person, so this row has to be there from the creation of the database.
    // Signing in comes before the editor is opened.
    Dataset persons(*db);
    persons.setSql(QStringLiteral("select * from person where person_id='001'"));
    persons.open();
    applySignIn(persons);

    const QString id = QString::fromLatin1(kCustomer);
    // Keeps the SQL together with its parameters, so the dataset and the C library run the same
    // text with the same values.
    struct H { const char *name; BoundQuery q; };
    const H histories[] = {
        {"quotation history", partners::customerQuotationHistory(id, QStringLiteral("全部"))},
        {"contract history", partners::customerContractHistory(id, QStringLiteral("全部"))},
        {"shipment history", partners::customerShipmentHistory(id, QStringLiteral("全部"))},
    };
    printf("\n%-20s %8s %12s %12s\n", "history", "rows", "dataset ms", database.server() ? "libpq ms" : "sqlite3 ms");
    for (const H &h : histories) {
        Dataset d(*db);
        d.setQuery(h.q);
        t.restart();
        d.open();
        // The count is taken before the clock is read, so any reading of rows it causes belongs to
        // the dataset's time.
        const int rows = d.recordCount();
        const double dsMs = ms(t);
        int floorRows = 0;
        printf("%-20s %8d %12.1f %12.1f\n", h.name, rows, dsMs, database.floor(h.q.sql, h.q.params, -1, &floorRows));
    }

    // Three rounds, each with a new editor. The first is labelled because it also pays for
    // whatever is set up only once.
    for (int run = 0; run < 3; ++run) {
        partners::TfrmCustomerEdit *ed = nullptr;
        double floor = 0;
        int statements = 0;
        const double took = database.measure(*db, [&] {
            ed = partners::TfrmCustomerEdit::open(nullptr, id, partners::TfrmCustomerEdit::Mode::View);
            // Handles the events queued by opening, such as layout and painting, while the clock
            // still runs.
            QApplication::processEvents();
        }, &floor, &statements);
        // A floor of zero prints as 0.00x instead of dividing by zero.
        printf("\nopen the editor (its histories are read when their pages show): %.1f ms%s   floor %.1f ms (%d statements)   %.2fx\n",
               took, run ? "" : " (first)", floor, statements, floor > 0 ? took / floor : 0.0);
        if (ed) {
            t.restart();
            // These are the tab indexes of the history pages. Events are processed after each
            // switch, so a page is really shown before the next one replaces it.
            for (int page : {3, 4, 5}) {
                ed->pages()->setCurrentIndex(page);
                QApplication::processEvents();
            }
            printf("show the three history pages: %.1f ms\n", ms(t));
            ed->closeWithoutSaving();
            // Outside a running event loop processEvents() does not deliver deferred deletions.
            // Sending them here keeps an editor released through deleteLater() from living on into
            // the next round.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Export of a 100,000-row grid: the partner list with ten columns.
    Dataset list(*db);
    list.setSql(QStringLiteral("select cust_id, customer, brief, fenlei, xifeng, catrgory, salesman, depart, tel, email from customer"));
    list.open();
    // Reads all rows before the clock starts, so the export time below does not include fetching
    // them.
    list.fetchAll();
    forms::LineGrid grid;
    QList<forms::LineColumn> columns;
    for (const QString &f : list.fieldNames())
        columns << forms::LineColumn{.field = f, .caption = f};
    grid.setColumns(&list, columns);
    // The time covers both steps, taking the contents from the view and writing the workbook.
    t.restart();
    const gridout::GridOutput out = gridout::fromView(grid.view(), QStringLiteral("客户"));
    const QString xlsx = generated.dir.filePath(QStringLiteral("grid.xlsx"));
    QString error;
    // An error goes to stderr, and the timing line is printed all the same.
    if (!gridout::exportXlsx(out, xlsx, &error))
        fprintf(stderr, "%s\n", qPrintable(error));
    const double exportMs = ms(t);
    // Milliseconds are turned into seconds for the rate: 100,000 rows in 2,000 ms are 50,000
    // rows/s.
    printf("\nexport a grid of %d rows × %d columns to .xlsx: %.0f ms (%.0f rows/s)\n", out.rowCount(),
           int(out.columns.size()), exportMs, out.rowCount() / (exportMs / 1000.0));
    return 0;
}
