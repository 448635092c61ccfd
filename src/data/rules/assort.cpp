/*
 * Arithmetic for one twelve-size carton row: its pieces, its volume and what its cartons hold
 * together, computed from the arguments with no shared state.
 */
#include "data/rules/assort.h"

#include <numeric>

namespace kv::rules {

int assortSubtotal(const std::array<int, 12> &sizes, int xishu, const QString &category)
{
    const int sum = std::accumulate(sizes.begin(), sizes.end(), 0);
    return category.trimmed() == kAssortOfInvoice ? sum * xishu : sum;
}

Real assortVolume(Real length, Real width, Real height, Real packnum)
{
    // Scaling by 1000 before the rounding leaves three decimals: 60 by 40 by 35 with 3 cartons
    // gives 252, then 0.252.
    return num::roundEven(length * 1000 * 0.01L * width * 0.01L * height * 0.01L * packnum) / 1000;
}

AssortTotals assortTotals(const std::array<int, 12> &sizes, Opt packnum, Opt grsctn, Opt netctn)
{
    AssortTotals t;
    if (!packnum || *packnum == 0)
        return t;
    t.quantity = Real(std::accumulate(sizes.begin(), sizes.end(), 0)) * *packnum;
    if (grsctn && *grsctn != 0)
        t.gross = *grsctn * *packnum;
    if (netctn && *netctn != 0)
        t.net = *netctn * *packnum;
    return t;
}

} // namespace kv::rules
