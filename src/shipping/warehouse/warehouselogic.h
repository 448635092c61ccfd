#pragma once
// The rules of a warehouse slip that are not line figures (those are rules::warehouseLine):
// the slip's total, the deletion of a slip with its lines, and the refusal texts of the
// deletion. No windows.
#include "data/engine/db.h"
#include "data/rules/numeric.h"
#include "forms/changeguard.h"

#include <QList>
#include <QString>

namespace kv {
class Dataset;
}

namespace kv::shipping {

inline const QString kInCategory = QStringLiteral("进仓单");
inline const QString kOutCategory = QStringLiteral("出仓单");

// The slip's `amount`: the sum of its lines' amounts, lines without an amount counting as
// nothing; empty when no line has one (a slip without lines has no amount).
num::Opt slipAmount(const QList<num::Opt> &lineAmounts);
// The same over every line a lines dataset holds, pending ones included.
num::Opt slipAmount(const Dataset &lines);

// Deletes the lines and the slip `number` (letter case ignored); run inside one transaction.
bool deleteSlipRows(const Db &db, const QString &number, DbError *err);

// The refusals of "删除当前仓单资料": both scopes refuse with the department's wording.
forms::GuardTexts slipDeleteTexts(const forms::GuardTexts &kindTexts);

} // namespace kv::shipping
