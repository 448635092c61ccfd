/*
 * Holds at most one numbering proposal per object: propose obtains it, under compares a typed
 * number with it, and release hands it back unless the record was made under it.
 */
#include "data/oneproposal.h"

namespace kv::numbering {

std::optional<QString> OneProposal::propose(const Db &db, int moduleCode, const QString &typed, const QDate &today,
                                            const QString &user, QString *notice)
{
    if (asked_ || !proposes(moduleCode) || !readSettings(db).autoNumber)
        return std::nullopt;
    // Set before the text is checked, so a first call with a filled field uses up the only
    // attempt.
    asked_ = true;
    if (!typed.trimmed().isEmpty())
        return std::nullopt;
    const Proposal p = GetBianma(db, moduleCode, today, user);
    if (p.status == Proposal::Proposed) {
        proposal_ = p;
        return p.number;
    }
    if (notice)
        *notice = p.message;
    return std::nullopt;
}

const Proposal *OneProposal::under(const QString &number) const
{
    return proposal_ && normalizeNumber(number) == normalizeNumber(proposal_->number) ? &*proposal_ : nullptr;
}

void OneProposal::release(const Db &db, int moduleCode, const std::optional<QString> &used)
{
    if (proposal_ && (!used || !under(*used)))
        giveBack(db, moduleCode, *proposal_);
    proposal_.reset();
}

} // namespace kv::numbering
