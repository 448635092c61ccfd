// The factory order on generated data of realistic size: 200,000 contracts of 5 lines (a
// million contract lines) with 500,000 assortment rows, and one order of 500 lines, each line
// with its requirements (five 600 × 400 pictures), two plans, a size row and ten assortment
// rows. Measures opening the order (first and again), opening a line's requirements and its
// assortments (every side row of the order read once, then one line and one plan shown), saving
// after edits of a line and of its requirements, the print data of the order (with the memory
// it takes), the order laid out on Order.xml and written as PDF (time and peak memory) and
// deleting it. Every step prints its floor beside it: the statements it ran, run again through
// the database's own library with each text prepared once, on a twin of the database that
// follows it step by step.
//
//   bench_orders [--pg] [contracts] [lines of the big order] [warm opens]
#include "benchdb.h"
#include "benchpdffloor.h"
#include "benchmodules.h"
#include "benchstart.h"

#include "contracts/order/linesides.h"
#include "contracts/order/orderdetails.h"
#include "contracts/order/orderedit.h"
#include "contracts/order/orderprint.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"

#include "platform/report/reportengine.h"
#include "platform/report/reportrender.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>

using namespace kv;
using namespace benchdata;

namespace {

const char *kBig = "OD'BIG";

void printStep(const char *step, double took, double floor, int statements)
{
    printf("  %-50s %9.1f ms   floor %8.1f ms (%d statements)   %.2fx\n", step, took, floor, statements,
           floor > 0 ? took / floor : 0.0);
}

// A 600 × 400 photograph-like picture as JPEG (quality 90), as the picture layer stores one.
QByteArray picture(int seed)
{
    QImage image(600, 400, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 600, 400);
    g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 180, 230));
    g.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 120, 90));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint((i * 53 + seed) % 600, (i * 31 + seed) % 400), 20 + i % 30, 10 + i % 20);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

