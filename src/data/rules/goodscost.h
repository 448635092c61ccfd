#pragma once
// The cost sheet of a commodity made from materials: the material cost M, the management fee,
// sales fee and profit (as percentages of M, or typed as amounts), and the price including
// tax:
//
//   price = (M + fees + profit) × (1 + r),  tax = r × price ÷ (1 + r),  r = tax rate ÷ 100
//
// Figures are rounded half to even to the cent; M is carried with four decimals.
#include "data/rules/numeric.h"

#include <QString>

namespace kv::rules {

using num::Real;

// `goodscost.choice` values.
inline const QString kShareByMaterialCost = QStringLiteral("按材料成本百分比分摊");
inline const QString kShareDirect = QStringLiteral("直接分摊");
// `goodscost.category` of a new cost row.
inline const QString kValueAddedTax = QStringLiteral("增值税");
inline constexpr Real kDefaultCostTaxRate = 17;

// The material cost: the sum of the material lines' amounts, to four decimals.
Real materialCost(Real sumOfAmounts);

struct GoodsCostInput {
    Real materialCost = 0;     // M
    QString choice;            // kShareDirect: the amounts are typed; anything else: from rates
    Real mngfeerate = 0, salesfeerate = 0, profitrate = 0; // percent of M
    Real mngfee = 0, salesfee = 0, proft = 0;              // amounts as typed
    Real taxrate = 0;          // percent
};
struct GoodsCostFigures {
    Real mngfee = 0, salesfee = 0, proft = 0; // the amounts used (from the rates unless direct)
    Real price = 0;                           // including tax, two decimals
    Real tax = 0;                             // two decimals
    bool operator==(const GoodsCostFigures &) const = default;
};

// `CalculateFee`: the three amounts from their rates (unless the method is direct), then the
// price calculation below.
GoodsCostFigures CalculateFee(const GoodsCostInput &in);
// "计算价格": the price and its tax from M, the amounts as they stand and the tax rate.
GoodsCostFigures calculateGoodsPrice(const GoodsCostInput &in);

} // namespace kv::rules
