/*
 * Runs the commands behind the Excel button: exporting, editing the template, setting picture
 * sizes and opening the guide. addExcelButton() builds the menu, whose own items call back with a
 * command, and runExcelCommand() carries it out from the context it is given. Export and template
 * editing share chooseTemplate(), and outputOf() hides whether the output belongs to a quotation
 * kind or to another document. The file dialogs and the opening of files go through one shared set
 * of hooks, which can replace them.
 */
#include "quotations/quotation/quotationexcelmenu.h"

#include "data/engine/dataset.h"
#include "forms/messages.h"
#include "forms/progress.h"
#include "forms/waitcursor.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "printing/picadj.h"
#include "printing/printhub.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace kv::quotations {

namespace {

// One set for the whole process. A hook left empty falls back to the real dialog or desktop call.
ExcelDialogHooks &hooks()
{
    static ExcelDialogHooks h;
    return h;
}

const QString kTitle = QStringLiteral("输出EXCEL格式");

QString askTarget(QWidget *parent, const QString &suggested)
{
    // The hook has to follow the dialog's convention: an empty string means the user cancelled.
    if (hooks().saveTarget)
        return hooks().saveTarget(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出EXCEL"), suggested, QStringLiteral("Excel (*.xlsx)"));
}

QString askTemplate(QWidget *parent)
{
    if (hooks().pickTemplate)
        return hooks().pickTemplate(parent);
    // The filter also offers .xls; such a file is turned away in chooseTemplate() with the message
    // on saving it as .xlsx.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择EXCEL模版"), excel::excelTemplateFolder(),
                                        QStringLiteral("Excel (*.xlsx *.xls)"));
}

// Opens an existing file in the desktop's program for it, or says why it cannot.
void openFile(QWidget *parent, const QString &file)
{
    // Checked first so that a missing file is reported as missing and not as a lack of a
    // spreadsheet program.
    if (!QFileInfo::exists(file)) {
        showMessage(parent, kTitle, QStringLiteral("找不到文件“%1”。").arg(QDir::toNativeSeparators(file)));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    const bool opened = hooks().openFile ? hooks().openFile(url) : QDesktopServices::openUrl(url);
    if (!opened)
        showMessage(parent, kTitle, QStringLiteral("不能打开文件“%1”，请检查是否装有电子表格程序。").arg(QDir::toNativeSeparators(file)));
}

// The output of the context: another document's own, or the quotation kind's.
ExcelOutput outputOf(const ExcelCommandContext &c)
{
    // The presence of fill decides, and the supplied output is then taken whole, so it has to
    // bring its own custom, templateOf and guide. Without it c.kind must not be null, as it is
    // dereferenced below.
    if (c.output.fill)
        return c.output;
    const KindSpec *kind = c.kind;
    ExcelOutput o;
    o.title = kind->title;
    o.guide = kind->excelGuide;
    // The lambdas keep the plain pointers to the kind and the header, not the context, so both
    // objects have to outlive the returned output.
    o.custom = [kind](int layout) {
        return layout >= 0 && layout < kind->layouts.size() && kind->layouts.at(layout).excelTemplate.isEmpty();
    };
    o.templateOf = [kind](int layout, const QString &picked) { return excelTemplate(*kind, layout, picked); };
    Dataset *header = c.header;
    const ExcelVisibility visibility = c.visibility;
    // The header is read when fill runs, not when the output is built, so the request carries the
    // values the record has at that moment.
    o.fill = [kind, header, visibility](PrintHub &hub, const ExcelTemplate &tmpl, const QString &target, ProgressSink *progress) {
        ExcelExportRequest request;
        request.number = header->str(QStringLiteral("pricelist_id"));
        request.companyId = header->str(QStringLiteral("company_id"));
        request.paixv = header->str(QStringLiteral("paixv"));
        request.metric = header->str(QStringLiteral("metric"));
        request.tmpl = tmpl;
        request.iniPath = excel::excelIniPath();
        request.target = target;
        request.visibility = visibility;
        return exportToExcel(hub, *kind, request, progress);
    };
    return o;
}

// The layout's template, the custom one picked by the user; nullopt when none (said why).
std::optional<ExcelTemplate> chooseTemplate(const ExcelCommandContext &c)
{
    const ExcelOutput o = outputOf(c);
    QString picked;
    // Only the custom layout asks for a file; for the others picked stays empty. Cancelling the
    // dialog ends the command without a message.
    if (o.custom(c.layout)) {
        picked = askTemplate(c.parent);
        if (picked.isEmpty())
            return std::nullopt;
        if (const auto r = pickedTemplateRefusal(picked)) {
            showMessage(c.parent, kTitle, *r);
            return std::nullopt;
        }
    }
    const auto t = o.templateOf(c.layout, picked);
    if (!t)
        showMessage(c.parent, kTitle, QStringLiteral("请先选择%1格式。").arg(o.title));
    return t;
}

void exportExcel(const ExcelCommandContext &c)
{
    // The refusal comes before saving and before the dialogs, so a person who may not export is
    // neither made to save nor asked for a file. A context without a refusal function counts as
    // allowed.
    if (const auto r = c.refusal ? c.refusal() : std::nullopt) {
        showMessage(c.parent, kTitle, *r);
        return;
    }
    // A false result ends the export silently here.
    if (c.saveFirst && !c.saveFirst())
        return;
    const auto tmpl = chooseTemplate(c);
    if (!tmpl)
        return;
    // Read after saveFirst(), so the suggested name follows the record as saved: number Q12
    // suggests Q12.xlsx in the documents folder.
    const QString number = c.header->str(c.numberField);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen = askTarget(c.parent, QDir(docs).filePath(number + QStringLiteral(".xlsx")));
    if (chosen.isEmpty())
        return;
    QString iniError;
    excel::ensureExcelIni(excel::excelIniPath(), &iniError); // without it the default sizes count
    // May differ from the chosen name by its extension, so both filling and opening use target.
    const QString target = xlsxTarget(chosen);

    // The print hub's sources; a hub of its own on the quotation's connection when the
    // program made none (a window opened alone).
    PrintHub *hub = printHub;
    // Declared outside the if so that a hub made here lives until the function returns; hub is
    // just a borrowed pointer to it.
    std::unique_ptr<PrintHub> own;
    if (!hub) {
        own = std::make_unique<PrintHub>(c.header->db());
        hub = own.get();
    }
    // The same pattern as the hub. Although c.parent is its parent, the unique_ptr deletes it
    // first, and Qt then removes it from the parent's children, so it is not deleted twice.
    std::unique_ptr<TfrmProgress> ownProgress;
    TfrmProgress *progress = frmProgress;
    if (!progress) {
        ownProgress = std::make_unique<TfrmProgress>(c.parent);
        progress = ownProgress.get();
    }
    ExcelExportResult result;
    {
        // The inner block ends the wait cursor's life before any message box or the opening of the
        // file.
        WaitCursor wait;
        result = outputOf(c).fill(*hub, *tmpl, target, progress);
    }
    // Tested before ok, so a cancelled export closes quietly instead of showing an error box.
    if (result.cancelled)
        return;
    if (!result.ok) {
        showMessage(c.parent, kTitle, result.error);
        return;
    }
    openFile(c.parent, target);
}

} // namespace

void runExcelCommand(ExcelCommand command, const ExcelCommandContext &c)
{
    switch (command) {
    case ExcelCommand::Export:
        exportExcel(c);
        return;
    case ExcelCommand::EditTemplate:
        // Goes through the same choice as the export, so the custom layout asks for its file first
        // and then opens that file.
        if (const auto t = chooseTemplate(c))
            openFile(c.parent, t->file);
        return;
    // The braces are required: without them the next case label would jump over the initialisation
    // of dlg, which C++ does not allow.
    case ExcelCommand::PictureSizes: {
        TfrmPicAdj dlg(c.parent);
        dlg.exec();
        return;
    }
    case ExcelCommand::Guide:
        openFile(c.parent, QDir(excel::excelTemplateFolder()).filePath(outputOf(c).guide));
        return;
    }
}

QToolButton *addExcelButton(QWidget *owner, QToolBar *bar, QAction *exportAction, std::function<void(ExcelCommand)> run)
{
    auto *button = new QToolButton(bar);
    button->setText(kTitle);
    button->setToolTip(kTitle);
    button->setAccessibleName(kTitle);
    button->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it
    // along with itself.
    auto *menu = new QMenu(button);
    // The caller's own action is reused, so its enabled state and its handler apply in the menu
    // too; run is not connected to it here.
    menu->addAction(exportAction);
    struct Item {
        const char *text;
        ExcelCommand command;
    };
    static const Item items[] = {
        {"修改EXCEL模版", ExcelCommand::EditTemplate},
        {"调整EXCEL产品图片大小", ExcelCommand::PictureSizes},
        {"模版说明", ExcelCommand::Guide},
    };
    for (const Item &i : items) {
        auto *a = new QAction(QString::fromUtf8(i.text), owner);
        a->setData(int(i.command)); // what tests find the item by
        const ExcelCommand command = i.command;
        // With owner as the context object the connection ends when owner is destroyed. run and
        // command are captured by value because the handler fires long after this function has
        // returned.
        QObject::connect(a, &QAction::triggered, owner, [run, command] { run(command); });
        menu->addAction(a);
    }
    button->setMenu(menu);
    bar->addWidget(button);
    return button;
}

// Replaces the whole set; passing a default-constructed one brings the real dialogs back.
void setExcelDialogHooks(ExcelDialogHooks h) { hooks() = std::move(h); }

} // namespace kv::quotations
