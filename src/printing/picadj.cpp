/*
 * Shows an ini file as plain text in a dialog and writes the edited text back when it is accepted.
 * The constructor creates the file if needed and loads it, and accept() saves it, both through the
 * same path_. Between the two the text lives only in the editor, with bare line feeds.
 */
#include "printing/picadj.h"

#include "forms/messages.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "platform/ini/gbkini.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

QString TfrmPicAdj::explanation()
{
    return QStringLiteral("说明：\n"
                          "1、[报价单1]表示调整报价单格式一模版下的产品图片大小，\n"
                          "产品图片宽，产品图片高分别表示产品图片的宽和高，\n"
                          "可以自己调整数字，以此类推。\n"
                          "2、自定义摸板必须在这里添加，格式如下：\n"
                          "[文件全名]\n"
                          "产品图片宽=50\n"
                          "产品图片高=40\n"
                          "[]里必须是文件全名，如： 客户报价单.xls");
}

// An empty iniPath selects excel.ini; any other path is edited in its place.
TfrmPicAdj::TfrmPicAdj(QWidget *parent, const QString &iniPath)
    : QDialog(parent), path_(iniPath.isEmpty() ? excel::excelIniPath() : iniPath)
{
    setWindowTitle(QStringLiteral("调整图片大小"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(explanation(), this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    text_ = new QPlainTextEdit(this);
    text_->setAccessibleName(QStringLiteral("图片大小设置"));
    caption->setBuddy(text_);
    layout->addWidget(text_, 1);
    auto *buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmPicAdj::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmPicAdj::reject);
    layout->addWidget(buttons);
    resize(460, 520);

    QString error, text;
    // The order matters: the file must exist before it is read. `||` stops at the first failure,
    // so `error` holds the message of the step that failed.
    if (!excel::ensureExcelIni(path_, &error) || !ini::readGbkText(path_, &text, &error)) {
        showMessage(parent, windowTitle(), error);
        return;
    }
    // Undone in accept(): "a\r\nb" is edited as "a\nb" and written as "a\r\nb" again.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setPlainText(text);
}

void TfrmPicAdj::accept()
{
    QString error;
    // Windows line ends, as the file came.
    if (!ini::writeGbkText(path_, text_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")), &error)) {
        showMessage(this, windowTitle(), error);
        return;
    }
    // Reached only after a successful write; until then the dialog stays open with the typed text.
    QDialog::accept();
}

} // namespace kv

#include "moc_picadj.cpp"
