#include "forms/changeguard.h"

#include "data/dataset.h"
#include "data/globals.h"

namespace kv::forms {

RecordFacts RecordFacts::of(const Dataset &ds, const QString &ztField, const QString &departField,
                            const QString &salesmanField)
{
    auto text = [&ds](const QString &f) { return ds.hasField(f) ? ds.str(f) : QString(); };
    return {text(ztField), text(departField), text(salesmanField)};
}

GuardContext GuardContext::current(const ItemRights &rights, bool approvalSwitch)
{
    return {rights, CurrentDepart, CurrentUserName, approvalSwitch};
}

bool withinModifyScope(const QString &modifyScope, const RecordFacts &record,
                       const QString &currentDepart, const QString &currentUser)
{
    const QString scope = modifyScope.trimmed();
    if (scope == QStringLiteral("全部"))
        return true;
    if (scope == QStringLiteral("本部门"))
        return !currentDepart.trimmed().isEmpty() && record.depart.trimmed() == currentDepart.trimmed();
    if (scope == QStringLiteral("本人"))
        return !currentUser.trimmed().isEmpty() && record.salesman.trimmed() == currentUser.trimmed();
    return false;
}

std::optional<QString> changeRefusal(const GuardContext &context, const RecordFacts &record,
                                     GuardAction action, const GuardTexts &texts)
{
    if (context.approvalSwitch && record.zt.trimmed() == kApproved)
        return action == GuardAction::Delete ? texts.approvedDelete : texts.approvedModify;
    if (!context.rights.granted || !context.rights.modify)
        return texts.noRight;
    if (withinModifyScope(context.rights.modifyScope, record, context.currentDepart, context.currentUser))
        return std::nullopt;
    const QString scope = context.rights.modifyScope.trimmed();
    if (scope == QStringLiteral("本人"))
        return texts.notOwn;
    return texts.otherDepart;
}

bool recordReadOnly(const GuardContext &context, const RecordFacts &record)
{
    if (record.zt.trimmed() == kApproved)
        return true;
    GuardContext noSwitch = context;
    noSwitch.approvalSwitch = false;
    return changeRefusal(noSwitch, record).has_value();
}

} // namespace kv::forms
