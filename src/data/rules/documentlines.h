#pragma once
// Figures of a shipping document's lines as a whole: where a new line goes among the others
// (its `item` position), the quantity text by unit ("1200PCS+30SETS"), and the line totals
// that the header stores.
#include "data/rules/numeric.h"

#include <QString>
#include <utility>
#include <vector>

namespace kv::rules {

using num::Real;

// Where a new line goes. `positions` are the `item` values of every line the document holds
// (stored and pending, in any order); `current` indexes the line the user stands on.
//
// After a line the new one stays in that line's whole-numbered group (the print data group
// lines by the whole part of `item`): it lies strictly between the line and the next
// position, and below the next whole number. Before a line it lies strictly between the
// previous position and the line, in the group before a whole-numbered line, in the line's
// own group otherwise. The line's position ± 0.01 where that fits, else the midpoint (kept to
// six decimals). When the gap is too narrow for a distinct midpoint the lines of that group
// are renumbered, each keeping its whole part: `moves` gives their new positions by index.
// An empty document (no current line) starts at 1.
struct LinePosition {
    Real position = 1;
    std::vector<std::pair<std::size_t, Real>> moves;
};
LinePosition newLinePosition(const std::vector<Real> &positions, std::size_t current, bool after);

// The quantity text of a document: the summed quantity of each unit, immediately followed by
// the unit, joined by "+", the units in alphabetical order (ignoring letter case, so both
// databases and any line order give one text). Lines without a unit do not count; units that
// differ only in case are one unit, written in the spelling that sorts first ("PCS" before
// "pcs"). Quantities are written in their
// shortest decimal form (1200, 2.5).
QString quantityText(const std::vector<std::pair<QString, Real>> &unitQuantities);

// The header's total packages: the summed cartons rounded half to even to a whole number;
// nullopt (leave it) when the sum is 0.
num::Opt totalPackages(Real packnumSum);

// A footer total: the exact sum kept to four decimals (half to even).
Real lineTotal(Real sum);

} // namespace kv::rules
