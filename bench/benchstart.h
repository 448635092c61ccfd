#pragma once
// The start that the editor benchmarks share, after their data is generated:
//
//   BenchModules m;
//   if (!bench::startModules(database, generated.file, m, {Right::caigou}))
//       return 1;
//
// opens the file on the run's database (copied to the server with --pg), sets the data modules
// on it, signs in the administrator with the given rights added to his own, and lets every
// message go unseen and every question be answered yes, as a user who clicks through.
#include "benchdb.h"
#include "benchmodules.h"

#include "data/session.h"
#include "data/logincontext.h"
#include "forms/messages.h"

#include <initializer_list>

namespace bench {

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
    return true;
}

} // namespace bench
