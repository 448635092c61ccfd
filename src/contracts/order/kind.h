#pragma once
// Factory orders (module code 10): rows of `contract` of the type "我的订单", with their lines
// in `cdetails` and each line's production side (requirements, plans, sizes, assortments).
#include "lists/documentkind.h"

namespace kv::contracts {

// The commands of the order editor; the kind's commandRules hold the check of each.
enum class OrderCommand {
    Save,
    Close,
    CopyOrder,          // "转抄订单"
    AddLine,
    DeleteLine,
    DeleteOrder,
    ImportFromCatalogue, // the item column's button: the commodity search and picker
    Requirements,       // "制作要求"
    Approve,
    Withdraw,
    Print,              // "打印当前订单"
    TemplateDesign,     // "修改报表模版"
    Email,
    Word,
};

// The kind, complete with its command rules and page.
const lists::DocumentKind &factoryOrderSpec();

} // namespace kv::contracts
