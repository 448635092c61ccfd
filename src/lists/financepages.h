#pragma once
// The finance and overview pages of the page area: goods payable (500), foreign exchange
// receivable (501), freight and insurance payable (502), export tax refund (503), the three
// tax-declaration views (77), the business follow-up (11) and the business summary per
// invoice (99). Each is a page descriptor whose text is one select for both databases
// (CASE WHEN, bound values); the page filter goes where "{where}" stands.
#include "lists/pagedescriptor.h"

namespace kv::lists {

QList<PageDescriptor> financePages();

// The page text of the business summary (99): every shipping document with its goods payable
// (进仓金额, from the payable goods), its receipts and payments of `sfmx` summed per kind and
// the currency of its goods payments. Bound values in `sqlParams` of the page.
BoundQuery businessSummaryQuery();

} // namespace kv::lists
