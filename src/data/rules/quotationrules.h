#pragma once
// Field rules of the quotation and inquiry header (adodtstPrice, and the list dataset
// adodtstPrice1 with `lines` null).
#include "data/dataset.h"
#include "data/rules/rulecontext.h"

namespace kv::rules {

void installQuotationHeaderRules(Dataset &header, Dataset *lines, const RuleContext &ctx);

} // namespace kv::rules
