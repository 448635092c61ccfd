// Shipping-document printing on generated data of realistic size: 200,000 documents of 5
// lines (a million document lines) and one document of 3,000 lines with an assortment row per
// line. Measures PrintCalculate (every report link of the document: one read of the lines,
// the groupings in C++) for each invoice summary (`fphz`), packing list (`zxdhz`) and customs
// summary (`hzfs`) against its floor: the statements the step ran, run again through the
// database's C library. Beside it, for comparison only, the same grouping as one SQL query
// (not the step's own SQL: the step groups in C++, so that both databases give the same
// rows). Then the invoice, the detailed packing list and the customs declaration prepared
// and written to PDF.
//
//   bench_shipprint [--pg] [documents] [lines of the big document]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchpdffloor.h"

#include "data/session.h"
#include "lists/printentry.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"
#include "printing/shipprint.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace kv;
using namespace benchdata;

namespace {

const char *kBig = "INV'BIG";

void fill(const QString &file, int documents, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char *headerSql = "INSERT INTO document (invoice_id, cust_id, company_id, salesman, depart, zt, curency, metric,"
                            " invoiceDate, cntr_id, commission, cchoice, cmethod, package, paixv) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, key("C", i % 20000));
        text(st, 3, "01");
        text(st, 4, "admin");
        text(st, 5, "总经理室");
        text(st, 6, "未审核");
        text(st, 7, "USD");
        text(st, 8, "公制");
        text(st, 9, "2025-06-01 00:00:00");
        text(st, 10, key("EC", i));
        sqlite3_bind_double(st, 11, 3);
        text(st, 12, "佣金");
        text(st, 13, "按百分比");
        text(st, 14, "CTNS");
        text(st, 15, "公司货号");
    };
    insertRows(db, headerSql, documents, [&header](sqlite3_stmt *st, int i) { header(st, key("INV", i), i); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kBig, 42); });
    const char *lineSql = "INSERT INTO details (invoice_id, item, gsitem, commodity, description, quantity, unit, unitprice, amount,"
                          " 报关金额, packnum, grsctn, netctn, gross, net, meas, order_id, 分单号, 客户订单, supplier_id, hscode, color)"
                          " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, const QByteArray &no, double item, int i) {
        text(st, 1, no);
        sqlite3_bind_double(st, 2, item);
        text(st, 3, key("G", i % 400));
        text(st, 4, i % 5 ? "PLUSH TOY" : "DOLL");
        text(st, 5, "Plush toy bear 30cm, with ribbon and a long description of its packing " + QByteArray::number(i % 60));
        sqlite3_bind_double(st, 6, 1200);
        text(st, 7, "PCS");
        sqlite3_bind_double(st, 8, 1.25 + i % 7);
        sqlite3_bind_double(st, 9, 1200 * (1.25 + i % 7));
        sqlite3_bind_double(st, 10, 1320);
        sqlite3_bind_double(st, 11, 50);
        sqlite3_bind_double(st, 12, 12.5);
        sqlite3_bind_double(st, 13, 11);
        sqlite3_bind_double(st, 14, 625);
        sqlite3_bind_double(st, 15, 550);
        sqlite3_bind_double(st, 16, 5.4);
        text(st, 17, key("EC", i % 12));
        text(st, 18, QByteArray::number(i % 3));
        text(st, 19, key("PO", i % 30));
        text(st, 20, key("S", i % 25));
        text(st, 21, i % 2 ? "9503009000" : "9502100000");
        text(st, 22, i % 4 ? "RED" : "BLUE");
    };
    insertRows(db, lineSql, documents * 5, [&line](sqlite3_stmt *st, int i) { line(st, key("INV", i / 5), i % 5 + 1, i); });
    // The big document: whole lines with two sub-lines each third line.
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) { line(st, kBig, i / 3 + 1 + (i % 3) / 10.0, i); });
    sqlite3_exec(db, "INSERT INTO assort (id, invoice_id, gsitem, colorno, category, S1, S2, S3, xishu, packnum, qtyctn, item)"
                     " SELECT id, invoice_id, gsitem, 'RED', '发票', 4, 6, 2, 2, 50, 24, item FROM details WHERE invoice_id='INV''BIG'",
                 nullptr, nullptr, nullptr);
    finish(db);
}

