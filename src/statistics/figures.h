#pragma once
// The figures of the dashboards without a window. A figure is a declared query (bound SQL,
// dates and months through the dialect helper, sums in SQL) and a pure function from its rows
// to a series: labels and values, divided by 10,000 and rounded half to even in C++ so that
// both databases show the same figures.
//
// The default dashboard: this year's export contracts (by `sdate`, amount `usdamt1`) and
// shipments (by the date column that `yuqi.datechoice` chooses) per month, the five years up to
// this one, and this month against the previous month and the same month of the year before.
#include "data/engine/boundquery.h"
#include "statistics/dashboardrules.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace kv {

class Db;
struct DbError;

namespace dash {

struct SeriesPoint {
    QString label;
    double value = 0;
    bool operator==(const SeriesPoint &o) const { return label == o.label && value == o.value; }
};
using Series = QList<SeriesPoint>;

// The rows of a figure's query: each row its column values in order.
using Rows = QList<QVariantList>;
bool readRows(const Db &db, const BoundQuery &q, Rows *rows, DbError *err = nullptr);
// The first column of a query's rows as text (the items of a pick list); empty on failure.
QStringList readColumn(const Db &db, const QString &sql, const QVariantMap &params = {});
// What the scope boxes of a view scope list: every department and person for ScopeAll, the
// persons of `depart` for ScopeDepart, nothing otherwise.
struct Staff {
    QStringList departs, persons, departPersons;
};
Staff readStaff(const Db &db, int viewScope, const QString &depart);
// The persons of one department, in their order.
QStringList departPersons(const Db &db, const QString &depart);

// What is summed and by which date.
enum class Amounts {
    Contracts,         // export contracts, sdate, usdamt1
    ShipmentsMonthly,  // shipping documents, the chosen date, usdamt1
    ShipmentsYearly,   // shipping documents, the chosen date, usdamt
};
// The date column of the shipments: "装船日期" the shipment date, any other value the invoice date.
QString shipmentDateColumn(const QString &datechoice);

// Per month (rows: month number, sum) or per year (rows: year, sum) of a period; the periods
// include both ends whatever time a date holds.
BoundQuery perMonth(int kind, Amounts what, const Period &p, const QString &datechoice);
BoundQuery perYear(int kind, Amounts what, const Period &p, const QString &datechoice);
// The sum of a period (one row, one value; empty when nothing).
BoundQuery total(Amounts what, const Period &p, const QString &datechoice);

// Rows (number, sum in USD) → labels (the month with "月", the year as it is) and values in
// 10,000 USD.
Series monthSeries(const Rows &rows);
Series yearSeries(const Rows &rows);
double seriesTotal(const Series &s);

// Everything the default dashboard shows.
struct DefaultDashboard {
    int year = 0;
    Series contractsPerMonth, shipmentsPerMonth, contractsPerYear, shipmentsPerYear;
    double contracts[3] = {0, 0, 0}; // this month, last month, same month last year (10,000 USD)
    double shipments[3] = {0, 0, 0};
    BarPair contractMonth, contractYear, shipmentMonth, shipmentYear;
    QString contractsMonthTitle() const;  // Y + "年每月出口成交示意图"
    QString shipmentsMonthTitle() const;  // Y + "年每月出货示意图"
    QString contractsYearTitle() const;   // (Y − 4) + "年--" + Y + "年出口成交金额"
    QString shipmentsYearTitle() const;   // (Y − 4) + "年--" + Y + "年出货金额"
};
// The queries of the default dashboard in order: contracts and shipments per month of this
// year, per year of the five years, then the sums of contracts and shipments of this month,
// the previous month and the same month of the year before.
QList<BoundQuery> defaultDashboardQueries(int kind, const QDate &today, const QString &datechoice);
// The dashboard from the rows of those queries.
DefaultDashboard defaultDashboard(const QDate &today, const QList<Rows> &rows);
// Reads the default dashboard as of `today` on `db`; false with `err` when a query failed
// (`out` is then left as it was).
bool loadDefaultDashboard(const Db &db, const QDate &today, const QString &datechoice, DefaultDashboard *out,
                          DbError *err = nullptr);

} // namespace dash
} // namespace kv
