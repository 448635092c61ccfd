// The commodity editor on a catalogue of realistic size: 100,000 commodities, each with two
// quantity price tiers and two suppliers' prices, 100,000 partners (2,000 of them the
// salesman's own customers, who fill the editor's "所属客户" list). The 1,050 commodities that
// the steps pass have a photo row with five 600 × 400 pictures, the thumbnail and a technical
// standard of some 8 kB of RTF; the others have none, to keep the file small.
//
// Measured: opening the editor on the commodity page's current row (window built, record and
// its rows loaded, shown), cold (the first window of the process) and warm (closed and opened
// again), each beside its floor: the statements the open ran, run again through the
// database's own library with each text prepared once. Then "下一条记录" through 1,000 rows of
// the page, time per step (record, tiers, suppliers, five pictures decoded and painted,
// standard).
//
//   bench_commodity [--pg] [commodities (100000)]
#include "benchdb.h"
#include "benchmodules.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/database.h"
#include "masterdata/commodity/commodityedit.h"
#include "platform/picture/picture.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace kv;
using benchdata::ms;

namespace {

// A picture with the gradients and shapes of a product photo.
QImage productPhoto(int w, int h)
{
    // RGB32 holds four bytes per pixel, which is what lets the loop below write a scan line as an
    // array of QRgb.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        // Red rises from left to right and green from top to bottom, each from 0 to 254, while
        // blue repeats along the diagonal about every 85 pixels. At x = 600 of 1,200 red is 127.
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255) / w, (y * 255) / h, ((x + y) * 3) & 255);
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The factors scatter 40 ellipses without a random generator, so the picture is the same on
    // each run. Ellipse 1 has hue 37, stands at (53, 31) and measures 47 × 41.
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv((i * 37) % 360, 160, 220));
        p.drawEllipse((i * 53) % w, (i * 31) % h, 30 + (i * 17) % 200, 30 + (i * 11) % 150);
    }
    return img;
}

// An RTF standard of numbered clauses in GBK escapes, about `bytes` long.
QByteArray standardRtf(int bytes)
{
    QByteArray body = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0\\fs21 ";
    int clause = 1;
    // Whole clauses are added until the size is reached, so the result runs over by up to one
    // clause and the closing brace, and the RTF is never cut inside an escape.
    while (body.size() < bytes)
        body += "\\par " + QByteArray::number(clause++) + ". \\'b2\\'c4\\'c1\\'cf\\'d3\\'a6\\'b7\\'fb\\'ba\\'cf ASTM D4236 / EN71-3 \\'b1\\'ea\\'d7\\'bc\\'a1\\'a3";
    return body + "\\par}";
}

