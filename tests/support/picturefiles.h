#pragma once
// Picture files made by the tests themselves: a test picture and its bytes in every format
// the picture pipeline meets, written by Qt's writers or by small writers of our own (GIF,
// deflate TIFF, JPEG 2000), so that no binary fixture is committed.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace kvtest {

// A w × h picture: the left half red, the right half blue (with a faint gradient), so that
// a swap of colour channels shows. With `alpha`, the top-left quarter is transparent.
QImage testPicture(int w, int h, bool alpha = false);

// A w × h picture of one colour.
QImage plainPicture(int w, int h, QColor colour);

// Encoded by Qt's writer ("jpeg", "png", "bmp", "tiff", "ico" …); `progressive` for JPEG.
QByteArray qtEncoded(const QImage &img, const char *format, bool progressive = false);
// GIF 89a with an uncompressed LZW stream (clear codes keep the codes 9 bits wide).
QByteArray gifEncoded(const QImage &img);
// Baseline TIFF, RGB, one strip compressed with deflate (compression 8).
QByteArray deflateTiff(const QImage &img);
// JPEG 2000 (JP2 file format), lossless, through OpenJPEG.
QByteArray jp2Encoded(const QImage &img);

// Writes bytes to a file; false when it cannot.
bool writeFile(const QString &path, const QByteArray &data);

} // namespace kvtest
