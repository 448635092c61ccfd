/*
 * Builds the SQL and bound values behind the fulfilment windows, and the captions they show;
 * nothing is executed here. The contract number is trimmed before it is bound, so stray blanks
 * from a page's key do not spoil the match. Four of the queries go through one helper that binds
 * `:cntr_id`, while the stocking query binds `:wxht` itself. The callers hand each result to a
 * Dataset and open it there.
 */
#include "contracts/fulfilment/fulfilment.h"

#include "data/shippedlines.h"
#include "data/rules/purchaseviewrules.h"

namespace kv::contracts {

namespace {

// The SQL passed in must use the placeholder `:cntr_id`, because that is the one name bound here;
// " A1 " is bound as "A1".
BoundQuery byNumber(const QString &sql, const QString &number)
{
    return {sql, {{QStringLiteral("cntr_id"), number.trimmed()}}};
}

} // namespace

BoundQuery contractHeader(const QString &number)
{
    // The outer join keeps the header row when the customer is not found; `customer` is then null.
    return byNumber(QStringLiteral("select c.cntr_id, c.sdate, c.amount, c.curency, k.brief as customer from contract c"
                                   " left outer join customer k on k.cust_id=c.cust_id where c.cntr_id=:cntr_id"),
                    number);
}

BoundQuery exportShipments(const QString &number)
{
    // The inner join drops detail lines whose invoice has no row in `document`. The line's
    // `order_id` is returned as `cntr_id`.
    return byNumber(QStringLiteral("select b.order_id as cntr_id, b.invoice_id, b.description, b.commodity, a.shipment, b.gsitem,"
                                   " b.quantity, b.amount from document a inner join details b on a.invoice_id=b.invoice_id"
                                   " where b.order_id=:cntr_id order by a.shipment, b.invoice_id, b.item"),
                    number);
}

BoundQuery purchaseReceipts(const QString &number)
{
    return byNumber(QStringLiteral("select a.cust_id, a.wdate, a.warehouse_id, a.bianhao, a.cntr_id, b.gsitem, b.description,"
                                   " b.quantity, b.unit, b.amount from warehouse a inner join whdetails b on a.bianhao=b.bianhao"
                                   " where a.cntr_id=:cntr_id order by a.wdate, a.bianhao"),
                    number);
}

BoundQuery purchaseShipments(const QString &number)
{
    // `customer` is joined twice: `s` by `cust_id` for the supplier, `k` by `kh_id` for the
    // customer. The Chinese aliases are field names that the grid of TfrmCntrExecute1 asks for, so
    // rename both together.
    return byNumber(QStringLiteral("select t.*, m.commodity as 英文商品名称, s.brief as 供货厂商, k.brief as 客户简称 from (%1) t"
                                   " left outer join commodity m on m.bianhao=t.gsitem"
                                   " left outer join customer s on s.cust_id=t.cust_id"
                                   " left outer join customer k on k.cust_id=t.kh_id"
                                   " where t.cntr_id=:cntr_id order by t.invoice_id, t.item")
                        .arg(shippedPurchaseLinesSql()),
                    number);
}

BoundQuery stocking(const QString &number)
{
    // Searches by `wxht`, not by the contract's own number, so one number can bring several
    // contracts. `b.id` comes last in the order to settle lines with equal `item`.
    return {QStringLiteral("select a.cntr_id, a.cust_id, s.customer as supplier, a.sdate, a.delivery, b.gsitem, b.khitem, b.gcitem,"
                           " b.description, b.quantity, b.unit, b.unitprice, b.amount, b.id from contract a"
                           " left outer join cdetails b on a.cntr_id=b.cntr_id left outer join customer s on s.cust_id=a.cust_id"
                           " where a.wxht=:wxht order by a.cntr_id, b.item, b.id"),
            {{QStringLiteral("wxht"), number.trimmed()}}};
}

void installShipmentFigures(Dataset &rows) { rules::installPurchaseViewRules(rows); }

QString exportExecutionCaption(int moduleCode, const QString &number)
{
    return moduleCode == 83 ? QStringLiteral("出口合同:") + number.trimmed() : QStringLiteral("出口合同履约情况");
}

QString stockingCaption(int moduleCode, const QString &number)
{
    // Codes 4 and 83 give the export wording and other codes the proforma one: 4 with " A1 "
    // becomes "出口合同:A1备货情况".
    const QString kind = moduleCode == 4 || moduleCode == 83 ? QStringLiteral("出口合同:") : QStringLiteral("形式发票:");
    return kind + number.trimmed() + QStringLiteral("备货情况");
}

} // namespace kv::contracts
