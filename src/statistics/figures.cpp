/*
 * Builds the SQL for sums of contracts and shipments and shapes the returned rows into chart
 * series and figures. sourceOf picks table and columns, and grouped and total put the same period
 * condition around them. defaultDashboardQueries and defaultDashboard are tied by position: the
 * first emits ten queries in a fixed order, the second reads ten results in that order. The steps
 * are separate so that the queries can run elsewhere; loadDefaultDashboard does it all on the
 * calling thread.
 */
#include "statistics/figures.h"

#include "data/engine/db.h"
#include "data/levels.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::dash {

namespace {

// Pieces of SQL text, not values: they come from literals in this code, and `condition` is either
// empty or starts with " and".
struct Source {
    QString table, date, amount, condition;
};

// Monthly and yearly shipments sum different columns, usdamt1 and usdamt, so the two charts need
// not add up to the same amount. `datechoice` has no effect on contracts.
Source sourceOf(Amounts what, const QString &datechoice)
{
    switch (what) {
    case Amounts::Contracts:
        return {QStringLiteral("contract"), QStringLiteral("sdate"), QStringLiteral("usdamt1"), QStringLiteral(" and cntr_type=:fig_kind")};
    case Amounts::ShipmentsMonthly:
        return {QStringLiteral("document"), shipmentDateColumn(datechoice), QStringLiteral("usdamt1"), {}};
    case Amounts::ShipmentsYearly:
        return {QStringLiteral("document"), shipmentDateColumn(datechoice), QStringLiteral("usdamt"), {}};
    }
    return {};
}

// The rows of the period: from its first day up to the end of its last.
QString periodWhere(const Source &s) { return QStringLiteral(" where %1>=:fig_from and %1<:fig_to").arg(s.date) + s.condition; }

// The end is the day after the last, compared with "<", so rows with a time of day on the last day
// still count: 03-01 to 03-15 becomes >= 03-01 and < 03-16. fig_kind is added just for contracts,
// whose condition alone contains that placeholder.
QVariantMap periodParams(Amounts what, const Period &p)
{
    QVariantMap m{{QStringLiteral("fig_from"), p.from}, {QStringLiteral("fig_to"), p.to.addDays(1)}};
    if (what == Amounts::Contracts)
        m.insert(QStringLiteral("fig_kind"), QStringLiteral("出口合同"));
    return m;
}

// The inner select names the month or year expression n, so the outer one can group and order by
// it without repeating it.
BoundQuery grouped(const QString &part, Amounts what, const Period &p, const QString &datechoice)
{
    const Source s = sourceOf(what, datechoice);
    return {QStringLiteral("select n, sum(amount) from (select %1 as n, %2 as amount from %3%4) t group by n order by n")
                .arg(part, s.amount, s.table, periodWhere(s)),
            periodParams(what, p)};
}

// Rows without a date part are skipped. A month or year without rows gets no point at all, not a
// zero, so a series may have gaps.
Series series(const Rows &rows, const std::function<QString(int)> &label)
{
    Series out;
    for (const QVariantList &r : rows)
        if (r.size() >= 2 && !r[0].isNull())
            out.append({label(r[0].toInt()), tenThousands(r[1].toDouble())});
    return out;
}

} // namespace

// On failure `rows` keeps its old content, since it is cleared after the query has succeeded.
bool readRows(const Db &db, const BoundQuery &q, Rows *rows, DbError *err)
{
    auto r = db.exec(q.sql, q.params, err);
    if (!r)
        return false;
    rows->clear();
    const int columns = r->record().count();
    while (r->next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << r->value(i);
        rows->append(row);
    }
    return true;
}

// A failed query gives an empty list, just like one without rows; no error is passed on.
QStringList readColumn(const Db &db, const QString &sql, const QVariantMap &params)
{
    QStringList out;
    if (auto q = db.exec(sql, params))
        while (q->next())
            out << q->value(0).toString();
    return out;
}

QStringList departPersons(const Db &db, const QString &depart)
{
    return readColumn(db, QStringLiteral("select a.name from person a inner join depart b on a.depart_id=b.depart_id"
                                         " where b.depart=:depart order by a.person_id"),
                      {{QStringLiteral("depart"), depart}});
}

// Reads just the lists that BindComboBox uses for the same scope. Under ScopeOwn, or an unknown
// scope, all lists stay empty, because the person's own name comes from elsewhere.
Staff readStaff(const Db &db, int viewScope, const QString &depart)
{
    Staff s;
    if (!db.isValid())
        return s;
    if (viewScope == ScopeAll) {
        s.departs = readColumn(db, QStringLiteral("select depart from depart order by depart_id"));
        s.persons = readColumn(db, QStringLiteral("select name from person order by person_id"));
    } else if (viewScope == ScopeDepart) {
        s.departPersons = departPersons(db, depart);
    }
    return s;
}

// Any text other than "装船日期", also an empty one, selects the invoice date; surrounding blanks are
// ignored.
QString shipmentDateColumn(const QString &datechoice)
{
    return datechoice.trimmed() == QStringLiteral("装船日期") ? QStringLiteral("shipment") : QStringLiteral("invoicedate");
}

// Groups by month number alone, so the period should lie within one year: March of two years would
// fall into one sum.
BoundQuery perMonth(int kind, Amounts what, const Period &p, const QString &datechoice)
{
    return grouped(sql::month(kind, sourceOf(what, datechoice).date), what, p, datechoice);
}

