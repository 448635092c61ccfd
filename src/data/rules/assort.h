#pragma once
// Colour and size assortment rows: pieces per carton row and carton volume.
#include "data/rules/numeric.h"

#include <QString>
#include <array>

namespace kv::rules {

using num::Opt;
using num::Real;

inline const QString kAssortOfInvoice = QStringLiteral("发票");

// Pieces of the row: the sum of the twelve sizes, times the multiplier on a shipping-line
// row (category "发票"); an empty multiplier there gives 0. Empty sizes count as 0.
int assortSubtotal(const std::array<int, 12> &sizes, int xishu, const QString &category);

// Volume: round(length * 1000 * 0.01 * width * 0.01 * height * 0.01 * cartons) / 1000.
Real assortVolume(Real length, Real width, Real height, Real packnum);

// What the cartons of a row hold: the pieces of one carton (the sum of the sizes) times the
// cartons, and the carton weights times the cartons, not rounded. The row's own data decide,
// whatever page shows it. Without cartons the three stay empty; without a carton weight
// its total stays empty.
struct AssortTotals {
    Opt quantity;
    Opt gross;
    Opt net;
};
AssortTotals assortTotals(const std::array<int, 12> &sizes, Opt packnum, Opt grsctn, Opt netctn);

} // namespace kv::rules
