#pragma once
// What the shipping-document editor decides about its review, its cost row, its purchase
// records and the figures it keeps on every line, without windows:
//
//   review:            reviewRefusal / withdrawReviewRefusal, then reviewValues (zt, shr)
//   purchase records:  purchaseRecordsSql(paixv) over the bound :invoice; sums by readPurchaseSums
//   cost transfer:     saveToCost(transferInput(header, lines, cost, sums, addtax)) → applyCostTransfer
//   line figures:      lineFigures per line; applyLineFigures sets them on the lines held
//
// The editor's save runs them in this order inside its one transaction: the lines are written,
// the purchase sums are read on the same connection (so this save's lines count), the
// transfer goes into the cost row, and the header takes its figures from the fresh cost row.
#include "data/rules/numeric.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::shipping {

using num::Opt;
using num::Real;

// ---- review -------------------------------------------------------------------------------

// Why "审核" may not run: the company's switch `dzsp` is off, the person has no review flag,
// or the document is reviewed already. nullopt when it may.
std::optional<QString> reviewRefusal(bool reviewSwitch, bool mayReview, const QString &zt);
// Why "撤消审核" may not run: the switch, a document that is not reviewed, or another person
// than the reviewer `shr` ("请原审核人" + shr + "处理。"; names compared without blanks).
std::optional<QString> withdrawReviewRefusal(bool reviewSwitch, const QString &zt, const QString &reviewer,
                                             const QString &currentUser);
// The header values of a review (zt "已审核", shr the reviewer) and of its withdrawal (both empty).
QList<QPair<QString, QVariant>> reviewValues(const QString &reviewer);
QList<QPair<QString, QVariant>> withdrawReviewValues();

// Leaving a line's `commodity` or `hscode` cell: the header's field of that name takes the
// line's value while it is empty (blank counts as empty) and the line has one. False when
// nothing was copied (another field, a filled header, an empty line value).
bool copyLineToEmptyHeader(Dataset &header, const Dataset &lines, const QString &field);

// ---- purchase records -----------------------------------------------------------------------

// The purchase records of one document (the invoice bound as :invoice): every line of the
// document, joined with the purchase-contract lines of the same export line (`xvhao`),
// supplier, purchase contract, export contract and item (codes compared without regard to
// case). A line without such a purchase line is listed once with `unmatched` = 1 and no
// purchase figures; a line with two gets two records. `id` is the document line's id.
// Ordered by the header's sort choice `paixv`; `server`: the form for the database server.
QString purchaseRecordsSql(const QString &paixv, bool server);

// The sums of the purchase records that the cost row takes.
struct PurchaseSums {
    Real ghrmb = 0;     // purchase amount in RMB
    Real tax = 0;       // refund of the purchase
    Real yjtax = 0;     // forecast refund
    Real forecast = 0;  // 预测购货金额
    Real amount = 0;    // 含税金额 (purchase amount in the contract's currency)
    int records = 0;
    int unmatched = 0;  // document lines without a purchase-contract line
};
// Sums over the records (rows of purchaseRecordsSql with the purchase-view rules installed).
PurchaseSums sumPurchaseRecords(const Dataset &records);
// The records and those without a purchase-contract line (the status bar's count), without
// the figures.
struct PurchaseCount {
    int records = 0;
    int unmatched = 0;
};
PurchaseCount countPurchaseRecords(const Dataset &records);
// Reads the records of `invoice` on `db` (inside the caller's transaction, so lines written in
// it count) and sums them.
bool readPurchaseSums(const Db &db, const QString &invoice, PurchaseSums *sums, DbError *err);

// ---- cost transfer (SaveToCost) -----------------------------------------------------------

// The header's parties and goods, as the cost row keeps them (cust_id, terms, payment,
// salesman, depart, commodity).
struct CostParties {
    QString custId, term, payment, salesman, depart, commodity;
};

struct CostTransferInput {
    CostParties parties;
    QString cmethod;      // "直接输入": the commission is an amount; anything else a percentage
    Real commission = 0;  // header: percent or amount
    Real deduction = 0;   // header 扣减费用: the other fee, negative for a deduction
    Real invoiceTotal = 0; // Σ amount of the lines held
    PurchaseSums purchases;
    Real addtaxrate = 0;  // the cost row's VAT rate as it is
    Opt defaultAddtax;    // the settings' VAT rate (yuqi.addtax)
};
struct CostTransfer {
    CostParties parties;
    Real cost = 0;       // Σ ghrmb
    Real amount = 0;     // the invoice total
    Real commission = 0; // in the invoice's currency
    Opt addtaxrate;      // set when the row had none
    Real tax = 0;
    Real yjtax = 0;      // Σ yjtax, else Σ tax
    Real yccost = 0;     // Σ 预测购货金额, else Σ 含税金额
};
CostTransfer saveToCost(const CostTransferInput &in);
// The input from the header's current row, the lines held (pending rows in, deleted out), the
// cost row and the purchase sums.
CostTransferInput transferInput(const Dataset &header, const Dataset &lines, const Dataset &cost, const PurchaseSums &sums,
                                const QVariant &defaultAddtax);
// Sets the transfer on the cost row's current row, each field only when its value changes.
void applyCostTransfer(Dataset &cost, const CostTransfer &t);

// The cost row of a document that has none: appended (pending) with the document's number,
// "自营出口", the invoice date, the settings' management fee rate and the month's rates
// (ChangeRate), and the header's freight and insurance. False when the cost set is not open
// or already holds a row.
bool ensureCostRow(Dataset &header, Dataset &cost);

// ---- line figures (IniDetails) -----------------------------------------------------------

struct LineFigureInput {
    int position = 0;        // 1-based, in `item` order
    QString taxinvcode, taxinvoice;
    Opt declared;            // 报关金额
    Real net = 0;
    QString process;         // header 报关单号
    QString currency;        // header curency
    Real declaredTotal = 0;  // header 报关金额总计
    Real freight = 0, premium = 0;
    Real rmbrate = 0, rmbusdrate = 0; // the document's cost row
};
struct LineFigures {
    QString jinhuono;  // code and number, trimmed, joined
    Opt kgprice;       // R2(报关金额 ÷ net); unset for net 0 (left as it is)
    Opt usdfobamt;     // the line's FOB value in US dollars; unset without a dollar rate
    std::optional<QString> customno; // 报关单号 + three-digit position; unset from 1000 on
};
LineFigures lineFigures(const LineFigureInput &in);
// Sets the figures of every line held (positions by `item`), each only when it changes; the
// header's customs total, freight, insurance, customs number and currency, and the cost row's
// rates. Returns how many lines changed.
int applyLineFigures(Dataset &lines, const Dataset &header, const Dataset *cost);

} // namespace kv::shipping
