#pragma once
// The session: what the program knows about the person signed in and the page in front of
// them, in one object instead of process-wide variables.
//
// Written by the sign-in (applySignIn / clearSignIn in logincontext.h), by the main window
// (the settings row it reads on every activation, the period of the list pages, the sign-in
// switches) and by the page switch (ModuleCode). Everything else only reads it, through
// kv::session(). Tests set it up with kvtest::startSession (tests/support/session.h).
//
// The members keep the names that the rest of the documentation uses (`ModuleCode`,
// `CurrentUserName` …), so a reader still finds them by name.
#include "data/engine/dbkind.h" // DatabaseKind, the connection's kind

#include <QDate>
#include <QString>
#include <array>

namespace kv {

struct Session {
    // The current page: its module code and the period of its list.
    int ModuleCode = 0;
    QDate PeriodStart;
    QDate PeriodEnd;

    // The person signed in (person row), and the scope fragments that narrow a list to the
    // person's department or own records; they name parameters only (see scopeParams()).
    QString CurrentUserName;
    QString CurrentPersonId;
    QString CurrentDepart;
    QString CurrentDepartId;
    QString CurrentPosition;
    int CurrentUserLevel = 3;
    QString ScopeWhereDepart;
    QString ScopeWhereSalesman;
    QString ScopeWhereDepartId;
    std::array<bool, 30> PersonRights{}; // the thirty personal flags, in Right order

    // The settings row (yuqi) as the main window last read it.
    int PictureWidth = 0;  // yuqi.picw
    int PictureHeight = 0; // yuqi.pich

    // Switches of the sign-in.
    bool ConfirmEditorClose = false; // editors ask before closing
    bool TipPending = false;         // the reminders are still to be shown after the sign-in
    bool ShowPermitMessage = false;  // a refused right is announced to the user
};

// The one session of the process.
Session &session();

} // namespace kv
