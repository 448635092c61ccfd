#pragma once
// The session of a test, set up in one call instead of member by member:
//
//   kvtest::startSession();                                    // 张三 of 业务一部, no flags
//   kvtest::startSession({.rights = {Right::xiaoshou}, .level = 2});
//
// Only what the setup names is written, besides the person flags (all off but the given ones)
// and ConfirmEditorClose; what a sign-in wrote before (the person id of the rights rows)
// stays. A test that changes one fact in its middle writes that member (or grant()).
#include "data/logincontext.h"
#include "data/session.h"

#include <QList>
#include <QString>
#include <optional>

namespace kvtest {

struct SessionSetup {
    QString user = QStringLiteral("张三");
    QString depart = QStringLiteral("业务一部");
    QList<kv::Right> rights;            // the person flags that are on
    std::optional<int> level;           // CurrentUserLevel
    std::optional<QString> position;    // CurrentPosition
    std::optional<QString> personId;    // CurrentPersonId
    std::optional<int> moduleCode;      // ModuleCode
    bool confirmEditorClose = false;    // editors close without their question
};

inline kv::Session &startSession(const SessionSetup &setup = {})
{
    kv::Session &s = kv::session();
    s.CurrentUserName = setup.user;
    s.CurrentDepart = setup.depart;
    s.PersonRights.fill(false);
    for (kv::Right r : setup.rights)
        s.PersonRights[size_t(r)] = true;
    if (setup.level)
        s.CurrentUserLevel = *setup.level;
    if (setup.position)
        s.CurrentPosition = *setup.position;
    if (setup.personId)
        s.CurrentPersonId = *setup.personId;
    if (setup.moduleCode)
        s.ModuleCode = *setup.moduleCode;
    s.ConfirmEditorClose = setup.confirmEditorClose;
    return s;
}

// Turns one person flag on or off.
inline void grant(kv::Right r, bool on = true) { kv::session().PersonRights[size_t(r)] = on; }

} // namespace kvtest
