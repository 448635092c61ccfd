#pragma once
// The start that the benchmarks share:
//
//   bench::Start<QApplication> start(argc, argv);  // --pg taken out of argv
//   const int lines = start.count(1, 500);
//   if (!start.generate([&](const QString &file) { fill(file, lines); }))
//       return 1;
//   BenchModules m;
//   if (!start.modules(m, {Right::caigou}))
//       return 1;
//   auto *ed = bench::openEditor<TfrmPriceEdit>(start.database, m.db, 2, key, &took, &floor, &statements);
//
// Start prepares the process (offscreen, output line by line), chooses the database on the
// command line and asks for its twin (the floors of steps that write), makes the application
// and generates the data. startModules opens the file on the run's database (copied to the
// server with --pg), sets the data modules on it, signs in the administrator with the given
// rights added to his own, and lets every message go unseen and every question be answered
// yes, as a user who clicks through; the windows' one-time set-up is done as the program does
// it once its main window shows (forms/windowsready.h). openEditor opens a record's editor as a list page does,
// measured.
#include "benchdb.h"
#include "benchmodules.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/windowsready.h"
#include "lists/recordcommands.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace bench {

// Whether a benchmark's steps are measured against a twin of its database (Target::wantTwin).
enum class Floors { Replayed, ReadsOnly };

template <class App>
class Start {
    struct Prepared {
        Prepared() { benchdata::prepareProcess(); }
    };
    Prepared prepared_; // before the application is made
    int &argc_;
    char **argv_;

public:
    Target database;
    App app;
    benchdata::GeneratedDatabase generated;

    Start(int &argc, char **argv, Floors floors = Floors::Replayed) : argc_(argc), argv_(argv), database(argc, argv), app(argc, argv)
    {
        if (floors == Floors::Replayed)
            database.wantTwin();
    }
    // The count in argument `i` (after --pg is taken out), or `fallback`.
    int count(int i, int fallback) const { return benchdata::countArg(argc_, argv_, i, fallback); }
    bool generate(const std::function<void(const QString &file)> &fill) { return generated.make(fill); }
    // startModules below on the generated file.
    bool modules(benchdata::BenchModules &m, std::initializer_list<kv::Right> rights = {});
};

inline bool startModules(Target &database, const QString &file, benchdata::BenchModules &m,
                         std::initializer_list<kv::Right> rights = {})
{
    const auto opened = database.open(file);
    if (!opened || !m.open(*opened))
        return false;
    m.signIn();
    for (kv::Right r : rights)
        kv::session().PersonRights[size_t(r)] = true;
    kv::setMessageHooks([](const QString &, const QString &) {}, [](const QString &, const QString &) { return true; });
    // As the program does once its main window shows (bench_startup measures it there).
    kv::forms::prepareWindows();
    return true;
}

template <class App>
bool Start<App>::modules(benchdata::BenchModules &m, std::initializer_list<kv::Right> rights)
{
    return startModules(database, generated.file, m, rights);
}

// Opens the editor of record `key` of module `moduleCode` as a list page does, measured as
// Target::measure measures; nullptr, with a line on stderr, when it does not open.
template <class Editor>
Editor *openEditor(Target &database, const kv::Db &db, int moduleCode, const QString &key, double *took, double *floor,
                   int *statements)
{
    kv::lists::RecordRequest r;
    r.moduleCode = moduleCode;
    r.key = key;
    Editor *ed = nullptr;
    *took = database.measure(db, [&] {
        ed = Editor::open(r);
        QCoreApplication::processEvents();
    }, floor, statements);
    if (!ed)
        fprintf(stderr, "the editor did not open\n");
    return ed;
}

// openEditor `opens` times (at least once), each in a new window after the one before closed
// without saving: the first open cold, the others warm, as once the program has shown a
// window. `report(run, editor, took, floor, statements)` follows each open (run 0 the cold
// one). The last editor, or null when one did not open.
template <class Editor>
Editor *openEditorRuns(Target &database, const kv::Db &db, int moduleCode, const QString &key, int opens,
                       const std::function<void(int run, Editor *ed, double took, double floor, int statements)> &report)
{
    Editor *ed = nullptr;
    for (int run = 0; run < std::max(1, opens); ++run) {
        if (ed) {
            ed->closeWithoutSaving();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        double took = 0, floor = 0;
        int statements = 0;
        ed = openEditor<Editor>(database, db, moduleCode, key, &took, &floor, &statements);
        if (!ed)
            return nullptr;
        report(run, ed, took, floor, statements);
    }
    return ed;
}

// A list's first screen as a grid reads it (the dataset opened for `screen` rows, their
// values read), beside the same SQL through the C library.
inline void listFirstScreen(Target &database, const kv::Db &db, const char *what, const kv::BoundQuery &q, int screen = 40)
{
    kv::Dataset list(db, QStringLiteral("bench.firstscreen"));
    list.setReadOnly(true);
    list.setQuery(q);
    list.setOpenRows(screen);
    QElapsedTimer t;
    t.start();
    kv::DbError err;
    const bool opened = list.open(&err);
    for (int row = 0; opened && row < screen && row < list.fetchedCount(); ++row)
        list.valueAt(row, 0);
    const double took = benchdata::ms(t);
    int read = 0;
    const double floor = database.floor(q.sql, q.params, screen, &read);
    if (!opened)
        printf("  %s: FAILED %s %s\n", what, qPrintable(err.message), qPrintable(err.cause));
    printStep(what, took, floor, 1);
}

} // namespace bench
