#pragma once
// Calculated figures of the read-only list and summary datasets: open balances, the coded
// catalogue price, the open quantity and discounted price of contract lines, the order
// summary of export contracts and the business follow-up.
#include "data/engine/dataset.h"
#include "data/rules/rulecontext.h"

namespace kv::rules {

// `resultField` = `totalField` − `doneField` (empty figures count as 0). The lists use it for
// receivables (欠收金额 = 应收金额 − 已收金额), payables (欠付金额 = 进仓金额 − 已付金额),
// stock (库存数量 = 进仓数量 − 出仓数量) and open contract quantities
// (qtybalance = quantity − qtyused).
void installOpenBalanceRule(Dataset &ds, const QString &resultField, const QString &totalField,
                            const QString &doneField);
inline void installReceivableRules(Dataset &ds)
{ installOpenBalanceRule(ds, QStringLiteral("欠收金额"), QStringLiteral("应收金额"), QStringLiteral("已收金额")); }
inline void installPayableRules(Dataset &ds)
{ installOpenBalanceRule(ds, QStringLiteral("欠付金额"), QStringLiteral("进仓金额"), QStringLiteral("已付金额")); }
inline void installStockRules(Dataset &ds)
{ installOpenBalanceRule(ds, QStringLiteral("库存数量"), QStringLiteral("进仓数量"), QStringLiteral("出仓数量")); }
inline void installContractListRules(Dataset &ds)
{ installOpenBalanceRule(ds, QStringLiteral("qtybalance"), QStringLiteral("quantity"), QStringLiteral("qtyused")); }

// Contract-balance lines of the contract-line picker (detail of the picker's contract):
// qtybalance = quantity − qty3; discountprice = unitprice after the contract's discount.
void installContractBalanceRules(Dataset &ds);

// Catalogue report (adoComReport): 密码价格, the coded `usdprice` (empty without a code).
void installCodedPriceRules(Dataset &ds, const RuleContext &ctx);

// Order summary of export contracts (adoOrderSumary): shipping state `zt`, 未出数量, meas0,
// meas1, 库存天数 (only while something is unshipped), htamt. Reads quantity, chqty, length,
// width, height, packnum, submeas, sdate1, the export price `unitprice` and its `punit`.
void installOrderSummaryRules(Dataset &ds, const RuleContext &ctx);

// Business follow-up (adoVw_ywtrace): yssbalance and yffbalance on the basis chosen by the
// setting `chyue`, margin and profit. `marginrate` stays empty: the view has no figure for it.
void installFollowUpRules(Dataset &ds, const RuleContext &ctx);

} // namespace kv::rules
