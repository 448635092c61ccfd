#pragma once
// Colour and size assortment rows: pieces per carton row and carton volume.
#include "data/rules/numeric.h"

#include <QString>
#include <array>

namespace kv::rules {

using num::Real;

inline const QString kAssortOfInvoice = QStringLiteral("发票");

// Pieces of the row: the sum of the twelve sizes, times the multiplier on a shipping-line
// row (category "发票"); an empty multiplier there gives 0. Empty sizes count as 0.
int assortSubtotal(const std::array<int, 12> &sizes, int xishu, const QString &category);

// Volume: round(length * 1000 * 0.01 * width * 0.01 * height * 0.01 * cartons) / 1000.
Real assortVolume(Real length, Real width, Real height, Real packnum);

} // namespace kv::rules
