#pragma once
// Rules of the list pages that need no window: which columns a person sees, which commands
// the page tool bar enables, the cost-per-dollar footers of the contract pages and the
// exchange-cost footer of the cost page.
#include "data/rules/contract.h"
#include "lists/pagebase.h"
#include "data/rights.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace kv::lists {

struct PageDescriptor;

// What decides the visibility of price, cost and partner columns.
struct DisplayRights {
    bool price = false;     // the page item's price right
    bool caigou = false;    // 显示采购信息: purchase prices, factories
    bool xiaoshou = false;  // 显示销售信息: sales prices, customers and their amounts
    bool yingkui = false;   // 显示盈亏: costs and profits
    bool showjhamt = false; // 显示结汇金额: settled and contract amounts
    bool executive = false; // CurrentUserLevel is exactly 1
};
// The display rights of the signed-in person on a page with these item rights.
DisplayRights displayRights(const ItemRights &rights);

// The rule of one column.
enum class ColumnRule {
    Keep,              // no rule touches it: it keeps its designed visibility
    Show,
    Hide,
    Price,             // with the price right
    Sales,             // with 显示销售信息
    Purchase,          // with 显示采购信息
    Yingkui,           // with 显示盈亏
    Profit,            // with 显示盈亏, or for the executive level
    Settled,           // with 显示结汇金额
    PriceAndSales,     // with the price right and 显示销售信息
    PriceSalesSettled, // with the price right, 显示销售信息 and 显示结汇金额
};
// Whether a column is shown; nullopt for Keep.
std::optional<bool> columnVisible(ColumnRule rule, const DisplayRights &r);

// The commands of the page tool bar.
inline const QStringList &commandNames() { return pageCommandNames(); }
// SpeedButtonRefresh: a list with rows enables every command; an empty list only "新建" and
// "查找". "备货" and "图片" only on the pages that offer them. Then the page's fixed settings
// (command → enabled) override, except that a command acting on the current record stays off
// while the list is empty. "履约" follows only the fixed settings.
QHash<QString, bool> commandStates(const PageDescriptor &page, bool hasRows);

// Cost per US dollar of the contracts listed (CalAvgCost): actual = Σ 实际支出 ÷ Σ 实际折美元,
// estimated = Σ 预计支出 ÷ Σ 实际折美元, each rounded half to even to 4 decimals. Empty figures
// count as 0. Both are empty when the dollar sum is 0 (nothing to divide by).
struct AvgCosts {
    std::optional<double> actual;    // AvgCost
    std::optional<double> estimated; // AvgCost1
};
AvgCosts calAvgCost(const std::vector<rules::ContractEstimateInput> &contracts);

// The footer text of the cost page's "换汇成本" column: total 总支出 × 100 ÷ total 净收汇,
// rounded half to even to a whole number and divided by 100, in the shortest form; with a
// 净收汇 total of 0 the grid's own text stays.
QString exchangeCostFooter(double totalExpense, double totalNetProceeds, const QString &gridText);

// The figures of the contract pages' footers, as the statistics pages share them.
extern AvgCosts AvgCost;

} // namespace kv::lists
