#pragma once
// Field rules of a shipment's cost and profit sheet (dataset adodtstCost).
#include "data/rules/rulecontext.h"

namespace kv { class Dataset; }

namespace kv::rules {

// Calculated: every figure of the sheet (yunbaofee … ttlqt). Change rules: curency (the
// picked currency's RMB rate and the dollar rate), usdfreight/usdinsur/rmbusdrate (frmb
// and inrmb); usdfreight and usdinsur also become the header's freight and premium when
// `header` holds the sheet's document.
void installCostSheetRules(Dataset &cost, const RuleContext &ctx, Dataset *header = nullptr);

} // namespace kv::rules
