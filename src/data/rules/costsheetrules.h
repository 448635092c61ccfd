#pragma once
// Field rules of a shipment's cost and profit sheet (dataset adodtstCost).
#include "data/rules/rulecontext.h"

namespace kv { class Dataset; }

namespace kv::rules {

// Calculated: every figure of the sheet (yunbaofee … ttlqt). Change rules: curency (the
// picked currency's RMB rate and the dollar rate), usdfreight/usdinsur/rmbusdrate (frmb
// and inrmb).
void installCostSheetRules(Dataset &cost, const RuleContext &ctx);

} // namespace kv::rules
