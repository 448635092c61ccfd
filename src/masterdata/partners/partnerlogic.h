#pragma once
// What the partner editors (customers, suppliers, service providers) decide without windows:
// the read-only state and the lock commands, the close checks, the history queries within the
// person's reference scope, deleting a partner with all its satellites, and the quick inquiry.
#include "data/pageroutines_data.h" // BoundQuery, MakeGH
#include "forms/changeguard.h"
#include "data/rights.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {
class Db;
struct DbError;
}

namespace kv::partners {

using forms::kLocked;
// How a partner editor stands; its caption is "客户管理" or "客户管理(只读)".
using forms::EditorState;

// The decision of every activation: no modify right, or a record outside the modify scope,
// or the view mode → read-only without lock commands; a locked record → read-only with unlock
// only; otherwise editable with lock only. `title` is the editable caption ("客户管理").
EditorState editorState(const forms::GuardContext &context, const forms::RecordFacts &record, bool locked,
                        bool viewMode, const QString &title);

// Unlocking is for the administrator and the general manager (levels 0 and 1) only.
bool mayUnlock(int userLevel);
QString unlockRefusedText(); // "您不能解除锁定，请与总经理联系"

// The close checks of the customer editor: one message per empty field among 性质 (`catrgory`),
// 分类 (`fenlei`) and 细分类 (`xifeng`), in that order.
QStringList customerCloseChecks(const QString &catrgory, const QString &fenlei, const QString &xifeng);

// ---- history within the reference scope --------------------------------------------------

// The quotation lines given to the customer (`a` = price, `b` = pricelst), narrowed by the
// reference scope of "报价记录" for "客户".
BoundQuery customerQuotationHistory(const QString &custId, const QString &scope);
// The contract lines of the customer with the purchase price of the purchase line that
// supplies each of them (same export contract, item and line number); a line supplied by
// several purchase lines is listed once.
BoundQuery customerContractHistory(const QString &custId, const QString &scope);
// The shipping documents of the customer with what has been received on each (0 when nothing).
BoundQuery customerShipmentHistory(const QString &custId, const QString &scope);

// The inquiry (and quotation) lines whose partner is the supplier, narrowed by the reference
// scope of "询价记录" for "供货商".
BoundQuery supplierInquiryHistory(const QString &custId, const QString &scope);
// The contract lines whose partner is the supplier (purchase contracts above all), narrowed
// by the reference scope of "成交记录" for "供货商".
BoundQuery supplierContractHistory(const QString &custId, const QString &scope);
// The goods payable to the supplier, one row per invoice and purchase contract with what has
// been paid (PayableGoodsRows narrowed to the supplier before grouping), narrowed by the
// reference scope of "购货记录" for "供货商" on the shipping documents' salesman and department.
BoundQuery supplierPayableGoods(const QString &custId, const QString &scope);

// The customers a service provider serves (custagent rows by shipagent_id) with each
// customer's short name and name.
BoundQuery servedCustomers(const QString &providerId);
// The short name and name of a partner by its number (empty when there is none).
struct PartnerNames {
    QString brief;
    QString customer;
};
PartnerNames partnerNames(const Db &db, const QString &custId);

// ---- deleting a partner ---------------------------------------------------------------------

enum class PartnerKind { Customer, Supplier, Provider };

// The word for a kind of partner in messages ("客户", "供货商", "服务商").
QString partnerWord(PartnerKind kind);

// The kinds of records that still name the partner, empty when none do; nullopt on a read
// error. A customer: "报价单", "合同", "出运单证", "收付款" naming it as their customer. A
// supplier: "询价单", "购货合同" (also export lines it supplies), "出运单证" (shipping lines it
// supplied), "付款", "商品资料" (commodities, other suppliers' prices, bills of material). A
// service provider: "出运单证" naming it as forwarder, "样品" sent through it.
std::optional<QStringList> documentsNaming(const Db &db, const QString &custId, DbError *err,
                                           PartnerKind kind = PartnerKind::Customer);
// The refusal for those kinds ("该供货商还有询价单、付款使用，不能删除。").
QString stillNamedText(const QStringList &kinds, PartnerKind kind = PartnerKind::Customer);
// Deletes the partner and every satellite row (activities, opportunities, contacts, bank row,
// complaints, shipping marks, picture, equipment, freight rates, appointed forwarders in both
// directions). Runs inside the caller's transaction.
bool deletePartnerRows(const Db &db, const QString &custId, DbError *err);

// ---- the quick inquiry to a supplier -----------------------------------------------------------

struct QuickInquiry {
    QString number;      // as typed
    QString item;        // company item number
    QString description; // Chinese description
    QString price;       // unit price as typed
    QString unit;
    QString supplierId;
};
struct QuickInquiryResult {
    enum Status { Created, NoRight, Empty, Duplicate, BadPrice, Failed } status = Failed;
    QString message;
    QString key;         // the inquiry's number when created
};
// Creates the inquiry (header with the defaults of a new inquiry, the supplier as its partner)
// and its one line, in one transaction. Needs the new right of "询价单" (`rights`).
QuickInquiryResult createQuickInquiry(const Db &db, const QuickInquiry &in, const ItemRights &rights,
                                      const QDate &today);

} // namespace kv::partners
