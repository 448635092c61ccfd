/*
 * Builds the SQL, captions and chart points of the business analyses. baseOf picks, for the
 * requested content and target, a grouping key, an amount expression, a source and a date column;
 * analysisQuery adds the viewer's scope and the period, groups by key and sets the texts. The
 * caller runs the query and hands its rows to analysisSeries with the same AnalysisQuery, whose
 * tenThousands flag decides the scaling. Every source names its main table "a" and ends in a where
 * clause, because the later conditions refer to that alias and are appended directly.
 */
#include "statistics/analysis.h"

#include "data/rights.h"
#include "data/rules/numeric.h"
#include "lists/listfilter.h"

namespace kv::dash {

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// The class of a line's commodity: "未分类商品" for a commodity without one, "" for an item that
// is not in the catalogue.
QString classOf(const QString &column)
{
    // The test on m.bianhao comes first because an item missing from the catalogue also has a null
    // class after the outer join; tested later, it would be counted as unclassified.
    return QStringLiteral("case when m.bianhao is null then '' when coalesce(m.%1,'')='' then :an_unclassified else m.%1 end")
        .arg(column);
}

// The fields are filled by position in the brace lists below, so their order matters. rateDivisor
// names the rate that the amount divides by and is empty when there is no division.
struct Base {
    QString key, amount, from, date, rateDivisor;
    QVariantMap params;
};

Base contractBase(const AnalysisRequest &r, const QString &kind)
{
    Base b;
    b.date = QStringLiteral("a.sdate");
    b.params.insert(QStringLiteral("an_kind"), kind);
    const QString head = QStringLiteral("contract a");
    const QString lines = QStringLiteral("contract a inner join cdetails b on a.cntr_id=b.cntr_id");
    const QString lineAmount = QStringLiteral("b.amount*a.yjrate/a.yjusdrate");
    // Salesman, department and partner sum the contract's own total and therefore leave the lines
    // unjoined: a contract of 100 with three lines would otherwise count as 300. The other targets
    // need the lines and convert each line's amount by the contract's rates.
    switch (r.target) {
    // The right-hand side is built completely before it is assigned, so b.date and b.params keep
    // the values set above.
    case Target::Salesman: b = {QStringLiteral("a.salesman"), QStringLiteral("a.usdamt1"), head, b.date, {}, b.params}; break;
    case Target::Depart: b = {QStringLiteral("a.depart"), QStringLiteral("a.usdamt1"), head, b.date, {}, b.params}; break;
    case Target::Partner:
        b = {QStringLiteral("c.brief"), QStringLiteral("a.usdamt1"), head + QStringLiteral(" inner join customer c on a.cust_id=c.cust_id"), b.date, {}, b.params};
        break;
    case Target::Product:
        // Descriptions that agree in their first ten characters fall into one group.
        b = {QStringLiteral("substr(b.description_c,1,10)"), lineAmount, lines, b.date, QStringLiteral("a.yjusdrate"), b.params};
        break;
    case Target::Item: b = {QStringLiteral("b.gsitem"), lineAmount, lines, b.date, QStringLiteral("a.yjusdrate"), b.params}; break;
    default: {
        static const char *columns[] = {"category", "category1", "category2", "category3"};
        // The four class targets must stay consecutive and in this order: Class0 gives index 0,
        // "category", and the next one "category1".
        b = {classOf(QString::fromLatin1(columns[int(r.target) - int(Target::Class0)])), lineAmount,
             lines + QStringLiteral(" left outer join commodity m on b.gsitem=m.bianhao"), b.date, QStringLiteral("a.yjusdrate"), b.params};
        b.params.insert(QStringLiteral("an_unclassified"), s("未分类商品"));
    }
    }
    b.from += QStringLiteral(" where a.cntr_type=:an_kind");
    return b;
}

Base shipmentBase(const AnalysisRequest &r)
{
    const QString date = QStringLiteral("a.") + shipmentDateColumn(r.datechoice);
    // The outer join keeps lines of a shipment without a cost row. Their rate is null, so
    // analysisQuery leaves them out of the sums and includes them in its skipped count.
    const QString lines = QStringLiteral("document a left outer join cost r on a.invoice_id=r.invoice_id inner join details b on a.invoice_id=b.invoice_id");
    const QString lineAmount = QStringLiteral("b.amount*r.rmbrate/r.rmbusdrate");
    Base b;
    switch (r.target) {
    case Target::Salesman: b = {QStringLiteral("a.salesman"), QStringLiteral("a.usdamt1"), QStringLiteral("document a"), date, {}, {}}; break;
    case Target::Depart: b = {QStringLiteral("a.depart"), QStringLiteral("a.usdamt1"), QStringLiteral("document a"), date, {}, {}}; break;
    case Target::Partner:
        b = {QStringLiteral("c.brief"), QStringLiteral("a.usdamt1"), QStringLiteral("document a inner join customer c on a.cust_id=c.cust_id"), date, {}, {}};
        break;
    // Product names and item numbers go by the invoice date.
    case Target::Product:
        b = {QStringLiteral("substr(b.description_c,1,10)"), lineAmount, lines, QStringLiteral("a.invoicedate"), QStringLiteral("r.rmbusdrate"), {}};
        break;
    case Target::Item: b = {QStringLiteral("b.gsitem"), lineAmount, lines, QStringLiteral("a.invoicedate"), QStringLiteral("r.rmbusdrate"), {}}; break;
    default: {
        static const char *columns[] = {"category", "category1", "category2", "category3"};
        b = {classOf(QString::fromLatin1(columns[int(r.target) - int(Target::Class0)])), lineAmount,
             lines + QStringLiteral(" left outer join commodity m on b.gsitem=m.bianhao"), date, QStringLiteral("r.rmbusdrate"),
             {{QStringLiteral("an_unclassified"), s("未分类商品")}}};
    }
    }
    // Adds no restriction; it gives the appended conditions a where clause to continue.
    b.from += QStringLiteral(" where 1=1");
    return b;
}

Base baseOf(const AnalysisRequest &r)
{
    switch (r.content) {
    case Content::Export: return contractBase(r, s("出口合同"));
    case Content::Purchase: return contractBase(r, s("购货合同"));
    case Content::Shipment: return shipmentBase(r);
    case Content::Profit:
        // Income counts as positive and every other item as negative, so income of 500 and an
        // expense of 200 give a profit of 300.
        return {r.target == Target::Depart ? QStringLiteral("a.depart") : QStringLiteral("a.salesman"),
                QStringLiteral("case when a.item=:an_income then a.rmb1 else -a.rmb1 end"), QStringLiteral("sfmx a where 1=1"),
                QStringLiteral("a.wdate"), {}, {{QStringLiteral("an_income"), s("收入")}}};
    case Content::Inspection:
        // Each line with a status adds 1 and each without adds 0, so the sum is a count per
        // status; lines without one form a group that totals 0.
        return {QStringLiteral("b.yhzt"), QStringLiteral("case when b.yhzt is null then 0 else 1 end"),
                QStringLiteral("document a inner join details b on a.invoice_id=b.invoice_id where 1=1"), QStringLiteral("a.invoicedate"), {}, {}};
    case Content::Quotation:
        return {QStringLiteral("a.zxsm"), QStringLiteral("case when a.zxsm is null then 0 else 1 end"),
                QStringLiteral("price a where a.category=:an_quote"), QStringLiteral("a.wdate"), {}, {{QStringLiteral("an_quote"), s("报价")}}};
    }
    return {};
}

// The end date appears as requested, although the query's upper bound is the day after it.
QString titleOf(const AnalysisRequest &r)
{
    QString t = r.period.from.toString(QStringLiteral("yyyy-MM-dd")) + s("至") + r.period.to.toString(QStringLiteral("yyyy-MM-dd"));
    if (r.content == Content::Inspection)
        return t + s("产品验货情况示意图");
    if (r.content == Content::Quotation)
        return t + s("报价分析示意图");
    // Both tables are indexed by enumerator value, so their order must follow Content and Target.
    // Inspection and quotation have returned by now and need no prefix. Export by salesman with
    // top 10 ends in "出口成交前10名业务员示意图".
    static const char *prefixes[] = {"出口成交前", "采购成交前", "出货前", "利润前"};
    static const char *suffixes[] = {"名业务员示意图", "个部门示意图", "名客户出示意图", "个商品大类示意图", "个商品小类示意图",
                                     "个商品子类示意图", "个商品细类示意图", "个产品示意图", "个公司货号示意图"};
    QString suffix = s(suffixes[int(r.target)]);
    if (r.target == Target::Partner && r.content == Content::Purchase)
        suffix = s("名工厂示意图");
    return t + s(prefixes[int(r.content)]) + QString::number(r.top) + suffix;
}

QString amountCaption(const AnalysisRequest &r)
{
    switch (r.content) {
    case Content::Export:
    case Content::Shipment: return s("金额(万美元)");
    case Content::Purchase: return r.target == Target::Salesman ? s("金额(万元)") : s("金额(万)");
    case Content::Profit: return s("金额(万)");
    case Content::Inspection: return s("产品个数");
    case Content::Quotation: return s("报价票数");
    }
    return {};
}

} // namespace

