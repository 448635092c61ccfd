#pragma once
// The two data modules on a seeded test database: the schema with its default rows, the
// test's own fixture rows, then the modules created on the connection.
#include "data/databusiness.h"
#include "data/documentdata.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kvtest {

struct Modules {
    std::unique_ptr<kv::TdtmdlBusiness> business;
    std::unique_ptr<kv::TdtmdlDocument> document; // null when only the main module was asked for

    kv::DataModule *module(const QString &name) const;
    // A dataset of the document module (the main module's through business->dataset()).
    kv::Dataset *ds(const char *name) const;
};

// Creates the schema on `db`, runs `fill` (false: the fixture failed), then creates the main
// data module and, with `withDocument`, the document module. nullopt with `why` on failure.
std::optional<Modules> createModules(const kv::Db &db, const std::function<bool(const kv::Db &)> &fill,
                                     QString *why, bool withDocument = true);

} // namespace kvtest
