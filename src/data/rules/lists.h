#pragma once
// Figures of the list and summary pages: open balances, the order summary of export
// contracts with its shipping state, and the business follow-up.
#include "data/rules/numeric.h"

#include <QDate>
#include <QString>
#include <optional>

namespace kv::rules {

using num::Opt;
using num::Real;

// Receivable, payable, stock and open contract quantity: the first figure less the second.
inline Real openBalance(Real total, Real done) { return total - done; }

struct OrderSummaryInput {
    Real quantity = 0, chqty = 0;            // ordered and shipped quantity
    Real length = 0, width = 0, height = 0;  // carton, cm
    Real packnum = 0, submeas = 0;           // cartons ordered, volume shipped
    QDate sdate1;                            // purchase contract date
    Real exportPrice = 0;                    // export unit price of the line
    QString exportPunit;                     // its price unit
};
struct OrderSummary {
    QString state;       // "尚未出货", "部分出货", "出货完成", "出货超出"
    Real unshipped = 0;  // 未出数量
    Real meas0 = 0;      // ordered volume, m³ to 0.001
    Real meas1 = 0;      // volume still to ship
    std::optional<int> stockDays;
    Real htamt = 0;      // export amount of the line (per its price unit)
};
OrderSummary orderSummary(const OrderSummaryInput &in, const QDate &today);

struct FollowUpInput {
    bool byShipment = false; // yuqi.chyue is "按出货金额"
    Real contractAmount = 0, shippedAmount = 0;               // 合同金额, 出货金额
    Real purchaseContractAmount = 0, purchasedAmount = 0;     // 采购合同金额, 采购金额
    Real ssdj = 0, sfamt = 0, ysbalance = 0, yfbalance = 0;
    Real lossamt = 0, zcamt = 0, bgfee = 0, gzfee = 0, ccAmt = 0, managefee = 0, rate = 0;
};
struct FollowUp {
    Real yssbalance = 0, yffbalance = 0, margin = 0, profit = 0;
};
FollowUp followUp(const FollowUpInput &in);

} // namespace kv::rules
