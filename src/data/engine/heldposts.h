#pragma once
// Rows that an immediate dataset posts inside a transaction of the caller, kept pending as a
// batch dataset keeps them and written together at the end of the work: the rows that change
// alike, or the same columns each to values of its own (a repricing of every line), are
// written by one statement for many rows instead of one each (Dataset::updateBatch), and a
// failure puts every row back pending in one pass, telling the grid once.
//
//   Transaction tx(db);
//   HeldPosts held(lines);
//   for (…every line…) { lines.setValue(…); if (!lines.post(err)) return false; } // kept
//   if (!held.write(err)) return false;                      // the rows go back pending
//   tx.commit();                                             // a rollback puts them back too
//
// Rows left pending when the scope ends unwritten (the work gave up) stay pending for the
// next save, as after any rollback.
#include "data/engine/dataset.h"

#include <QPointer>

namespace kv {

class HeldPosts {
public:
    explicit HeldPosts(Dataset &ds) : ds_(&ds), wasBatch_(ds.isBatch()) { ds.setBatch(true); }
    ~HeldPosts()
    {
        if (ds_)
            ds_->setBatch(wasBatch_);
    }
    HeldPosts(const HeldPosts &) = delete;
    HeldPosts &operator=(const HeldPosts &) = delete;
    // Writes the rows posted so far (an edit in progress is posted first); false with `err`
    // set when a row is refused, the rows then pending again.
    bool write(DbError *err) { return !ds_ || ds_->updateBatch(err); }

private:
    QPointer<Dataset> ds_;
    bool wasBatch_;
};

} // namespace kv
