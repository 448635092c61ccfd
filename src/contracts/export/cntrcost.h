#pragma once
// `TfrmCntrCost` (" 成本测算"): the cost and profit forecast of the open export-side contract
// in the contracts' cost window (contractcost.h) — income (amount, its RMB value, refunds),
// expenses (commission, freight, other fees, management fee, RMB fees, purchase amounts) and
// the cost and profit per dollar, forecast and actual. Without the person's caigou flag the
// purchase-side and profit figures are hidden; the two profit totals show with yingkui or for
// the general manager. The print is the `cntrcost` layout with what the window shows.
#include "contracts/contractcost.h"

namespace kv::contracts {

// The fields the person may not see in the window and the print.
QStringList exportCostHiddenFields(bool caigou, bool totals);

class TfrmCntrCost : public ContractCostWindow {
    Q_OBJECT
public:
    TfrmCntrCost(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly);
};

} // namespace kv::contracts
