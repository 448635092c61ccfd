/*
 * Turns two stored texts, a person's position and a permit row's scope, into small numbers by
 * exact comparison after trimming. The install functions register the same mappings as calculation
 * rules, so a row's permit field follows its zhiwu or scope.
 */
#include "data/levels.h"

#include "data/engine/dataset.h"

namespace kv {

int personLevel(const QString &position)
{
    const QString p = position.trimmed();
    if (p == QStringLiteral("系统管理员"))
        return LevelAdministrator;
    if (p == QStringLiteral("总经理"))
        return LevelGeneralManager;
    if (p == QStringLiteral("部门经理"))
        return LevelDepartManager;
    return LevelLeast; // "业务员", "财务", "采购员", "跟单员", empty, anything else
}

int scopeLevel(const QVariant &scope)
{
    if (scope.isNull() || !scope.isValid())
        return ScopeMissing;
    const QString s = scope.toString().trimmed();
    if (s.isEmpty())
        return ScopeMissing;
    if (s == QStringLiteral("全部"))
        return ScopeAll;
    if (s == QStringLiteral("本部门"))
        return ScopeDepart;
    if (s == QStringLiteral("本人"))
        return ScopeOwn;
    // An unknown text gives 0 while an empty one gave 9 above, so callers can tell the two apart;
    // a higher number doesn't mean wider access.
    return ScopeOther;
}

void installPersonLevel(Dataset &persons)
{
    persons.setCalcRule([](Dataset &d) {
        d.setCalc(QStringLiteral("permit"), personLevel(d.str(QStringLiteral("zhiwu"))));
    });
}

void installScopeLevel(Dataset &permits)
{
    permits.setCalcRule([](Dataset &d) {
        d.setCalc(QStringLiteral("permit"), scopeLevel(d.value(QStringLiteral("scope"))));
    });
}

} // namespace kv
