/*
 * Shows collector text in an editable box and turns it into lines of the target document. openFile
 * reads the file and runs the dialog modally, or only reports the read error. importText parses
 * whatever the box holds at that moment, so corrections typed by the user count, and passes the
 * lines to importTextLines with a callback that moves the bar and carries a cancel back.
 */
#include "linesources/fromtext.h"

#include "forms/messages.h"
#include "forms/progress.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kv::linesources {

namespace {
const QString kTitle = QStringLiteral("从文本文件导入资料");
}

TfrmFromText::TfrmFromText(QWidget *parent, LineTargetPtr target, const QString &text)
    : QDialog(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmFromText"));
    setWindowTitle(kTitle);
    auto *v = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("文本内容（每行：公司货号,数量,单价）"), this);
    textEdit_ = new QPlainTextEdit(this);
    textEdit_->setObjectName(QStringLiteral("Memo1"));
    textEdit_->setAccessibleName(QStringLiteral("文本内容"));
    textEdit_->setPlainText(text);
    caption->setBuddy(textEdit_);
    v->addWidget(caption);
    v->addWidget(textEdit_, 1);
    auto *buttons = new QDialogButtonBox(this);
    importButton_ = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("Button1"));
    QPushButton *exit = buttons->addButton(QStringLiteral("退出"), QDialogButtonBox::RejectRole);
    exit->setObjectName(QStringLiteral("Button2"));
    // The button box's own accepted signal stays unconnected, so AcceptRole does not close the
    // dialog; importText decides that.
    connect(importButton_, &QPushButton::clicked, this, [this] { importText(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(buttons);
    resize(520, 420);
}

void TfrmFromText::openFile(QWidget *parent, LineTargetPtr target, const QString &path)
{
    const TextFile file = readTextFile(path);
    if (!file.error.isEmpty()) {
        showMessage(parent, kTitle, file.error);
        return;
    }
    TfrmFromText dlg(parent, std::move(target), file.text);
    dlg.exec();
}

TextImport TfrmFromText::importText()
{
    const QList<TextLine> lines = parseTextLines(textEdit_->toPlainText());
    // A bar of this dialog's own: a modal dialog blocks the program's shared one.
    auto progress = std::make_unique<TfrmProgress>(this);
    progress->start(kTitle, int(lines.size()));
    // The bar moves every few lines: the window stays responsive and Cancel is heard.
    const TextImport result = importTextLines(*target_, lines, [bar = progress.get()](int done, int total) {
        // True lets the import go on. With 40 lines the bar is stepped at 16, 32 and 40, and its
        // answer is returned; other counts return true without touching it.
        return (done % 16 != 0 && done != total) || bar->step(done);
    });
    progress->finish();
    showMessage(this, kTitle, importSummary(result));
    // With nothing added the dialog stays open, so the text can be corrected and imported again.
    if (result.lines > 0)
        accept();
    return result;
}

} // namespace kv::linesources

#include "moc_fromtext.cpp"
