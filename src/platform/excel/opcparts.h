#pragma once
// Parts and relationships of an Office package (internal to the Excel layer).
#include <QByteArray>
#include <QHash>
#include <QString>

namespace kv::excel::opc {

struct Rel {
    QString type, target; // target resolved to a part name, unless external
};

// The part that `target` names, seen from the folder of `base` ("" for the package root).
QString resolvePart(const QString &base, const QString &target);
// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml"; "_rels/.rels" for "".
QString relsOf(const QString &part);
// Relationships by id from a .rels part; false with *error on bad XML.
// `maxRels` (when not negative): more relationships than this are refused while they are read.
bool parseRels(const QByteArray &data, const QString &sourcePart, QHash<QString, Rel> *out, QString *error,
               int maxRels = -1);

// What a workbook part says: its sheets (name and relationship id), the active tab and the
// date system.
struct SheetRef {
    QString name, rid;
};
struct BookInfo {
    QList<SheetRef> sheets;
    int activeTab = 0;
    bool date1904 = false;
};
bool parseWorkbook(const QByteArray &data, BookInfo *out, QString *error);

} // namespace kv::excel::opc
