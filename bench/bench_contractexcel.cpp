// The export contract's Excel output on generated data: a contract of 1,000 lines among a
// million contract lines, each line's item with a 600 × 400 photo in the catalogue, filled
// into the shipped SalesCfm1.xlsx (pictures fitted into 230 × 100): seconds, rows per second
// and the workbook's size, beside its floor (benchxlsxfloor.h): the statements the output ran,
// replayed through the database's C library on a twin of the database, plus libxlsxwriter
// alone writing every cell of the sheet the output wrote (the header, the company, the
// product rows, the template's own texts; each cell with a format) and its pictures as placed
// (fitted already). Fitting the photos into their box (decoded smaller by libjpeg, written as
// JPEG) is work libxlsxwriter does not do: a second floor adds it, timed on as many photos.
// Neither floor reads the template, keeps its other parts (styles, merged cells, column
// widths, page setup, the sheets not filled) or moves its rows below the block: the work of
// filling a template that libxlsxwriter, which only writes new workbooks, has no counterpart
// for.
//
//   bench_contractexcel [--pg] [other contracts of 2 lines] [lines of the contract]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"
#include "benchpictures.h"
#include "benchxlsxfloor.h"

#include "contracts/export/contractexcel.h"
#include "platform/excel/excelini.h"
#include "printing/printhub.h"

#include <QFileInfo>

using namespace kv;
using namespace benchdata;

namespace {

const char *kNumber = "SC-EXCEL";

void fill(const QString &file, int contracts, int lines, const QByteArray &jpeg)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, contactor, tel, fax, address) VALUES (?,?,?,?,?,?,?,?)", 1,
               [](sqlite3_stmt *st, int) {
                   text(st, 1, "C0001");
                   text(st, 2, "Hanse Import Export GmbH");
                   text(st, 3, "HANSE");
                   text(st, 4, "客户");
                   text(st, 5, "Mr. Meyer");
                   text(st, 6, "+49 40 123456");
                   text(st, 7, "+49 40 123457");
                   text(st, 8, "Hafenstrasse 1, Hamburg");
               });
    const char *headerSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, company_id, salesman, zt, curency, paixv, metric, payment,"
                            " terms, loadport, destport, shipment, amount, sdate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto header = [](sqlite3_stmt *st, const QByteArray &no) {
        text(st, 1, no);
        text(st, 2, "出口合同");
        text(st, 3, "C0001");
        text(st, 4, "01");
        text(st, 5, "admin");
        text(st, 6, "未审批");
        text(st, 7, "USD");
        text(st, 8, "序号");
        text(st, 9, "公制");
        text(st, 10, "T/T 30% DEPOSIT, BALANCE AGAINST B/L COPY");
        text(st, 11, "FOB NINGBO");
        text(st, 12, "NINGBO");
        text(st, 13, "HAMBURG");
        text(st, 14, "45 DAYS AFTER DEPOSIT");
        sqlite3_bind_double(st, 15, 125000);
        text(st, 16, "2026-05-01 00:00:00");
    };
    insertRows(db, headerSql, contracts, [&header](sqlite3_stmt *st, int i) { header(st, key("EC", i)); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kNumber); });
    const char *lineSql = "INSERT INTO cdetails (cntr_id, item, gsitem, khitem, commodity, description, quantity, unit, unitprice, amount,"
                          " qtyctn, packnum, grsctn, netctn, length, width, height, package, color, hscode)"
                          " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, key("G", i % 100000));
        text(st, 4, key("K", i % 100000));
        text(st, 5, "PLUSH TOY");
        text(st, 6, "Plush toy bear 30cm, with ribbon and a long description of its packing");
        sqlite3_bind_double(st, 7, 1200);
        text(st, 8, "PCS");
        sqlite3_bind_double(st, 9, 1.25 + i % 7);
        sqlite3_bind_double(st, 10, 1200 * (1.25 + i % 7));
        sqlite3_bind_double(st, 11, 24);
        sqlite3_bind_double(st, 12, 50);
        sqlite3_bind_double(st, 13, 12.5);
        sqlite3_bind_double(st, 14, 11);
        sqlite3_bind_double(st, 15, 60);
        sqlite3_bind_double(st, 16, 40);
        sqlite3_bind_double(st, 17, 45);
        text(st, 18, "1PC/POLYBAG, 24PCS/CTN");
        text(st, 19, "BROWN");
        text(st, 20, "9503002100");
    };
    insertRows(db, lineSql, contracts * 2, [&line, lines](sqlite3_stmt *st, int i) { line(st, key("EC", i / 2), i % 2 + 1, i + lines); });
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) { line(st, kNumber, i + 1, i); });
    // The catalogue's picture of each item of the contract.
    insertRows(db, "INSERT INTO photo (bianhao, photo) VALUES (?,?)", lines, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("G", i).toLower()); // the look-up ignores letter case
        sqlite3_bind_blob(st, 2, jpeg.constData(), int(jpeg.size()), SQLITE_STATIC);
    });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QCoreApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int contracts = start.count(1, 499500);
    const int lines = start.count(2, 1000);
    const QByteArray jpeg = photoJpeg();
    if (!start.generate([&](const QString &file) { fill(file, contracts, lines, jpeg); }))
        return 1;
    printf("data: a contract of %d lines among %d contract lines, each item with a 600 x 400 photo of %lld bytes, generated in %.0f ms\n",
           lines, contracts * 2 + lines, qlonglong(jpeg.size()), start.generated.fillMs);
    auto opened = database.open(start.generated.file);
    if (!opened)
        return 1;
    PrintHub hub(*opened);
    const QString folder = QString::fromUtf8(KORVALIS_TEMPLATE_DIR) + QStringLiteral("/ExcelTemplate");
    for (int run = 0; run < 3; ++run) {
        contracts::ContractExcelRequest r;
        r.number = QString::fromUtf8(kNumber);
        r.companyId = QStringLiteral("01");
        r.metric = QStringLiteral("公制");
        r.tmpl = {folder + QStringLiteral("/SalesCfm1.xlsx"), QStringLiteral("出口合同1"), false};
        r.iniPath = folder + QStringLiteral("/excel.ini");
        r.target = start.generated.dir.filePath(QStringLiteral("contract.xlsx"));
        r.prices = true;
        quotations::ExcelExportResult res;
        double sqlFloor = 0;
        const double s = database.measure(*opened, [&] { res = contracts::exportContractToExcel(hub, r); }, &sqlFloor) / 1000;
        if (!res.ok) {
            fprintf(stderr, "%s\n", qPrintable(res.error));
            return 1;
        }
        printf("SalesCfm1.xlsx with %d lines and %d pictures: %.2f s, %.0f rows/s, workbook %.1f MB\n", res.rows, res.pictures, s,
               res.rows / s, double(QFileInfo(r.target).size()) / (1024 * 1024));
        bench::printWrittenFloor("SalesCfm1.xlsx", r.target, s * 1000, sqlFloor, res.pictures, jpeg,
                                 excel::pictureBox(r.iniPath, r.tmpl.section), start.generated.dir.filePath(QStringLiteral("floor.xlsx")));
    }
    return 0;
}
