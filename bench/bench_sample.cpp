// The sample editor on generated data of realistic size: 200,000 samples of 5 lines (a million
// sample lines) with 50,000 making sheets, and one sample of 300 lines whose 300 sheets carry
// five photo-like pictures each (the other sheets are text: five pictures on every sheet would
// make a database of tens of gigabytes). Measured: the editor opened on the 300-line sample
// (first and again), a line edited and saved, and its "寄样通知" prepared and written to PDF
// with the memory it takes; each beside the same SQL through the database's C library.
//
//   bench_sample [--pg] [samples] [big sample lines]
#include "benchpictures.h"
#include "benchreport.h"
#include "benchstart.h"

#include "app/install.h"
#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "lists/printentry.h"
#include "quotations/sample/sampleedit.h"
#include "quotations/sample/sampleprint.h"

#include <QApplication>

using namespace kv;
using namespace benchdata;
using bench::printStep;

namespace {

const char *kBig = "YP'BIG";
constexpr int kLinesEach = 5;
constexpr int kSheets = 50000;

void fill(const QString &file, int samples, int bigLines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, email, fenlei) VALUES (?,?,?,?,?)", 1000, [](sqlite3_stmt *st, int i) {
        text(st, 1, key("C", i));
        text(st, 2, "Trading partner " + QByteArray::number(i));
        text(st, 3, key("C", i));
        text(st, 4, "buyer@example.com");
        text(st, 5, i < 900 ? "客户" : "供应商");
    });
    const char *sampleSql = "INSERT INTO sample (bianhao, cust_id, supplier_id, salesman, depart, wdate, zt, commodity, address)"
                            " VALUES (?,?,?,?,?,?,?,?,?)";
    auto sample = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, key("C", i % 900));
        text(st, 3, key("C", 900 + i % 100));
        text(st, 4, "业务员" + QByteArray::number(i % 20 + 1));
        text(st, 5, "业务一部");
        text(st, 6, QDate(2024, 1, 1).addDays(i % 1095).toString(Qt::ISODate).toLatin1() + " 10:00:00");
        text(st, 7, "未审批");
        text(st, 8, "PLUSH TOYS");
        text(st, 9, "No. 88 Harbour Road, Hamburg, Germany");
    };
    insertRows(db, sampleSql, samples, [&](sqlite3_stmt *st, int i) { sample(st, key("YP", i), i); });
    insertRows(db, sampleSql, 1, [&](sqlite3_stmt *st, int) { sample(st, kBig, 0); });
    const char *lineSql = "INSERT INTO sampledetails (bianhao, gsitem, description, quantity, unit, unitprice, amount, commodity,"
                          " description_c, category) VALUES (?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, key("G", i % 100000));
        text(st, 3, "Plush toy bear 30cm, with ribbon and a long description of its packing");
        sqlite3_bind_double(st, 4, 2);
        text(st, 5, "PCS");
        sqlite3_bind_double(st, 6, 3.5);
        sqlite3_bind_double(st, 7, 7);
        text(st, 8, "PLUSH TOY");
        text(st, 9, "毛绒玩具");
        text(st, 10, "开发");
    };
    insertRows(db, lineSql, samples * kLinesEach, [&](sqlite3_stmt *st, int i) { line(st, key("YP", i / kLinesEach), i); });
    insertRows(db, lineSql, bigLines, [&](sqlite3_stmt *st, int i) { line(st, kBig, 500000 + i); });
    const char *sheetSql = "INSERT INTO dayang (bianhao, gsitem, brand, category, remark, photo, 图片二, 图片三, 图片四, 图片五)"
                           " VALUES (?,?,?,?,?,?,?,?,?,?)";
    insertRows(db, sheetSql, kSheets, [&](sqlite3_stmt *st, int i) {
        text(st, 1, key("YP", i * (samples / kSheets + 1) % std::max(1, samples)));
        text(st, 2, key("G", i % 100000));
        text(st, 3, "BRAND");
        text(st, 4, "开发");
        text(st, 5, "按原样打样，颜色按色卡");
        for (int c = 6; c <= 10; ++c)
            sqlite3_bind_null(st, c);
    });
    // The big sample's sheets: five pictures of some 150 KB each.
    QList<QByteArray> photos;
    for (quint32 p = 0; p < 5; ++p)
        photos << photoJpeg(800, 600, 11 + p);
    insertRows(db, sheetSql, bigLines, [&](sqlite3_stmt *st, int i) {
        text(st, 1, kBig);
        text(st, 2, key("G", (500000 + i) % 100000));
        text(st, 3, "BRAND");
        text(st, 4, "开发");
        text(st, 5, "按原样打样，颜色按色卡");
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_blob(st, 6 + c, photos[c].constData(), int(photos[c].size()), SQLITE_STATIC);
    });
    finish(db);
    printf("pictures: five of %lld to %lld bytes on each of the big sample's sheets\n",
           qlonglong(std::min_element(photos.cbegin(), photos.cend(), [](auto &a, auto &b) { return a.size() < b.size(); })->size()),
           qlonglong(std::max_element(photos.cbegin(), photos.cend(), [](auto &a, auto &b) { return a.size() < b.size(); })->size()));
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    installKinds();
    const int samples = start.count(1, 200000);
    const int bigLines = start.count(2, 300);
    if (!start.generate([&](const QString &file) { fill(file, samples, bigLines); }))
        return 1;
    printf("data: %d samples of %d lines, %d making sheets and one sample of %d lines with its sheets; generated in %.0f ms\n", samples,
           kLinesEach, kSheets, bigLines, start.generated.fillMs);
    BenchModules m;
    if (!start.modules(m))
        return 1;

    auto *ed = bench::openEditorRuns<quotations::TfrmSample>(
        database, m.db, 40, QString::fromUtf8(kBig), 2,
        [](int run, quotations::TfrmSample *opened, double took, double floor, int statements) {
            printStep(qPrintable(QStringLiteral("open the sample (%1 lines), %2")
                                     .arg(opened->lineGrid()->dataset()->recordCount())
                                     .arg(QLatin1String(run ? "again" : "first"))),
                      took, floor, statements);
        });
    if (!ed)
        return 1;

    // A line in the middle edited, then one save.
    Dataset *lines = ed->lineGrid()->dataset();
    lines->moveTo(bigLines / 2);
    lines->setValue(QStringLiteral("quantity"), 3);
    lines->post();
    bool saved = false;
    double floor = 0;
    int statements = 0;
    double took = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
    printStep(saved ? "a line edited and saved" : "save FAILED", took, floor, statements);

    // "寄样通知": the print data (sheets with their pictures), then laid out and written as PDF.
    lists::PrintRequest request;
    request.moduleCode = 40;
    request.key = QString::fromUtf8(kBig);
    lists::ReportLinks links;
    double before = bench::residentMiB();
    bench::resetPeakMemory();
    took = database.measure(m.db, [&] {
        QString error;
        if (!quotations::fillSampleReport(m.db, request, &links, &error))
            fprintf(stderr, "print data FAILED: %s\n", qPrintable(error));
    }, &floor, &statements);
    printStep("the print data of 寄样通知", took, floor, statements);
    return bench::layOutPdf(QStringLiteral(KORVALIS_TEMPLATE_DIR "/report/mailadv.xml"), links, before) ? 0 : 1;
}
