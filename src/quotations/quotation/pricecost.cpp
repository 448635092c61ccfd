/*
 * Builds the cost window on the quotation's header, together with free functions for its lookup
 * data, field groups and close checks. The constructor opens the currencies and forward rates on
 * the header's database, binds one form to the header, and runs the calculation once so the first
 * figures shown are current. After that, typed values reach the header through the form,
 * calculate() runs the caller's callback and rereads the fields, and done() decides whether the
 * window may close. The window only points to the header and does not post it.
 */
#include "quotations/quotation/pricecost.h"

#include "data/engine/dataset.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "quotations/quotation/quotationlogic.h"
#include "forms/dosmove.h"
#include "forms/messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::quotations {

Dataset *openFeeCurrencies(QObject *owner, const Db &db)
{
    auto *d = new Dataset(db, QStringLiteral("currencies"), owner);
    d->setSql(QStringLiteral("select curency, name from curency order by curency"));
    d->setReadOnly(true);
    d->open();
    return d;
}

Dataset *openForwardRates(QObject *owner, const Db &db)
{
    auto *d = new Dataset(db, QStringLiteral("adoYqrate"), owner);
    d->setSql(QStringLiteral("select * from yqrate order by nian,yue"));
    d->setReadOnly(true);
    d->open();
    return d;
}

QGroupBox *costGroup(QWidget *parent, forms::Form *form, const QString &caption, const QList<forms::FieldSpec> &fields, int columns)
{
    auto *box = new QGroupBox(caption, parent);
    // The Maximum height keeps a group at the height its fields need; spare height goes to the
    // stretch below the groups instead of pulling the rows apart.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(form->build(fields, columns, box));
    return box;
}

bool passCostCloseChecks(QWidget *parent, const QString &title, const Dataset &header, forms::Form *form)
{
    // Without a header record there is no fee to check, so closing is allowed.
    if (!header.isOpen() || header.isEmpty())
        return true;
    // The figures come from the dataset, not from the controls, so the caller must have committed
    // a value still being typed; done() does this by moving the focus.
    const QList<CostCheck> checks = priceCostCloseChecks(
        header.num(QStringLiteral("freight")), header.num(QStringLiteral("frtrmb")), header.str(QStringLiteral("frtcurency")),
        header.num(QStringLiteral("othfee")), header.num(QStringLiteral("othrmb")), header.str(QStringLiteral("othcurency")));
    if (checks.isEmpty())
        return true;
    for (const CostCheck &c : checks)
        showMessage(parent, title, c.message);
    // Without a form, or without a control for the field, only the focus step is skipped; the
    // answer is still false.
    if (QWidget *w = form ? form->control(checks.first().field) : nullptr)
        w->setFocus();
    return false;
}

