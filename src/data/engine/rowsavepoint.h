#pragma once
// The statements of one row's write inside the open transaction, undone alone when the write
// fails, so that the caller may go on: the rows before it stay written and the transaction
// usable. SQLite undoes a failed statement by itself and needs nothing, nor does a write
// inside an all-or-nothing transaction, which a failure ends anyway. On the server it is a
// savepoint that costs no round trip of its own: "SAVEPOINT" goes in one round trip with the
// write's first statement, and its release with the next statement that the connection runs
// (the next row's write); the end of the transaction, or of a savepoint around it, releases
// it anyway.
//
//   RowSavepoint sp(db);
//   if (!…write the row…) { sp.undo(); return false; }   // the transaction goes on
//   sp.keep();
#include "data/engine/db.h"

namespace kv {

class RowSavepoint {
public:
    explicit RowSavepoint(const Db &db);
    ~RowSavepoint(); // undoes the write unless kept
    RowSavepoint(const RowSavepoint &) = delete;
    RowSavepoint &operator=(const RowSavepoint &) = delete;
    void keep();
    // Gives up the statements run since it began (nothing when none was sent); false when
    // the transaction could not be recovered.
    bool undo();

private:
    const Db &db_;
    bool active_ = false;
};

} // namespace kv
