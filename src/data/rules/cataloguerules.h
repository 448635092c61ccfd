#pragma once
// The catalogue on datasets: a line whose item number is set takes its commodity's data;
// a line writes its data, or its HS code and refund rate, back into its commodity through
// a query of its own (an open commodity editor's pending edits are neither written nor
// lost); line numbers come from the database and the lines not yet saved.
#include "data/engine/dataset.h"
#include "data/rules/catalogue.h"
#include "data/rules/rulecontext.h"

namespace kv::rules {

// Catalogue rows read before for a run of new lines, a group of items at a time, so that the
// fill of each line need not read its own: per item number as the lines name it, its
// commodity row (none: the catalogue lacks the item) and, for documents of the purchase side,
// the supplier's own price of it (none: the supplier has no row of it). An item that the run
// did not read, or that names more than one row, is read by the fill itself.
struct CatalogueRows {
    QHash<QString, std::optional<QVariantMap>> commodity;
    QHash<QString, std::optional<double>> supplierPrice;
};
// Reads the rows of `items` (at most a few hundred at once) into `rows`; false with *err when
// a read failed.
bool readCatalogueRows(const Db &db, int kind, const QString &partnerId, const QStringList &items,
                       CatalogueRows *rows, DbError *err);

// Fills the current line of `line` from the commodity of its `gsitem`. `kind` is the
// document's kind (catalogue.h), `partnerId` the document's customer or supplier,
// `headerOrderId` the export contract's order number, `currency` the document's currency
// (the latest price is one given in it). The change rule of `gsitem` calls it unless the
// lines are importing; the picker calls it for the commodities it exports. Returns false
// when the commodity was found but a required field could not be taken.
bool fillLineFromCatalogue(Dataset &line, int kind, const QString &partnerId,
                           const QString &headerOrderId, const QString &currency, const RuleContext &ctx,
                           const CatalogueRows *known = nullptr);

// Sets the copied values on the current row of `line` in order. A field the line lacks is
// skipped when optional; a required one stops the copy (the values taken so far stay) and
// the result is false.
bool applyFieldCopies(Dataset &line, const QList<FieldCopy> &copies);

// The customer's own item numbers of the latest earlier quotation (or contract) line of the
// item; empty texts when none.
struct CustomerItemNumbers { QString khitem, gcitem; };
std::optional<CustomerItemNumbers> customerItemNumbers(const Db &db, bool fromContracts,
                                                       const QString &custId, const QString &gsitem);

// Writes the ticked data of a line into the commodity `bianhao` (catalogueUpdate) with its own
// UPDATE; false with *err when the write failed.
bool writeLineToCatalogue(const Db &db, const QString &bianhao, int kind, const QVariantMap &line,
                          const QSet<QString> &boxes, DbError *err);
// The line's HS code and refund rate into its commodity.
bool writeHsCodeToCatalogue(const Db &db, const QString &gsitem, const QString &hscode,
                            double taxrate, DbError *err);
// The line's fields, names in lower case (for writeLineToCatalogue).
QVariantMap lineValues(const Dataset &line);

// Next line number for a document: above the saved lines (of every user) and the lines
// `lines` holds that are not saved yet.
double nextLineNumber(const Db &db, LineKind kind, const QString &documentNo, const Dataset *lines,
                      DbError *err = nullptr);
// The stored lines that the next save of `lines` deletes (their ids), said by the editor
// that holds the deletions before its save: their numbers are free for that save's new
// lines (a document whose lines were all replaced keeps the new lines' own numbers).
void setLinesLeaving(Dataset &lines, const QVariantList &ids);
// At save time, inside the save's transaction: new lines whose number is taken by a stored
// line that stays get the next free one.
bool makeLineNumbersUnique(const Db &db, LineKind kind, const QString &documentNo, Dataset &lines,
                           DbError *err);

} // namespace kv::rules
