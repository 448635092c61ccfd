#pragma once
// Field rule of the verification forms (dataset adodtstHxdb).
#include "data/rules/rulecontext.h"

namespace kv { class Dataset; class Db; struct DbError; }

namespace kv::rules {

class VerificationFormQueue;

// Change of HGFXRQ: YJSHRQ = HGFXRQ + the settings' hxyq days; a missing limit leaves it.
void installVerificationFormRules(Dataset &hxdb, const RuleContext &ctx);

// Applies and empties the queue inside the caller's open transaction (the document's
// save); false with `err` set when a statement fails, the queue then stays for a retry.
bool commitVerificationForms(const Db &db, VerificationFormQueue &queue, DbError *err);

} // namespace kv::rules