QStringList analysisContents() { return {s("出口成交"), s("采购成交"), s("出货金额"), s("利润"), s("验货商品"), s("报价分析")}; }

QStringList analysisTargets(Content content)
{
    // The position in the returned list is the Target value, since analysisQuery looks up the
    // key's caption by it; new entries must keep that order.
    const QStringList classes{s("商品大类"), s("商品小类"), s("商品子类"), s("商品细类"), s("产品名称"), s("公司货号")};
    switch (content) {
    case Content::Export:
    case Content::Shipment: return QStringList{s("业务员"), s("部门"), s("客户")} + classes;
    case Content::Purchase: return QStringList{s("业务员"), s("部门"), s("工厂")} + classes;
    case Content::Profit: return {s("业务员"), s("部门")};
    default: return {};
    }
}

AnalysisQuery analysisQuery(const AnalysisRequest &r)
{
    AnalysisQuery q;
    const Base b = baseOf(r);
    // The period is half open: with an end of 31 March the condition is "before 1 April", so
    // records carrying a time of day on the 31st still count.
    lists::WhereBuilder where;
    where.add(viewScopeFilter(r.scope, QStringLiteral("a.")));
    where.add(QStringLiteral("%1>=:an_from and %1<:an_to").arg(b.date),
              {{QStringLiteral("an_from"), r.period.from}, {QStringLiteral("an_to"), r.period.to.addDays(1)}});
    const BoundQuery w = where.andResult();
    QVariantMap params = b.params;
    params.insert(w.params);
    // Null rates drop out too, because a comparison with null is not true in SQL.
    const QString rated = b.rateDivisor.isEmpty() ? QString() : QStringLiteral(" and %1<>0").arg(b.rateDivisor);
    const QString base = QStringLiteral("select %1 as salesman, %2 as amount from %3%4%5").arg(b.key, b.amount, b.from, w.sql, rated);
    const bool ranked = r.content == Content::Export || r.content == Content::Purchase || r.content == Content::Shipment;
    if (ranked) {
        // A request for zero or fewer places is raised to one.
        params.insert(QStringLiteral("an_top"), std::max(1, r.top));
        // Equal sums share a rank, so more rows than requested can come back: sums 90, 80, 70 and
        // 70 with a top of 3 give ranks 1, 2, 3 and 3, hence four rows.
        q.rows = {QStringLiteral("select salesman, amount from (select salesman, sum(amount) as amount, rank() over (order by sum(amount) desc) as rk"
                                 " from (%1) t group by salesman) r where rk<=:an_top order by amount desc, salesman").arg(base),
                  params};
    } else {
        q.rows = {QStringLiteral("select salesman, sum(amount) as amount from (%1) t group by salesman order by amount desc, salesman").arg(base), params};
    }
    // Counts what the rate condition removed, under the same scope and period, so the user can be
    // told how much is absent from the chart.
    if (!b.rateDivisor.isEmpty()) {
        QVariantMap p = b.params;
        p.insert(w.params);
        // This placeholder occurs only in the class key, which the count does not select, so its
        // value must not be bound here.
        p.remove(QStringLiteral("an_unclassified"));
        q.skipped = {QStringLiteral("select count(*) from %1%2 and (%3 is null or %3=0)").arg(b.from, w.sql, b.rateDivisor), p};
    }
    q.title = titleOf(r);
    const QStringList targets = analysisTargets(r.content);
    // These two contents have no targets and need captions of their own; for the rest, value()
    // yields an empty caption if the target is outside the list.
    q.keyCaption = r.content == Content::Inspection ? s("验货状态")
                 : r.content == Content::Quotation  ? s("跟进情况")
                                                    : targets.value(int(r.target));
    q.amountCaption = amountCaption(r);
    q.tenThousands = ranked;
    return q;
}

Series analysisSeries(const AnalysisQuery &q, const Rows &rows)
{
    Series out;
    for (const QVariantList &row : rows) {
        if (row.size() < 2)
            continue;
        // A null sum becomes 0 and a null key an empty label, so such groups stay in the series.
        // Without the ten-thousands scaling, values round half to even at two decimals: 0.125
        // becomes 0.12.
        const double v = row[1].toDouble();
        out.append({row[0].toString(), q.tenThousands ? tenThousands(v) : num::toStored(num::roundHalfEven(v, 2))});
    }
    return out;
}

} // namespace kv::dash
