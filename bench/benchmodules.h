#pragma once
// The business database of a benchmark and the two data modules on it.
//
//   if (!createDatabase(file)) return 1;      // schema and default rows
//   …fill the file…
//   BenchModules m;
//   if (!m.open(file)) return 1;               // dtmdlBusiness and dtmdlDocument set
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/schema.h"

#include <cstdio>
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
        if (!opened || !business->DataModuleCreate(*opened, &err) || !document->DataModuleCreate(*opened, &err)) {
            fprintf(stderr, "data modules: %s %s\n", qPrintable(err.message), qPrintable(err.cause));
            return false;
        }
        db = *opened;
        kv::dtmdlBusiness = business.get();
        kv::dtmdlDocument = document.get();
        return true;
    }
    ~BenchModules()
    {
        kv::dtmdlBusiness = nullptr;
        kv::dtmdlDocument = nullptr;
    }
};

} // namespace benchdata