// Creates the database, then fills it through the SQLite library directly. Commodities numbered
// first to last, both included, get a photo row. The result tells whether the database could be
// created.
bool generate(const QString &file, int commodities, int first, int last)
{
    if (!benchdata::createDatabase(file))
        return false;
    // The pictures and the text are made once and shared by all photo rows, so encoding does not
    // slow the generation. The 1200 × 800 source has the same 3:2 ratio as the 600 × 400 box.
    const QByteArray picture = picture::fittedJpeg(productPhoto(1200, 800), QSize(600, 400));
    const QByteArray thumb = picture::thumbnailJpeg(productPhoto(1200, 800));
    const QByteArray tech = standardRtf(8000);
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // All inserts share one transaction; outside one, SQLite would commit each row by itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    using benchdata::key;
    using benchdata::text;
    benchdata::insertRows(db, "insert into customer (cust_id, customer, brief, fenlei, salesman, depart) values (?, ?, ?, ?, ?, '业务一部')",
                          commodities, [](sqlite3_stmt *st, int i) {
                              text(st, 1, key("C", i));
                              text(st, 2, "Partner " + QByteArray::number(i) + " Trading Co., Ltd.");
                              text(st, 3, "P" + QByteArray::number(i));
                              // Every tenth partner is a supplier, 10,000 of 100,000. These are
                              // the rows that the supplier dataset in main selects.
                              text(st, 4, i % 10 == 0 ? "供应商" : "客户");
                              text(st, 5, i % 50 == 0 ? QByteArray("张三") : "S" + QByteArray::number(i % 50));
                          });
    benchdata::insertRows(db,
                          "insert into commodity (bianhao, description, description_c, commodity, commodity_c, unit, packunit, "
                          "rmbprice, usdprice, rate, prcsize, curency, metric, length, width, height, grsctn, netctn, inner, "
                          "outer, qtyctn, c20, c40, c40hq, c20wt, c40wt, c40hqwt, cust_id, buyer_id, salesman, depart, wdate) "
                          "values (?, ?, ?, ?, ?, 'PCS', 'CTNS', 10.5, 1.45, 7.25, 2, 'USD', '公制', 50, 40, 30, 8.5, 7.5, 6, 4, "
                          "24, 28, 58, 68, 21, 26, 26, ?, ?, '张三', '业务一部', '2024-03-05 00:00:00')",
                          commodities, [](sqlite3_stmt *st, int i) {
                              text(st, 1, key("G", i));
                              text(st, 2, "CERAMIC MUG WITH HANDLE, 350ML, GLAZED, ITEM " + QByteArray::number(i));
                              text(st, 3, "陶瓷杯");
                              text(st, 4, "MUG");
                              text(st, 5, "陶瓷杯，350毫升，带把手");
                              // The first partner number is a multiple of ten and so a supplier,
                              // the second ends in 1 and so is a customer. Commodity 3 gets
                              // partners 30 and 151. The modulo keeps both inside the default
                              // 100,000 partners.
                              text(st, 6, key("C", (i * 10) % 100000));
                              text(st, 7, key("C", (i * 50 + 1) % 100000));
                          });
    // Rows 2k and 2k + 1 are the two tiers of commodity k: 1 to 999 pieces at 1.45 and 1,000 to
    // 100,000 at 1.35. Row 7 is thus the second tier of commodity 3.
    benchdata::insertRows(db, "insert into minqty (bianhao, qty1, qty2, unitprice) values (?, ?, ?, ?)", commodities * 2,
                          [](sqlite3_stmt *st, int i) {
                              text(st, 1, key("G", i / 2));
                              sqlite3_bind_double(st, 2, i % 2 ? 1000 : 1);
                              sqlite3_bind_double(st, 3, i % 2 ? 100000 : 999);
                              sqlite3_bind_double(st, 4, i % 2 ? 1.35 : 1.45);
                          });
    // The pairing is the same as for the tiers. The first supplier repeats the commodity's own
    // cust_id and its price of 10.5, and the second stands 20 numbers on at 9.5: commodity 3 has
    // suppliers 30 and 50.
    benchdata::insertRows(db, "insert into othersupplier (item, gsitem, supplier_id, unitprice, bz) values (?, ?, ?, ?, ?)",
                          commodities * 2, [](sqlite3_stmt *st, int i) {
                              sqlite3_bind_int(st, 1, i % 2 + 1);
                              text(st, 2, key("G", i / 2));
                              text(st, 3, key("C", ((i / 2) * 10 + (i % 2) * 20) % 100000));
                              sqlite3_bind_double(st, 4, 10.5 - i % 2);
                              sqlite3_bind_int(st, 5, i % 2 ? 0 : 1);
                          });
    benchdata::insertRows(db, "insert into photo (bianhao, photo, smallphoto, 图片二, 图片三, 图片四, 图片五, tech) values (?, ?, ?, ?, ?, ?, ?, ?)",
                          last - first + 1, [&](sqlite3_stmt *st, int i) {
                              text(st, 1, key("G", first + i));
                              // SQLITE_STATIC makes SQLite use the bytes in place instead of
                              // copying them for each row. That holds because picture, thumb and
                              // tech outlive the insertRows call.
                              sqlite3_bind_blob(st, 2, picture.constData(), int(picture.size()), SQLITE_STATIC);
                              sqlite3_bind_blob(st, 3, thumb.constData(), int(thumb.size()), SQLITE_STATIC);
                              for (int c = 4; c <= 7; ++c)
                                  sqlite3_bind_blob(st, c, picture.constData(), int(picture.size()), SQLITE_STATIC);
                              sqlite3_bind_blob(st, 8, tech.constData(), int(tech.size()), SQLITE_STATIC);
                          });
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when it is constructed.
    benchdata::offscreenUnlessSet();
    bench::Target database(argc, argv);
    QApplication app(argc, argv);
    // Line buffering shows each result as soon as it is printed, also when the output goes to a
    // file or a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int commodities = argc > 1 ? atoi(argv[1]) : 100000;
    // The walk starts in the middle and is cut so that it ends on the last row at the latest.
    // 100,000 commodities give start 50,000 and 1,000 steps; 1,000 commodities give start 500 and
    // 499 steps, ending on row 999.
    const int start = commodities / 2, steps = std::min(1000, commodities - start - 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("commodity.db"));
    printf("Commodity editor: %d commodities, %d steps\n", commodities, steps);
    QElapsedTimer t;
    t.start();
    // The photo rows reach 25 commodities beyond the walk on both sides.
    if (!generate(file, commodities, start - 25, start + steps + 25))
        return 1;
    printf("  data generated                           %8.0f ms\n", ms(t));

    database.wantTwin();
    auto db = database.open(file);
    benchdata::BenchModules modules;
    // The order of the two tests matters: db is dereferenced only once it is known to be set.
    if (!db || !modules.open(*db))
        return 1;
    TdtmdlBusiness &business = *modules.business;
    // The session is the salesman named on all generated commodities, so the records opened below
    // are the user's own.
    session().CurrentPersonId = QStringLiteral("001");
    session().CurrentUserName = QStringLiteral("张三");
    session().CurrentDepart = QStringLiteral("业务一部");
    business.dataset(QStringLiteral("adodtstSupplier"))->setSql(QStringLiteral("select * from customer where fenlei='供应商'"));
    // Opened here, outside the measured spans, so that reading the suppliers is not charged to the
    // editor.
    business.dataset(QStringLiteral("adodtstSupplier"))->open();

    // The commodity page without thumbnails, on the middle of the catalogue.
    Dataset *page = business.dataset(QStringLiteral("adodtstCommodity2"));
    // A fixed order makes start and the rows after it the same on each run. The clause is appended
    // to the dataset's own text, which therefore must not end in an order of its own.
    page->setSql(page->sql() + QStringLiteral(" order by bianhao"));
    t.restart();
    page->open();
    page->moveTo(start);
    printf("  page opened, moved to row %d           %8.1f ms\n", start, ms(t));

    commodity::TfrmCommodityEdit *editor = nullptr;
    // Used for the cold run and the warm runs alike. The window is left in editor for the code
    // after it, and false means that none was opened.
    auto openEditor = [&](const char *what) {
        double floor = 0;
        int statements = 0;
        const double took = database.measure(*db, [&] {
            editor = commodity::TfrmCommodityEdit::open(nullptr, page->str(QStringLiteral("bianhao")), page, false);
            // Pending events are handled inside the measured span, so work that the window queued
            // while opening counts as part of it.
            QCoreApplication::processEvents();
        }, &floor, &statements);
        // A floor of zero prints a ratio of 0 instead of dividing by it.
        printf("  editor opened and shown, %-14s %8.1f ms   floor %6.1f ms (%d statements)   %.2fx\n", what, took, floor,
               statements, floor > 0 ? took / floor : 0.0);
        return editor != nullptr;
    };
    if (!openEditor("cold"))
        return 1;
    for (int run = 0; run < 3; ++run) {
        editor->closeWithoutSaving();
        // processEvents called from here does not carry out deferred deletes, so they are sent
        // explicitly. A closed window waiting for deletion is then gone before the next open is
        // timed and does not add to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (!openEditor("warm"))
            return 1;
    }

    t.restart();
    double slowest = 0;
    // Each step has a clock of its own for the slowest value, while the average comes from the
    // clock around the whole loop. A single long step therefore shows up beside an average that
    // hides it.
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer one;
        one.start();
        editor->navigate(commodity::TfrmCommodityEdit::Move::Next);
        // Lets the painting that the move has queued happen inside the step's time.
        QCoreApplication::processEvents();
        slowest = std::max(slowest, ms(one));
    }
    // The code reached is printed as a check that the moves took place: 1,000 steps from row
    // 50,000 end on row 51,000, counted from 0.
    printf("  下一条记录, per step                     %8.2f ms (slowest %.1f ms), now at %s\n", ms(t) / steps, slowest,
           qPrintable(editor->code()));
    editor->closeWithoutSaving();
    // Deferred deletes are carried out while the application, the modules and the database still
    // exist; all of these go when main returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
