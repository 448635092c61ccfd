#pragma once
// Field rules of shipping lines (dataset adodtstDetails).
#include "data/rules/rulecontext.h"

namespace kv { class Dataset; }

namespace kv::rules {

// Change rules: unitprice/punit (amount); quantity/qtyctn (amount, then cartons, which run
// the weights and volume); packnum, grsctn, netctn, length, width, height (weights and
// volume by the header's measurement system); bg_price (declared amount, then the unit
// price of a line without one, except while lines are imported); pcrate/报关数量 (pieces,
// quantity of a line without one, declared amount); unit (Chinese unit); commodity
// (customs description while empty); taxinvoice/taxinvcode (VAT reference).
// `header` is the lines' own document; its `metric` chooses the volume formula.
void installShippingLineRules(Dataset &lines, const Dataset *header, const RuleContext &ctx);

} // namespace kv::rules
