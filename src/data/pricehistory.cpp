/*
 * Answers what an item has cost before, in two separate ways. The first half merges quotations,
 * contracts and shipments into one history through historySelect: CalculateAvgPrice stores it in
 * `avgprice`, while LatestPrice and priceSummary query the sources directly and so do not depend
 * on the stored table. The second half describes five detailed histories as column lists, each
 * column marked with the price side it reveals. historyColumns filters a list by the user's
 * rights, and historyQuery builds its select from that filtered list, so the shown columns and the
 * fetched ones agree.
 */
#include "data/pricehistory.h"

#include "data/engine/db.h"
#include "data/engine/schema.h"
#include "data/rules/numeric.h"

namespace kv {

namespace {


// One select over the three sources with the columns of `avgprice` plus the order within one
// date: the source (quotations, contracts, shipments) and the line's id. `only` narrows every
// part (`a` the line, `b` the header). Kinds and categories are bound like any other value.
QString historySelect(const QString &only)
{
    // A union takes its column names from the first select and matches the rest by position, so
    // all three parts must keep the same order. `only` is appended after a finished where clause
    // and therefore has to be empty or begin with " and"; the 1=1 of the shipments exists for
    // that. The two contract kinds stand in parentheses because "and" binds tighter than "or":
    // without them `only` would narrow the second kind alone.
    return QStringLiteral("select b.cust_id,a.gsitem,a.unitprice,b.wdate,a.mod as quantity,a.amount,a.khitem,"
             ":cat_quote as category,b.pricelist_id as inv_id,1 as src,a.id as line_id"
             " from pricelst a inner join price b on a.pricelist_id=b.pricelist_id where b.category=:kind_quote")
         + only
         + QStringLiteral(" union all select b.cust_id,a.gsitem,a.unitprice,b.sdate,a.quantity,a.amount,a.khitem,"
             ":cat_contract,b.cntr_id,2,a.id"
             " from cdetails a inner join contract b on a.cntr_id=b.cntr_id"
             " where (b.cntr_type=:kind_export or b.cntr_type=:kind_proforma)")
         + only
         + QStringLiteral(" union all select b.cust_id,a.gsitem,a.unitprice,b.shipment,a.quantity,a.amount,a.客户货号,"
             ":cat_shipment,b.invoice_id,3,a.id"
             " from details a inner join document b on a.invoice_id=b.invoice_id where 1=1")
         + only;
}

// Values for the placeholders in historySelect; a statement built on it needs the whole set, with
// the parameters of its own `only` added.
QVariantMap historyParams()
{
    return {{QStringLiteral("cat_quote"), QStringLiteral("报价")},     {QStringLiteral("kind_quote"), QStringLiteral("报价")},
            {QStringLiteral("cat_contract"), QStringLiteral("合同")},  {QStringLiteral("kind_export"), QStringLiteral("出口合同")},
            {QStringLiteral("kind_proforma"), QStringLiteral("形式发票")}, {QStringLiteral("cat_shipment"), QStringLiteral("出运")}};
}

// The order of the history's rows from the newest: undated rows last, then by date, source
// and line.
const QString kNewestFirst = QStringLiteral(" order by case when wdate is null then 1 else 0 end, wdate desc, src desc, line_id desc");

std::optional<double> firstPrice(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

} // namespace

bool CalculateAvgPrice(const Db &db, DbError *err)
{
    DbError local;
    // Never null from here on, so the failure branches can write to it without a check.
    DbError *e = err ? err : &local;
    const QString failed = QStringLiteral("价格历史生成出错。");
    Transaction tx(db);
    if (!tx.ok()) {
        *e = {failed, db.lastError().cause};
        return false;
    }
    // Comes after the transaction has begun, because a failed insert below relies on the rollback
    // to bring back the previous history.
    if (!schema::createScratchTable(db, QStringLiteral("avgprice"), e))
        return false;
    // Inserted in source and line order, so that of one date the later row has the larger id.
    const QString insert = QStringLiteral("insert into avgprice(cust_id,gsitem,unitprice,wdate,quantity,amount,khitem,category,inv_id)"
                             " select cust_id,gsitem,unitprice,wdate,quantity,amount,khitem,category,inv_id from (")
                         + historySelect(QString()) + QStringLiteral(") h order by src, line_id");
    if (!db.exec(insert, historyParams(), e)) {
        // Only the message is replaced; the cause left by exec stays for the caller.
        e->message = failed;
        return false; // rolls back: the previous history stays
    }
    if (!tx.commit()) {
        *e = {failed, db.lastError().cause};
        return false;
    }
    return true;
}

// The newest price of an item for one partner in one currency; nullopt when no line with a price
// matches. Within one date a shipment (src 3) wins over a contract (2) and a contract over a
// quotation (1), then the larger line id decides.
std::optional<double> LatestPrice(const Db &db, const QString &custId, const QString &gsitem,
                                  const QString &currency, DbError *err)
{
    QVariantMap p = historyParams();
    p.insert(QStringLiteral("c"), custId.trimmed());
    p.insert(QStringLiteral("g"), gsitem.trimmed());
    // No currency is the empty text (a null one would be bound as NULL and match nothing).
    const QString code = currency.trimmed();
    p.insert(QStringLiteral("cur"), code.isEmpty() ? QStringLiteral("") : code);
    // Both sides of the currency comparison are lowered, so "usd" finds "USD", and an empty
    // request finds headers whose currency is null or empty. Lines without a price are dropped
    // before the limit; otherwise a newer unpriced line would hide an older price.
    return firstPrice(db.scalar(QStringLiteral("select unitprice from (") + historySelect(QStringLiteral(" and b.cust_id=:c and a.gsitem=:g and lower(coalesce(b.curency,''))=lower(:cur)"))
                                    + QStringLiteral(") h where unitprice is not null") + kNewestFirst
                                    + sql::limit(1),
                                p, err));
}

PriceSummary priceSummary(const Db &db, const QString &gsitem, DbError *err)
{
    QVariantMap p = historyParams();
    p.insert(QStringLiteral("g"), gsitem.trimmed());
    // Both statements below read this same derived table, so the totals and the latest price cover
    // the same lines.
    const QString rows = QStringLiteral("(") + historySelect(QStringLiteral(" and a.gsitem=:g")) + QStringLiteral(") h");
    PriceSummary s;
    const auto totals = db.firstRow(QStringLiteral("select max(unitprice) as hi, min(unitprice) as lo, avg(unitprice) as mean,"
                                                   " sum(coalesce(amount,0)) as amt, sum(coalesce(quantity,0)) as qty, count(*) as n from ")
                                        + rows,
                                    p, err);
    // An aggregate without "group by" returns a row even over no lines, so an item without history
    // shows as n = 0 and yields the empty summary.
    if (!totals || totals->value(QStringLiteral("n")).toLongLong() == 0)
        return s;
    s.highest = firstPrice(totals->value(QStringLiteral("hi")));
    s.lowest = firstPrice(totals->value(QStringLiteral("lo")));
    const num::Real quantity = totals->value(QStringLiteral("qty")).toDouble();
    // The average is weighted by quantity: amounts 200 and 600 over quantities 100 and 200 give
    // 800 / 300 = 2.67, where the plain mean of the prices 2 and 3 would be 2.5. That plain mean
    // serves only when the quantities add up to 0 and cannot divide.
    if (quantity != 0)
        s.average = static_cast<double>(num::Real(totals->value(QStringLiteral("amt")).toDouble()) / quantity);
    else
        s.average = firstPrice(totals->value(QStringLiteral("mean")));
    s.latest = firstPrice(db.scalar(QStringLiteral("select unitprice from ") + rows + QStringLiteral(" where unitprice is not null")
                                        + kNewestFirst + sql::limit(1),
                                    p, err));
    return s;
}

// ---- the five histories ----------------------------------------------------------------------

namespace {

// The literals hold Chinese captions, hence fromUtf8. `field` becomes the alias of `expr` in the
// select; a side of None marks a column that reveals no price side.
HistoryColumn col(const char *field, const char *caption, const char *expr, PriceSide side = PriceSide::None, int decimals = -1)
{
    return {QString::fromUtf8(field), QString::fromUtf8(caption), QString::fromUtf8(expr), side, decimals};
}

// The entries must stand in the order of the History enumerators, because historyKind uses the
// enumerator as index. The expressions rely on the aliases that historyQuery gives its tables: a
// the header, b the line, c the customer row, and e the export line, which only the purchase
// history joins.
QList<HistoryKind> makeKinds()
{
    using enum PriceSide;
    return {
        {History::Export, QStringLiteral("以往出口合同价格"), QStringLiteral("以往出口价格"), Sales,
         {col("gsitem", "公司货号", "b.gsitem"), col("khitem", "客户货号", "b.khitem"), col("gcitem", "工厂货号", "b.gcitem", Purchase),
          col("brief", "客户简称", "c.brief"), col("cntr_id", "出口合同", "a.cntr_id"), col("sdate", "成交日期", "a.sdate"),
          col("terms", "价格条款", "a.terms"), col("curency", "货币", "a.curency"), col("unitprice", "单价", "b.unitprice", Sales),
          col("gcprice", "采购单价", "b.gcprice", Purchase), col("punit", "报价单位", "b.punit"), col("unit", "单位", "b.unit"),
          col("quantity", "数量", "b.quantity"), col("salesman", "业务员", "a.salesman"), col("cntr_type", "合同类型", "a.cntr_type"),
          col("description", "英文品名描述", "b.description")}},
        {History::Purchase, QStringLiteral("以往购货合同价格"), QStringLiteral("以往购货价格"), Purchase,
         {col("gsitem", "公司货号", "b.gsitem"), col("gcitem", "工厂货号", "b.gcitem"), col("khitem", "客户货号", "b.khitem"),
          col("brief", "工厂简称", "c.brief"), col("cntr_id", "购货合同", "a.cntr_id"), col("wxht", "出口合同", "a.wxht", Sales),
          col("sdate", "合同日期", "a.sdate"), col("unitprice", "购货单价", "b.unitprice", Purchase), col("punit", "报价单位", "b.punit"),
          col("unit", "单位", "b.unit"), col("ckprice", "出口单价", "e.unitprice", Sales), col("quantity", "数量", "b.quantity"),
          col("commodity_c", "中文品名描述", "b.commodity_c"), col("salesman", "业务员", "a.salesman")}},
        {History::Quotation, QStringLiteral("以往报价价格"), QStringLiteral("以往报价价格"), Sales,
         {col("gsitem", "公司货号", "b.gsitem"), col("khitem", "客户货号", "b.khitem"), col("gcitem", "工厂货号", "b.gcitem", Purchase),
          col("pricelist_id", "报价单编号", "a.pricelist_id"), col("terms", "价格条款", "a.terms"), col("brief", "客户简称", "c.brief"),
          col("wdate", "报价日期", "a.wdate"), col("description", "英文品名描述", "b.description"), col("curency", "货币", "a.curency"),
          col("unitprice", "单价", "b.unitprice", Sales), col("gcprice", "采购单价", "b.gcprice", Purchase),
          col("punit", "报价单位", "b.punit"), col("unit", "单位", "b.unit"), col("salesman", "业务员", "a.salesman")}},
        {History::Inquiry, QStringLiteral("以往工厂报价"), QStringLiteral("以往工厂报价"), Purchase,
         {col("gsitem", "公司货号", "b.gsitem"), col("khitem", "客户货号", "b.khitem"), col("gcitem", "工厂货号", "b.gcitem"),
          col("pricelist_id", "询价单编号", "a.pricelist_id"), col("brief", "工厂简称", "c.brief"), col("wdate", "询价日期", "a.wdate"),
          col("commodity_c", "中文品名描述", "b.commodity_c"), col("curency", "货币", "a.curency"),
          col("unitprice", "单价", "b.unitprice", Purchase), col("punit", "报价单位", "b.punit"), col("unit", "单位", "b.unit"),
          col("salesman", "业务员", "a.salesman")}},
        {History::Shipment, QStringLiteral("以往出货价格"), QStringLiteral("以往出货价格"), Sales,
         {col("gsitem", "公司货号", "b.gsitem"), col("invoice_id", "外销发票", "a.invoice_id"), col("term", "价格条款", "a.term"),
          col("description", "英文品名描述", "b.description"), col("curency", "货币", "a.curency"),
          col("unitprice", "单价", "b.unitprice", Sales), col("punit", "报价单位", "b.punit"), col("unit", "单位", "b.unit"),
          col("quantity", "数量", "b.quantity"), col("amount", "金额", "b.amount", Sales, 2), col("length", "长", "b.length", None, 2),
          col("width", "宽", "b.width", None, 2), col("height", "高", "b.height", None, 2), col("grsctn", "毛重", "b.grsctn", None, 2),
          col("netctn", "净重", "b.netctn", None, 2), col("shipment", "装船时间", "a.shipment"), col("brief", "客户简称", "c.brief"),
          col("salesman", "业务员", "a.salesman")}},
    };
}

} // namespace

const HistoryKind &historyKind(History h)
{
    // Built once at the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QList<HistoryKind> kinds = makeKinds();
    return kinds.at(int(h));
}

// A priced side needs the general price right as well as the right to that side; columns with side
// None are shown regardless.
bool HistoryPrices::shows(PriceSide side) const
{
    switch (side) {
    case PriceSide::None: return true;
    case PriceSide::Sales: return priceRight && sales;
    case PriceSide::Purchase: return priceRight && purchase;
    }
    // Reached only by a value outside the enumerators, which is then hidden.
    return false;
}

bool historyVisible(History h, const HistoryPrices &prices)
{
    // The price right is tested here as well because shows would let a kind with side None pass
    // without it.
    return prices.priceRight && prices.shows(historyKind(h).side);
}

// Hidden columns are left out, not blanked. With the price right and the sales side only, the
// export history loses `gcitem` and `gcprice` and keeps 14 of its 16 columns.
QList<HistoryColumn> historyColumns(History h, const HistoryPrices &prices)
{
    QList<HistoryColumn> shown;
    for (const HistoryColumn &c : historyKind(h).columns)
        if (prices.shows(c.side))
            shown << c;
    return shown;
}

BoundQuery historyScope(const Db &db, History h)
{
    // The "a." prefix ties the condition to the header table, which carries that alias in all five
    // histories.
    return referenceFilter(CheckRefrence(db, historyKind(h).referenceItem, QStringLiteral("商品资料")), QStringLiteral("a."));
}

// scope.sql is placed between the where clause and "order by", so like `only` above it must be
// empty or begin with " and". Its parameters go in first, and a later insert of the same name
// would replace one of them; the names bound here must therefore not occur in the scope. Rows come
// grouped by partner, oldest date first, with the line id settling equal dates.
BoundQuery historyQuery(History h, const QString &gsitem, const BoundQuery &scope, const HistoryPrices &prices)
{
    QStringList select;
    for (const HistoryColumn &c : historyColumns(h, prices))
        select << c.expr + QStringLiteral(" as ") + c.field;
    if (select.isEmpty())
        select << QStringLiteral("b.gsitem as gsitem");
    BoundQuery q;
    q.params = scope.params;
    q.params.insert(QStringLiteral("gsitem"), gsitem.trimmed());
    const QString columns = select.join(QLatin1Char(','));
    switch (h) {
    case History::Export:
        // The parentheses around the two kinds make the item and scope conditions apply to both.
        q.sql = QStringLiteral("select ") + columns
              + QStringLiteral(" from contract a inner join cdetails b on a.cntr_id=b.cntr_id left join customer c on c.cust_id=a.cust_id"
                               " where b.gsitem=:gsitem and (a.cntr_type=:kind_export or a.cntr_type=:kind_proforma)")
              + scope.sql + QStringLiteral(" order by a.cust_id, a.sdate, b.id");
        q.params.insert(QStringLiteral("kind_export"), QStringLiteral("出口合同"));
        q.params.insert(QStringLiteral("kind_proforma"), QStringLiteral("形式发票"));
        break;
    // The left join to e keeps purchase lines that have no matching export line; their `ckprice`
    // is then null.
    case History::Purchase:
        // The export line a purchase line was bought for: its export contract, item and line id.
        q.sql = QStringLiteral("select ") + columns
              + QStringLiteral(" from contract a inner join cdetails b on a.cntr_id=b.cntr_id left join customer c on c.cust_id=a.cust_id"
                               " left join cdetails e on e.cntr_id=a.wxht and e.gsitem=b.gsitem and e.xvhao=b.xvhao"
                               " where b.gsitem=:gsitem and a.cntr_type=:kind_purchase")
              + scope.sql + QStringLiteral(" order by a.cust_id, a.sdate, b.id");
        q.params.insert(QStringLiteral("kind_purchase"), QStringLiteral("购货合同"));
        break;
    // Both kinds live in the same two tables and differ only in the bound category, so one
    // statement serves them.
    case History::Quotation:
    case History::Inquiry:
        q.sql = QStringLiteral("select ") + columns
              + QStringLiteral(" from price a inner join pricelst b on a.pricelist_id=b.pricelist_id left join customer c on c.cust_id=a.cust_id"
                               " where b.gsitem=:gsitem and a.category=:category")
              + scope.sql + QStringLiteral(" order by a.cust_id, a.wdate, b.id");
        q.params.insert(QStringLiteral("category"), h == History::Quotation ? QStringLiteral("报价") : QStringLiteral("询价"));
        break;
    // Shipping documents are not narrowed by a kind, so there is nothing further to bind.
    case History::Shipment:
        q.sql = QStringLiteral("select ") + columns
              + QStringLiteral(" from details b inner join document a on a.invoice_id=b.invoice_id left join customer c on c.cust_id=a.cust_id"
                               " where b.gsitem=:gsitem")
              + scope.sql + QStringLiteral(" order by a.cust_id, a.shipment, b.id");
        break;
    }
    return q;
}

} // namespace kv
