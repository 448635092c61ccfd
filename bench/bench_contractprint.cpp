// The contract's report through the print hub on generated data of realistic size: 200,000
// export contracts of 5 lines (a million contract lines, half of them with a delivery row),
// 500,000 assortment rows of other documents, 2,000 catalogue pictures, and one contract of 500
// lines with 2,000 delivery rows and 200 lines with requirements, two plans, a size row and ten
// assortment rows each. Measures the report data of the big contract (PrintContract) against
// its floor, the same statements run again through the database's own library on a twin of
// the database, then the layout and the PDF of the sales confirmation and the requirements.
//
//   bench_contractprint [--pg] [contracts] [lines of the big contract]
#include "benchdb.h"
#include "benchpdffloor.h"
#include "benchmodules.h"
#include "benchstart.h"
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

// The apostrophe is part of the number, so SQL text can hold it only with the quote doubled. The
// inserts below bind it as a parameter instead.
const char *kBig = "HT'BIG";
// The rows for these lines are placed by counting up from the big contract's first line id, so
// that contract needs at least 200 lines for every one of them to meet a line.
const int kDetailed = 200; // lines of the big contract with requirements

// Fills the database in an order that matters: contract lines are inserted without an id, and the
// later tables refer to them by ids worked out from their position. A new insert into cdetails
// placed ahead of the existing ones would shift those ids and detach deliveries, sizes and
// requirements from their lines.
void fill(const QString &file, int contracts, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // Without an open transaction SQLite commits every insert by itself, which would make filling
    // millions of rows very slow.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO company (company_id, name_c, name_e, addr_e) VALUES (?,?,?,?)", 1, [](sqlite3_stmt *st, int) {
        text(st, 1, "01");
        text(st, 2, "科瓦利斯贸易有限公司");
        text(st, 3, "KORVALIS TRADING CO., LTD.");
        text(st, 4, "18 HARBOUR ROAD, NINGBO, CHINA");
    });
    // The 5,000 customers match the `i % 5000` in the contract header, so each contract finds its
    // customer.
    insertRows(db, "INSERT INTO customer (cust_id, customer, address, email) VALUES (?,?,?,?)", 5000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
        text(st, 3, "Speicherstadt 12, 20457 Hamburg, Germany");
        text(st, 4, "buyer@example.com");
    });
    const char *headerSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, company_id, salesman, depart, zt, curency, prcsize,"
                            " sdate, amount, commission, paixv, metric, payment, shipment, packing) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Binds one contract row for both header inserts; `i` only picks the customer. The big
    // contract passes 7 and so shares its customer with ordinary contracts 7, 5007 and so on.
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, "出口合同");
        text(st, 3, key("C", i % 5000));
        text(st, 4, "01");
        text(st, 5, "admin");
        text(st, 6, "总经理室");
        text(st, 7, "未审批");
        text(st, 8, "USD");
        sqlite3_bind_int(st, 9, 2);
        text(st, 10, "2025-06-01 00:00:00");
        // A fixed figure, not the sum of the contract's lines, so it cannot serve as a check on
        // their totals.
        sqlite3_bind_double(st, 11, 123456.78);
        sqlite3_bind_double(st, 12, 3);
        text(st, 13, "序号");
        text(st, 14, "公制");
        text(st, 15, "BY T/T, 30% DEPOSIT, BALANCE AGAINST COPY OF B/L");
        text(st, 16, "WITHIN 45 DAYS AFTER RECEIPT OF THE DEPOSIT");
        text(st, 17, "EXPORT CARTONS");
    };
    insertRows(db, headerSql, contracts, [&header](sqlite3_stmt *st, int i) { header(st, key("HT", i), i); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kBig, 7); });
    const char *lineSql = "INSERT INTO cdetails (cntr_id, item, gsitem, khitem, description_c, description, quantity, unit, unitprice,"
                          " amount, qtyctn, packnum, grsctn, netctn, length, width, height, color, punit, gcprice)"
                          " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Binds one line. `item` is the position within its contract, while `i` varies the goods and
    // the price. With i = 9 the remainder by 7 is 2, so the price is 14.5 and the amount 1200 ×
    // 14.5 = 17,400.
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, key("G", i % 100000));
        text(st, 4, key("K", i % 100000));
        text(st, 5, "男式全棉衬衫，长袖，标准领");
        text(st, 6, "MEN'S 100% COTTON SHIRT, LONG SLEEVES, STANDARD COLLAR");
        sqlite3_bind_double(st, 7, 1200);
        text(st, 8, "PCS");
        sqlite3_bind_double(st, 9, 12.5 + i % 7);
        sqlite3_bind_double(st, 10, 1200 * (12.5 + i % 7));
        sqlite3_bind_double(st, 11, 24);
        sqlite3_bind_double(st, 12, 50);
        sqlite3_bind_double(st, 13, 12.5);
        sqlite3_bind_double(st, 14, 11);
        sqlite3_bind_double(st, 15, 60);
        sqlite3_bind_double(st, 16, 40);
        sqlite3_bind_double(st, 17, 45);
        text(st, 18, "RED");
        text(st, 19, "一");
        sqlite3_bind_double(st, 20, 60);
    };
    // Five consecutive rows make one contract: i = 12 gives contract 2 and item 3. The delivery
    // rows below repeat this arithmetic and must change with it.
    insertRows(db, lineSql, contracts * 5, [&line](sqlite3_stmt *st, int i) { line(st, key("HT", i / 5), i % 5 + 1, i); });
    // Has to come after the ordinary lines so that the ids run on from theirs. With 200,000
    // contracts the first line here gets id 1,000,001.
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) { line(st, kBig, i + 1, i); });
    // The big contract's lines have the last ids.
    const qint64 firstBig = qint64(contracts) * 5 + 1;
    const char *deliverySql = "INSERT INTO cntrdelivery (line_id, cntr_id, gsitem, delivery, quantity, unit) VALUES (?,?,?,?,?,?)";
    // Covers every second ordinary line, those with odd ids. For i = 3 the line id is 7, which is
    // the line inserted with index 6, hence contract 6 / 5 = 1 and goods number 6.
    insertRows(db, deliverySql, contracts * 5 / 2, [](sqlite3_stmt *st, int i) {
        sqlite3_bind_int64(st, 1, qint64(i) * 2 + 1);
        text(st, 2, key("HT", i * 2 / 5));
        text(st, 3, key("G", i * 2 % 100000));
        text(st, 4, "2025-08-01 00:00:00");
        sqlite3_bind_double(st, 5, 1200);
        text(st, 6, "PCS");
    });
    // Four batches for each line of the big contract, 300 each, which add up to the line's
    // quantity of 1200.
    insertRows(db, deliverySql, lines * 4, [firstBig](sqlite3_stmt *st, int i) {
        sqlite3_bind_int64(st, 1, firstBig + i / 4);
        text(st, 2, kBig);
        text(st, 3, key("G", i / 4 % 100000));
        // The month runs from 7 to 9, a single digit, so the leading zero in the text stays right.
        // The first line's batches fall in July, August, September and July again, so two batches
        // of a line share a date.
        text(st, 4, QByteArray("2025-0") + QByteArray::number(7 + i % 3) + "-15 00:00:00");
        sqlite3_bind_double(st, 5, 300);
        text(st, 6, "PCS");
    });
    const char *assortSql = "INSERT INTO assort (id, invoice_id, gsitem, category, astname, item, colorno, S1, S2, S3, S4, S5, S6,"
                            " xishu) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Static storage lets the lambda below use the array without capturing it.
    static const char *const colours[] = {"RED", "NAVY", "WHITE", "BLACK", "KHAKI"};
    // Binds one assortment row. The helper called below supplies the ids, plans and item numbers;
    // `item` must not be negative, as it indexes the colours.
    auto assort = [](sqlite3_stmt *st, qint64 id, const QByteArray &no, const QByteArray &category, const QByteArray &plan, int item) {
        sqlite3_bind_int64(st, 1, id);
        text(st, 2, no);
        text(st, 3, key("G", int(id % 100000)));
        text(st, 4, category);
        text(st, 5, plan);
        sqlite3_bind_int(st, 6, item);
        text(st, 7, colours[item % 5]);
        // Parameters 8 to 13 are S1 to S6, each between 2 and 5. Item 3 gets 5, 2, 3, 4, 5, 2.
        for (int s = 0; s < 6; ++s)
            sqlite3_bind_int(st, 8 + s, 2 + (item + s) % 4);
        sqlite3_bind_int(st, 14, 1 + item % 2);
    };
    insertAssortments(db, assortSql, assort, kBig, firstBig, kDetailed);
    // One row for each of the first 200 lines of the big contract. Here S1 to S6 hold the size
    // names as text, 36 to 46 in steps of two, where the assortment rows hold numbers in columns
    // of the same names.
    insertRows(db, "INSERT INTO size1 (line_id, cntr_id, gsitem, sizename1, S1, S2, S3, S4, S5, S6) VALUES (?,?,?,?,?,?,?,?,?,?)", kDetailed,
               [firstBig](sqlite3_stmt *st, int i) {
                   sqlite3_bind_int64(st, 1, firstBig + i);
                   text(st, 2, kBig);
                   text(st, 3, key("G", i % 100000));
                   text(st, 4, "尺码");
                   for (int s = 0; s < 6; ++s)
                       text(st, 5 + s, QByteArray::number(36 + 2 * s));
               });
    // The `id` column takes the contract line's id, not a number of its own.
    insertRows(db, "INSERT INTO orderdetails (id, cntr_id, gsitem, category, quantity, description, material, require, shipmark)"
                   " VALUES (?,?,?,?,?,?,?,?,?)",
               kDetailed, [&](sqlite3_stmt *st, int i) {
                   sqlite3_bind_int64(st, 1, firstBig + i);
                   text(st, 2, kBig);
                   text(st, 3, key("G", i % 100000));
                   text(st, 4, "订单");
                   sqlite3_bind_double(st, 5, 1200);
                   text(st, 6, "男式全棉衬衫");
                   text(st, 7, "100% COTTON POPLIN 40S×40S");
                   text(st, 8, "双针缝制，领口加衬，每件独立包装");
                   text(st, 9, "ABC / NEW YORK / C/NO.1-UP");
               });
    // Eight pictures are made once and shared by all the catalogue rows. SQLITE_STATIC tells
    // SQLite not to copy the bytes, so this vector must stay alive and unchanged until the insert
    // is done.
    std::vector<QByteArray> pictures;
    for (int p = 0; p < 8; ++p)
        pictures.push_back(photoJpeg(320, 240, quint32(p + 1)));
    // The keys repeat the goods numbers of the lines, so each line of the big contract has a
    // picture as long as it has no more than 2,000 lines. Row 10 uses picture 2.
    insertRows(db, "INSERT INTO photo (bianhao, photo) VALUES (?,?)", 2000, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("G", i));
        const QByteArray &bytes = pictures[size_t(i % 8)];
        sqlite3_bind_blob(st, 2, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    });
    finish(db);
}

} // namespace

