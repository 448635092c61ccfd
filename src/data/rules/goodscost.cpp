/*
 * Turns material cost, fees, profit and tax rate into a price including tax; CalculateFee settles
 * the three amounts first and passes them to calculateGoodsPrice.
 */
#include "data/rules/goodscost.h"

namespace kv::rules {

using num::roundHalfEven;

Real materialCost(Real sumOfAmounts) { return roundHalfEven(sumOfAmounts, 4); }

GoodsCostFigures calculateGoodsPrice(const GoodsCostInput &in)
{
    GoodsCostFigures f{in.mngfee, in.salesfee, in.proft, 0, 0};
    const Real r = in.taxrate / 100;
    // g: the price including tax, unrounded; both figures are rounded from it.
    const Real g = (in.materialCost + (in.salesfee + in.mngfee) + in.proft) * (1 + r);
    // For g = 117 and r = 0.17 this is 0.17 × 117 / 1.17 = 17.00.
    f.tax = roundHalfEven(r * g / (1 + r), 2);
    f.price = roundHalfEven(g, 2);
    return f;
}

GoodsCostFigures CalculateFee(const GoodsCostInput &in)
{
    GoodsCostInput next = in;
    // Any other choice, even an empty one, overwrites the typed amounts.
    if (in.choice.trimmed() != kShareDirect) {
        const Real m = in.materialCost;
        next.mngfee = roundHalfEven(in.mngfeerate * m / 100, 2);
        next.salesfee = roundHalfEven(in.salesfeerate * m / 100, 2);
        next.proft = roundHalfEven(in.profitrate * m / 100, 2);
    }
    return calculateGoodsPrice(next);
}

} // namespace kv::rules
