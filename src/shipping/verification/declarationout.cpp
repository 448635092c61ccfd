#include "shipping/verification/declarationout.h"

#include "data/declarationfile.h"
#include "data/documentdata.h"
#include "data/engine/db.h"
#include "forms/messages.h"
#include "lists/listpage.h"
#include "lists/pagebase.h"
#include "shipping/verification/verificationwidgets.h"

#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("操作提示");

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

QString chooseFolder(QWidget *parent, const QString &caption)
{
    if (folderOverride())
        return folderOverride()(parent, caption, lastFolder());
    return QFileDialog::getExistingDirectory(parent, caption, lastFolder());
}

// The page "核销报盘": every form, and the declaration dialog once the page has loaded.
class DeclarationPage : public lists::GenericListPage {
public:
    explicit DeclarationPage(QWidget *parent) : GenericListPage(QStringLiteral("核销报盘"), parent) {}
    void load(const PageContext &ctx) override
    {
        GenericListPage::load(ctx);
        QTimer::singleShot(0, this, [page = QPointer<DeclarationPage>(this)] {
            if (!page || !dtmdlDocument)
                return;
            TfrmOut dlg(dtmdlDocument->connection(), page->window());
            dlg.exec();
        });
    }
};

} // namespace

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
    top->addLayout(form);
    top->addLayout(buttons);
    connect(writeButton, &QPushButton::clicked, this, [this] { writeFile(); });
    connect(listButton, &QPushButton::clicked, this, [this] {
        // Touches no file.
        showMessage(this, kTitle, QStringLiteral("报盘清单的打印格式尚未安装，暂时不能打印。"));
    });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmOut::writeFile()
{
    if (toEdit->date() < fromEdit->date()) {
        showMessage(this, kTitle, QStringLiteral("结束日期不能早于开始日期。"));
        return false;
    }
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
    lastFolder() = folder;
    QString text = QStringLiteral("文件已写入“%1”，共 %2 张核销单。").arg(QDir::toNativeSeparators(w.companyFile)).arg(w.forms);
    if (!w.cutFields.isEmpty())
        text += QStringLiteral("\n以下字段超出宽度，已截短：") + w.cutFields.join(QStringLiteral("、"));
    showMessage(this, kTitle, text);
    return true;
}

void installDeclarationPage()
{
    registerPage(QStringLiteral("核销报盘"), [](QWidget *parent) { return new DeclarationPage(parent); });
}

} // namespace kv::shipping

#include "moc_declarationout.cpp"
