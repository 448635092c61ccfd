#include "data/pricehistory.h"

#include "data/engine/db.h"
#include "data/engine/schema.h"

namespace kv {

namespace {


// One select over the three sources with the columns of `avgprice` plus the order within one
// date: the source (quotations, contracts, shipments) and the line's id. With `oneItem` every
// part keeps only the rows of :c and :g in the currency :cur. Kinds and categories are bound
// like any other value.
QString historySelect(bool oneItem)
{
    const QString only = oneItem ? QStringLiteral(" and b.cust_id=:c and a.gsitem=:g"
                                     " and lower(coalesce(b.curency,''))=lower(:cur)")
                                 : QString();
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

QVariantMap historyParams()
{
    return {{QStringLiteral("cat_quote"), QStringLiteral("报价")},     {QStringLiteral("kind_quote"), QStringLiteral("报价")},
            {QStringLiteral("cat_contract"), QStringLiteral("合同")},  {QStringLiteral("kind_export"), QStringLiteral("出口合同")},
            {QStringLiteral("kind_proforma"), QStringLiteral("形式发票")}, {QStringLiteral("cat_shipment"), QStringLiteral("出运")}};
}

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
    DbError *e = err ? err : &local;
    const QString failed = QStringLiteral("价格历史生成出错。");
    Transaction tx(db);
    if (!tx.ok()) {
        *e = {failed, db.lastError().cause};
        return false;
    }
    if (!schema::createScratchTable(db, QStringLiteral("avgprice"), e))
        return false;
    // Inserted in source and line order, so that of one date the later row has the larger id.
    const QString insert = QStringLiteral("insert into avgprice(cust_id,gsitem,unitprice,wdate,quantity,amount,khitem,category,inv_id)"
                             " select cust_id,gsitem,unitprice,wdate,quantity,amount,khitem,category,inv_id from (")
                         + historySelect(false) + QStringLiteral(") h order by src, line_id");
    if (!db.exec(insert, historyParams(), e)) {
        e->message = failed;
        return false; // rolls back: the previous history stays
    }
    if (!tx.commit()) {
        *e = {failed, db.lastError().cause};
        return false;
    }
    return true;
}

std::optional<double> LatestPrice(const Db &db, const QString &custId, const QString &gsitem,
                                  const QString &currency, DbError *err)
{
    QVariantMap p = historyParams();
    p.insert(QStringLiteral("c"), custId.trimmed());
    p.insert(QStringLiteral("g"), gsitem.trimmed());
    // No currency is the empty text (a null one would be bound as NULL and match nothing).
    const QString code = currency.trimmed();
    p.insert(QStringLiteral("cur"), code.isEmpty() ? QStringLiteral("") : code);
    return firstPrice(db.scalar(QStringLiteral("select unitprice from (") + historySelect(true)
                                    + QStringLiteral(") h where unitprice is not null"
                                        " order by case when wdate is null then 1 else 0 end, wdate desc, src desc, line_id desc")
                                    + sql::limit(1),
                                p, err));
}

} // namespace kv
