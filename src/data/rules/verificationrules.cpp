/*
 * Links the verification-form dataset and the queue to the calculations in verification.cpp.
 */
#include "data/rules/verificationrules.h"

#include "data/engine/dataset.h"
#include "data/rules/verification.h"

namespace kv::rules {

void installVerificationFormRules(Dataset &hxdb, const RuleContext &ctx)
{
    hxdb.onChange(QStringLiteral("HGFXRQ"), [ctx](Dataset &ds) {
        // The limit is looked up at each change, not at installation; without a settings callback
        // YJSHRQ keeps its value.
        const QVariant limit = ctx.setting ? ctx.setting(QStringLiteral("hxyq")) : QVariant();
        if (const auto d = expectedReceiptDate(ds.date(QStringLiteral("HGFXRQ")), limit))
            ds.setValue(QStringLiteral("YJSHRQ"), *d);
    });
}

bool commitVerificationForms(const Db &db, VerificationFormQueue &queue, DbError *err)
{
    if (!applyVerificationForms(db, queue.requests(), err))
        return false;
    queue.clear();
    return true;
}

} // namespace kv::rules
