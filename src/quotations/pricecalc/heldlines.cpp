/*
 * Keeps an editor's lines pending while a window works on them, then writes them in one go with
 * whatever else the window has to write. The constructor notes whether the lines write on posting,
 * and write() runs the held rows and the callback inside one transaction. editEveryLine is the
 * loop that edits and posts each row in place.
 */
#include "quotations/pricecalc/heldlines.h"

#include "data/engine/allornothing.h"
#include "data/engine/dataset.h"
#include "data/engine/heldposts.h"
#include "data/rules/utils.h"

namespace kv {

HeldLines::HeldLines(Dataset &lines, Catalogue catalogue)
    : lines_(&lines), writesAtOnce_(!lines.isBatch()), held_(std::make_unique<HeldPosts>(lines))
{
    if (catalogue == CatalogueWaits)
        importing_ = std::make_unique<ImportingRows>(lines);
}

HeldLines::~HeldLines()
{
    importing_.reset();
    held_.reset();
}

bool HeldLines::write(DbError *err, const std::function<bool(DbError *)> &also)
{
    // Batch lines leave here with true, so `also` does not run for them.
    if (!writesAtOnce_ || !lines_)
        return true;
    // The row still in edit is posted first so that it goes out with the others; a refused post
    // ends the call before a transaction starts.
    if ((lines_->state() == DsState::Edit || lines_->state() == DsState::Insert) && !lines_->post(err))
        return false;
    if (!lines_->hasPendingChanges() && !also)
        return true;
    Transaction tx(lines_->db());
    if (!tx.ok()) {
        if (err)
            *err = tx.error();
        return false;
    }
    {
        // Every row or none: the rollback puts them all back pending.
        const AllOrNothing whole(lines_->db());
        if (!held_->write(err) || (also && !also(err)))
            return false;
    }
    if (!tx.commit()) {
        if (err)
            *err = tx.error();
        return false;
    }
    return true;
}

void editEveryLine(Dataset &lines, const std::function<void(Dataset &)> &edit)
{
    if (!lines.isOpen() || lines.isEmpty())
        return;
    const int keep = lines.recNo();
    Dataset::ControlsDisabled quiet(lines);
    // A contract's amount is summed once, after the last line.
    const rules::ContractTotalHeld total(lines);
    const int n = lines.recordCount();
    for (int i = 0; i < n; ++i) {
        lines.moveTo(i);
        edit(lines);
        // A row that `edit` did not put into Edit state is not posted.
        if (lines.state() == DsState::Edit)
            lines.post();
    }
    lines.moveTo(keep >= 0 ? keep : 0);
}

} // namespace kv
