// The quotation's Excel output on generated data: a quotation of 1,000 lines, each with a
// 600 × 400 photo, filled into the shipped Price1.xlsx (pictures fitted into 230 × 100):
// seconds and the workbook's size; then the template's "Details" block filled with 20,000
// product rows through the filler alone (rows per second).
//
// Each beside its floor (benchxlsxfloor.h): the statements the output ran, replayed through
// the database's C library on a twin of the database, plus libxlsxwriter alone writing every
// cell of the sheet the output wrote (the header, the company, the product rows, the
// template's own texts; each cell with a format) and its pictures as placed (fitted already).
// Fitting the photos into their box (decoded smaller by libjpeg, written as JPEG) is work
// libxlsxwriter does not do: a second floor adds it, timed on as many photos. Neither floor
// reads the template, keeps its other parts (styles, merged cells, column widths, page
// setup, the sheets not filled) or moves its rows below the block: the work of filling a
// template that libxlsxwriter, which only writes new workbooks, has no counterpart for.
//
//   bench_quotationexcel [--pg] [lines] [filler rows]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"
#include "benchpictures.h"
#include "benchxlsxfloor.h"

#include "data/engine/progresssink.h"
#include "platform/excel/excelini.h"
#include "platform/excel/templatefiller.h"
#include "platform/excel/workbook.h"
#include "printing/printhub.h"
#include "quotations/quotation/quotationexcel.h"

#include <QFileInfo>

using namespace kv;
using namespace benchdata;

namespace {

const char *kNumber = "BJ-EXCEL";

void fill(const QString &file, int lines, const QByteArray &jpeg)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, contactor, tel, email) VALUES (?,?,?,?,?,?,?)", 1,
               [](sqlite3_stmt *st, int) {
                   text(st, 1, "C0001");
                   text(st, 2, "Hanse Import Export GmbH");
                   text(st, 3, "HANSE");
                   text(st, 4, "客户");
                   text(st, 5, "Mr. Meyer");
                   text(st, 6, "+49 40 123456");
                   text(st, 7, "buyer@example.com");
               });
    insertRows(db, "INSERT INTO price (pricelist_id, cust_id, company_id, salesman, category, wdate, zt, curency, prcsize, paixv,"
                   " metric, payment, terms, loadport, destport, shipment, expiry, fuye) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               1, [](sqlite3_stmt *st, int) {
                   text(st, 1, kNumber);
                   text(st, 2, "C0001");
                   text(st, 3, "01");
                   text(st, 4, "admin");
                   text(st, 5, "报价");
                   text(st, 6, "2025-06-01 00:00:00");
                   text(st, 7, "未审批");
                   text(st, 8, "USD");
                   sqlite3_bind_int(st, 9, 2);
                   text(st, 10, "序号");
                   text(st, 11, "公制");
                   text(st, 12, "T/T 30% DEPOSIT, BALANCE AGAINST B/L COPY");
                   text(st, 13, "FOB NINGBO");
                   text(st, 14, "NINGBO");
                   text(st, 15, "HAMBURG");
                   text(st, 16, "45 DAYS AFTER DEPOSIT");
                   sqlite3_bind_int(st, 17, 30);
                   text(st, 18, "Prices are valid for 30 days.");
               });
    insertRows(db, kQuotationLineSql, lines, [](sqlite3_stmt *st, int i) { bindQuotationLine(st, kNumber, i + 1, i); });
    insertRows(db, "INSERT INTO pricephoto (pricelist_id, gsitem, photo) VALUES (?,?,?)", lines, [&](sqlite3_stmt *st, int i) {
        text(st, 1, kNumber);
        text(st, 2, key("G", i).toLower()); // the look-up ignores letter case
        sqlite3_bind_blob(st, 3, jpeg.constData(), int(jpeg.size()), SQLITE_STATIC);
    });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QCoreApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int lines = start.count(1, 1000);
    const int fillerRows = start.count(2, 20000);
    const QByteArray jpeg = photoJpeg();
    if (!start.generate([&](const QString &file) { fill(file, lines, jpeg); }))
        return 1;
    printf("data: one quotation of %d lines, each with a 600 x 400 photo of %lld bytes, generated in %.0f ms\n", lines,
           qlonglong(jpeg.size()), start.generated.fillMs);
    auto opened = database.open(start.generated.file);
    if (!opened)
        return 1;
    PrintHub hub(*opened);
    const QString folder = QString::fromUtf8(KORVALIS_TEMPLATE_DIR) + QStringLiteral("/ExcelTemplate");
    const QString tpl = folder + QStringLiteral("/Price1.xlsx");

    for (int run = 0; run < 3; ++run) {
        quotations::ExcelExportRequest r;
        r.number = QString::fromUtf8(kNumber);
        r.companyId = QStringLiteral("01");
        r.paixv = QStringLiteral("序号");
        r.metric = QStringLiteral("公制");
        r.tmpl = {tpl, QStringLiteral("报价单1"), false};
        r.iniPath = folder + QStringLiteral("/excel.ini");
        r.target = start.generated.dir.filePath(QStringLiteral("quotation.xlsx"));
        r.visibility = {true, true};
        quotations::ExcelExportResult res;
        double sqlFloor = 0;
        const double s = database.measure(*opened, [&] { res = quotations::exportToExcel(hub, quotations::quotationKind(), r); },
                                          &sqlFloor) / 1000;
        if (!res.ok) {
            fprintf(stderr, "%s\n", qPrintable(res.error));
            return 1;
        }
        printf("Price1.xlsx with %d lines and %d pictures: %.2f s, workbook %.1f MB\n", res.rows, res.pictures, s,
               double(QFileInfo(r.target).size()) / (1024 * 1024));
        bench::printWrittenFloor("Price1.xlsx", r.target, s * 1000, sqlFloor, res.pictures, jpeg, excel::pictureBox(r.iniPath, r.tmpl.section),
                   start.generated.dir.filePath(QStringLiteral("floor.xlsx")));
    }

    // The filler alone: 20,000 rows into the template's Details block.
    const QStringList fields = quotations::excelProductFields();
    for (int run = 0; run < 3; ++run) {
        excel::TemplateFiller f;
        QString error;
        if (!f.open(tpl, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        f.setSheet(0);
        int n = 0;
        f.setRangeSource(QStringLiteral("Product"), QStringLiteral("Details"), fields, [&](QVariantList *row) {
            if (n == fillerRows)
                return excel::TemplateFiller::Feed::End;
            ++n;
            row->clear();
            for (const QString &field : fields)
                row->append(field == QStringLiteral("单价") || field == QStringLiteral("金额") ? QVariant(1.25 * n)
                                                                                            : QVariant(field + QString::number(n)));
            return excel::TemplateFiller::Feed::Row;
        });
        f.setPictures({}); // product markers without pictures: emptied
        const QString out = start.generated.dir.filePath(QStringLiteral("rows.xlsx"));
        QElapsedTimer t;
        t.start();
        if (!f.save(out, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        printf("filler, %d Details rows of %lld fields: %.2f s, %.0f rows/s, workbook %.1f MB\n", fillerRows,
               qlonglong(fields.size()), s, fillerRows / s, double(QFileInfo(out).size()) / (1024 * 1024));
        bench::printWrittenFloor("filler, Details rows", out, s * 1000, 0, 0, {}, {}, start.generated.dir.filePath(QStringLiteral("floor.xlsx")));
    }
    return 0;
}
