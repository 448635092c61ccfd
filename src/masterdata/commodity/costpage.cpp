/*
 * Shows and recalculates a commodity's cost: material lines in a grid, fees, profit, tax and price
 * in a form, and the method of sharing fees as two radio buttons. The grid edits the goods dataset
 * and the form edits the cost row, and both are handed to recalculateCost, which does the
 * arithmetic. Leaving a fee box or clicking a method starts calculateFee, while calculatePrice is
 * the variant for outside callers. Changes in the cost row come back through showChoice, which
 * sets the buttons and hides the rate boxes when fees are entered directly.
 */
#include "masterdata/commodity/costpage.h"

#include "data/engine/dataset.h"
#include "data/rules/goodscost.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "masterdata/commodity/commoditylogic.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::commodity {

namespace {
// The boxes showChoice hides under the direct method. The tax rate is not among them, since it
// stays in use under both methods.
const char *const kRateFields[3] = {"mngfeerate", "salesfeerate", "profitrate"};
}

// The page keeps plain pointers to both datasets, so they have to outlive it.
CostPage::CostPage(Dataset *goods, Dataset *costs, std::function<void()> onMaterialButton, QWidget *parent)
    : QWidget(parent), goods_(goods), costs_(costs)
{
    setObjectName(QStringLiteral("TabSheet5"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);

    gridPanel_ = new QWidget(this);
    auto *gridLayout = new QVBoxLayout(gridPanel_);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    commandRow_ = new QWidget(gridPanel_);
    auto *commands = new QHBoxLayout(commandRow_);
    commands->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(commandRow_);
    grid_ = new forms::LineGrid(gridPanel_);
    grid_->setObjectName(QStringLiteral("DBGridEh4"));
    grid_->setAccessibleCaption(QStringLiteral("材料清单"));
    grid_->setColumns(goods_, {
        {.field = QStringLiteral("xh"), .caption = QStringLiteral("序号"), .width = 50},
        {.field = QStringLiteral("dm"), .caption = QStringLiteral("材料代码"), .width = 100,
         .onButton = [fn = std::move(onMaterialButton)](int) { if (fn) fn(); }},
        {.field = QStringLiteral("item"), .caption = QStringLiteral("材料名称"), .width = 160, .footer = forms::Footer::Text,
         .footerText = QStringLiteral("材料成本合计：")},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .width = 80},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 60},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价"), .width = 80},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 100, .footer = forms::Footer::Sum,
         .footerFormat = QStringLiteral("#,0.0000"), .readOnly = true},
        {.field = QStringLiteral("supplier"), .caption = QStringLiteral("工厂名称"), .width = 160, .readOnly = true},
    });
    gridLayout->addWidget(grid_, 1);
    v->addWidget(gridPanel_, 1);

    costPanel_ = new QWidget(this);
    auto *costLayout = new QHBoxLayout(costPanel_);
    costLayout->setContentsMargins(0, 0, 0, 0);
    auto *method = new QGroupBox(QStringLiteral("费用分摊方法"), costPanel_);
    method->setObjectName(QStringLiteral("dbrdChoice"));
    auto *methodLayout = new QVBoxLayout(method);
    byRate_ = new QRadioButton(rules::kShareByMaterialCost, method);
    direct_ = new QRadioButton(rules::kShareDirect, method);
    methods_ = new QButtonGroup(method);
    methods_->addButton(byRate_);
    methods_->addButton(direct_);
    methodLayout->addWidget(byRate_);
    methodLayout->addWidget(direct_);
    // Listens to clicked, which setChecked does not emit, so showing a stored method in showChoice
    // can't write it back or start a calculation.
    connect(byRate_, &QRadioButton::clicked, this, [this] { chooseMethod(rules::kShareByMaterialCost); });
    connect(direct_, &QRadioButton::clicked, this, [this] { chooseMethod(rules::kShareDirect); });
    costLayout->addWidget(method);

    // The form belongs to the page, but its boxes are built inside costPanel_, so they are hidden
    // together with it.
    form_ = new forms::Form(costs_, this);
    using forms::Control;
    QWidget *boxes = form_->build({
        {.caption = QStringLiteral("管理费 (%)"), .field = QStringLiteral("mngfeerate"), .control = Control::Number},
        {.caption = QStringLiteral("管理费(元)"), .field = QStringLiteral("mngfee"), .control = Control::Number},
        {.caption = QStringLiteral("销售费用 (%)"), .field = QStringLiteral("salesfeerate"), .control = Control::Number},
        {.caption = QStringLiteral("销售费用(元)"), .field = QStringLiteral("salesfee"), .control = Control::Number},
        {.caption = QStringLiteral("利润率(%)"), .field = QStringLiteral("profitrate"), .control = Control::Number},
        {.caption = QStringLiteral("利 润(元)"), .field = QStringLiteral("proft"), .control = Control::Number},
        {.caption = QStringLiteral("税   率(%)"), .field = QStringLiteral("taxrate"), .control = Control::Number},
        {.caption = QStringLiteral("商品价格"), .field = QStringLiteral("price"), .control = Control::Number},
        {.caption = QStringLiteral("税金"), .field = QStringLiteral("tax"), .control = Control::Number},
    }, 2, costPanel_);
    costLayout->addWidget(boxes, 1);
    // The fees follow when the focus leaves a rate, an amount or the tax rate (after the box
    // has stored its value).
    for (const char *f : {"mngfeerate", "mngfee", "salesfeerate", "salesfee", "profitrate", "proft", "taxrate"})
        if (auto *e = form_->controlAs<QLineEdit>(QString::fromLatin1(f)))
            connect(e, &QLineEdit::editingFinished, this, [this] {
                // editingFinished can also come from a box that is merely left, so the flag keeps
                // a read-only page from changing the cost row.
                if (!readOnly_)
                    calculateFee();
            });
    // Fixed text for the user, not read by any calculation. For example, C 100, F 10, L 20 and R
    // 10% give (100+10+20)*1.1 = 143, which matches the second formula with a tax of 13.
    auto *note = new QLabel(QStringLiteral("商品价格=(C+F+L)*(1+R)\nC：材料成本\nF：费用(管理费+销售费用)\nL：利润\nR：税率\n"
                                           "开票价格=材料成本+费用+利润+税金\n商品价格为含税开发票的价格"),
                            costPanel_);
    note->setObjectName(QStringLiteral("Memo1"));
    costLayout->addWidget(note);
    v->addWidget(costPanel_);

    hiddenNote_ = new QLabel(QStringLiteral("您没有查看价格的权限，成本核算不显示。"), this);
    hiddenNote_->setAlignment(Qt::AlignCenter);
    hiddenNote_->hide();
    v->addWidget(hiddenNote_);

    // Three signals lead to the same method, so the buttons and rate boxes follow a move to
    // another row, a reload and a changed value.
    connect(costs_, &Dataset::currentChanged, this, &CostPage::showChoice);
    connect(costs_, &Dataset::rowsReset, this, &CostPage::showChoice);
    connect(costs_, &Dataset::rowChanged, this, &CostPage::showChoice);
}

