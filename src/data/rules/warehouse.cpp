/*
 * Computes the figures of one warehouse line from its price, quantity and percentage rates.
 */
#include "data/rules/warehouse.h"

namespace kv::rules {

using num::roundHalfEven;

Real warehouseAmount(Real unitprice, Real quantity)
{
    return unitprice * quantity;
}

WarehouseFigures warehouseLine(Real unitprice, Real quantity, Real addtaxrate, Real taxrate)
{
    WarehouseFigures f;
    f.unitCost = roundHalfEven(unitprice / (1 + addtaxrate * 0.01L), 6);
    f.cost = roundHalfEven(f.unitCost * quantity, 2);
    // VAT and refund build on the rounded cost: 1000.00 at 17 and 13 gives 170.00 and 130.00.
    f.vat = roundHalfEven(f.cost * addtaxrate * 0.01L, 2);
    f.refund = roundHalfEven(f.cost * taxrate * 0.01L, 2);
    f.taxGap = f.vat - f.refund;
    return f;
}

} // namespace kv::rules
