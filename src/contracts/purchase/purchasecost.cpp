/*
 * Describes the purchase contract's cost window as data and leaves its behaviour to the shared
 * ContractCostWindow. The specification names the template, the field groups and the print
 * variables, and the constructor hands it to the base class with the contract's header dataset.
 * Printing without the window goes through preparePurchaseCost, which builds its variables with
 * the same helper, so both ways give the template the same names.
 */
#include "contracts/purchase/purchasecost.h"

#include "data/logincontext.h"

namespace kv::contracts {

namespace {

using forms::Control;
using forms::FieldSpec;

// For figures that are calculated or belong to the contract itself; they are read-only even when
// the window is editable.
FieldSpec shown(const char *caption, const char *field)
{
    return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .readOnly = forms::Always};
}

FieldSpec number(const char *caption, const char *field, const char *tip = "")
{
    return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Number,
                     .toolTip = QString::fromUtf8(tip)};
}

// The template receives text flags: income allowed and expenses not gives xs = "1" and yk = "0".
QMap<QString, QString> printVariables(bool income, bool expenses)
{
    return {{QStringLiteral("xs"), income ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("yk"), expenses ? QStringLiteral("1") : QStringLiteral("0")}};
}

CostWindowSpec purchaseCostSpec()
{
    CostWindowSpec s;
    s.objectName = QStringLiteral("frmPurchaseCost");
    s.templateFile = QStringLiteral("purchasecost.xml");
    // Read once for each specification and captured by value below, so the visible groups and the
    // print variables follow the same rights.
    const bool income = hasRight(Right::xiaoshou), expenses = hasRight(Right::yingkui);
    s.variables = printVariables(income, expenses);
    // A function rather than a ready list, because the currency fields need the dataset that is
    // passed in when the groups are built.
    s.groups = [income, expenses](Dataset *currencies) {
        auto money = [currencies](const char *caption, const char *field) {
            return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Lookup,
                             .list = currencies, .listKey = QStringLiteral("curency")};
        };
        // The last value of the first two groups is the right that governs them; the forecast
        // group gives none and takes the type's default.
        return QList<CostGroup>{
            {QStringLiteral("收入"),
             {shown("出口金额", "ckamt"), shown("出口币种", "ckcurency"), shown("折人民币", "折人民币"), shown("退税人民币", "ghtax"),
              shown("收入合计人民币", "实际人民币"), shown("合同金额美元净价", "实际折美元"), shown("出口币种汇率", "yjckrate"),
              number("美元兑人民币汇率", "yjusdrate", "美元兑人民币汇率")},
             income},
            {QStringLiteral("支出"),
             {shown("佣金", "佣金"), shown("佣金人民币", "佣金人民币"), number("运费", "freight"), money("运费币种", "frtcurency"),
              number("运费折人民币", "frtrmb"), number("其他费用", "othfee"), money("其他费用币种", "othcurency"),
              number("其他费用折人民币", "othrmb"), number("管理费率 %", "feerate"),
              {.caption = QStringLiteral("管理费人民币"), .field = QStringLiteral("管理费"), .readOnly = forms::Always,
               .toolTip = QStringLiteral("管理费=管理费率X预计购货合同金额")},
              number("人民币费用", "gnfee"), shown("购货合同金额", "amount"), shown("购货合同币种", "curency"),
              shown("购货金额折人民币", "购货人民币"), number("交货时预计汇率", "yjrate", "购货合同货币对人民币汇率预测"),
              shown("支出合计人民币", "实际支出")},
             expenses},
            {QStringLiteral("盈亏预测"),
             {{.caption = QStringLiteral("交货日期"), .field = QStringLiteral("delivery"), .control = Control::Date},
              shown("每美元成本", "cost"), shown("每美元盈亏", "实际盈亏"), shown("盈亏合计人民币", "实际盈亏合计")}},
        };
    };
    return s;
}

} // namespace

// The caller passes the two rights in, and the login's rights are not consulted here.
bool preparePurchaseCost(const QString &templatePath, Dataset *header, bool income, bool expenses, report::PreparedReport *pages,
                         QString *error)
{
    return prepareContractCost(templatePath, header, printVariables(income, expenses), pages, error);
}

// The specification is made anew for each window, so a window opened later reads the rights again.
TfrmPurchaseCost::TfrmPurchaseCost(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly)
    : ContractCostWindow(parent, header, std::move(calculateCost), readOnly, purchaseCostSpec())
{
}

} // namespace kv::contracts

#include "moc_purchasecost.cpp"
