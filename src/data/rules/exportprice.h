#pragma once
// Repricing the catalogue's export prices in one run ("调整商品出口价格", "更新商品出口价格"):
// either from the factory price and an exchange rate, or by raising or lowering the present
// prices by a percentage. Pure figures over one commodity; the run (which commodities, the
// transaction, the skipped ones) is masterdata/catalogue/reprice.h.
#include "data/rules/numeric.h"

#include <QString>
#include <optional>

namespace kv::rules {

enum class RepriceMethod {
    ByRate,    // "按汇率计算": usdprice = rmbprice / rate
    ByPercent, // "在现有价格上增减%": usdprice × (1 + p/100)
};

struct RepriceSettings {
    RepriceMethod method = RepriceMethod::ByRate;
    num::Real exchangeRate = 0;  // yuan per dollar (yuqi.rate), > 0 for ByRate
    num::Real percent = 0;       // p, not 0 for ByPercent; may be negative
    bool alsoFactoryPrice = false; // "同时调整人民币价格" (ByPercent only)
};

// One commodity's prices as stored (an empty price reads 0).
struct CommodityPrices {
    num::Real rmbprice = 0; // factory price in yuan
    num::Real usdprice = 0; // export price in dollars
    num::Real rate = 0;     // the commodity's own exchange rate
    int prcsize = 2;        // decimals of the export price
};

// The new prices of one commodity:
//   ByRate     usdprice = rmbprice / exchangeRate, rate = exchangeRate;
//   ByPercent  f = 1 + p/100; rmbprice × f when alsoFactoryPrice; usdprice × f;
//              rate = round(rmbprice × 1000 / usdprice) / 1000 from the new, unrounded
//              usdprice (a zero usdprice keeps the rate);
// then usdprice is rounded to prcsize decimals, half to even, for prcsize 0 to 6 (the
// catalogue's export-price decimals); other values leave it unrounded. A zero exchange rate
// changes nothing.
CommodityPrices repricedCommodity(const CommodityPrices &in, const RepriceSettings &s);

// The input checks of both dialogs, in their order, over the typed texts: the percentage
// method needs a number ("请输入增减百分比") that is not 0 ("增减百分比不能为0"); the rate method a
// rate above 0 ("请输入换汇率"). nullopt when the run may go on; *settings then holds the
// parsed values.
std::optional<QString> repriceInputRefusal(RepriceMethod method, const QString &percentText, num::Real rate,
                                           bool alsoFactoryPrice, RepriceSettings *settings);

} // namespace kv::rules
