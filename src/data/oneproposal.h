#pragma once
// The numbering proposal of a dialog that asks for a new number (the number dialog, the copy
// dialog): made once, when the dialog first becomes active, and only into an empty field, so
// a typed number is never replaced; given back when the dialog closes without a record under
// that number (numbering::giveBack).
//
//   if (auto number = proposal.propose(db, code, numberEdit->text(), today, user, &notice))
//       numberEdit->setText(*number);
//   …  ctx.sequence = proposal.sequenceFor(numberEdit->text());
//   void done(int r) { proposal.release(db, code, created); … }
#include "data/numbering.h"

#include <optional>

namespace kv::numbering {

class OneProposal {
public:
    // The kind's next number when automatic numbering is on and the kind proposes, asked the
    // first time only and only when `typed` is empty; nullopt otherwise. A refusal of the
    // numbering (no sequence left, a bad counter) comes back in `notice`.
    std::optional<QString> propose(const Db &db, int moduleCode, const QString &typed, const QDate &today, const QString &user,
                                   QString *notice);
    // The proposal when `number` is its number (compared as stored), else nullptr.
    const Proposal *under(const QString &number) const;
    // Gives the number back unless a record was made under it.
    void release(const Db &db, int moduleCode, const std::optional<QString> &used);

private:
    bool asked_ = false;
    std::optional<Proposal> proposal_;
};

} // namespace kv::numbering
