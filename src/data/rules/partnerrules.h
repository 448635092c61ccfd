#pragma once
// Field rules of partners (adodtstCustomer) and their sales opportunities.
#include "data/engine/dataset.h"
#include "data/rules/rulecontext.h"

namespace kv::rules {

// Customer: a chosen salesman brings his department; a chosen country (`state`, the
// English name) brings its Chinese name into `state_c`. A name that the lookup does not
// know leaves the target as it was.
void installCustomerRules(Dataset &customer, const RuleContext &ctx);

// Opportunities (adodtstOpportunity): calculated amount = price × quantity.
void installOpportunityRules(Dataset &opportunities);

} // namespace kv::rules
