// The output of the purchase editor: the format box ("格式一" … "技术标准"), print, preview,
// Word, PDF, e-mail and template design through the export contract's output road
// (runContractOutput, one request to the print hub) with the purchase side's format table
// (contractOutputKind), and the Excel button with its menu over the purchase templates.
#include "contracts/purchase/purchaseedit.h"

#include "contracts/export/contractexcel.h"
#include "contracts/export/contractoutput.h"
#include "contracts/purchase/kind.h"
#include "data/logincontext.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

namespace kv::contracts {

using P = PurchaseCommand;
using quotations::ExcelCommand;

void TfrmPurchaseEdit::addOutputCommands(QToolBar *bar)
{
    using forms::CommandUse;
    formatBox_ = makeFormatBox(bar, purchaseFormats());
    bar->addWidget(formatBox_);
    auto output = [this](ContractOutput c) { return [this, c] { outputCommand(c); }; };
    // The commands check what they need themselves (contractOutputRefusal).
    addCommands(bar, {
        {.id = int(P::Print), .caption = QStringLiteral("打印"), .toolTip = QStringLiteral("打印当前合同"),
         .run = output(ContractOutput::Print), .use = CommandUse::Always, .guarded = false},
        {.id = int(P::Preview), .caption = QStringLiteral("预览"), .toolTip = QStringLiteral("打印预览"),
         .run = output(ContractOutput::Preview), .use = CommandUse::Always, .guarded = false},
    });
    QAction *excelExport = addCommands(nullptr, {
        {.id = int(P::ExcelExport), .caption = QStringLiteral("导出EXCEL"), .run = [this] { excelCommand(ExcelCommand::Export); },
         .use = CommandUse::Always, .guarded = false},
    }).constFirst();
    excelButton_ = quotations::addExcelButton(this, bar, excelExport, [this](ExcelCommand c) { excelCommand(c); });
    excelButton_->setObjectName(QStringLiteral("RxSpeedButton1"));
    excelButton_->setToolTip(QStringLiteral("输出EXCEL格式"));
    // "制作要求" and "技术标准" have no Excel template.
    connect(formatBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { excelButton_->setEnabled(purchaseExcelTemplate(index, QStringLiteral("?")).has_value()); });
    addCommands(bar, {
        {.id = int(P::Word), .caption = QStringLiteral("Word"), .toolTip = QStringLiteral("将当前资料保存为WORD格式(*.rtf)"),
         .run = output(ContractOutput::Word), .use = CommandUse::Always, .guarded = false},
        {.id = int(P::Pdf), .caption = QStringLiteral("PDF"), .toolTip = QStringLiteral("导出为PDF格式"),
         .run = output(ContractOutput::Pdf), .use = CommandUse::Always, .guarded = false},
        {.id = int(P::Email), .caption = QStringLiteral("邮件"), .toolTip = QStringLiteral("将当前资料作为附件发送电子邮件给客户"),
         .run = output(ContractOutput::Email), .use = CommandUse::Always, .guarded = false},
        {.id = int(P::TemplateDesign), .caption = QStringLiteral("模版"), .toolTip = QStringLiteral("修改摸版"),
         .run = output(ContractOutput::TemplateDesign), .use = CommandUse::Always, .guarded = false},
    });
}

int TfrmPurchaseEdit::printFormat() const { return formatBox_ ? formatBox_->currentIndex() : 0; }

bool TfrmPurchaseEdit::contractGone() const
{
    return !contract_->isOpen() || contract_->isEmpty() || contract_->str(QStringLiteral("cntr_id")).trimmed().isEmpty();
}

bool TfrmPurchaseEdit::outputCommand(ContractOutput command)
{
    commitLineEdit();
    commitControls();
    ContractOutputContext c;
    c.kind = &kind();
    c.header = contract_;
    c.formatIndex = printFormat();
    c.guard = guardContext();
    c.facts = recordFacts();
    c.deleted = contractGone();
    // The default delivery question; "是" leaves the focus on the date and prints nothing.
    c.deliveryFirst = [this] { return closeChecks().has_value(); };
    c.editor.parent = this;
    c.editor.save = [this] { return isReadOnly() || save(); };
    c.editor.closeForPrint = [this] { closeWithoutSaving(); };
    const lists::RecordRequest again{.moduleCode = kind().moduleCode, .key = number(), .parent = parentWidget(), .list = list()};
    c.editor.reopen = [again] { TfrmPurchaseEdit::open(again); };
    const QPointer<TfrmPurchaseEdit> self(this);
    c.editor.hide = [self] { if (self) self->hide(); };
    c.editor.show = [self] { if (self) self->show(); };
    return runContractOutput(command, c);
}

bool TfrmPurchaseEdit::excelPrices() const
{
    // Purchase and processing contracts show what the company pays, sales contracts what it sells for.
    return rights().price && hasRight(kind().paidByUs ? Right::caigou : Right::xiaoshou);
}

void TfrmPurchaseEdit::excelCommand(ExcelCommand command)
{
    if (command == ExcelCommand::Export || command == ExcelCommand::EditTemplate)
        if (!purchaseExcelTemplate(printFormat(), QStringLiteral("?")))
            return;
    if (command == ExcelCommand::Export && contractGone())
        return; // a deleted contract exports nothing
    quotations::runExcelCommand(command, excelContext(printFormat(), excelPrices(), true));
}

} // namespace kv::contracts
