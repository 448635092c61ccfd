#pragma once
// Receipts and payments (module code 14): rows of `sfmx`, entered in the register
// TfrmPayment without a number.
#include "lists/documentkind.h"

namespace kv::shipping {

// The commands of the register, by id.
enum class PaymentCommand {
    Save,
    AddRow,      // "新增"
    DeleteRow,   // "删除"
    Unlock,      // "解除锁定"
    KindChange,  // leaving the kind box, or the kind button
    PickInvoice, // the invoice field's button
    PickParty,   // the button beside "相关单位"
};

const lists::DocumentKind &paymentKind();

} // namespace kv::shipping
