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
    return num::roundEven(length * 1000 * 0.01L * width * 0.01L * height * 0.01L * packnum) / 1000;
}

} // namespace kv::rules
