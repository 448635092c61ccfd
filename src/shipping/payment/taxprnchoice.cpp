/*
 * Runs the three exports of the print dialog and registers the page command that opens it. The
 * command tests the export right first, then shows the dialog modally. Both export methods follow
 * one path: cast the page to a generic list, ask for a target, write it and open the result. They
 * return false on a cancelled choice or a failed write.
 */
#include "shipping/payment/taxprnchoice.h"

#include "data/engine/db.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/listpage.h"
#include "lists/pagebase.h"
#include "platform/gridoutput/gridoutput.h"
#include "shipping/payment/outputfile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTableView>

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("打印选项");
constexpr int kTaxPages = 77;

// The file written: opened, or said why not (it stays where it is).
void openWritten(QWidget *parent, const QString &path)
{
    // A failed opening is only reported; the export that called this still returns true.
    if (!openOutputFile(path))
        showMessage(parent, kTitle, QStringLiteral("Excel 出错"));
}

} // namespace

QString taxTemplatePath(TaxTable table)
{
    return QDir(installFolder()).filePath(QStringLiteral("xls/") + taxTableLayout(table).templateFile);
}

// The option lambdas reach the base class before page_ is set, so they may run only after
// construction.
TfrmTaxPrnChoice::TfrmTaxPrnChoice(ListPage *page, QWidget *parent)
    : TfrmDocPrnChoice({{QStringLiteral("导出申报表"), [this] { exportDeclarations(); }},
                        {QStringLiteral("导出计量单位换算表"), [this] { exportTable(TaxTable::UnitConversion); }},
                        {QStringLiteral("换汇成本说明表"), [this] { exportTable(TaxTable::ExchangeCost); }}},
                       parent),
      page_(page)
{
    setObjectName(QStringLiteral("frmTaxPrnChoice"));
}

bool TfrmTaxPrnChoice::exportDeclarations()
{
    auto *list = qobject_cast<lists::GenericListPage *>(page_);
    if (!list || !list->grid())
        return false;
    const QString caption = list->context().caption;
    const QString path = chooseOutputFile(this, kTitle, caption);
    if (path.isEmpty())
        return false;
    QString error;
    if (!gridout::exportXlsx(gridout::fromView(list->grid()->view(), caption), path, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    openWritten(this, path);
    return true;
}

bool TfrmTaxPrnChoice::exportTable(TaxTable table)
{
    auto *list = qobject_cast<lists::GenericListPage *>(page_);
    Dataset *rows = list ? list->dataset() : nullptr;
    if (!rows)
        return false;
    const QString templatePath = taxTemplatePath(table);
    // Tested before the target is asked for, so nobody picks a file name in vain; writeTaxTable
    // tests again.
    if (!QFileInfo(templatePath).isFile()) {
        showMessage(this, kTitle, QStringLiteral("EXCEL文件有错，打不开文件。"));
        return false;
    }
    const QString path = chooseOutputFile(this, kTitle, QFileInfo(templatePath).completeBaseName());
    if (path.isEmpty())
        return false;
    QString error;
    bool written = false;
    {
        // The override cursor is a stack, so each set needs its restore; it ends before a message
        // box can appear.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        written = writeTaxTable(table, *rows, templatePath, path, &error);
        QApplication::restoreOverrideCursor();
    }
    if (!written) {
        showMessage(this, kTitle, error);
        return false;
    }
    openWritten(this, path);
    return true;
}

void installTaxPrint()
{
    registerPageCommand(QStringLiteral("打印"), kTaxPages, [](ListPage *page) {
        if (!page->rights().exportRight) {
            showMessage(page, kTitle, QStringLiteral("您没有打印的权限"));
            return;
        }
        // The dialog keeps the bare page pointer, so the page must outlive exec.
        TfrmTaxPrnChoice dialog(page, page->window());
        dialog.exec();
    });
}

} // namespace kv::shipping

#include "moc_taxprnchoice.cpp"