// The grouping of a mode as one SQL query, for the floor: sums and averages per group.
QString floorSql(const QString &keys)
{
    return QStringLiteral("select %1, min(item), sum(quantity), sum(amount), sum(packnum), sum(gross), sum(net), sum(meas),"
                          " avg(unitprice), avg(grsctn), max(description), max(color), max(hscode)"
                          " from details where invoice_id=:key group by %1 order by min(gsitem), min(item)").arg(keys);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    const int documents = countArg(argc, argv, 1, 200000);
    const int lines = countArg(argc, argv, 2, 3000);
    database.wantTwin();
    GeneratedDatabase generated;
    if (!generated.make([&](const QString &file) { fill(file, documents, lines); }))
        return 1;
    printf("data: %d documents of 5 lines and one of %d lines with assortments, generated in %.0f ms\n", documents, lines,
           generated.fillMs);
    auto db = database.open(generated.file);
    if (!db)
        return 1;

    lists::PrintRequest r;
    r.moduleCode = 18;
    r.key = QString::fromUtf8(kBig);
    r.cg = r.xs = QStringLiteral("1");
    const QVariantMap key{{QStringLiteral("key"), r.key}};
    const QString wholeLine = database.server() ? QStringLiteral("floor(item)") : QStringLiteral("cast(item as integer)");
    const QList<QPair<QString, QString>> modes{
        {QStringLiteral("不汇总"), QString()},
        {QStringLiteral("公司货号与英文品名描述与出口合同"), QStringLiteral("upper(gsitem), trim(description), upper(order_id)")},
        {QStringLiteral("英文品名描述"), QStringLiteral("trim(description)")},
        {QStringLiteral("英文商品名称"), QStringLiteral("commodity")},
        {QStringLiteral("序号整数"), wholeLine},
        {QStringLiteral("分单号与序号整数"), wholeLine + QStringLiteral(", 分单号")}};
    // The customs summary (`hzfs`) in each of its eight modes.
    const QList<QPair<QString, QString>> customsModes{
        {QStringLiteral("序号整数"), wholeLine},
        {QStringLiteral("分单号"), QStringLiteral("分单号")},
        {QStringLiteral("分单号与序号整数"), wholeLine + QStringLiteral(", 分单号")},
        {QStringLiteral("HS编码"), QStringLiteral("upper(hscode)")},
        {QStringLiteral("英文商品名称"), QStringLiteral("commodity")},
        {QStringLiteral("英文商品名称与HS编码"), QStringLiteral("commodity, upper(hscode)")},
        {QStringLiteral("英文报关品名"), QStringLiteral("英文报关品名")},
        {QStringLiteral("中文报关品名"), QStringLiteral("description_c")}};
    QElapsedTimer t;
    printing::ShipPrintData data;
    printf("PrintCalculate: took, its floor (the step's own statements through the C library) and the ratio;\n"
           "  then the same grouping as one SQL query (a comparison, not the step's SQL: the step groups in C++)\n");
    for (const char *field : {"fphz", "zxdhz", "hzfs"}) {
        for (const auto &[mode, keys] : QString::fromLatin1(field) == QStringLiteral("hzfs") ? customsModes : modes) {
            lists::PrintRequest m = r;
            m.settings.insert(QString::fromLatin1(field), mode);
            QString error;
            bool ok = false;
            // A print prepares fresh data (the print hub makes it anew each time).
            data = printing::ShipPrintData();
            double floor = 0;
            int statements = 0;
            const double took = database.measure(*db, [&] { ok = printing::PrintCalculate(*db, m, &data, &error); }, &floor, &statements);
            int read = 0;
            const QString sql = keys.isEmpty() ? QStringLiteral("select * from details where invoice_id=:key order by gsitem, item")
                                               : floorSql(keys);
            const double grouped = database.floor(sql, key, -1, &read);
            printf("PrintCalculate %-5s %-34s %8.1f ms   floor %6.1f ms (%d statements) %5.2fx   grouping in SQL %d rows %.1f ms%s\n",
                   field, qPrintable(mode), took, floor, statements, floor > 0 ? took / floor : 0.0, read, grouped,
                   ok ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));
        }
    }

    // The invoice and the detailed packing list, prepared and written to PDF.
    QTemporaryDir out;
    for (const char *file : {"invoice", "packing2_zh", "custom1"}) {
        QString error;
        t.restart();
        lists::PrintRequest m = r;
        m.settings.insert(QStringLiteral("fphz"), QStringLiteral("不汇总"));
        // The customs declaration by line: one summary row per whole line.
        m.settings.insert(QStringLiteral("hzfs"), QStringLiteral("序号整数"));
        bool ok = printing::PrintCalculate(*db, m, &data, &error);
        const double dataMs = ms(t);
        report::ReportEngine engine;
        ok = ok && engine.loadTemplate(QStringLiteral(KORVALIS_TEMPLATE_DIR "/report/%1.xml").arg(QString::fromLatin1(file)), &error);
        data.bind(engine);
        report::PreparedReport pages;
        t.restart();
        ok = ok && engine.prepare(&pages, &error);
        const double prepareMs = ms(t);
        t.restart();
        ok = ok && report::writePdf(pages, out.filePath(QString::fromLatin1(file) + QStringLiteral(".pdf")), &error);
        const double pdfMs = ms(t);
        printf("%-12s data %.1f ms, %d pages prepared in %.1f ms, PDF written in %.1f ms%s\n", file, dataMs, pages.pageCount(),
               prepareMs, pdfMs, ok ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));
        const double floor = bench::pdfFloorMs(pages, out.filePath(QString::fromLatin1(file) + QStringLiteral("-floor.pdf")));
        bench::printOutput("prepared and written to PDF", prepareMs + pdfMs, floor);
    }
    return 0;
}
