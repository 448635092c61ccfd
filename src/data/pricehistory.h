#pragma once
// The price history: what each customer was offered, sold and shipped of each item, from
// the lines of quotations of category "报价" (the quoted quantity `mod`, the quotation date),
// of export contracts and proforma invoices (category "合同", the signing date) and of
// shipping documents (category "出运", the shipment date and the line's customer item number).
//
// The history grids read it from this session's table `avgprice`; the latest price of one
// customer and item is read from the same select without building the table.
#include "data/engine/boundquery.h"
#include "data/rights.h"

#include <QList>
#include <QString>
#include <optional>

namespace kv {

class Db;
struct DbError;

// Rebuilds this session's price-history table `avgprice` (a temporary table: other users'
// sessions keep their own). All or nothing: when a part fails the previous table stays and
// `err` says why.
bool CalculateAvgPrice(const Db &db, DbError *err = nullptr);

// The newest price of an item for a customer in one currency (the latest date; of one date
// the row the history lists last; undated rows last; lines without a price are no price),
// read straight from the documents with the history's own select, so it always agrees with
// `avgprice`. Only documents in `currency` count (codes compare without regard to case and
// blanks; an empty code matches the documents without a currency), so a price never lands on
// a line in another currency. nullopt when there is none.
std::optional<double> LatestPrice(const Db &db, const QString &custId, const QString &gsitem,
                                  const QString &currency, DbError *err = nullptr);

// The price summary of an item over every quotation, contract and shipment of the history,
// whatever the customer, currency or price terms: highest and lowest unit price, the average
// weighted by quantity (total amount ÷ total quantity; the plain average of the unit prices
// when the quantities add up to 0) and the newest row's price (ordered as LatestPrice). All
// empty when the item was never used.
struct PriceSummary {
    std::optional<double> highest, lowest, average, latest;
};
PriceSummary priceSummary(const Db &db, const QString &gsitem, DbError *err = nullptr);

// ---- the five price histories of a commodity ---------------------------------------------------

enum class History { Export, Purchase, Quotation, Inquiry, Shipment };
inline constexpr History kHistories[] = {History::Export, History::Purchase, History::Quotation, History::Inquiry,
                                         History::Shipment};

// Which price a column or a whole history shows: none, a sales figure (`xiaoshou`) or a
// purchase figure (`caigou`).
enum class PriceSide { None, Sales, Purchase };

struct HistoryColumn {
    QString field;     // the result's column
    QString caption;
    QString expr;      // its expression in the select
    PriceSide side = PriceSide::None;
    int decimals = -1; // a fixed display (the shipment's amounts and sizes: 2)
};

struct HistoryKind {
    History id;
    QString title;         // the tab, the printout's title: "以往出口合同价格"
    QString referenceItem; // the reference item of its scope: "以往出口价格"
    PriceSide side;        // the flag a person needs to see it at all
    QList<HistoryColumn> columns;
};
const HistoryKind &historyKind(History h);

// What a person may see of the prices: the price right, `caigou` and `xiaoshou`.
struct HistoryPrices {
    bool priceRight = false;
    bool purchase = false;
    bool sales = false;
    bool shows(PriceSide side) const;
};
// Whether the person sees the history at all, and its columns that they see. A hidden column
// is not even read.
bool historyVisible(History h, const HistoryPrices &prices);
QList<HistoryColumn> historyColumns(History h, const HistoryPrices &prices);

// The person's scope for a history: `CheckRefrence` of its reference item for "商品资料"
// through referenceFilter on the header `a` ("全部": none; "本部门": the department; any other
// answer or none: the person's own records).
BoundQuery historyScope(const Db &db, History h);

// The select of a history for commodity `gsitem`, within `scope`, with the columns of
// `prices`; values bound. The purchase history takes the export price of the export-contract
// line each purchase line was bought for (same export contract `wxht`, same item, same line
// `xvhao`), so two lines of one item never repeat a purchase line.
BoundQuery historyQuery(History h, const QString &gsitem, const BoundQuery &scope, const HistoryPrices &prices);

} // namespace kv
