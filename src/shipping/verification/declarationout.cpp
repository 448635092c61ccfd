/*
 * Lets the user pick a start and an end day, then either writes the declaration file for that
 * period or previews the same forms as a list. Both actions check the period first, pass the two
 * dates to the declaration functions and show a failure as a message over the dialog. The folder
 * picker and the last folder written to are function statics, so all dialogs opened in one run
 * share them. The page registration at the end builds the dialog on the stack and runs it modally,
 * so nothing of it but those statics outlives the call.
 */
#include "shipping/verification/declarationout.h"

#include "data/declarationfile.h"
#include "data/engine/db.h"
#include "data/verificationrates.h"
#include "platform/report/reportpages.h"
#include "printing/reportqueries.h"
#include "forms/messages.h"
#include "shipping/verification/dialogpage.h"
#include "shipping/verification/verificationwidgets.h"

#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("操作提示");

// Built on first use, so no initialization order between source files matters. While the function
// is empty, chooseFolder opens the system's folder dialog.
std::function<QString(QWidget *, const QString &, const QString &)> &folderOverride()
{
    static std::function<QString(QWidget *, const QString &, const QString &)> chooser;
    return chooser;
}

// The folder of the last declaration file written in this run.
QString &lastFolder()
{
    static QString folder = QDir::homePath();
    return folder;
}

// An empty string means the user backed out, and writeFile then stops without a message.
QString chooseFolder(QWidget *parent, const QString &caption)
{
    if (folderOverride())
        return folderOverride()(parent, caption, lastFolder());
    return QFileDialog::getExistingDirectory(parent, caption, lastFolder());
}

} // namespace

// Replaces the picker for every later dialog of the run; passing an empty function brings the
// system dialog back.
void TfrmOut::setFolderChooser(std::function<QString(QWidget *, const QString &, const QString &)> chooser)
{
    folderOverride() = std::move(chooser);
}

TfrmOut::TfrmOut(const Db &db, QWidget *parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("frmOut"));
    setWindowTitle(QStringLiteral("报盘输出"));
    setModal(true);
    auto *form = new QFormLayout;
    fromEdit = vwidgets::dateEdit(QDate::currentDate());
    fromEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    toEdit = vwidgets::dateEdit(QDate::currentDate());
    toEdit->setObjectName(QStringLiteral("DateTimePicker2"));
    vwidgets::addRow(form, QStringLiteral("开始日期"), fromEdit);
    vwidgets::addRow(form, QStringLiteral("结束日期"), toEdit);
    writeButton = new QPushButton(QStringLiteral("报盘"));
    listButton = new QPushButton(QStringLiteral("打印清单"));
    exitButton = new QPushButton(QStringLiteral("退出"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {writeButton, listButton, exitButton})
        buttons->addWidget(b);
    auto *top = new QVBoxLayout(this);
    // The rows and buttons were made without a parent. They become children of the dialog here,
    // because top is already installed on it, and are deleted with it.
    top->addLayout(form);
    top->addLayout(buttons);
    connect(writeButton, &QPushButton::clicked, this, [this] { writeFile(); });
    connect(listButton, &QPushButton::clicked, this, [this] { printList(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Equal dates pass, so 2024-05-01 to 2024-05-01 is a valid period of one day; only an end before
// the start is refused.
bool TfrmOut::periodValid()
{
    if (toEdit->date() >= fromEdit->date())
        return true;
    showMessage(this, kTitle, QStringLiteral("结束日期不能早于开始日期。"));
    return false;
}

bool TfrmOut::printList()
{
    if (!periodValid())
        return false;
    // The list reads the forms the file would hold and touches no file.
    const BoundQuery q = declaration::declarationQuery(db_, fromEdit->date(), toEdit->date());
    QString error;
    auto rows = report::queryRows(db_, q.sql, q.params, &error);
    // No result at all means the query failed and error has the reason. A result of zero rows is a
    // separate case below with its own text, so an empty period is not shown as an error.
    if (!rows) {
        showMessage(this, kTitle, error);
        return false;
    }
    if (rows->rowCount() == 0) {
        showMessage(this, kTitle, verification::noRateDataText());
        return false;
    }
    const QString format = QStringLiteral("yyyy-MM-dd");
    return vwidgets::previewTemplate(this, QStringLiteral("hx"), {{QStringLiteral("qrySource"), rows}},
                                     {{QStringLiteral("d1"), fromEdit->date().toString(format)},
                                      {QStringLiteral("d2"), toEdit->date().toString(format)}},
                                     QStringLiteral("报盘清单"), &lastReport_);
}

bool TfrmOut::writeFile()
{
    // The period is checked before the picker opens, so nobody chooses a folder for a period that
    // is then refused.
    if (!periodValid())
        return false;
    const QString folder = chooseFolder(this, QStringLiteral("请选择报盘文件存放的目录"));
    if (folder.isEmpty())
        return false;
    declaration::Written w;
    QString error;
    const QString dbaseFolder = QDir(installFolder()).filePath(QStringLiteral("dbf"));
    if (!declaration::writeDeclarationFile(db_, fromEdit->date(), toEdit->date(), dbaseFolder, folder, &w, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    // Remembered only after a successful write; a cancelled or failed attempt leaves the next
    // picker starting where it did before.
    lastFolder() = folder;
    QString text = QStringLiteral("文件已写入“%1”，共 %2 张核销单。").arg(QDir::toNativeSeparators(w.companyFile)).arg(w.forms);
    // Shortened fields do not make the write a failure: the file stands, the user is told which
    // fields were cut, and the result is still true.
    if (!w.cutFields.isEmpty())
        text += QStringLiteral("\n以下字段超出宽度，已截短：") + w.cutFields.join(QStringLiteral("、"));
    showMessage(this, kTitle, text);
    return true;
}

void installDeclarationPage()
{
    // The page "核销报盘": every form, and the declaration dialog once the page has loaded.
    vwidgets::registerDialogPage(QStringLiteral("核销报盘"), [](const Db &db, vwidgets::DialogPage *page) {
        TfrmOut dlg(db, page->window());
        dlg.exec();
    });
}

} // namespace kv::shipping

#include "moc_declarationout.cpp"
