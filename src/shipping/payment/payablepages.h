#pragma once
// Edit on the payable and receivable pages of the page area: the goods payable (500) registers
// a goods payment of the payable row in the goods-payment dialog, the FX receivable (501) a
// receipt of the receivable row, the freight and insurance payable (502) opens the invoice's
// fee list. The page's modify right and modify scope decide against the row's department
// and salesman; the rows are the window's own, written in one transaction by "确定"; the page
// is read again on its row afterwards.
#include "data/engine/db.h"
#include "data/rights.h"

#include <QString>
#include <optional>

namespace kv {
class Dataset;
namespace rules { struct RuleContext; }
}
namespace kv::lists { struct RecordRequest; }

namespace kv::shipping {

// "你没有编辑的权限，请与管理员联系。" without the modify right or outside the modify scope.
std::optional<QString> payableEditRefusal(const ItemRights &rights, const QString &depart, const QString &salesman);

// The new goods payment of a payable row (page 500) and the new receipt of a receivable
// row (page 501), appended to `rows` and posted.
void appendGoodsPayment(Dataset &rows, const Dataset &payable, const rules::RuleContext &ctx);
void appendReceipt(Dataset &rows, const Dataset &receivable);

// "清除扣款": the deduction of a purchase contract (contract.扣款) and of its payment rows
// (sfmx.koukuan) set to 0 in one transaction; an empty contract number changes nothing.
bool clearDeduction(const Db &db, const QString &purchaseContract, DbError *err = nullptr);

// Registers the Edit commands of pages 500, 501 and 502, the goods-payable grid's menu
// ("编辑开票日期", "清除扣款", "输入扣款") and "收付款登记" of the business summary (99).
void installPayablePages();

} // namespace kv::shipping
