#pragma once
// Numeric kernel of the field rules: figures are computed in long double (extended
// precision), rounded half to even on the unrounded expression and stored as double.
// "Empty" (no value) is kept apart from 0 with std::optional.
#include <cmath>
#include <optional>

namespace kv::num {

using Real = long double;
using Opt = std::optional<Real>;

// Rounds x to `decimals` places: the value is scaled in extended precision, rounded to the
// nearest integer with ties to even, and divided back (RoundTo(2.345, 2) = 2.34).
inline Real roundHalfEven(Real x, int decimals)
{
    const Real scale = std::pow(10.0L, decimals);
    return std::nearbyint(x * scale) / scale; // default rounding mode: to nearest, ties to even
}

inline double toStored(Real x) { return static_cast<double>(x); }

} // namespace kv::num
