#include "printing/reporttable.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/seed.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/printentry.h"
#include "printing/reportoutput.h"
#include "data/rules/shipprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace kv::printing {

namespace {

const QString kTitle = QStringLiteral("加载报表模版");

} // namespace

std::optional<QString> placeTemplateFile(const QString &chosen, const QString &reportDir,
                                         const std::function<bool(const QString &question)> &mayReplace, QString *error)
{
    const QFileInfo source(chosen);
    const QString name = source.fileName();
    if (name.isEmpty())
        return std::nullopt;
    const QDir folder(reportDir);
    const QString target = folder.filePath(name);
    if (QFileInfo(source.absolutePath()).canonicalFilePath() == QFileInfo(folder.absolutePath()).canonicalFilePath())
        return name; // already in the report folder
    if (QFileInfo::exists(target)) {
        if (!mayReplace(QStringLiteral("文件%1已存在，是否覆盖原文件？").arg(QDir::toNativeSeparators(target))))
            return std::nullopt;
        QFile::remove(target);
    }
    folder.mkpath(QStringLiteral("."));
    if (!QFile::copy(chosen, target)) {
        if (error)
            *error = QStringLiteral("不能复制文件%1到%2。").arg(chosen, QDir::toNativeSeparators(folder.absolutePath()));
        return std::nullopt;
    }
    return name;
}

int restoreDefaultTemplates(const QString &backupDir, const QString &reportDir)
{
    QSet<QString> files;
    for (const seed::ReportRow &r : seed::defaultReports())
        for (const char *f : {r.quanda, r.taoda}) {
            rules::ReportRow row;
            row.quanda = QString::fromUtf8(f);
            const QString file = rules::templateFileOf(row, false, true);
            if (!file.isEmpty())
                files.insert(file);
        }
    QDir(reportDir).mkpath(QStringLiteral("."));
    int copied = 0;
    for (const QString &file : std::as_const(files)) {
        const QString from = QDir(backupDir).filePath(file);
        if (!QFileInfo::exists(from))
            continue; // not shipped in the backup: skipped
        const QString to = QDir(reportDir).filePath(file);
        QFile::remove(to);
        if (QFile::copy(from, to))
            ++copied;
    }
    return copied;
}

TfrmReport::TfrmReport(const Db &db, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(kTitle);
    rows_ = new Dataset(db, QStringLiteral("adodtstReport"), this);
    rows_->setSql(QStringLiteral("select * from report order by item"));
    rows_->setBatch(true);
    DbError err;
    if (!rows_->open(&err))
        showMessage(this, kTitle, err.message);

    auto *v = new QVBoxLayout(this);
    grid_ = new forms::LineGrid(this);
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
    restoreButton->setVisible(false);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("放弃"), this);
    for (QPushButton *b : {addButton, deleteButton, restoreButton})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton *b : {okButton, cancelButton})
        buttons->addWidget(b);
    for (QPushButton *b : {addButton, deleteButton, restoreButton, okButton, cancelButton})
        b->setAutoDefault(false);
    v->addLayout(buttons);
    connect(addButton, &QPushButton::clicked, this, &TfrmReport::addRow);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmReport::deleteRow);
    connect(restoreButton, &QPushButton::clicked, this, &TfrmReport::restoreDefaults);
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &TfrmReport::reject);
    resize(720, 520);
}

bool TfrmReport::save()
{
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
    showMessage(this, kTitle, QStringLiteral("您的选项将在软件重起后加载."));
    return true;
}

void TfrmReport::reject()
{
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
        Dataset::ControlsDisabled quiet(*rows_);
        const int keep = rows_->recNo();
        for (int i = 0; i < rows_->recordCount(); ++i) {
            rows_->moveTo(i);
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
    rows_->setValue(field, *name);
}

void TfrmReport::restoreDefaults()
{
    grid_->cancelEdit();
    restoreDefaultTemplates(QDir(installFolder()).filePath(QStringLiteral("backup/report")), lists::reportFolder());
    // The rows are replaced in the pending changes: "放弃" keeps the table as it was.
    Dataset::ControlsDisabled quiet(*rows_);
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
        rows_->post();
    }
    rows_->first();
    showMessage(this, kTitle, QStringLiteral("已恢复到默认设置。"));
}

} // namespace kv::printing

#include "moc_reporttable.cpp"
