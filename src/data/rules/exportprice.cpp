/*
 * Reprices one commodity and checks the typed settings that drive it. repriceInputRefusal comes
 * first: it returns a message to show, or fills the RepriceSettings that repricedCommodity then
 * applies to each commodity. Neither keeps any state.
 */
#include "data/rules/exportprice.h"

#include <QLocale>

namespace kv::rules {

CommodityPrices repricedCommodity(const CommodityPrices &in, const RepriceSettings &s)
{
    CommodityPrices out = in;
    if (s.method == RepriceMethod::ByRate) {
        if (s.exchangeRate <= 0)
            return in;
        out.usdprice = in.rmbprice / s.exchangeRate;
        out.rate = s.exchangeRate;
    } else {
        const num::Real f = 1 + s.percent / 100;
        if (s.alsoFactoryPrice)
            out.rmbprice = in.rmbprice * f;
        // With rmbprice 72, usdprice 10 and 5 percent on the export price alone, usdprice becomes
        // 10.5 and the rate 6857.14 rounded to 6857, then 6.857.
        out.usdprice = in.usdprice * f;
        // The rate follows the new prices, taken before the export price is rounded.
        if (out.usdprice != 0)
            out.rate = num::roundEven(out.rmbprice * 1000 / out.usdprice) / 1000;
    }
    if (in.prcsize >= 0 && in.prcsize <= 6)
        out.usdprice = num::roundHalfEven(out.usdprice, in.prcsize);
    return out;
}

std::optional<QString> repriceInputRefusal(RepriceMethod method, const QString &percentText, num::Real rate,
                                           bool alsoFactoryPrice, RepriceSettings *settings)
{
    RepriceSettings s;
    s.method = method;
    if (method == RepriceMethod::ByPercent) {
        bool ok = false;
        const QString t = percentText.trimmed();
        double p = t.toDouble(&ok);
        // The first attempt expects a decimal point; the system locale then allows its own form,
        // such as 12,5 where the comma is the decimal sign.
        if (!ok)
            p = QLocale::system().toDouble(t, &ok);
        if (!ok)
            return QStringLiteral("请输入增减百分比");
        if (p == 0)
            return QStringLiteral("增减百分比不能为0");
        s.percent = p;
        s.alsoFactoryPrice = alsoFactoryPrice;
    } else {
        if (!(rate > 0))
            return QStringLiteral("请输入换汇率");
        s.exchangeRate = rate;
    }
    // Reached only when the checks pass, so a refusal leaves the caller's settings untouched.
    if (settings)
        *settings = s;
    return std::nullopt;
}

} // namespace kv::rules
