#pragma once
// The ranking dashboards without a window: customers ("客户统计"), suppliers ("供应商统计") and
// product deals ("产品成交统计"). Each ranks groups (short names, types, sources, markets,
// founding years, products) by an amount or a count over a period, for the company, one
// department or one salesman, keeps the first N, and shows them in a grid with "合计：" and in
// a bar chart. The queries are declared here (bound values, sums in SQL, the years through the
// dialect helper, LIMIT after an ORDER BY on the aggregate); the division by 10,000 and the
// rounding (half to even) are done in C++ on the unrounded sums.
#include "data/engine/boundquery.h"
#include "statistics/figures.h"

#include <QStringList>

namespace kv::dash {

enum class RankBoard { Customer = 0, Supplier, Product };

// The dashboard's caption, flag and the items of its two boxes.
QString rankCaption(RankBoard b);           // "客户统计", "供应商统计", "产品成交统计"
QStringList rankAnalyses(RankBoard b);      // "客户简称", … / "供应商简称", "建立年份" / "出运产品", "报价产品", "产品建档年份"
QStringList rankMeasures(RankBoard b);      // "出运", "成交", "数量" / "金额", "数量" / "金额", "数量"
inline constexpr const char *kRankAll = "全部";

// The department and salesman boxes by the person's position: "系统管理员" and "总经理" any
// department (then "全部" or any person of it); "部门经理" the own department fixed, "全部" or
// any person of it; any other position the own department and name, both fixed.
struct RankBoxes {
    QStringList departs;          // the department box's items
    bool departEnabled = false;
    bool personVisible = false;   // the salesman box and its label
    bool personEnabled = false;
    bool personsFollowDepart = false; // the salesman box is filled from the department chosen
    QStringList persons;          // its items when fixed (other positions)
};
RankBoxes rankBoxes(const QString &position, const QStringList &departs, const QString &currentDepart, const QString &self);
// The salesman box of a department: "全部" and its persons.
QStringList rankPersons(const QStringList &departPersons);

struct RankRequest {
    RankBoard board = RankBoard::Customer;
    int analysis = 0, measure = 0;   // indexes into rankAnalyses()/rankMeasures()
    int top = 15;                    // "排名取前"
    Period period;
    QString depart, salesman;        // the boxes' texts
    QStringList departItems, personItems; // what the boxes offered: another text matches nothing
    QString datechoice;              // yuqi.datechoice: the date of the shipments
    int kind = 0;                    // database kind
};

struct RankQuery {
    BoundQuery rows;                 // columns: group, measure, second measure (sums, undivided)
    QString title;                   // "【d1--d2】期间…"
    QString keyCaption, valueCaption, secondCaption; // grid titles ("" second: no third column)
    QString axis;                    // the chart's left axis
    QString seriesName;              // the single chart's series ("客户个数" for counts)
    bool percentMarks = false;       // marks: each bar's share; else its value
    bool twoSeries = false;          // "产品建档年份": red "出运金额" and green "产品个数"
    bool measureVisible = true;      // the measure box is shown
    int forcedMeasure = -1;          // the measure box is set to this item (报价产品, 供应商简称)
    double divisor = 10000;          // the measure's unit (1: counts)
    int decimals = 2;                // its rounding
    double secondDivisor = 10000;
    int secondDecimals = 2;
};
RankQuery rankQuery(const RankRequest &r);

// The grid's rows: the group, the measure and the second measure in their units.
struct RankRow {
    QString label;
    double value = 0, second = 0;
};
QList<RankRow> rankRows(const RankQuery &q, const Rows &rows);
Series rankSeries(const QList<RankRow> &rows, bool second = false);
// "12.5%" marks: each bar's share of the bars shown, to 0.1 %, half to even.
QStringList percentMarks(const QList<RankRow> &rows);

} // namespace kv::dash
