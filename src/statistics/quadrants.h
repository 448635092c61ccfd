#pragma once
// The quadrant dashboards without a window: the business dashboard ("业务统计") and the
// documents dashboard ("单证统计"). Each has four quadrants, each a declared figure:
//   - a date-range quadrant: two dates, the groups of one query over the range;
//   - a year quadrant: a year and a scope box (ScopeSelector); the months of the year that
//     have rows, in order, and the year's total "年合计: " + total + unit.
// The queries are bound (the scope box's filter, the execution note, the dates), sums and
// counts in SQL, months through the dialect helper; the division by 10,000 and the rounding
// half to even in C++.
#include "data/engine/boundquery.h"
#include "statistics/figures.h"

#include <functional>

namespace kv::dash {

struct QuadrantInput {
    int kind = 0;          // database kind
    Period period;         // the pickers, or the whole year
    BoundQuery scope;      // the scope box's filter (" and …"), empty for "全公司"
    QString datechoice;    // yuqi.datechoice: the date of the shipments
    QString note;          // the execution note chosen (business, lower left)
    QString value;         // the value box's text ("全部": no condition)
};

struct QuadrantQuery {
    BoundQuery chart;      // rows: label or month number, figure
    BoundQuery total;      // one row, one figure (year quadrants and the quotation pie)
};

struct QuadrantSpec {
    QString id;            // the chart's name: "YwChart1", …
    QString caption;       // the label beside the pickers ("成交日期"); empty: none
    bool captionIsDatechoice = false; // the label shows yuqi.datechoice
    QString title, axis;   // the chart's title and its left axis
    bool year = false;     // a year quadrant
    QString scopeItem;     // the permit item of its scope box; empty: no scope box
    bool noteBox = false;  // the execution-note box (phrases of category "执行")
    bool pie = false;
    bool months = false;   // rows by month number: labels "n月"
    bool tenThousands = false; // amounts shown in 10,000
    QString unit;          // of the year's total: "万", "票", "个"; empty: no total
    // A value box beside the controls ("样品去向", "验货状况", "客户类型", "客户来源"): its items
    // are the one column of `valueItems` (bound :v_category = `valueCategory`), after "全部"
    // when `valueAll`.
    QString valueCaption, valueItems, valueCategory;
    bool valueAll = true;
    // With a value other than "全部", a date-range quadrant shows that value per month of a
    // year (rows by month number) through this query; empty: the value only filters `query`.
    std::function<QuadrantQuery(const QuadrantInput &)> valueQuery;
    std::function<QuadrantQuery(const QuadrantInput &)> query;
    // The chart title when it depends on the run ("业务员报价处理情况--" + note); empty: `title`.
    std::function<QString(const QuadrantInput &, double total)> titleOf;
};

// The quadrants in order: upper left, upper right, lower left, lower right.
QList<QuadrantSpec> businessQuadrants();
QList<QuadrantSpec> documentQuadrants();
// The products dashboard ("产品统计").
QList<QuadrantSpec> productQuadrants();

// The marketing dashboard ("营销统计") without its feedback quadrant: quotation sources (upper
// left), new customers by type (lower left) and by source (lower right).
QList<QuadrantSpec> marketingQuadrants();

// The feedback quadrant "报价单处理情况反馈": quotations and those that reached a feedback, per
// period (one query, both counts, so every period has both) or per salesman.
enum class FeedbackPeriod { Week = 0, Month, Year }; // "周", "月", "年"
struct FeedbackRequest {
    int kind = 0;                 // database kind
    QDate today;
    FeedbackPeriod period = FeedbackPeriod::Week;
    QString feedback;             // "成交" counts the executed flag, another text the note
    QString source;               // "全部" or the inquiry source
    BoundQuery scope;             // the scope box's filter (period mode)
    bool comparison = false;      // "个人对比": per salesman of `persons`
    QStringList persons;          // the salesmen the person's scope allows
};
struct FeedbackQuery {
    BoundQuery rows;              // key, quotations, with the feedback
    QString title;
    Period period;
};
FeedbackQuery feedbackQuery(const FeedbackRequest &r);
// Rows → the two series "报价票数" and the feedback's, labelled "n周", "n月", "n年" or by salesman.
struct FeedbackSeries {
    Series quotations, reached;
};
FeedbackSeries feedbackSeries(const FeedbackRequest &r, const Rows &rows);
// The ISO week of a date expression (weeks start on Monday, week 1 holds 4 January) as
// isoYear × 100 + week, the same on both databases.
QString isoWeekKey(int kind, const QString &expr);

// The whole year: 1 January to 31 December.
Period yearPeriod(int year);
// The chart of a quadrant's rows.
Series quadrantSeries(const QuadrantSpec &q, const Rows &rows);
// The total of its total query (0 without rows), in the quadrant's unit.
double quadrantTotal(const QuadrantSpec &q, const Rows &rows);
// "年合计: 12.5万"
QString yearTotalText(double total, const QString &unit);

} // namespace kv::dash
