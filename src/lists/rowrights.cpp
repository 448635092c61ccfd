/*
 * Checks the modify flag and then the modify scope, measured against the current department and
 * user; a failure of either one gives the same refusal text.
 */
#include "lists/rowrights.h"

#include "forms/changeguard.h"

namespace kv::lists {

QString noEditRightText() { return QStringLiteral("你没有编辑的权限，请与管理员联系。"); }

std::optional<QString> rowEditRefusal(const ItemRights &rights, const QString &depart, const QString &salesman)
{
    const forms::GuardContext g = forms::GuardContext::current(rights);
    if (rights.modify && forms::withinModifyScope(rights.modifyScope, {QString(), depart, salesman}, g.currentDepart, g.currentUser))
        return std::nullopt;
    return noEditRightText();
}

} // namespace kv::lists
