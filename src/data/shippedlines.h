#pragma once
#include <QString>

namespace kv {

// Each shipping line with the purchase-contract line of the same export line, supplier,
// purchase contract, export contract and item (all five must match): the shipping columns
// (the customer as kh_id, the declared amount, the document's total declared amount and its
// freight and insurance, empty counted 0) beside the purchase line's (cntr_id, wxht, 合同数量,
// unitprice, punit, djrmb). Callers filter it as a derived table.
QString shippedPurchaseLinesSql();

} // namespace kv
