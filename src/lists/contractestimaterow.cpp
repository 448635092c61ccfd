/*
 * Reads one contract row, through a callback that hides where the row is stored, into the input
 * struct of the cost estimate.
 */
#include "lists/contractestimaterow.h"

namespace kv::lists {

const QStringList &contractEstimateColumns()
{
    // Positions in this string are the indexes used below: cntr_type is 0, curency is 20. A name
    // inserted in the middle shifts the later figures into wrong fields.
    static const QStringList c = QStringLiteral("cntr_type amount commission yjrate ckamt yjckrate ckcurency yjtax ghtax feerate "
                                                "frtrmb othrmb frtcurency othcurency gnfee yjamt ghamt yjusdrate yccost cost curency")
                                     .split(QLatin1Char(' '));
    return c;
}

rules::ContractEstimateInput contractEstimateInput(const std::function<QVariant(int)> &value, const QHash<QString, double> &usdRates)
{
    auto num = [&](int i) -> num::Real { return value(i).toDouble(); };
    auto str = [&](int i) { return value(i).toString().trimmed(); };
    rules::ContractEstimateInput in;
    in.kind = rules::contractKind(str(0));
    in.amount = num(1); in.commission = num(2); in.yjrate = num(3);
    in.ckamt = num(4); in.yjckrate = num(5); in.ckcurency = str(6);
    in.yjtax = num(7); in.ghtax = num(8); in.feerate = num(9);
    in.frtrmb = num(10); in.othrmb = num(11);
    in.frtcurency = str(12); in.othcurency = str(13);
    in.gnfee = num(14); in.yjamt = num(15); in.ghamt = num(16); in.yjusdrate = num(17);
    in.yccost = num(18); in.cost = num(19);
    // The code is trimmed and lowered before the lookup, so " USD" finds the key usd; an unlisted
    // currency leaves usdrate as the struct initialises it.
    if (auto it = usdRates.constFind(str(20).toLower()); it != usdRates.constEnd())
        in.usdrate = *it;
    return in;
}

} // namespace kv::lists
