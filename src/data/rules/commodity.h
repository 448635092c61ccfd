#pragma once
// Figures of the commodity catalogue: export price from the factory price, pieces per
// carton, carton volume and its unit texts, container loading, the contract line's carton
// volume and weights, the English price-unit caption and the coded price.
#include "data/rules/numeric.h"
#include "data/rules/rulecontext.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace kv::rules {

using num::Opt;
using num::Real;

// Measurement systems as stored in `metric`.
inline bool isImperial(const QString &metric) { return metric.trimmed() == QStringLiteral("英制"); }
inline bool isMetricSystem(const QString &metric) { return metric.trimmed() == QStringLiteral("公制"); }

// Export price = factory price / rate, rounded to `prcsize` decimals (0 to 6). nullopt when
// the rate is 0 or the decimals are outside 0 to 6 (the price keeps its value).
Opt exportPrice(Real rmbprice, Real rate, int prcsize);
// A change of the factory price or rate recomputes the export price only for 0 to 4 decimals.
inline bool exportPriceFollowsFactoryPrice(int prcsize) { return prcsize >= 0 && prcsize <= 4; }

// Pieces per carton = inner × outer, only when both are not 0.
Opt piecesPerCarton(Real inner, Real outer);

// Carton volume of a catalogue row, three decimals: m³ from cm ("公制") or cubic feet from
// inches ("英制"); nullopt for any other system.
Opt catalogueCartonVolume(Real length, Real width, Real height, const QString &metric);

struct MeasureTexts {
    QString length, width, height, volume;
};
// "50CM" … "0.06CBM" for "公制", "20IN" … "2.5CBFT" otherwise.
MeasureTexts measureTexts(Real length, Real width, Real height, Opt meas, const QString &metric);

// The carton units of a document's measurement system, as its Excel outputs and marks print
// them: "CM" and "KGS", or "IN" and "LBS" for "英制".
QString cartonLengthUnit(const QString &metric);
QString cartonWeightUnit(const QString &metric);
// 箱规: the carton's sizes joined by "X" with the length unit: "60X40X50CM", "24X16X20IN"
// ("英制"), each size in its shortest text.
QString cartonSpec(Real length, Real width, Real height, const QString &metric);

// The 20-foot part of the container quantities text (the text before " OR"), or "".
QString twentyFootPart(const QString &cnterqty);

// Container loading of one commodity.
struct ContainerInput {
    Real length = 0, width = 0, height = 0; // carton, cm or inch
    Real qtyctn = 0;                         // pieces per carton
    Real grsctn = 0;                         // gross weight per carton, kg or lb
    bool imperial = false;
    Real c20 = 0, c40 = 0, c40hq = 0;        // loadable volume, m³ or cubic feet
    Real c20wt = 0, c40wt = 0, c40hqwt = 0;  // weight limits in tonnes
    QString unit, packunit;
};
struct ContainerLoad {
    Real cartons20 = 0, cartons40 = 0, cartons40hq = 0;
    Real pieces20 = 0, pieces40 = 0, pieces40hq = 0;
    QString text; // "20' 5604PCS OR 467CTNS\r\n40' …\r\n40'HQ …"
};
// nullopt when the carton has no volume or no pieces (also when an imperial carton's volume
// rounds to 0 cubic feet, or the pieces per carton round to 0): `cnterqty` keeps its text.
std::optional<ContainerLoad> containerLoad(const ContainerInput &in);

// Carton volume of a contract line: m³ to four decimals, or cubic feet to three decimals
// for "英制". The line volume is cartons × that carton volume.
Real contractCartonVolume(Real length, Real width, Real height, const QString &metric);
inline Real contractLineVolume(Real packnum, Real length, Real width, Real height, const QString &metric)
{
    return packnum * contractCartonVolume(length, width, height, metric);
}

// A unit in the singular, in capitals: the listed plurals (PIECES → PIECE, BOXES → BOX,
// PCS → PC, SETS, PAIRS, DOZENS, CASES, CARTONS), else "ES" dropped after S, X, Z, CH or SH
// and otherwise the final "S"; a unit not ending in "S" is kept as stored.
QString singularUnit(const QString &unit);
// English price-unit caption (报价单位): `punit_e` + the unit in the singular.
QString priceUnitCaption(const QString &unit, const QString &punitE);

// Coded price: the price's text with a random four-digit number in front (`ck1`) and/or
// behind (`ck2`), each character replaced by its code letters from `mima`. Characters
// without a code are left out. Zero gives "". `random4` draws a number 1000..9999.
QString codedPrice(Real price, const PriceCode &code, const std::function<int()> &random4 = {});
// The price text back from a coded price; nullopt when it does not decode.
std::optional<QString> decodePrice(const QString &coded, const PriceCode &code);

// Shortest decimal text of a number (up to 15 significant digits, no exponent).
QString decimalText(Real x);

} // namespace kv::rules
