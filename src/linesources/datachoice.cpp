/*
 * Offers the sources an open document can take lines from and hands the chosen one's picker the
 * line target. sourceChoices turns the document kind into a table column and reads each row's flag
 * there, giving a list in table order. The dialog makes one radio button per choice in that same
 * order, so a single index serves choices_, buttons_ and the LineSource value that choiceButton
 * casts to int. Rows and enum values must therefore stay in step. On OK, openChosen tests the
 * picker and the partner before it opens a window.
 */
#include "linesources/datachoice.h"

#include "data/rules/catalogue.h"
#include "forms/commands.h"
#include "forms/messages.h"
#include "forms/picktarget.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::linesources {

namespace {

// The kinds the chooser serves, as the columns of the enabling table.
enum Column { ColExport, ColPurchase, ColImport, ColSales, ColProforma, ColShipping, ColSample };

// Both processing and purchase contracts land in ColPurchase, and both shipping kinds in
// ColShipping. A kind without a column gives nullopt, which sourceChoices turns into disabled
// choices rather than an empty list.
std::optional<Column> columnOf(int kind)
{
    namespace K = rules::DocKind;
    switch (kind) {
    case K::ExportContract: return ColExport;
    case K::PurchaseContract:
    case K::ProcessingContract: return ColPurchase;
    case K::ImportContract: return ColImport;
    case K::SalesContract: return ColSales;
    case K::Proforma: return ColProforma;
    case K::ShippingA:
    case K::ShippingB: return ColShipping;
    case K::Sample: return ColSample;
    default: return std::nullopt;
    }
}

struct Row {
    LineSource source;
    const char *caption;
    const char *picker;
    // Indexed directly by Column, so the string needs seven characters in the enum's order. For a
    // quotation, "yy--yyy" at ColPurchase (1) is 'y' and at ColImport (2) is '-', so a purchase
    // contract may use it and an import contract may not.
    const char *enabled; // one character per column: export, purchase/processing, import, sales, proforma, shipping, sample
};
// Which kind may fill its lines from which source ('y' = yes).
constexpr Row kTable[LineSourceCount] = {
    {LineSource::ExportContract, "出口合同", "TfrmMyContract", "-y---yy"},
    {LineSource::TextFile, "文本文件", "TfrmFromText", "y------"},
    {LineSource::Quotation, "报价单", "TfrmMyPrice", "yy--yyy"},
    {LineSource::ImportContract, "进口合同", "TfrmMyContract", "---y---"},
    {LineSource::Excel, "Excel表格", "TfrmExcel", "yyyyyy-"},
    {LineSource::ExportInvoice, "外销发票", "TfrmMyInvoice", "-y-----"},
    {LineSource::QuotedList, "报价商品列表", "TfrmCommodityList", "y-----y"},
    {LineSource::ShippedList, "出运商品列表", "TfrmShipList", "y------"},
    {LineSource::ContractList, "出口合同商品列表", "TfrmContractList", "y----yy"},
};

} // namespace

QList<SourceChoice> sourceChoices(int documentKind)
{
    const auto column = columnOf(documentKind);
    QList<SourceChoice> out;
    for (const Row &r : kTable) {
        SourceChoice c{r.source, QString::fromUtf8(r.caption), QString::fromLatin1(r.picker), {}, false};
        c.enabled = column && r.enabled[*column] == 'y';
        if (r.source == LineSource::Quotation && column == ColPurchase)
            c.caption = QStringLiteral("询价单");
        // These two rows name the same picker, TfrmMyContract, so the caption goes along under
        // "source" to tell it which contracts were asked for.
        if (r.source == LineSource::ExportContract || r.source == LineSource::ImportContract)
            c.options.insert(QStringLiteral("source"), c.caption);
        out.append(c);
    }
    return out;
}

TfrmDataChoice::TfrmDataChoice(LineTargetPtr target, QWidget *parent)
    : QDialog(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmDataChoice"));
    setWindowTitle(QStringLiteral("数据来自..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    choices_ = sourceChoices(target_ ? target_->documentKind() : 0);

    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("数据来源"), this);
    auto *boxLayout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < choices_.size(); ++i) {
        const SourceChoice &c = choices_.at(i);
        auto *button = new QRadioButton(c.caption, box);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        button->setEnabled(c.enabled);
        if (c.source == LineSource::TextFile)
            button->setToolTip(QStringLiteral("适合数据采集器或其他设备导出的包含'公司货号',',数量','单价'三列数据文本文件。包含公司货号,数量,单价三列数据"));
        // Set after the text file's tooltip, so it replaces that one when the picker is missing.
        // The button stays enabled, and openChosen tests for the picker again.
        if (c.enabled && !forms::hasPicker(c.picker))
            button->setToolTip(QStringLiteral("（该功能尚未安装）"));
        group->addButton(button, i);
        boxLayout->addWidget(button);
        // The position here must equal the one in choices_, because openChosen looks up the
        // checked button's choice by its index.
        buttons_.append(button);
    }
    layout->addWidget(box);
    auto *buttons = new QDialogButtonBox(this);
    okButton_ = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    okButton_->setObjectName(QStringLiteral("BitBtn1"));
    cancelButton_ = buttons->addButton(QStringLiteral("放弃"), QDialogButtonBox::RejectRole);
    cancelButton_->setObjectName(QStringLiteral("BitBtn2"));
    // Wired to the button's click and not to the box's accepted signal, so that openChosen decides
    // whether the dialog closes or stays open.
    connect(okButton_, &QPushButton::clicked, this, &TfrmDataChoice::openChosen);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The first choice the kind may take has the focus.
    for (QRadioButton *b : std::as_const(buttons_))
        if (b->isEnabled()) {
            b->setFocus();
            break;
        }
}

void TfrmDataChoice::openChosen()
{
    int chosen = -1;
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_.at(i)->isChecked() && buttons_.at(i)->isEnabled())
            chosen = i;
    if (chosen < 0) { // nothing chosen: nothing changes
        accept();
        return;
    }
    const SourceChoice &c = choices_.at(chosen);
    // The chooser stays open after this message, so another source can be picked.
    if (!forms::hasPicker(c.picker)) {
        showMessage(this, windowTitle(), QStringLiteral("“%1”%2").arg(c.caption, commandMissingText()));
        return;
    }
    // Checked before the invoice picker opens: a blank partner, or one of spaces alone, closes the
    // chooser so the user can fill it in first.
    if (c.source == LineSource::ExportInvoice && target_ && target_->document().partner.trimmed().isEmpty()) {
        showMessage(this, windowTitle(), QStringLiteral("请先输入供货厂商."));
        reject();
        return;
    }
    // A copy, so the file name added below does not stay in choices_.
    QVariantMap options = c.options;
    if (c.source == LineSource::TextFile) {
        // The text file names no customer: only its lines are read.
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QString(), QStringLiteral("文本文件 (*.txt)"));
        // Cancelling the file dialog returns to the chooser with the choice still marked.
        if (file.isEmpty())
            return;
        options.insert(QStringLiteral("file"), file);
    }
    // The chooser is the picker's parent and is accepted only after this call returns.
    forms::openPicker(c.picker, this, target_, options);
    accept();
}

} // namespace kv::linesources

#include "moc_datachoice.cpp"
