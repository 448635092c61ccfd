#pragma once
// Figures of the purchase and shipment views: the purchase side of each shipped line
// (purchase amount, VAT, refund, exchange cost), the shipment summary with its receipts and
// payments, the contract progress list and the exchange cost of a summary.
#include "data/rules/numeric.h"

#include <QString>

namespace kv::rules {

using num::Opt;
using num::Real;

// A shipping line matched with its purchase-contract line. Empty quantities count as 0;
// an empty expected purchase price leaves the forecast figures empty.
struct PurchaseLineInput {
    Real quantity = 0;     // shipped quantity
    Real invoicedQty = 0;  // 开票数量
    Real unitprice = 0;    // purchase unit price
    QString punit;         // purchase price unit
    Real djrmb = 0;        // purchase unit price in RMB, VAT included
    Real amt = 0;          // invoice line amount
    Real contractQty = 0;  // 合同数量
    Opt yjcgdj;            // expected purchase price
    Real taxrate = 0;      // refund rate, percent
    Real addtaxrate = 0;   // VAT rate, percent
    Real net = 0;          // net weight, kg
    Opt declared;          // 报关金额 of the shipping line
    Real declaredTotal = 0; // 报关金额总计 of its document
    Real freightPremium = 0; // freight + insurance of the document
};

struct PurchaseLineFigures {
    Opt amount;           // purchase amount
    Opt exchangeCost;     // 换汇成本
    Opt remainingQty;     // 剩余数量
    Opt forecastAmount;   // 预测购货金额
    Opt ghrmb;            // purchase amount in RMB
    Opt tax;              // refund
    Opt yjtax;            // expected refund
    QString kgunit;       // "千克"
    Opt kgrmb;            // purchase price without VAT per kilogram
    Opt taxamt;           // purchase amount without VAT
    Opt addtaxamt;        // VAT in the purchase amount
    Opt ckamt;            // declared amount less its share of freight and insurance
};

// A line's declared amount less its share of the document's freight and insurance, the share
// in proportion to the document's declared total and rounded to 0.01 (half to even); nullopt
// when the declared total is 0.
Opt netOfFreight(Real declared, Real declaredTotal, Real freightPremium);

// Q is the shipped quantity, or the invoiced quantity when nothing was shipped. A price unit
// outside the known ones gives no purchase amount, and nothing that depends on it.
// ckamt = 报关金额 − R2(报关金额 ÷ 报关金额总计 × (freight + insurance)); the declared
// amount itself when the document's total is 0; empty without a declared amount.
PurchaseLineFigures purchaseLine(const PurchaseLineInput &in);

// A shipping document with the sums of its receipts and payments (sums of an invoice
// without rows are 0).
struct ShipmentInput {
    QString cmethod;
    Real invoiceAmount = 0;   // 发票金额
    Real stockInAmount = 0;   // 进仓金额
    Real commission = 0;
    Real deduction = 0;       // 扣减费用
    Real proceedsRmb = 0;     // 折人民币: proceeds in RMB
    Real goodsPaidRmb = 0;    // goods payments in RMB
    Real freightRmb = 0;      // 折人民币运费
    Real inlandFreight = 0;   // 国内运杂费
    Real otherFees = 0;       // 其他费用, RMB
    Real refund = 0;          // 实际退税金额
    Real goodsPaid = 0;       // 已付货款
    Real proceeds = 0;        // 已结汇款
};

struct ShipmentFigures {
    Real netAmount = 0;        // 总金额
    Real profitBeforeRefund = 0; // 退税前利润
    Real profitAfterRefund = 0;  // 退税后利润
    Real goodsPayable = 0;     // 应付货款
    Real receivable = 0;       // 应收汇
};
// The net amount is the document's own net amount; the profit before the refund is the
// proceeds less the goods payments, freight, inland freight and other fees, all in RMB.
ShipmentFigures shipmentSummary(const ShipmentInput &in);

struct ContractProgressInput {
    Real contractQty = 0;     // 合同数量
    Real contractAmount = 0;  // 合同金额
    Real commission = 0;      // percent
    Real stockQty = 0;        // 备货数量
    Real stockAmount = 0;     // 备货金额
    Real shippedQty = 0;      // 出货数量
    Real gnfee = 0;           // domestic fees
};
struct ContractProgress {
    Opt stockProgress;   // 备货进度, whole percent (50 for half)
    Opt shipProgress;    // 出货进度, whole percent
    Opt costEstimate;    // 成本测算: (stock amount + fees) per unit of net contract amount
};
ContractProgress contractProgress(const ContractProgressInput &in);

// Exchange cost of a summary: R2(rmb / usd), empty when usd is 0.
Opt exchangeCost(Real rmb, Real usd);

} // namespace kv::rules
