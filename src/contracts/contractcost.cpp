/*
 * Builds the modal cost window over a contract header that its caller owns, and runs the caller's
 * calculation and the print from it. The constructor opens the currency and rate datasets first,
 * then lets the spec make its field groups from the currencies, and ends with a first calculation.
 * The form and the calculation work on the same header dataset, so calculate() commits typing,
 * runs the callback and then refreshes the form. Every way of closing passes through done(), which
 * can keep the window open.
 */
#include "contracts/contractcost.h"

#include "data/engine/dataset.h"
#include "forms/dosmove.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/printentry.h"
#include "printing/reportdatasetsource.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "quotations/quotation/pricecost.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::contracts {

ContractCostWindow::ContractCostWindow(QWidget *parent, Dataset *header, std::function<void()> calculateCost, bool readOnly,
                                       CostWindowSpec spec)
    : QDialog(parent), header_(header), calculate_(std::move(calculateCost)), readOnly_(readOnly), spec_(std::move(spec))
{
    setObjectName(spec_.objectName);
    setWindowTitle(QStringLiteral(" 成本测算"));
    setModal(true);

    currencies_ = quotations::openFeeCurrencies(this, header->db());
    yqrate_ = quotations::openForwardRates(this, header->db());
    form_ = new forms::Form(header, this);
    auto *left = new QVBoxLayout;
    // A group that is not shown still gets its box and its entry in groups_, so group() finds it.
    // Captions are the keys and must differ within a spec: a second group of the same caption
    // would replace the first in the map.
    for (const CostGroup &g : spec_.groups(currencies_)) {
        QGroupBox *box = quotations::costGroup(this, form_, g.caption, g.fields, 2);
        box->setVisible(g.shown);
        groups_.insert(g.caption, box);
        left->addWidget(box);
    }
    left->addStretch(1);
    for (const QString &f : std::as_const(spec_.hiddenFields))
        form_->setFieldVisible(f, false);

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
    connect(calc, &QPushButton::clicked, this, &ContractCostWindow::calculate);
    connect(printButton, &QPushButton::clicked, this, &ContractCostWindow::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->addLayout(body, 1);
    v->addLayout(buttons);
    form_->setReadOnly(readOnly_);
    DosMove::install(this);
    // The figures are current as soon as the window opens. For a read-only window this call just
    // refreshes the form, because calculate() then leaves the callback out.
    ContractCostWindow::calculate();
    resize(1000, 640);
}

void ContractCostWindow::calculate()
{
    // Values being typed reach the header first.
    if (QWidget *w = focusWidget()) {
        // Taking the focus away makes the control finish its edit as if the user had left it;
        // giving it back leaves the user where they were typing.
        w->clearFocus();
        w->setFocus();
    }
    if (calculate_ && !readOnly_)
        calculate_();
    form_->refresh();
}

bool prepareContractCost(const QString &templatePath, Dataset *header, const QMap<QString, QString> &variables,
                         report::PreparedReport *pages, QString *error)
{
    report::ReportEngine engine;
    if (!engine.loadTemplate(templatePath, error))
        return false;
    // The engine is given the address of this local source, so prepare() has to run before the
    // function returns. The prepared pages are what the caller keeps.
    report::DatasetSource contract(header);
    engine.bind(QStringLiteral("frDBContract"), &contract);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        engine.setVariable(it.key(), it.value());
    return engine.prepare(pages, error);
}

void ContractCostWindow::print()
{
    // header_ is a QPointer and turns null when the dataset is destroyed while the window still
    // stands.
    if (!header_)
        return;
    const QString path = QDir(lists::reportFolder()).filePath(spec_.templateFile);
    report::PreparedReport pages;
    QString error;
    if (!prepareContractCost(path, header_, spec_.variables, &pages, &error)) {
        showMessage(this, windowTitle().trimmed(), QStringLiteral("不能打印成本测算：") + error);
        return;
    }
    report::ReportPreview::showPreview(std::move(pages), report::ReportPreview::Mode::Full, QStringLiteral("成本测算"), this);
}

void ContractCostWindow::done(int result)
{
    // The last typed value has to be in the header before the closing checks read it.
    if (QWidget *w = focusWidget()) {
        w->clearFocus();
        w->setFocus();
    }
    // Returning without QDialog::done() keeps the window open, whether it was closed by the button
    // or by Esc. A read-only window, or one whose header is gone, closes unchecked.
    if (!readOnly_ && header_ && !quotations::passCostCloseChecks(this, windowTitle().trimmed(), *header_, form_))
        return;
    QDialog::done(result);
}

} // namespace kv::contracts

#include "moc_contractcost.cpp"
