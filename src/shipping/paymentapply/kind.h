#pragma once
// Payment applications (81): rows of `paymentapply`, edited in TfrmPaymentApply, approved by
// the `fksp` flag while the switch `yuqi.fksp` is on, reviewed by the person who holds the
// modify right, printed through the hub's PrintPaymentApply.
#include "lists/documentkind.h"

namespace kv::shipping {

// The commands of the application editor, by id.
enum class PaymentApplyCommand {
    Print,      // "打印"
    Design,     // "修改模版"
    Preview,    // "预览"
    Delete,     // "删除"
    Approve,    // "审批"
    Withdraw,   // "撤消审批"
    Review,     // "审核"
    UndoReview, // "撤消审核"
    PickPayee,  // the button of "收款单位"
    Save,
    Close,      // "退出"
};

const lists::DocumentKind &paymentApplicationSpec();

} // namespace kv::shipping
