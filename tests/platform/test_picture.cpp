// Pictures stored by the documents: sizes from the decoder, thumbnails, fitted pictures.
#include "platform/picture/picture.h"
#include "platform/picture/picturereader.h"
#include "platform/picture/pictureview.h"
#include "support/measure.h"
#include "support/picturefiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>
#include <zlib.h>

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

void putBe32(QByteArray &b, quint32 v)
{
    for (int shift : {24, 16, 8, 0})
        b += char((v >> shift) & 0xFF);
}

void pngChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    putBe32(png, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    png += body;
    putBe32(png, quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
}

// A w × h RGB PNG: the left half red, the right half blue; with `rows` false the picture
// data is left out (a header that claims the size is all a size check reads).
QByteArray bigPng(int w, int h, bool rows = true)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8), header;
    putBe32(header, quint32(w));
    putBe32(header, quint32(h));
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
    pngChunk(png, "IHDR", header);
    QByteArray idat;
    if (rows) {
        QByteArray row(1 + 3 * w, '\0');
        for (int x = 0; x < w; ++x) {
            row[1 + 3 * x] = char(x < w / 2 ? 255 : 0);
            row[3 + 3 * x] = char(x < w / 2 ? 0 : 255);
        }
        z_stream z{};
        deflateInit(&z, 1);
        QByteArray piece(1 << 16, Qt::Uninitialized);
        for (int y = 0; y < h; ++y) {
            z.next_in = reinterpret_cast<Bytef *>(row.data());
            z.avail_in = uInt(row.size());
            const int flush = y == h - 1 ? Z_FINISH : Z_NO_FLUSH;
            do {
                z.next_out = reinterpret_cast<Bytef *>(piece.data());
                z.avail_out = uInt(piece.size());
                deflate(&z, flush);
                idat.append(piece.constData(), piece.size() - qsizetype(z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    }
    pngChunk(png, "IDAT", idat);
    pngChunk(png, "IEND", {});
    return png;
}

// A JPEG whose frame header claims w × h (the scan data stays that of a small picture).
QByteArray jpegClaiming(int w, int h)
{
    QByteArray jpeg = kvtest::qtEncoded(kvtest::testPicture(16, 16), "jpeg");
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    if (sof < 0)
        return {};
    jpeg[sof + 5] = char(h >> 8);
    jpeg[sof + 6] = char(h & 0xFF);
    jpeg[sof + 7] = char(w >> 8);
    jpeg[sof + 8] = char(w & 0xFF);
    return jpeg;
}

// A little-endian TIFF whose directory claims w × h.
QByteArray tiffClaiming(int w, int h)
{
    QByteArray tiff = kvtest::qtEncoded(kvtest::testPicture(4, 4), "tiff");
    auto u16 = [&](qsizetype at) { return quint16(uchar(tiff[at]) | (uchar(tiff[at + 1]) << 8)); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at) | (quint32(u16(at + 2)) << 16)); };
    if (!tiff.startsWith("II"))
        return {};
    const qsizetype ifd = qsizetype(u32(4));
    for (int i = 0; i < u16(ifd); ++i) {
        const qsizetype entry = ifd + 2 + 12 * i;
        const quint16 tag = u16(entry), type = u16(entry + 2);
        if (tag != 256 && tag != 257)
            continue;
        const quint32 v = quint32(tag == 256 ? w : h);
        tiff[entry + 8] = char(v & 0xFF);
        tiff[entry + 9] = char((v >> 8) & 0xFF);
        if (type == 4) {
            tiff[entry + 10] = char((v >> 16) & 0xFF);
            tiff[entry + 11] = char((v >> 24) & 0xFF);
        }
    }
    return tiff;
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
    void fit_data();
    void fit();
    void pipeline_data();
    void pipeline();
    void jpegScaledDecode();
    void reducedScale_data();
    void reducedScale();
    void pixelLimits_data();
    void pixelLimits();
    void largePngDecodedReduced();
    void saveAsJpeg();
    void hostileJpeg2000_data();
    void hostileJpeg2000();
    void hangingJpeg2000Reader();
};

void TestPicture::sizes_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumb");
    QTest::addColumn<QSize>("fit600x400");
    QTest::newRow("landscape") << QSize(400, 300) << QSize(120, 90) << QSize(400, 300);
    QTest::newRow("portrait") << QSize(300, 400) << QSize(90, 120) << QSize(300, 400);
    // 500 × 500 is taller than the 400-pixel box: fitted to 400 × 400.
    QTest::newRow("square") << QSize(500, 500) << QSize(120, 120) << QSize(400, 400);
    // A square larger than the box is fitted into it (min(600/900, 400/900) = 4/9).
    QTest::newRow("large square") << QSize(900, 900) << QSize(120, 120) << QSize(400, 400);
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

// The fit rule min(W/w, H/h, 1), each expected size worked out by hand.
void TestPicture::fit_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    // 1200 × 600 in 600 × 400: min(0.5, 0.667) = 0.5 → 600 × 300.
    QTest::newRow("landscape") << QSize(1200, 600) << QSize(600, 400) << QSize(600, 300);
    // 1000 × 900: scaled to the box width it would be 600 × 540, still taller than 400;
    // min(0.6, 0.444) = 4/9 → 444.4 × 400 → 444 × 400.
    QTest::newRow("wide but too tall") << QSize(1000, 900) << QSize(600, 400) << QSize(444, 400);
    // 300 × 900: min(2, 0.444) → 133.3 × 400 → 133 × 400.
    QTest::newRow("portrait") << QSize(300, 900) << QSize(600, 400) << QSize(133, 400);
    QTest::newRow("square larger") << QSize(900, 900) << QSize(600, 400) << QSize(400, 400);
    QTest::newRow("square smaller") << QSize(300, 300) << QSize(600, 400) << QSize(300, 300);
    QTest::newRow("fits exactly") << QSize(600, 400) << QSize(600, 400) << QSize(600, 400);
    // 400 × 250 in 230 × 100 (an Excel picture cell): min(0.575, 0.4) → 160 × 100.
    QTest::newRow("excel box") << QSize(400, 250) << QSize(230, 100) << QSize(160, 100);
    // 400 × 5 in 200 × 200: 200 × 2.5 → half to even 200 × 2.
    QTest::newRow("half to even") << QSize(400, 5) << QSize(200, 200) << QSize(200, 2);
    QTest::newRow("no box") << QSize(900, 900) << QSize(0, 0) << QSize(900, 900);
}

