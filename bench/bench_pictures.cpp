// Pictures on data of realistic size.
//
// 1. The import pipeline: photos of 4000 × 3000 pixels (JPEG, PNG, TIFF) decoded, fitted into
//    the 600 × 400 picture box, made into thumbnails and stored into the catalogue of a fresh
//    database (an SQLite file per format; with --pg one database on the tests' server for
//    the three) by the picture manager's export (one transaction per commodity), in
//    pictures per second; beside it libjpeg-turbo decoding (full and reduced scale) and
//    encoding of one such photo alone.
// 2. A picture browser stepping through 1,000 rows of a 100,000-commodity page (the page's
//    own dataset with thumbnails; the 4,000 commodities around the rows stepped have a
//    600 × 400 picture and its thumbnail, the others none, to keep the file small): time per
//    step, through the browsing logic alone and through the five-picture window.
//
// 3. JPEG 2000: a 1000 × 750 picture decoded for the 600 × 400 box in the separate reader
//    process (what the program does) and in this process (what it did), per picture.
//
//   bench_pictures [--pg] [pictures per format (1000)] [commodities (100000)]
#include "benchdb.h"
#include "benchmodules.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "data/database.h"
#include "masterdata/pictures/findpicturelogic.h"
#include "masterdata/pictures/picturebrowser.h"
#include "lists/picturesource.h"
#include "platform/picture/picture.h"
#include "platform/picture/picturereader.h"
#include "support/picturefiles.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

using namespace kv;
using benchdata::ms;

namespace {

// A photo-like picture: gradients, shapes and noise, so the encoders have real work.
QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255) / w, (y * 255) / h, ((x + y) * 7) & 255);
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(42);
    for (int i = 0; i < 300; ++i) {
        p.setBrush(QColor::fromRgb(rng.generate()));
        p.drawEllipse(rng.bounded(w), rng.bounded(h), 40 + rng.bounded(400), 40 + rng.bounded(300));
    }
    p.end();
    for (int i = 0; i < w * h / 50; ++i) {
        const int x = rng.bounded(w), y = rng.bounded(h);
        img.setPixel(x, y, rng.generate() | 0xFF000000u);
    }
    return img;
}

QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    if (qstrcmp(format, "tiff") == 0)
        w.setCompression(1); // LZW, as scanners and cameras write it
    w.write(img);
    return out;
}

// A new database in `file`, or on the server the database of `target` (made at its first use).
std::optional<Db> freshDb(bench::Target &target, const QString &file, const QString &name)
{
    if ((!target.server() || !target.settings()) && !benchdata::createDatabase(file))
        return std::nullopt;
    return target.open(file, name);
}

void pipeline(bench::Target &target, const QTemporaryDir &dir, int count)
{
    printf("Import pipeline: %d pictures of 4000 x 3000 per format, box 600 x 400\n", count);
    const QImage src = photo(4000, 3000);
    const QByteArray jpeg = picture::encodeJpeg(src);

    QElapsedTimer t;
    const int rounds = 5;
    t.start();
    for (int i = 0; i < rounds; ++i)
        picture::decodePicture(jpeg);
    printf("  libjpeg-turbo decode, full size         %8.1f ms per picture\n", ms(t) / rounds);
    t.restart();
    for (int i = 0; i < rounds; ++i)
        picture::decodePicture(jpeg, {}, QSize(533, 400));
    printf("  libjpeg-turbo decode at 1/4 (for 600x400) %6.1f ms per picture\n", ms(t) / rounds);
    t.restart();
    for (int i = 0; i < rounds; ++i)
        picture::encodeJpeg(src);
    printf("  libjpeg-turbo encode q90, full size     %8.1f ms per picture\n", ms(t) / rounds);

    pictures::ExportContext ctx;
    ctx.salesman = QStringLiteral("张三");
    ctx.depart = QStringLiteral("业务一部");
    ctx.today = QDate::currentDate();
    ctx.box = QSize(600, 400);
    ctx.rights.modify = ctx.rights.newRight = true;
    const struct { const char *name, *format; } formats[] = {{"JPEG", "jpeg"}, {"PNG", "png"}, {"TIFF", "tiff"}};
    for (const auto &f : formats) {
        const QByteArray data = qstrcmp(f.format, "jpeg") == 0 ? jpeg : encoded(src, f.format);
        const QString path = dir.filePath(QStringLiteral("src.") + QString::fromLatin1(f.format));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(data);
        out.close();
        // The rows name one file under many names: one commodity per name.
        QList<pictures::FoundPicture> rows;
        for (int i = 0; i < count; ++i) {
            pictures::FoundPicture p;
            p.path = path;
            p.fileName = QStringLiteral("%1%2.jpg").arg(QString::fromLatin1(f.name)).arg(i, 5, 10, QLatin1Char('0'));
            rows << p;
        }
        auto db = freshDb(target, dir.filePath(QStringLiteral("pipe-%1.db").arg(QString::fromLatin1(f.name))),
                          QStringLiteral("pipe.") + QString::fromLatin1(f.name));
        if (!db)
            return;
        t.restart();
        const auto r = pictures::exportPictures(*db, rows, ctx);
        const double total = ms(t);
        printf("  %-5s (%5.1f MB file): %d stored, %d skipped, %7.1f ms per picture, %6.2f pictures/s\n", f.name,
               double(data.size()) / 1e6, int(r.written.size()), int(r.skipped.size()), total / count,
               count * 1000.0 / total);
        // What the pixel limits add: the size read from the header before decoding. JPEG and
        // PNG take it from the header their own decoder reads anyway; Qt's readers read it
        // first, so this is the most it can cost.
        t.restart();
        for (int i = 0; i < 20; ++i) {
            QBuffer buf(const_cast<QByteArray *>(&data));
            buf.open(QIODevice::ReadOnly);
            QImageReader header(&buf, f.format);
            if (!header.size().isValid())
                printf("  (%s: no size in the header)\n", f.name);
        }
        const double check = ms(t) / 20;
        printf("        limit check (size from the header) %6.3f ms per picture, %.2f %% of the pipeline\n", check,
               100.0 * check / (total / count));
    }
}

