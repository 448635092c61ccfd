#pragma once
// Reads on connections of their own. A dataset that reads its rows as they are needed runs
// its query on a read connection taken from a small pool that belongs to its database
// connection, in a snapshot of the database taken when the query starts: the rows are those
// of that moment, whatever the connection itself or other users write meanwhile, and nothing
// that runs on the connection itself has to wait for them or read them first.
//
//   SQLite (WAL): a connection of its own to the same file; the open statement holds the
//                 read snapshot until its last row is read or the read ends.
//   PostgreSQL:   a connection of its own in a read-only REPEATABLE READ transaction. A
//                 query of several tables runs as a plain statement (planned as any query,
//                 in parallel where that is quicker) whose rows come one by one as the
//                 server sends them; a read ended before its last row cancels it. A query
//                 of one table runs as a cursor read in batches.
//
// Other queries may run in the same snapshot while the read is open (the rows of a lookup's
// keys, the sum of a column), so what they give agrees with the rows the dataset shows; on
// the server, beside a streamed statement, they run on a second read connection of the pool
// that takes up the read's snapshot (exported when the read began) until the read ends.
// A pool holds at most a few read connections; when all are in use, the oldest read is read
// to its end (into memory) and its connection taken. A read connection is released when its
// read ends, and closed when the last holder lets it go: a dataset freed after its database
// connection was closed, or during the program's teardown in any order, touches nothing
// that is gone.
#include "data/engine/db.h"

#include <QSqlRecord>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

namespace cells { class Arena; }

class RowReader {
public:
    virtual ~RowReader() = default;
    // The columns of the query, typed as the Qt driver of the database types them.
    const QSqlRecord &record() const { return record_; }
    // The next row, stored in `arena` as cells (cellstore.h); nullptr at the end (error()
    // says whether the read failed). The read ends by itself after its last row.
    virtual const std::uint8_t *next(cells::Arena &arena) = 0;
    // Ends the read: rows not read are dropped, the connection goes back to its pool.
    virtual void end() = 0;
    bool active() const { return active_; }
    QString error() const { return error_; }
    // Runs another query in this read's snapshot while the read is active. Values come as
    // the database's Qt driver gives them; nullopt (with `error`) when the query fails.
    virtual std::optional<std::vector<QVariantList>> query(const QString &sql, const QVariantMap &params,
                                                           QString *error) = 0;
    // The read that holds this reader: the pool asks it to finish (read its remaining rows
    // into memory) when it needs the connection for another read.
    void setOwner(PendingRead *owner) { owner_ = owner; }
    PendingRead *owner() const { return owner_; }
    // Counts the rows this read gives into `counter` (a benchmark's record of statements).
    void countRowsInto(std::shared_ptr<int> counter) { counted_ = std::move(counter); }

protected:
    void counted() { if (counted_) ++*counted_; }
    std::shared_ptr<int> counted_;
    QSqlRecord record_;
    bool active_ = true;
    QString error_;
    PendingRead *owner_ = nullptr;
};

namespace readers {

struct PoolSettings {
    int kind = 0;            // 1 SQLite, 3 PostgreSQL
    QString file;            // SQLite
    ServerSettings server;   // PostgreSQL
};

// Read connections at most per database connection.
inline constexpr int kMaxReaders = 6;

// Gives the database connection `connection` a pool of read connections.
void openPool(const QString &connection, const PoolSettings &settings);
// Ends the pool of `connection`: open reads are read to their end first (their datasets keep
// every row), then the idle read connections close.
void closePool(const QString &connection);
// Starts `sql` (":name" parameters, values already in the form the database stores) on a read
// connection of `connection`; nullptr when the connection has no pool or the read cannot
// start there (the caller then reads on the connection itself). `firstRows`: the rows asked
// for at once where the server reads in batches (later batches grow from it).
std::unique_ptr<RowReader> start(const QString &connection, const QString &sql, const QVariantMap &params,
                                 int firstRows = 256);
// Reads open on the SQLite file `file` through the pools of every connection to it: while
// one is open its snapshot keeps the file's write-ahead log from being checkpointed past it.
int readsOpenOn(const QString &file);
// Reads every read open on the SQLite file `file` to its end (their datasets keep the rows),
// so that none holds an old snapshot of it any longer.
void finishReadsOn(const QString &file);
// Runs `ended(file)` whenever the last read open on an SQLite file ends (at most one
// listener: the connections that checkpoint the file's log).
void onReadsEnded(std::function<void(const QString &file)> ended);
// Read connections of `connection`: in use, and open in all (for tests and benchmarks).
int readersInUse(const QString &connection);
int readersOpen(const QString &connection);

} // namespace readers
} // namespace kv
