/*
 * Computes the figures of one shipping line as plain functions without shared state. Amounts and
 * volumes are scaled up, rounded half to even and scaled back, so that rounding happens once at
 * the end. declaredAmount reuses lineAmount, and lineWeights takes its volume from lineVolume.
 */
#include "data/rules/shippingline.h"

#include <cmath>

namespace kv::rules {

using num::roundEven;

// With factor 1, 3 pieces at 0.125 make 37.5, which rounds to the even 38 and gives 0.38; 1 piece
// makes 12.5 and gives 0.12.
Opt lineAmount(Real quantity, Real unitprice, const QString &punit)
{
    if (quantity == 0 || unitprice == 0)
        return std::nullopt;
    const Real factor = num::priceUnitFactor(punit).value_or(1);
    return roundEven(quantity * 100 * unitprice / factor) / 100;
}

Opt cartonCount(Real quantity, Real qtyctn)
{
    if (qtyctn == 0)
        return std::nullopt;
    Real packnum = quantity / qtyctn;
    const bool wholeQtyctn = qtyctn == roundEven(qtyctn);
    // 100 pieces at 30 per carton are 3.333, returned as 3.3; at 12.5 per carton the quotient 8
    // stays as divided.
    if (wholeQtyctn && packnum != roundEven(packnum) && packnum != 0)
        packnum = roundEven(packnum * 10) / 10;
    return packnum;
}

Opt lineVolume(const CartonData &c, const QString &metric)
{
    const QString m = metric.trimmed();
    if (m == kMetric) {
        if (c.diameter != 0)
            return roundEven(c.packnum * 3140 * (c.diameter / 2 / 100) * (c.diameter / 2 / 100)
                             * c.height / 100) / 1000;
        // 0.000001 turns cm³ into m³: 10 cartons of 50 × 40 × 30 cm give 0.6.
        return roundEven(c.packnum * 1000 * c.length * c.width * c.height * 0.000001L) / 1000;
    }
    if (m == kImperial) {
        if (c.diameter != 0)
            return roundEven(c.packnum * 3140 * (c.diameter / 2 / 12) * (c.diameter / 2 / 12)
                             * c.height / 12) / 1000;
        // 1728 cubic inches make a cubic foot.
        return roundEven(c.length * c.packnum * c.width * c.height * 1000 / 1728) / 1000;
    }
    return std::nullopt;
}

LineWeights lineWeights(const CartonData &c, const QString &metric)
{
    LineWeights w;
    if (c.packnum != 0 && c.grsctn != 0)
        w.gross = c.grsctn * c.packnum;
    if (c.packnum != 0 && c.netctn != 0)
        w.net = c.netctn * c.packnum;
    w.meas = lineVolume(c, metric);
    return w;
}

Opt declaredAmount(Real declaredQty, Real bgPrice, const QString &punit)
{
    return lineAmount(declaredQty, bgPrice, punit);
}

Real declaredPieces(Real declaredQty, Real pcrate)
{
    // The product is rounded, not the quantity: 4.5 units of 10 pieces are 45 pieces.
    return roundEven(declaredQty * pcrate);
}

QString purchaseReference(const QString &taxinvcode, const QString &taxinvoice)
{
    return taxinvcode.trimmed() + taxinvoice.trimmed();
}

QString unitPriceFormat(int prcsize)
{
    if (prcsize < 0 || prcsize > 6)
        return {};
    if (prcsize == 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(prcsize, QLatin1Char('0'));
}

} // namespace kv::rules
