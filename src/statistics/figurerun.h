#pragma once
// Runs the queries of a dashboard on a thread and a connection of their own, so that the
// window answers meanwhile: progress after each query, a cancel that stops the running
// statement, and a newer run that drops (and stops) an older one. The rows come back on the window's thread, where the
// figures are shaped (figures.h).
#include "data/engine/boundquery.h"
#include "data/engine/db.h"
#include "statistics/figures.h"

#include <QObject>
#include <atomic>
#include <mutex>
#include <memory>

class QSqlDatabase;
class QThread;

namespace kv::dash {

class FigureRun : public QObject {
    Q_OBJECT
public:
    explicit FigureRun(QObject *parent = nullptr);
    ~FigureRun() override; // waits for the running queries

    // Starts a run of `queries` on a copy of `db`'s connection; an older run still going is
    // cancelled and its result dropped.
    void start(const Db &db, const QList<BoundQuery> &queries);
    void cancel();
    bool running() const;
    // Every worker has ended (a cancelled one once its statement stopped).
    bool idle() const;
    // Waits until the current run has delivered (tests and benchmarks).
    bool waitForDone(int ms = 30000);

signals:
    void progress(int done, int total);
    void finished(const QList<kv::dash::Rows> &rows);
    void failed(const QString &message);
    void cancelled();

private:
    struct Run;
    std::shared_ptr<Run> current_;
    QList<QThread *> threads_;
    int serial_ = 0;
};

// Stops the statement that a worker's connection runs, from any thread: SQLite's interrupt,
// PostgreSQL's cancel request. The worker attaches its open connection and detaches it before
// closing it; a cancel while nothing is attached does nothing (the worker's stop flag ends it).
class StatementCanceller {
public:
    ~StatementCanceller();
    void attach(const QSqlDatabase &db);
    void detach();
    void cancel();

private:
    std::mutex mutex_;
    void *sqlite_ = nullptr;   // sqlite3*
    void *server_ = nullptr;   // PGcancel*
};

// The rows of `queries` on a new connection cloned from `connection` (values already as the
// database stores them); false with `error` when a query failed or `stop` was set. The
// connection is attached to `canceller` while it runs, so that a cancel stops the statement.
bool readApart(const QString &connection, const QList<BoundQuery> &queries, QList<Rows> *out, QString *error,
               const std::atomic<bool> &stop, const std::function<void(int)> &done, StatementCanceller *canceller = nullptr);

} // namespace kv::dash
