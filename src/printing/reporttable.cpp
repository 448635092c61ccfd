/*
 * Edits the table of report templates in a dialog and manages the template files that its rows
 * name. Row changes gather in a batch dataset and reach the database only in save(), while a file
 * picked for a row is copied into the report folder at once. Restoring the defaults takes two
 * steps: restoreDefaults() replaces the pending rows and sets a flag, and save() copies the backup
 * files after the rows are written. reject() clears that flag and drops the pending rows. The free
 * functions do the file work without dialogs of their own and report through their results and
 * *error.
 */
#include "printing/reporttable.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/seed.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/printentry.h"
#include "data/rules/shipprint.h"
#include "data/session.h"
#include "data/levels.h"
#include "platform/report/reporttemplate.h"
#include "printing/reportoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace kv::printing {

namespace {

const QString kTitle = QStringLiteral("加载报表模版");

// Writes a copy of `from` over `to` through a temporary file renamed into place: the old file
// stays whole until the copy is complete.
bool copyThroughTemporary(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    QSaveFile out(to);
    // The order matters: QSaveFile replaces the target only in commit(), so a failure in an
    // earlier step leaves `to` as it was and the temporary file is discarded.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
        if (error)
            *error = QStringLiteral("不能复制文件%1到%2。").arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
        return false;
    }
    return true;
}

} // namespace

