#pragma once
// Freight, insurance and fee payables of one invoice: the nine payable rows that its cost
// sheet gives, what has been paid on each kind, and the open amounts.
#include "data/rules/numeric.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace kv::rules {

using num::Opt;
using num::Real;

// The cost-sheet values the payable rows are made of (empty counts as 0).
struct CostSheetFees {
    Real rmbusdrate = 0;
    Real usdfreight = 0, frmb = 0;
    Real usdinsur = 0, inrmb = 0;
    Real rmbfreight = 0, customfee = 0, baoganfee = 0, inspectfee = 0, portfee = 0;
    Real xunzhengfee = 0, jjfee = 0;
    std::array<QString, 9> payees; // yfdw1 … yfdw9
};

struct FeeRow {
    QString descriptio;
    Opt rate;
    QString curency;
    Opt amount;
    Opt rmb;
    QString custId;
};

// The nine kinds, in their order: 海运费, 国内运杂费, 保险费, 报关费, 包干费, 检验检疫费,
// 港口费, 熏蒸费, 其它费用. Without a cost sheet the rows carry their kind only.
std::array<FeeRow, 9> feeRows(const std::optional<CostSheetFees> &sheet);
// The kinds alone, in the same order.
const std::array<QString, 9> &feeKinds();

// One receipt or payment of a kind.
struct PaidEntry {
    QString curency;
    Real amount = 0;
    Real rate = 0; // RMB per unit
    QDate wdate;
};

// What has been paid on a fee, in the fee's own currency: entries in that currency count
// as they are, others are converted through RMB at their own rate and the fee's rate. An
// entry in another currency while the fee has no rate cannot be converted: nullopt.
struct PaidSum {
    Opt amount;
    QDate lastDate;
};
PaidSum paidInCurrency(const QString &feeCurrency, Real feeRate,
                       const std::vector<PaidEntry> &entries);
// The RMB paid: the sum of amount * rate.
Real paidRmb(const std::vector<PaidEntry> &entries);

// Open amounts of a fee row.
struct FeeRowFigures {
    Opt amount2;    // still to pay
    Opt yifurmb;    // paid, RMB
    Opt yingfurmb;  // still to pay, RMB
};
FeeRowFigures feeRowFigures(Opt amount, Opt amount1, Opt rate);

// The freight and fee payables list of an invoice: each figure less what was paid of it.
// The paid sums must be in the figure's own currency (sea freight and insurance in US
// dollars, inland freight and the other fees in RMB).
struct FeePayablesInput {
    Real seaFreight = 0, seaFreightPaid = 0;
    Real inlandFreight = 0, inlandFreightPaid = 0;
    Real insurance = 0, insurancePaid = 0;
    Real portfee = 0, customfee = 0, inspectfee = 0, baoganfee = 0, xunzhengfee = 0, jjfee = 0;
    Real otherPaid = 0;
};
struct FeePayables {
    Real otherFees = 0;       // 其他费用
    Real seaFreightOpen = 0;  // 应付海运费
    Real inlandOpen = 0;      // 应付国内运费
    Real insuranceOpen = 0;   // 应付保险费
    Real otherOpen = 0;       // 应付其他费用
};
FeePayables feePayables(const FeePayablesInput &in);

} // namespace kv::rules
