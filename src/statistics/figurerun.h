#pragma once
// Runs the queries of a dashboard on a thread and a connection of their own, so that the
// window answers meanwhile: progress after each query, cancel between queries, and a newer
// run drops the result of an older one. The rows come back on the window's thread, where the
// figures are shaped (figures.h).
#include "data/engine/boundquery.h"
#include "data/engine/db.h"
#include "statistics/figures.h"

#include <QObject>
#include <atomic>
#include <memory>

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

// The rows of `queries` on a new connection cloned from `connection` (values already as the
// database stores them); false with `error` when a query failed or `stop` was set.
bool readApart(const QString &connection, const QList<BoundQuery> &queries, QList<Rows> *out, QString *error,
               const std::atomic<bool> &stop, const std::function<void(int)> &done);

} // namespace kv::dash