void TestPicture::fit()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    QCOMPARE(fittedSize(picture, box), expected);
}

// Every accepted format through the one pipeline, and what is refused with which message.
void TestPicture::pipeline_data()
{
    const QImage pic = kvtest::testPicture(240, 160);
    const QByteArray baseline = kvtest::qtEncoded(pic, "jpeg");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("error");   // empty: read, stored as JPEG with a 120 × 80 thumbnail
    QTest::addColumn<bool>("transparentCorner");
    QTest::newRow("baseline JPEG") << baseline << "JPEG" << QString() << false;
    QTest::newRow("progressive JPEG") << kvtest::qtEncoded(pic, "jpeg", true) << "JPEG" << QString() << false;
    QTest::newRow("PNG with alpha") << kvtest::qtEncoded(kvtest::testPicture(240, 160, true), "png") << "PNG"
                                    << QString() << true;
    QTest::newRow("BMP") << kvtest::qtEncoded(pic, "bmp") << "BMP" << QString() << false;
    QTest::newRow("GIF") << kvtest::gifEncoded(pic) << "GIF" << QString() << false;
    QTest::newRow("ICO") << kvtest::qtEncoded(pic, "ico") << "ICO" << QString() << false;
    QTest::newRow("TIFF uncompressed") << kvtest::qtEncoded(pic, "tiff") << "TIFF" << QString() << false;
    QTest::newRow("TIFF deflate") << kvtest::deflateTiff(pic) << "TIFF" << QString() << false;
    QTest::newRow("JPEG 2000") << kvtest::jp2Encoded(pic) << "JPEG 2000" << QString() << false;
    QTest::newRow("truncated JPEG") << baseline.left(baseline.size() / 2) << "JPEG"
                                    << damagedPictureText(QStringLiteral("JPEG")) << false;
    QTest::newRow("text named .jpg") << QByteArray("这不是图片，只是一段文字。\n") << QString()
                                     << unknownFormatText(QStringLiteral("a.jpg")) << false;
    QByteArray dicom(128, '\0');
    dicom += "DICM" + QByteArray(200, 'x');
    QTest::newRow("DICOM") << dicom << "DICOM" << unsupportedFormatText(QStringLiteral("DICOM")) << false;
    QTest::newRow("layered PSD") << QByteArray("8BPS\0\1" + QByteArray(100, '\0')) << "Photoshop 分层图像 (PSD)"
                                 << unsupportedFormatText(QStringLiteral("Photoshop 分层图像 (PSD)")) << false;
}

