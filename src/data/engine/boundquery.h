#pragma once
// A statement with the values bound to its named parameters: what a query builder returns,
// a filter adds to a WHERE clause and a dataset opens (Dataset::setQuery). Values never go
// into the text.
#include <QString>
#include <QVariantMap>

namespace kv {

struct BoundQuery {
    QString sql;
    QVariantMap params;
    bool operator==(const BoundQuery &o) const { return sql == o.sql && params == o.params; }
};

} // namespace kv
