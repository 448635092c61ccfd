/*
 * Turns a request into SQL with bound values and a column layout, and later turns the raw rows
 * into a table ready to show. A builder for the chosen kind collects the conditions, the select
 * text, the columns and the names of grid, template and link. The caller runs the statements and
 * hands the rows back in the same order; the query's shape then picks the function that computes
 * the cells. Those functions read fields by position, so a select list, its columns and its
 * shaping must be changed together. Footers are added last, from the finished cells.
 */
#include "statistics/statquery.h"

#include "data/rights.h"
#include "data/rules/numeric.h"
#include "data/rules/shippingdoc.h"
#include "lists/contractestimaterow.h"
#include "lists/listfigures.h"
#include "lists/listfilter.h"

namespace kv::dash {

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// With sum set, statTable() adds the column up and puts the total in the footer. Field names are
// plain Latin text, while captions are UTF-8.
StatColumn col(const char *field, const char *caption, StatColumn::Format f = StatColumn::Text, bool sum = false)
{
    return {QString::fromLatin1(field), s(caption), f, sum};
}

// The period of the request on a date column: from its first day up to the end of its last,
// whatever time a stored date holds.
lists::WhereBuilder &period(lists::WhereBuilder &w, const StatRequest &r, const QString &column)
{
    // If the period ends on the 31st, st_to is the 1st of the next month: a row stored at 17:30 on
    // the 31st counts, one at midnight after it does not.
    return w.add(QStringLiteral("%1>=:st_from and %1<:st_to").arg(column),
                 {{QStringLiteral("st_from"), r.from}, {QStringLiteral("st_to"), r.to.addDays(1)}});
}

// Blank text and the entry for everybody both mean that nothing was chosen, so no condition is
// added for them.
bool chosen(const QString &text, const char *all) { return !text.trimmed().isEmpty() && text != s(all); }

// The view scope of "综合统计", then the department or salesman chosen (DepartPersonChoice: a
// salesman wins over a department). A choice the boxes did not offer matches nothing.
lists::WhereBuilder &scoped(lists::WhereBuilder &w, const StatRequest &r, bool withChoice)
{
    // The scope goes in before the choice is looked at, so kinds without department and salesman
    // boxes are held to it as well.
    w.add(viewScopeFilter(r.scope, QStringLiteral("a.")));
    if (!withChoice)
        return w;
    if (chosen(r.salesman, kStatAllPersons)) {
        // The name must be in the lists that travelled with the request, so a text from elsewhere
        // cannot widen what the user sees.
        if (!r.lists.persons.contains(r.salesman))
            return w.add(QStringLiteral("1=0"));
        return w.add(QStringLiteral("a.salesman=:st_salesman"), {{QStringLiteral("st_salesman"), r.salesman}});
    }
    if (chosen(r.depart, kStatAllDeparts)) {
        if (!r.lists.departs.contains(r.depart))
            return w.add(QStringLiteral("1=0"));
        return w.add(QStringLiteral("a.depart=:st_depart"), {{QStringLiteral("st_depart"), r.depart}});
    }
    return w;
}

// These sixteen columns must stay in the order of the values put together in shapeContracts(),
// which are matched by position.
QList<StatColumn> contractColumns()
{
    return {col("cntr_id", "合同编号"), col("sdate", "合同日期", StatColumn::Date), col("custbrief", "客户"),
            col("order_id", "客户订单"), col("delivery", "交货日期", StatColumn::Date), col("curency", "货币"),
            col("amount", "金额", StatColumn::Money), col("usdamt", "折美元", StatColumn::Money, true),
            col("salesman", "业务员"), col("depart", "部门"), col("cost", "实际每美元成本", StatColumn::Cost),
            col("yccost", "预测每美元成本", StatColumn::Cost), col("yjyk", "预计每美元盈亏", StatColumn::Cost),
            col("sjyk", "实际每美元盈亏", StatColumn::Cost), col("yjykzj", "预计盈亏总计", StatColumn::Money, true),
            col("sjykzj", "实际盈亏总计", StatColumn::Money, true)};
}

// The columns a contract kind hides: purchases have no forecast, other kinds no costs.
QStringList contractHidden(const QString &kind)
{
    // An empty kind comes from the blank customer choice, where contracts of different types stand
    // together, so no column is hidden.
    if (kind.isEmpty() || kind == s("出口合同"))
        return {};
    if (kind == s("购货合同"))
        return {QStringLiteral("yccost"), QStringLiteral("yjyk"), QStringLiteral("yjykzj")};
    return {QStringLiteral("cost"), QStringLiteral("yccost"), QStringLiteral("yjyk"), QStringLiteral("sjyk"),
            QStringLiteral("yjykzj"), QStringLiteral("sjykzj")};
}

// Contracts of the period: the estimate's columns in contractEstimateColumns() order, then
// what the grid shows besides.
StatQuery contractQuery(const StatRequest &r, lists::WhereBuilder &w, const QString &kindShown)
{
    StatQuery q;
    q.shape = StatQuery::Contracts;
    // The amounts are converted with exchange rates, so statQueries() adds a second statement that
    // reads them.
    q.needsRates = true;
    QStringList select;
    // The estimate's columns come first so that contractEstimateInput() can read them from index
    // 0. The fixed columns follow, and shapeContracts() reads those from index 21 on; a column
    // added to the estimate would shift them.
    for (const QString &c : lists::contractEstimateColumns())
        select << QStringLiteral("a.") + c;
    select << QStringLiteral("a.cntr_id, a.sdate, c.brief, a.order_id, a.delivery, a.salesman, a.depart, a.预计盈亏总计, a.实际盈亏总计");
    const BoundQuery where = w.result();
    // The outer join keeps a contract whose customer is not found; its customer cell is then
    // empty. Both texts are put in by one arg() call, so a percent sign in the conditions is not
    // taken for a place marker.
    q.rows = {QStringLiteral("select %1 from contract a left outer join customer c on a.cust_id=c.cust_id%2 order by a.sdate, a.cntr_id")
                  .arg(select.join(QStringLiteral(", ")), where.sql),
              where.params};
    q.columns = contractColumns();
    q.hidden = contractHidden(kindShown);
    q.grid = QStringLiteral("DBGridEh1");
    q.link = QStringLiteral("adodtstContract1");
    return q;
}

StatQuery deals(const StatRequest &r)
{
    lists::WhereBuilder w;
    period(w, r, QStringLiteral("a.sdate"));
    // Unshipped export contracts are not a type of their own in the table: they are stored as
    // export contracts and told apart by ship='0'.
    const bool unshipped = r.contractKind == s("未出货出口合同");
    w.add(QStringLiteral("a.cntr_type=:st_kind"), {{QStringLiteral("st_kind"), unshipped ? s("出口合同") : r.contractKind}});
    if (unshipped)
        w.add(QStringLiteral("a.ship='0'"));
    scoped(w, r, true);
    // The kind as chosen is passed on, not the stored type, so unshipped export contracts hide all
    // six cost and profit columns.
    StatQuery q = contractQuery(r, w, r.contractKind);
    q.templateName = r.contractKind == s("出口合同")   ? QStringLiteral("contractlist")
                   : r.contractKind == s("购货合同") ? QStringLiteral("purchaselist")
                                                     : QStringLiteral("chengjiao");
    return q;
}

StatQuery shipments(const StatRequest &r)
{
    lists::WhereBuilder w;
    // A column name cannot be a bound value, so it is put into the text; shipmentDateColumn()
    // derives it from the setting read with the request.
    period(w, r, QStringLiteral("a.") + shipmentDateColumn(r.datechoice));
    scoped(w, r, true);
    const BoundQuery where = w.result();
    StatQuery q;
    q.shape = StatQuery::Documents;
    // Sixteen fields become thirteen columns: the payment method, total, commission and deduction
    // at indexes 4 to 7 are merged into one net amount by shapeDocuments().
    q.rows = {QStringLiteral("select a.invoice_id, a.invoicedate, a.etd, a.curency, a.cmethod, a.totalamt, a.commission, a.扣减费用,"
                             " a.usdamt, a.cost, a.profit, a.实际盈亏, a.salesman, a.depart, a.vessel, a.blno from document a%1"
                             " order by a.invoice_id").arg(where.sql),
              where.params};
    q.columns = {col("invoice_id", "发票编号"), col("invoicedate", "发票日期", StatColumn::Date), col("etd", "ETD", StatColumn::Date),
                 col("curency", "货币"), col("netamt", "发票金额", StatColumn::Money), col("usdamt", "折美元", StatColumn::Money, true),
                 col("cost", "每美元换汇成本", StatColumn::Cost), col("profit", "每美元盈亏", StatColumn::Cost),
                 col("sjyk", "盈亏合计", StatColumn::Money, true), col("salesman", "业务员"), col("depart", "部门"),
                 col("vessel", "船名"), col("blno", "提单号码")};
    q.grid = QStringLiteral("DBGridEh4");
    q.templateName = QStringLiteral("doclist");
    q.link = QStringLiteral("adodtstDocument1");
    return q;
}

// Splits one amount column into income and expense in a single pass. A row with another item adds
// 0 to both, but its tax still counts in the refund. The two markers are bound through
// incomeParams(), which each query using this text must add.
const char *const kIncome = "sum(case when a.item=:st_income then a.rmb1 else 0 end) as income, "
                            "sum(case when a.item=:st_expense then a.rmb1 else 0 end) as expense, sum(a.tax) as tax";

QVariantMap incomeParams() { return {{QStringLiteral("st_income"), s("收入")}, {QStringLiteral("st_expense"), s("支出")}}; }

// The key comes first and five figures follow; shapeProfit() depends on that count of five.
QList<StatColumn> profitColumns(const StatColumn &key)
{
    return {key, col("income", "人民币收入", StatColumn::Money, true), col("expense", "人民币支出", StatColumn::Money, true),
            col("profit", "退税前利润", StatColumn::Money, true), col("tax", "退税额", StatColumn::Money, true),
            col("profit_tax", "退税后利润", StatColumn::Money, true)};
}

StatQuery profit(const StatRequest &r)
{
    lists::WhereBuilder w;
    period(w, r, QStringLiteral("a.wdate"));
    scoped(w, r, true);
    // The copy is not const because the two values needed by kIncome are added to the parameters
    // of the conditions.
    BoundQuery where = w.result();
    where.params.insert(incomeParams());
    StatQuery q;
    q.shape = StatQuery::Profit;
    q.rows = {QStringLiteral("select a.salesman, %1 from sfmx a%2 group by a.salesman order by a.salesman")
                  .arg(QLatin1String(kIncome), where.sql),
              where.params};
    q.columns = profitColumns(col("salesman", "业务员"));
    q.grid = QStringLiteral("DBGridEh3");
    q.templateName = QStringLiteral("profit");
    q.link = QStringLiteral("adoqrySearch");
    return q;
}

// One invoice or form number: that number whatever the dates, else every one of the period.
lists::WhereBuilder &numberOrPeriod(lists::WhereBuilder &w, const StatRequest &r)
{
    // Trimming makes a number of mere spaces count as none, so the period applies.
    const QString number = r.number.trimmed();
    if (number.isEmpty())
        return period(w, r, QStringLiteral("a.wdate"));
    return w.add((r.byForm ? QStringLiteral("a.bank") : QStringLiteral("a.invoice_id")) + QStringLiteral("=:st_number"),
                 {{QStringLiteral("st_number"), number}});
}

StatQuery invoiceProfit(const StatRequest &r)
{
    lists::WhereBuilder w;
    numberOrPeriod(w, r);
    // This kind has no department or salesman box, so just the view scope is added.
    scoped(w, r, false);
    BoundQuery where = w.result();
    where.params.insert(incomeParams());
    // One of the two numbers is grouped, so the other needs an aggregate: if a form covers several
    // invoices, the greatest invoice number is shown. The invoice stays at index 0 and the form at
    // index 1 in both cases, as shapeProfit() expects.
    const QString keys = r.byForm ? QStringLiteral("max(a.invoice_id) as invoice_id, a.bank") : QStringLiteral("a.invoice_id, max(a.bank) as bank");
    const QString group = r.byForm ? QStringLiteral("a.bank") : QStringLiteral("a.invoice_id");
    StatQuery q;
    q.shape = StatQuery::Profit;
    q.rows = {QStringLiteral("select %1, %2 from sfmx a%3 group by %4 order by %4").arg(keys, QLatin1String(kIncome), where.sql, group),
              where.params};
    q.columns = profitColumns(col("invoice_id", "外销发票"));
    // The second key stands behind the five figures although it is selected before them;
    // shapeProfit() moves it there.
    q.columns << col("bank", "核销单号");
    q.grid = QStringLiteral("DBGridEh3");
    q.templateName = QStringLiteral("profit1");
    q.link = QStringLiteral("adoqrySearch");
    return q;
}

// A blank kind adds nothing, so entries of every payment kind are listed.
lists::WhereBuilder &paymentKind(lists::WhereBuilder &w, const QString &kind)
{
    if (!kind.trimmed().isEmpty())
        w.add(QStringLiteral("a.descriptio=:st_payment"), {{QStringLiteral("st_payment"), kind.trimmed()}});
    return w;
}

// Serves two kinds. With oneNumber a given number replaces the period and the department and
// salesman choice is left out; otherwise both period and choice apply.
StatQuery journal(const StatRequest &r, bool oneNumber)
{
    lists::WhereBuilder w;
    if (oneNumber)
        numberOrPeriod(w, r);
    else
        period(w, r, QStringLiteral("a.wdate"));
    paymentKind(w, r.paymentKind);
    scoped(w, r, !oneNumber);
    const BoundQuery where = w.result();
    StatQuery q;
    q.shape = StatQuery::Journal;
    // These five columns match the first five fields of both selects below. The branches add their
    // own fields at the end of both lists, which keeps the positions equal.
    q.columns = {col("descriptio", "款项"), col("wdate", "记帐日期", StatColumn::Date), col("curency", "货币"),
                 col("amount", "原币金额", StatColumn::Money), col("rmb1", "折人民币", StatColumn::Money, true)};
    if (oneNumber) {
        // The id comes last in the order, so entries of the same invoice and day keep a steady
        // sequence.
        q.rows = {QStringLiteral("select a.descriptio, a.wdate, a.curency, a.amount, a.rmb1, a.invoice_id, a.bank from sfmx a%1"
                                 " order by a.invoice_id, a.wdate, a.id").arg(where.sql),
                  where.params};
        q.columns << col("invoice_id", "外销发票") << col("bank", "核销单号");
        q.templateName = QStringLiteral("fee1");
    } else {
        q.rows = {QStringLiteral("select a.descriptio, a.wdate, a.curency, a.amount, a.rmb1, a.salesman from sfmx a%1 order by a.wdate, a.id")
                      .arg(where.sql),
                  where.params};
        q.columns << col("salesman", "业务员");
        q.templateName = QStringLiteral("fee");
    }
    q.grid = QStringLiteral("DBGridEh2");
    q.link = QStringLiteral("adoqrySearch2");
    return q;
}

// The content choice decides between three queries: money received, payments for goods, or
// contracts. All three apply the period, the optional customer and the view scope, but on
// different tables and date columns.
StatQuery customer(const StatRequest &r)
{
    lists::WhereBuilder w;
    const QString choice = r.contractKind;
    const QString partner = r.partner.trimmed();
    StatQuery q;
    if (choice == s("收汇情况")) {
        period(w, r, QStringLiteral("a.wdate"));
        w.add(QStringLiteral("a.descriptio=:st_payment"), {{QStringLiteral("st_payment"), s("结汇款")}});
        if (!partner.isEmpty())
            w.add(QStringLiteral("b.cust_id=:st_partner"), {{QStringLiteral("st_partner"), partner}});
        scoped(w, r, false);
        const BoundQuery where = w.result();
        // The customer is found through the shipping document, so an entry whose invoice has no
        // document is left out. The outer join then keeps entries whose customer record is absent.
        q.rows = {QStringLiteral("select a.wdate, a.curency, a.amount, a.rmb1, a.wxht_id, c.customer from sfmx a"
                                 " inner join document b on a.invoice_id=b.invoice_id left outer join customer c on b.cust_id=c.cust_id%1"
                                 " order by a.wdate, a.id").arg(where.sql),
                  where.params};
        q.columns = {col("wdate", "收汇日期", StatColumn::Date), col("curency", "币钟"), col("amount", "金额", StatColumn::Money),
                     col("rmb1", "折人民币", StatColumn::Money, true), col("wxht_id", "出口合同"), col("customer", "客户名称")};
        q.grid = QStringLiteral("DBGridEh6");
        q.templateName = QStringLiteral("jhbb");
        q.link = QStringLiteral("adoqrySearch6");
        return q;
    }
    if (choice == s("付货款情况")) {
        period(w, r, QStringLiteral("a.wdate"));
        w.add(QStringLiteral("a.descriptio=:st_payment"), {{QStringLiteral("st_payment"), s("货款")}});
        if (!partner.isEmpty())
            w.add(QStringLiteral("a.cust_id=:st_partner"), {{QStringLiteral("st_partner"), partner}});
        scoped(w, r, false);
        const BoundQuery where = w.result();
        // Here the entry carries the customer id itself, so no document is needed and the partner
        // condition is on a.cust_id.
        q.rows = {QStringLiteral("select a.wdate, a.rmb1, a.cntr_id, c.customer from sfmx a left outer join customer c on a.cust_id=c.cust_id%1"
                                 " order by a.wdate, a.id").arg(where.sql),
                  where.params};
        q.columns = {col("wdate", "付款日期", StatColumn::Date), col("rmb1", "金额", StatColumn::Money, true),
                     col("cntr_id", "购货合同"), col("customer", "工厂名称")};
        q.grid = QStringLiteral("DBGridEh5");
        q.templateName = QStringLiteral("gchk");
        q.link = QStringLiteral("adoqrySearch5");
        return q;
    }
    period(w, r, QStringLiteral("a.sdate"));
    // A blank choice adds no type condition, so contracts of every type in the period are listed.
    if (!choice.isEmpty())
        w.add(QStringLiteral("a.cntr_type=:st_kind"), {{QStringLiteral("st_kind"), choice}});
    if (!partner.isEmpty())
        w.add(QStringLiteral("a.cust_id=:st_partner"), {{QStringLiteral("st_partner"), partner}});
    scoped(w, r, false);
    q = contractQuery(r, w, choice);
    q.templateName = choice == s("出口合同") ? QStringLiteral("contractlist") : QStringLiteral("purchaselist");
    return q;
}

// ---- shaping --------------------------------------------------------------------------------

QDate dateOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // For text, the first ten characters are read, so a time behind the day is ignored. Text in
    // another form gives an invalid date.
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Half to even sends a tie to the even neighbour: 0.125 becomes 0.12 and 0.375 becomes 0.38.
QVariant money(num::Real v) { return num::toStored(num::roundHalfEven(v, 2)); }
// An absent figure becomes an invalid variant, which shows as an empty cell rather than 0.
QVariant opt(const num::Opt &v) { return v ? QVariant(num::toStored(*v)) : QVariant(); }

// A raw value in the column's form: dates as QDate, figures as double, empty as invalid.
QVariant cell(const StatColumn &c, const QVariant &v)
{
    // Null is kept apart from zero: the cell stays blank instead of showing 0.00, and it adds
    // nothing to a footer sum.
    if (v.isNull() || !v.isValid())
        return {};
    switch (c.format) {
    case StatColumn::Date: return dateOf(v);
    // Money as shown, to 0.01 half to even, so that the grid, its footers and the report agree.
    case StatColumn::Money: return money(v.toDouble());
    // Costs keep their full precision in the table; statText() cuts them to four decimals for
    // display.
    case StatColumn::Cost: return v.toDouble();
    case StatColumn::Text: return v.toString();
    }
    return v;
}

// Codes are trimmed and put in lower case, so " USD" and "usd" share one entry. A row without a
// rate is skipped, and if a code appears twice the later row wins.
QHash<QString, double> ratesOf(const Rows &rows)
{
    QHash<QString, double> rates;
    for (const QVariantList &r : rows)
        if (r.size() >= 2 && !r[1].isNull())
            rates.insert(r[0].toString().trimmed().toLower(), r[1].toDouble());
    return rates;
}

QString costText(const std::optional<double> &v) { return v ? QString::number(*v, 'f', 4) : QString(); }

// Computes the estimate of each contract for its row and keeps the inputs, because the averages in
// the footer need the whole set.
void shapeContracts(StatTable &t, const Rows &raw, const QHash<QString, double> &rates)
{
    std::vector<rules::ContractEstimateInput> inputs;
    inputs.reserve(size_t(raw.size()));
    for (const QVariantList &r : raw) {
        const rules::ContractEstimateInput in = lists::contractEstimateInput([&](int i) { return r.value(i); }, rates);
        inputs.push_back(in);
        const rules::ContractEstimate e = rules::contractEstimate(in);
        // The values follow contractColumns(): indexes 21 to 29 are the fixed fields from cntr_id
        // on, while 1, 18, 19 and 20 are amount, forecast cost, actual cost and currency from the
        // estimate's own columns.
        const QVariantList values{r.value(21), r.value(22), r.value(23), r.value(24), r.value(25), r.value(20), r.value(1), opt(e.usdamt),
                                  r.value(26), r.value(27), r.value(19), r.value(18), opt(e.profitPerUsdExpected),
                                  opt(e.profitPerUsdActual), r.value(28), r.value(29)};
        QVariantList row;
        for (int i = 0; i < t.columns.size(); ++i)
            row << cell(t.columns[i], values.value(i));
        t.rows << row;
    }
    // The averages come from the raw inputs, not from the rounded cells.
    const lists::AvgCosts avg = lists::calAvgCost(inputs);
    t.avgCost = avg.actual;
    t.avgCost1 = avg.estimated;
    // These two columns are not marked for summing, so the sum loop in statTable() does not
    // overwrite the averages.
    t.footers.insert(QStringLiteral("cost"), costText(t.avgCost));
    t.footers.insert(QStringLiteral("yccost"), costText(t.avgCost1));
}

// The documents' cost per dollar: their whole exchange cost over their dollar total.
void shapeDocuments(StatTable &t, const Rows &raw)
{
    num::Real cost = 0, usd = 0;
    for (const QVariantList &r : raw) {
        // Fields 4 to 7 are payment method, total, commission and deduction; the result takes the
        // single place of the invoice amount.
        const num::Real net = rules::netAmount(r.value(4).toString().trimmed(), r.value(5).toDouble(), r.value(6).toDouble(),
                                               r.value(7).toDouble());
        const QVariantList values{r.value(0), r.value(1), r.value(2), r.value(3), num::toStored(net), r.value(8), r.value(9),
                                  r.value(10), r.value(11), r.value(12), r.value(13), r.value(14), r.value(15)};
        QVariantList row;
        for (int i = 0; i < t.columns.size(); ++i)
            row << cell(t.columns[i], values.value(i));
        t.rows << row;
        // Both totals are taken from the raw fields, before any rounding. Dividing them at the end
        // weights each document by its dollars, which a mean of the row costs would not do.
        cost += rules::documentTotalCost(r.value(9).toDouble(), r.value(8).toDouble());
        usd += r.value(8).toDouble();
    }
    // With no dollar total there is nothing to divide by, so the average stays unset and its
    // footer is empty. Otherwise it is rounded to four decimals: a cost of 2000 over 300 dollars
    // gives 66666.67, then 66667, then 6.6667.
    if (usd != 0)
        t.avgCost = num::toStored(num::roundEven(cost * 10000 / usd) / 10000);
    t.footers.insert(QStringLiteral("cost"), costText(t.avgCost));
}

// Keys first, then income, expense and refund: each figure to 0.01 from the unrounded sums.
void shapeProfit(StatTable &t, const Rows &raw)
{
    // Six columns mean one key, seven mean two. The same number is the index of the income field,
    // since the keys are selected first.
    const int keys = int(t.columns.size()) - 5;
    for (const QVariantList &r : raw) {
        const num::Real in = r.value(keys).toDouble(), out = r.value(keys + 1).toDouble(), tax = r.value(keys + 2).toDouble();
        QVariantList row;
        // With income 10.004 and expense 5.006 the cells show 10.00 and 5.01, but the profit shows
        // 5.00, because 4.998 is rounded and not the difference of the two cells.
        row << cell(t.columns[0], r.value(0)) << money(in) << money(out) << money(in - out) << money(tax) << money(in - out + tax);
        // Further keys go behind the figures: with two keys, k is 1 and fills column 6. With one
        // key the loop does not run.
        for (int k = 1; k < keys; ++k)
            row << cell(t.columns[5 + k], r.value(k));
        t.rows << row;
    }
}

// Copies field i to column i, so the select list must name its fields in column order.
void shapePlain(StatTable &t, const Rows &raw)
{
    for (const QVariantList &r : raw) {
        QVariantList row;
        for (int i = 0; i < t.columns.size(); ++i)
            row << cell(t.columns[i], r.value(i));
        t.rows << row;
    }
}

} // namespace

