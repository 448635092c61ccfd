/*
 * Turns a dashboard's chosen inputs into SQL text with bound values, and the rows that come back
 * into chart points, labels and totals; no query is run here. A quadrant's closure receives a
 * QuadrantInput and passes through small builders that end in grouped(), which returns a chart
 * query and a total query over the same rows. The caller runs both and hands the rows to
 * quadrantSeries() and quadrantTotal() with the same spec. The feedback chart has its own pair,
 * feedbackQuery() and feedbackSeries(), which must be given the same request. No state is kept
 * between calls.
 */
#include "statistics/quadrants.h"

#include "data/engine/db.h"
#include "data/engine/dbkind.h"

namespace kv::dash {

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// The period on a date column: from its first day up to the end of its last.
QVariantMap periodParams(const Period &p, QVariantMap more = {})
{
    // Replaces an entry of the same name in `more`, so callers keep q_from and q_to for the
    // period.
    more.insert(QStringLiteral("q_from"), p.from);
    // The upper bound is exclusive: a period ending 31 March binds 1 April, so a row stamped 31
    // March 15:00 still counts.
    more.insert(QStringLiteral("q_to"), p.to.addDays(1));
    return more;
}

// The placeholders must match the names bound by periodParams(). The text has no leading "and", so
// it has to open the where clause.
QString within(const QString &column) { return QStringLiteral("%1>=:q_from and %1<:q_to").arg(column); }

// Per group of `key`, or per month of `date`, of one figure over a table's rows.
QuadrantQuery grouped(const QuadrantInput &in, const QString &key, const QString &figure, const QString &from, const QString &where,
                      QVariantMap params)
{
    // The scope's values win over equal names in params, so a scope filter must not use the q_
    // names of the builders.
    params.insert(in.scope.params);
    // scope.sql is appended as it stands: it is either empty or starts with " and ".
    const QString cond = QStringLiteral(" where ") + where + in.scope.sql;
    // One arg() call fills all the markers in a single pass, so percent signs inside the inserted
    // SQL are not taken for markers. The total repeats the condition without grouping: month rows
    // (1, 3) and (2, 5) go with a count(*) total of 8. It also covers rows whose key is null.
    return {{QStringLiteral("select %1, %2 from %3%4 group by %1 order by %1").arg(key, figure, from, cond), params},
            {QStringLiteral("select %1 from %2%3").arg(figure, from, cond), params}};
}

QuadrantSpec spec(const char *id, const char *title, const char *axis)
{
    // Flags and closures not set here keep the defaults of QuadrantSpec; a quadrant switches on
    // just what it needs.
    QuadrantSpec q;
    q.id = QString::fromLatin1(id);
    q.title = s(title);
    q.axis = s(axis);
    return q;
}

const QString kContracts = QStringLiteral("contract");

QuadrantQuery exportContracts(const QuadrantInput &in, const QString &key)
{
    // Sums the raw amounts. The division by 10,000 waits for quadrantSeries() and quadrantTotal(),
    // which do it when the spec has tenThousands.
    return grouped(in, key, QStringLiteral("sum(usdamt1)"), kContracts, within(QStringLiteral("sdate")) + QStringLiteral(" and cntr_type=:q_kind"),
                   periodParams(in.period, {{QStringLiteral("q_kind"), s("出口合同")}}));
}

QuadrantQuery quotations(const QuadrantInput &in, const QString &key, const QString &figure, const QString &more, QVariantMap params)
{
    // `more` must start with " and ", and each placeholder it names needs its value in params.
    params.insert(QStringLiteral("q_quote"), s("报价"));
    return grouped(in, key, figure, QStringLiteral("price"), within(QStringLiteral("wdate")) + QStringLiteral(" and category=:q_quote") + more,
                   periodParams(in.period, params));
}

QuadrantQuery documents(const QuadrantInput &in, const QString &key, const QString &figure)
{
    // The shipment date is a setting, so the column is looked up for each query instead of being
    // fixed in the spec.
    const QString date = shipmentDateColumn(in.datechoice);
    return grouped(in, key, figure, QStringLiteral("document"), within(date), periodParams(in.period));
}

// The month number carries no year: over a period of two years both Januaries would be added into
// one row. Charts by month therefore need a period within one year.
QString monthOf(const QuadrantInput &in, const QString &column) { return sql::month(in.kind, column); }

} // namespace

