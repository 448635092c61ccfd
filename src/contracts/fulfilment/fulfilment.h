#pragma once
// How far a contract has been carried out: the queries and captions of the three fulfilment
// windows (fulfilmentviews.h), plain and testable without windows. Every contract number is
// bound; the windows read them into rows of their own.
//
//   shipments of an export contract       exportShipments(number)      (TfrmCntrExecute)
//   warehouse receipts of a purchase one  purchaseReceipts(number)     (TfrmCntrExecute1, "进仓情况")
//   shipments of a purchase contract      purchaseShipments(number)    (TfrmCntrExecute1, "出运情况")
//   purchase contracts placed for one     stocking(number)             (TfrmBeiHuo)
//
// A shipping line belongs to a purchase-contract line when its export line (xvhao), supplier,
// purchase contract, export contract and item all match (shippedPurchaseLinesSql). Its
// `ckamt` (the declared amount less its share of the document's freight and insurance) is
// computed by the purchase-view rule: a document without a declared total gives the line's
// declared amount, empty freight and insurance count 0, the share rounded half to even.
#include "data/engine/boundquery.h"

#include <QString>

namespace kv {
class Dataset;
}

namespace kv::contracts {

// The export contract's header shown above its shipments: number, signing date, the
// customer's short name as `customer`, amount and currency.
BoundQuery contractHeader(const QString &number);
// The shipping lines whose export contract is `number`.
BoundQuery exportShipments(const QString &number);
// The warehouse receipt lines of the purchase contract `number`.
BoundQuery purchaseReceipts(const QString &number);
// The shipping lines of the purchase contract `number` matched to its lines by all five keys,
// with the English commodity name, the supplier's and the customer's short names.
BoundQuery purchaseShipments(const QString &number);
// Every contract placed for `number` (its `wxht`) with its lines; a contract without lines
// gives one row without line values. The supplier's name as `supplier`.
BoundQuery stocking(const QString &number);
// Installs the figures of purchaseShipments' rows (amount, ckamt, …).
void installShipmentFigures(Dataset &rows);

// Captions by the page that opened the window.
QString exportExecutionCaption(int moduleCode, const QString &number);
QString stockingCaption(int moduleCode, const QString &number);

} // namespace kv::contracts
