/*
 * Turns a RankRequest into SQL with bound values plus everything needed to show the result, and
 * converts the rows that come back. rankQuery() picks one of three builders by board; they share
 * periodWhere() for the period and the person, and return the group, a measure and a second
 * measure as columns. rankRows() depends on that column order and applies the divisors and
 * decimals which the builder left in the RankQuery. rankSeries() and percentMarks() then work on
 * the converted rows, so charts and shares use the rounded figures. The code holds no state; the
 * caller keeps the query together with its rows.
 */
#include "statistics/rankings.h"

#include "data/engine/db.h"
#include "data/rules/numeric.h"
#include "lists/listfilter.h"

namespace kv::dash {

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// The department or salesman chosen: "全部" departments no condition; else a salesman other
// than "全部" wins, or the department. A text the boxes did not offer matches nothing.
BoundQuery personFilter(const RankRequest &r, const QString &alias)
{
    lists::WhereBuilder w;
    // Even "全部" must have been offered: where the box holds just the person's own department, it
    // matches nothing instead of opening all departments.
    if (r.depart.isEmpty() || r.depart == s(kRankAll))
        return r.departItems.contains(r.depart) ? BoundQuery{} : BoundQuery{QStringLiteral(" and 1=0"), {}};
    if (!r.departItems.contains(r.depart))
        return {QStringLiteral(" and 1=0"), {}};
    // A named salesman replaces the department condition instead of adding to it, so records of
    // that person under another department count too.
    if (!r.salesman.isEmpty() && r.salesman != s(kRankAll)) {
        if (!r.personItems.contains(r.salesman))
            return {QStringLiteral(" and 1=0"), {}};
        w.add(alias + QStringLiteral("salesman=:rk_salesman"), {{QStringLiteral("rk_salesman"), r.salesman}});
    } else {
        w.add(alias + QStringLiteral("depart=:rk_depart"), {{QStringLiteral("rk_depart"), r.depart}});
    }
    return w.andResult();
}

// "column >= from and column < the day after to", with the person filter on `alias`.
BoundQuery periodWhere(const RankRequest &r, const QString &column, const QString &alias)
{
    // The end date is inclusive for the user but exclusive in SQL: with `to` 2024-03-31 the
    // condition is < 2024-04-01, so a time of day on the last day still counts. The text starts
    // with " where", so builders append further conditions with " and".
    BoundQuery f = personFilter(r, alias);
    f.sql = QStringLiteral(" where %1>=:rk_from and %1<:rk_to").arg(column) + f.sql;
    f.params.insert(QStringLiteral("rk_from"), r.period.from);
    f.params.insert(QStringLiteral("rk_to"), r.period.to.addDays(1));
    return f;
}

QString span(const RankRequest &r)
{
    // Shows the chosen end date itself, not the day after it that the query binds.
    return QStringLiteral("【%1--%2】").arg(r.period.from.toString(QStringLiteral("yyyy-MM-dd")), r.period.to.toString(QStringLiteral("yyyy-MM-dd")));
}

// A text group leaves out the rows without it; a year group leaves out none.
QString present(const QString &group) { return QStringLiteral(" and %1 is not null and %1<>''").arg(group); }

// The first N groups by the aggregate, descending (ties in the order of the group).
QString ranked(const QString &select, const QString &group, const QString &aggregate, int top)
{
    // The second sort key gives tied groups a fixed order, so the same groups survive the limit
    // each time. A `top` of 0 or less becomes 1.
    return QStringLiteral("%1 group by %2 order by %3 desc, %2").arg(select, group, aggregate) + sql::limit(std::max(1, top));
}

RankQuery customers(const RankRequest &r)
{
    RankQuery q;
    const QStringList analyses = rankAnalyses(RankBoard::Customer);
    const QString analysis = analyses.value(r.analysis);
    // In the order of the first four items of rankAnalyses(Customer). Column names cannot be bound
    // as values, so they come from this fixed table.
    static const char *groups[] = {"b.brief", "b.leixing", "b.laiyuan", "b.state_c"};
    const bool year = r.analysis >= 4;
    // Index 4 and above groups by year; the clamp keeps a negative index inside the table.
    const QString g = year ? sql::year(r.kind, QStringLiteral("b.wdate")) : QString::fromLatin1(groups[std::clamp(r.analysis, 0, 3)]);
    const QString z = year ? QString() : present(g);
    q.keyCaption = year ? s("客户建立年份") : analysis;
    q.percentMarks = true;
    // The inner select reduces the shipments to one row per customer, so the outer count(*) counts
    // customers: one with five documents in the period counts once.
    if (r.measure == 2) { // 数量: customers with shipments in the period, per group
        BoundQuery w = periodWhere(r, QStringLiteral("d.invoicedate"), QStringLiteral("d."));
        const QString inner = QStringLiteral("(select d.cust_id, sum(d.usdamt1) as usdamt1 from document d%1 group by d.cust_id) a"
                                             " inner join customer b on a.cust_id=b.cust_id where 1=1%2").arg(w.sql, z);
        const QString select = QStringLiteral("select %1, count(*), sum(a.usdamt1) from %2").arg(g, inner);
        // Years are sorted by the year itself, newest first, so the limit keeps the latest N
        // years; other groups are sorted by their count.
        const QString order = year ? g : QStringLiteral("count(*)");
        w.sql = QStringLiteral("%1 group by %2 order by %3 desc, %2").arg(select, g, order) + sql::limit(std::max(1, r.top));
        q.rows = w;
        q.valueCaption = s("客户个数");
        q.seriesName = s("客户个数");
        q.axis = s("个数(个)");
        q.title = span(r) + s("期间出运客户个数分析图表(") + analysis + QLatin1Char(')');
        // Counts are shown as they are, without the default division by 10,000.
        q.divisor = 1;
        q.decimals = 0;
        return q;
    }
    // Measure 1 reads contracts by sdate, limited to one contract type; measure 0 reads documents
    // by invoicedate. Both tables are aliased as `a`, so the rest of the statement is shared.
    const bool deals = r.measure == 1;
    BoundQuery w = deals ? periodWhere(r, QStringLiteral("a.sdate"), QStringLiteral("a.")) : periodWhere(r, QStringLiteral("a.invoicedate"), QStringLiteral("a."));
    if (deals) {
        w.sql += QStringLiteral(" and a.cntr_type=:rk_kind");
        w.params.insert(QStringLiteral("rk_kind"), s("出口合同"));
    }
    // The sum is selected twice because rankRows() skips rows with fewer than three columns.
    const QString select = QStringLiteral("select %1, sum(a.usdamt1), sum(a.usdamt1) from %2 a inner join customer b on a.cust_id=b.cust_id%3%4")
                               .arg(g, deals ? QStringLiteral("contract") : QStringLiteral("document"), w.sql, z);
    q.rows = {ranked(select, g, QStringLiteral("sum(a.usdamt1)"), r.top), w.params};
    q.valueCaption = s("金额(万美元)");
    q.axis = s("金额(万美元)");
    q.seriesName = q.valueCaption;
    q.title = span(r) + (deals ? s("期间出客户成交金额对比图表(") : s("期间出客户出运金额对比图表(")) + analysis + QLatin1Char(')');
    return q;
}

RankQuery suppliers(const RankRequest &r)
{
    RankQuery q;
    const QString analysis = rankAnalyses(RankBoard::Supplier).value(r.analysis);
    const bool year = r.analysis == 1;
    // Ignoring r.measure here lets calculate() reset the measure box after building the query
    // without having to run it again.
    const int measure = year ? r.measure : 0; // by short name always the purchase amount
    const QString g = year ? sql::year(r.kind, QStringLiteral("b.wdate")) : QStringLiteral("b.brief");
    const QString z = year ? QString() : present(g);
    q.keyCaption = year ? s("建立年份") : s("供应商简称");
    q.measureVisible = year;
    if (!year)
        q.forcedMeasure = 0;
    // As for customers, the inner select leaves one row per supplier, so several contracts with
    // one supplier count once. The result is sorted by year, newest first, and the limit therefore
    // keeps the latest years, not the largest counts.
    if (measure == 1) { // 数量: suppliers with purchase contracts in the period, per founding year
        BoundQuery w = periodWhere(r, QStringLiteral("d.sdate"), QStringLiteral("d."));
        w.params.insert(QStringLiteral("rk_kind"), s("购货合同"));
        w.sql = QStringLiteral("select %1, count(*), count(*) from (select d.cust_id from contract d%2 and d.cntr_type=:rk_kind group by d.cust_id) a"
                               " inner join customer b on a.cust_id=b.cust_id group by %1 order by %1 desc")
                    .arg(g, w.sql) + sql::limit(std::max(1, r.top));
        q.rows = w;
        q.valueCaption = s("供应商个数");
        q.axis = s("供应商个数");
        q.title = span(r) + s("期间成交供应商个数分析图表(") + analysis + QLatin1Char(')');
        q.divisor = q.secondDivisor = 1;
        q.decimals = q.secondDecimals = 0;
        q.seriesName = q.valueCaption;
        return q;
    }
    BoundQuery w = periodWhere(r, QStringLiteral("a.sdate"), QStringLiteral("a."));
    w.params.insert(QStringLiteral("rk_kind"), s("购货合同"));
    // The rate is applied to each row before summing, so contracts with different rates add up
    // correctly: 100 at 7 and 100 at 8 make 1500.
    const QString amount = QStringLiteral("sum(a.amount*a.yjrate)");
    const QString select = QStringLiteral("select %1, %2, %2 from contract a inner join customer b on a.cust_id=b.cust_id%3 and a.cntr_type=:rk_kind%4")
                               .arg(g, amount, w.sql, z);
    // The same expression serves as column and sort key, so the order matches the figures shown.
    q.rows = {ranked(select, g, amount, r.top), w.params};
    q.valueCaption = s("采购金额");
    q.axis = s("采购金额(万元)");
    q.seriesName = q.valueCaption;
    q.title = span(r) + s("期间成交供应商采购金额分析图表(") + analysis + QLatin1Char(')');
    return q;
}

RankQuery products(const RankRequest &r)
{
    RankQuery q;
    q.percentMarks = true;
    const QString named = QStringLiteral(" and b.description_c is not null and b.description_c<>''");
    // count(*) counts joined rows, so a product found on two matching rows of `pricelst` counts
    // twice.
    if (r.analysis == 1) { // 报价产品: the quotations of each product, a count
        BoundQuery w = periodWhere(r, QStringLiteral("a.wdate"), QStringLiteral("a."));
        w.params.insert(QStringLiteral("rk_quote"), s("报价"));
        const QString select = QStringLiteral("select b.description_c, count(*), count(*) from price a inner join pricelst b on a.pricelist_id=b.pricelist_id%1"
                                              " and a.category=:rk_quote%2").arg(w.sql, named);
        q.rows = {ranked(select, QStringLiteral("b.description_c"), QStringLiteral("count(*)"), r.top), w.params};
        q.keyCaption = s("报价产品");
        q.valueCaption = s("报价次数");
        q.axis = s("报价次数");
        q.title = span(r) + s("期间报价次数分析图表");
        q.measureVisible = false;
        // Moves the hidden measure box to the count, which agrees with what this analysis returns.
        q.forcedMeasure = 1;
        q.divisor = q.secondDivisor = 1;
        q.decimals = q.secondDecimals = 0;
        q.seriesName = q.valueCaption;
        return q;
    }
    // The inner select gives one row per item with its amount summed, so the outer count is of
    // items, not of shipment lines. All years are returned, newest first; r.top is not applied.
    if (r.analysis == 2) { // 产品建档年份: shipped amount and item numbers per founding year
        BoundQuery w = periodWhere(r, QStringLiteral("a.invoicedate"), QStringLiteral("a."));
        const QString g = sql::year(r.kind, QStringLiteral("m.wdate"));
        w.sql = QStringLiteral("select %1, sum(t.amount), count(t.gsitem) from (select b.gsitem, sum(b.amount) as amount from document a"
                               " inner join details b on a.invoice_id=b.invoice_id%2 group by b.gsitem) t"
                               " inner join commodity m on t.gsitem=m.bianhao group by %1 order by %1 desc").arg(g, w.sql);
        q.rows = w;
        q.keyCaption = s("产品建档年份");
        q.valueCaption = s("出运产品|金额(万美元)");
        // A non-empty second caption is what makes fillGrid() add the third column.
        q.secondCaption = s("出运产品|个数");
        q.twoSeries = true;
        q.percentMarks = false;
        q.measureVisible = false;
        // The two columns have different units: the amount keeps the default of 10,000 with two
        // decimals, the item count stays whole.
        q.secondDivisor = 1;
        q.secondDecimals = 0;
        // The measure picks just the title here; the SQL returns both figures in either case.
        q.title = span(r) + (r.measure == 1 ? s("期间出运产品个数按年分析图表") : s("期间出运产品按年分析图表"));
        return q;
    }
    // The column name becomes part of the SQL text, so it comes from shipmentDateColumn() and not
    // from the setting's text directly.
    const QString date = QStringLiteral("a.") + shipmentDateColumn(r.datechoice);
    const BoundQuery w = periodWhere(r, date, QStringLiteral("a."));
    const bool count = r.measure == 1;
    const QString figure = count ? QStringLiteral("sum(b.quantity)") : QStringLiteral("sum(b.amount)");
    const QString select = QStringLiteral("select b.description_c, %1, %1 from document a inner join details b on a.invoice_id=b.invoice_id%2%3")
                               .arg(figure, w.sql, named);
    q.rows = {ranked(select, QStringLiteral("b.description_c"), figure, r.top), w.params};
    q.keyCaption = s("出运产品");
    q.valueCaption = count ? s("数量(万)") : s("金额(万美元)");
    q.axis = count ? s("出运产品数量(万)") : s("出运产品金额(万美元)");
    q.seriesName = q.valueCaption;
    q.title = span(r) + s("期间出运产品金额分析图表");
    // Both kinds are divided by 10,000, but quantities keep one decimal and amounts two: 123456
    // shows as 12.3 or 12.35.
    q.decimals = q.secondDecimals = count ? 1 : 2;
    return q;
}

// Divides first and rounds once, on the full sum. An exact half goes to the even digit: with
// divisor 10,000 and two decimals, 1250 gives 0.12 and 3750 gives 0.38.
double unit(double v, double divisor, int decimals)
{
    return num::toStored(num::roundHalfEven(num::Real(v) / num::Real(divisor), decimals));
}

} // namespace

