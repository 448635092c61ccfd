// The quotation's report through the print hub on generated data: 200,000 quotations of 5
// lines and one of 1,000 lines with a JPEG picture each. Measures the report data of the big
// quotation (PrintPriceList), its layout for each of the four templates, and the PDF.
//
//   bench_quotationprint [--pg] [quotations] [lines of the big quotation]
#include "benchdb.h"
#include "benchpdffloor.h"
#include "benchmodules.h"
#include "benchpictures.h"

#include "app/install.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"
#include "printing/printhub.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace kv;
using namespace benchdata;

namespace {

// The apostrophe belongs to the key. In fill it travels as a bound value and needs no doubling,
// whereas any SQL text with this number written into it would have to double it.
const char *kBig = "BJ'BIG";

// Writes directly through SQLite's C interface, with one BEGIN ahead of all the inserts: otherwise
// every statement would be a transaction of its own and wait for the disk. Only the big quotation
// gets pictures; the others are there to give the tables their size.
void fill(const QString &file, int quotations, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO company (company_id, name_c, name_e) VALUES (?,?,?)", 1, [](sqlite3_stmt *st, int) {
        text(st, 1, "01");
        text(st, 2, "科瓦利斯贸易有限公司");
        text(st, 3, "KORVALIS TRADING CO., LTD.");
    });
    insertRows(db, "INSERT INTO customer (cust_id, customer, email) VALUES (?,?,?)", 1000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
        text(st, 3, "buyer@example.com");
    });
    const char *headerSql = "INSERT INTO price (pricelist_id, cust_id, company_id, category, paixv, metric, curency)"
                            " VALUES (?,?,?,?,?,?,?)";
    // Shared by the many small quotations and the big one, so that their headers differ only in
    // number and customer.
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int customer) {
        text(st, 1, no);
        text(st, 2, key("C", customer));
        text(st, 3, "01");
        text(st, 4, "报价");
        text(st, 5, "序号");
        text(st, 6, "公制");
        text(st, 7, "USD");
    };
    // The remainder keeps the customer within the 1,000 inserted above: quotation 2345 belongs to
    // customer 345, and none refers to a customer that does not exist.
    insertRows(db, headerSql, quotations, [&header](sqlite3_stmt *st, int i) { header(st, key("BJ", i), i % 1000); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kBig, 42); });
    const char *lineSql = "INSERT INTO pricelst (pricelist_id, item, gsitem, description, quantity, unitprice, amount, unit,"
                          " qtyctn, inner, grsctn, netctn, length, width, height) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Here item is the position within the quotation, while i is the running row that varies goods
    // and price. The price cycles from 1.25 to 7.25 and the amount follows it: i = 3 gives 4.25
    // and 1200 × 4.25 = 5100.
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, key("G", i % 100000));
        text(st, 4, "Plush toy bear 30cm 毛绒玩具熊, with ribbon and a long description of its packing");
        sqlite3_bind_double(st, 5, 1200);
        sqlite3_bind_double(st, 6, 1.25 + i % 7);
        sqlite3_bind_double(st, 7, 1200 * (1.25 + i % 7));
        text(st, 8, "PCS");
        sqlite3_bind_double(st, 9, 24);
        sqlite3_bind_double(st, 10, 6);
        sqlite3_bind_double(st, 11, 12.5);
        sqlite3_bind_double(st, 12, 11);
        sqlite3_bind_double(st, 13, 60);
        sqlite3_bind_double(st, 14, 40);
        sqlite3_bind_double(st, 15, 45);
    };
    // Five consecutive rows share a quotation: row 12 becomes item 3 of quotation 2, since 12 / 5
    // = 2 and 12 % 5 + 1 = 3. The key is built as for the headers, so each line has its header.
    insertRows(db, lineSql, quotations * 5, [&line](sqlite3_stmt *st, int i) { line(st, key("BJ", i / 5), i % 5 + 1, i); });
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) { line(st, kBig, i + 1, i); });
    // Encoded once and bound to every photo row. SQLITE_STATIC makes SQLite use these bytes
    // without copying them, so the array must stay alive and unchanged until the inserts are done.
    const QByteArray picture = photoJpeg(400, 300);
    insertRows(db, "INSERT INTO pricephoto (pricelist_id, gsitem, photo) VALUES (?,?,?)", lines, [&](sqlite3_stmt *st, int i) {
        text(st, 1, kBig);
        // The same expression as in the line lambda, so line i of the big quotation finds its
        // picture under its own goods number. Change one and the other must follow.
        text(st, 2, key("G", i % 100000));
        sqlite3_bind_blob(st, 3, picture.constData(), int(picture.size()), SQLITE_STATIC);
    });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    const int quotations = countArg(argc, argv, 1, 200000);
    const int lines = countArg(argc, argv, 2, 1000);
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, quotations, lines); }))
        return 1;
    printf("data: %d quotations of 5 lines and one of %d lines with pictures, generated in %.0f ms\n", quotations, lines,
           generated.fillMs);
    auto opened = database.open(generated.file);
    if (!opened)
        return 1;
    installKinds();
    PrintHub hub(*opened);
    lists::PrintRequest r{.moduleCode = 2, .key = QString::fromUtf8(kBig), .companyId = QStringLiteral("01")};
    r.cg = r.xs = r.aPrice = QStringLiteral("1");
    // Receives both PDFs of each layout and is deleted with its contents when main ends.
    QTemporaryDir dir;
    // The templates of the source tree: its templates/ folder stands for the installation.
    qputenv("KORVALIS_HOME", KORVALIS_TEMPLATE_DIR);
    QElapsedTimer t;
    // The four layouts run one after another on the same hub and connection, so only layout 0 is
    // timed on a hub that has printed nothing yet.
    for (int layout = 0; layout < 4; ++layout) {
        r.layout = layout;
        lists::TemplateChoice choice;
        QString error;
        t.restart();
        // Has to come first: it fills choice, whose file is loaded below and which bindReport
        // needs too.
        if (!hub.PrintPriceList(r, &choice, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // Taken before the engine exists. Loading the template and binding the data fall between
        // two timings and count in neither.
        const double dataMs = ms(t);
        report::ReportEngine engine;
        if (!engine.loadTemplate(choice.file, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        hub.bindReport(engine, r, choice);
        report::PreparedReport pages;
        t.restart();
        const bool laid = engine.prepare(&pages, &error);
        const double layoutMs = ms(t);
        t.restart();
        // A failed layout skips the PDF through the short circuit, leaving its reason in error.
        // The result line is still printed, marked FAILED, and the next layout follows.
        const bool pdf = laid && report::writePdf(pages, dir.filePath(QStringLiteral("q%1.pdf").arg(layout)), &error);
        const double pdfMs = ms(t);
        printf("\n%s on %d lines: report data %.1f ms, layout %.1f ms (%d pages), PDF %.1f ms%s\n",
               qPrintable(QFileInfo(choice.file).fileName()), hub.adoReportPricelst->recordCount(), dataMs, layoutMs,
               int(pages.pages.size()), pdfMs, pdf ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));
        // The floor draws the pages already laid out, so it is set against layout plus PDF; the
        // time for the report data stays out of the comparison.
        bench::printOutput("laid out and written to PDF", layoutMs + pdfMs,
                           bench::pdfFloorMs(pages, dir.filePath(QStringLiteral("q%1-floor.pdf").arg(layout))));
    }
    return 0;
}