QList<QuadrantSpec> businessQuadrants()
{
    QuadrantSpec deals = spec("YwChart1", "业务员出口成交对比示意图", "出口成交金额(万美元)");
    deals.caption = s("成交日期");
    deals.tenThousands = true;
    // Every salesman: the dashboard's flag is the right to the company's figures.
    deals.query = [](const QuadrantInput &in) { return exportContracts(in, QStringLiteral("salesman")); };

    QuadrantSpec monthly = spec("YwChart2", "每月成交金额示意图", "按月出口成交金额(万美元)");
    monthly.year = true;
    monthly.scopeItem = s("出口合同");
    monthly.months = monthly.tenThousands = true;
    monthly.unit = s("万");
    monthly.query = [](const QuadrantInput &in) { return exportContracts(in, monthOf(in, QStringLiteral("sdate"))); };

    QuadrantSpec handled = spec("YwChart3", "业务员报价处理情况", "处理票数");
    handled.caption = s("日期");
    handled.noteBox = true;
    handled.query = [](const QuadrantInput &in) {
        // The note is a condition on every run; "全部" has no special meaning here.
        return quotations(in, QStringLiteral("salesman"), QStringLiteral("count(*)"), QStringLiteral(" and zxsm=:q_note"),
                          {{QStringLiteral("q_note"), in.note}});
    };
    handled.titleOf = [](const QuadrantInput &in, double) { return s("业务员报价处理情况--") + in.note; };

    QuadrantSpec notes = spec("YwChart4", "业务员报价处理情况", "");
    notes.caption = s("日期");
    notes.scopeItem = s("报价单");
    notes.pie = true;
    // Quotations without a note form a slice of 0 and are not in the total.
    notes.query = [](const QuadrantInput &in) { return quotations(in, QStringLiteral("zxsm"), QStringLiteral("count(zxsm)"), {}, {}); };
    notes.titleOf = [](const QuadrantInput &, double total) { return s("业务员报价处理情况--共") + QString::number(total) + s("票"); };
    return {deals, monthly, handled, notes};
}

QList<QuadrantSpec> documentQuadrants()
{
    // The left quadrants group by salesman and the right ones by month; the upper pair counts
    // documents and the lower pair sums usdamt1.
    QuadrantSpec count = spec("dzChart1", "业务员出运票数对比示意图(票数)", "出运票数");
    count.captionIsDatechoice = true;
    count.query = [](const QuadrantInput &in) { return documents(in, QStringLiteral("salesman"), QStringLiteral("count(*)")); };

    QuadrantSpec monthlyCount = spec("dzChart2", "每月出运票数示意图(票数)", "每月出运票数");
    monthlyCount.year = true;
    monthlyCount.scopeItem = s("已托运单证");
    monthlyCount.months = true;
    monthlyCount.unit = s("票");
    monthlyCount.query = [](const QuadrantInput &in) {
        // The month must come from the same column that documents() filters on, otherwise a
        // document could be counted under a month outside the period.
        return documents(in, monthOf(in, shipmentDateColumn(in.datechoice)), QStringLiteral("count(*)"));
    };

    QuadrantSpec amount = spec("dzChart3", "业务员出运金额对比示意图(万美元)", "出运金额(万美元)");
    amount.captionIsDatechoice = true;
    amount.tenThousands = true;
    amount.query = [](const QuadrantInput &in) { return documents(in, QStringLiteral("salesman"), QStringLiteral("sum(usdamt1)")); };

    QuadrantSpec monthlyAmount = spec("dzChart4", "每月出运金额示意图(万美元)", "出运金额(万美元)");
    monthlyAmount.year = true;
    monthlyAmount.scopeItem = s("已托运单证");
    monthlyAmount.months = monthlyAmount.tenThousands = true;
    monthlyAmount.unit = s("万");
    monthlyAmount.query = [](const QuadrantInput &in) {
        return documents(in, monthOf(in, shipmentDateColumn(in.datechoice)), QStringLiteral("sum(usdamt1)"));
    };
    // Upper left, upper right, lower left, lower right.
    return {count, monthlyCount, amount, monthlyAmount};
}