QString rankCaption(RankBoard b)
{
    switch (b) {
    case RankBoard::Customer: return s("客户统计");
    case RankBoard::Supplier: return s("供应商统计");
    case RankBoard::Product: return s("产品成交统计");
    }
    return {};
}

// The positions matter, not just the texts: the builders and RankingBoard::analysisChanged()
// compare the index with fixed numbers. Inserting or moving an item means changing those numbers
// as well.
QStringList rankAnalyses(RankBoard b)
{
    switch (b) {
    case RankBoard::Customer: return {s("客户简称"), s("客户类型"), s("客户来源"), s("客户市场"), s("建立年份")};
    case RankBoard::Supplier: return {s("供应商简称"), s("建立年份")};
    case RankBoard::Product: return {s("出运产品"), s("报价产品"), s("产品建档年份")};
    }
    return {};
}

// The count is item 2 for customers but item 1 for the other boards, and the builders test these
// indexes.
QStringList rankMeasures(RankBoard b)
{
    if (b == RankBoard::Customer)
        return {s("出运"), s("成交"), s("数量")};
    return {s("金额"), s("数量")};
}

// A position that matches none of the names gets the narrowest choice, the person's own records.
// Where the persons follow the department, `persons` stays empty and departChanged() fills the
// box.
RankBoxes rankBoxes(const QString &position, const QStringList &departs, const QString &currentDepart, const QString &self)
{
    RankBoxes b;
    // Surrounding blanks in the stored position would otherwise make the comparisons fail and
    // narrow the choice.
    const QString p = position.trimmed();
    if (p == s("系统管理员") || p == s("总经理")) {
        b.departs = QStringList{s(kRankAll)} + departs;
        b.departEnabled = b.personEnabled = true;
        b.personsFollowDepart = true;
    } else if (p == s("部门经理")) {
        b.departs = {currentDepart};
        b.personVisible = b.personEnabled = true;
        b.personsFollowDepart = true;
    } else {
        b.departs = {currentDepart};
        b.personVisible = true;
        b.persons = {self};
    }
    return b;
}

