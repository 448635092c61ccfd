#pragma once
// What the kinds of `contract` rows share: their table, loads, field rules and lines.
#include "lists/documentkind.h"

namespace kv::contracts {

// A kind of `contract` row: code, `cntr_type`, numbering rule and label, approval switch.
// Its defaults are the kind's own; the loads read the contract and its lines by the key.
lists::DocumentKind contractKind(int code, const char *cntrType, const char *rule, const char *label,
                                 const char *approvalSwitch);
// What Edit loads for a contract: the contract by its key and its lines.
QList<lists::KeyedLoad> contractLoads(const QVariant &key);

} // namespace kv::contracts
