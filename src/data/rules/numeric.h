#pragma once
// Numeric kernel of the field rules: figures are computed in long double (extended
// precision), rounded half to even on the unrounded expression and stored as double.
// "Empty" (no value) is kept apart from 0 with std::optional.
#include <QStringView>
#include <cmath>
#include <optional>

namespace kv::num {

using Real = long double;
using Opt = std::optional<Real>;

// Rounds x to `decimals` places: the value is scaled in extended precision, rounded to the
// nearest integer with ties to even, and divided back (RoundTo(2.345, 2) = 2.34). The program
// never leaves the default rounding mode, in which rint rounds as nearbyint does; rint is one
// instruction, where nearbyint saves and restores the floating-point environment each time.
inline Real roundHalfEven(Real x, int decimals)
{
    const Real scale = std::pow(10.0L, decimals);
    return std::rint(x * scale) / scale; // default rounding mode: to nearest, ties to even
}

inline double toStored(Real x) { return static_cast<double>(x); }

// Rounds half to even to a whole number (round(x) of the field rules); callers write the
// scaling themselves in the formula's own order, e.g. round(q * 100 * p / f) / 100.
inline Real roundEven(Real x) { return std::rint(x); }

// Pieces that a price is quoted for: "十" 10 … "百万" 1,000,000; "一" and empty are 1.
// Any other text is no known price unit (nullopt); most rules then count per 1.
inline std::optional<Real> priceUnitFactor(QStringView punit)
{
    const QStringView p = punit.trimmed();
    if (p.isEmpty() || p == u"一") return 1.0L;
    if (p == u"十") return 10.0L;
    if (p == u"百") return 100.0L;
    if (p == u"千") return 1000.0L;
    if (p == u"万") return 10000.0L;
    if (p == u"十万") return 100000.0L;
    if (p == u"百万") return 1000000.0L;
    return std::nullopt;
}

} // namespace kv::num
