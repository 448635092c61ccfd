/*
 * Decides, from the facts and rights its callers pass in, what may be done with a factory order,
 * and works out the small numbers of its lines' plans and assortments. The checks return a refusal
 * text, or nullopt when the step may go ahead, and defer to the shared `forms` guards once the
 * order's own rules have passed. Only the side-row update touches the database; the rest keeps no
 * state, so it can be called in any order.
 */
#include "contracts/order/orderlogic.h"

#include "data/engine/db.h"
#include "data/levels.h"
#include "data/rules/numeric.h"

#include <QRegularExpression>

namespace kv::contracts {

using forms::GuardContext;
using forms::RecordFacts;

// ---- the order ------------------------------------------------------------------------------

forms::ApprovalState orderState(const GuardContext &context, const RecordFacts &record, bool mayApprove)
{
    forms::ApprovalState s;
    const bool approved = forms::isApproved(record);
    // Approval counts through the first operand of `readOnly` alone; the copy with its switch off
    // leaves the second to answer for the other grounds of refusal.
    GuardContext rightsOnly = context;
    rightsOnly.approvalSwitch = false;
    s.readOnly = (approved && context.approvalSwitch) || forms::changeRefusal(rightsOnly, record).has_value();
    // Does not depend on the switch: with the switch off an unapproved order still yields true
    // here, and `visible` is what hides the button.
    s.approveEnabled = !approved && mayApprove;
    s.withdrawEnabled = approved && context.approvalSwitch && mayApprove;
    s.visible = context.approvalSwitch;
    return s;
}

QString orderCaption(bool readOnly) { return readOnly ? QStringLiteral("订单(只读)") : QStringLiteral("订单"); }

namespace {
const QString kSwitchOff = QStringLiteral("请先开启审批功能");
const QString kTitle = QStringLiteral("订单");
} // namespace

std::optional<QString> orderApproveRefusal(bool switchOn, bool mayApprove, const RecordFacts &record, int viewScope,
                                           const QString &currentUser)
{
    if (!switchOn)
        return kSwitchOff;
    // A blank user name never matches, so an order without a salesman is not taken for the user's
    // own.
    if (viewScope == ScopeDepart && !currentUser.trimmed().isEmpty() && currentUser.trimmed() == record.salesman.trimmed())
        return QStringLiteral("请总经理审批.");
    return forms::approveRefusal(kTitle, switchOn, mayApprove, record);
}

std::optional<QString> orderWithdrawRefusal(bool switchOn, bool mayApprove, const RecordFacts &record, const QString &approver,
                                            const QString &currentUser)
{
    if (!switchOn)
        return kSwitchOff;
    return forms::withdrawRefusal(kTitle, switchOn, mayApprove, record, approver, currentUser);
}

std::optional<QString> orderCommandRefusal(OrderCommand command, const GuardContext &context, const RecordFacts &record)
{
    // Stays empty for commands outside the switch, which therefore skip the export-right test and
    // go straight to the kind's rule.
    QString right;
    switch (command) {
    case OrderCommand::Print: right = QStringLiteral("您没有打印的权限。"); break;
    case OrderCommand::Email: right = QStringLiteral("您没有发送邮件的权限."); break;
    case OrderCommand::Word: right = QStringLiteral("您没有导出资料的权限."); break;
    case OrderCommand::TemplateDesign: right = QStringLiteral("您没有修改模版的权限。"); break;
    default: break;
    }
    if (!right.isEmpty() && !context.rights.exportRight)
        return right;
    const lists::DocumentKind &k = factoryOrderSpec();
    const auto rule = k.ruleOf(int(command));
    if (!rule)
        return std::nullopt;
    // The own-records case is recognised by comparing texts, so the rewording for deletion works
    // only while the guard returns `notOwn` unaltered.
    auto refusal = forms::commandRefusal(context, record, *rule, k.texts);
    if (refusal && command == OrderCommand::DeleteOrder && *refusal == k.texts.notOwn)
        return QStringLiteral("您没有修改本单数据的权限。");
    return refusal;
}

// ---- side rows of the lines ------------------------------------------------------------------

bool alignSideRowsWithLines(const Db &db, const QString &number, DbError *err)
{
    // One statement per table over the order's lines; a row whose item number is its line's
    // is left alone.
    const QVariantMap p{{QStringLiteral("c"), number}};
    // `lineColumn` names the column that holds the line's id, which differs by table; `extra`
    // narrows the rows further.
    auto align = [&](const char *table, const char *lineColumn, const char *extra) {
        const QString t = QString::fromLatin1(table), l = QString::fromLatin1(lineColumn);
        const QString own = QStringLiteral("(select c.gsitem from cdetails c where c.id=%1.%2)").arg(t, l);
        // The null test is needed because in SQL `null <> x` is not true, so a side row without an
        // item number would otherwise be passed over.
        const QString sql = QStringLiteral("update %1 set gsitem=%2 where %3 in (select id from cdetails where cntr_id=:c)%4"
                                           " and (gsitem is null or gsitem<>%2)")
                                .arg(t, own, l, QString::fromUtf8(extra));
        return db.exec(sql, p, err).has_value();
    };
    // Stops at the first table that fails; updates already made stay in the caller's transaction,
    // which has to be rolled back.
    return align("orderdetails", "id", "") && align("astplan", "line_id", "") && align("size1", "line_id", "")
        && align("assort", "id", " and category='订单'");
}

// 2.5 gives 2 and 3.5 gives 4.
int planQuantity(double lineQuantity) { return int(num::roundEven(num::Real(lineQuantity))); }

// ---- assortments --------------------------------------------------------------------------------

CartonCount cartonCount(const QString &text)
{
    static const QRegularExpression range(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
    const QRegularExpressionMatch m = range.match(text);
    const QString shown = text.trimmed();
    if (!m.hasMatch())
        return {std::nullopt, QStringLiteral("箱号“%1”不正确：请输入一个箱号，或用“-”连接的起止箱号（如 1-20）。").arg(shown)};
    bool okFirst = false, okLast = false;
    const qlonglong first = m.captured(1).toLongLong(&okFirst);
    const qlonglong last = m.captured(2).isEmpty() ? first : m.captured(2).toLongLong(&okLast);
    // An end number too long to convert comes back as 0. Failing it here makes
    // "1-99999999999999999999" report a number that is too large, not an end before its start.
    if (!m.captured(2).isEmpty() && !okLast)
        okFirst = false;
    if (!okFirst || first > 32767 || last > 32767)
        return {std::nullopt, QStringLiteral("箱号“%1”不正确：箱号太大。").arg(shown)};
    if (last < first)
        return {std::nullopt, QStringLiteral("箱号“%1”不正确：结束箱号小于起始箱号。").arg(shown)};
    // Both ends count: "1-20" gives 20, "7" gives 1. The limit above keeps the result within
    // `int`.
    return {int(last - first + 1), {}};
}

std::optional<int> assortFactor(AssortColumn left, int ownCartons, std::optional<int> remembered)
{
    if (left != AssortColumn::Cartons && left != AssortColumn::Colour && left != AssortColumn::Size)
        return std::nullopt;
    // Zero means no count, here and for the remembered one: own 0 with 12 remembered gives 12, and
    // 0 with 0 leaves the factor alone.
    if (ownCartons != 0)
        return ownCartons;
    if (remembered && *remembered != 0)
        return remembered;
    return std::nullopt;
}

} // namespace kv::contracts
