#pragma once
// The business database of a benchmark and the two data modules on it.
//
//   GeneratedDatabase g;                       // schema, default rows and the generated ones
//   if (!g.make([](const QString &file) { …fill the file… })) return 1;
//   BenchModules m;
//   if (!m.open(file)) return 1;               // dtmdlBusiness and dtmdlDocument set
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/database.h"
#include "data/engine/dataset.h"
#include "data/logincontext.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace benchdata {

// A new business database in `file`; false (with a line on stderr) when it cannot be made.
inline bool createDatabase(const QString &file)
{
    kv::DbError err;
    auto db = kv::Db::openSqlite(QStringLiteral("bench.create"), file, &err);
    if (!db || !kv::schema::createDatabase(*db, &err, QStringLiteral("bench"))) {
        fprintf(stderr, "cannot create database: %s\n", qPrintable(err.cause));
        return false;
    }
    db->close();
    return true;
}

// A new business database in a temporary folder, filled by `fill` with the generated rows;
// `fillMs` is what the fill took. false (with a line on stderr) when the file cannot be made.
// With KV_BENCH_KEEP set the folder stays, and its file is named on stderr (to look at the
// queries' plans afterwards).
struct GeneratedDatabase {
    QTemporaryDir dir;
    QString file;
    double fillMs = 0;

    bool make(const std::function<void(const QString &file)> &fill)
    {
        file = dir.filePath(QStringLiteral("business.db"));
        if (qEnvironmentVariableIsSet("KV_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            fprintf(stderr, "generated database: %s\n", qPrintable(file));
        }
        if (!createDatabase(file))
            return false;
        QElapsedTimer t;
        t.start();
        fill(file);
        fillMs = double(t.nsecsElapsed()) / 1e6;
        return true;
    }
};

// The data modules on the file, installed as the program's (dtmdlBusiness, dtmdlDocument)
// until this goes.
struct BenchModules {
    kv::Db db;
    std::unique_ptr<kv::TdtmdlBusiness> business = std::make_unique<kv::TdtmdlBusiness>();
    std::unique_ptr<kv::TdtmdlDocument> document = std::make_unique<kv::TdtmdlDocument>();

    bool open(const QString &file)
    {
        kv::DbError err;
        auto opened = kv::Db::openSqlite(QStringLiteral("bench"), file, &err);
        if (!opened) {
            fprintf(stderr, "data modules: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return false;
        }
        return open(*opened);
    }
    // The same on a connection that is open (the server of the tests, with --pg).
    bool open(const kv::Db &opened)
    {
        kv::DbError err;
        if (!business->DataModuleCreate(opened, &err) || !document->DataModuleCreate(opened, &err)) {
            fprintf(stderr, "data modules: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return false;
        }
        db = opened;
        kv::dtmdlBusiness = business.get();
        kv::dtmdlDocument = document.get();
        return true;
    }
    // Signs in `person` (the administrator by default) as the program does.
    void signIn(const QString &person = QStringLiteral("001")) const
    {
        kv::Dataset persons(db);
        persons.setSql(QStringLiteral("select * from person where person_id=:p"));
        persons.setParam(QStringLiteral("p"), person);
        persons.open();
        kv::applySignIn(persons);
    }
    ~BenchModules()
    {
        kv::dtmdlBusiness = nullptr;
        kv::dtmdlDocument = nullptr;
    }
};

} // namespace benchdata
