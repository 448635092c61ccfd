#pragma once
// Field rules of warehouse slip lines (adodtstWhdetails), assortment rows (adodtstAssort)
// and memos (adodtstTask).
#include "data/rules/rulecontext.h"

namespace kv { class Dataset; }

namespace kv::rules {

// CalculateWarehouseAmount on quantity/unitprice; calculated 成本单价, 进货成本, 增值税,
// 退税额, 税差.
void installWarehouseLineRules(Dataset &ds);

// Calculated subttl (times xishu on rows of category "发票"), meas, and the row's
// quantity, gross and net weight from its cartons.
void installAssortRules(Dataset &ds);

// Change of salesman on a memo: depart = the department of the person just picked; an
// unknown person or department leaves it as it was.
void installMemoRules(Dataset &ds, const RuleContext &ctx);

} // namespace kv::rules