void TestPicture::pipeline()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, format);
    QFETCH(QString, error);
    QFETCH(bool, transparentCorner);
    QVERIFY(!data.isEmpty());
    const Decoded d = decodePicture(data, QStringLiteral("a.jpg"));
    QCOMPARE(d.format, format);
    const MainPicture stored = mainPicture(data, QSize(600, 400), QStringLiteral("a.jpg"));
    if (!error.isEmpty()) {
        QCOMPARE(d.error, error);
        QVERIFY(!d.ok());
        QCOMPARE(stored.error, error); // and nothing to store
        QVERIFY(stored.photo.isEmpty() && stored.smallphoto.isEmpty());
        QVERIFY(!thumbnail(data) && !asStoredJpeg(data));
        return;
    }
    QVERIFY2(d.ok(), qPrintable(d.error));
    QCOMPARE(d.image.size(), QSize(240, 160));
    QVERIFY(stored.ok());
    // Stored as baseline JPEG: the picture fits the box as it is, the thumbnail is 120 × 80.
    QVERIFY(hasMarker(stored.photo, 0xC0));
    QCOMPARE(jpegSize(stored.photo).value_or(QSize()), QSize(240, 160));
    QCOMPARE(jpegSize(stored.smallphoto).value_or(QSize()), QSize(120, 80));
    // Colours survive the trip (left half red, right half blue).
    const QImage back = decode(stored.photo);
    const QColor right = back.pixelColor(200, 120), left = back.pixelColor(40, 120);
    QVERIFY2(right.blue() > 180 && right.red() < 70, qPrintable(right.name()));
    QVERIFY2(left.red() > 180 && left.blue() < 70, qPrintable(left.name()));
    const QColor corner = back.pixelColor(20, 20);
    if (transparentCorner) // laid on white
        QVERIFY2(corner.red() > 235 && corner.green() > 235 && corner.blue() > 235, qPrintable(corner.name()));
    else
        QVERIFY2(corner.red() > 180 && corner.green() < 70, qPrintable(corner.name()));
}

// Thumbnails of large JPEGs decode at a reduced scale; the stored sizes still come from the
// full picture.
void TestPicture::jpegScaledDecode()
{
    const QByteArray big = kvtest::qtEncoded(kvtest::testPicture(2001, 1501), "jpeg");
    const Decoded reduced = decodePicture(big, {}, QSize(300, 200));
    QCOMPARE(reduced.image.size(), QSize(501, 376)); // 1/4, rounded up
    // 2001 × 1501 in 600 × 400: min(0.2999, 0.2665) → 533.2 × 400 → 533 × 400.
    const MainPicture m = mainPicture(big, QSize(600, 400));
    QCOMPARE(jpegSize(m.photo).value_or(QSize()), QSize(533, 400));
    // 2001 × 1501 thumbnail: 120 × 90.01 → 120 × 90.
    QCOMPARE(jpegSize(m.smallphoto).value_or(QSize()), QSize(120, 90));
    QCOMPARE(jpegSize(fitted(big, QSize(600, 400)).value_or(QByteArray())).value_or(QSize()), QSize(533, 400));
}

// Every format that allows it is decoded at a reduced scale that still covers what is stored;
// the stored sizes come from the full picture all the same.
void TestPicture::reducedScale_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("decoded"); // of the 2001 × 1501 picture, asked for 300 × 200
    const QImage pic = kvtest::testPicture(2001, 1501);
    // 2001 / 4 = 500.25 and 1501 / 4 = 375.25 cover 300 × 200 and are rounded up; 1/8 would
    // give 251 × 188, smaller than 300 × 200.
    QTest::newRow("JPEG at 1/4") << kvtest::qtEncoded(pic, "jpeg") << QSize(501, 376);
    QTest::newRow("PNG at 1/4") << kvtest::qtEncoded(pic, "png") << QSize(501, 376);
    QTest::newRow("JPEG 2000 two levels down") << kvtest::jp2Encoded(pic) << QSize(501, 376);
    // A TIFF is read whole, then brought down once to what covers 300 × 200: the width needs
    // the larger share (300 / 2001 > 200 / 1501), so 300 × ceil(1501 × 300 / 2001 = 225.04).
    QTest::newRow("TIFF whole, then reduced once") << kvtest::qtEncoded(pic, "tiff") << QSize(300, 226);
    // A BMP likewise: 300 × 226.
    QTest::newRow("BMP whole, then reduced once") << kvtest::qtEncoded(pic, "bmp") << QSize(300, 226);
}

