#include "data/rules/documentlines.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

namespace kv::rules {

namespace {

constexpr Real kStep = 0.01L;
constexpr int kDecimals = 6;

// Positions are stored as double: compare them as stored, or 1.01 would fit beside 1.01.
Real kept(Real x) { return Real(num::toStored(num::roundHalfEven(x, kDecimals))); }

// The first position of a renumbered group and the step between its lines: 0.01 apart while
// they fit below the next whole number, else evenly spread.
Real groupStep(std::size_t count)
{
    if (Real(count) * kStep < 1.0L)
        return kStep;
    return std::floor(1.0L / Real(count + 1) * 1e6L) / 1e6L;
}

} // namespace

LinePosition newLinePosition(const std::vector<Real> &positions, std::size_t current, bool after)
{
    LinePosition out;
    if (current >= positions.size())
        return out; // no line: the first line
    // Lines in position order (ties by their index, so duplicates keep a stable order).
    std::vector<std::size_t> order(positions.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
    const auto at = std::size_t(std::find(order.begin(), order.end(), current) - order.begin());
    const Real here = positions[current];

    // The group the new line joins and the open interval it must fall in.
    Real group, lo, hi;
    if (after) {
        group = std::floor(here);
        lo = here;
        hi = group + 1;
        if (at + 1 < order.size())
            hi = std::min(hi, positions[order[at + 1]]);
    } else {
        group = here == std::floor(here) ? here - 1 : std::floor(here);
        hi = here;
        lo = group;
        if (at > 0)
            lo = std::max(lo, positions[order[at - 1]]);
    }
    const Real near = kept(after ? here + kStep : here - kStep);
    if (near > lo && near < hi) {
        out.position = near;
        return out;
    }
    const Real mid = kept((lo + hi) / 2);
    if (mid > lo && mid < hi) {
        out.position = mid;
        return out;
    }

    // Too narrow: the group's lines again, the new line in its place, each keeping its whole
    // part. A line standing exactly on the whole number keeps it.
    std::vector<std::size_t> members;
    for (std::size_t i : order)
        if (std::floor(positions[i]) == group)
            members.push_back(i);
    std::size_t insertAt = 0; // place of the new line among the members
    if (after) {
        insertAt = std::size_t(std::find(members.begin(), members.end(), current) - members.begin()) + 1;
    } else {
        const auto it = std::find(members.begin(), members.end(), current);
        insertAt = it == members.end() ? members.size() : std::size_t(it - members.begin());
    }
    const bool wholeFirst = !members.empty() && positions[members.front()] == group;
    const Real step = groupStep(members.size() + 1);
    std::size_t slot = wholeFirst ? 0 : 1;
    for (std::size_t k = 0; k <= members.size(); ++k) {
        const Real p = kept(group + Real(slot) * step);
        ++slot;
        if (k == insertAt) {
            out.position = p;
            if (k == members.size())
                break;
            // The member at k takes the next slot.
            const Real q = kept(group + Real(slot) * step);
            ++slot;
            if (positions[members[k]] != q)
                out.moves.emplace_back(members[k], q);
            continue;
        }
        if (k < members.size() && positions[members[k]] != p)
            out.moves.emplace_back(members[k], p);
    }
    return out;
}

QString quantityText(const std::vector<std::pair<QString, Real>> &unitQuantities)
{
    std::map<QString, std::pair<QString, Real>> byUnit; // upper-case unit → shown unit, sum
    for (const auto &[unit, qty] : unitQuantities) {
        const QString u = unit.trimmed();
        if (u.isEmpty())
            continue;
        auto &slot = byUnit[u.toUpper()];
        if (slot.first.isEmpty() || u < slot.first)
            slot.first = u; // the same spelling whatever the order of the lines
        slot.second += qty;
    }
    QStringList parts;
    for (const auto &[key, shown] : byUnit)
        parts << QString::number(double(shown.second), 'g', 15) + shown.first;
    return parts.join(QLatin1Char('+'));
}

num::Opt totalPackages(Real packnumSum)
{
    if (packnumSum == 0)
        return std::nullopt;
    return num::roundEven(packnumSum);
}

Real lineTotal(Real sum) { return num::roundHalfEven(sum, 4); }

} // namespace kv::rules
