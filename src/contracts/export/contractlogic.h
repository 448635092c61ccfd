#pragma once
// What the export contract editor decides without windows: the command checks of its kinds,
// captions, the cost or profit test of approval, review, the line commands (add, insert,
// order, the side rows of deleted lines), own line numbers and the deletion of a contract.
//
//   const lists::DocumentKind &k = contractSpecFor(contract.str("cntr_type"));
//   if (auto r = commandRefusal(k, ContractCommand::AddLine, context, RecordFacts::of(contract)))
//       → show *r and stop
#include "forms/fieldshow.h"

#include <QHash>
#include "contracts/contractcommon.h"
#include "contracts/export/kind.h"
#include "forms/changeguard.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::contracts {

// The refusal of a command on a contract, or nullopt. A command outside the kind's table is
// refused ("该功能不适用于…").
std::optional<QString> commandRefusal(const lists::DocumentKind &kind, ContractCommand command,
                                      const forms::GuardContext &context, const forms::RecordFacts &record);

// The subject of a mail to the contract's customer: "S/C:" + the trimmed number.
QString mailSubject(const QString &number);

// Lines of the contract whose `xvhao` is 0 or empty take their own `id` (purchase lines
// refer to export lines by it); inside the caller's transaction.
bool numberOwnLines(const Db &db, const QString &number, DbError *err);

// ---- columns ----------------------------------------------------------------------------------

// What a person needs to see each price column of the lines (HidePrice, declared on the
// columns, forms/fieldshow.h): purchase prices by the price right, the purchase flag and the
// setting `showghprice`; the export price and its discount by the price right, the sales flag
// and the settled-amounts flag; the amount by the price right and the sales flag; the customs
// price by the sales flag; the supplier by the sales and settled-amounts flags. The cost and
// profit figures need the profit flag.
QHash<QString, forms::Sight> priceColumnSights();

// ---- the contract as a whole ----------------------------------------------------------------

// Why the contract may not be deleted: purchase contracts or purchase lines that name it in
// `wxht`, listed by number; nullopt when none does (or with `err` when they cannot be read).
std::optional<QString> deleteRefusal(const Db &db, const QString &number, DbError *err);

} // namespace kv::contracts
