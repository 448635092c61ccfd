/*
 * Turns a system name into its unit labels and converts carton measures between the two systems.
 * switchMeasures uses measureUnits as its test for a known name, then fixes one direction and
 * applies it to all five figures.
 */
#include "data/rules/measures.h"

#include "data/rules/numeric.h"

namespace kv::rules {

namespace {

const QString kMetric = QStringLiteral("公制");
const QString kImperial = QStringLiteral("英制");

} // namespace

std::optional<MeasureUnits> measureUnits(const QString &system)
{
    if (system.trimmed() == kMetric)
        return MeasureUnits{QStringLiteral("CM"), QStringLiteral("KGS"), QStringLiteral("CBM")};
    if (system.trimmed() == kImperial)
        return MeasureUnits{QStringLiteral("IN"), QStringLiteral("LBS"), QStringLiteral("CUFT")};
    return std::nullopt;
}

std::optional<CartonMeasures> switchMeasures(const CartonMeasures &m, const QString &from, const QString &to)
{
    const QString a = from.trimmed(), b = to.trimmed();
    // Past this test both names are known and differ, so looking at the target alone settles the
    // direction.
    if (!measureUnits(a) || !measureUnits(b) || a == b)
        return std::nullopt;
    const bool toImperial = b == kImperial;
    // Round(x × factor × 100) / 100 into metric, Round(x ÷ factor × 100) / 100 into imperial.
    auto length = [toImperial](double x) {
        // Each switch rounds, so going there and back can drift: 50 cm gives 19.69 in, which
        // returns as 50.01 cm.
        const num::Real v = toImperial ? num::Real(x) / 2.54L : num::Real(x) * 2.54L;
        return num::toStored(num::roundHalfEven(v, 2));
    };
    auto weight = [toImperial](double x) {
        const num::Real v = toImperial ? num::Real(x) / 0.454L : num::Real(x) * 0.454L;
        return num::toStored(num::roundHalfEven(v, 2));
    };
    return CartonMeasures{length(m.length), length(m.width), length(m.height), weight(m.grsctn), weight(m.netctn)};
}

} // namespace kv::rules
