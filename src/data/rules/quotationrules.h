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

} // namespace kv::rules
