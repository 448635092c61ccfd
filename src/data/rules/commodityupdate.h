#pragma once
// The catalogue update from document lines ("更新商品库", `UpdateCommodity`): which commodity
// columns a line writes, as a plan over plain values.
//
// The dialog shows numbered boxes (the numbers are the boxes' own, CheckBox1 … CheckBox32);
// each box stands for one group of commodity columns. For a document kind, the ticked boxes
// and one line (its values by column name; a column the lines lack is absent) the plan lists
// the commodity columns to set, in box order:
//
//   auto writes = rules::commodityUpdatePlan({.kind = 2, .ticked = {3, 7}, .priceCurrencyMatches = true}, line);
//   for (const auto &w : writes) commodity.setValue(w.column, w.value);   // the catalogue's rules run
//
// A text goes in only when it is not empty and a number only when it is not 0, except the
// barcodes (27, 29), the purchase price (23), the minimum order (22) and the remark (26),
// which go in whatever they hold. The unit price (7) goes in only when the document's currency
// is the commodity's (an export price in another currency would be read as the commodity's).
// Sample lines cross the Chinese columns: their `commodity_c` is the commodity's
// `description_c` and their `description_c` its `commodity_c`.
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kv::rules {

// A box of the dialog: its number, caption and whether it is ticked when the dialog opens.
struct UpdateBox {
    int number;
    QString caption;
    bool tickedAtStart = true;
};
// The 27 field boxes in the dialog's order.
const QList<UpdateBox> &updateBoxes();
inline constexpr int kUnitPriceBox = 7;
inline constexpr int kPictureBox = 19; // "产品图片": the line's pictures (quotations, inquiries, samples)
// The targets of an unsettled shipping document (18): "商品资料库", "购货合同", "出口合同".
inline constexpr int kCatalogueTargetBox = 21;
inline constexpr int kPurchaseTargetBox = 20;
inline constexpr int kExportTargetBox = 24;

// Whether a box is shown for the document kind (2, 20, 4–7, 11, 13, 18, 19, 40).
bool updateBoxShown(int kind, int box);
// Whether the kind offers the contract targets (only an unsettled shipping document).
inline bool updateHasContractTargets(int kind) { return kind == 18; }
// Whether the kind carries pictures into the catalogue.
inline bool updateCarriesPictures(int kind) { return kind == 2 || kind == 20 || kind == 40; }
// Whether every line records the document partner's price as a supplier price
// (inquiries and purchase contracts, ticked or not).
inline bool updateRecordsSupplierPrices(int kind) { return kind == 20 || kind == 5; }

// The commodity column of the unit price: `rmbprice` for purchase, sales, processing contracts
// and inquiries (5, 7, 13, 20), `usdprice` for the others.
QString unitPriceColumn(int kind);
// Whether a line's price may go into a commodity kept in `commodityCurrency` (letter case
// ignored; a commodity without a currency takes the document's).
bool priceCurrencyMatches(const QString &documentCurrency, const QString &commodityCurrency);

struct CommodityWrite {
    QString column;
    QVariant value;
    bool operator==(const CommodityWrite &o) const { return column == o.column && value == o.value; }
};

struct CommodityUpdate {
    int kind = 0;
    QSet<int> ticked;
    bool priceCurrencyMatches = true;
};
// The commodity columns that `line` writes (see the head of this file).
QList<CommodityWrite> commodityUpdatePlan(const CommodityUpdate &update, const QVariantMap &line);
// A line's value by column name, letter case ignored; an invalid QVariant when the lines lack it.
QVariant lineColumn(const QVariantMap &line, const QString &column);

// The contract lines that an unsettled shipping document's line reaches (`cdetails`): the
// purchase lines bought for its export contract (`wxht` = the line's `order_id`) or, with
// `exportSide`, the export contract's own lines (`cntr_id` = `order_id`). The ticked groups
// as `cdetails` columns: description, customer item (from `客户货号`), Chinese name (the
// export line's `commodity_c`), English name, carton figures, quantity with cartons (22) and
// for the export line the unit price (7); texts only when not empty, numbers only when not 0.
// The caller recomputes the line's amount and the contract's total.
QList<CommodityWrite> contractLinePlan(bool exportSide, const QSet<int> &ticked, const QVariantMap &line);

// What a commodity that the update creates starts with, before the plan.
struct NewCommodityFacts {
    int kind = 0;
    QVariantMap header;   // the document: depart, salesman, company_id, prcsize
    QVariantMap line;     // the line: gsitem, unit (unit_e), punit, package_e (packunit)
    QString currency;     // the document's currency (empty: "USD")
    double taxrate = 0;   // yuqi.taxrate
    double addtax = 0;    // yuqi.addtax
    QDate today;
};
QList<CommodityWrite> newCommodityValues(const NewCommodityFacts &facts);

} // namespace kv::rules
