#pragma once
// The main supplier of a commodity: among the commodity's supplier rows (table othersupplier,
// by gsitem) exactly one carries the flag `bz`.
//
// Choosing a commodity's supplier makes that supplier the main one. The step changes only the
// dataset of supplier rows; the commodity editor writes those rows with the commodity, in its
// save transaction, and then reloads the main-supplier list.
#include "data/engine/db.h"

#include <QString>

namespace kv {
class Dataset;
}

namespace kv::rules {

// Makes `supplierId` the only main supplier of commodity `gsitem` in `suppliers` (the
// commodity's othersupplier rows; rows of other commodities are left alone): its row (the
// supplier compared ignoring case) gets bz, every other row of the commodity loses it; when
// it has no row, one is appended with gsitem, supplier_id, bz and the next free line number
// `item`. A closed dataset is first loaded with the commodity's rows. Nothing is written.
// False when there is no commodity or supplier key, or the rows cannot be read.
bool setMainSupplier(Dataset &suppliers, const QString &gsitem, const QString &supplierId, DbError *err = nullptr);

// Loads the main-supplier rows of commodity `gsitem` (bz and gsitem bound).
bool loadMainSuppliers(Dataset &mainSuppliers, const QString &gsitem, DbError *err = nullptr);

} // namespace kv::rules
