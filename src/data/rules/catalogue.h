#pragma once
// Traffic between the commodity catalogue and document lines: what a line takes from its
// commodity when its item number is set, what a line writes back into its commodity, and
// line numbers that stay unique.
//
// Document kinds (the record's own kind): 2 quotation, 20 inquiry, 4 export contract,
// 5 purchase contract, 6 import contract, 7 sales contract, 10 factory order, 11 proforma
// invoice, 13 processing contract, 18 and 19 shipping documents, 40 samples.
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace kv::rules {

namespace DocKind {
inline constexpr int Quotation = 2, Inquiry = 20, ExportContract = 4, PurchaseContract = 5,
                     ImportContract = 6, SalesContract = 7, FactoryOrder = 10, Proforma = 11,
                     ProcessingContract = 13, ShippingA = 18, ShippingB = 19, Sample = 40;
}
bool isShippingKind(int kind);

// The kinds of document lines that line sources write; a document kind declares its own.
enum class LineKind {
    Quotation, // pricelst: quotations and inquiries
    Contract,  // cdetails: contracts and orders
    Shipping,  // details: shipping documents
    Sample,    // sampledetails: samples (no line number)
    Warehouse, // whdetails: warehouse slips (no line number)
};
// The lines' table and the document's key column in it and in the header ("pricelst" and
// "pricelist_id", "cdetails" and "cntr_id", "details" and "invoice_id", "sampledetails" and
// "whdetails" and "bianhao").
QString lineTable(LineKind kind);
QString documentKeyField(LineKind kind);
bool isQuotationKind(int kind);
// Contracts, orders and proforma invoices (4 to 7, 10, 11, 13).
bool isContractKind(int kind);

// One value that a line takes: an optional copy is skipped when the line has no such field;
// a required copy that cannot be made ends the fill.
struct FieldCopy {
    QString field;
    QVariant value;
    bool optional = true;
};

// What the fill reads besides the commodity row (column names in lower case, as read).
struct CatalogueSource {
    QVariantMap commodity;
    // The supplier's own price of the item (othersupplier.unitprice of the document's
    // supplier or customer); used by purchase-side kinds when it is not 0.
    std::optional<double> supplierPrice;
    QString headerOrderId; // export contracts: the contract's order_id
};
// The copies in their order: the one map from a commodity to a line of each kind, whether
// the item number was typed or the commodity came from the picker. Purchase-side kinds
// (5, 7, 10, 13, 20) take the supplier's price, else the factory price, as unit price;
// factory orders, which have no supplier-price look-up of their own, take it the same way.
QList<FieldCopy> catalogueFill(int kind, const CatalogueSource &src);

// Unit captions of a quotation line by the commodity's system: {ltunit, wtunit, volunit}.
struct LineUnits { QString length, weight, volume; };
LineUnits quotationLineUnits(const QString &commodityMetric);

// Catalogue columns that a document line writes back, by the ticked boxes of the update
// dialog (their captions: "工厂货号", "单价", "采购单价" …). Texts are copied only when not
// empty and numbers only when not 0 unless a box says otherwise; a zero price never
// overwrites a stored one. `line` holds the line's fields with lower-case names.
QVariantMap catalogueUpdate(int kind, const QVariantMap &line, const QSet<QString> &boxes);

// Next line number: one more than the highest of the saved and the pending lines.
double nextLineNumber(std::optional<double> savedMax, const QList<double> &pendingItems);
// Line numbers for new lines at save time: a new line whose number is already saved (by
// this or another user) or taken by an earlier new line gets the next free number.
QList<double> uniqueLineNumbers(const QList<double> &savedItems, const QList<double> &newItems);

} // namespace kv::rules
