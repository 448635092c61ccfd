// The quotation editor on generated data of realistic size: 200,000 quotations of 5 lines,
// and three quotations of 100, 1,000 and 10,000 lines, each line with its picture row (photo
// and thumbnail; on the quotation of 1,000 lines five real photos of 600 × 400). For each of
// the three: opening the editor to a usable window (header, lines and pictures loaded, the
// first activation done), repricing every line by a percentage (one transaction), editing one
// field of every line (the lines posted one by one, as code moving over them posts them),
// saving, saving again after one line's price changed, and stepping the line window through
// every line in one turn of the event loop, and 200 steps painted after each. Every step
// prints its floor beside it: the statements it ran, run again through the database's own
// library with each text prepared once, on a twin of the database that follows it step by
// step. The line window's steps add to it what Qt alone takes to paint the window on the
// lines shown (their pictures decoded by Qt's reader, the window repainted): their SQL is a
// picture read per line painted, and the rest of their work is painting.
//
//   bench_quotation [--pg] [quotations] [lines of the biggest quotation]
#include "benchdb.h"
#include "benchmodules.h"
#include "benchstart.h"
#include "benchpictures.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"
#include "platform/picture/pictureview.h"
#include "quotations/lineeditor/prcecomedit.h"
#include "quotations/quotation/quotationedit.h"
#include "data/logincontext.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

using namespace kv;
using namespace benchdata;

