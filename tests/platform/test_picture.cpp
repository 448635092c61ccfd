// Pictures stored by the documents: sizes from the decoder, thumbnails, fitted pictures.
#include "platform/picture/picture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv::picture;

namespace {
QImage testImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, 128));
    return img;
}

QByteArray qtEncoded(const QImage &img, const char *format, bool progressive = false)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setProgressiveScanWrite(progressive);
    w.write(img);
    return out;
}

bool hasMarker(const QByteArray &jpeg, uchar marker)
{
    return jpeg.contains(QByteArray("\xFF") + char(marker));
}
} // namespace

class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void progressiveJpeg();
    void refusesBrokenFiles();
    void storedPictures();
    void files();
};

void TestPicture::sizes_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumb");
    QTest::addColumn<QSize>("fit600x400");
    QTest::newRow("landscape") << QSize(400, 300) << QSize(120, 90) << QSize(400, 300);
    QTest::newRow("portrait") << QSize(300, 400) << QSize(90, 120) << QSize(300, 400);
    QTest::newRow("square") << QSize(500, 500) << QSize(120, 120) << QSize(500, 500);
    QTest::newRow("large square keeps its size") << QSize(900, 900) << QSize(120, 120) << QSize(900, 900);
    QTest::newRow("wide") << QSize(1200, 800) << QSize(120, 80) << QSize(600, 400);
    QTest::newRow("tall") << QSize(400, 800) << QSize(60, 120) << QSize(200, 400);
    // 240 × 3: the thumbnail is 1.5 pixels high, rounded half to even to 2.
    QTest::newRow("half to even") << QSize(240, 3) << QSize(120, 2) << QSize(240, 3);
}

void TestPicture::sizes()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, thumb);
    QFETCH(QSize, fit600x400);
    QCOMPARE(thumbnailSize(picture), thumb);
    QCOMPARE(fittedSize(picture, QSize(600, 400)), fit600x400);
}

// A progressive JPEG has no baseline frame marker; its size still comes from the decoder.
void TestPicture::progressiveJpeg()
{
    const QByteArray progressive = qtEncoded(testImage(400, 300), "jpeg", true);
    QVERIFY(hasMarker(progressive, 0xC2));
    QVERIFY(!hasMarker(progressive, 0xC0));
    QCOMPARE(jpegSize(progressive).value_or(QSize()), QSize(400, 300));
    const auto thumb = thumbnail(progressive);
    QVERIFY(thumb.has_value());
    QCOMPARE(jpegSize(*thumb).value_or(QSize()), QSize(120, 90));
    QCOMPARE(decode(*thumb).size(), QSize(120, 90));
}

void TestPicture::refusesBrokenFiles()
{
    QByteArray notJpeg("\xFF\xD8 this is no picture at all \xFF\xD9");
    QVERIFY(!jpegSize(notJpeg));
    QVERIFY(!thumbnail(notJpeg));
    QVERIFY(!fitted(QByteArray(), QSize(600, 400)));
    QVERIFY(decode("plain text").isNull());
}

void TestPicture::storedPictures()
{
    // Our own encoder writes baseline JPEG at quality 90 that reads back at its size.
    const QByteArray jpeg = encodeJpeg(testImage(640, 480));
    QVERIFY(isJpeg(jpeg));
    QVERIFY(hasMarker(jpeg, 0xC0));
    QCOMPARE(jpegSize(jpeg).value_or(QSize()), QSize(640, 480));
    QCOMPARE(asStoredJpeg(jpeg).value_or(QByteArray()), jpeg); // a JPEG is stored as it is

    // A PNG (with transparency) becomes a JPEG when it is stored.
    QImage alpha(300, 200, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    const QByteArray png = qtEncoded(alpha, "png");
    const auto stored = asStoredJpeg(png);
    QVERIFY(stored && isJpeg(*stored));
    const QImage back = decode(*stored);
    QCOMPARE(back.size(), QSize(300, 200));
    QVERIFY(qRed(back.pixel(10, 10)) > 240); // transparent laid on white
    const auto fit = fitted(qtEncoded(testImage(1200, 800), "png"), QSize(600, 400));
    QVERIFY(fit.has_value());
    QCOMPARE(jpegSize(*fit).value_or(QSize()), QSize(600, 400));
}

void TestPicture::files()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("a.jpg");
    QFile f(src);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(qtEncoded(testImage(300, 400), "jpeg", true));
    f.close();

    const PhotoAndThumbnail p = photoAndThumbnail(src);
    QVERIFY(p.error.isEmpty());
    QCOMPARE(jpegSize(p.smallphoto).value_or(QSize()), QSize(90, 120));
    QCOMPARE(jpegSize(p.photo).value_or(QSize()), QSize(300, 400));

    const PhotoAndThumbnail bad = photoAndThumbnail(dir.filePath("missing.jpg"));
    QCOMPARE(bad.error, QStringLiteral("图片错误，不能生成小图片."));
    QVERIFY(bad.photo.isEmpty() && bad.smallphoto.isEmpty());
    QCOMPARE(fittedPicture(dir.filePath("missing.jpg"), QSize(600, 400)).error,
             QStringLiteral("图片错误，不能调整图片."));

    const QString out = dir.filePath("fit.jpg");
    QVERIFY(fitPictureToFile(src, out, QSize(300, 200)));
    QFile o(out);
    QVERIFY(o.open(QIODevice::ReadOnly));
    QCOMPARE(jpegSize(o.readAll()).value_or(QSize()), QSize(150, 200));
    QVERIFY(!fitPictureToFile(dir.filePath("missing.jpg"), dir.filePath("none.jpg"), QSize(300, 200)));
    QVERIFY(!QFile::exists(dir.filePath("none.jpg")));
}

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
