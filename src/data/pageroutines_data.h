#pragma once
// Shared routines of the list pages and editors that work on the database alone:
//
// - MakeGH: the payable-goods query — what is owed to each supplier for the goods shipped on
//   each invoice — as one closed select, optionally narrowed to one supplier or invoice
//   before anything is grouped; PayableGoodsRows adds the payments booked against each row.
// - DoDelayReturn, DoDelayZedidu: the two overdue passes over the verification forms.
// - SetYpCfm: a confirmation of a purchase-contract line (产前样, 规格, 封样).
//
// The price history (CalculateAvgPrice) is in data/pricehistory.h; the attachment viewer
// (ShowAttch) in lists/pageroutines.h.
#include "data/engine/boundquery.h"
#include "data/engine/progresssink.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kv {

class Dataset;
class Db;
struct DbError;

// A query with its bound values.
// ---- payable goods --------------------------------------------------------------------------

// Narrows the payable goods before they are grouped; an empty value does not narrow.
struct PayableGoodsFilter {
    QString supplierId; // the supplier of the purchase contracts (compared ignoring case)
    QString invoiceId;  // the shipping document
};

// The factor of a price unit: "一" 1, "十" 10, "百" 100, "千" 1000, "万" 10000, "十万" 100000,
// "百万" 1000000; any other text 1.
double priceUnitFactor(const QString &punit);

// The payable goods: every shipping line (document + details) matched with the purchase-
// contract line it came from — the same line number (details.xvhao = cdetails.xvhao), export
// contract (details.order_id = contract.wxht), purchase contract (details.ps_id), item
// (gsitem) and supplier (details.supplier_id = contract.cust_id) — one row per invoice,
// supplier (cust_id) and purchase contract (ps_id). A shipping line whose quantity is empty
// or 0 counts with its customs quantity 报关数量. Per row: the sums quantity, 合同数量 and
// amt (purchase price × quantity), the average unitprice, the greatest of the other columns
// (kh_id the customer, shipment, salesman, depart, etd, kprq, tzkprq, curency, 中文单位,
// gsitem, description, order_id, unit, supplier_id, cntr_id, fkqx, wxht, id, punit, gsitem1,
// 扣款, taxinvoice), and amount: the sum of each line's purchase price × quantity divided by
// the factor of that line's own price unit.
BoundQuery MakeGH(const PayableGoodsFilter &filter = {});

// The payable rows of the goods-payable page and the supplier editor: MakeGH grouped per
// invoice, supplier and purchase contract (invoice_id, cust_id, amount, 购货合同, key_id =
// invoice and contract numbers joined, curency, etd, salesman, depart, kprq, tzkprq, wxht,
// fkqx, shipment, 扣款, taxinvoice) with the payments booked in sfmx against the same
// supplier, invoice and contract: amount1 (their sum, empty when none) and their latest remark.
BoundQuery PayableGoodsRows(const PayableGoodsFilter &filter = {});

// ---- overdue passes over the verification forms (hxdb) ---------------------------------------

// What a pass did.
struct OverduePass {
    int changed = 0;     // forms that took the new state and days
    bool cancelled = false;
};

// Forms taken by a salesman (zt "领用", or already "迟交") whose date taken `ywldrq` lies more
// than the settings' allowance `yuqi.jdyq` days before `today`: zt "迟交", yqts = the days
// since `ywldrq` − the allowance. Forms within the allowance keep their state and days; a form
// without `ywldrq` is left alone. One transaction; the progress window (when given) shows
// meanwhile, and cancelling it changes nothing. False (with `err`) when it failed or was
// cancelled.
bool DoDelayReturn(const Db &db, const QDate &today, OverduePass *result = nullptr, DbError *err = nullptr,
                   ProgressSink *progress = nullptr);

// Forms handed in (zt "交单", or already "逾期") whose expected collection date `yjshrq` lies
// before `today`: zt "逾期", yqts = the days since `yjshrq`. A form due today keeps its state;
// one without `yjshrq` is left alone. As DoDelayReturn otherwise.
bool DoDelayZedidu(const Db &db, const QDate &today, OverduePass *result = nullptr, DbError *err = nullptr,
                   ProgressSink *progress = nullptr);

// The pass that a verification page offers before it loads: "逾期交单处理" asks
// "是否计算迟交天数？" and runs DoDelayReturn, "逾期核销处理" asks "是否计算逾期天数？" and runs
// DoDelayZedidu; any other caption has none.
struct OverduePage {
    QString question;
    bool (*pass)(const Db &, const QDate &, OverduePass *, DbError *, ProgressSink *) = nullptr;
};
std::optional<OverduePage> overduePassBefore(const QString &caption);

// ---- confirmations of purchase-contract lines ---------------------------------------------

// Whether a column takes confirmations: "ypcfm" (产前样), "ypggcfm" (规格), "fycfm" (封样).
bool isConfirmationColumn(const QString &column);

// Writes `text` (bound) into a confirmation column of the purchase-contract line `lineId`.
// Any other column is refused with a message and nothing is written.
bool SetYpCfm(const Db &db, qint64 lineId, const QString &column, const QString &text, DbError *err = nullptr);

// The page command: the line that is current in the goods list (its `id`), then the list is
// read again and returns to that line.
bool SetYpCfm(Dataset &purchaseList, const QString &column, const QString &text, DbError *err = nullptr);

} // namespace kv