// The position gives the kind number, as StatKind() returns the index plus one; a new kind must be
// placed to match its number.
QStringList statKindCaptions() { return {s("成交"), s("出运"), s("利润"), s("流水帐"), s("客户"), s("单票利润"), s("单票流水帐")}; }
QStringList statContractKinds() { return {s("出口合同"), s("购货合同"), s("进口合同"), s("销售合同"), s("未出货出口合同")}; }
QStringList statCustomerChoices() { return {s("出口合同"), s("进口合同"), s("购货合同"), s("销售合同"), s("收汇情况"), s("付货款情况")}; }
QStringList statPaymentKinds()
{
    // The text is split at single spaces, so a doubled space would put an empty entry into the
    // list.
    return s("结汇款 货款 加工费 国内运杂费 海运费 保险费 报关费 检验检疫费 熏蒸费 银行费用 佣金回扣 进口关税 出口关税 快件费 代理费 其它费用")
        .split(QLatin1Char(' '));
}
QStringList statNumberModes() { return {s("按外销发票查询"), s("按核销单号查询")}; }

// Decides from the view scope what the boxes offer and whether a run is allowed. The same lists
// later serve scoped() as the names it accepts.
StatLists statLists(int viewScope, const QStringList &departs, const QStringList &persons, const QStringList &departPersons,
                    const QString &self, const QString &currentDepart)
{
    StatLists l;
    switch (viewScope) {
    case ScopeAll:
        // The entry for all departments goes first because fillBox() selects the first item.
        l.departs = QStringList{s(kStatAllDeparts)} + departs;
        l.persons = QStringList{s(kStatAllPersons)} + persons;
        l.departEnabled = l.personEnabled = true;
        break;
    case ScopeDepart:
        // The department is fixed to the user's own; the salesman box alone is enabled, with the
        // persons of that department.
        l.departs = {currentDepart};
        l.persons = QStringList{s(kStatAllPersons)} + departPersons;
        l.personEnabled = true;
        break;
    case ScopeOwn:
        l.departs = {currentDepart};
        // Both boxes hold one fixed entry and neither is enabled here. The name still reaches the
        // query, where it adds a salesman condition to the view scope.
        l.persons = {self};
        break;
    // An unknown or missing scope leaves before runs is set, so no list is offered and the page
    // refuses to start.
    default: return l;
    }
    l.runs = true;
    return l;
}

