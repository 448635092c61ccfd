#pragma once
// `TfrmPurchaseCost` (" 成本测算"): what the open purchase contract costs and earns against
// the export contract it serves — income (the export amount in RMB, refund), expenses
// (commission, freight, other fees, management fee, RMB fees, the purchase amount) and the
// forecast (cost and profit per export dollar) — in the contracts' cost window
// (contractcost.h). The income is hidden without the person's xiaoshou flag, the expenses
// without yingkui (on screen and in print: the `purchasecost` layout).
#include "contracts/contractcost.h"

namespace kv::contracts {

// The cost report of a purchase contract with the income and the expenses as the window
// shows them.
bool preparePurchaseCost(const QString &templatePath, Dataset *header, bool income, bool expenses, report::PreparedReport *pages,
                         QString *error);

class TfrmPurchaseCost : public ContractCostWindow {
    Q_OBJECT
public:
    TfrmPurchaseCost(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly);

    QGroupBox *incomeGroup() const { return group(QStringLiteral("收入")); }
    QGroupBox *expenseGroup() const { return group(QStringLiteral("支出")); }
};

} // namespace kv::contracts
