/*
 * Decides from plain values whether a command may change, approve or withdraw a record. An empty
 * optional lets the command go on; a set one holds the text to show. commandRefusal() does the
 * central work: changeRefusal() feeds it a ready-made rule, recordReadOnly() asks changeRefusal(),
 * and approvalState() builds on that. The login session is read in GuardContext::current() alone;
 * the other functions depend on their arguments.
 */
#include "forms/changeguard.h"

#include "data/engine/dataset.h"
#include "data/session.h"

namespace kv::forms {

RecordFacts RecordFacts::of(const Dataset &ds, const QString &ztField, const QString &departField,
                            const QString &salesmanField)
{
    // A missing zt field reads as not approved, and a missing department or salesman matches
    // nobody in the scope check.
    auto text = [&ds](const QString &f) { return ds.hasField(f) ? ds.str(f) : QString(); };
    return {text(ztField), text(departField), text(salesmanField)};
}

GuardContext GuardContext::current(const ItemRights &rights, bool approvalSwitch)
{
    return {rights, session().CurrentDepart, session().CurrentUserName, approvalSwitch};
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
    // An empty scope ends here as well and refuses.
    return false;
}

bool isApproved(const RecordFacts &record)
{
    return record.zt.trimmed() == kApproved;
}

std::optional<QString> commandRefusal(const GuardContext &context, const RecordFacts &record,
                                      const CommandRule &rule, const GuardTexts &texts)
{
    // The approval check comes before the rights, so a person without rights still sees the
    // approval message on a locked record. A rule with an empty message refuses all the same,
    // since the optional is set; callers have to test the optional, not the text.
    switch (rule.approval) {
    case ApprovalCheck::None:
        break;
    case ApprovalCheck::Switched:
        if (context.approvalSwitch && isApproved(record))
            return rule.approvalMessage;
        break;
    case ApprovalCheck::Always:
        if (isApproved(record))
            return rule.approvalMessage;
        break;
    case ApprovalCheck::Required:
        if (context.approvalSwitch && !isApproved(record))
            return rule.approvalMessage;
        break;
    }
    // Such a rule passes even when the item was not granted at all.
    if (rule.rights == RightsCheck::None)
        return std::nullopt;
    if (!context.rights.granted || !context.rights.modify)
        return texts.noRight;
    if (rule.rights == RightsCheck::Right
        || withinModifyScope(context.rights.modifyScope, record, context.currentDepart, context.currentUser))
        return std::nullopt;
    // Only a failed scope gets this far. "本人" has its own text; "本部门" and unknown scopes share the
    // other.
    const QString scope = context.rights.modifyScope.trimmed();
    if (scope == QStringLiteral("本人"))
        return texts.notOwn;
    return texts.otherDepart;
}

std::optional<QString> changeRefusal(const GuardContext &context, const RecordFacts &record,
                                     GuardAction action, const GuardTexts &texts)
{
    // The rights member keeps its default, Scope, so both the modify right and the scope are
    // checked after the approval lock.
    const CommandRule rule{ApprovalCheck::Switched,
                           action == GuardAction::Delete ? texts.approvedDelete : texts.approvedModify};
    return commandRefusal(context, record, rule, texts);
}

ApprovalState approvalState(const GuardContext &context, const RecordFacts &record, bool mayApprove)
{
    ApprovalState s;
    // readOnly does not feed the two flags below: an approved record is read-only, yet withdrawal
    // stays enabled for a person who may approve.
    s.readOnly = recordReadOnly(context, record);
    const bool approved = isApproved(record);
    s.approveEnabled = !approved && mayApprove;
    s.withdrawEnabled = approved && mayApprove;
    s.visible = context.approvalSwitch;
    return s;
}

std::optional<QString> withdrawRefusal(const QString &currentUser, const QString &approver)
{
    // A blank user name is refused even when the approver is blank too.
    if (!currentUser.trimmed().isEmpty() && currentUser.trimmed() == approver.trimmed())
        return std::nullopt;
    return QStringLiteral("请原审批人%1进行撤消操作。").arg(approver.trimmed());
}

// Stricter than changeRefusal() about approval: with the switch off and full rights, an approved
// record gets no refusal there but is read-only here.
bool recordReadOnly(const GuardContext &context, const RecordFacts &record)
{
    if (isApproved(record))
        return true;
    // Approval is settled above, so the copy with the switch off leaves the answer to rights and
    // scope alone.
    GuardContext noSwitch = context;
    noSwitch.approvalSwitch = false;
    return changeRefusal(noSwitch, record).has_value();
}

std::optional<QString> approveRefusal(const QString &title, bool switchOn, bool mayApprove, const RecordFacts &record)
{
    // The first failing check gives the text, so a switched-off function is reported before a
    // missing permission or the record's state.
    if (!switchOn)
        return QStringLiteral("%1审批功能没有启用，不能审批。").arg(title);
    if (!mayApprove)
        return QStringLiteral("您没有审批%1的权限。").arg(title);
    if (isApproved(record))
        return QStringLiteral("该%1已审批过。").arg(title);
    return std::nullopt;
}

std::optional<QString> withdrawRefusal(const QString &title, bool switchOn, bool mayApprove, const RecordFacts &record,
                                       const QString &approver, const QString &currentUser)
{
    if (!switchOn)
        return QStringLiteral("%1审批功能没有启用，不能撤消审批。").arg(title);
    if (!mayApprove)
        return QStringLiteral("您没有审批%1的权限。").arg(title);
    if (!isApproved(record))
        return QStringLiteral("该%1未审批过，不能撤消审批。").arg(title);
    // The two-argument overload takes the user first and the approver second, the reverse of this
    // one's order. Both are strings, so the compiler would not notice a swap.
    return withdrawRefusal(currentUser, approver);
}

QList<QPair<QString, QVariant>> approvalValues(const QString &approver, const QDate &today)
{
    // zt gets the same constant that isApproved() compares with, so the record reads as approved
    // once these values are set.
    return {{QStringLiteral("zt"), kApproved}, {QStringLiteral("spr"), approver}, {QStringLiteral("sprq"), today}};
}

QList<QPair<QString, QVariant>> withdrawalValues()
{
    // Null variants clear the approver and the date, and the new zt differs from kApproved, which
    // is all that isApproved() looks at.
    return {{QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("spr"), QVariant()}, {QStringLiteral("sprq"), QVariant()}};
}

} // namespace kv::forms