StatQuery statQuery(const StatRequest &r)
{
    StatQuery q;
    switch (r.kind) {
    case StatDeals: q = deals(r); break;
    case StatShipments: q = shipments(r); break;
    case StatProfit: q = profit(r); break;
    case StatJournal: q = journal(r, false); break;
    case StatCustomer: q = customer(r); break;
    case StatInvoiceProfit: q = invoiceProfit(r); break;
    case StatInvoiceJournal: q = journal(r, true); break;
    default: return q;
    }
    // The builders leave the kind unset, so it is filled in here; an unknown kind has already
    // returned a query without a statement.
    q.kind = r.kind;
    return q;
}

QList<BoundQuery> statQueries(const StatQuery &q)
{
    // The order is fixed: statTable() reads the rows from the first result and the rates from the
    // second.
    QList<BoundQuery> out{q.rows};
    if (q.needsRates)
        out << BoundQuery{QStringLiteral("select curency, usdrate from curency"), {}};
    return out;
}

int StatTable::column(const QString &field) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field == field)
            return i;
    return -1;
}

// Builds the table in two steps: the shape's function fills the cells and any averages, then the
// totals and the label are added from the finished rows.
StatTable statTable(const StatQuery &q, const QList<Rows> &rows)
{
    StatTable t;
    t.columns = q.columns;
    // value() gives an empty list when there is no such result, so the table then has its columns
    // but no rows.
    const Rows raw = rows.value(0);
    switch (q.shape) {
    case StatQuery::Contracts: shapeContracts(t, raw, ratesOf(rows.value(1))); break;
    case StatQuery::Documents: shapeDocuments(t, raw); break;
    case StatQuery::Profit: shapeProfit(t, raw); break;
    case StatQuery::Journal:
    case StatQuery::Plain: shapePlain(t, raw); break;
    }
    // The footers sum what the rows show.
    for (int c = 0; c < t.columns.size(); ++c) {
        if (!t.columns[c].sum)
            continue;
        // The sum is taken from cells already rounded: three rows of 0.004 show 0.00 each and give
        // 0.00, not 0.01, so the footer matches what a reader adds up.
        num::Real sum = 0;
        for (const QVariantList &row : t.rows)
            sum += row.value(c).toDouble();
        t.footers.insert(t.columns[c].field, statText(t.columns[c], money(sum)));
    }
    // The label uses the first column's footer, and is left out if that column is summed, because
    // it would replace the total.
    if (!t.columns.isEmpty() && !t.columns.first().sum)
        t.footers.insert(t.columns.first().field, s("合计："));
    return t;
}

QString statText(const StatColumn &c, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (c.format) {
    case StatColumn::Date: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case StatColumn::Money: return QString::number(v.toDouble(), 'f', 2);
    case StatColumn::Cost: return QString::number(v.toDouble(), 'f', 4);
    case StatColumn::Text: return v.toString();
    }
    return v.toString();
}

} // namespace kv::dash
