/*
 * Works out what a list page shows and allows: column visibility, command states and cost footers.
 * displayRights() gathers the flags that columnVisible() then tests against one column's rule. The
 * cost functions compute from the figures handed to them and only return the result; AvgCost is
 * left for callers to set. A zero divisor gives empty figures or the caller's own text.
 */
#include "lists/listfigures.h"

#include "lists/pagedescriptor.h"

#include "data/session.h"
#include "data/rules/numeric.h"
#include "data/logincontext.h"

namespace kv::lists {

AvgCosts AvgCost;

DisplayRights displayRights(const ItemRights &rights)
{
    DisplayRights r;
    r.price = rights.price;
    r.caigou = hasRight(Right::caigou);
    r.xiaoshou = hasRight(Right::xiaoshou);
    r.yingkui = hasRight(Right::yingkui);
    r.showjhamt = hasRight(Right::showjhamt);
    r.executive = session().CurrentUserLevel == LevelGeneralManager;
    return r;
}

std::optional<bool> columnVisible(ColumnRule rule, const DisplayRights &r)
{
    switch (rule) {
    case ColumnRule::Keep: return std::nullopt;
    case ColumnRule::Show: return true;
    case ColumnRule::Hide: return false;
    case ColumnRule::Price: return r.price;
    case ColumnRule::Sales: return r.xiaoshou;
    case ColumnRule::Purchase: return r.caigou;
    case ColumnRule::Yingkui: return r.yingkui;
    case ColumnRule::Profit: return r.yingkui || r.executive;
    case ColumnRule::Settled: return r.showjhamt;
    case ColumnRule::PriceAndSales: return r.price && r.xiaoshou;
    case ColumnRule::PriceSalesSettled: return r.price && r.xiaoshou && r.showjhamt;
    }
    // Reached only by a value outside the enumeration, which is then treated like Keep.
    return std::nullopt;
}

QHash<QString, bool> commandStates(const PageDescriptor &page, bool hasRows)
{
    // Only these two need no current record.
    auto needsRow = [](const QString &c) { return c != QStringLiteral("新建") && c != QStringLiteral("查找"); };
    QHash<QString, bool> s;
    for (const QString &c : commandNames())
        s.insert(c, hasRows || !needsRow(c));
    // These entries replace what the loop set, so they come after it, and before the fixed
    // settings, which can still turn 履约 on when there are rows.
    s.insert(QStringLiteral("备货"), hasRows && page.stockUpCommand);
    s.insert(QStringLiteral("履约"), false);
    s.insert(QStringLiteral("图片"), hasRows && page.pictureCommand);
    const QHash<QString, bool> &fixed = page.commands;
    for (auto it = fixed.constBegin(); it != fixed.constEnd(); ++it)
        s.insert(it.key(), it.value() && (hasRows || !needsRow(it.key())));
    return s;
}

AvgCosts calAvgCost(const std::vector<rules::ContractEstimateInput> &contracts)
{
    num::Real usd = 0, actual = 0, expected = 0;
    for (const rules::ContractEstimateInput &in : contracts) {
        const rules::ContractEstimate e = rules::contractEstimate(in);
        // Each figure defaults on its own: a contract without a dollar amount still adds its
        // spending.
        usd += e.netUsd.value_or(0);
        actual += e.expenditureActual.value_or(0);
        expected += e.expenditureExpected.value_or(0);
    }
    AvgCosts r;
    if (usd == 0)
        return r;
    // Scaling before rounding keeps four decimals: 71234.56 spent for 10000 dollars is rounded to
    // 71235, giving 7.1235.
    r.actual = num::toStored(num::roundEven(actual * 10000 / usd) / 10000);
    r.estimated = num::toStored(num::roundEven(expected * 10000 / usd) / 10000);
    return r;
}

QString exchangeCostFooter(double totalExpense, double totalNetProceeds, const QString &gridText)
{
    if (totalNetProceeds == 0)
        return gridText;
    // Totals of 850 and 100 give 850, then 8.5, shown without trailing zeros.
    const num::Real v = num::roundEven(num::Real(totalExpense) * 100 / num::Real(totalNetProceeds)) / 100;
    return QString::number(num::toStored(v), 'g', 15);
}

} // namespace kv::lists