// The cost of decoding JPEG 2000 in the reader process: the same picture and need decoded
// there and here.
void jpeg2000()
{
    printf("JPEG 2000: a 1000 x 750 picture for the 600 x 400 box\n");
    const QByteArray jp2 = kvtest::jp2Encoded(photo(1000, 750));
    const picture::SizeNeed need = [](QSize full) { return picture::fittedSize(full, QSize(600, 400)); };
    const int rounds = 20;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        picture::decodeFor(jp2, need);
    const double isolated = ms(t) / rounds;
    t.restart();
    for (int i = 0; i < rounds; ++i) {
        bool tooBig = false;
        QSize full;
        picture::decodeJpeg2000Here(jp2, need, &tooBig, &full);
    }
    const double here = ms(t) / rounds;
    printf("  in the reader process                    %8.1f ms per picture\n", isolated);
    printf("  in this process (before)                 %8.1f ms per picture (reader costs %.1f ms more)\n", here,
           isolated - here);
}

void browsing(bench::Target &target, const QTemporaryDir &dir, int commodities)
{
    printf("Browser stepping: 1,000 rows of a %d-commodity page\n", commodities);
    const QString file = dir.filePath(QStringLiteral("browse.db"));
    if (!benchdata::createDatabase(file))
        return;
    const QByteArray fitted = picture::fittedJpeg(photo(1200, 800), QSize(600, 400));
    const QByteArray thumb = picture::thumbnailJpeg(photo(1200, 800));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *c = nullptr, *p = nullptr;
        sqlite3_prepare_v2(db, "insert into commodity (bianhao, description, salesman, depart) values (?, ?, '张三', '业务一部')", -1, &c, nullptr);
        sqlite3_prepare_v2(db, "insert into photo (bianhao, photo, smallphoto) values (?, ?, ?)", -1, &p, nullptr);
        for (int i = 0; i < commodities; ++i) {
            const QByteArray key = "SP" + QByteArray::number(i).rightJustified(7, '0');
            sqlite3_bind_text(c, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(c, 2, "ITEM", 4, SQLITE_STATIC);
            sqlite3_step(c);
            sqlite3_reset(c);
            if (std::abs(i - commodities / 2) >= 2000)
                continue;
            sqlite3_bind_text(p, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(p, 2, fitted.constData(), int(fitted.size()), SQLITE_STATIC);
            sqlite3_bind_blob(p, 3, thumb.constData(), int(thumb.size()), SQLITE_STATIC);
            sqlite3_step(p);
            sqlite3_reset(p);
        }
        sqlite3_finalize(c);
        sqlite3_finalize(p);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    DbError err;
    auto db = target.open(file, QStringLiteral("browse"));
    TdtmdlBusiness business;
    TdtmdlDocument document;
    if (!db || !business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err)) {
        fprintf(stderr, "modules: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
        return;
    }
    Dataset *page = business.dataset(QStringLiteral("adodtstCommodity1"));
    page->setSql(QStringLiteral("select a.*, b.smallphoto from commodity a left outer join photo b on a.bianhao=b.bianhao order by a.bianhao"));
    QElapsedTimer t;
    t.start();
    page->open();
    printf("  page opened                              %8.1f ms\n", ms(t));
    page->moveTo(commodities / 2);

    pictures::PictureBrowser browser;
    t.restart();
    browser.setSource(pictures::catalogueSource(page, QStringLiteral("bianhao")));
    printf("  first picture (the page reads its rows)  %8.1f ms\n", ms(t));
    t.restart();
    for (int i = 0; i < 1000; ++i)
        browser.step(+1);
    printf("  step, browsing logic                     %8.3f ms per step\n", ms(t) / 1000);

    auto *w = pictures::TfrmPic1::instance(nullptr);
    w->GetPicture1(pictures::catalogueSource(page, QStringLiteral("bianhao")));
    w->show();
    t.restart();
    for (int i = 0; i < 1000; ++i) {
        w->browser().step(-1);
        QCoreApplication::processEvents();
    }
    printf("  step, five-picture window (decode, paint)%8.3f ms per step\n", ms(t) / 1000);
    delete w;
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::offscreenUnlessSet();
    const bool server = bench::takeFlag(argc, argv, "--pg");
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? atoi(argv[1]) : 1000;
    const int commodities = argc > 2 ? atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    bench::Target pipelineDb(server), browsingDb(server); // on the server, one database each
    pipeline(pipelineDb, dir, count);
    jpeg2000();
    browsing(browsingDb, dir, commodities);
    return 0;
}