QList<QuadrantSpec> productQuadrants()
{
    const auto commodities = [](const char *date) {
        // The column is captured as its own QString because the closure outlives this call. It
        // serves as both month key and filter, so the two cannot drift apart.
        return [column = QString::fromLatin1(date)](const QuadrantInput &in) {
            return grouped(in, monthOf(in, column), QStringLiteral("count(*)"), QStringLiteral("commodity"), within(column), periodParams(in.period));
        };
    };
    QuadrantSpec created = spec("cpChart1", "每月新产品数量示意图", "新产品数量(个)");
    created.year = created.months = true;
    created.scopeItem = s("商品资料");
    created.unit = s("个");
    created.query = commodities("wdate");

    QuadrantSpec updated = spec("cpChart2", "每月产品资料更新数量示意图", "产品资料更新数量(个)");
    updated.year = updated.months = true;
    updated.scopeItem = s("商品资料");
    updated.unit = s("个");
    updated.query = commodities("updatedate");

    // The destination always applies (none: the samples without one).
    QuadrantSpec samples = spec("cpChart3", "每月样品去向示意图", "样品数量(个)");
    samples.year = samples.months = true;
    samples.unit = s("个");
    samples.valueCaption = s("样品去向");
    samples.valueItems = QStringLiteral("select item from sampleto order by item");
    // Without the "全部" entry the box offers only the listed destinations, which suits a query that
    // has no case for "全部".
    samples.valueAll = false;
    samples.query = [](const QuadrantInput &in) {
        // A null sampleto compares as '' through coalesce; with a plain equality, rows with a null
        // would never match.
        return grouped(in, monthOf(in, QStringLiteral("requestdate")), QStringLiteral("count(*)"), QStringLiteral("sample"),
                       within(QStringLiteral("requestdate")) + QStringLiteral(" and coalesce(sampleto,'')=:q_value"),
                       periodParams(in.period, {{QStringLiteral("q_value"), in.value}}));
    };
    samples.titleOf = [](const QuadrantInput &in, double) { return s("每月样品去向--") + in.value; };

    // Inspection states: the pie of the period, or one state per month of a year.
    const QString lines = QStringLiteral("document a inner join details b on a.invoice_id=b.invoice_id");
    QuadrantSpec inspected = spec("cpChart4", "验货情况示意图", "产品个数");
    inspected.caption = s("日期");
    inspected.pie = true;
    inspected.valueCaption = s("验货状况");
    inspected.valueItems = QStringLiteral("select item from samplefrom where category=:v_category order by item");
    inspected.valueCategory = s("验货");
    // The inner join yields one row per details line: an invoice with three lines that have a
    // state counts three, and one without lines drops out. Lines with a null state form a group of
    // 0, since count(b.yhzt) skips nulls.
    inspected.query = [lines](const QuadrantInput &in) {
        return grouped(in, QStringLiteral("b.yhzt"), QStringLiteral("count(b.yhzt)"), lines, within(QStringLiteral("a.invoicedate")), periodParams(in.period));
    };
    // Counts the same lines as the pie, narrowed to one state and grouped by month. "全部" would be
    // compared as a literal state here, so this query is meant for a specific value.
    inspected.valueQuery = [lines](const QuadrantInput &in) {
        return grouped(in, monthOf(in, QStringLiteral("a.invoicedate")), QStringLiteral("count(b.yhzt)"), lines,
                       within(QStringLiteral("a.invoicedate")) + QStringLiteral(" and b.yhzt=:q_value"),
                       periodParams(in.period, {{QStringLiteral("q_value"), in.value}}));
    };
    inspected.titleOf = [](const QuadrantInput &in, double) {
        // An empty value is treated like "全部", so the title stays general before anything is
        // chosen.
        return in.value.isEmpty() || in.value == s("全部") ? s("验货情况示意图") : s("验货状况--") + in.value;
    };
    return {created, updated, samples, inspected};
}

