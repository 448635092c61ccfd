#include "platform/outsidefile.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

namespace kv::outside {

namespace {

// Reads up to the root element: a DTD can only come before it. *more tells that the data
// ended before the root element (more may follow).
QString prologFault(QXmlStreamReader &x, bool *more = nullptr)
{
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("文件含有文档类型定义（DTD），为防止实体无限展开，不予读取");
        case QXmlStreamReader::StartElement:
            return {};
        default:
            break;
        }
    }
    if (more)
        *more = x.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    return {}; // empty or broken: the reader itself says so
}

} // namespace

QString fileFault(const QString &path, qint64 limit)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return QStringLiteral("文件不存在");
    // isFile() follows links: a link to a device is no regular file either.
    if (!fi.isFile())
        return QStringLiteral("不是普通文件（可能是文件夹或设备），不予读取");
    if (fi.size() > limit)
        return QStringLiteral("文件大小 %1 超过 %2 的上限").arg(sizeText(fi.size()), sizeText(limit));
    return {};
}

QString readFile(const QString &path, qint64 limit, QByteArray *out)
{
    out->clear();
    if (const QString fault = fileFault(path, limit); !fault.isEmpty())
        return fault;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("文件无法打开：%1").arg(f.errorString());
    out->reserve(qsizetype(std::min(f.size(), limit)));
    // In pieces, counting what really comes: the file may have grown since it was measured.
    constexpr qint64 kPiece = 1 << 20;
    for (;;) {
        const qsizetype at = out->size();
        out->resize(at + qsizetype(kPiece));
        const qint64 n = f.read(out->data() + at, kPiece);
        out->resize(at + qsizetype(std::max<qint64>(n, 0)));
        if (n < 0) {
            out->clear();
            return QStringLiteral("文件读取出错：%1").arg(f.errorString());
        }
        if (out->size() > limit) {
            out->clear();
            return QStringLiteral("文件大小超过 %1 的上限").arg(sizeText(limit));
        }
        if (n == 0)
            return {};
    }
}

QString xmlFault(const QByteArray &xml)
{
    // Fed in pieces, so that only the prolog is decoded: given the whole part (a sheet can be
    // many megabytes) the reader would decode all of it up front.
    constexpr qsizetype kPiece = 4096;
    QXmlStreamReader x;
    for (qsizetype at = 0;; at += kPiece) {
        x.addData(xml.mid(at, kPiece));
        bool more = false;
        const QString fault = prologFault(x, &more);
        if (!fault.isEmpty() || !more || at + kPiece >= xml.size())
            return fault;
    }
}

QString xmlFault(const QString &xml)
{
    QXmlStreamReader x(xml);
    return prologFault(x);
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024ll * 1024 && bytes % (1024ll * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024ll * 1024));
    if (bytes >= 1024ll * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 字节").arg(bytes);
}

} // namespace kv::outside
