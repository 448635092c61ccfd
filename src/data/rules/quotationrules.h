#pragma once
// Field rules of the quotation and inquiry header (adodtstPrice, and the list dataset
// adodtstPrice1 with `lines` null).
#include "data/engine/dataset.h"
#include "data/rules/quotation.h"
#include "data/rules/rulecontext.h"

namespace kv::rules {

// The cost-estimate inputs of a quotation header's current row.
QuotationEstimateInput quotationEstimateInput(const Dataset &header);

void installQuotationHeaderRules(Dataset &header, Dataset *lines, const RuleContext &ctx);

// The record's own kind by its category: DocKind::Inquiry for "询价", else DocKind::Quotation.
int priceRecordKind(const Dataset &header);
// The unit-price decimals a kind offers: 0 to 6 on quotations, 0 to 4 on inquiries.
int maxPriceDecimals(int kind);
// The lines' unit-price display format for `prcsize` ("0.000" for 3); empty — the format
// stays as it was — outside the kind's range.
QString linePriceFormat(int kind, int prcsize);

} // namespace kv::rules