namespace {

// The big quotation whose lines carry five pictures each.
constexpr int kFivePictures = 1000;

// The big quotations: 100, 1,000 and 10,000 lines (or up to the lines asked for).
std::vector<int> bigSizes(int most)
{
    std::vector<int> out;
    for (int n = 100; n < most; n *= 10)
        out.push_back(n);
    out.push_back(most);
    return out;
}

QByteArray bigKey(int lines) { return "BJ'BIG" + QByteArray::number(lines); }

void printStep(const char *step, double took, double floor, int statements)
{
    printf("  %-44s %9.1f ms   floor %8.1f ms (%d statements)   %.2fx\n", step, took, floor, statements,
           floor > 0 ? took / floor : 0.0);
}

// What Qt alone takes to show the line window's current line once it has read it: each
// picture shown decoded by Qt's own image reader at the size it is drawn, and the window
// repainted as it stands (its panes keep what they decoded, so the repaint decodes nothing).
double paintFloor(quotations::TfrmPrceComEdit *window)
{
    if (!window)
        return 0;
    QElapsedTimer t;
    t.start();
    for (int slot = 1; slot <= 5; ++slot) {
        picture::PicturePane *pane = window->picture(slot);
        if (!pane)
            continue;
        const QRect at = pane->pictureRect();
        if (pane->isEmpty() || at.isEmpty() || !pane->isVisible())
            continue;
        QByteArray data = pane->pictureData();
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        reader.setScaledSize(reader.size().scaled(at.size(), Qt::KeepAspectRatioByExpanding));
        if (reader.read().isNull())
            fprintf(stderr, "picture floor: no picture decoded\n");
    }
    window->repaint();
    return ms(t);
}

void fill(const QString &file, int quotations, int lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertRows(db, "INSERT INTO customer (cust_id, customer, brief, fenlei, catrgory, salesman, depart, email) VALUES (?,?,?,?,?,?,?,?)",
               20000, [](sqlite3_stmt *st, int i) {
                   text(st, 1, key("C", i));
                   text(st, 2, "Hanse Import Export GmbH " + QByteArray::number(i));
                   text(st, 3, "HANSE" + QByteArray::number(i));
                   text(st, 4, "客户");
                   text(st, 5, "国外客户");
                   text(st, 6, "admin");
                   text(st, 7, "总经理室");
                   text(st, 8, "buyer@example.com");
               });
    auto header = [](sqlite3_stmt *st, const QByteArray &no, int customer) {
        text(st, 1, no);
        text(st, 2, key("C", customer));
        text(st, 3, "admin");
        text(st, 4, "总经理室");
        text(st, 5, "报价");
        text(st, 6, "2025-06-01 00:00:00");
        text(st, 7, "未审批");
        text(st, 8, "USD");
        sqlite3_bind_int(st, 9, 2);
        text(st, 10, "序号");
        text(st, 11, "公制");
        sqlite3_bind_double(st, 12, 1);
        sqlite3_bind_double(st, 13, 6.5);
        sqlite3_bind_double(st, 14, 6.5);
    };
    const char *headerSql = "INSERT INTO price (pricelist_id, cust_id, salesman, depart, category, wdate, zt, curency, prcsize,"
                            " paixv, metric, usdrate1, yjrate, yjusdrate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    insertRows(db, headerSql, quotations, [&header](sqlite3_stmt *st, int i) { header(st, key("BJ", i), i % 20000); });
    const std::vector<int> sizes = bigSizes(lines);
    for (size_t b = 0; b < sizes.size(); ++b) {
        const QByteArray no = bigKey(sizes[b]);
        insertRows(db, headerSql, 1, [&header, &no, b](sqlite3_stmt *st, int) { header(st, no, 42 + int(b)); });
    }
    insertRows(db, kQuotationLineSql, quotations * 5, [](sqlite3_stmt *st, int i) { bindQuotationLine(st, key("BJ", i / 5), i % 5 + 1, i); });
    // A picture row per line of the big quotations: a photo's size and a thumbnail; the lines
    // of the quotation of 1,000 lines have five real photos of 600 × 400 each, as the line
    // window shows them.
    const QByteArray photo(20 * 1024, 'p'), thumb(4 * 1024, 't');
    QByteArray photos[5];
    for (int k = 0; k < 5; ++k)
        photos[k] = photoJpeg(600, 400, quint32(k + 1));
    for (const int n : sizes) {
        const QByteArray no = bigKey(n);
        const bool five = n == kFivePictures;
        insertRows(db, kQuotationLineSql, n, [&no](sqlite3_stmt *st, int i) { bindQuotationLine(st, no, i + 1, i); });
        insertRows(db, "INSERT INTO pricephoto (pricelist_id, gsitem, photo, smallphoto, 图片二, 图片三, 图片四, 图片五)"
                       " VALUES (?,?,?,?,?,?,?,?)", n,
                   [&](sqlite3_stmt *st, int i) {
                       text(st, 1, no);
                       text(st, 2, key("G", i % 100000));
                       const QByteArray &main = five ? photos[0] : photo;
                       sqlite3_bind_blob(st, 3, main.constData(), int(main.size()), SQLITE_STATIC);
                       sqlite3_bind_blob(st, 4, thumb.constData(), int(thumb.size()), SQLITE_STATIC);
                       for (int k = 1; five && k < 5; ++k)
                           sqlite3_bind_blob(st, 4 + k, photos[k].constData(), int(photos[k].size()), SQLITE_STATIC);
                   });
    }
    finish(db);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Start<QApplication> start(argc, argv);
    bench::Target &database = start.database;
    const int quotations = start.count(1, 200000);
    const int lines = start.count(2, 10000);
    if (!start.generate([&](const QString &file) { fill(file, quotations, lines); }))
        return 1;
    printf("data: %d quotations of 5 lines and ones of", quotations);
    for (int n : bigSizes(lines))
        printf(" %d", n);
    printf(" lines with pictures, generated in %.0f ms\n", start.generated.fillMs);

    BenchModules m;
    if (!start.modules(m, {Right::caigou, Right::xiaoshou, Right::yingkui}))
        return 1;

    for (const int size : bigSizes(lines)) {
        printf("\nthe quotation of %d lines\n", size);
        for (int run = 0; run < 2; ++run) {
            double took = 0, floor = 0;
            int statements = 0;
            auto *ed = bench::openEditor<quotations::TfrmPriceEdit>(database, m.db, 2, QString::fromUtf8(bigKey(size)), &took, &floor,
                                                                    &statements);
            if (!ed)
                return 1;
            printStep(run ? "open the editor (again)" : "open the editor (first)", took, floor, statements);
            Dataset *lineSet = ed->lineGrid()->dataset();

            took = database.measure(m.db, [&] {
                if (!ed->repriceBy(QStringLiteral("3")))
                    fprintf(stderr, "reprice FAILED\n");
                QApplication::processEvents();
            }, &floor, &statements);
            printStep("reprice every line by 3% (one transaction)", took, floor, statements);

            took = database.measure(m.db, [&] {
                // As code that moves over the lines: each line posted as the next is reached.
                Dataset::ControlsDisabled quiet(*lineSet);
                const int n = lineSet->recordCount();
                for (int i = 0; i < n; ++i) {
                    lineSet->moveTo(i);
                    lineSet->setValue(QStringLiteral("remark"), QStringLiteral("checked %1").arg(run));
                    if (!lineSet->post())
                        fprintf(stderr, "post FAILED: %s\n", qPrintable(lineSet->lastError().cause));
                }
                lineSet->first();
                QApplication::processEvents(); // the lines' transaction commits
            }, &floor, &statements);
            printStep("edit one field of every line, posting each", took, floor, statements);

            Dataset *price = DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstPrice"));
            price->setValue(QStringLiteral("terms"), QStringLiteral("FOB NINGBO %1").arg(run));
            bool saved = false;
            took = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
            printStep(saved ? "save (header, pictures, follow-ups, figures)" : "save FAILED", took, floor, statements);

            // One line of many changed, then saved: its figures computed again, not every line's.
            lineSet->moveTo(lineSet->recordCount() / 2);
            lineSet->setValue(QStringLiteral("unitprice"), 3.25 + run);
            if (!lineSet->post())
                fprintf(stderr, "post FAILED: %s\n", qPrintable(lineSet->lastError().cause));
            QApplication::processEvents();
            took = database.measure(m.db, [&] { saved = ed->save(); }, &floor, &statements);
            printStep(saved ? "save after one line's price changed" : "save FAILED", took, floor, statements);

            // The line window stepped from the first line to the last as code steps it, in one
            // turn of the event loop: each line shown in the form, the pictures read only for
            // the line the window paints at the end. The steps run no SQL but the last line's
            // pictures; what the window must do beyond that SQL is paint itself once. Its floor
            // is that SQL plus what Qt alone takes to paint the same window on the same line:
            // the line's pictures decoded by Qt's own reader at the size shown, and a repaint
            // of the window as it stands (see paintFloor).
            lineSet->first();
            ed->showLineWindow(false);
            QPointer<quotations::TfrmPrceComEdit> window = quotations::TfrmPrceComEdit::current();
            QApplication::processEvents(); // the window shown and painted on the first line
            took = database.measure(m.db, [&] {
                while (window && window->onButton()->isEnabled())
                    window->stepOn();
                QApplication::processEvents();
            }, &floor, &statements);
            printStep("step the line window through every line", took, floor + paintFloor(window), statements);
            // And as a user clicks "下一行": the window painted after every step, each line's
            // pictures read (in one statement) and drawn; the first 200 steps. The floor: the
            // statements, and Qt painting each of those lines' windows as above.
            lineSet->first();
            QApplication::processEvents();
            int steps = 0;
            took = database.measure(m.db, [&] {
                for (; steps < 200 && window && window->onButton()->isEnabled(); ++steps) {
                    window->stepOn();
                    QApplication::processEvents();
                }
            }, &floor, &statements);
            double painted = 0;
            lineSet->first();
            QApplication::processEvents();
            for (int i = 0; i < steps && window; ++i) {
                window->stepOn();
                QApplication::processEvents();
                painted += paintFloor(window);
            }
            printStep("up to 200 steps, painted after each", took, floor + painted, statements);
            if (window)
                window->close();

            ed->closeWithoutSaving();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    return 0;
}