void TestPicture::reducedScale()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, decoded);
    const Decoded d = decodePicture(data, {}, QSize(300, 200));
    QVERIFY2(d.ok(), qPrintable(d.error));
    QCOMPARE(d.image.size(), decoded);
    QCOMPARE(d.fullSize, QSize(2001, 1501));
    // 2001 × 1501 in 600 × 400: min(0.2999, 0.2665) → 533.2 × 400 → 533 × 400; the
    // thumbnail 120 × 90.01 → 120 × 90.
    const MainPicture m = mainPicture(data, QSize(600, 400));
    QVERIFY2(m.ok(), qPrintable(m.error));
    QCOMPARE(jpegSize(m.photo).value_or(QSize()), QSize(533, 400));
    QCOMPARE(jpegSize(m.smallphoto).value_or(QSize()), QSize(120, 90));
    // The colours survive the reduction: left red, right blue.
    const QImage back = decode(m.photo);
    QVERIFY2(back.pixelColor(50, 200).red() > 180 && back.pixelColor(480, 200).blue() > 180,
             qPrintable(back.pixelColor(50, 200).name() + back.pixelColor(480, 200).name()));
}

// Pictures past the pixel limits are refused from their header, in a moment, naming the
// file, the size and the limit.
void TestPicture::pixelLimits_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    // 14,000 × 14,000 = 196 million pixels, past the 120 million that any picture may have.
    QTest::newRow("PNG 14000 x 14000") << bigPng(14000, 14000, false)
                                       << "图片“big.pic”太大（14000 × 14000 像素，超过 12000 万像素的上限），不能读取。";
    QTest::newRow("JPEG 12000 x 12000") << jpegClaiming(12000, 12000)
                                        << "图片“big.pic”太大（12000 × 12000 像素，超过 12000 万像素的上限），不能读取。";
    // 9,000 × 9,000 = 81 million: under 120 million, but a TIFF is decoded whole, and a whole
    // copy may have 64 million pixels.
    QTest::newRow("TIFF 9000 x 9000") << tiffClaiming(9000, 9000)
                                      << "图片“big.pic”太大（9000 × 9000 像素，超过 6400 万像素的上限），不能读取。";
}

void TestPicture::pixelLimits()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QVERIFY(!data.isEmpty());
    const kvtest::CpuTimer t;
    const Decoded d = decodeFor(data, [](QSize full) { return fittedSize(full, QSize(600, 400)); }, QStringLiteral("/tmp/big.pic"));
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!d.ok());
    QCOMPARE(d.error, message);
    QVERIFY(!fitted(data, QSize(600, 400)));
}

// A PNG of 8,000 × 8,000 (64 million pixels, 256 MB decoded whole) fitted into 600 × 400 is
// read through the scaling reader: the whole picture is never held.
void TestPicture::largePngDecodedReduced()
{
    const QByteArray png = bigPng(8000, 8000);
    const qint64 before = kvtest::residentBytes();
    const MainPicture m = mainPicture(png, QSize(600, 400), QStringLiteral("big.png"));
    QVERIFY2(m.ok(), qPrintable(m.error));
    // 8000 × 8000 in 600 × 400: min(0.075, 0.05) → 400 × 400; the thumbnail 120 × 120.
    QCOMPARE(jpegSize(m.photo).value_or(QSize()), QSize(400, 400));
    QCOMPARE(jpegSize(m.smallphoto).value_or(QSize()), QSize(120, 120));
    QVERIFY2(kvtest::residentBytes() - before < 100ll * 1024 * 1024, qPrintable(QString::number(kvtest::residentBytes() - before)));
}

