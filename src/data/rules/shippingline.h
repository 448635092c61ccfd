#pragma once
// Arithmetic of a shipping line: amount, carton count, weights, volume (boxes and
// cylinders, metric and imperial), declared amount and pieces, and the VAT reference.
// A result of nullopt means the guard failed and the field keeps its value.
#include "data/rules/numeric.h"

#include <QString>

namespace kv::rules {

using num::Opt;
using num::Real;

inline const QString kMetric = QStringLiteral("公制");
inline const QString kImperial = QStringLiteral("英制");

// round(quantity * 100 * unitprice / factor) / 100, only when quantity and price are not 0.
// Any price unit outside the known ones counts per 1.
Opt lineAmount(Real quantity, Real unitprice, const QString &punit);

// Cartons: quantity / pieces per carton. A whole pieces-per-carton figure rounds a
// fractional carton count to one decimal (half to even); a fractional one leaves the
// plain quotient. nullopt when the pieces per carton are 0.
Opt cartonCount(Real quantity, Real qtyctn);

struct CartonData {
    Real packnum = 0;
    Real grsctn = 0;
    Real netctn = 0;
    Real length = 0;
    Real width = 0;
    Real height = 0;
    Real diameter = 0; // not 0: a cylinder of this diameter and of height `height`
};

struct LineWeights {
    Opt gross;
    Opt net;
    Opt meas;
};
// Gross and net weight (unrounded) when cartons and the per-carton weight are not 0; the
// line volume by the measurement system, rounded once to 0.001 (m³ or cubic feet). Any
// other measurement system leaves the volume alone.
LineWeights lineWeights(const CartonData &c, const QString &metric);
Opt lineVolume(const CartonData &c, const QString &metric);

// round(declared quantity * 100 * declared price / factor) / 100 when both are not 0.
Opt declaredAmount(Real declaredQty, Real bgPrice, const QString &punit);

// Pieces declared: declared quantity times pieces per declared unit, rounded half to even to
// a whole number (4.5 units of 10 pieces are 45; whole quantities give the plain product).
Real declaredPieces(Real declaredQty, Real pcrate);

// VAT invoice reference: trimmed code followed by the trimmed number.
QString purchaseReference(const QString &taxinvcode, const QString &taxinvoice);

// Display format of unit prices with `prcsize` decimals ("0", "0.0" … "0.000000");
// an empty string for a value outside 0 to 6 (keep the format).
QString unitPriceFormat(int prcsize);

} // namespace kv::rules
