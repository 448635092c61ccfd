/*
 * Turns plain values into dashboard decisions, without reading the database. comparisonPeriods
 * gives the date ranges to sum, tenThousands brings such sums to display units, and comparePair
 * makes two bar heights and a percentage of them. BindComboBox and scopeBoxFilter belong together:
 * the first lists the choices a person's rights allow, the second turns the chosen text into a
 * bound SQL condition and checks it against that same list.
 */
#include "statistics/dashboardrules.h"

#include "data/levels.h"
#include "data/rules/numeric.h"

#include <cmath>

namespace kv::dash {

// firstDashboard refers to these entries by index, so moving or inserting one means changing its
// order array too.
const std::array<DashboardEntry, 8> &dashboardMenu()
{
    static const std::array<DashboardEntry, 8> menu{{
        {QStringLiteral("默认统计"), QStringLiteral("mrtj")},
        {QStringLiteral("业务统计"), QStringLiteral("ywtj")},
        {QStringLiteral("单证统计"), QStringLiteral("dztj")},
        {QStringLiteral("营销统计"), QStringLiteral("yxtj")},
        {QStringLiteral("产品统计"), QStringLiteral("cptj")},
        {QStringLiteral("客户统计"), QStringLiteral("custtj")},
        {QStringLiteral("供应商统计"), QStringLiteral("suptj")},
        {QStringLiteral("产品成交统计"), QStringLiteral("cpcjtj")},
    }};
    return menu;
}

// Stops at the first flag held: a person with both "yxtj" and "cptj" gets "产品统计", because index 4
// is tried before index 3.
QString firstDashboard(const std::function<bool(const QString &flag)> &holds)
{
    // Products come before marketing here, the reverse of the menu.
    static const int order[] = {0, 1, 2, 4, 3, 5, 6, 7};
    for (int i : order)
        if (holds(dashboardMenu()[size_t(i)].flag))
            return dashboardMenu()[size_t(i)].caption;
    return {};
}

ComparisonPeriods comparisonPeriods(const QDate &today)
{
    ComparisonPeriods p;
    const QDate first(today.year(), today.month(), 1);
    p.thisMonth = {first, today};
    // Counting from the first of the month avoids short-month trouble. For 2024-03-15 the periods
    // are 03-01 to 03-15, 02-01 to 02-29, and 2023-03-01 to 2023-03-31.
    const QDate last = first.addMonths(-1);
    p.lastMonth = {last, first.addDays(-1)};
    const QDate yearAgo(today.year() - 1, today.month(), 1);
    p.sameMonthLastYear = {yearAgo, yearAgo.addMonths(1).addDays(-1)};
    return p;
}

namespace {

// Under the default rounding mode std::rint takes halves to the even neighbour: 20.5 becomes 20.
int roundInt(double x) { return int(std::rint(x)); }

// The bar of `v` beside the larger value `top` (> 0), at least the minimum.
int scaled(double v, double top)
{
    if (v <= 0)
        return kBarMinimum;
    // With top 100, a value of 5 gives 4.1, rounded to 4 and then raised to 10.
    return std::max(kBarMinimum, roundInt(kBarHeight * v / top));
}

} // namespace

// For a = 30 and b = 120 the heights are 20 (from 20.5) and 82, and the change is 90 * 100 / 120,
// so "-75%". When neither value is positive the division by top is skipped and both bars stand at
// the minimum.
BarPair comparePair(double a, double b, const QString &prefix)
{
    BarPair p;
    const double top = std::max(a, b);
    p.thisHeight = top > 0 ? scaled(a, top) : kBarMinimum;
    p.prevHeight = top > 0 ? scaled(b, top) : kBarMinimum;
    QString change;
    // The sign comes from comparing a with b and the size from |b|, so a negative b still reads
    // correctly: from -100 to 50 is "+150%".
    if (b != 0) {
        const int n = roundInt(std::fabs(a - b) * 100 / std::fabs(b));
        change = (a >= b ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(n);
    } else if (a == 0) {
        change = QStringLiteral("+0");
    } else {
        change = a > 0 ? QStringLiteral("+100") : QStringLiteral("-100");
    }
    p.text = prefix + change + QLatin1Char('%');
    return p;
}

double tenThousands(double usd) { return num::toStored(num::roundHalfEven(usd / 10000.0L, 2)); }

QString monthLabel(int month) { return QString::number(month) + QStringLiteral("月"); }

ScopeBox BindComboBox(int viewScope, bool personView, const QStringList &departments, const QStringList &persons,
                      const QStringList &departPersons, const QString &self, bool comparison)
{
    ScopeBox box;
    const QString compare = QStringLiteral("个人对比");
    switch (viewScope) {
    case ScopeAll:
        box.personView = personView;
        box.personEnabled = box.departEnabled = true;
        if (personView)
            box.items = (comparison ? QStringList{compare} : QStringList{}) + persons;
        else
            box.items = QStringList{QStringLiteral("全公司")} + departments;
        break;
    case ScopeDepart:
        // The radio choice passed in counts under ScopeAll alone; the two narrower scopes force
        // the person view.
        box.personView = true;
        box.personEnabled = true;
        box.items = QStringList{QStringLiteral("本部门")} + departPersons;
        break;
    case ScopeOwn:
        // Both radio buttons stay disabled here, as the defaults of ScopeBox leave them.
        box.personView = true;
        box.items = (comparison ? QStringList{compare} : QStringList{}) + QStringList{self};
        break;
    default:
        break; // no permit row, no enter right or an unknown scope: an empty box
    }
    return box;
}

// The result is a fragment beginning with " and", to be appended to an existing where clause; an
// empty one means no restriction. `column` goes into the SQL text as it stands, while names are
// bound.
BoundQuery scopeBoxFilter(const ScopeBox &box, const QString &text, const QString &currentDepart, const QString &column)
{
    const BoundQuery nothing{QStringLiteral(" and 1=0"), {}};
    // This check keeps the filter within the rights: a ScopeOwn box lists the person's own name,
    // so another name yields " and 1=0". An empty box matches nothing for the same reason.
    if (text.isEmpty() || !box.items.contains(text))
        return nothing;
    const auto depart = [&](const QString &d) {
        return BoundQuery{QStringLiteral(" and %1depart=:box_depart").arg(column), {{QStringLiteral("box_depart"), d}}};
    };
    if (!box.personView)
        return text == QStringLiteral("全公司") ? BoundQuery{} : depart(text);
    if (text == QStringLiteral("本部门"))
        return depart(currentDepart);
    if (text == QStringLiteral("个人对比"))
        return nothing; // the marketing feedback quadrant compares persons by its own query
    return {QStringLiteral(" and %1salesman=:box_salesman").arg(column), {{QStringLiteral("box_salesman"), text}}};
}

} // namespace kv::dash
