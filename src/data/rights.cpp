/*
 * Answers what the signed-in person may do, from the tables `permit` and `reference`, and turns
 * the scopes found there into SQL conditions with bound values. permitFor starts from a refusal
 * and opens it step by step, building its list filter with viewScopeFilter. CheckRefrence returns
 * a scope text that referenceFilter turns into a condition. All of them take the person,
 * department or user name from session(), so they need a completed sign-in.
 */
#include "data/rights.h"

#include "data/databusiness.h"
#include "data/engine/db.h"
#include "data/logincontext.h"

#include <QSqlQuery>

namespace kv {


QString permitRefusedText()
{
    return QStringLiteral("您没有进入该模块的权限,请与系统管理员联系。");
}

BoundQuery viewScopeFilter(int level, const QString &column)
{
    switch (level) {
    case ScopeAll:
        return {};
    case ScopeDepart:
        return {QStringLiteral(" where %1depart=:scope_depart").arg(column), {{QStringLiteral("scope_depart"), session().CurrentDepart}}};
    case ScopeOwn:
        return {QStringLiteral(" where %1salesman=:scope_salesman").arg(column), {{QStringLiteral("scope_salesman"), session().CurrentUserName}}};
    default:
        // Still a valid condition, so an unknown level yields an empty list instead of an
        // unfiltered one.
        return {QStringLiteral(" where 1=0"), {}};
    }
}

ItemRights permitFor(const Db &db, const QString &item, DbError *err)
{
    ItemRights r;
    r.item = item;
    if (session().CurrentPersonId.isEmpty())
        return r;
    // If a person has several rows for an item, the one with the lowest id decides.
    auto q = db.exec(QStringLiteral("select enter, modify, export, price, new, scope, scope1 from permit"
                                    " where item=:item and person_id=:person_id order by id"),
                     {{QStringLiteral("item"), item}, {QStringLiteral("person_id"), session().CurrentPersonId}}, err);
    if (!q || !q->next())
        return r; // no row (or no answer): refused
    r.found = true;
    r.enter = q->value(0).toBool();
    // With `enter` off the row's other flags stay unread: `found` is true, but every right and the
    // filter remain at refusal.
    if (!r.enter)
        return r;
    r.modify = q->value(1).toBool();
    r.exportRight = q->value(2).toBool();
    r.price = q->value(3).toBool();
    r.newRight = q->value(4).toBool();
    r.reportAPrice = r.price && hasRight(Right::showjhamt) ? QStringLiteral("1") : QStringLiteral("0");
    r.modifyScope = q->value(6).toString().trimmed();
    r.viewScope = scopeLevel(q->value(5));
    r.scopeFilter = viewScopeFilter(r.viewScope);
    // A row with `enter` on but an unknown scope is not granted, and its filter matches no row.
    r.granted = r.viewScope == ScopeAll || r.viewScope == ScopeDepart || r.viewScope == ScopeOwn;
    return r;
}

QString CheckRefrence(const Db &db, const QString &item, const QString &category, const QString &fallback)
{
    if (session().CurrentPersonId.isEmpty())
        return fallback;
    // Passes no error object, so a failed read looks like a missing row. A row with an empty scope
    // returns the empty text, not `fallback`.
    auto q = db.exec(QStringLiteral("select scope from reference where item=:item and category=:category"
                                    " and person_id=:person_id order by id"),
                     {{QStringLiteral("item"), item}, {QStringLiteral("category"), category},
                      {QStringLiteral("person_id"), session().CurrentPersonId}});
    if (!q || !q->next())
        return fallback;
    return q->value(0).toString().trimmed();
}

QString CheckRefrence(const QString &item, const QString &category, const QString &fallback)
{
    if (!dtmdlBusiness)
        return fallback;
    return CheckRefrence(dtmdlBusiness->ADOConnection1, item, category, fallback);
}

BoundQuery referenceFilter(const QString &scope, const QString &column)
{
    const QString s = scope.trimmed();
    if (s == QStringLiteral("全部"))
        return {};
    // Begins with "and", unlike viewScopeFilter, so the statement it is appended to must already
    // have a WHERE clause.
    if (s == QStringLiteral("本部门"))
        return {QStringLiteral(" and %1depart=:scope_depart").arg(column), {{QStringLiteral("scope_depart"), session().CurrentDepart}}};
    return {QStringLiteral(" and %1salesman=:scope_salesman").arg(column), {{QStringLiteral("scope_salesman"), session().CurrentUserName}}};
}

} // namespace kv
