#include "contracts/purchase/purchasecost.h"

#include "data/engine/dataset.h"
#include "data/globals.h"
#include "data/logincontext.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/printentry.h"
#include "platform/report/reportdatasetsource.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "quotations/quotation/pricecost.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::contracts {

TfrmPurchaseCost::TfrmPurchaseCost(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly)
    : QDialog(parent), header_(header), calculate_(std::move(calculateCost)), readOnly_(readOnly)
{
    using forms::Control;
    using forms::FieldSpec;
    setObjectName(QStringLiteral("frmPurchaseCost"));
    setWindowTitle(QStringLiteral(" 成本测算"));
    setModal(true);

    currencies_ = quotations::openFeeCurrencies(this, header->db());
    yqrate_ = quotations::openForwardRates(this, header->db());
    form_ = new forms::Form(header, this);
    auto group = [this](const QString &caption, const QList<FieldSpec> &fields) { return quotations::costGroup(this, form_, caption, fields, 2); };
    auto shown = [](const char *caption, const char *field) {
        return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .readOnly = forms::Always};
    };
    auto number = [](const char *caption, const char *field, const char *tip = "") {
        return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Number,
                         .toolTip = QString::fromUtf8(tip)};
    };
    auto money = [this](const char *caption, const char *field) {
        return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = Control::Lookup,
                         .list = currencies_, .listKey = QStringLiteral("curency")};
    };
    auto *left = new QVBoxLayout;
    income_ = group(QStringLiteral("收入"), {
        shown("出口金额", "ckamt"),
        shown("出口币种", "ckcurency"),
        shown("折人民币", "折人民币"),
        shown("退税人民币", "ghtax"),
        shown("收入合计人民币", "实际人民币"),
        shown("合同金额美元净价", "实际折美元"),
        shown("出口币种汇率", "yjckrate"),
        number("美元兑人民币汇率", "yjusdrate", "美元兑人民币汇率"),
    });
    expenses_ = group(QStringLiteral("支出"), {
        shown("佣金", "佣金"),
        shown("佣金人民币", "佣金人民币"),
        number("运费", "freight"),
        money("运费币种", "frtcurency"),
        number("运费折人民币", "frtrmb"),
        number("其他费用", "othfee"),
        money("其他费用币种", "othcurency"),
        number("其他费用折人民币", "othrmb"),
        number("管理费率 %", "feerate"),
        {.caption = QStringLiteral("管理费人民币"), .field = QStringLiteral("管理费"), .readOnly = forms::Always,
         .toolTip = QStringLiteral("管理费=管理费率X预计购货合同金额")},
        number("人民币费用", "gnfee"),
        shown("购货合同金额", "amount"),
        shown("购货合同币种", "curency"),
        shown("购货金额折人民币", "购货人民币"),
        number("交货时预计汇率", "yjrate", "购货合同货币对人民币汇率预测"),
        shown("支出合计人民币", "实际支出"),
    });
    left->addWidget(income_);
    left->addWidget(expenses_);
    left->addWidget(group(QStringLiteral("盈亏预测"), {
        {.caption = QStringLiteral("交货日期"), .field = QStringLiteral("delivery"), .control = Control::Date},
        shown("每美元成本", "cost"),
        shown("每美元盈亏", "实际盈亏"),
        shown("盈亏合计人民币", "实际盈亏合计"),
    }));
    left->addStretch(1);
    income_->setVisible(hasRight(Right::xiaoshou));
    expenses_->setVisible(hasRight(Right::yingkui));

    auto *ratesBox = new QGroupBox(QStringLiteral("人民币汇率预测"), this);
    auto *rl = new QVBoxLayout(ratesBox);
    rates_ = new forms::LineGrid(ratesBox);
    rates_->setObjectName(QStringLiteral("dxDBGrid1"));
    rates_->setAccessibleCaption(QStringLiteral("人民币汇率预测"));
    rates_->setColumns(yqrate_, {
        {.field = QStringLiteral("nian"), .caption = QStringLiteral("年"), .width = 48},
        {.field = QStringLiteral("yue"), .caption = QStringLiteral("月"), .width = 32},
        {.field = QStringLiteral("usd"), .caption = QStringLiteral("美元"), .width = 54},
        {.field = QStringLiteral("jpy"), .caption = QStringLiteral("日元"), .width = 54},
        {.field = QStringLiteral("eur"), .caption = QStringLiteral("欧元"), .width = 54},
        {.field = QStringLiteral("gbp"), .caption = QStringLiteral("英镑"), .width = 54},
        {.field = QStringLiteral("hkd"), .caption = QStringLiteral("港币"), .width = 54},
        {.field = QStringLiteral("aud"), .caption = QStringLiteral("澳元"), .width = 54},
    });
    rates_->setReadOnly(true);
    rl->addWidget(rates_);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addWidget(ratesBox, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *calc = new QPushButton(QStringLiteral("计算成本"), this);
    calc->setObjectName(QStringLiteral("btnCalculate"));
    auto *printButton = new QPushButton(QStringLiteral("打印"), this);
    printButton->setObjectName(QStringLiteral("btnPrint"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(calc);
    buttons->addWidget(printButton);
    buttons->addWidget(close);
    connect(calc, &QPushButton::clicked, this, &TfrmPurchaseCost::calculate);
    connect(printButton, &QPushButton::clicked, this, &TfrmPurchaseCost::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->addLayout(body, 1);
    v->addLayout(buttons);
    form_->setReadOnly(readOnly_);
    DosMove::install(this);
    TfrmPurchaseCost::calculate();
    resize(1000, 640);
}

void TfrmPurchaseCost::calculate()
{
    // Values being typed reach the header first.
    if (QWidget *w = focusWidget()) {
        w->clearFocus();
        w->setFocus();
    }
    if (calculate_ && !readOnly_)
        calculate_();
    form_->refresh();
}

bool preparePurchaseCost(const QString &templatePath, Dataset *header, bool income, bool expenses, report::PreparedReport *pages,
                         QString *error)
{
    report::ReportEngine engine;
    if (!engine.loadTemplate(templatePath, error))
        return false;
    report::DatasetSource contract(header);
    engine.bind(QStringLiteral("frDBContract"), &contract);
    engine.setVariable(QStringLiteral("xs"), income ? QStringLiteral("1") : QStringLiteral("0"));
    engine.setVariable(QStringLiteral("yk"), expenses ? QStringLiteral("1") : QStringLiteral("0"));
    return engine.prepare(pages, error);
}

void TfrmPurchaseCost::print()
{
    if (!header_)
        return;
    const QString path = QDir(lists::reportFolder()).filePath(QStringLiteral("purchasecost.xml"));
    report::PreparedReport pages;
    QString error;
    // The print shows what the window shows.
    if (!preparePurchaseCost(path, header_, hasRight(Right::xiaoshou), hasRight(Right::yingkui), &pages, &error)) {
        showMessage(this, windowTitle().trimmed(), QStringLiteral("不能打印成本测算：") + error);
        return;
    }
    report::ReportPreview::showPreview(std::move(pages), report::ReportPreview::Mode::Full, QStringLiteral("成本测算"), this);
}

void TfrmPurchaseCost::done(int result)
{
    if (QWidget *w = focusWidget()) {
        w->clearFocus();
        w->setFocus();
    }
    if (!readOnly_ && header_ && !quotations::passCostCloseChecks(this, windowTitle().trimmed(), *header_, form_))
        return;
    QDialog::done(result);
}

} // namespace kv::contracts
