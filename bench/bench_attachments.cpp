// Attached files and picture rows of a quotation on data of realistic size.
//
// 1. A 50 MB attachment: attached to a follow-up row (read, written at once in its own
//    transaction), opened (the copy written into this process's folder), stored back
//    unchanged (the change check alone) and changed (check and write), in MB per second.
// 2. The pictures viewer of a quotation with 1,000 picture rows (600 × 400 JPEG and a second
//    picture each): opening its list and painting the visible rows.
//
//   bench_attachments [--pg] [megabytes (50)] [picture rows (1000)]
#include "benchdb.h"
#include "benchmodules.h"
#include "data/attachments.h"
#include "data/engine/dataset.h"
#include "lists/pageroutines.h"
#include "platform/picture/picture.h"
#include "quotations/viewpic/viewpictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace kv;
using benchdata::ms;

namespace {

// A span of zero or less gives 0 instead of a division by zero. A megabyte is 1024 × 1024 bytes
// here: 52,428,800 bytes in 500 ms are 50 / 0.5 = 100 MB/s.
double mbPerSecond(qint64 bytes, double millis) { return millis <= 0 ? 0 : (double(bytes) / (1024.0 * 1024.0)) / (millis / 1000.0); }

// The four timings build on each other: attachFile fills the row, the copy is written from the
// row's value, and both store-backs start from the bytes of that copy. A failure up to the attach
// ends this part early, and main still goes on to the pictures.
void attachment(const Db &db, const QTemporaryDir &dir, int megabytes)
{
    // The first factor is widened before the multiplication, so 2,048 MB and more do not overflow
    // an int.
    const qint64 size = qint64(megabytes) * 1024 * 1024;
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(7);
    // The buffer was left uninitialised because this fills all of it: size is a whole number of
    // megabytes and so divides by the 4 bytes of a quint32. The fixed seed gives the same bytes on
    // each run, and random bytes hardly compress.
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    const QString path = dir.filePath(QStringLiteral("offer.xlsx"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size) {
        fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    // Closed before the attach, because attachFile reads the file again by its path and buffered
    // bytes must be on disk by then.
    f.close();
    printf("A %d MB attachment\n", megabytes);
    Dataset rows(db, QStringLiteral("notes"));
    rows.setBatch(true);
    rows.setSql(QStringLiteral("select * from priceatch where pricelist_id=:key"));
    rows.setParam(QStringLiteral("key"), QStringLiteral("BENCH"));
    rows.open();
    rows.append();
    rows.setValue(QStringLiteral("pricelist_id"), QStringLiteral("BENCH"));
    rows.setValue(QStringLiteral("category"), QStringLiteral("报价"));
    QElapsedTimer t;
    t.start();
    QString message;
    if (!attachFile(rows, path, &message)) {
        fprintf(stderr, "attach: %s\n", qPrintable(message));
        return;
    }
    // The clock is read once into a variable, so the milliseconds and the rate on the printed line
    // come from the same reading.
    const double attachMs = ms(t);
    printf("  attach (read, write the row)          %8.0f ms  %7.1f MB/s\n", attachMs, mbPerSecond(size, attachMs));
    t.restart();
    QString error;
    // The bytes come from the row's context value, not from the file at path, so fetching that
    // value is part of the time measured.
    const QString copy = writeAttachmentCopy(path, QStringLiteral("xlsx"), rows.value(QStringLiteral("context")).toByteArray(), &error);
    const double openMs = ms(t);
    printf("  open (the process's copy)             %8.0f ms  %7.1f MB/s\n", openMs, mbPerSecond(size, openMs));
    // Reading the copy back falls between two timed spans and is charged to neither.
    QFile c(copy);
    c.open(QIODevice::ReadOnly);
    QByteArray edited = c.readAll();
    c.close();
    DbError err;
    bool written = false;
    t.restart();
    // The bytes are those the row already holds, so this times the comparison; the flag printed
    // below shows whether a write happened all the same.
    storeBack(rows, edited, &err, &written);
    const double sameMs = ms(t);
    printf("  store back unchanged (check only)     %8.0f ms  %7.1f MB/s  written: %s\n", sameMs, mbPerSecond(size, sameMs), written ? "yes" : "no");
    // An XOR with a value other than zero changes the byte whatever it was, so the content differs
    // while the length stays the same. At 50 MB the byte is number 26,214,400, halfway through the
    // data.
    edited[size / 2] = char(edited[size / 2] ^ 0x55);
    t.restart();
    if (!storeBack(rows, edited, &err, &written))
        fprintf(stderr, "store back: %s\n", qPrintable(err.message));
    const double changedMs = ms(t);
    printf("  store back changed (check and write)  %8.0f ms  %7.1f MB/s  written: %s\n", changedMs, mbPerSecond(size, changedMs), written ? "yes" : "no");
}

// One JPEG is encoded once and stored in both picture columns of each row, then the viewer is
// opened on the same quotation, QPIC.
void pictureRows(const Db &db, int count)
{
    printf("Pictures viewer: a quotation with %d picture rows\n", count);
    QImage img(600, 400, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QPainter p(&img);
    p.setBrush(Qt::yellow);
    p.drawEllipse(100, 50, 400, 300);
    // The painter has to let go of the image before the image is encoded.
    p.end();
    const QByteArray jpeg = picture::encodeJpeg(img);
    QElapsedTimer t;
    t.start();
    {
        // One transaction spans all the inserts, so the rows do not pay for a commit each. The
        // block ends it before the time is read.
        Transaction tx(db);
        // The number is padded to five digits, so row 7 becomes G00007. The name :p stands twice
        // in the statement and is bound once.
        for (int i = 0; i < count; ++i)
            db.exec(QStringLiteral("insert into pricephoto(pricelist_id, gsitem, photo, 图片二) values (:n, :g, :p, :p)"),
                    {{QStringLiteral("n"), QStringLiteral("QPIC")}, {QStringLiteral("g"), QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'))},
                     {QStringLiteral("p"), jpeg}});
        tx.commit();
    }
    printf("  rows written                          %8.0f ms\n", ms(t));
    t.restart();
    quotations::TfrmViewPic dlg(nullptr, db, QStringLiteral("QPIC"), [] { return std::optional<QString>(); });
    const int listed = dlg.rows()->recordCount();
    printf("  list opened (%d rows)               %8.0f ms\n", listed, ms(t));
    dlg.resize(520, 800);
    t.restart();
    // grab lays out and paints the dialog into a pixmap at once, without it being shown, so the
    // whole painting falls inside the timed span.
    const QPixmap shot = dlg.grab();
    printf("  first screen painted                  %8.0f ms\n", ms(t));
    t.restart();
    // The targets divide the list into 21 parts and leave out both ends: with 1,000 rows they are
    // 47, 95 and so on up to 952.
    for (int i = 0; i < 20; ++i) {
        dlg.view()->scrollTo(dlg.view()->model()->index((i + 1) * count / 21, 0));
        dlg.grab();
    }
    printf("  screen after a jump (20 jumps)        %8.1f ms per screen\n", ms(t) / 20);
}

} // namespace

int main(int argc, char **argv)
{
    bench::Target target(argc, argv);
    // Qt reads this variable while QApplication is constructed, so it is set before that. A
    // platform chosen by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
    const int pictures = argc > 2 ? std::atoi(argv[2]) : 1000;
    // Declared before db, so the database is closed before the directory is removed: locals are
    // destroyed in reverse order.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("attachments.db"));
    if (!benchdata::createDatabase(file))
        return 1;
    auto db = target.open(file, QStringLiteral("bench"));
    if (!db)
        return 1;
    printf("%s\n", target.kind());
    attachment(*db, dir, megabytes);
    pictureRows(*db, pictures);
    return 0;
}
