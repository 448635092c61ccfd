#pragma once
// What the factory order and its lines' production side decide without windows: the order's
// read-only and approval state, the checks of its commands, the side rows that follow their
// line, and the assortment rules (carton numbers, the quantity factor).
//
//   const forms::ApprovalState s = orderState(context, RecordFacts::of(order), mayApprove);
//   if (auto r = orderApproveRefusal(switchOn, mayApprove, facts, rights.viewScope, user)) → show *r
#include "contracts/order/kind.h"
#include "forms/changeguard.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace kv {
class Db;
struct DbError;
}

namespace kv::contracts {

// ---- the order ------------------------------------------------------------------------------

// CheckSP: read-only when approved while the approval switch is on (with the switch off an
// approved order stays open to changes), without the modify right or outside the modify
// scope; approve enabled on an order not approved, withdraw on an approved one while the
// switch is on, both only for a person with the approval flag; the buttons show with the switch.
forms::ApprovalState orderState(const forms::GuardContext &context, const forms::RecordFacts &record, bool mayApprove);
// The window caption: "订单", or "订单(只读)".
QString orderCaption(bool readOnly);
// Why approving may not run: the switch ("请先开启审批功能"), the general manager's rule (a
// person who sees only his department may not approve his own order: "请总经理审批."), then
// the approval flag and the state.
std::optional<QString> orderApproveRefusal(bool switchOn, bool mayApprove, const forms::RecordFacts &record,
                                           int viewScope, const QString &currentUser);
// Why withdrawing may not run: the switch, the flag, the state, then the approver himself only.
std::optional<QString> orderWithdrawRefusal(bool switchOn, bool mayApprove, const forms::RecordFacts &record,
                                            const QString &approver, const QString &currentUser);
// The check of a command: the kind's rule; the output commands check their right first
// ("您没有打印的权限。", "您没有发送邮件的权限.", "您没有导出资料的权限.", "您没有修改模版的权限。");
// deleting the order words the own-records refusal "您没有修改本单数据的权限。".
std::optional<QString> orderCommandRefusal(OrderCommand command, const forms::GuardContext &context,
                                           const forms::RecordFacts &record);

// ---- side rows of the lines ------------------------------------------------------------------

// The side rows of an order's lines take their line's item number (a line whose item changed
// takes its requirements, plans, sizes and order assortments along), inside the caller's
// transaction.
bool alignSideRowsWithLines(const Db &db, const QString &number, DbError *err);
// The plan made with a line's requirements: "ASSORTMENT A", its quantity the line's quantity
// as a whole number (half to even).
inline const QString kFirstPlanName = QStringLiteral("ASSORTMENT A");
int planQuantity(double lineQuantity);

// ---- assortments --------------------------------------------------------------------------------

// The carton count of a carton-number text: "a-b" gives b − a + 1, "n" gives 1; blanks around
// the numbers are ignored. A text that is no such range, or a range whose end is before its
// start, has no count: `error` says why and names the text.
struct CartonCount {
    std::optional<int> count;
    QString error;
};
CartonCount cartonCount(const QString &text);

// The grid columns of the assortment window, by what leaving them does.
enum class AssortColumn { Other, CartonNumber, Cartons, Colour, Size };
// The factor (`xishu`) a row takes when the user leaves a column: for the carton count, the
// colour and every size column, the row's own carton count when it has one, else the count
// remembered for its shipping document; nullopt: the factor stays as it is. An order's
// assortment has no remembered count.
std::optional<int> assortFactor(AssortColumn left, int ownCartons, std::optional<int> remembered);

} // namespace kv::contracts
