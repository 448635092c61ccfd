/*
 * Describes the cost window of an export-side contract to the shared base class: template, hidden
 * fields, template variables and three groups of fields. Two flags are worked out from the
 * person's rights when the window opens, and they drive both the hidden fields and the variables,
 * so screen and print follow the same decision. The field helpers settle whether a figure is
 * shown, typed or picked.
 */
#include "contracts/export/cntrcost.h"

#include "data/session.h"
#include "data/logincontext.h"

namespace kv::contracts {

namespace {

using forms::Control;
using forms::FieldSpec;

// A figure the window displays but does not let anyone type, whatever the contract's state;
// number() below makes the fields that can be typed in.
FieldSpec shown(const char *caption, const char *field, const char *tip = "")
{
    return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .readOnly = forms::Always,
                     .toolTip = QString::fromUtf8(tip)};
}

FieldSpec number(const char *caption, const char *field, const char *tip = "")
{
    return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Number,
                     .toolTip = QString::fromUtf8(tip)};
}

} // namespace

QStringList exportCostHiddenFields(bool caigou, bool totals)
{
    QStringList hidden;
    // This assigns the list, so it has to come before the totals are appended. The two flags are
    // independent: without caigou but with `totals`, twelve fields are hidden and both profit
    // totals still show; without either it is fourteen; with both the list is empty.
    if (!caigou)
        hidden = {QStringLiteral("ghtax"),   QStringLiteral("cost"),     QStringLiteral("实际盈亏"), QStringLiteral("ghamt"),
                  QStringLiteral("实际支出"), QStringLiteral("yjtax"),    QStringLiteral("预计人民币"), QStringLiteral("yccost"),
                  QStringLiteral("预计盈亏"), QStringLiteral("yjamt"),    QStringLiteral("预计支出"), QStringLiteral("实际人民币")};
    if (!totals)
        hidden << QStringLiteral("预计盈亏合计") << QStringLiteral("实际盈亏合计");
    return hidden;
}

TfrmCntrCost::TfrmCntrCost(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly)
    : ContractCostWindow(parent, header, std::move(calculateCost), readOnly, [] {
          // The spec is built as an argument of the base constructor, before this object is
          // complete, so the lambda captures nothing and takes what it needs from the session.
          CostWindowSpec s;
          s.objectName = QStringLiteral("frmCntrCost");
          s.templateFile = QStringLiteral("cntrcost.xml");
          const bool caigou = hasRight(Right::caigou);
          const bool totals = hasRight(Right::yingkui) || session().CurrentUserLevel == 1;
          s.hiddenFields = exportCostHiddenFields(caigou, totals);
          s.variables = {{QStringLiteral("cg"), caigou ? QStringLiteral("1") : QStringLiteral("0")},
                         {QStringLiteral("yk"), totals ? QStringLiteral("1") : QStringLiteral("0")}};
          // The groups are made when the base asks for them, because the currency list for the two
          // lookups is handed in at that moment. `money` stores the currency code itself, keyed by
          // `curency`.
          s.groups = [](Dataset *currencies) {
              auto money = [currencies](const char *caption, const char *field) {
                  return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Lookup,
                                   .list = currencies, .listKey = QStringLiteral("curency")};
              };
              return QList<CostGroup>{
                  {QStringLiteral("收入"),
                   {shown("合同金额", "amount"), shown("合同币种", "curency"), shown("折人民币", "折人民币"), shown("预计退税", "yjtax"),
                    shown("预计收入人民币", "预计人民币"), shown("实际退税", "ghtax"), shown("实际收入人民币", "实际人民币"),
                    shown("合同金额美元净价", "实际折美元"), number("美元兑人民币汇率", "yjusdrate", "美元兑人民币汇率")}},
                  {QStringLiteral("支出"),
                   {shown("佣金", "佣金"), shown("佣金人民币", "佣金人民币"), number("海 运 费 ", "freight"),
                    money("运费币种", "frtcurency"), number("运费折人民币", "frtrmb"), number("其它费用", "othfee"),
                    money("其他费用币种", "othcurency"), number("其他费用折人民币", "othrmb"), number("管理费率 %", "feerate"),
                    shown("管理费", "管理费", "管理费=管理费率X预计购货合同金额"), number("人民币费用", "gnfee"),
                    shown("预计购货金额", "yjamt"), shown("购货合同金额", "ghamt"), number("交货时预计汇率", "yjrate"),
                    shown("预计支出人民币", "预计支出"), shown("实际支出人民币", "实际支出")}},
                  {QStringLiteral("盈亏预测"),
                   {{.caption = QStringLiteral("交货日期"), .field = QStringLiteral("delivery"), .control = Control::Date},
                    shown("预测每美元成本", "yccost"), shown("预测每美元盈亏", "预计盈亏"), shown("实际每美元成本", "cost"),
                    shown("实际每美元盈亏", "实际盈亏"), shown("预测盈亏合计：", "预计盈亏合计"), shown("实际盈亏合计：", "实际盈亏合计")}},
              };
          };
          return s;
      }())
{
}

} // namespace kv::contracts

#include "moc_cntrcost.cpp"