// Returns the bare file name, which is what a row stores. There are two kinds of nullopt: with a
// text in *error the file was refused or not copied, with an empty *error the user declined to
// replace the old file.
std::optional<QString> placeTemplateFile(const QString &chosen, const QString &reportDir,
                                         const std::function<bool(const QString &question)> &mayReplace, QString *error)
{
    auto refuse = [error](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Cleared first, because the caller takes an empty text to mean that the user declined.
    if (error)
        error->clear();
    const QFileInfo source(chosen);
    const QString name = source.fileName();
    // The name is empty when the path ends in a slash. The test for ".." looks anywhere in the
    // name, so "a..b.rmp" is refused as well.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
        return refuse(QStringLiteral("模版文件名“%1”不可用：文件名不能含路径或“..”。").arg(name));
    // Only a template the report engine reads goes into the folder.
    QString why;
    if (!report::loadTemplateFile(chosen, &why))
        return refuse(QStringLiteral("文件%1不是可用的报表模版：\n%2").arg(QDir::toNativeSeparators(chosen), why));
    const QDir folder(reportDir);
    const QString target = folder.filePath(name);
    // Canonical paths resolve links and relative parts, so the report folder is recognised under
    // another spelling and the file is not copied onto itself. A report folder that does not exist
    // yet gives an empty path, which does not match the source's existing folder.
    if (QFileInfo(source.absolutePath()).canonicalFilePath() == QFileInfo(folder.absolutePath()).canonicalFilePath())
        return name; // already in the report folder
    if (QFileInfo::exists(target)
        && !mayReplace(QStringLiteral("文件%1已存在，是否覆盖原文件？").arg(QDir::toNativeSeparators(target))))
        return std::nullopt;
    // Creates the folder with its parents; QSaveFile puts its temporary file beside the target and
    // could not open it otherwise.
    folder.mkpath(QStringLiteral("."));
    if (!copyThroughTemporary(chosen, target, error))
        return std::nullopt;
    return name;
}

// Both the check for missing backups and the restore walk this list, so they agree on which files
// are the defaults.
QStringList defaultTemplateFileNames()
{
    QStringList out;
    for (const QString &stored : seed::defaultTemplateFiles())
        out << rules::templateFileOf({0, {}, stored, {}, {}}, false, true);
    return out;
}

QStringList missingDefaultTemplates(const QString &backupDir)
{
    QStringList missing;
    // isFile() also counts a folder of that name as missing.
    for (const QString &file : defaultTemplateFileNames())
        if (!QFileInfo(QDir(backupDir).filePath(file)).isFile())
            missing << file;
    return missing;
}

// Goes through all the files even when one fails. A file absent from the backup goes into *missing
// and is no failure: with two absent and one that cannot be copied, the result is false, *missing
// gains two names and *error holds one line.
bool restoreDefaultTemplates(const QString &backupDir, const QString &reportDir, QStringList *missing, QString *error)
{
    QDir(reportDir).mkpath(QStringLiteral("."));
    QStringList failed;
    for (const QString &file : defaultTemplateFileNames()) {
        const QString from = QDir(backupDir).filePath(file);
        if (!QFileInfo(from).isFile()) {
            if (missing)
                *missing << file;
            continue;
        }
        QString why;
        if (!copyThroughTemporary(from, QDir(reportDir).filePath(file), &why))
            failed << why;
    }
    if (!failed.isEmpty() && error)
        *error = failed.join(QLatin1Char('\n'));
    return failed.isEmpty();
}

TfrmReport::TfrmReport(const Db &db, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(kTitle);
    rows_ = new Dataset(db, QStringLiteral("adodtstReport"), this);
    rows_->setSql(QStringLiteral("select * from report order by item"));
    // Batch mode keeps posted rows pending until updateBatch() writes them or cancelBatch() drops
    // them.
    rows_->setBatch(true);
    DbError err;
    if (!rows_->open(&err))
        showMessage(this, kTitle, err.message);

    auto *v = new QVBoxLayout(this);
    grid_ = new forms::LineGrid(this);
    // The two file columns are read-only and filled by their buttons, so that a name gets there
    // through pickFile(), which has checked and placed the file.
    grid_->setColumns(rows_, {
        {.field = QStringLiteral("item"), .caption = QStringLiteral("顺序"), .width = 50},
        {.field = QStringLiteral("reportname"), .caption = QStringLiteral("模版名称"), .width = 170},
        {.field = QStringLiteral("quanda"), .caption = QStringLiteral("全打模版文件"), .width = 170, .readOnly = true,
         .onButton = [this](int) { pickFile(QStringLiteral("quanda")); }},
        {.field = QStringLiteral("taoda"), .caption = QStringLiteral("套打模版文件"), .width = 170, .readOnly = true,
         .onButton = [this](int) { pickFile(QStringLiteral("taoda")); }},
        {.field = QStringLiteral("qiyong"), .caption = QStringLiteral("启用"), .width = 50},
    });
    grid_->setAccessibleCaption(QStringLiteral("单证模版"));
    v->addWidget(grid_, 1);
    auto *buttons = new QHBoxLayout;
    addButton = new QPushButton(QStringLiteral("增加一行"), this);
    deleteButton = new QPushButton(QStringLiteral("删除一行"), this);
    restoreButton = new QPushButton(QStringLiteral("恢复默认值"), this);
    // The restore rewrites every row and the shipped files: for system administrators and
    // general managers only.
    restoreButton->setVisible(session().CurrentUserLevel <= LevelGeneralManager);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("放弃"), this);
    for (QPushButton *b : {addButton, deleteButton, restoreButton})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton *b : {okButton, cancelButton})
        buttons->addWidget(b);
    // Buttons in a QDialog are auto-default, so Enter pressed while editing the grid could
    // otherwise trigger one of them.
    for (QPushButton *b : {addButton, deleteButton, restoreButton, okButton, cancelButton})
        b->setAutoDefault(false);
    v->addLayout(buttons);
    connect(addButton, &QPushButton::clicked, this, &TfrmReport::addRow);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmReport::deleteRow);
    connect(restoreButton, &QPushButton::clicked, this, &TfrmReport::restoreDefaults);
    // When saving fails the dialog stays open, and the user can correct the rows or give up.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &TfrmReport::reject);
    resize(720, 520);
}

bool TfrmReport::save()
{
    // The open cell's text must reach the row before the row is posted, and the row must be posted
    // before the batch is written, or the last edit would be left out.
    grid_->commitEdit();
    DbError err;
    if ((rows_->state() == DsState::Edit || rows_->state() == DsState::Insert) && !rows_->post(&err)) {
        showMessage(this, kTitle, err.message);
        return false;
    }
    if (!rows_->updateBatch(&err)) { // one transaction
        showMessage(this, kTitle, err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause);
        return false;
    }
    if (restorePending_) {
        // The rows are written; now the files, each replaced only once its copy is whole.
        restorePending_ = false;
        // Not shown here: restoreDefaults() has already named the files the backup lacks.
        QStringList missing;
        QString error;
        // A failed copy is only reported and save() still returns true, because the rows are
        // already in the database by then.
        if (!restoreDefaultTemplates(QDir(installFolder()).filePath(QStringLiteral("backup/report")), lists::reportFolder(), &missing,
                                     &error))
            showMessage(this, kTitle, error);
    }
    showMessage(this, kTitle, QStringLiteral("您的选项将在软件重起后加载."));
    return true;
}