TfrmPriceCost::TfrmPriceCost(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly)
    : QDialog(parent), header_(header), calculate_(std::move(calculateCost)), readOnly_(readOnly)
{
    using forms::Control;
    using forms::FieldSpec;
    setObjectName(QStringLiteral("frmPriceCost"));
    setWindowTitle(QStringLiteral(" 成本测算"));
    setModal(true);

    // Both datasets must be open before the groups and the grid are built: the currency lookups
    // take currencies_ as their list and the rate grid takes yqrate_.
    currencies_ = openFeeCurrencies(this, header->db());
    yqrate_ = openForwardRates(this, header->db());
    form_ = new forms::Form(header, this);
    // Read once, for the captions only: with `USD` in the header, the first field is titled
    // 报价金额(USD).
    const QString currency = header->str(QStringLiteral("curency"));
    auto group = [this](const QString &caption, const QList<FieldSpec> &fields, int columns) {
        return costGroup(this, form_, caption, fields, columns);
    };
    // For results of the calculation: they are read-only even when the quotation can be edited.
    auto shown = [](const char *caption, const char *field) {
        return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .readOnly = forms::Always};
    };
    auto number = [](const char *caption, const char *field, const char *tip = "") {
        return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Number, .toolTip = QString::fromUtf8(tip)};
    };
    auto money = [this](const char *caption, const char *field) {
        return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Lookup, .list = currencies_,
                         .listKey = QStringLiteral("curency")};
    };
    auto *left = new QVBoxLayout;
    left->addWidget(group(QStringLiteral("收入"), {
        {.caption = QStringLiteral("报价金额(%1)").arg(currency), .field = QStringLiteral("amount"), .readOnly = forms::Always},
        shown("报价金额折人民币", "折人民币"),
        shown("预计退税人民币", "tax"),
        shown("预计收入人民币", "预计人民币"),
        shown("报价金额美元净价", "预计折美元"),
        number("美元兑人民币汇率", "yjusdrate"),
    }, 2));
    left->addWidget(group(QStringLiteral("支出"), {
        {.caption = QStringLiteral("佣金(%1)").arg(currency), .field = QStringLiteral("佣金"), .readOnly = forms::Always},
        shown("佣金折人民币", "佣金人民币"),
        number("海运费", "freight"),
        money("海运费币种", "frtcurency"),
        number("海运费折人民币", "frtrmb"),
        number("其它费用", "othfee"),
        money("其它费用币种", "othcurency"),
        number("其它费用折人民币", "othrmb"),
        number("管理费率(%)", "feerate"),
        shown("管理费人民币", "管理费"),
        number("人民币费用", "gnfee"),
        shown("预测支出合计", "预计支出"),
        shown("预测购货金额", "yjamt"),
    }, 2));
    left->addWidget(group(QStringLiteral("盈亏预测"), {
        {.caption = QStringLiteral("交货日期"), .field = QStringLiteral("delivery"), .control = Control::Date,
         .toolTip = QStringLiteral("改变交货日期会改变交货时汇率预测。")},
        number("交货时汇率预测", "yjrate", "人民币对报价货币在交货日期时的汇率预测。"),
        shown("预测每美元成本", "yccost"),
        shown("预测每美元盈亏", "预计盈亏"),
        shown("预测盈亏人民币", "盈亏合计"),
    }, 2));
    left->addStretch(1);

    auto *ratesBox = new QGroupBox(QStringLiteral("人民币远期汇率预测"), this);
    auto *rl = new QVBoxLayout(ratesBox);
    rates_ = new forms::LineGrid(ratesBox);
    rates_->setObjectName(QStringLiteral("dxDBGrid1"));
    rates_->setAccessibleCaption(QStringLiteral("人民币远期汇率预测"));
    rates_->setColumns(yqrate_, {
        {.field = QStringLiteral("nian"), .caption = QStringLiteral("年"), .width = 48},
        {.field = QStringLiteral("yue"), .caption = QStringLiteral("月"), .width = 32},
        {.field = QStringLiteral("usd"), .caption = QStringLiteral("美元"), .width = 54},
        {.field = QStringLiteral("jpy"), .caption = QStringLiteral("日元"), .width = 54},
        {.field = QStringLiteral("eur"), .caption = QStringLiteral("欧元"), .width = 54},
        {.field = QStringLiteral("hkd"), .caption = QStringLiteral("港币"), .width = 54},
        {.field = QStringLiteral("aud"), .caption = QStringLiteral("澳元"), .width = 54},
    });
    rates_->setReadOnly(true);
    rates_->view()->setAccessibleName(QStringLiteral("人民币远期汇率预测"));
    rl->addWidget(rates_);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addWidget(ratesBox, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *calc = new QPushButton(QStringLiteral("计算成本"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(calc);
    buttons->addWidget(close);
    connect(calc, &QPushButton::clicked, this, &TfrmPriceCost::calculate);
    // reject() ends in done(), as does closing the dialog with Escape or its title bar, so the
    // checks there cover these ways out too.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->addLayout(body, 1);
    v->addLayout(buttons);
    form_->setReadOnly(readOnly_);
    DosMove::install(this);
    // Comes after the form is built, since calculate() ends by refreshing it.
    TfrmPriceCost::calculate();
    resize(1000, 600);
}

void TfrmPriceCost::calculate()
{
    // Values being typed reach the header first.
    if (QWidget *w = focusWidget()) {
        // A control gives up its pending text when it loses the focus; the focus is then put back
        // so the user stays in the same field.
        w->clearFocus();
        w->setFocus();
    }
    if (calculate_)
        calculate_();
    // The callback writes to the header dataset, so the fields are reread to show the new results.
    form_->refresh();
}

// Returning without calling QDialog::done keeps the window open. The pending value is committed
// first, otherwise a fee typed just before closing would escape the checks.
void TfrmPriceCost::done(int result)
{
    if (QWidget *w = focusWidget()) {
        w->clearFocus();
        w->setFocus();
    }
    // header_ is a guarded pointer: if the dataset has been destroyed, the window closes without
    // checks. The title is trimmed because the window's own begins with a blank.
    if (!readOnly_ && header_ && !passCostCloseChecks(this, windowTitle().trimmed(), *header_, form_))
        return;
    QDialog::done(result);
}

} // namespace kv::quotations

#include "moc_pricecost.cpp"
