#pragma once
// The price history: what each customer was offered, sold and shipped of each item, from
// the lines of quotations of category "报价" (the quoted quantity `mod`, the quotation date),
// of export contracts and proforma invoices (category "合同", the signing date) and of
// shipping documents (category "出运", the shipment date and the line's customer item number).
//
// The history grids read it from this session's table `avgprice`; the latest price of one
// customer and item is read from the same select without building the table.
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

} // namespace kv
