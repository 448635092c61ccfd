#pragma once
// Small fixtures shared by the report tests: the sample templates and in-memory data.
#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QBuffer>
#include <memory>

namespace kv::report::testdata {

inline QString templatePath(const QString &name)
{
    const QString root = qEnvironmentVariable("KORVALIS_SOURCE_DIR", QStringLiteral(".."));
    return QDir(root).filePath(QStringLiteral("templates/report/") + name);
}

inline QByteArray pngPicture(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A quotation header and n lines; line i has qty i, price 1.5 and amount qty * price.
inline void bindQuotation(ReportEngine &e, int lines, bool photos = false)
{
    auto head = std::make_shared<MemoryDataSource>(QStringList{"pricelist_id", "pdate", "cust_name"});
    head->addRow(QVariantList{"QT2024-001", QDate(2024, 3, 8), QStringLiteral("ACME Import GmbH 艾克米")});
    auto lst = std::make_shared<MemoryDataSource>(
        QStringList{"com_id", "description", "qty", "price", "amount", "photo"});
    const QByteArray pic = photos ? pngPicture(40, 20, Qt::darkCyan) : QByteArray();
    for (int i = 1; i <= lines; ++i)
        lst->addRow(QVariantList{QStringLiteral("KV-%1").arg(i, 4, 10, QLatin1Char('0')),
                                 QStringLiteral("陶瓷杯 Ceramic mug %1").arg(i), i, 1.5, i * 1.5, pic});
    e.bind(QStringLiteral("frDBPrice"), head);
    e.bind(QStringLiteral("frDBPricelst"), lst);
}

} // namespace kv::report::testdata
