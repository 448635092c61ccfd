/*
 * Builds bound where clauses by collecting condition texts and their values apart, joining the
 * texts only when a result is asked for. pageFilter() passes scope, period and page conditions
 * through one WhereBuilder, so the leading where is written once whichever parts apply.
 */
#include "lists/listfilter.h"

namespace kv::lists {

WhereBuilder &WhereBuilder::add(const QString &condition, const QVariantMap &params)
{
    const QString c = condition.trimmed();
    if (!c.isEmpty())
        conditions_ << c;
    // Values are kept even when the condition is blank; a name given twice keeps the later value.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        params_.insert(it.key(), it.value());
    return *this;
}

WhereBuilder &WhereBuilder::add(const BoundQuery &fragment)
{
    QString c = fragment.sql.trimmed();
    for (const QLatin1String lead : {QLatin1String("where "), QLatin1String("and ")})
        if (c.startsWith(lead, Qt::CaseInsensitive)) {
            // Only one lead word is cut, since joining adds its own: " and a=1" becomes "a=1".
            c = c.mid(lead.size()).trimmed();
            break;
        }
    return add(c, fragment.params);
}

BoundQuery WhereBuilder::result() const
{
    if (conditions_.isEmpty())
        return {};
    return {QStringLiteral(" where ") + conditions_.join(QStringLiteral(" and ")), params_};
}

BoundQuery WhereBuilder::andResult() const
{
    if (conditions_.isEmpty())
        return {};
    return {QStringLiteral(" and ") + conditions_.join(QStringLiteral(" and ")), params_};
}

BoundQuery pageFilter(const PageFilterInput &in)
{
    WhereBuilder w;
    if (in.viewScope)
        w.add(viewScopeFilter(in.scopeLevel, in.column));
    if (in.periodOn && !in.dateColumn.isEmpty())
        w.add(QStringLiteral("%1>=:d1 and %1<=:d2").arg(in.dateColumn),
              {{QStringLiteral("d1"), in.periodStart}, {QStringLiteral("d2"), in.periodEnd}});
    for (const QString &c : in.conditions)
        w.add(c);
    // The blank condition adds values only; if no condition was collected, result() drops them.
    w.add(QString(), in.conditionParams);
    return w.result();
}

} // namespace kv::lists
