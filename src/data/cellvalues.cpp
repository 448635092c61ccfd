#include "data/cellvalues.h"

#include "data/engine/schema.h"

#include <QDate>
#include <QDateTime>

namespace kv::excel {

QVariant typedCellValue(const schema::Column *c, const QVariant &v)
{
    if (v.isNull() || !c)
        return v.isNull() ? QVariant() : QVariant(v.toString());
    switch (c->type) {
    case schema::ColType::SmallInt:
    case schema::ColType::Integer:
    case schema::ColType::AutoNumber:
    case schema::ColType::Double:
    case schema::ColType::Currency:
        return v.toDouble();
    case schema::ColType::DateTime: {
        // A day without a time is read as the day it names: converting its text to a local
        // date-time would ask the time zone (a look at the zone file) for every cell.
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v : QVariant();
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            const QStringView rest = QStringView(s).mid(10);
            if (rest.isEmpty() || rest == u" 00:00:00" || rest == u"T00:00:00")
                if (const QDate day = QDate::fromString(s.left(10), Qt::ISODate); day.isValid())
                    return day;
        }
        QDateTime d = v.toDateTime();
        if (!d.isValid())
            d = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (!d.isValid())
            return {};
        return d.time() == QTime(0, 0) ? QVariant(d.date()) : QVariant(d);
    }
    case schema::ColType::YesNo:
        return v.toBool();
    default:
        return v.toString();
    }
}

} // namespace kv::excel