// Generates the data, opens it and runs both layouts in turn, timing the report data apart from
// layout and PDF. The exit code is 1 when generating, opening or filling the report data fails.
int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int contracts = start.count(1, 200000);
    const int lines = start.count(2, 500);
    if (!start.generate([&](const QString &file) { fill(file, contracts, lines); }))
        return 1;
    printf("data: %d contracts of 5 lines, 500,000 assortment rows and a contract of %d lines with %d delivery rows and"
           " %d lines with requirements, plans and assortments, generated in %.0f ms\n",
           contracts, lines, lines * 4, kDetailed, start.generated.fillMs);
    auto opened = database.open(start.generated.file);
    if (!opened)
        return 1;
    installKinds();
    // Declared after the opened database it uses, so it is destroyed before it.
    PrintHub hub(*opened);
    // The global points to a local object and is reset at the end of the run.
    printHub = &hub;
    // The templates of the source tree are the program's report folder.
    qputenv("KORVALIS_HOME", KORVALIS_TEMPLATE_DIR);

    // Both layouts share this request; only `layout` changes between passes.
    lists::PrintRequest r;
    r.moduleCode = 4;
    r.key = QString::fromUtf8(kBig);
    r.companyId = QStringLiteral("01");
    r.cg = r.xs = QStringLiteral("1");
    // The directory is deleted with its contents when main ends, so the PDFs do not outlast the
    // run.
    QTemporaryDir out;
    // The name only labels the output and the PDF files. Which template is loaded is decided by
    // fillReport, which hands it back in `choice`.
    for (const auto &[layout, name] : {std::pair{1, "salescfm1"}, std::pair{6, "orderdetails1_e"}}) {
        r.layout = layout;
        lists::TemplateChoice choice;
        QString error;
        double floor = 0;
        int statements = 0;
        bool ok = false;
        // The peak counts the whole process, so the level beforehand is subtracted: 300 MiB before
        // and a peak of 340 give 40. The peak is reset first, or the data generation or the
        // previous layout could hide this step's own.
        const double dataBefore = bench::residentMiB();
        bench::resetPeakMemory();
        const double took = database.measure(*opened, [&] { ok = hub.fillReport(r, &choice, &error); }, &floor, &statements);
        const double dataPeak = bench::peakMemoryMiB() - dataBefore;
        printf("%s\n", name);
        bench::printStep(qPrintable(QStringLiteral("report data (%1 lines, %2 delivery rows, %3 assortments)")
                                 .arg(hub.adoReportCdetails->recordCount())
                                 .arg(hub.adoReportCntrDelivery->recordCount())
                                 .arg(hub.adoReportAssortOne->recordCount())),
                  took, floor, statements);
        printf("  %-50s %9.1f MiB peak\n", "  memory of the report data", dataPeak);
        // Checked after printing, so the timing and row counts appear even when filling failed.
        if (!ok) {
            fprintf(stderr, "FAILED: %s\n", qPrintable(error));
            return 1;
        }
        report::ReportEngine engine;
        ok = engine.loadTemplate(choice.file, &error);
        hub.bindReport(engine, r, choice);
        report::PreparedReport pages;
        // A new baseline, taken with the report data already in memory, so the figure below covers
        // only what layout and PDF writing add.
        const double before = bench::residentMiB();
        bench::resetPeakMemory();
        QElapsedTimer t;
        t.start();
        // Once a step has failed, `ok &&` skips the ones after it, so `error` keeps the text of
        // the first failure and the skipped steps show times near zero.
        ok = ok && engine.prepare(&pages, &error);
        const double prepareMs = ms(t);
        // Restarted so that the PDF time does not include the layout.
        t.restart();
        ok = ok && report::writePdf(pages, out.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf")), &error);
        const double pdfMs = ms(t);
        printf("  %d pages laid out in %.1f ms, PDF written in %.1f ms, peak memory %.1f MiB over the data%s\n", pages.pageCount(),
               prepareMs, pdfMs, bench::peakMemoryMiB() - before, ok ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));
        // The floor is set against layout and PDF together. It gets a file name of its own so that
        // it does not overwrite the PDF just written.
        bench::printOutput("laid out and written to PDF", prepareMs + pdfMs,
                           bench::pdfFloorMs(pages, out.filePath(QString::fromLatin1(name) + QStringLiteral("-floor.pdf"))));
    }
    // The hub dies when main returns, and the global must not keep its address.
    printHub = nullptr;
    return 0;
}