void fill(const QString &file, int contracts, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char *headerSql = "INSERT INTO contract (cntr_id, cntr_type, cust_id, salesman, depart, zt, curency, prcsize, sdate)"
                            " VALUES (?,?,?,?,?,?,?,?,?)";
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int i) {
        text(st, 1, no);
        text(st, 2, i % 4 ? "出口合同" : "我的订单");
        text(st, 3, key("F", i % 5000));
        text(st, 4, "admin");
        text(st, 5, "总经理室");
        text(st, 6, "未审批");
        text(st, 7, "RMB");
        sqlite3_bind_int(st, 8, 2);
        text(st, 9, "2025-06-01 00:00:00");
    };
    insertRows(db, headerSql, contracts, [&header](sqlite3_stmt *st, int i) { header(st, key("HT", i), i); });
    insertRows(db, headerSql, 1, [&header](sqlite3_stmt *st, int) { header(st, kBig, 0); });
    const char *lineSql = "INSERT INTO cdetails (cntr_id, item, gsitem, description_c, description, quantity, unit, unitprice, amount,"
                          " qtyctn, grsctn, netctn, length, width, height) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    auto line = [](sqlite3_stmt *st, const QByteArray &no, int item, int i) {
        text(st, 1, no);
        sqlite3_bind_int(st, 2, item);
        text(st, 3, key("G", i % 100000));
        text(st, 4, "男式全棉衬衫，长袖，标准领");
        text(st, 5, "MEN'S 100% COTTON SHIRT, LONG SLEEVES");
        sqlite3_bind_double(st, 6, 1200);
        text(st, 7, "PCS");
        sqlite3_bind_double(st, 8, 12.5 + i % 7);
        sqlite3_bind_double(st, 9, 1200 * (12.5 + i % 7));
        sqlite3_bind_double(st, 10, 24);
        sqlite3_bind_double(st, 11, 12.5);
        sqlite3_bind_double(st, 12, 11);
        sqlite3_bind_double(st, 13, 60);
        sqlite3_bind_double(st, 14, 40);
        sqlite3_bind_double(st, 15, 45);
    };
    insertRows(db, lineSql, contracts * 5, [&line](sqlite3_stmt *st, int i) { line(st, key("HT", i / 5), i % 5 + 1, i); });
    insertRows(db, lineSql, lines, [&line](sqlite3_stmt *st, int i) { line(st, kBig, i + 1, i); });
    // The big order's lines have the last ids.
    const qint64 firstBig = qint64(contracts) * 5 + 1;
    const char *assortSql = "INSERT INTO assort (id, invoice_id, gsitem, category, astname, item, colorno, S1, S2, S3, S4, S5, S6,"
                            " xishu, qty1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    static const char *const colours[] = {"RED", "NAVY", "WHITE", "BLACK", "KHAKI"};
    auto assort = [](sqlite3_stmt *st, qint64 id, const QByteArray &no, const QByteArray &category, const QByteArray &plan, int item) {
        sqlite3_bind_int64(st, 1, id);
        text(st, 2, no);
        text(st, 3, key("G", int(id % 100000)));
        text(st, 4, category);
        text(st, 5, plan);
        sqlite3_bind_int(st, 6, item);
        text(st, 7, colours[item % 5]);
        for (int s = 0; s < 6; ++s)
            sqlite3_bind_int(st, 8 + s, 2 + (item + s) % 4);
        sqlite3_bind_int(st, 14, 1);
        sqlite3_bind_int(st, 15, 600);
    };
    // Other documents' assortments; the big order's: per line two plans of five rows each,
    // then a size row and the requirements.
    insertAssortments(db, assortSql, assort, kBig, firstBig, lines);
    insertRows(db, "INSERT INTO size1 (line_id, cntr_id, gsitem, sizename1, sizename2, S1, S2, S3, s13, s14, s15) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
               lines, [firstBig](sqlite3_stmt *st, int i) {
                   sqlite3_bind_int64(st, 1, firstBig + i);
                   text(st, 2, kBig);
                   text(st, 3, key("G", i % 100000));
                   text(st, 4, "公制");
                   text(st, 5, "英制");
                   for (int s = 0; s < 3; ++s) {
                       text(st, 6 + s, QByteArray::number(36 + 2 * s));
                       text(st, 9 + s, QByteArray::number(14 + s));
                   }
               });
    std::vector<QByteArray> pictures;
    for (int p = 0; p < 5; ++p)
        pictures.push_back(picture(p));
    insertRows(db, "INSERT INTO orderdetails (id, cntr_id, gsitem, category, quantity, description, material, require, shipmark,"
                   " photo, 图片二, 图片三, 图片四, 图片五) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               lines, [&](sqlite3_stmt *st, int i) {
                   sqlite3_bind_int64(st, 1, firstBig + i);
                   text(st, 2, kBig);
                   text(st, 3, key("G", i % 100000));
                   text(st, 4, "订单");
                   sqlite3_bind_double(st, 5, 1200);
                   text(st, 6, "男式全棉衬衫");
                   text(st, 7, "100% COTTON POPLIN 40S×40S");
                   text(st, 8, "双针缝制，领口加衬，每件独立包装");
                   text(st, 9, "ABC / NEW YORK / C/NO.1-UP");
                   for (int p = 0; p < 5; ++p)
                       sqlite3_bind_blob(st, 10 + p, pictures[size_t(p)].constData(), int(pictures[size_t(p)].size()), SQLITE_STATIC);
               });
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int contracts = start.count(1, 200000);
    const int lines = start.count(2, 500);
    const int warmOpens = std::max(1, start.count(3, 1));
    if (!start.generate([&](const QString &file) { fill(file, contracts, lines); }))
        return 1;
    printf("data: %d contracts of 5 lines, 500,000 assortment rows and an order of %d lines with their side rows,"
           " generated in %.0f ms\n", contracts, lines, start.generated.fillMs);

    BenchModules m;
    if (!start.modules(m))
        return 1;

    double took = 0, floor = 0;
    int statements = 0;
    // Opened, closed and opened again: the opens after the first are warm.
    auto *ed = bench::openEditorRuns<contracts::TfrmOurorderEdit>(
        database, m.db, 10, QString::fromUtf8(kBig), 1 + warmOpens,
        [](int run, contracts::TfrmOurorderEdit *opened, double openTook, double openFloor, int openStatements) {
            printStep(qPrintable(QStringLiteral("open the order (%1 lines), %2")
                                     .arg(opened->lineGrid()->dataset()->recordCount())
                                     .arg(QLatin1String(run ? "again" : "first"))),
                      openTook, openFloor, openStatements);
        });
    if (!ed)
        return 1;
    Dataset *orderLines = ed->lineGrid()->dataset();

    // A line in the middle: its requirements (the order's side rows read once), then a plan's
    // assortments.
    orderLines->moveTo(lines / 2);
    const contracts::LineRef line = contracts::LineRef::of(*orderLines, ed->number());
    contracts::LineSideRows *sides = ed->sideRows();
    took = database.measure(m.db, [&] {
        DbError err;
        if (!sides->load(ed->number(), &err))
            fprintf(stderr, "load FAILED: %s\n", qPrintable(err.message));
        contracts::TfrmOrderDetails details(sides, line, false, ed);
        details.prepare();
        QApplication::processEvents();
    }, &floor, &statements);
    printStep("open a line's requirements (pictures shown)", took, floor, statements);
    took = database.measure(m.db, [&] {
        contracts::TfrmOrderDetails details(sides, contracts::LineRef::of(*orderLines, ed->number()), false, ed);
        details.prepare();
        QApplication::processEvents();
    }, &floor, &statements);
    printStep("open the requirements again (rows held)", took, floor, statements);
    took = database.measure(m.db, [&] { sides->showPlan(line.id, QStringLiteral("ASSORTMENT B")); }, &floor, &statements);
    printStep(qPrintable(QStringLiteral("show a plan's assortments (%1 rows)").arg(sides->assortments()->recordCount())), took, floor,
           statements);
    const QString selectRequirements = QStringLiteral("select * from orderdetails where category='订单' and id=:id");
    const QString selectAssortments = QStringLiteral("select * from assort where category='订单' and id=:id and astname=:a order by item");
    int read = 0;
    const double oneLine = database.floor(selectRequirements, {{QStringLiteral("id"), line.id}}, -1, &read);
    printf("  %-50s %9.1f ms (%d rows)\n", "C library: one line's requirements, one select", oneLine, read);
    const double onePlan = database.floor(selectAssortments, {{QStringLiteral("id"), line.id}, {QStringLiteral("a"), QStringLiteral("ASSORTMENT B")}},
                                          -1, &read);
    printf("  %-50s %9.1f ms (%d rows)\n", "C library: one plan's assortments, one select", onePlan, read);

    // Edits of the line, its requirements and a plan, then one save.
    sides->showLine(line.id);
    sides->requirements()->setValue(QStringLiteral("material"), QStringLiteral("100% COTTON TWILL"));
    sides->requirements()->post();
    sides->plans()->setValue(QStringLiteral("quantity"), 700);
    sides->plans()->post();
    orderLines->setValue(QStringLiteral("quantity"), 1300);
    orderLines->post();
    bool saved = false;
    took = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
    printStep(saved ? "save (header, lines, side rows, queued writes)" : "save FAILED", took, floor, statements);

    // The print data, then the report laid out and written as PDF from it; the memory each
    // adds at its peak over what the process held before it.
    lists::PrintRequest request;
    request.moduleCode = 10;
    request.key = ed->number();
    lists::ReportLinks links;
    double before = bench::residentMiB();
    bench::resetPeakMemory();
    took = database.measure(m.db, [&] {
        QString error;
        if (!contracts::fillOrderReport(m.db, request, &links, &error))
            fprintf(stderr, "print data FAILED: %s\n", qPrintable(error));
    }, &floor, &statements);
    printStep("the print data of the order", took, floor, statements);
    printf("  %-50s %9.1f MiB peak, %.1f MiB held\n", "  memory of the print data", bench::peakMemoryMiB() - before,
           bench::residentMiB() - before);
    {
        report::ReportEngine engine;
        QString error;
        bool ok = engine.loadTemplate(QStringLiteral(KORVALIS_TEMPLATE_DIR "/report/Order.xml"), &error);
        for (const auto &[link, rows] : links)
            engine.bind(link, rows);
        QTemporaryDir out;
        report::PreparedReport pages;
        before = bench::residentMiB();
        bench::resetPeakMemory();
        QElapsedTimer t;
        t.start();
        ok = ok && engine.prepare(&pages, &error);
        const double layoutMs = ms(t);
        const double layoutPeak = bench::peakMemoryMiB() - before;
        t.restart();
        ok = ok && report::writePdf(pages, out.filePath(QStringLiteral("order.pdf")), &error);
        const double pdfMs = ms(t);
        printf("  %-50s %9.1f ms, PDF %.1f ms   peak memory %.1f MiB (layout %.1f MiB)%s\n",
               qPrintable(QStringLiteral("layout (%1 pages)").arg(pages.pageCount())), layoutMs, pdfMs, bench::peakMemoryMiB() - before,
               layoutPeak, ok ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));
        bench::printOutput("laid out and written to PDF", layoutMs + pdfMs,
                           bench::pdfFloorMs(pages, out.filePath(QStringLiteral("order-floor.pdf"))));
    }
    links.clear();

    took = database.measure(m.db, [&] {
        ed->deleteOrder();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }, &floor, &statements);
    printStep("delete the order with every side row", took, floor, statements);
    return 0;
}