void CostPage::addCommands(const QList<QAction *> &materialCommands, QAction *calculate, QAction *print)
{
    auto *row = qobject_cast<QHBoxLayout *>(commandRow_->layout());
    for (QAction *a : materialCommands) {
        auto *b = new QToolButton(commandRow_);
        b->setDefaultAction(a);
        row->addWidget(b);
        // The shortcut works only while the focus is inside the widget holding the action, so the
        // same keys stay free elsewhere in the window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        grid_->view()->addAction(a);
    }
    // The context menu consists of the view's own actions, which is why the material commands were
    // added to it; calculate and print get buttons only.
    grid_->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    row->addStretch(1);
    for (QAction *a : {calculate, print}) {
        auto *b = new QToolButton(commandRow_);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(b);
    }
}

void CostPage::calculateFee()
{
    // A cell still being edited holds a value the dataset lacks, so it is committed first;
    // otherwise the sum would use the old quantity or price. Read-only state is not tested here
    // but by the callers in this class.
    grid_->commitEdit();
    recalculateCost(*costs_, *goods_, true);
}

void CostPage::calculatePrice()
{
    grid_->commitEdit();
    // Differs from calculateFee only in the flag passed on, and needs the same commit beforehand.
    recalculateCost(*costs_, *goods_, false);
}

void CostPage::chooseMethod(const QString &choice)
{
    if (readOnly_ || !costs_->isOpen() || costs_->isEmpty())
        return;
    // The method is stored before calculating because recalculateCost receives the datasets and a
    // flag, not the choice. An unchanged method is not written again, but clicking it still
    // recalculates.
    if (costs_->str(QStringLiteral("choice")) != choice)
        costs_->setValue(QStringLiteral("choice"), choice);
    calculateFee();
    showChoice();
}

void CostPage::showChoice()
{
    // With a closed or empty dataset the choice is an empty string and no field is read.
    const bool hasRow = costs_->isOpen() && !costs_->isEmpty();
    const QString choice = hasRow ? costs_->str(QStringLiteral("choice")) : QString();
    const bool direct = choice == rules::kShareDirect;
    for (const char *f : kRateFields)
        form_->setFieldVisible(QString::fromLatin1(f), !direct);
    // A row without a method checks neither button.
    const QSignalBlocker b1(byRate_), b2(direct_);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while both are set and then restored; without the restoring, both could be checked at once.
    methods_->setExclusive(false);
    byRate_->setChecked(choice == rules::kShareByMaterialCost);
    direct_->setChecked(direct);
    methods_->setExclusive(true);
}

void CostPage::setReadOnly(bool readOnly)
{
    // The flag is needed besides the disabled controls, because chooseMethod and the handler for
    // left boxes test it before changing the cost row.
    readOnly_ = readOnly;
    grid_->setReadOnly(readOnly);
    form_->setReadOnly(readOnly);
    byRate_->setEnabled(!readOnly);
    direct_->setEnabled(!readOnly);
}

// Swaps the grid and cost panels for the note. Only widgets are touched; the rows stay as they
// are.
void CostPage::setPricesVisible(bool visible)
{
    gridPanel_->setVisible(visible);
    costPanel_->setVisible(visible);
    hiddenNote_->setVisible(!visible);
}

void CostPage::refresh()
{
    form_->refresh();
    // The method buttons are not part of the form, so refreshing the form alone would leave them
    // and the rate boxes showing the previous state.
    showChoice();
}

} // namespace kv::commodity

#include "moc_costpage.cpp"
