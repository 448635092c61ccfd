/*
 * Carries out the shell's system commands and prepares new report templates.
 * installSystemCommands() ties each handler to a command id; a handler gets a CommandContext,
 * tests connection, position or right where it needs them, and returns early when one is lacking.
 * Steps that open dialogs, other windows or the browser, or end the program, ask hooks() first and
 * run the real step when that hook is empty. backup() and compact() share their tests in
 * maintainedDb(), while newTemplate() goes from the choice through right, question and file to the
 * template editor.
 */
#include "shell/systemcommands.h"

#include "data/databusiness.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "printing/reportdatasetsource.h"
#include "platform/report/reportpreview.h"
#include "platform/report/templateeditor.h"
#include "shell/backup.h"
#include "forms/commands.h"
#include "forms/messages.h"
#include "lists/documentkind.h"
#include "lists/printentry.h"
#include "shell/navigation.h"
#include "shell/ownrights.h"
#include "data/rights.h"
#include "shell/userlogic.h"
#include "shell/userwindow.h"
#include "statistics/dashboardarea.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QTreeWidget>
#include <QUrl>
#include <optional>

namespace kv {

namespace {

const QString kTitle = QStringLiteral("操作提示");

SystemCommandHooks &hooks()
{
    // A local static is built on first use, so hooks can be set before any command has run, and
    // all handlers see the same set.
    static SystemCommandHooks h;
    return h;
}

// Qt stacks override cursors, so each one set needs exactly one restore. Tying the pair to a scope
// keeps it balanced on every way out.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The data module may not exist; callers get a default Db then and have to test isValid() before
// using it.
Db businessDb() { return dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db(); }

// An empty result means cancelled, both from Qt's dialogs and from the hook, and the callers stop
// on it without a message.
QString chooseFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter, bool save)
{
    if (hooks().chooseFile)
        return hooks().chooseFile(parent, title, suggested, filter, save);
    return save ? QFileDialog::getSaveFileName(parent, title, suggested, filter)
                : QFileDialog::getOpenFileName(parent, title, suggested, filter);
}

// The commands that only the executive positions run.
bool executiveOnly(QWidget *parent)
{
    // When the answer is false the user has already been told, so callers just return.
    if (users::mayMaintainData())
        return true;
    showMessage(parent, kTitle, users::maintenanceRefusedText());
    return false;
}

// Opens a window of the business database modally; `executive`: for 系统管理员 and 总经理 only.
template <typename Window, typename... Args>
void openModal(const CommandContext &c, bool executive, Args &&...args)
{
    // The window class must take the connection first, then the extra arguments, then the parent:
    // for the own rights that is TfrmMyPermission(db, person id, parent). Without a connection
    // nothing opens and no message appears, because the position is tested only after the
    // connection. exec() blocks until the window closes, so callers can refresh right after this
    // call.
    const Db db = businessDb();
    if (!db.isValid() || (executive && !executiveOnly(c.parent)))
        return;
    Window dlg(db, std::forward<Args>(args)..., c.parent);
    dlg.exec();
}

void userAdmin(const CommandContext &c)
{
    // openModal() reports no result, so the refresh below also runs when the window was refused or
    // closed without changes.
    openModal<TfrmUser>(c, true);
    // The date of the shipments may have changed: the documents dashboard follows at once.
    if (c.parent)
        if (auto *area = c.parent->window()->findChild<DashboardArea *>())
            area->refresh(QStringLiteral("单证统计"));
}
void myRights(const CommandContext &c) { openModal<TfrmMyPermission>(c, false, session().CurrentPersonId); }
void approval(const CommandContext &c) { openModal<TfrmSpSet>(c, true); }

// The embedded database for backup and compaction, once the position allows them; the
// server database is looked after by its own tools.
std::optional<Db> maintainedDb(const CommandContext &c)
{
    // The position is tested before the kind of database, so a person without the right hears
    // about that and not about the server's tools. An empty result needs no further message from
    // the caller.
    const Db db = businessDb();
    if (!db.isValid() || !executiveOnly(c.parent))
        return std::nullopt;
    if (!db.isSqlite()) {
        showMessage(c.parent, kTitle, serverToolsText());
        return std::nullopt;
    }
    return db;
}

void backup(const CommandContext &c)
{
    const auto db = maintainedDb(c);
    if (!db)
        return;
    // The date is written year first, so the copies sort by age in a folder listing. A second
    // backup on the same day suggests the same name.
    const QString suggested = QDir(backupFolder())
                                  .filePath(QStringLiteral("business_%1.db").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    // The folder is made before the dialog opens so that the dialog can start in it; mkpath() also
    // succeeds when the folder exists.
    QDir().mkpath(backupFolder());
    const QString target = chooseFile(c.parent, QStringLiteral("数据备份"), suggested, QStringLiteral("数据库文件 (*.db)"), true);
    if (target.isEmpty())
        return;
    DbError err;
    bool ok = false;
    {
        // The inner block ends the wait cursor before the message box below appears.
        WaitCursor wait;
        ok = backupDatabase(*db, target, &err);
    }
    if (ok)
        showMessage(c.parent, kTitle, QStringLiteral("数据备份完成."));
    else
        showMessage(c.parent, kTitle, QStringLiteral("数据备份未完成：") + err.message + (err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause));
}

void compact(const CommandContext &c)
{
    const auto db = maintainedDb(c);
    if (!db)
        return;
    // The question comes before any work because the program ends afterwards, and unsaved edits in
    // open windows would go with it.
    if (!askYesNo(c.parent, kTitle, QStringLiteral("数据优化完成后需要重新启动本系统，请先保存并关闭正在编辑的资料。是否开始优化？")))
        return;
    DbError err;
    bool ok = false;
    {
        WaitCursor wait;
        ok = compactDatabase(*db, &err);
    }
    // The message box blocks, so the user has read the result before the program ends. Quitting
    // does not depend on ok: it follows a failed compaction too.
    showMessage(c.parent, kTitle, ok ? compactDoneText() : compactFailedText() + (err.cause.isEmpty() ? QString() : QStringLiteral("\n") + err.cause));
    if (hooks().quit)
        hooks().quit();
    else
        QCoreApplication::quit();
}

// The list dataset of a template family: its current rows feed the new template's preview.
Dataset *templateData(const QString &kind)
{
    if (kind == QStringLiteral("price"))
        return DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstPrice1"));
    if (kind == QStringLiteral("document"))
        return DataModule::find(QStringLiteral("TdtmdlDocument.adodtstDocument1"));
    // Every other kind falls through to the contract list, so "order", "proforma" and "jiagong"
    // templates preview with contract rows.
    return DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstContract1"));
}

void openTemplateEditor(QWidget *parent, const QString &path, int moduleCode)
{
    if (hooks().openTemplateEditor) {
        hooks().openTemplateEditor(parent, path, moduleCode);
        return;
    }
    // The editor outlives this function, so it lives on the heap and deletes itself on closing.
    // The window flag makes it a window of its own although it has a parent.
    auto *editor = new report::TemplateEditor(parent);
    editor->setWindowFlag(Qt::Window);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::ApplicationModal);
    // The node was already judged in newTemplate(), so fixed answers are passed and only the
    // module code decides. A code outside the table gives an empty kind, and with it the contract
    // list.
    const QString kind = newTemplateChoice(moduleCode, true, false).kind;
    if (Dataset *ds = templateData(kind)) {
        // The editor keeps the binder and may call it long after this function has returned. A
        // QPointer turns null when the dataset is destroyed, where a plain pointer would dangle.
        QPointer<Dataset> rows(ds);
        // The list's rows, and the print data of its current record for the kinds that print
        // (a shipping document's invoice, packing list, assortments …).
        lists::PrintRequest request;
        const lists::DocumentKind *printKind = lists::kindFor(moduleCode);
        // When any of these tests fails, request.key stays empty, and the binder then offers only
        // the list's rows.
        if (printKind && printKind->print.prints() && ds->isOpen() && !ds->isEmpty()) {
            request.moduleCode = moduleCode;
            request.key = ds->str(printKind->record.keyColumn).trimmed();
            request.companyId = ds->str(QStringLiteral("company_id"));
            request.custId = ds->str(QStringLiteral("cust_id"));
            request.customTemplate = path;
            request.output = lists::PrintOutput::Design;
            request.takeRights(ItemRights{}); // cg and xs: the person's flags
        }
        // The request is captured by value, so the record's print data stay with the row that was
        // current when the editor opened. An error from bindRecordReport() is dropped, and the
        // preview goes on with what is bound.
        editor->setBinder([rows, request](report::ReportEngine &engine) {
            engine.bind(QStringLiteral("frDBMaster"), std::make_shared<report::DatasetSource>(rows.data()));
            QString ignored;
            if (!request.key.isEmpty())
                lists::bindRecordReport(engine, request, &ignored);
        });
    }
    QString err;
    if (!editor->openFile(path, &err)) {
        // The editor was never shown, so delete-on-close would not remove it; it is deleted by
        // hand before the message.
        delete editor;
        showMessage(parent, kTitle, err);
        return;
    }
    editor->resize(1100, 750);
    editor->show();
}

void newTemplate(const CommandContext &c)
{
    // A context without a module code, that is 0, falls back to the module of the session.
    const int code = c.moduleCode ? c.moduleCode : session().ModuleCode;
    // The node itself tells a group: the root and every node with nodes below it.
    QTreeWidgetItem *node = nullptr;
    if (c.parent)
        if (auto *tree = c.parent->findChild<QTreeWidget *>(QStringLiteral("TreeView1")))
            node = tree->currentItem();
    const bool group = node && (!node->parent() || node->childCount() > 0);
    const TemplateChoice choice = newTemplateChoice(code, node != nullptr, group);
    if (!choice.refusal.isEmpty()) {
        showMessage(c.parent, kTitle, choice.refusal);
        return;
    }
    // node cannot be null here: newTemplateChoice() refuses when no node is chosen, and that
    // refusal has returned above. The caption then serves both to look up the right and to word
    // the question.
    const QString caption = node->text(0);
    const Db db = businessDb();
    if (!db.isValid() || !permitFor(db, permitItemFor(caption)).exportRight) {
        showMessage(c.parent, kTitle, QStringLiteral("您没有该模块的打印权限，不能新建模版。"));
        return;
    }
    if (!askYesNo(c.parent, kTitle, QStringLiteral("新建") + caption + QStringLiteral("模版?")))
        return;
    const QString path = newTemplatePath(choice.kind);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place only in commit(), so a failed
    // write leaves no half template under the new name. The tests below run in order and stop at
    // the first failure.
    QSaveFile f(path);
    const QByteArray text = newTemplateText(choice).toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        showMessage(c.parent, kTitle, QStringLiteral("报表模板文件 %1 无法保存：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
        return;
    }
    openTemplateEditor(c.parent, path, code);
}

void openReport(const CommandContext &c)
{
    const QString path = chooseFile(c.parent, QStringLiteral("打开报表"), installFolder(), QStringLiteral("报表文件 (*.rmp)"), false);
    if (path.isEmpty())
        return;
    QString error;
    bool ok = false;
    // The dialog's filter does not stop other names from being typed or returned by a hook, so the
    // suffix is tested here, with .RMP accepted as well. ok stays false then, and the one message
    // at the end covers all failures.
    if (QFileInfo(path).suffix().compare(QStringLiteral("rmp"), Qt::CaseInsensitive) != 0)
        error = QStringLiteral("报表文件 %1 无法打开：只能打开本系统保存的报表文件（*.rmp）。").arg(QDir::toNativeSeparators(path));
    else if (hooks().showReport)
        ok = hooks().showReport(c.parent, path, &error);
    else
        ok = report::ReportPreview::showViewer(path, {}, c.parent, &error);
    if (!ok)
        showMessage(c.parent, kTitle, error);
}

void help(const CommandContext &c)
{
    const QString file = helpFile();
    if (file.isEmpty()) {
        showMessage(c.parent, kTitle, QStringLiteral("帮助文件 %1 未安装，请重新安装本系统。").arg(QDir::toNativeSeparators(helpFileExpected())));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    const bool ok = hooks().openUrl ? hooks().openUrl(url) : QDesktopServices::openUrl(url);
    if (!ok)
        showMessage(c.parent, kTitle, QStringLiteral("无法打开帮助文件 %1，请用浏览器打开它。").arg(QDir::toNativeSeparators(file)));
}

} // namespace

// The whole set is replaced, so a hook left empty in the new set goes back to the real step.
void setSystemCommandHooks(SystemCommandHooks h) { hooks() = std::move(h); }

TemplateChoice newTemplateChoice(int moduleCode, bool nodeChosen, bool nodeIsGroup)
{
    // An empty refusal stands for success: callers test that field before they use kind and title.
    if (!nodeChosen || nodeIsGroup)
        return {QStringLiteral("请先选择要操作的具体内容。"), {}, {}};
    struct Family {
        int code;
        const char *kind;
        const char *title;
    };
    // Several codes may share a family. Code 12 gives "proforma" with 形式发票, just as 11 does; code
    // 3 is not listed and gets the refusal below.
    static const Family families[] = {
        {2, "price", "报价单"},      {20, "price", "询价单"},      {4, "salescfm", "出口合同"}, {5, "purchase", "购货合同"},
        {6, "contract", "进口合同"}, {7, "sales", "销售合同"},     {10, "order", "订单"},       {11, "proforma", "形式发票"},
        {12, "proforma", "形式发票"}, {13, "jiagong", "委托加工合同"}, {18, "document", "单证"}, {19, "document", "单证"},
    };
    for (const Family &f : families)
        if (f.code == moduleCode)
            return {{}, QString::fromUtf8(f.kind), QString::fromUtf8(f.title)};
    return {QStringLiteral("该模块不能新建模版。"), {}, {}};
}

QString newTemplatePath(const QString &kind)
{
    const QDir dir(QDir(installFolder()).filePath(QStringLiteral("report")));
    // With price_new.xml and price_new2.xml present the result is price_new3.xml. The name is only
    // looked up, not reserved, so the file has to be written before the next name is asked for.
    QString path = dir.filePath(kind + QStringLiteral("_new.xml"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_new%2.xml").arg(kind).arg(n));
    return path;
}

QString newTemplateText(const TemplateChoice &choice)
{
    // The first column of the template shows the record's key, whose field name differs by family:
    // pricelist_id, invoice_id, or cntr_id for all the others.
    const QString key = choice.kind == QStringLiteral("price") ? QStringLiteral("pricelist_id") : choice.kind == QStringLiteral("document") ? QStringLiteral("invoice_id") : QStringLiteral("cntr_id");
    // The three texts are filled in by a single arg() call, so a percent sign in the title is not
    // taken for another placeholder. %1 is the title, used twice, %2 the kind and %3 the key
    // field.
    return QString::fromUtf8(R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- %1模版。frDBMaster 是当前列表的记录；改好后按"重新载入并预览"查看，按"保存"存盘。 -->
<report name="%2" fontSize="9">
  <page size="A4" margins="15,12,15,12"/>
  <reportTitle height="14">
    <text x="0" y="2" width="180" height="8" fontSize="14" bold="true" align="center">%1</text>
  </reportTitle>
  <masterData link="frDBMaster" height="6">
    <text x="0" y="0" width="60" height="6" frame="b">[frDBMaster.%3]</text>
    <text x="60" y="0" width="60" height="6" frame="b">[frDBMaster.cust_id]</text>
    <text x="120" y="0" width="60" height="6" frame="b">[frDBMaster.salesman]</text>
  </masterData>
  <pageFooter height="8">
    <text x="0" y="2" width="180" height="5" align="center">- [PAGE] -</text>
  </pageFooter>
</report>
)").arg(choice.title, choice.kind, key);
}

QString helpFileExpected() { return QDir(installFolder()).filePath(QStringLiteral("help/index.html")); }

QString helpFile()
{
    // The installed place wins over the templates folder. isFile() passes over a folder of that
    // name, and an empty result lets help() report where the document was expected.
    for (const QString &p : {helpFileExpected(), QDir(installFolder()).filePath(QStringLiteral("templates/help/index.html"))})
        if (QFileInfo(p).isFile())
            return p;
    return {};
}

void installSystemCommands()
{
    // The handlers are local to this code, so the registry is the way to reach them; a new command
    // needs its line here.
    registerCommand(cmd::UserAdmin, userAdmin);
    registerCommand(cmd::MyRights, myRights);
    registerCommand(cmd::Approval, approval);
    registerCommand(cmd::Backup, backup);
    registerCommand(cmd::Compact, compact);
    registerCommand(cmd::NewTemplate, newTemplate);
    registerCommand(cmd::OpenReport, openReport);
    registerCommand(cmd::Help, help);
}

} // namespace kv