void TestPicture::saveAsJpeg()
{
    QCOMPARE(withJpegExtension(QStringLiteral("/t/a")), QStringLiteral("/t/a.jpg"));
    QCOMPARE(withJpegExtension(QStringLiteral("/t/a.png")), QStringLiteral("/t/a.png.jpg"));
    QCOMPARE(withJpegExtension(QStringLiteral("/t/a.JPEG")), QStringLiteral("/t/a.JPEG"));
    QCOMPARE(withJpegExtension(QStringLiteral("/t/a"), QStringLiteral("JPEG Image File (*.jpeg)")),
             QStringLiteral("/t/a.jpeg"));
    QTemporaryDir dir;
    QString err;
    QVERIFY(!writeJpegFile(dir.filePath("none.jpg"), {}, &err));
    QCOMPARE(err, noPictureText());
    // A stored picture of another format is written as JPEG.
    const QByteArray png = kvtest::qtEncoded(kvtest::testPicture(40, 30), "png");
    QVERIFY(writeJpegFile(dir.filePath("p.jpg"), png, &err));
    QFile f(dir.filePath("p.jpg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(jpegSize(f.readAll()).value_or(QSize()), QSize(40, 30));
}

namespace {
// A small crafted JPEG 2000 file: the container and the codestream's first markers of a real
// 64 × 64 picture, the rest of the codestream overwritten with a repeating pattern of marker
// bytes and lengths, cut to 320 bytes (the size of the files that crash the library).
QByteArray craftedJp2()
{
    QByteArray d = kvtest::jp2Encoded(kvtest::testPicture(64, 64));
    const qsizetype siz = d.indexOf(QByteArray("\xFF\x51", 2));
    for (qsizetype i = siz + 24; i < d.size(); ++i)
        d[i] = "\xFF\x90\x00\x0A\xFF\x52\xFF\xFF"[i % 8];
    return d.left(320);
}
} // namespace

// JPEG 2000 is decoded in the reader process: a crafted file, a reader that crashes or one
// that answers garbage leave the program running with one message naming the file, and
// nothing of the picture is stored; a valid file still loads (the pipeline's rows).
void TestPicture::hostileJpeg2000_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("reader"); // empty: the program itself
    QTest::addColumn<QString>("reason");
    const QByteArray valid = kvtest::jp2Encoded(kvtest::testPicture(64, 48));
    QTest::newRow("crafted 320 bytes") << craftedJp2() << QStringList() << "";
    QTest::newRow("only the signature") << valid.left(12) << QStringList() << "";
    QTest::newRow("reader crashes") << valid << QStringList{"/bin/sh", "-c", "kill -SEGV $$"} << "异常终止";
    QTest::newRow("reader answers garbage")
        << valid << QStringList{"/bin/sh", "-c", "printf 'not an answer at all'"} << "结果不完整或已损坏";
    QTest::newRow("reader claims a huge copy")
        << valid << QStringList{"/bin/sh", "-c", "printf 'JPVK\\100\\0\\0\\0\\60\\0\\0\\0\\1\\377\\377\\0\\0\\377\\377\\0\\0'"}
        << "结果不完整或已损坏";
}

void TestPicture::hostileJpeg2000()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, reader);
    QFETCH(QString, reason);
    QVERIFY(!data.isEmpty());
    if (!reader.isEmpty())
        setPictureReaderCommand(reader.first(), reader.mid(1));
    const auto restore = qScopeGuard([] { setPictureReaderCommand({}); });
    const Decoded d = decodePicture(data, QStringLiteral("/tmp/样品.jp2"));
    QVERIFY(!d.ok());
    QCOMPARE(d.format, QStringLiteral("JPEG 2000"));
    QVERIFY2(d.error.startsWith(QStringLiteral("图片文件“样品.jp2”无法读取")) && d.error.contains(reason), qPrintable(d.error));
    const MainPicture stored = mainPicture(data, QSize(600, 400), QStringLiteral("/tmp/样品.jp2"));
    QVERIFY(!stored.ok());
    QVERIFY(stored.photo.isEmpty() && stored.smallphoto.isEmpty());
    QVERIFY(!thumbnail(data));
}

// A reader that never answers is stopped at its time limit.
void TestPicture::hangingJpeg2000Reader()
{
    setPictureReaderCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30")});
    const auto restore = qScopeGuard([] { setPictureReaderCommand({}); });
    bool tooBig = false;
    QSize full;
    QString fault;
    const QImage image = decodeJpeg2000Isolated(kvtest::jp2Encoded(kvtest::testPicture(8, 8)), {}, &tooBig, &full, &fault,
                                                ReaderLimits{.seconds = 1});
    QVERIFY(image.isNull());
    QVERIFY2(fault.contains(QStringLiteral("1 秒的时间上限")), qPrintable(fault));
}

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
