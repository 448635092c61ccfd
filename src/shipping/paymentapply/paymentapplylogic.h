#pragma once
// The rules of a payment application that are not the change guard's: which commands its
// window offers in a state (CheckSP), review and its undo, the print refusal and the delete
// of one application. No windows.
#include "data/engine/db.h"
#include "forms/changeguard.h"

#include <QString>
#include <optional>

namespace kv::shipping {

struct PaymentApplyState {
    forms::ApprovalState approval;  // read-only, approve, withdraw, the approval buttons shown
    bool deleteEnabled = false;     // "删除"
    bool reviewShown = false;       // the review button: editable and not reviewed
    bool undoReviewShown = false;   // the undo-review button: editable and reviewed
};
// CheckSP: an approved application reads only and can only be withdrawn; an open one is
// editable within the modify right and scope, where its review buttons show (review while
// `shr` is empty, undo while not); without the modify right it reads only and "删除" stays
// enabled (it refuses when pressed).
PaymentApplyState paymentApplyState(const forms::GuardContext &context, const forms::RecordFacts &record,
                                    const QString &reviewer, bool mayApprove);

// Why the review cannot be undone: an approved application ("该用款单已经审批过，不能撤消审核..."),
// another person than the reviewer ("请原审核人撤消审核..."; names without their blanks).
std::optional<QString> undoReviewRefusal(const forms::RecordFacts &record, const QString &reviewer, const QString &currentUser);

// Why "打印" refuses: no export right ("您没有打印的权限。"), an application not approved
// while the switch is on ("该用款单未审批过，请先审批后再打印。").
std::optional<QString> paymentApplyPrintRefusal(bool exportRight, bool approvalSwitch, const forms::RecordFacts &record);

// Deletes the application `number` (letter case ignored).
bool deletePaymentApply(const Db &db, const QString &number, DbError *err);

} // namespace kv::shipping
