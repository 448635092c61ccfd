#pragma once
// The two levels that the calculated field `permit` shows: the person level of a position
// (person rows) and the scope level of a right (permit rows). The login, the rights check and
// the person and permit datasets all take them from here.
#include <QString>
#include <QVariant>

namespace kv {

class Dataset;

// Person levels. Positions without a level of their own ("财务", "采购员", "跟单员", an empty
// or any other text) get the least-privileged level, never the administrator's.
enum PersonLevel {
    LevelAdministrator = 0,  // "系统管理员"
    LevelGeneralManager = 1, // "总经理"
    LevelDepartManager = 2,  // "部门经理"
    LevelSalesman = 3,       // "业务员"
    LevelLeast = LevelSalesman,
};
// The level of a position (exact text; blanks around it, as padded columns return it, ignored).
int personLevel(const QString &position);

// View scope levels of a permit row's `scope`.
enum ScopeLevel {
    ScopeOther = 0,   // a text that is none of the three: shows no records
    ScopeAll = 1,     // "全部"
    ScopeDepart = 2,  // "本部门": the person's department
    ScopeOwn = 3,     // "本人": the person's own records
    ScopeMissing = 9, // empty: the item is refused
};
// Level of a scope text (blanks around the text are ignored).
int scopeLevel(const QVariant &scope);

// Calculated field `permit` of a person dataset: the level of its `zhiwu`.
void installPersonLevel(Dataset &persons);
// Calculated field `permit` of a permit dataset: the level of its `scope`.
void installScopeLevel(Dataset &permits);

} // namespace kv
