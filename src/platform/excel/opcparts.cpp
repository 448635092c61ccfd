/*
 * Reads the relationship and workbook parts of an Office package with a streaming XML reader.
 * resolvePart() and relsOf() work on part names alone; parseRels() sends internal targets through
 * resolvePart(), so its callers get names counted from the package root. parseWorkbook() gives
 * sheets with relationship ids, which a caller looks up in the hash that parseRels() fills for the
 * workbook part.
 */
#include "platform/excel/opcparts.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace kv::excel::opc {

namespace {
QString relAttr(const QXmlStreamReader &x, QLatin1StringView local)
{
    // The namespace test keeps a plain attribute with the same local name, such as an unprefixed
    // id, from being taken for the relationship id.
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == local && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

bool xmlError(const QXmlStreamReader &x, QString *error)
{
    if (!x.hasError())
        return false;
    *error = QStringLiteral("%1（第%2行）").arg(x.errorString()).arg(x.lineNumber());
    return true;
}
} // namespace

QString resolvePart(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'));
    parts.removeLast(); // the file itself
    for (const QString &p : target.split(QLatin1Char('/'))) {
        // For the base xl/drawings/drawing1.xml and the target ../media/a.png, the dots take away
        // "drawings" and give xl/media/a.png; at the root there is nothing left to take away.
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != QLatin1String(".") && !p.isEmpty()) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

QString relsOf(const QString &part)
{
    // Without a slash lastIndexOf() gives -1, so the folder is empty and the whole name follows
    // _rels/.
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

bool parseRels(const QByteArray &data, const QString &sourcePart, QHash<QString, Rel> *out, QString *error,
               int maxRels)
{
    QXmlStreamReader x(data);
    int count = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
            if (maxRels >= 0 && ++count > maxRels) {
                if (error)
                    *error = QStringLiteral("关系超过 %1 个的上限").arg(maxRels);
                return false;
            }
            const auto a = x.attributes();
            QString target = a.value(QLatin1String("Target")).toString();
            // An external target is no part name: resolving it would drop the empty pieces between
            // its slashes.
            if (a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
                target = resolvePart(sourcePart, target);
            out->insert(a.value(QLatin1String("Id")).toString(), {a.value(QLatin1String("Type")).toString(), target});
        }
    }
    return !xmlError(x, error);
}

bool parseWorkbook(const QByteArray &data, BookInfo *out, QString *error)
{
    QXmlStreamReader x(data);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto a = x.attributes();
        if (x.name() == QLatin1String("workbookPr")) {
            const auto v = a.value(QLatin1String("date1904"));
            out->date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (x.name() == QLatin1String("workbookView") && a.hasAttribute(QLatin1String("activeTab"))) {
            out->activeTab = a.value(QLatin1String("activeTab")).toInt();
        } else if (x.name() == QLatin1String("sheet")) {
            out->sheets << SheetRef{a.value(QLatin1String("name")).toString(), relAttr(x, QLatin1StringView("id"))};
        }
    }
    return !xmlError(x, error);
}

} // namespace kv::excel::opc
