#pragma once
// The business analysis ("业务分析") without a window: a ranking of salesmen, departments,
// partners, commodity classes, product names or item numbers by export deals, purchases,
// shipments or profit, and two counts (inspection states of shipped lines, follow-up states of
// quotations), over a period. Read-only: a commodity without a class counts as "未分类商品" in
// the query; lines whose rate divisor (the contract's `yjusdrate`, the cost sheet's
// `rmbusdrate`) is 0 or empty are left out and counted apart. Rankings keep at most N entries,
// and every entry tied with the N-th.
#include "data/engine/boundquery.h"
#include "statistics/figures.h"

#include <QStringList>

namespace kv::dash {

enum class Content { Export = 0, Purchase, Shipment, Profit, Inspection, Quotation };
enum class Target { Salesman = 0, Depart, Partner, Class0, Class1, Class2, Class3, Product, Item };

// "出口成交", "采购成交", "出货金额", "利润", "验货商品", "报价分析".
QStringList analysisContents();
// The items of "分析对象" for a content (none for the two counts).
QStringList analysisTargets(Content content);

struct AnalysisRequest {
    Content content = Content::Export;
    Target target = Target::Salesman;
    int top = 20;                 // "排名取前"
    Period period;
    QString datechoice;           // yuqi.datechoice: the date of the shipments
    int scope = 0;                // view scope of the item "业务分析"
};

struct AnalysisQuery {
    BoundQuery rows;        // columns: salesman (the key), amount (the sum, not yet divided)
    BoundQuery skipped;     // one count: lines left out for a rate divisor of 0 or empty (sql empty: none)
    QString title;
    QString keyCaption, amountCaption;
    bool tenThousands = true; // the amounts are shown in 10,000
};
AnalysisQuery analysisQuery(const AnalysisRequest &r);

// Rows (key, sum) → the series shown (divided by 10,000 where the content says, two decimals).
Series analysisSeries(const AnalysisQuery &q, const Rows &rows);

} // namespace kv::dash
