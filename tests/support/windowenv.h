#pragma once
// The database of a window test: made once per database kind (the data column "sqlite" or
// "postgres") with the test's fixture, the two data modules on it installed as the program's,
// and a person signed in. For tests that link the windows (it signs in through the shell).
//
//   WindowEnv *env = windowEnv(QTest::currentDataTag(), fill, {.person = "002"}, &why);
//
// With `freshModules` the data modules are made again on every call, so that the modules a
// window finds by name (the newest of that name) are the current test's own.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "shell/shellfixture.h"
#include "support/testdb.h"

#include <QHash>
#include <functional>
#include <memory>

namespace kvtest {

struct WindowEnv {
    kv::Db db;
    std::unique_ptr<kv::TdtmdlBusiness> business;
    std::unique_ptr<kv::TdtmdlDocument> document;
    std::unique_ptr<shelltest::PersonList> persons;
};

struct WindowEnvOptions {
    QString person = QStringLiteral("002"); // signed in on every call
    bool freshModules = false;
};

inline WindowEnv *windowEnv(const QString &kind, const std::function<bool(const kv::Db &)> &fill,
                            const WindowEnvOptions &options, QString *why)
{
    static QHash<QString, WindowEnv *> envs;
    WindowEnv *e = envs.value(kind);
    if (!e) {
        auto db = dbForRow(why);
        if (!db)
            return nullptr;
        if (!fill(*db)) {
            *why = QStringLiteral("the fixture could not be written");
            return nullptr;
        }
        e = new WindowEnv{*db, {}, {}, std::make_unique<shelltest::PersonList>(*db)};
        envs.insert(kind, e);
    }
    if (!e->business || options.freshModules) {
        kv::dtmdlBusiness = nullptr;
        kv::dtmdlDocument = nullptr;
        e->document.reset();
        e->business.reset();
        e->business = std::make_unique<kv::TdtmdlBusiness>();
        e->document = std::make_unique<kv::TdtmdlDocument>();
        kv::DbError err;
        if (!e->business->DataModuleCreate(e->db, &err) || !e->document->DataModuleCreate(e->db, &err)) {
            *why = err.message + err.cause;
            e->document.reset();
            e->business.reset();
            return nullptr;
        }
    }
    kv::dtmdlBusiness = e->business.get();
    kv::dtmdlDocument = e->document.get();
    e->persons->signIn(options.person);
    return e;
}

} // namespace kvtest
