#pragma once
// A photo-like JPEG for the benchmarks that store pictures: gradients with some noise, so that
// it compresses and decodes like a product photo of that size.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>

namespace benchdata {

inline QByteArray photoJpeg(int width = 600, int height = 400, quint32 seed = 7)
{
    QImage img(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, int(rng.bounded(64)) + 96));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 90);
    return out;
}

} // namespace benchdata
