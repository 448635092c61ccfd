// Warehouse slips and the export-invoice picker on generated data of realistic size: 200,000
// shipping documents with a million lines (one invoice of 2,000 lines, every line bought under
// a purchase contract of its own export contract), 100,000 purchase contracts with 500,000
// lines, 100,000 slips with 500,000 lines plus one slip of 1,000 lines, and 100,000 payment
// applications. Measured, each beside the same SQL through the database's C library: the slip
// editor opened on the 1,000-line slip (first and again), its save after 100 changed lines,
// the invoice picker's first screen ("全部发票") and the lines of the 2,000-line invoice, and the
// slip's print data laid out and written as PDF with the memory it takes.
//
//   bench_warehouse [--pg] [documents] [big slip lines]
#include "benchreport.h"
#include "benchstart.h"

#include "app/install.h"
#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "linesources/invoicesource.h"
#include "lists/printentry.h"
#include "shipping/warehouse/warehouseedit.h"
#include "shipping/warehouse/warehouseprint.h"

#include <QApplication>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

// Both big keys contain an apostrophe, so opening, saving, picking and printing all have to bind
// or escape it correctly.
const char *kBigSlip = "CD'BIG";
const char *kBigInvoice = "INV'BIG";
constexpr int kLinesEach = 5;
constexpr int kBigInvoiceLines = 2000;

// Wraps after 1,095 days, so row numbers can be passed as they are: day 1095 is 2024-01-01 again
// and the last date is 2026-12-30.
QByteArray day(int i) { return QDate(2024, 1, 1).addDays(i % 1095).toString(Qt::ISODate).toLatin1() + " 10:00:00"; }

// Document i: five lines of export contract EC(i / 2), bought under PC(i / 2) of F(i % 500).
// The big invoice: 2,000 lines, line k bought under PC(k) (its line k % 5 + 1).
void fillDocuments(sqlite3 *db, int documents)
{
    // One row more than asked for: the last index, i == documents, becomes the big invoice, whose
    // lines are inserted separately below.
    insertRows(db, "INSERT INTO document (invoice_id, cntr_id, cust_id, salesman, depart, invoicedate, shipment, zt)"
                   " VALUES (?,?,?,'admin','总经理室',?,?,'未审核')",
               documents + 1, [documents](sqlite3_stmt *st, int i) {
                   text(st, 1, i == documents ? QByteArray(kBigInvoice) : key("INV", i));
                   text(st, 2, key("EC", i / 2));
                   text(st, 3, key("C", i % 20000));
                   text(st, 4, day(i));
                   text(st, 5, day(i + 20));
               });
    const char *lineSql = "INSERT INTO details (invoice_id, item, gsitem, quantity, unit, amount, order_id, supplier_id, ps_id,"
                          " description_c) VALUES (?,?,?,?,'PCS',?,?,?,?,'全棉男式衬衫')";
    insertRows(db, lineSql, documents * kLinesEach, [](sqlite3_stmt *st, int n) {
        const int i = n / kLinesEach, line = n % kLinesEach + 1;
        text(st, 1, key("INV", i));
        sqlite3_bind_int(st, 2, line);
        text(st, 3, "G" + QByteArray::number(line));
        sqlite3_bind_double(st, 4, 100 + n % 50);
        sqlite3_bind_double(st, 5, 1000 + n % 500);
        text(st, 6, key("EC", i / 2));
        // Evaluated from the left as (i / 2) % 500, the same supplier that fillContracts() gives
        // contract i / 2.
        text(st, 7, key("F", i / 2 % 500));
        text(st, 8, key("PC", i / 2));
    });
    // Each line has its own purchase contract: the last, k = 1999, names G5, F 499 and PC 1999.
    // That contract exists only if at least 2,000 contracts are made, so a run needs 4,000
    // documents or more for every line to find its own.
    insertRows(db, lineSql, kBigInvoiceLines, [](sqlite3_stmt *st, int k) {
        text(st, 1, kBigInvoice);
        sqlite3_bind_int(st, 2, k + 1);
        text(st, 3, "G" + QByteArray::number(k % kLinesEach + 1));
        sqlite3_bind_double(st, 4, 100);
        sqlite3_bind_double(st, 5, 1000);
        text(st, 6, key("EC", k));
        text(st, 7, key("F", k % 500));
        text(st, 8, key("PC", k));
    });
}

