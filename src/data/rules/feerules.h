#pragma once
// Freight, insurance and fee payables of one invoice, kept in this session's own table.
//
// The payable rows live in a temporary table `fee` of the connection (SQLite: temp.fee,
// PostgreSQL: pg_temp.fee): each user's session has its own, so opening the payables of
// an invoice never touches what another user sees.
#include "data/rules/rulecontext.h"

#include <QString>

namespace kv { class Dataset; class Db; struct DbError; }

namespace kv::rules {

// The session table's qualified name for the connection's database kind.
QString sessionFeeTable(const Db &db);

// YingFuYunbaofei: (re)creates the session table and fills it with the nine payable rows
// of invoice `invoiceId` from its cost sheet (kinds only when the invoice has no sheet).
// One transaction; false with `err` set when a statement fails.
bool rebuildFeeTable(const Db &db, const QString &invoiceId, DbError *err);

// FindFee: sets amount1 (paid, in the fee's own currency) and wdate (last payment) of every
// row of `fee` (a dataset over the session table) from the invoice's receipts and payments.
bool fillPaidFees(const Db &db, Dataset &fee, const QString &invoiceId, DbError *err);

// Calculated fields of the fee rows: amount2, yifurmb, yingfurmb.
void installFeeRules(Dataset &fee);

// Calculated fields of the freight and fee payables list: 其他费用, 应付海运费,
// 应付国内运费, 应付保险费, 应付其他费用.
void installFeePayablesListRules(Dataset &ds);

} // namespace kv::rules
