/*
 * Decides from plain values what a payment application allows and why a command is refused, and
 * deletes one by number. The refusals return the text to show, or nothing when the command may go
 * on.
 */
#include "shipping/paymentapply/paymentapplylogic.h"

namespace kv::shipping {

PaymentApplyState paymentApplyState(const forms::GuardContext &context, const forms::RecordFacts &record,
                                    const QString &reviewer, bool mayApprove)
{
    PaymentApplyState s;
    s.approval = forms::approvalState(context, record, mayApprove);
    const bool approved = forms::isApproved(record);
    const bool modify = context.rights.modify;
    // Without the modify right "删除" stays enabled and says why when pressed.
    s.deleteEnabled = !approved && (!modify || !s.approval.readOnly);
    // For an editable row, reviewer "  " counts as none and shows review, while "Li" shows undo.
    const bool editable = !s.approval.readOnly;
    s.reviewShown = editable && reviewer.trimmed().isEmpty();
    s.undoReviewShown = editable && !reviewer.trimmed().isEmpty();
    return s;
}

std::optional<QString> undoReviewRefusal(const forms::RecordFacts &record, const QString &reviewer, const QString &currentUser)
{
    if (forms::isApproved(record))
        return QStringLiteral("该用款单已经审批过，不能撤消审核...");
    // Surrounding blanks are ignored but letter case counts: "Li " matches "Li", "li" does not.
    if (reviewer.trimmed() != currentUser.trimmed())
        return QStringLiteral("请原审核人撤消审核...");
    return std::nullopt;
}

std::optional<QString> paymentApplyPrintRefusal(bool exportRight, bool approvalSwitch, const forms::RecordFacts &record)
{
    if (!exportRight)
        return QStringLiteral("您没有打印的权限。");
    if (approvalSwitch && !forms::isApproved(record))
        return QStringLiteral("该用款单未审批过，请先审批后再打印。");
    return std::nullopt;
}

bool deletePaymentApply(const Db &db, const QString &number, DbError *err)
{
    // True means the statement ran; a number that matches no row also gives true.
    return db.exec(QStringLiteral("delete from paymentapply where upper(bianhao)=upper(:k)"), {{QStringLiteral("k"), number.trimmed()}}, err)
        .has_value();
}

} // namespace kv::shipping