BoundQuery perYear(int kind, Amounts what, const Period &p, const QString &datechoice)
{
    return grouped(sql::year(kind, sourceOf(what, datechoice).date), what, p, datechoice);
}

// Gives one row even when nothing matches; its sum is then NULL, which defaultDashboard turns into
// 0.
BoundQuery total(Amounts what, const Period &p, const QString &datechoice)
{
    const Source s = sourceOf(what, datechoice);
    return {QStringLiteral("select sum(%1) from %2%3").arg(s.amount, s.table, periodWhere(s)), periodParams(what, p)};
}

Series monthSeries(const Rows &rows) { return series(rows, monthLabel); }

Series yearSeries(const Rows &rows)
{
    return series(rows, [](int y) { return QString::number(y); });
}

// Adds the points as already rounded, so the total agrees with the figures displayed. Two points
// of 12,344 USD show 1.23 each and total 2.46, though 24,688 USD would round to 2.47. The factor
// 10000 undoes the division in tenThousands, leaving its rounding.
double seriesTotal(const Series &s)
{
    long double sum = 0;
    for (const SeriesPoint &p : s)
        sum += p.value;
    return tenThousands(double(sum * 10000));
}

QString DefaultDashboard::contractsMonthTitle() const { return QString::number(year) + QStringLiteral("年每月出口成交示意图"); }
QString DefaultDashboard::shipmentsMonthTitle() const { return QString::number(year) + QStringLiteral("年每月出货示意图"); }
QString DefaultDashboard::contractsYearTitle() const
{
    // Names the same span that defaultDashboardQueries reads: for 2024 it runs from 2020 to 2024.
    return QString::number(year - 4) + QStringLiteral("年--") + QString::number(year) + QStringLiteral("年出口成交金额");
}
QString DefaultDashboard::shipmentsYearTitle() const
{
    return QString::number(year - 4) + QStringLiteral("年--") + QString::number(year) + QStringLiteral("年出货金额");
}

QList<BoundQuery> defaultDashboardQueries(int kind, const QDate &today, const QString &datechoice)
{
    const Period thisYear{QDate(today.year(), 1, 1), today};
    // Four whole years and the current one up to today.
    const Period fiveYears{QDate(today.year() - 4, 1, 1), today};
    QList<BoundQuery> q{perMonth(kind, Amounts::Contracts, thisYear, datechoice),
                        perMonth(kind, Amounts::ShipmentsMonthly, thisYear, datechoice),
                        perYear(kind, Amounts::Contracts, fiveYears, datechoice),
                        perYear(kind, Amounts::ShipmentsYearly, fiveYears, datechoice)};
    const ComparisonPeriods p = comparisonPeriods(today);
    // Adds results 4 to 9 as pairs, contracts before shipments, for this month, last month and the
    // same month last year. defaultDashboard relies on this order.
    for (const Period &period : {p.thisMonth, p.lastMonth, p.sameMonthLastYear})
        q << total(Amounts::Contracts, period, datechoice) << total(Amounts::ShipmentsMonthly, period, datechoice);
    return q;
}

DefaultDashboard defaultDashboard(const QDate &today, const QList<Rows> &rows)
{
    DefaultDashboard d;
    d.year = today.year();
    // With an incomplete set just the year is filled in, which is enough for the titles; the rest
    // keeps its defaults.
    if (rows.size() < 10)
        return d;
    d.contractsPerMonth = monthSeries(rows[0]);
    d.shipmentsPerMonth = monthSeries(rows[1]);
    d.contractsPerYear = yearSeries(rows[2]);
    d.shipmentsPerYear = yearSeries(rows[3]);
    const auto sum = [](const Rows &r) { return tenThousands(r.isEmpty() || r.first().isEmpty() ? 0 : r.first().first().toDouble()); };
    // Index 0 is this month, 1 last month, 2 the same month last year; i = 2 reads rows[8] and
    // rows[9].
    for (int i = 0; i < 3; ++i) {
        d.contracts[i] = sum(rows[4 + 2 * i]);
        d.shipments[i] = sum(rows[5 + 2 * i]);
    }
    // The percentages are worked out from amounts already rounded to two decimals in 10,000 USD,
    // not from the raw dollars.
    d.contractMonth = comparePair(d.contracts[0], d.contracts[1], QStringLiteral("月环比"));
    d.contractYear = comparePair(d.contracts[0], d.contracts[2], QStringLiteral("月同比"));
    d.shipmentMonth = comparePair(d.shipments[0], d.shipments[1], QStringLiteral("月环比"));
    d.shipmentYear = comparePair(d.shipments[0], d.shipments[2], QStringLiteral("月同比"));
    return d;
}

// Stops at the first failing query and leaves `out` unchanged, so the caller never gets
// half-filled figures.
bool loadDefaultDashboard(const Db &db, const QDate &today, const QString &datechoice, DefaultDashboard *out, DbError *err)
{
    QList<Rows> all;
    for (const BoundQuery &q : defaultDashboardQueries(db.kind(), today, datechoice)) {
        Rows rows;
        if (!readRows(db, q, &rows, err))
            return false;
        all << rows;
    }
    *out = defaultDashboard(today, all);
    return true;
}

} // namespace kv::dash
