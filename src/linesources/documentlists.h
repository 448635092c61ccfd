#pragma once
// The commodity lists of earlier documents as line sources, without windows: single lines of
// export contracts ("出口合同商品列表", with what has been shipped of each), of shipping
// documents ("出运商品列表") and of quotations ("报价商品列表") across every document of a
// period, and the export of the chosen lines into the open document of a line target.
//
//   ListRequest r{.list = DocumentList::Contract, .documentKind = 18, .period = ListPeriod::Month,
//                 .today = QDate::currentDate(), .scope = CheckRefrence(db, "出口合同商品列表", "出口合同"),
//                 .salesRight = hasRight(Right::xiaoshou)};
//   dataset->setQuery(documentListQuery(db.kind(), r));
//   auto out = exportListLines(db, *target, DocumentList::Contract, chosenLineIds, progress);
//
// The lists read their own queries, every value bound. The export writes nothing: the new
// lines (and, for a shipping document, its header terms and cost sheet) stay pending in the
// editor's datasets, which its save writes in one transaction and its discard drops.
#include "data/engine/db.h"
#include "linesources/commoditylines.h"
#include "linesources/linetarget.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

namespace kv::linesources {

enum class DocumentList {
    Contract, // TfrmContractList, lines of export contracts
    Shipped,  // TfrmShipList, lines of shipping documents
    Quoted,   // TfrmCommodityList, lines of quotations
};

// The window's caption, which is also the item its reference scope is read for.
QString documentListCaption(DocumentList list);
// The window class's name (the picker it is registered as).
QString documentListPicker(DocumentList list);
// Whether the list is narrowed by the person's reference scope for the document kind: the
// contract and quoted lists show samples (40) every line.
bool documentListScoped(DocumentList list, int documentKind);

enum class ListPeriod { Month, Year, All };
// The days a period covers, whole: [from, until). Month: the first of the month up to and
// with today; Year: 1 January to 31 December. Invalid for All.
struct ListPeriodBounds {
    QDateTime from, until;
};
ListPeriodBounds listPeriodBounds(ListPeriod period, const QDate &today);

struct ListRequest {
    DocumentList list = DocumentList::Contract;
    int documentKind = 0;
    ListPeriod period = ListPeriod::Month;
    QDate today;
    // The search box: the contract number (the whole number, any case) or a part of the
    // invoice or quotation number (any case, % and _ literal). A search ignores the period.
    QString search;
    QString scope;           // CheckRefrence's answer ("全部", "本部门", anything else: own)
    bool salesRight = false; // xiaoshou: only then are 单价 and 客户简称 read
};

// The list's query: the grid's columns (below) and the line's `id`, in document and line order.
BoundQuery documentListQuery(int dbKind, const ListRequest &request);

struct ListColumn {
    QString field;
    QString caption;
};
// The grid's columns in their order, as the query names them. Without the sales right the
// query has no 单价 and 客户简称; the shipped quantities only serve shipping documents (18, 19).
QList<ListColumn> documentListColumns(DocumentList list, int documentKind, bool salesRight);

// The chosen lines (their `id` in the list, in the order the user selected them) appended to
// the target's document by the list's field map for the document's line kind: numbered after
// the stored and pending lines, cartons whole (half to even). Export-contract lines into a
// shipping document take the open quantity (ordered − shipped), the customs price (the line's
// 报关单价, else with `yuqi.ckdj` on its unit price), and the document's header takes the
// terms of the last line's contract with the contract numbers as "A\B\A"; its cost sheet the
// contract's freights. Quoted lines into a sample queue the quotation line's pictures as this
// sample's making sheets. Refuses first as every export does (exportRefusal). Nothing is
// written to the database.
ExportOutcome exportListLines(const Db &db, LineTarget &target, DocumentList list, const QVariantList &lineIds,
                              const ExportProgress &progress = {});

// The export contracts of the rows in order, a number added when it differs from the one
// before: A, A, B, A → "A\B\A".
QString collectContractNumbers(const QStringList &numbers);

} // namespace kv::linesources
