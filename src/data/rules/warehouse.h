#pragma once
// A warehouse slip line: its amount and its cost, VAT and refund figures.
#include "data/rules/numeric.h"

namespace kv::rules {

using num::Real;

// unitprice * quantity, not rounded.
Real warehouseAmount(Real unitprice, Real quantity);

struct WarehouseFigures {
    Real unitCost = 0;   // 成本单价: unit price without VAT, 0.000001
    Real cost = 0;       // 进货成本: 0.01
    Real vat = 0;        // 增值税: 0.01
    Real refund = 0;     // 退税额: 0.01
    Real taxGap = 0;     // 税差: VAT not refunded
};
WarehouseFigures warehouseLine(Real unitprice, Real quantity, Real addtaxrate, Real taxrate);

} // namespace kv::rules
