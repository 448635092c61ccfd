/*
 * Runs a list of queries on a worker thread and hands the rows back through signals on the thread
 * of the FigureRun object. start halts an older run, converts the parameters, makes a new Run
 * current and launches readApart, which works on a cloned connection. The worker reports by queued
 * calls, and each call compares its Run with current_, so a replaced or cancelled run is dropped
 * silently. Stopping works in two ways: a flag looked at between queries, and a StatementCanceller
 * for the statement in progress.
 */
#include "statistics/figurerun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace kv::dash {

// Held by shared_ptr in both the FigureRun and the worker's lambda, so the flag and canceller stay
// alive for a worker whose run is no longer current.
struct FigureRun::Run {
    std::atomic<bool> stop{false};
    int serial = 0;
    StatementCanceller canceller;
    void halt()
    {
        // Set before the cancel, so that a worker coming out of an interrupted statement finds the
        // flag already up.
        stop = true;
        canceller.cancel();
    }
};

StatementCanceller::~StatementCanceller() { detach(); }

void StatementCanceller::attach(const QSqlDatabase &db)
{
    QSqlDriver *driver = db.driver();
    const QVariant h = driver ? driver->handle() : QVariant();
    if (!h.isValid())
        return;
    const QByteArray type = h.typeName();
    // The variant holds the pointer itself, so constData() points to a pointer and is dereferenced
    // once. The type name tells which library it belongs to; with another driver nothing is
    // attached and just the flag stops the run.
    void *handle = *static_cast<void *const *>(h.constData());
    const std::lock_guard lock(mutex_);
    if (type == "sqlite3*")
        sqlite_ = handle;
    else if (type == "pg_conn*" || type == "PGconn*")
        server_ = PQgetCancel(static_cast<PGconn *>(handle));
}

// Must come before the connection closes, because sqlite3_interrupt needs an open handle. The
// mutex makes it wait for a cancel in progress; calling it twice is harmless, as the pointers are
// null by then.
void StatementCanceller::detach()
{
    const std::lock_guard lock(mutex_);
    sqlite_ = nullptr;
    if (server_)
        PQfreeCancel(static_cast<PGcancel *>(server_));
    server_ = nullptr;
}

// PQcancel contacts the server and blocks the calling thread meanwhile. It merely asks: the stop
// shows up as a failed exec in the worker.
void StatementCanceller::cancel()
{
    const std::lock_guard lock(mutex_);
    if (sqlite_)
        sqlite3_interrupt(static_cast<sqlite3 *>(sqlite_));
    if (server_) {
        char message[256];
        PQcancel(static_cast<PGcancel *>(server_), message, int(sizeof message));
    }
}

bool readApart(const QString &connection, const QList<BoundQuery> &queries, QList<Rows> *out, QString *error,
               const std::atomic<bool> &stop, const std::function<void(int)> &done, StatementCanceller *canceller)
{
    // Shared by all callers on all threads, since adding a connection under a name in use would
    // replace the existing one.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("kv_figures_%1").arg(++serial);
    bool ok = true;
    {
        // Opened on the thread that uses it, as Qt requires. The enclosing block destroys db and
        // the queries before removeDatabase, which must not run while objects still use the
        // connection.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(connection, name);
        if (!db.open()) {
            *error = db.lastError().text();
            ok = false;
        } else if (canceller) {
            canceller->attach(db);
        }
        for (int i = 0; ok && i < queries.size(); ++i) {
            // Leaves `error` untouched; the caller tells a cancel from a failure by the flag.
            if (stop) {
                ok = false;
                break;
            }
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.prepare(queries[i].sql)) {
                *error = q.lastError().text();
                ok = false;
                break;
            }
            for (auto it = queries[i].params.cbegin(); it != queries[i].params.cend(); ++it)
                q.bindValue(QLatin1Char(':') + it.key(), it.value());
            if (!q.exec()) {
                *error = q.lastError().text();
                ok = false;
                break;
            }
            Rows rows;
            const int columns = q.record().count();
            while (q.next()) {
                QVariantList row;
                for (int c = 0; c < columns; ++c)
                    row << q.value(c);
                rows << row;
            }
            out->append(rows);
            // Called on the worker's thread, so the callback has to pass the count on to the
            // window's thread itself.
            done(i + 1);
        }
        if (canceller)
            canceller->detach();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

FigureRun::FigureRun(QObject *parent) : QObject(parent) {}

FigureRun::~FigureRun()
{
    // No signal from here: whoever listens may be half gone.
    if (current_)
        current_->halt();
    current_.reset();
    // The workers post to `this`, so the object has to outlive them. Calls still queued are
    // discarded by Qt when it is destroyed.
    for (QThread *t : threads_) {
        t->wait();
        delete t;
    }
}

void FigureRun::start(const Db &db, const QList<BoundQuery> &queries)
{
    // An older run still going stops its statement; its result is dropped unseen.
    if (current_)
        current_->halt();
    // Ended threads are cleared away here; a halted one may still be running and must not be
    // deleted, so it stays for a later start or the destructor.
    threads_.removeIf([](QThread *t) {
        if (!t->isFinished())
            return false;
        delete t;
        return true;
    });
    auto run = std::make_shared<Run>();
    run->serial = ++serial_;
    current_ = run;
    // The values as the database stores them, converted here where the connection lives.
    QList<BoundQuery> bound;
    for (const BoundQuery &q : queries) {
        BoundQuery b{q.sql, {}};
        for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
            b.params.insert(it.key(), db.toDb(it.value()));
        bound << b;
    }
    const QString connection = db.name();
    const int total = int(queries.size());
    // Everything is captured by value: the worker gets the connection's name and its own copy of
    // the queries, not the Db.
    QThread *worker = QThread::create([this, run, connection, bound, total] {
        QList<Rows> rows;
        QString error;
        const bool ok = readApart(connection, bound, &rows, &error, run->stop, [this, run, total](int done) {
            QMetaObject::invokeMethod(this, [this, run, done, total] {
                if (run == current_)
                    emit progress(done, total);
            }, Qt::QueuedConnection);
        }, &run->canceller);
        QMetaObject::invokeMethod(this, [this, run, ok, rows, error] {
            if (run != current_)
                return; // a newer run or a cancel: this result is dropped
            // Cleared before the signal, so that running() is already false in a slot, and a slot
            // that calls start does not have its new run wiped out.
            current_.reset();
            if (ok)
                emit finished(rows);
            else if (run->stop)
                emit cancelled();
            else
                emit failed(error);
        }, Qt::QueuedConnection);
    });
    threads_ << worker;
    worker->start();
}

// Reports at once instead of waiting for the worker, whose later result no longer matches
// current_; thus `cancelled` is emitted once. Without a current run there is no signal.
void FigureRun::cancel()
{
    if (!current_)
        return;
    current_->halt();
    current_.reset();
    emit cancelled();
}

bool FigureRun::running() const { return bool(current_); }

// Can be false while running() is false too: after a cancel the halted worker may still be leaving
// its statement. With no threads it is true.
bool FigureRun::idle() const
{
    return std::all_of(threads_.cbegin(), threads_.cend(), [](const QThread *t) { return t->isFinished(); });
}

bool FigureRun::waitForDone(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The result arrives as a queued call on this thread, so events must be processed; plain
    // sleeping would hold it back. On timeout the run goes on.
    while (current_ && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !current_;
}

} // namespace kv::dash

#include "moc_figurerun.cpp"
