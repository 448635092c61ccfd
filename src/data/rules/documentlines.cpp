#include "data/rules/documentlines.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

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
    const Real here = positions[current];
    // The lines next to it in position order (ties by their index, so duplicates keep a
    // stable order): the position of the line after it and of the line before it, if any.
    std::optional<Real> next, previous;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Real p = positions[i];
        if (i == current)
            continue;
        if (p > here || (p == here && i > current)) {
            if (!next || p < *next)
                next = p;
        } else if (!previous || p > *previous) {
            previous = p;
        }
    }

    // The group the new line joins and the open interval it must fall in.
    Real group, lo, hi;
    if (after) {
        group = std::floor(here);
        lo = here;
        hi = group + 1;
        if (next)
            hi = std::min(hi, *next);
    } else {
        group = here == std::floor(here) ? here - 1 : std::floor(here);
        hi = here;
        lo = group;
        if (previous)
            lo = std::max(lo, *previous);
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

    // Too narrow: the group's lines again in position order (ties by their index), the new
    // line in its place, each keeping its whole part. A line standing exactly on the whole
    // number keeps it.
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (std::floor(positions[i]) == group)
            members.push_back(i);
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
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
