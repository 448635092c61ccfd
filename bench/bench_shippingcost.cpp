// The shipping document's purchase records and its save with the line figures and the cost
// transfer, on generated data of realistic size: 333,333 documents of 3 lines (a million
// document lines), 30,000 purchase contracts of 10 lines (300,000 purchase lines) and one
// document of 3,000 lines whose lines come from one purchase contract (one line in fifty from
// another factory, without a purchase line). Measures the purchase page (the editor's query
// with its figures and sums) against the same join through the database's C library, and one
// SaveData that sets every line's figures and transfers the purchase sums into the cost row.
//
//   bench_shippingcost [--pg] [documents] [lines of the big document]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/documentfigures.h"

#include <QApplication>

using namespace kv;
using namespace benchdata;

namespace {

// The generated rows form two groups: a large ordinary stock that gives the tables their size, and
// one big document tied to its own purchase and export contracts through these three keys. The
// editor is opened on the big document, its purchase figures are computed and shown, and the same
// join is run without the editor as a lower bound. One line is then changed and the document saved
// twice, first with work to do and then with none. The steps share one open editor and build on
// each other, so their order matters.
const char *kBig = "INV'COST";
const char *kExport = "EC-BIG";
const char *kPurchase = "PC-BIG";
// Together these give the 300,000 purchase lines; fill takes the big contract's lines out of that
// total.
constexpr int kContracts = 30000;
constexpr int kContractLines = 10;

// The order, supplier, contract and xvhao values written here must agree between the document
// lines and the contract lines, because they are what relates the big document to its purchase.
void fill(const QString &file, int documents, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // The last three columns are constants in the statement, so the binder below sets only the 14
    // placeholders.
    const char *headerSql = "INSERT INTO document (invoice_id, cust_id, salesman, depart, zt, curency, prcsize, paixv, metric,"
                            " invoiceDate, cntr_id, process, freight, premium, makecost, cmethod, commission)"
                            " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,1,'按百分比',3)";
    // Shared by the ordinary documents and the big one, which differ only in the number and the
    // index passed in.
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, key("C", i % 20000));
        text(st, 3, "admin");
        text(st, 4, "总经理室");
        text(st, 5, "未审核");
        text(st, 6, "USD");
        sqlite3_bind_int(st, 7, 2);
        text(st, 8, "序号");
        text(st, 9, "公制");
        text(st, 10, "2025-06-01 00:00:00");
        text(st, 11, key("EC", i));
        text(st, 12, "BG2025");
        sqlite3_bind_double(st, 13, 1200);
        sqlite3_bind_double(st, 14, 85);
    };
    insertRows(db, headerSql, documents, [&header](sqlite3_stmt *st, int i) { header(st, key("INV", i), i); });
    // The number contains an apostrophe, so a statement that pasted it in unescaped would fail.
    // Index 42 gives the customer that the export contract below spells out as C0000042.
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kBig, 42); });
    const char *lineSql = "INSERT INTO details (invoice_id, item, gsitem, quantity, unit, unitprice, amount, 报关数量, 报关金额,"
                          " packnum, gross, net, punit, order_id, supplier_id, ps_id, xvhao, taxinvcode, taxinvoice, addtaxrate, taxrate)"
                          " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,17,13)";
    // The amount repeats the price expression so that it stays quantity times price: i = 3 gives a
    // price of 1.25 + 3 = 4.25 and an amount of 5,100. The two tax rates are constants in the
    // statement.
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i, const QByteArray &order, const QByteArray &supplier,
                   const QByteArray &contract, int xvhao) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, key("G", i % 100000));
        sqlite3_bind_double(st, 4, 1200);
        text(st, 5, "PCS");
        sqlite3_bind_double(st, 6, 1.25 + i % 7);
        sqlite3_bind_double(st, 7, 1200 * (1.25 + i % 7));
        sqlite3_bind_double(st, 8, 1200);
        sqlite3_bind_double(st, 9, 1320);
        sqlite3_bind_double(st, 10, 50);
        sqlite3_bind_double(st, 11, 625);
        sqlite3_bind_double(st, 12, 550);
        text(st, 13, "一");
        text(st, 14, order);
        text(st, 15, supplier);
        text(st, 16, contract);
        sqlite3_bind_int(st, 17, xvhao);
        text(st, 18, "3300");
        text(st, 19, QByteArray::number(i % 9000 + 1000));
    };
    // Three consecutive rows make a document and thirty share a purchase contract. Row 7 is item 2
    // of document 2 under contract 0. The xvhao values start at 100,000, out of the way of the big
    // document's, which start at 1.
    insertRows(db, lineSql, documents * 3, [&line](sqlite3_stmt *st, int i) {
        line(st, key("INV", i / 3), i % 3 + 1, i, key("EC", i / 3), key("F", i % 500), key("PC", i / 30), 100000 + i);
    });
    // The big document: its lines come from the big purchase contract, one in fifty from
    // another factory (no purchase line).
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) {
        // Only the supplier changes on every fiftieth line; contract and xvhao stay the same. With
        // 3,000 lines that makes 60 lines of F-OTHER and 2,940 of F-BIG, the factory of the
        // purchase contract below.
        line(st, kBig, i + 1, i, kExport, i % 50 == 49 ? QByteArray("F-OTHER") : QByteArray("F-BIG"), kPurchase, i + 1);
    });
    const char *contractSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, wxht, curency) VALUES (?,?,?,?,'CNY')";
    insertRows(db, contractSql, kContracts, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("PC", i));
        text(st, 2, "购货合同");
        text(st, 3, key("F", i % 500));
        text(st, 4, key("EC", i * 10));
    });
    // Repeats the supplier and the order of the big document's lines, which ties the three
    // together.
    insertRows(db, contractSql, 1, [](sqlite3_stmt *st, int) {
        text(st, 1, kPurchase);
        text(st, 2, "购货合同");
        text(st, 3, "F-BIG");
        text(st, 4, kExport);
    });
    insertRows(db, contractSql, 1, [](sqlite3_stmt *st, int) {
        text(st, 1, kExport);
        text(st, 2, "出口合同");
        text(st, 3, "C0000042");
        text(st, 4, "");
    });
    const char *cdetailSql = "INSERT INTO cdetails (cntr_id, item, gsitem, quantity, unitprice, djrmb, punit, xvhao, yjcgdj)"
                             " VALUES (?,?,?,1200,?,?,'一',?,?)";
    // The big contract's lines are subtracted to keep the purchase lines at 300,000. With 3,000 of
    // them, 297,000 rows fill the first 29,700 contracts with ten lines each, and the last 300
    // contracts have none. The big document must therefore not exceed 300,000 lines.
    insertRows(db, cdetailSql, kContracts * kContractLines - lines, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("PC", i / kContractLines));
        sqlite3_bind_int(st, 2, i % kContractLines + 1);
        text(st, 3, key("G", i % 100000));
        sqlite3_bind_double(st, 4, 8.5);
        sqlite3_bind_double(st, 5, 8.5);
        sqlite3_bind_int(st, 6, 100000 + i);
        sqlite3_bind_null(st, 7);
    });
    // The big purchase contract's lines and the export contract's lines with the expected price.
    for (const char *contract : {kPurchase, kExport})
        insertRows(db, cdetailSql, lines, [contract](sqlite3_stmt *st, int i) {
            text(st, 1, contract);
            sqlite3_bind_int(st, 2, i + 1);
            text(st, 3, key("G", i % 100000));
            sqlite3_bind_double(st, 4, 8.5);
            sqlite3_bind_double(st, 5, 8.5);
            // The same number as on the matching document line: row i = 9 has xvhao 10 in both
            // tables. Changing one side alone would break the pairing.
            sqlite3_bind_int(st, 6, i + 1);
            // The ordinary purchase lines leave this column null.
            sqlite3_bind_double(st, 7, 8.2);
        });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int documents = start.count(1, 333333);
    const int lines = start.count(2, 3000);
    if (!start.generate([&](const QString &file) { fill(file, documents, lines); }))
        return 1;
    QElapsedTimer t;
    printf("data: %d documents of 3 lines, one of %d lines, %d purchase lines; generated in %.0f ms\n", documents, lines,
           kContracts * kContractLines + lines, start.generated.fillMs);

    // Its connection, m.db, is the one on which both saves are measured.
    BenchModules m;
    if (!start.modules(m, {Right::caigou, Right::xiaoshou, Right::showjhamt}))
        return 1;

    lists::RecordRequest r;
    r.moduleCode = 18;
    r.key = QString::fromUtf8(kBig);
    t.restart();
    auto *ed = shipping::TfrmDocument1::open(r);
    // Work that the editor has queued, such as painting, is thereby counted in the opening time.
    QApplication::processEvents();
    const double openMs = ms(t);
    if (!ed) {
        fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    printf("open the editor on %d lines (with the purchase records):      %.1f ms\n", ed->lineGrid()->dataset()->recordCount(), openMs);

    // From here the time covers computing the figures, adding them up, switching to the page and
    // painting it.
    t.restart();
    ed->CalculatePurchaseQty();
    const shipping::PurchaseSums sums = shipping::sumPurchaseRecords(*ed->purchaseRecords());
    ed->pages()->setCurrentIndex(3);
    QApplication::processEvents();
    const double pageMs = ms(t);
    int read = 0;
    // The document number is passed as a parameter, which also takes care of its apostrophe. The
    // row count comes back in read and is printed beside the editor's own record count.
    const double floorMs = database.floor(shipping::purchaseRecordsSql(QStringLiteral("序号"), database.server()),
                                          {{QStringLiteral("invoice"), QString::fromUtf8(kBig)}}, -1, &read);
    printf("purchase page (%d records, %d unmatched, figures and sums): %.1f ms; the join, C library: %.1f ms (%d rows)\n",
           sums.records, sums.unmatched, pageMs, floorMs, read);

    // Doubles the quantity of one line, from 1,200 to 2,400, to give the first save a real change.
    // The edit is posted before the measurement starts, so only the save is timed. The row must
    // exist, so the big document needs more than ten lines.
    Dataset *details = ed->lineGrid()->dataset();
    details->moveTo(10);
    details->setValue(QStringLiteral("quantity"), 2400);
    details->post();
    // Both measurements overwrite these three variables, so each result has to be printed before
    // the next one starts.
    double floor = 0;
    int statements = 0;
    bool saved = false;
    const double saveMs = database.measure(m.db, [&] { saved = ed->SaveData(); }, &floor, &statements);
    printf("SaveData with every line's figures and SaveToCost (%d statements): %.1f ms%s; replayed: %.1f ms\n", statements, saveMs,
           saved ? "" : " FAILED", floor);
    // A second save with nothing changed: the figures are already stored.
    const double againMs = database.measure(m.db, [&] { saved = ed->SaveData(); }, &floor, &statements);
    printf("SaveData again, nothing changed (%d statements):              %.1f ms%s; replayed: %.1f ms\n", statements, againMs,
           saved ? "" : " FAILED", floor);
    ed->closeWithoutSaving();
    return 0;
}
