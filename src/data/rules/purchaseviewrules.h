#pragma once
// Calculated fields of the purchase and shipment views: adodtstPurchaseQty (shipped lines
// with their purchase lines), adodtstShipment (documents with their receipts and payments),
// adodtstJincheng (contract progress) and adoYWCost.
#include "data/rules/purchaseview.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace kv { class Dataset; }

namespace kv::rules {

// The input of one purchase-view row, its columns read by name through `value` (a dataset row
// or a query row): empty and non-numeric figures count as 0, an empty expected purchase price
// and declared amount stay empty.
PurchaseLineInput purchaseLineInput(const std::function<QVariant(const QString &)> &value);

// amount, 换汇成本, 剩余数量, 预测购货金额, ghrmb, tax, yjtax, kgunit, kgrmb, taxamt, addtaxamt,
// ckamt (from the columns 报关金额, 报关金额总计 and 运保费).
void installPurchaseViewRules(Dataset &ds);

// 总金额, 退税前利润, 退税后利润, 应付货款, 应收汇. Reads the columns of shipmentSummarySql().
void installShipmentSummaryRules(Dataset &ds);

// The shipment summary: each document with the sums of its receipts and payments. Besides
// the columns the lists show it delivers 货款人民币, the RMB of the goods payments, which
// the profit before the refund subtracts (the proceeds rows are not subtracted). Parameters
// are left to the caller's own WHERE clause appended after it.
QString shipmentSummarySql();

// 备货进度, 出货进度 (whole percentages: 50 means half; shown with the format "0" and a
// percent sign, never multiplied again) and 成本测算 on the contract amount 合同金额.
void installContractProgressRules(Dataset &ds);

// cost = R2(rmb / usd), empty when usd is 0.
void installYwCostRules(Dataset &ds);

} // namespace kv::rules
