/*
 * Computes the extra values that printed documents show and decides which price columns a person
 * may not see. The amounts build on each other: the commission is rounded to cents, the net
 * subtracts it, and the net is then spelled out in English or Chinese. The column functions only
 * return names, so removing the columns is up to the caller.
 */
#include "data/rules/reportfields.h"

#include "data/rules/commodity.h"
#include "data/rules/words.h"

#include <cmath>

namespace kv::rules {

using num::Real;

num::Opt reportMeas(Real length, Real width, Real height, const QString &metric)
{
    return catalogueCartonVolume(length, width, height, metric.trimmed());
}

ReportUnits reportUnits(const QString &metric)
{
    if (metric.trimmed() == QStringLiteral("英制"))
        return {QStringLiteral("IN"), QStringLiteral("lbs"), QStringLiteral("CBFT")};
    return {QStringLiteral("CM"), QStringLiteral("KGS"), QStringLiteral("CBM")};
}

Real commissionAmount(Real commissionPercent, Real amount)
{
    // Commission 5 on 1234.56 gives 61.728, rounded to 61.73; passing that to netAmount gives
    // 1172.83, so the printed figures add up.
    return num::roundEven(commissionPercent / 100 * amount * 100) / 100;
}

Real netAmount(Real amount, Real commissionAmount)
{
    return num::roundEven((amount - commissionAmount) * 100) / 100;
}

QString netInEnglishWords(Real net)
{
    if (net == 0)
        return {};
    // The sign is split off because the words are made from the absolute value, written with
    // exactly two decimals; MINUS is put back at the end.
    const Real magnitude = std::fabs(net);
    const auto words = amountToEnglishWords(QString::number(double(magnitude), 'f', 2), false);
    if (!words)
        return {};
    return net < 0 ? QStringLiteral("MINUS ") + *words : *words;
}

QString netInChineseWords(Real net)
{
    return net == 0 ? QString() : amountToChineseCapitals(net);
}

num::Opt processingAmount(num::Opt quantity, num::Opt unitprice)
{
    // An empty factor gives an empty amount, not 0, and the product is left unrounded.
    if (!quantity || !unitprice)
        return std::nullopt;
    return *quantity * *unitprice;
}

QStringList purchasePriceColumns(const QString &table)
{
    // Table names match in any case. A table not listed gives an empty list, so nothing is hidden
    // for it.
    const QString t = table.toLower();
    if (t == QStringLiteral("price"))
        return {QStringLiteral("yccost")};
    if (t == QStringLiteral("pricelst"))
        return {QStringLiteral("gcprice"), QStringLiteral("rmbprice")};
    if (t == QStringLiteral("cdetails"))
        return {QStringLiteral("gcprice"), QStringLiteral("rmbprice")};
    return {};
}

QStringList salesPriceColumns(const QString &table)
{
    const QString t = table.toLower();
    if (t == QStringLiteral("price"))
        return {QStringLiteral("amount")};
    if (t == QStringLiteral("pricelst") || t == QStringLiteral("cdetails") || t == QStringLiteral("orderdetails"))
        return {QStringLiteral("unitprice"), QStringLiteral("amount"), QStringLiteral("usdprice")};
    if (t == QStringLiteral("contract"))
        return {QStringLiteral("amount")};
    return {};
}

QStringList hiddenContractPriceColumns(const QString &table, bool paidByUs, bool cg, bool xs)
{
    const QString t = table.toLower();
    // own holds the document's own prices, whose flag depends on who pays; purchase holds costs
    // that need cg in every case.
    QStringList own, purchase;
    if (t == QStringLiteral("contract")) {
        own = {QStringLiteral("amount"), QStringLiteral("usdamt1"), QStringLiteral("ckamt")};
        purchase = {QStringLiteral("cost"), QStringLiteral("yccost"), QStringLiteral("ghamt"), QStringLiteral("yjamt"),
                    QStringLiteral("ghtax"), QStringLiteral("yjtax"), QStringLiteral("预计盈亏总计"), QStringLiteral("实际盈亏总计")};
    } else if (t == QStringLiteral("cdetails")) {
        own = {QStringLiteral("unitprice"), QStringLiteral("amount"), QStringLiteral("报关单价")};
        purchase = {QStringLiteral("gcprice"), QStringLiteral("yjcgdj"), QStringLiteral("ghrmb"), QStringLiteral("djrmb"),
                    QStringLiteral("unitprice1")};
    } else if (t == QStringLiteral("jiagong")) {
        // Processing lines have purchase columns only, so paidByUs and xs make no difference to
        // them.
        purchase = {QStringLiteral("unitprice")};
    }
    QStringList hidden;
    if (!cg)
        hidden << purchase;
    // When the company pays, cg alone decides and xs is ignored. For sales lines in cdetails with
    // cg but without xs, unitprice, amount and 报关单价 are hidden while gcprice stays visible.
    if (!(paidByUs ? cg : xs))
        hidden << own;
    hidden.removeDuplicates();
    return hidden;
}

} // namespace kv::rules