void fillContracts(sqlite3 *db, int contracts)
{
    // wxht holds the export contract's key, which ties PC k to EC k just as the document lines do.
    insertRows(db, "INSERT INTO contract (cntr_id, cntr_type, cust_id, wxht, sdate, salesman, depart)"
                   " VALUES (?,'购货合同',?,?,?,'admin','总经理室')",
               contracts, [](sqlite3_stmt *st, int k) {
                   text(st, 1, key("PC", k));
                   text(st, 2, key("F", k % 500));
                   text(st, 3, key("EC", k));
                   text(st, 4, day(k));
               });
    // The amount is the fixed quantity of 500 times the price: n = 10 gives 8 + 10 % 7 = 11, and
    // so 5,500.
    insertRows(db, "INSERT INTO cdetails (cntr_id, item, gsitem, quantity, unit, unitprice, amount) VALUES (?,?,?,500,'PCS',?,?)",
               contracts * kLinesEach, [](sqlite3_stmt *st, int n) {
                   text(st, 1, key("PC", n / kLinesEach));
                   sqlite3_bind_int(st, 2, n % kLinesEach + 1);
                   text(st, 3, "G" + QByteArray::number(n % kLinesEach + 1));
                   sqlite3_bind_double(st, 4, 8 + n % 7);
                   sqlite3_bind_double(st, 5, 500 * (8 + n % 7));
               });
}

void fillSlips(sqlite3 *db, int slips, int bigLines)
{
    const char *slipSql = "INSERT INTO warehouse (bianhao, categroy, cust_id, cntr_id, company_id, wdate, place, salesman, depart,"
                          " commodity) VALUES (?,?,?,?,'01',?,'宁波北仑港区三号仓库','admin','总经理室','全棉男式衬衫')";
    // Two slips in three are 进仓单. The big slip is bound with i = 0, which makes it an 出仓单 of F 0
    // and PC 0, dated 2024-01-01.
    auto slip = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, i % 3 ? "进仓单" : "出仓单");
        text(st, 3, key("F", i % 500));
        text(st, 4, key("PC", i));
        text(st, 5, day(i));
    };
    insertRows(db, slipSql, slips, [&](sqlite3_stmt *st, int i) { slip(st, key("CD", i), i); });
    insertRows(db, slipSql, 1, [&](sqlite3_stmt *st, int) { slip(st, kBigSlip, 0); });
    const char *lineSql = "INSERT INTO whdetails (bianhao, gsitem, commodity, description, quantity, unit, unitprice, amount,"
                          " addtaxrate, taxrate) VALUES (?,?,'全棉男式衬衫','长袖 M 码',?,'件',23.4,?,13,9)";
    // The amount repeats the quantity's formula: n = 3 gives 53 pieces at 23.4, or 1,240.2. The
    // price is a literal in lineSql and again in this product, so both have to change together.
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int n) {
        text(st, 1, no);
        text(st, 2, key("G", n % 100000));
        sqlite3_bind_double(st, 3, 50 + n % 50);
        sqlite3_bind_double(st, 4, 23.4 * (50 + n % 50));
    };
    insertRows(db, lineSql, slips * kLinesEach, [&](sqlite3_stmt *st, int n) { line(st, key("CD", n / kLinesEach), n); });
    insertRows(db, lineSql, bigLines, [&](sqlite3_stmt *st, int n) { line(st, kBigSlip, n); });
    insertRows(db, "INSERT INTO paymentapply (bianhao, wdate, cust_id, amount, remark, salesman, depart, zt)"
                   " VALUES (?,?,?,?,'支付货款','admin','总经理室','未审批')",
               slips, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("YK", i));
                   text(st, 2, day(i));
                   text(st, 3, key("F", i % 500));
                   sqlite3_bind_double(st, 4, 10000 + i % 9000);
               });
}

