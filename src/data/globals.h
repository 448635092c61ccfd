#pragma once
// Process-wide state that many parts read: the database kind, the current page's module
// code, the process flags of the field rules and the login context.
//
// The login globals are written by the login only; the item-right globals describe the
// current page (each page and editor also keeps its own copy of the rights it acts on).
#include "data/engine/dbkind.h"

#include <QDate>
#include <QString>
#include <array>

namespace kv {

extern int ModuleCode;

// Process flags: set through ScopedFlag for the length of a bulk operation only.
extern int PictureWidth;          // yuqi.picw
extern int PictureHeight;         // yuqi.pich
extern bool ConfirmEditorClose;   // editors ask before closing
extern bool TipPending;      // the reminders are still to be shown after the sign-in
extern bool CreatingRecord;  // suppress the standard-price refresh of quotation lines
extern bool CopyingRecord;   // suppress the catalogue's volume
extern bool CommodityMode;   // suppress the export price computed from the factory price

// Login context.
extern QString CurrentUserName;
extern QString CurrentPersonId;
extern QString CurrentDepart;
extern QString CurrentDepartId;
extern QString CurrentPosition;
extern int CurrentUserLevel;
extern QString ScopeWhereDepart;
extern QString ScopeWhereSalesman;
extern QString ScopeWhereDepartId;
extern std::array<bool, 30> PersonRights;

// Period of the list pages.
extern QDate PeriodStart;
extern QDate PeriodEnd;

} // namespace kv
