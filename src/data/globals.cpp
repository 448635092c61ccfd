/*
 * Defines the process-wide variables with their start values: until something sets them, the user
 * level is 3, the least-privileged one, and all thirty personal flags are false.
 */
#include "data/globals.h"

namespace kv {
int DatabaseKind = 0;
int ModuleCode = 0;
int PictureWidth = 0;
int PictureHeight = 0;
bool ConfirmEditorClose = false;
bool TipPending = false;
bool CreatingRecord = false;
bool CopyingRecord = false;
bool CommodityMode = false;
QString CurrentUserName;
QString CurrentPersonId;
QString CurrentDepart;
QString CurrentDepartId;
QString CurrentPosition;
int CurrentUserLevel = 3;
QString ScopeWhereDepart;
QString ScopeWhereSalesman;
QString ScopeWhereDepartId;
std::array<bool, 30> PersonRights{};
QDate PeriodStart;
QDate PeriodEnd;
} // namespace kv