// Contracts are half the documents because two documents share one. With 200,000 documents the
// highest contract used is 199999 / 2 = 99999, the last one made. An even document count keeps it
// so; with 5 documents the last would name contract 2, while only 0 and 1 exist.
void fill(const QString &file, int documents, int bigLines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    fillDocuments(db, documents);
    fillContracts(db, documents / 2);
    fillSlips(db, documents / 2, bigLines);
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    installKinds();
    const int documents = start.count(1, 200000);
    const int bigLines = start.count(2, 1000);
    if (!start.generate([&](const QString &file) { fill(file, documents, bigLines); }))
        return 1;
    printf("data: %d documents of %d lines and one of %d, %d purchase contracts, %d slips of %d lines and one of %d,"
           " %d payment applications; generated in %.0f ms\n",
           documents, kLinesEach, kBigInvoiceLines, documents / 2, documents / 2, kLinesEach, bigLines, documents / 2,
           start.generated.fillMs);
    BenchModules m;
    if (!start.modules(m))
        return 1;

    // Opens the slip twice, run 0 being printed as "first". The editor handed back is the one
    // edited and saved below, and a null pointer ends the program. 16 is the module code also used
    // for the print request.
    auto *ed = bench::openEditorRuns<shipping::TfrmWarehouse>(
        database, m.db, 16, QString::fromUtf8(kBigSlip), 2,
        [](int run, shipping::TfrmWarehouse *opened, double took, double floor, int statements) {
            printStep(qPrintable(QStringLiteral("open the slip (%1 lines), %2")
                                     .arg(opened->lines()->recordCount())
                                     .arg(QLatin1String(run ? "again" : "first"))),
                      took, floor, statements);
        });
    if (!ed)
        return 1;

    // 100 lines changed, then one save (lines and the slip's total in one transaction).
    Dataset *lines = ed->lines();
    // The step spreads the edits over the whole slip: 1,000 lines give rows 0, 10 and so on to
    // 990. A slip of 40 lines has a quotient of 0, so max() makes the step 1 and the loop ends
    // after 40 rows. post() completes a row's edit before the cursor moves on.
    for (int k = 0; k < 100 && k < lines->recordCount(); ++k) {
        lines->moveTo(k * std::max(1, lines->recordCount() / 100));
        lines->setValue(QStringLiteral("quantity"), 77 + k);
        lines->post();
    }
    bool saved = false;
    double floor = 0;
    int statements = 0;
    // Only the save is timed; the edits above were made outside the measurement.
    double took = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
    printStep(saved ? "100 lines changed and saved" : "save FAILED", took, floor, statements);

    // The invoice picker: its first screen over every invoice, then the big invoice's lines.
    linesources::InvoiceListRequest list;
    list.period = linesources::ListPeriod::All;
    list.today = QDate::currentDate();
    list.viewScope = ScopeAll;
    bench::listFirstScreen(database, m.db, "first screen of 我的外销发票 (全部发票)", linesources::invoiceListQuery(m.db.kind(), list));
    int invoiceLines = 0;
    took = database.measure(m.db, [&] {
        DbError err;
        const auto read = linesources::readInvoiceLines(m.db, QString::fromUtf8(kBigInvoice), &err);
        // -1 marks a failed read, as distinct from an invoice without lines. Neither equals
        // kBigInvoiceLines, so both lead to exit code 1.
        invoiceLines = read ? int(read->rows.size()) : -1;
    }, &floor, &statements);
    printStep(qPrintable(QStringLiteral("the lines of a %1-line invoice").arg(invoiceLines)), took, floor, statements);

    // The slip printed: its print data, then laid out and written as PDF.
    lists::PrintRequest request;
    request.moduleCode = 16;
    request.key = QString::fromUtf8(kBigSlip);
    request.companyId = QStringLiteral("01");
    request.priceRight = true;
    lists::ReportLinks links;
    // Taken before the print data is built and passed on to layOutPdf(), so the memory it reports
    // can cover the data as well as the layout.
    const double before = bench::residentMiB();
    bench::resetPeakMemory();
    took = database.measure(m.db, [&] {
        QString error;
        if (!shipping::PrintWareHouse(m.db, request, &links, &error))
            fprintf(stderr, "print data FAILED: %s\n", qPrintable(error));
    }, &floor, &statements);
    printStep("the print data of the slip", took, floor, statements);
    const bool ok = bench::layOutPdf(QStringLiteral(KORVALIS_TEMPLATE_DIR "/report/warehouse2.xml"), links, before);
    // Success needs the save, the PDF and all 2,000 invoice lines, so a script can notice a run
    // whose timings came from incomplete work.
    return saved && ok && invoiceLines == kBigInvoiceLines ? 0 : 1;
}
