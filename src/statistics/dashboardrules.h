#pragma once
// Rules of the dashboards without a window: which dashboard a person sees first, the
// comparison periods and bar pairs of the default dashboard, and the scope boxes of the
// chart quadrants with the filter that their choice makes.
#include "data/engine/boundquery.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace kv::dash {

// The dashboards of the menu "统计", in menu order, with the person flag that opens each.
struct DashboardEntry {
    QString caption; // "默认统计", …
    QString flag;    // "mrtj", …
};
const std::array<DashboardEntry, 8> &dashboardMenu();

// The caption of the first dashboard whose flag `holds` grants, in the order of the first
// showing (default, business, documents, products, marketing, customers, suppliers, product
// deals); "" when none: the background picture shows.
QString firstDashboard(const std::function<bool(const QString &flag)> &holds);

// A period of whole days, both ends included.
struct Period {
    QDate from, to;
    bool operator==(const Period &o) const { return from == o.from && to == o.to; }
};
// This month so far, the whole previous month (December of the year before in January) and
// the whole same month of the year before (February with the days that year had).
struct ComparisonPeriods {
    Period thisMonth, lastMonth, sameMonthLastYear;
};
ComparisonPeriods comparisonPeriods(const QDate &today);

// One bar pair: this month's value a against a previous value b.
struct BarPair {
    int thisHeight = 0; // pixels
    int prevHeight = 0;
    QString text;       // prefix + "+n%" or "-n%"
};
inline constexpr int kBarHeight = 82;   // the bar of the larger value
inline constexpr int kBarMinimum = 10;  // no bar is lower
// The bar of the larger positive value is kBarHeight high at every run, the other scaled to it
// (half to even) and at least kBarMinimum; a value of 0 or less stands at kBarMinimum. The text
// is the change against b in whole per cent: "+0%" when both are 0, "+100%" from 0 to a
// positive value, "-100%" from 0 to a negative one.
BarPair comparePair(double a, double b, const QString &prefix);

// A sum in US dollars as the dashboards show it: in 10,000 USD, two decimals, half to even.
double tenThousands(double usd);
// The label of a month number: "3月".
QString monthLabel(int month);

// ---- scope boxes ------------------------------------------------------------------------

// What a scope box of a quadrant holds for the rights of its item.
struct ScopeBox {
    QStringList items;           // empty: the quadrant shows nothing
    bool personView = false;     // the radio button "个人" is selected (else "部门")
    bool personEnabled = false;
    bool departEnabled = false;
};
// `BindComboBox`: `viewScope` of the item's rights (ScopeAll, ScopeDepart, ScopeOwn; any other
// value, also a missing permit row, gives an empty box); `personView` the radio button chosen;
// `departments` and `persons` the lists in their order, `departPersons` the persons of the
// signed-in person's department, `self` the person's own name; `comparison` adds "个人对比"
// (the marketing feedback box).
ScopeBox BindComboBox(int viewScope, bool personView, const QStringList &departments, const QStringList &persons,
                      const QStringList &departPersons, const QString &self, bool comparison = false);

// The filter of a scope box's text, bound: department view "全公司" none, another text that
// department; person view "本部门" the signed-in person's department, another text that
// salesman. A text that is not in the box's items matches nothing. `column` prefixes the
// columns ("a.").
BoundQuery scopeBoxFilter(const ScopeBox &box, const QString &text, const QString &currentDepart,
                          const QString &column = {});

} // namespace kv::dash
