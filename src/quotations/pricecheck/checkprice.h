#pragma once
// The price check of a quotation, an inquiry or an export-side contract: adjusted unit prices
// for every line at once — a rise or fall, freight spread over the lines (a percentage, an
// amount per unit, containers or cubic metres shared by volume) and insurance on the price
// reached after freight — rounded to the document's price decimals. Nothing here touches a
// window; the dialog (checkpricewindow.h) shows the rows and hands the result back.
//
//   auto rows = checkRowsOf(lines, QStringLiteral("MOD"));
//   CheckRules rules; rules.change = true; rules.changePercent = "5";
//   if (runPriceCheck(rows, rules) == CheckOutcome::Shown) ...
//   applyCheckedPrices(lines, rows, &err);   // unitprice of matching lines, one transaction
#include "data/engine/db.h"

#include <QString>
#include <QVector>

namespace kv {
class Dataset;
}

namespace kv::quotations {

// One line of the document as the check sees it (the rows are kept in line order).
struct CheckRow {
    double item = 0;
    double quantity = 0;
    QString gsitem, description, descriptionC, commodity, commodityC;
    double meas = 0;        // the line's volume in cubic metres: carton L × W × H (cm) × cartons
    double unitprice1 = 0;  // 标准单价, the price now
    double priceadd = 0;    // 单价增减
    double freight = 0;     // 运费
    double insurance = 0;   // 保险费
    double unitprice2 = 0;  // 调整单价, the adjusted price
    int row = -1;           // the line's row in the document's lines
    bool unfreighted = false; // no pieces to spread freight by volume over: no freight taken
};

enum class FreightMethod { Percent, Containers, PerCubicMetre };

// The boxes of the rules page as typed; a box that is no number counts as described at each
// step (a percentage box falls back to its amount box, anything else counts 0).
struct CheckRules {
    bool change = false;
    QString changePercent, changeAmount;
    bool freight = false;
    FreightMethod method = FreightMethod::Containers;
    QString freightPercent, freightAmount;
    QString perContainer, containers = QStringLiteral("1");
    QString perCubicMetre;
    bool insurance = false;
    QString insuredPercent = QStringLiteral("110"), premiumPercent;
    double totalVolume = 0; // the document's total volume (the figure shown as "商品总体积：")
    int priceDecimals = 2;  // the document's prcsize; 5 and 6 are not rounded
};

enum class CheckOutcome {
    Shown, // every step ran: show the detail page
    Ended, // a step found no lines: nothing more, no page change
    NoContainerFreight, // container freight came to 0: nothing more, the rules page stays
};

// The rows of the document's lines in line order, every adjusted figure reset (freight,
// insurance and the change 0, both prices the line's unit price). `quantityField` is "MOD"
// for quotation and inquiry lines, "quantity" for contract lines.
QVector<CheckRow> checkRowsOf(Dataset &lines, const QString &quantityField);

// Runs the steps on `rows` (fresh from checkRowsOf). A line without quantity takes no share
// of freight by volume (the price per unit cannot carry it), keeps its price and is marked
// `unfreighted`.
CheckOutcome runPriceCheck(QVector<CheckRow> &rows, const CheckRules &rules);
// The lines that took no freight by volume, for the message after the check ("" when none):
// "以下商品数量为0，未分摊运费：" and their item numbers.
QString unfreightedText(const QVector<CheckRow> &rows);

// Every line of `lines` takes the adjusted price of its own row (two lines of one item each
// their own) when that price is not 0; the lines' rules recompute the rest. The posts run in
// one transaction: written at once where the lines are written when posted, pending for the
// editor's save where it holds them. False with `err` on a failure.
bool applyCheckedPrices(Dataset &lines, const QVector<CheckRow> &rows, DbError *err);

} // namespace kv::quotations
