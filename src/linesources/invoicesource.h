#pragma once
// An export invoice (a shipping document) as a line source ("我的外销发票", TfrmMyInvoice): the
// invoices within the person's view scope of the shipping documents, the lines of one with
// the price and unit of the purchase line each came from, ticked in memory, and the export of
// the ticked lines into a purchase or processing contract through the editor's line target. No windows; nothing is written before the editor's save.
//
//   BoundQuery q = invoiceListQuery(DatabaseKind, {.period = ListPeriod::Month, .today = …});
//   ContractLines lines = *readInvoiceLines(db, "INV1", &err);   // every line ticked
//   ContractExportOutcome o = exportInvoiceLines(db, target, "INV1", lines);
#include "data/engine/db.h"
#include "linesources/contractsource.h"
#include "linesources/documentlists.h"

namespace kv::linesources {

struct InvoiceListRequest {
    ListPeriod period = ListPeriod::Month;
    QDate today;
    QString search;  // a part of the invoice number (any case, % and _ literal); no period then
    int viewScope = 0; // the person's view level of the shipping documents ("单证处理")
};
// The invoice list: number, date, customer, export contract, shipment, department, salesman;
// within the view level (an unknown level lists nothing).
BoundQuery invoiceListQuery(int dbKind, const InvoiceListRequest &request);

// The lines of invoice `invoice` by item, every `details` column plus `ghdj` and `unit2`: the
// price and unit (its Chinese name when the unit table has one) of the purchase line of the
// same export contract (`wxht` = the line's `order_id`), item, supplier and purchase contract
// (`ps_id`); empty when there is none. Every line starts ticked, in memory.
std::optional<ContractLines> readInvoiceLines(const Db &db, const QString &invoice, DbError *err);

// Exports the ticked lines of invoice `invoice` into the target's purchase or processing
// contract: the refusals of every export (document closed, nothing ticked, the editor's
// guard), then `wxht` := the invoice's export contract and one line per ticked line numbered
// after the contract's largest stored or pending item. The invoice lines' `ps_id` (the
// contract) and `supplier_id` (its supplier) are written with the contract's save, refused
// there when another user changed those lines meanwhile; its discard drops them with the
// lines. "外销发票:" + number + "的数据已导入.".
ContractExportOutcome exportInvoiceLines(const Db &db, LineTarget &target, const QString &invoice, const ContractLines &lines);

// Exports the ticked lines of invoice `invoice` into the target's warehouse slip (kind 16):
// the refusals of every export, then the slip's `invoice_id` := the invoice and one slip line
// per ticked line (item, the Chinese description, quantity, the purchase line's price and
// unit, empty when no purchase line matches, and the settings' VAT and refund rates). Nothing
// is written before the slip's save. "外销发票:" + number + "的数据已导入.".
ContractExportOutcome exportInvoiceToSlip(const Db &db, LineTarget &target, const QString &invoice, const ContractLines &lines);

} // namespace kv::linesources
