#pragma once
// One contract's estimate input read from a row of a contract list, whatever holds the row (a
// dataset, a query on a worker, rows read apart): the contract columns the cost per dollar
// needs and the currencies' dollar rates.
#include "data/rules/contract.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace kv::lists {

// The contract columns that the estimate reads, in the order contractEstimateInput() takes them.
const QStringList &contractEstimateColumns();
// One contract's figures; `value(i)` reads column i of contractEstimateColumns() (an invalid
// value when the row has no such column), `usdRates` are the currencies' dollar rates by
// lower-case code.
rules::ContractEstimateInput contractEstimateInput(const std::function<QVariant(int)> &value,
                                                   const QHash<QString, double> &usdRates);

} // namespace kv::lists
