#pragma once
// A scope in which the writes of the innermost open transaction of a connection stand or fall
// together: its caller gives the whole transaction up at the first failure (a repricing of
// every line). A row that a dataset writes at once then takes no savepoint of its own on the
// server: a failure ends the work, and the rollback puts every row back pending. Outside such
// a scope each row gets one there, so that a caller may go on after a refused row (the Excel
// import). SQLite needs none either way: it undoes a failed statement by itself.
//
//   Transaction tx(db);
//   AllOrNothing whole(db);
//   for (…every line…) if (!lines.post(err)) return false;   // the rollback puts them back
//   tx.commit();
#include "data/engine/db.h"

#include <QString>

namespace kv {

class AllOrNothing {
public:
    explicit AllOrNothing(const Db &db);
    ~AllOrNothing();
    AllOrNothing(const AllOrNothing &) = delete;
    AllOrNothing &operator=(const AllOrNothing &) = delete;
    // True while the innermost open transaction of `db` is the one such a scope began in.
    static bool holds(const Db &db);

private:
    QString connection_;
};

} // namespace kv
