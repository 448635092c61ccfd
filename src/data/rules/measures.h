#pragma once
// Carton measures of a line switched between the metric and the imperial system: lengths in
// centimetres or inches (1 in = 2.54 cm), weights in kilograms or pounds (1 lb = 0.454 kg, the
// factor the documents use), each rounded half to even to 0.01.
//
//   switchMeasures({50, 40, 30, 10, 9}, "公制", "英制") → {19.69, 15.75, 11.81, 22.03, 19.82}
//   switchMeasures(m, "英制", "英制") → nullopt: the line is in that system already
#include <QString>
#include <optional>

namespace kv::rules {

struct CartonMeasures {
    double length = 0, width = 0, height = 0; // cm or in
    double grsctn = 0, netctn = 0;            // kg or lb per carton
};

struct MeasureUnits {
    QString length, weight, volume; // "CM", "KGS", "CBM" or "IN", "LBS", "CUFT"
};

// The units of a system ("公制" or "英制"); nullopt for any other text.
std::optional<MeasureUnits> measureUnits(const QString &system);
// The measures in system `to` of a line that is in system `from`; nullopt when `to` is the
// system the line is in (nothing to convert) or either is no known system.
std::optional<CartonMeasures> switchMeasures(const CartonMeasures &m, const QString &from, const QString &to);

} // namespace kv::rules