QList<QuadrantSpec> marketingQuadrants()
{
    QuadrantSpec sources = spec("yxChart1", "报价来源示意图", "");
    sources.caption = s("日期");
    sources.scopeItem = s("报价单");
    sources.pie = true;
    sources.query = [](const QuadrantInput &in) {
        // Quotations with a null source give a slice of 0 and are left out of the total, because
        // count(inquiryfrom) skips nulls.
        return quotations(in, QStringLiteral("inquiryfrom"), QStringLiteral("count(inquiryfrom)"), {}, {});
    };
    // New customers: only the customers, "全部" no condition on the value.
    const auto customers = [](const QuadrantInput &in, const QString &key, const QString &figure, const QString &column) {
        QString where = within(QStringLiteral("wdate")) + QStringLiteral(" and fenlei=:q_fenlei");
        QVariantMap params{{QStringLiteral("q_fenlei"), s("客户")}};
        // An empty column means the caller does not filter by the value. With column leixing and a
        // chosen type the condition becomes " and leixing=:q_value".
        if (!column.isEmpty() && !in.value.isEmpty() && in.value != s("全部")) {
            where += QStringLiteral(" and %1=:q_value").arg(column);
            // Bound only together with its placeholder, so the statement and its values keep
            // matching.
            params.insert(QStringLiteral("q_value"), in.value);
        }
        return grouped(in, key, figure, QStringLiteral("customer"), where, periodParams(in.period, params));
    };
    QuadrantSpec types = spec("yxChart3", "每月客户统计", "客户数量");
    types.year = types.months = true;
    types.unit = s("个");
    types.valueCaption = s("客户类型");
    types.valueItems = QStringLiteral("select mc from leixing order by id");
    // The helper is copied into the closure, since the local one is gone by the time the query is
    // built.
    types.query = [customers](const QuadrantInput &in) {
        return customers(in, monthOf(in, QStringLiteral("wdate")), QStringLiteral("count(*)"), QStringLiteral("leixing"));
    };
    types.titleOf = [](const QuadrantInput &in, double) { return s("每月客户统计---") + in.value; };

    QuadrantSpec origin = spec("yxChart4", "客户来源示意图", "客户数量");
    origin.caption = s("日期");
    origin.pie = true;
    origin.unit = s("个");
    origin.valueCaption = s("客户来源");
    origin.valueItems = QStringLiteral("select item from samplefrom where category=:v_category order by item");
    origin.valueCategory = s("客户");
    origin.query = [customers](const QuadrantInput &in) {
        // No column is passed: the pie shows all the sources side by side, whatever in.value
        // holds.
        return customers(in, QStringLiteral("laiyuan"), QStringLiteral("count(laiyuan)"), QString());
    };
    origin.valueQuery = [customers](const QuadrantInput &in) {
        return customers(in, monthOf(in, QStringLiteral("wdate")), QStringLiteral("count(*)"), QStringLiteral("laiyuan"));
    };
    origin.titleOf = [](const QuadrantInput &in, double) {
        return in.value.isEmpty() || in.value == s("全部") ? s("客户来源示意图") : s("每月客户来源统计---") + in.value;
    };
    return {sources, types, origin};
}

// The year in the key keeps weeks in order across New Year: 202452 sorts before 202501.
QString isoWeekKey(int kind, const QString &expr)
{
    // isoyear has to go with week: 30 December 2024 lies in week 1 of 2025 and gives 202501, where
    // the calendar year would give 202401.
    if (kind == DbServer)
        return QStringLiteral("(cast(extract(isoyear from %1) as integer)*100+cast(extract(week from %1) as integer))").arg(expr);
    // The Thursday of the date's week (Monday to Sunday) decides its year and its number.
    const QString thursday = QStringLiteral("date(%1,'-3 days','weekday 4')").arg(expr);
    // Integer division turns the Thursday's day of the year into the week. For 30 December 2024
    // the Thursday is 2 January 2025, day 2, so (2-1)/7+1 = 1 and the key is 202501. Thursday 31
    // December 2026 is day 365, giving week 53.
    return QStringLiteral("(cast(strftime('%Y',%1) as integer)*100+(cast(strftime('%j',%1) as integer)-1)/7+1)").arg(thursday);
}

