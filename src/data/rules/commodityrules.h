#pragma once
// Field rules of the commodity catalogue datasets.
#include "data/engine/dataset.h"
#include "data/rules/rulecontext.h"

namespace kv::rules {

// The catalogue editor's dataset (adodtstCommodity): export price from the factory price,
// pieces per carton, container loading, department of the salesman, customs names; the
// calculated volume, unit texts, 20-foot quantity and coded price.
void installCommodityRules(Dataset &ds, const RuleContext &ctx);
// The catalogue lists: volume (named `volumeField`) and the unit texts.
void installCommodityListRules(Dataset &ds, const QString &volumeField = QStringLiteral("meas"));
// Container quantities of the current catalogue row into `cnterqty` (left as it was when the
// carton gives no loading).
void calculateContainer(Dataset &ds);
// Customs descriptions follow the names while they are empty (catalogue and line datasets).
void installCustomsNameRules(Dataset &ds, const QString &chineseNameField);

} // namespace kv::rules
