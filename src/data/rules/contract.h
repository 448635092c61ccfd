#pragma once
// Contract arithmetic: line figures (carton volume, weights, price build-up, discounted
// price, export, purchase and declared amounts, refunds), the line amount, RMB values of
// purchase lines, the header's cost estimate (one form for the editor and the lists) and the
// cost per US dollar.
//
// The record's own kind (`cntr_type`) decides every branch, never the page that is current.
#include "data/rules/quotation.h"

#include <QString>

namespace kv::rules {

enum class ContractKind { Export, Import, Proforma, Purchase, Sales, Processing, FactoryOrder, Other };
// "出口合同", "进口合同", "形式发票", "购货合同", "销售合同", "委托加工", "我的订单".
ContractKind contractKind(const QString &cntrType);
// The document kind number used by the catalogue fill and the attachments (4, 6, 11, 5, 7,
// 13, 10; 0 for an unknown kind).
int contractKindCode(ContractKind k);
// Kinds whose lines keep a line volume (export, import, purchase, sales, processing).
bool contractKeepsLineVolume(ContractKind k);

// ---- lines ------------------------------------------------------------------------------
// Unit price after the contract discount (0 = no discount).
Real discountedPrice(Real unitprice, Real discount);
// A discount factor is accepted from 0 to 1 inclusive.
bool discountAccepted(Real discount);
inline QString discountRefusedText() { return QStringLiteral("单价折扣率必须是大于0小于1的数字..."); }
// Line amount = quantity × discounted unit price ÷ price-unit factor, not rounded. The same
// figure after a change of quantity, price, price unit or discount.
Real contractLineAmount(Real quantity, Real discountedUnitPrice, const QString &punit);
// Amount of a quantity at a price quoted per `punit` (no rounding); unknown units count per 1.
Real perUnitAmount(Real quantity, Real price, const QString &punit);

struct ContractLineInput {
    Real length = 0, width = 0, height = 0;
    Real packnum = 0, grsctn = 0, netctn = 0, qtyctn = 0;
    Real gcprice = 0, unitprice = 0, quantity = 0;
    QString punit;
    Opt ckprice;        // unit price of the export line this purchase line serves
    QString ckpunit;    // that export line's price unit
    Real yjcgdj = 0, ghrmb = 0, taxrate = 0;
    Real declaredPrice = 0; // 报关单价
};
struct ContractHeaderParams {
    ContractKind kind = ContractKind::Other;
    PriceParams price;  // crate = the contract's commission rate
    Real discount = 0;
    Real vatPercent = 0; // yuqi.addtax
};
struct ContractLineFigures {
    Real measctn = 0, gross = 0, net = 0;
    PriceBuildUp build;
    Real discountPrice = 0;
    Real ckamt = 0, gcamt = 0, yjghamt = 0, tax = 0;
    Opt ghtax;          // export and purchase contracts only
    Real declaredAmount = 0;
};
ContractLineFigures contractLineFigures(const ContractLineInput &in, const ContractHeaderParams &h);
// The purchase side of a line's figures, the part that the contract's cost forecast sums:
// the expected purchase amount (yjcgdj × quantity), its refund, and the refund of the
// purchase amount (ghrmb; export and purchase contracts only).
struct ContractPurchaseInput {
    Real yjcgdj = 0, quantity = 0, ghrmb = 0, taxrate = 0;
};
struct ContractPurchaseFigures {
    Real yjghamt = 0, tax = 0;
    Opt ghtax;
};
ContractPurchaseFigures contractPurchaseFigures(const ContractPurchaseInput &in, ContractKind kind, Real vatPercent);

// RMB values of a purchase line in the contract currency: unit price to four decimals and
// amount to 0.01 at the forecast rate; an RMB contract keeps them as they are.
Real rmbUnitPrice(Real unitprice, const QString &currency, Real yjrate);
Real rmbAmount(Real amount, const QString &currency, Real yjrate);
// A purchase line's unit price from the export price and its rate; empty when either is 0.
Opt purchasePriceFromExport(Real ckprice, Real rate);
// Quantity of the factory order: the line quantity rounded half to even to a whole number.
int factoryOrderQuantity(Real quantity);
// Open quantity of a contract line.
inline Real quantityBalance(Real quantity, Real used) { return quantity - used; }

// ---- header ------------------------------------------------------------------------------
struct ContractEstimateInput {
    ContractKind kind = ContractKind::Other;
    Real amount = 0, commission = 0, yjrate = 0;
    Real ckamt = 0, yjckrate = 0;
    QString ckcurency;
    Real yjtax = 0, ghtax = 0, feerate = 0;
    Real frtrmb = 0, othrmb = 0;
    QString frtcurency, othcurency;
    Real gnfee = 0, yjamt = 0, ghamt = 0, yjusdrate = 0, yccost = 0, cost = 0;
    Opt usdrate; // units of the contract currency per US dollar (currency table)
};
struct ContractEstimate {
    Opt usdamt;             // amount in US dollars
    Real netAmount = 0;     // 总金额: amount net of commission
    Opt amountRmb;          // 折人民币: income in RMB
    Opt purchaseRmb;        // 购货人民币 (purchase contracts)
    Real incomeExpected = 0, incomeActual = 0; // 预计人民币, 实际人民币
    Opt commission;         // 佣金
    Real commissionRmb = 0; // 佣金人民币
    Real managementFee = 0; // 管理费
    Opt netUsd;             // 实际折美元
    Opt expenditureExpected, expenditureActual; // 预计支出, 实际支出
    Opt profitPerUsdExpected, profitPerUsdActual; // 预计盈亏, 实际盈亏
    Opt profitExpected, profitActual;             // 预计盈亏合计, 实际盈亏合计
};
// One estimate for the contract editor and the contract lists alike. The expenditure is the
// whole RMB outlay (commission, freight, other fees, management fee, other expenses and the
// purchase), so that profit = income + refund − expenditure.
ContractEstimate contractEstimate(const ContractEstimateInput &in);

// Actual (`cost`) and forecast (`yccost`) cost per US dollar, by kind. A figure that cannot
// be computed (no net dollar amount) is emptied, so that no stale figure is compared.
struct ContractCosts {
    FieldUpdate cost, yccost;
};
ContractCosts contractCosts(const ContractEstimateInput &in, const ContractEstimate &e);

// CalculateCost of an export-side contract: the header's totals from the sums of its lines
// (every line held, unsaved ones too), its dollar amount at the forecast rates and its costs
// per dollar. Totals are rounded to four decimals and `usdamt1` to 0.01 (half to even); a
// figure that cannot be computed (a zero rate or net dollar amount) is emptied.
struct ContractLineSums {
    Real amount = 0;  // Σ amount
    Real ghrmb = 0;   // Σ ghrmb: purchase contracts in RMB
    Real yjghamt = 0; // Σ yjghamt: expected purchase amount
    Real tax = 0;     // Σ tax: expected refund
    Real ghtax = 0;   // Σ ghtax: refund of the purchase contracts
};
struct ContractCostFigures {
    Real amount = 0, ghamt = 0, yjamt = 0, yjtax = 0, ghtax = 0;
    Opt usdamt1;
    FieldUpdate cost, yccost;
    Opt profitExpected, profitActual; // stored as 预计盈亏总计, 实际盈亏总计
};
ContractCostFigures contractCostFigures(const ContractLineSums &sums, ContractEstimateInput header);

} // namespace kv::rules
