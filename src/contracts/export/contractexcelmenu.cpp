// The format box and the Excel button ("输出EXCEL格式") of the export contract editor: the
// quotation's menu (quotationexcelmenu.h) over the contract's templates and filling
// (contractexcel.h).
#include "contracts/export/contractedit.h"

#include "contracts/export/contractexcel.h"
#include "data/rights.h"
#include "forms/linegrid.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

namespace kv::contracts {

using quotations::ExcelCommand;

void TfrmContractEdit::addExcelOutput(QToolBar *bar)
{
    // The format box is the one of the print commands, made with them (makeFormatBox).
    // 导出EXCEL checks the right and the kind's approval itself (contractExcelRefusal).
    QAction *excelExport = addCommands(nullptr, {
        {.id = int(ContractCommand::ExcelExport), .caption = QStringLiteral("导出EXCEL"),
         .run = [this] { excelCommand(ExcelCommand::Export); }, .use = forms::CommandUse::Always, .guarded = false},
    }).constFirst();
    excelButton_ = quotations::addExcelButton(this, bar, excelExport, [this](ExcelCommand c) { excelCommand(c); });
    excelButton_->setObjectName(QStringLiteral("RxSpeedButton1"));
    // "制作要求" has no Excel template.
    connect(formatBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { excelButton_->setEnabled(index != int(ContractFormat::Requirements)); });
}

int TfrmContractEdit::printFormat() const { return formatBox_ ? formatBox_->currentIndex() : 0; }

void TfrmContractEdit::excelCommand(ExcelCommand command)
{
    if (printFormat() == int(ContractFormat::Requirements))
        return;
    // The file shows what the window shows: a writable contract is saved first.
    quotations::runExcelCommand(command, excelContext(printFormat(), rights().price && hasRight(Right::xiaoshou)));
}

} // namespace kv::contracts
