#pragma once
// WHERE clauses of the list pages, in bound form: fixed texts with named parameters and the
// values that go with them. The view scope comes from viewScopeFilter() (rights.h), the
// period binds :d1 and :d2, and a page's own conditions are fixed texts.
#include "data/rights.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::lists {

// Collects conditions and their values; result() joins them with " and " behind " where ".
class WhereBuilder {
public:
    // A condition without "where"/"and" ("fenlei='客户'", "wdate>=:d1").
    WhereBuilder &add(const QString &condition, const QVariantMap &params = {});
    // A fragment that starts with " where " or " and " (viewScopeFilter, referenceFilter).
    WhereBuilder &add(const BoundQuery &fragment);
    bool isEmpty() const { return conditions_.isEmpty(); }
    // "" without conditions, else " where a and b …".
    BoundQuery result() const;
    // "" without conditions, else " and a and b …" (to follow a fixed where clause).
    BoundQuery andResult() const;

private:
    QStringList conditions_;
    QVariantMap params_;
};

// What a page filter is built from.
struct PageFilterInput {
    bool viewScope = true;       // false: the page lists every record (service providers, …)
    int scopeLevel = ScopeMissing; // ViewScope of the page's rights
    QString column;              // prefix of the scope columns ("a." for joined queries)
    bool periodOn = false;
    QString dateColumn;          // empty: the page has no period
    QDate periodStart, periodEnd;
    QStringList conditions;      // the page's fixed conditions
    QVariantMap conditionParams; // values of parameters that those conditions name
};

// The page filter: the view scope, then the period (dateColumn>=:d1 and dateColumn<=:d2),
// then the page's own conditions. An empty or unknown scope matches no record.
BoundQuery pageFilter(const PageFilterInput &in);

} // namespace kv::lists