// Escape and closing the window arrive here too, as QDialog routes both to reject(). Files that
// pickFile() has already copied stay in the report folder.
void TfrmReport::reject()
{
    restorePending_ = false;
    grid_->cancelEdit();
    rows_->cancelBatch();
    QDialog::reject();
}

void TfrmReport::addRow()
{
    grid_->commitEdit();
    // The new row goes last in the order.
    int last = 0;
    {
        // The inner braces end this guard before the new row is appended.
        Dataset::ControlsDisabled quiet(*rows_);
        const int keep = rows_->recNo();
        for (int i = 0; i < rows_->recordCount(); ++i) {
            rows_->moveTo(i);
            // Takes the highest number and not the row count: items 1, 2 and 7 give the new row 8,
            // and an empty table gives 1.
            last = std::max(last, int(rows_->num(QStringLiteral("item"))));
        }
        if (keep >= 0)
            rows_->moveTo(keep);
    }
    rows_->append();
    rows_->setValue(QStringLiteral("item"), last + 1);
    rows_->setValue(QStringLiteral("qiyong"), true);
    rows_->setValue(QStringLiteral("choice"), false);
    grid_->setFocus();
}

void TfrmReport::deleteRow()
{
    if (rows_->isEmpty())
        return;
    if (!askYesNo(this, kTitle, QStringLiteral("删除当前行？")))
        return;
    // The open cell edit is dropped first, since its row is about to go.
    grid_->cancelEdit();
    DbError err;
    if (!rows_->remove(&err))
        showMessage(this, kTitle, err.message);
}

void TfrmReport::pickFile(const QString &field)
{
    if (rows_->isEmpty())
        return;
    const QString chosen = askTemplateFile(this);
    if (chosen.isEmpty())
        return;
    QString error;
    const auto name = placeTemplateFile(chosen, lists::reportFolder(),
                                        [this](const QString &question) { return askYesNo(this, kTitle, question); }, &error);
    if (!name) {
        if (!error.isEmpty())
            showMessage(this, kTitle, error);
        return;
    }
    // Only the pending row changes here; the name reaches the database with save().
    rows_->setValue(field, *name);
}

void TfrmReport::restoreDefaults()
{
    grid_->cancelEdit();
    // The rows are replaced in the pending changes and the files copied at "确定": "放弃" keeps
    // the table and the report folder as they were.
    {
        Dataset::ControlsDisabled quiet(*rows_);
        // Removes the first row until none is left. The break is needed because a row that cannot
        // be removed would keep the loop running forever.
        while (!rows_->isEmpty()) {
            rows_->first();
            if (!rows_->remove())
                break;
        }
        for (const seed::ReportRow &r : seed::defaultReports()) {
            rows_->append();
            rows_->setValue(QStringLiteral("item"), r.item);
            rows_->setValue(QStringLiteral("reportname"), QString::fromUtf8(r.reportname));
            rows_->setValue(QStringLiteral("quanda"), QString::fromUtf8(r.quanda));
            rows_->setValue(QStringLiteral("taoda"), QString::fromUtf8(r.taoda));
            rows_->setValue(QStringLiteral("fujian"), QString::fromUtf8(r.fujian));
            rows_->setValue(QStringLiteral("qiyong"), true);
            rows_->setValue(QStringLiteral("choice"), false);
            // Each row is posted before the next append, so that it joins the pending changes as a
            // row of its own.
            rows_->post();
        }
        rows_->first();
    }
    // Tells save() to copy the files too; it is cleared there once the rows are written, or by
    // reject().
    restorePending_ = true;
    QString message = QStringLiteral("已恢复到默认设置。");
    // Checked now, before anything is written, so the user learns which files cannot come back
    // while giving up is still possible.
    const QStringList missing = missingDefaultTemplates(QDir(installFolder()).filePath(QStringLiteral("backup/report")));
    if (!missing.isEmpty())
        message += QStringLiteral("\n备份文件夹中没有这些模版文件，不能恢复：") + missing.join(QStringLiteral("、"));
    showMessage(this, kTitle, message);
}

} // namespace kv::printing

#include "moc_reporttable.cpp"
