#pragma once
// The Excel button of the quotation and inquiry editors, "输出EXCEL格式", and its menu:
// "导出EXCEL" (exportToExcel of quotationexcel.h behind the editor's checks, its save, the
// template and target dialogs and the progress window), "修改EXCEL模版" (the layout's template
// in the desktop's spreadsheet program), "调整EXCEL产品图片大小" (TfrmPicAdj) and "模版说明"
// (the guide workbook). The item on trusting the Visual Basic project of the original has
// no meaning without Excel automation and is not offered.
//
//   ExcelCommandContext c{.parent = this, .kind = &kind_, .header = price_, …};
//   runExcelCommand(ExcelCommand::Export, c);
#include "quotations/quotation/quotationexcel.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QAction;
class QToolBar;
class QToolButton;
class QWidget;

namespace kv {
class Dataset;
class PrintHub;
class ProgressSink;
}

namespace kv::quotations {

enum class ExcelCommand { Export, EditTemplate, PictureSizes, Guide };

// The Excel output of another kind of document (a contract): its templates, its guide and
// its filling. The quotation kinds leave it empty and take theirs from their KindSpec.
struct ExcelOutput {
    QString title;  // the document, in "请先选择%1格式。"
    QString guide;  // the guide workbook in the template folder
    // Whether the layout is a workbook the user picks, and the template of a layout (with
    // the picked workbook for that one); nullopt when the layout has none.
    std::function<bool(int layout)> custom;
    std::function<std::optional<ExcelTemplate>(int layout, const QString &picked)> templateOf;
    // Fills the template into `target` (.xlsx) with the hub's sources.
    std::function<ExcelExportResult(PrintHub &hub, const ExcelTemplate &tmpl, const QString &target, ProgressSink *progress)> fill;
};

// What a command needs of the editor that runs it.
struct ExcelCommandContext {
    QWidget *parent = nullptr;
    const KindSpec *kind = nullptr;
    Dataset *header = nullptr;   // the quotation (number, company, line order, system)
    int layout = 0;              // the layout box's index
    ExcelVisibility visibility;
    std::function<std::optional<QString>()> refusal; // the export's checks (excelExportRefusal)
    std::function<bool()> saveFirst; // saves a writable quotation; false stops the export
    ExcelOutput output;          // another document's output (`fill` set); `kind` unused then
    QString numberField = QStringLiteral("pricelist_id"); // the header's number: the file name offered
};
void runExcelCommand(ExcelCommand command, const ExcelCommandContext &context);

// The button with its menu on a tool bar: first `exportAction` (the editor's declared export
// command), then 修改EXCEL模版, 调整EXCEL产品图片大小 and 模版说明, whose choice goes to `run`
// (actions that are children of `owner`, each holding its ExcelCommand as data()).
QToolButton *addExcelButton(QWidget *owner, QToolBar *bar, QAction *exportAction, std::function<void(ExcelCommand)> run);

// The dialogs and the opening of files, replaced by tests. An empty function keeps the real
// one: a file dialog, QDesktopServices::openUrl.
struct ExcelDialogHooks {
    std::function<QString(QWidget *parent, const QString &suggested)> saveTarget;
    std::function<QString(QWidget *parent)> pickTemplate;
    std::function<bool(const QUrl &file)> openFile;
};
void setExcelDialogHooks(ExcelDialogHooks hooks);

} // namespace kv::quotations
