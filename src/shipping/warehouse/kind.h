#pragma once
// Warehouse slips (16): rows of `warehouse` with their lines in `whdetails`, edited in
// TfrmWarehouse and printed through the hub's PrintWareHouse.
#include "lists/documentkind.h"

namespace kv::shipping {

// The commands of the slip editor, by id.
enum class WarehouseCommand {
    Delete,       // "删除当前仓单资料"
    Copy,         // "转抄"
    Print,        // "打印"
    Design,       // "修改模版"
    AddLine,      // "增加一行"
    DeleteLine,   // "删除一行"
    Save,         // "保存"
    Close,        // "退出"
    PickContract, // the button of "购货合同"
    PickInvoice,  // the button of "外销发票"
};

// The print layouts of a slip: the radio buttons "进仓通知" and "进出仓单".
enum class WarehouseLayout { Notice = 1, Slip = 2 };

const lists::DocumentKind &warehouseSlipSpec();

} // namespace kv::shipping
