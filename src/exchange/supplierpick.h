#pragma once
// Choosing the supplier of the commodity import ("供货厂商"). The choice is written through a
// pick target as a row with `cust_id` and `customer`. When the partner picker `TfrmCustlist`
// is installed (forms::registerPicker) it is opened on the suppliers; until then the user
// types a supplier number, checked against the partner table.
#include "data/engine/db.h"
#include "forms/picktarget.h"

#include <functional>
#include <optional>

class QWidget;

namespace kv::exchange {

// Lets the user pick a supplier for `target`.
void pickSupplier(QWidget *parent, const Db &db, const forms::PickTargetPtr &target);

// The supplier with this number (trimmed, any letter case): {cust_id, customer}; nullopt
// when there is no supplier of that number.
std::optional<forms::PickRow> findSupplier(const Db &db, const QString &number);

} // namespace kv::exchange