FeedbackQuery feedbackQuery(const FeedbackRequest &r)
{
    FeedbackQuery q;
    const QDate today = r.today;
    QString key;
    if (r.comparison) {
        key = QStringLiteral("salesman");
        // Indexed by the value of FeedbackPeriod, so the order must follow the enum and a new
        // period needs a title here.
        static const char *titles[] = {"本周报价对比", "本月报价对比", "本年度报价对比"};
        q.title = s(titles[int(r.period)]);
        // The current ISO week runs from its Monday.
        const QDate from = r.period == FeedbackPeriod::Week ? today.addDays(1 - today.dayOfWeek())
                         : r.period == FeedbackPeriod::Month ? QDate(today.year(), today.month(), 1)
                                                             : QDate(today.year(), 1, 1);
        // On a Wednesday dayOfWeek() is 3, so a week starts two days earlier; on a Monday it
        // starts today.
        q.period = {from, today};
    } else {
        q.title = s("报价单处理情况反馈");
        switch (r.period) {
        case FeedbackPeriod::Week:
            key = isoWeekKey(r.kind, QStringLiteral("wdate"));
            // The window may reach into last year, which the year in the key sorts out. It is
            // short enough that no week number occurs twice, so labels without the year stay
            // distinct.
            q.period = {today.addDays(-180), today};
            break;
        case FeedbackPeriod::Month:
            key = sql::month(r.kind, QStringLiteral("wdate"));
            // Starting at 1 January keeps the month numbers unique, as the key holds no year.
            q.period = {QDate(today.year(), 1, 1), today};
            break;
        case FeedbackPeriod::Year: // ten years ending with this one
            key = sql::year(r.kind, QStringLiteral("wdate"));
            // In 2025 this starts on 1 January 2016, which makes ten calendar years with the
            // current one unfinished.
            q.period = {QDate(today.year() - 9, 1, 1), today};
            break;
        }
    }
    QVariantMap params = periodParams(q.period, {{QStringLiteral("f_quote"), s("报价")}});
    QString where = QStringLiteral(" where ") + within(QStringLiteral("wdate")) + QStringLiteral(" and category=:f_quote");
    // An empty source means the same as "全部": no condition.
    if (!r.source.isEmpty() && r.source != s("全部")) {
        where += QStringLiteral(" and inquiryfrom=:f_source");
        params.insert(QStringLiteral("f_source"), r.source);
    }
    if (r.comparison) {
        // Two persons give " and salesman in (:f_p0,:f_p1)". An empty list must yield no rows
        // rather than everyone's, and an empty in () is not valid on every database, hence the
        // 1=0.
        QStringList names;
        for (int i = 0; i < r.persons.size(); ++i) {
            names << QStringLiteral(":f_p%1").arg(i);
            // Names travel as bound values, so quotes in a name cannot break the statement.
            params.insert(QStringLiteral("f_p%1").arg(i), r.persons[i]);
        }
        where += names.isEmpty() ? QStringLiteral(" and 1=0") : QStringLiteral(" and salesman in (%1)").arg(names.join(QLatin1Char(',')));
    } else {
        where += r.scope.sql;
        // The scope filter applies in period mode only; a comparison is limited by the list of
        // persons instead.
        params.insert(r.scope.params);
    }
    // "成交" is the executed flag; another feedback the execution note.
    const bool executed = r.feedback == s("成交");
    // The bound type follows the column compared below: a boolean for zx, text for zxsm.
    params.insert(QStringLiteral("f_feedback"), executed ? QVariant(true) : QVariant(r.feedback));
    const QString reached = executed ? QStringLiteral("zx=:f_feedback") : QStringLiteral("zxsm=:f_feedback");
    // Both counts come from one grouping, so a period with 5 quotations and none reached still
    // returns (5, 0). A null flag or note falls to the else branch and counts as not reached.
    q.rows = {QStringLiteral("select %1, count(*), sum(case when %2 then 1 else 0 end) from price%3 group by %1 order by %1").arg(key, reached, where),
              params};
    return q;
}

FeedbackSeries feedbackSeries(const FeedbackRequest &r, const Rows &rows)
{
    FeedbackSeries out;
    for (const QVariantList &row : rows) {
        // A skipped row is missing from both series, which keeps them the same length.
        if (row.size() < 3 || row[0].isNull())
            continue;
        QString label = row[0].toString();
        if (!r.comparison) {
            // A week key of 202507 leaves 7 after k % 100 and is labelled "7周"; months and years
            // are used whole.
            const int k = row[0].toInt();
            label = r.period == FeedbackPeriod::Week ? QString::number(k % 100) + s("周")
                  : r.period == FeedbackPeriod::Month ? QString::number(k) + s("月")
                                                      : QString::number(k) + s("年");
        }
        // Both points share one label, so the two series line up position by position.
        out.quotations.append({label, row[1].toDouble()});
        out.reached.append({label, row[2].toDouble()});
    }
    return out;
}

// The last day is inclusive here; periodParams() turns it into the exclusive 1 January of the next
// year.
Period yearPeriod(int year) { return {QDate(year, 1, 1), QDate(year, 12, 31)}; }

Series quadrantSeries(const QuadrantSpec &q, const Rows &rows)
{
    Series out;
    for (const QVariantList &r : rows) {
        // A null month cannot be labelled and is dropped. Without months a null key stays, with an
        // empty label.
        if (r.size() < 2 || (q.months && r[0].isNull()))
            continue;
        const double v = q.tenThousands ? tenThousands(r[1].toDouble()) : r[1].toDouble();
        // q.months decides how the key is read. The specs with a valueQuery leave it unset, so
        // their monthly rows get "n月" labels only from a spec that has it set.
        out.append({q.months ? monthLabel(r[0].toInt()) : r[0].toString(), v});
    }
    return out;
}

double quadrantTotal(const QuadrantSpec &q, const Rows &rows)
{
    const double v = rows.isEmpty() || rows.first().isEmpty() ? 0 : rows.first().first().toDouble();
    // The database's full total is converted once. Adding up the chart's points instead would add
    // up their rounding too.
    return q.tenThousands ? tenThousands(v) : v;
}

// Fifteen significant digits print 1234567.5 in full, where the default of six would give
// 1.23457e+06; trailing zeros are dropped, so 12.50 shows as 12.5.
QString yearTotalText(double total, const QString &unit) { return s("年合计: ") + QString::number(total, 'g', 15) + unit; }

} // namespace kv::dash
