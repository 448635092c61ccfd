/*
 * Builds the reminder pages of a trading program: for a page number it supplies the caption, grid
 * columns, bound SQL and a read-only dataset. The day counts and switches come from the yuqi table
 * as a TipSettings, which tipQuery passes on, with a view scope and a date, to the page builders
 * that use it. Each builder collects its conditions in a WhereBuilder and lets finish() join them
 * to a select body. Placeholders that sit in the body itself are bound afterwards. The remaining
 * functions write back: they switch a single reminder off, save the settings row and keep the
 * startup choice in QSettings.
 */
#include "statistics/tips.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/pageroutines_data.h"
#include "data/rights.h"
#include "data/rules/listrules.h"
#include "data/rules/paymentrules.h"
#include "lists/listfilter.h"

#include <QSettings>

namespace kv::tips {

namespace {

using M = QVariantMap;

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// Spaces separate the pairs, so neither a caption nor a field name may contain one. "公司货号=gsitem"
// gives caption 公司货号 and field gsitem; a token without "=" becomes both caption and field, because
// left(-1) and mid(0) each return the whole text.
QList<TipColumn> columns(const char *spec)
{
    // "caption=field caption=field …"
    QList<TipColumn> out;
    for (const QString &pair : s(spec).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        out.append({pair.left(eq), pair.mid(eq + 1)});
    }
    return out;
}

// A window of whole days: from `from` up to and including `to`, whatever the stored time.
BoundQuery dayWindow(const QString &column, const QDate &from, const QDate &to)
{
    // The upper bound is exclusive and one day later, so a time stored on the last day still falls
    // inside. From 1 March to 8 March the test is >= 1 March and < 9 March.
    return {QStringLiteral("%1>=:tip_from and %1<:tip_to").arg(column),
            {{QStringLiteral("tip_from"), from}, {QStringLiteral("tip_to"), to.addDays(1)}}};
}

// The partner's name beside its key: the page's own lookup, read with the page's rows.
QString partnerJoin(const QString &alias, const QString &key)
{
    return QStringLiteral(" left outer join customer %1 on %1.cust_id=%2").arg(alias, key);
}

// The body must end where a WHERE clause can follow, and the order text needs its leading space.
// Only the parameters of the conditions are carried over, so a caller whose body has placeholders
// of its own must insert them into the returned query.
BoundQuery finish(const QString &body, lists::WhereBuilder &where, const QString &order)
{
    const BoundQuery w = where.result();
    BoundQuery q{body + w.sql + order, w.params};
    return q;
}

// Export-contract lines with what has been shipped against them: shipping lines refer to
// the export line by its id (details.xvhao). Per purchase-contract line when `showgh`: the
// purchase lines bought for the export line, with what was shipped from that contract.
QString dueDeliveryLines(bool showgh)
{
    // Shipping lines are summed per xvhao before the join, so an export line stays one row:
    // shipments of 40 and 30 give chqty 70, not two rows. Where several suppliers or shipping
    // contracts exist, max() picks one of each.
    if (!showgh)
        return QStringLiteral(
            "select a.cntr_id, a.sdate, a.cust_id, a.salesman, a.depart, b.id, b.delivery, b.gsitem, b.khitem, b.gcitem,"
            " b.quantity, b.unit, b.commodity, b.description, b.unitprice, b.punit, b.length, b.width, b.height, b.packnum,"
            " s.chqty, s.submeas, s.supplier_id, s.ps_id1, a.sdate as sdate1"
            " from contract a inner join cdetails b on a.cntr_id=b.cntr_id left outer join"
            " (select xvhao, max(ps_id) as ps_id1, max(supplier_id) as supplier_id, sum(quantity) as chqty,"
            " sum(meas) as submeas from details group by xvhao) s on s.xvhao=b.id"
            " where a.cntr_type=:tip_export");
    // Quantity, prices and sizes come from the purchase line here, while the delivery date and
    // unit stay those of the export line. The outer joins keep an export line nothing was bought
    // for, with empty purchase fields. Shipments are grouped by ps_id as well, so each purchase
    // contract is matched with its own.
    return QStringLiteral(
        "select a.cntr_id, a.sdate, a.cust_id, a.salesman, a.depart, b.id, b.delivery, b.unit, b.punit,"
        " p.gsitem, p.khitem, p.gcitem, p.quantity, p.commodity, p.description, p.unitprice, p.length, p.width,"
        " p.height, p.packnum, p.cntr_id as ps_id1, p.cust_id as supplier_id, p.sdate as sdate1, s.chqty, s.submeas"
        " from contract a inner join cdetails b on a.cntr_id=b.cntr_id left outer join"
        " (select c.cntr_id, c.cust_id, c.sdate, d.xvhao, d.gsitem, d.khitem, d.gcitem, d.quantity, d.commodity,"
        " d.description, d.unitprice, d.length, d.width, d.height, d.packnum"
        " from contract c inner join cdetails d on c.cntr_id=d.cntr_id where c.cntr_type=:tip_purchase) p on p.xvhao=b.id"
        " left outer join (select xvhao, ps_id, sum(quantity) as chqty, sum(meas) as submeas from details"
        " group by xvhao, ps_id) s on s.xvhao=b.id and s.ps_id=p.cntr_id"
        " where a.cntr_type=:tip_export");
}

// Both line queries expose the same names for the fields used outside them (cust_id, supplier_id,
// delivery, quantity, chqty), so wrapping them as t lets one set of joins and conditions serve
// either form.
QString dueDeliveryBody(bool showgh)
{
    return QStringLiteral("select t.*, cu.brief as customer, su.customer as supplier from (%1) t").arg(dueDeliveryLines(showgh))
        + partnerJoin(QStringLiteral("cu"), QStringLiteral("t.cust_id"))
        + partnerJoin(QStringLiteral("su"), QStringLiteral("t.supplier_id"));
}

BoundQuery dueDelivery(const TipSettings &st, int scope, const QDate &today)
{
    // The bound is exclusive: with httip 7 on 1 March, deliveries up to 7 March are listed. There
    // is no lower bound, so overdue lines stay on the page.
    lists::WhereBuilder where;
    where.add(viewScopeFilter(scope, QStringLiteral("t.")));
    // Every line due before today + httip: with 0 days, every overdue line.
    where.add(QStringLiteral("t.delivery<:tip_due"), {{QStringLiteral("tip_due"), today.addDays(st.httip)}});
    // Drops lines shipped in exactly the ordered quantity. Of 100 ordered, 100 shipped disappears,
    // while 60 or 120 shipped remains. The null test is needed because a line with no shipment has
    // no sum, and comparing null would drop it.
    if (st.finish)
        where.add(QStringLiteral("(t.chqty is null or t.quantity-t.chqty<>0)"));
    BoundQuery q = finish(dueDeliveryBody(st.showgh), where, QStringLiteral(" order by t.cntr_id, t.id"));
    // These placeholders stand in the body, which finish() does not bind. tip_purchase occurs only
    // in the purchase-line form, so it is bound only for that one.
    q.params.insert(QStringLiteral("tip_export"), s("出口合同"));
    if (st.showgh)
        q.params.insert(QStringLiteral("tip_purchase"), s("购货合同"));
    return q;
}

BoundQuery dueShipment(const TipSettings &st, int scope, const QDate &today)
{
    // The window includes today and the last day, so chtip 0 lists today's shipments. The brackets
    // hold the "no date yet" alternative together as one condition, so that it widens the date
    // test and not the scope filter beside it.
    lists::WhereBuilder where;
    where.add(viewScopeFilter(scope, QStringLiteral("a.")));
    // From today for every scope.
    const BoundQuery window = dayWindow(QStringLiteral("a.shipment"), today, today.addDays(st.chtip));
    where.add(st.sptip ? QStringLiteral("(%1 or a.shipment is null)").arg(window.sql) : window.sql, window.params);
    const QString body = QStringLiteral(
        "select a.invoice_id, b.order_id, b.gsitem, b.客户货号, a.shipment, b.quantity, b.unit, b.commodity,"
        " b.description, a.cust_id, a.salesman, a.depart, b.id, cu.brief as customer"
        " from document a inner join details b on a.invoice_id=b.invoice_id")
        + partnerJoin(QStringLiteral("cu"), QStringLiteral("a.cust_id"));
    return finish(body, where, QStringLiteral(" order by a.invoice_id, b.id"));
}

BoundQuery goodsPayable(int scope)
{
    BoundQuery rows = PayableGoodsRows();
    // Each coalesce matters: a missing payment or deduction would otherwise make the whole
    // difference null and hide the row. With 1000 delivered, 900 paid and 100 deducted the balance
    // is 0 and the row is left out.
    lists::WhereBuilder where;
    where.add(viewScopeFilter(scope, QStringLiteral("t.")));
    // Listed while something is payable: the amount less what was paid and the deduction
    // (half a cent of rounding left over counts as settled).
    where.add(QStringLiteral("coalesce(t.amount,0)-coalesce(t.amount1,0)-coalesce(t.扣款,0)>0.005"));
    const QString body = QStringLiteral("select t.*, su.customer as supplier from (%1) t").arg(rows.sql)
        + partnerJoin(QStringLiteral("su"), QStringLiteral("t.cust_id"));
    BoundQuery q = finish(body, where, QStringLiteral(" order by t.invoice_id, t.购货合同"));
    // The wrapped query keeps its own placeholders, so its parameters are merged in; their names
    // must not clash with those of the scope filter.
    q.params.insert(rows.params);
    return q;
}

BoundQuery proceedsDue(const TipSettings &st, int scope, const QDate &today)
{
    // Adding one day to shtip makes the last day count in full. The balance reuses tip_pct, which
    // is bound with the method condition, so the two must stay together. For example, 1000 at 5
    // percent with an adjustment of 10 is 960 net; after 960 received the invoice leaves the list.
    lists::WhereBuilder where;
    where.add(viewScopeFilter(scope, QStringLiteral("a.")));
    where.add(QStringLiteral("a.shrq<:tip_due"), {{QStringLiteral("tip_due"), today.addDays(st.shtip + 1)}});
    // The two proceeds methods: a commission typed as an amount, or a percentage of the total.
    where.add(QStringLiteral("(a.cmethod=:tip_fixed or a.cmethod=:tip_pct)"),
              {{QStringLiteral("tip_fixed"), s("直接输入")}, {QStringLiteral("tip_pct"), s("按百分比")}});
    // Listed while the net amount as the document shows it (the fee adjustment 扣减费用 added)
    // exceeds the proceeds received: the same balance as the page's column 应收金额.
    where.add(QStringLiteral(
        "coalesce(a.totalamt,0)-case when a.cmethod=:tip_pct then coalesce(a.commission,0)*coalesce(a.totalamt,0)*0.01"
        " else coalesce(a.commission,0) end+coalesce(a.扣减费用,0)-coalesce(r.amount,0)>0.005"));
    // Receipts are totalled per invoice in the subquery, so several payments do not repeat the
    // invoice. The outer join keeps invoices with nothing received, whose amount is then null and
    // counted as 0 in the balance.
    const QString body = QStringLiteral(
        "select a.invoice_id, a.invoicedate, a.cntr_id, a.shrq, a.curency, a.totalamt, a.commission, a.cmethod,"
        " a.扣减费用, a.shipment, a.cust_id, a.salesman, a.depart, r.amount, cu.brief as customer"
        " from document a left outer join (select invoice_id, sum(coalesce(amount,0)) as amount from sfmx"
        " where descriptio=:tip_proceeds group by invoice_id) r on r.invoice_id=a.invoice_id")
        + partnerJoin(QStringLiteral("cu"), QStringLiteral("a.cust_id"));
    BoundQuery q = finish(body, where, QStringLiteral(" order by a.shrq, a.invoice_id"));
    q.params.insert(QStringLiteral("tip_proceeds"), s("结汇款"));
    return q;
}

BoundQuery followUp(int scope, const QDate &today)
{
    // Reminders dated today or earlier are listed, whatever their time of day, and remain until tx
    // is cleared, which is what stopReminder does.
    lists::WhereBuilder where;
    where.add(viewScopeFilter(scope, QStringLiteral("a.")));
    where.add(QStringLiteral("(a.cntr_type=:tip_k1 or a.cntr_type=:tip_k2 or a.cntr_type=:tip_k3)"),
              {{QStringLiteral("tip_k1"), s("购货合同")}, {QStringLiteral("tip_k2"), s("销售合同")}, {QStringLiteral("tip_k3"), s("委托加工")}});
    where.add(QStringLiteral("b.txdate<:tip_due and b.tx=:tip_on"),
              {{QStringLiteral("tip_due"), today.addDays(1)}, {QStringLiteral("tip_on"), true}});
    const QString body = QStringLiteral(
        "select a.cntr_id, a.salesman, a.depart, a.cust_id as cst_id, a.sdate, b.wdate, b.subject, b.txdate, b.tx,"
        " b.checkresult, b.filename, b.id, b.filetype, su.customer as supplier"
        " from contract a inner join priceatch b on a.cntr_id=b.pricelist_id")
        + partnerJoin(QStringLiteral("su"), QStringLiteral("a.cust_id"));
    return finish(body, where, QStringLiteral(" order by b.txdate, b.id"));
}

} // namespace

// The position in the array is the page number, as tipCaption indexes it directly, so the order
// must match the page constants. Some columns, such as delaydays and amtbalance on the proceeds
// page, are not in that page's select, so the SQL alone does not fill them.
const std::array<TipPageSpec, TipPageCount> &tipPages()
{
    static const std::array<TipPageSpec, TipPageCount> pages{{
        {s("出口合同待交货商品日期提示"), s("待交货商品"), s("出口合同提示"),
         columns("出口合同=cntr_id 合同日期=sdate 交货日期=delivery 公司货号=gsitem 客户货号=khitem 工厂货号=gcitem 数量=quantity "
                 "已出货数量=chqty 未出数量=未出数量 单位=unit 出货状态=zt 英文商品名称=commodity 英文品名描述=description "
                 "客户=customer 供货厂商=supplier 购货合同=ps_id1 业务员=salesman")},
        {s("待出运商品提示"), s("待装运商品"), s("出运商品提示"),
         columns("外销发票=invoice_id 出口合同=order_id 公司货号=gsitem 客户货号=客户货号 装运日期=shipment 数量=quantity 单位=unit "
                 "英文商品名称=commodity 英文品名描述=description 客户=customer 业务员=salesman")},
        {s("待付货款日期提示"), s("待付货款"), s("付货款提示"),
         columns("购货合同=购货合同 出口合同=wxht 外销发票=invoice_id 装运日期=shipment 应付款日期=yfkrq 逾期天数=yqts 货币=curency "
                 "交货金额=amount 已付金额=amount1 应付金额=payamount 供货厂商=supplier 业务员=salesman")},
        {s("待收汇日期提示"), s("待收外汇"), s("收汇提示"),
         columns("外销发票=invoice_id 发票日期=invoicedate 出口合同=cntr_id 应收汇日期=shrq 逾期天数=delaydays 货币=curency "
                 "发票金额=totalnetamt 已收金额=amount 应收金额=amtbalance 装运日期=shipment 客户=customer 业务员=salesman")},
        {s("跟单提示"), s("跟单提示"), s("跟单提示"),
         columns("购货合同=cntr_id 供货厂商=supplier 日期=wdate 事由=subject 提醒日期=txdate 是否提醒=tx 附加文件=filename 业务员=salesman")},
        {s("提示设置"), s("提示设置"), QString(), {}},
    }};
    return pages;
}

// Takes the settings from a dataset that is already loaded, without a query; a closed or empty one
// gives the defaults of TipSettings.
TipSettings tipSettings(const Dataset &yuqi)
{
    TipSettings t;
    if (!yuqi.isOpen() || yuqi.isEmpty())
        return t;
    t.httip = int(yuqi.num(QStringLiteral("httip")));
    t.chtip = int(yuqi.num(QStringLiteral("chtip")));
    t.shtip = int(yuqi.num(QStringLiteral("shtip")));
    t.finish = yuqi.flag(QStringLiteral("finish"));
    t.sptip = yuqi.flag(QStringLiteral("sptip"));
    t.showgh = yuqi.flag(QStringLiteral("showgh"));
    return t;
}

// Reads the same six fields straight from the database. Without a row the defaults come back, so
// the result alone does not show whether the table was read; null fields become 0 or false.
TipSettings readTipSettings(const Db &db, DbError *err)
{
    TipSettings t;
    const auto row = db.firstRow(QStringLiteral("select httip, chtip, shtip, finish, sptip, showgh from yuqi"), {}, err);
    if (!row)
        return t;
    t.httip = row->value(QStringLiteral("httip")).toInt();
    t.chtip = row->value(QStringLiteral("chtip")).toInt();
    t.shtip = row->value(QStringLiteral("shtip")).toInt();
    t.finish = row->value(QStringLiteral("finish")).toBool();
    t.sptip = row->value(QStringLiteral("sptip")).toBool();
    t.showgh = row->value(QStringLiteral("showgh")).toBool();
    return t;
}

// Three captions carry their day count, so httip 7 gives "今起7天内出口合同将交货的商品". Pages without a case
// of their own take the fixed caption, and a number outside the table gives an empty string.
QString tipCaption(int page, const TipSettings &st)
{
    switch (page) {
    case DueDelivery:
        return s("今起") + QString::number(st.httip) + s("天内出口合同将交货的商品");
    case DueShipment:
        return s("今起") + QString::number(st.chtip) + s("天内将出运的商品");
    case GoodsPayable:
        return s("应付货款的购货合同");
    case ProceedsDue:
        return s("今起") + QString::number(st.shtip) + s("天内应收外汇的发票");
    default:
        return page >= 0 && page < TipPageCount ? tipPages()[size_t(page)].caption : QString();
    }
}

// The date is a parameter, so the result depends only on the arguments. The settings page and
// unknown numbers give an empty query.
BoundQuery tipQuery(int page, const TipSettings &settings, int scopeLevel, const QDate &today)
{
    switch (page) {
    case DueDelivery:
        return dueDelivery(settings, scopeLevel, today);
    case DueShipment:
        return dueShipment(settings, scopeLevel, today);
    case GoodsPayable:
        return goodsPayable(scopeLevel);
    case ProceedsDue:
        return proceedsDue(settings, scopeLevel, today);
    case FollowUp:
        return followUp(scopeLevel, today);
    default:
        return {};
    }
}

// Without showgh the query still returns these two fields, but only as the max() of possibly
// several values, so the grid leaves them out.
QStringList hiddenTipColumns(int page, const TipSettings &settings)
{
    if (page == DueDelivery && !settings.showgh)
        return {QStringLiteral("supplier"), QStringLiteral("ps_id1")};
    return {};
}

// The dataset comes back without SQL; setting the page's query is left to the caller. The rules
// are installed for the pages that show calculated columns, and the display formats go by field
// name, one list for all pages.
Dataset *newTipDataset(const Db &db, int page, const rules::RuleContext &ctx, QObject *parent)
{
    auto *ds = new Dataset(db, QStringLiteral("tip%1").arg(page), parent);
    ds->setReadOnly(true);
    switch (page) {
    case DueDelivery:
        rules::installOrderSummaryRules(*ds, ctx);
        break;
    case GoodsPayable:
        rules::installGoodsPayableRules(*ds, ctx);
        break;
    case ProceedsDue:
        rules::installReceivableRules(*ds, ctx);
        break;
    default:
        break;
    }
    for (const char *f : {"sdate", "delivery", "shipment", "invoicedate", "shrq", "wdate", "txdate"})
        ds->setFieldFormat(QString::fromLatin1(f), QStringLiteral("yyyy-MM-dd"));
    for (const char *f : {"amount", "amount1", "payamount", "totalnetamt", "amtbalance"})
        ds->setFieldFormat(QString::fromLatin1(f), QStringLiteral("#,0.00"));
    return ds;
}

bool stopReminder(const Db &db, const QVariant &id, DbError *err)
{
    DbError local;
    // The caller may pass no error object; the local one lets the code below write through e
    // without testing it.
    DbError *e = err ? err : &local;
    Transaction tx(db);
    if (!tx.ok()) {
        *e = tx.error();
        return false;
    }
    auto q = db.exec(QStringLiteral("update priceatch set tx=:off where id=:id"), {{QStringLiteral("off"), false}, {QStringLiteral("id"), id}}, e);
    if (!q)
        return false;
    // No matching row means the reminder is gone, which is reported as a failure. This return,
    // like the others before the commit, leaves the transaction uncommitted.
    if (q->numRowsAffected() != 1) {
        *e = {s("该提醒已不存在，可能已被其他用户删除。"), {}};
        return false;
    }
    if (!tx.commit()) {
        *e = tx.error();
        return false;
    }
    return true;
}

// In batch mode edits are held until updateBatch writes them, and ThisYear is the key that finds
// the row to update. The dataset is returned with its SQL set but not opened here.
Dataset *newTipSettingsRow(const Db &db, QObject *parent)
{
    auto *row = new Dataset(db, QStringLiteral("adodtstYuqi"), parent);
    row->setSql(QStringLiteral("select * from yuqi"));
    row->setBatch(true);
    row->setUpdateTable(QStringLiteral("yuqi"), {QStringLiteral("ThisYear")});
    return row;
}

// An edit still in progress must be posted first, since only then does it count among the pending
// changes. With nothing pending the call succeeds without writing.
bool saveTipSettings(Dataset &row, DbError *err)
{
    if ((row.state() == DsState::Edit || row.state() == DsState::Insert) && !row.post(err))
        return false;
    return !row.hasPendingChanges() || row.updateBatch(err);
}

// The stored value is inverted: "0" means show the tips and anything else non-empty means do not.
// A missing entry counts as on, so a first start shows them.
bool tipAtStartup()
{
    const QString tip = QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).value(QStringLiteral("Tip")).toString();
    return tip.isEmpty() || tip == QStringLiteral("0");
}

// Writes the same inverted text that tipAtStartup reads; the two must change together.
void setTipAtStartup(bool on)
{
    QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).setValue(QStringLiteral("Tip"), on ? QStringLiteral("0") : QStringLiteral("1"));
}

} // namespace kv::tips