// "全部" comes first because departChanged() selects item 0 after filling the box.
QStringList rankPersons(const QStringList &departPersons) { return QStringList{s(kRankAll)} + departPersons; }

RankQuery rankQuery(const RankRequest &r)
{
    switch (r.board) {
    case RankBoard::Customer: return customers(r);
    case RankBoard::Supplier: return suppliers(r);
    case RankBoard::Product: return products(r);
    }
    return {};
}

QList<RankRow> rankRows(const RankQuery &q, const Rows &rows)
{
    QList<RankRow> out;
    for (const QVariantList &row : rows) {
        // Year groups are not filtered in SQL, so records without a date can form a null group; it
        // is dropped here, after the limit, and the list may then be one shorter than N.
        if (row.size() < 3 || row[0].isNull())
            continue;
        out.append({row[0].toString(), unit(row[1].toDouble(), q.divisor, q.decimals), unit(row[2].toDouble(), q.secondDivisor, q.secondDecimals)});
    }
    return out;
}

// Keeps the order of the rows, which lets showRows() pair bar i with mark i.
Series rankSeries(const QList<RankRow> &rows, bool second)
{
    Series out;
    for (const RankRow &r : rows)
        out.append({r.label, second ? r.second : r.value});
    return out;
}

QStringList percentMarks(const QList<RankRow> &rows)
{
    // Sums the rounded values of the rows passed in. Each share is rounded by itself, so they need
    // not add up to 100: three equal bars give 33.3% each.
    num::Real sum = 0;
    for (const RankRow &r : rows)
        sum += r.value;
    QStringList out;
    // A zero sum, as when all figures round to 0, gives "0.0%" instead of a division by zero.
    for (const RankRow &r : rows)
        out << (sum == 0 ? QStringLiteral("0.0%")
                         : QString::number(num::toStored(num::roundHalfEven(num::Real(r.value) * 100 / sum, 1)), 'f', 1) + QLatin1Char('%'));
    return out;
}

} // namespace kv::dash
