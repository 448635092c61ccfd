/*
 * Carries an attached file from its row's `context` column into a temporary copy, on to a desktop
 * program, and back into the row when the window closes. openAttachment() is the entry: it turns
 * away rows without a file name and picks the route by `filetype`. The window's constructor writes
 * the copy and keeps its path in copy_; while that path is empty, closing has nothing to compare
 * and the destructor nothing to delete. Both ways out of a ClosingDialog call writeOnClose() until
 * it has once returned true.
 */
#include "quotations/followup/attachwindow.h"

#include "data/attachments.h"
#include "data/engine/dataset.h"
#include "forms/messages.h"
#include "lists/pageroutines.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("附加信息内容");

QString cannotShowText() { return QStringLiteral("不能显示附加信息。"); }

} // namespace

// The base class is initialised before the members, so opener.parent is still read from an intact
// `opener` before std::move() empties it into opener_.
TfrmAttach::TfrmAttach(Dataset &attachments, AttachmentOpener opener)
    : ClosingDialog(opener.parent), attachments_(&attachments), opener_(std::move(opener))
{
    setObjectName(QStringLiteral("TfrmAttach"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *menus = new QMenuBar(this);
    auto *bar = new QToolBar(this);
    QMenu *fileMenu = menus->addMenu(QStringLiteral("文件(&F)"));
    auto *saveAsAction = new QAction(QStringLiteral("另存为(&S)"), this);
    saveAsAction->setObjectName(QStringLiteral("SaveAs1"));
    saveAsAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    saveAsAction->setToolTip(QStringLiteral("把附加文件另存到指定位置"));
    connect(saveAsAction, &QAction::triggered, this, [this] { chooseSaveAs(); });
    auto *exitAction = new QAction(QStringLiteral("退出(&X)"), this);
    exitAction->setObjectName(QStringLiteral("Exit1"));
    exitAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    exitAction->setToolTip(QStringLiteral("保存修改并关闭窗口"));
    connect(exitAction, &QAction::triggered, this, [this] { close(); });
    fileMenu->addAction(saveAsAction);
    fileMenu->addAction(exitAction);
    // The tool buttons carry the short captions and run the menu's actions.
    for (QAction *a : {saveAsAction, exitAction}) {
        auto *button = new QToolButton(bar);
        button->setText(a == saveAsAction ? QStringLiteral("另存为") : QStringLiteral("退出"));
        button->setToolTip(a->toolTip());
        button->setObjectName(a == saveAsAction ? QStringLiteral("ToolButton1") : QStringLiteral("ToolButton2"));
        connect(button, &QToolButton::clicked, a, &QAction::trigger);
        // The button is not bound with setDefaultAction(), which would take over the action's
        // longer caption, so its enabled state has to be carried over by hand.
        connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
        bar->addWidget(button);
    }
    addAction(saveAsAction);
    addAction(exitAction);
    layout->setMenuBar(menus);
    layout->addWidget(bar);
    auto *info = new QLabel(this);
    info->setObjectName(QStringLiteral("OleContainer1"));
    info->setWordWrap(true);
    info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(info, 1);
    resize(560, 220);

    const QByteArray bytes = attachments.isOpen() && !attachments.isEmpty() ? attachments.value(QStringLiteral("context")).toByteArray() : QByteArray();
    const QString name = attachments.isOpen() && !attachments.isEmpty() ? attachments.str(QStringLiteral("filename")) : QString();
    // The type comes from the row's `filetype` and the bytes together; the result then serves as
    // the extension of the copy and of a file saved elsewhere.
    type_ = openedType(attachments.isOpen() && !attachments.isEmpty() ? attachments.str(QStringLiteral("filetype")) : QString(), bytes);
    if (name.isEmpty() || bytes.isEmpty()) {
        info->setText(QStringLiteral("没有附加的文件"));
        saveAsAction->setEnabled(false);
        saveAsAction->setToolTip(QStringLiteral("没有附加的文件，不能另存。"));
        return;
    }
    QString error;
    copy_ = writeAttachmentCopy(name, type_, bytes, &error);
    // The path is tested first, so openOnDesktop() is not called with an empty one. If only the
    // opening fails, copy_ stays set: closing still compares the copy and the destructor still
    // removes it. Saving elsewhere stays enabled because it reads the row, not the copy.
    if (copy_.isEmpty() || !openOnDesktop(copy_)) {
        info->setText(cannotShowText() + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
        return;
    }
    // The two-argument arg() fills both places in one pass, so a file name that itself contains
    // "%2" is not taken for a placeholder.
    info->setText(QStringLiteral("附加文件“%1”已在桌面程序中打开。\n修改并保存后按“退出”，修改的内容存回%2。")
                      .arg(QFileInfo(copy_).fileName(),
                           opener_.mayChange() ? QStringLiteral("附加信息") : QStringLiteral("——当前记录是只读的，修改不会保存")));
}

// Removes the whole directory around the copy, including whatever a desktop program left beside
// it, so the copy must lie in a directory that holds nothing else of value.
TfrmAttach::~TfrmAttach()
{
    // The copy goes when the window goes, also when it was never closed by the user.
    if (!copy_.isEmpty())
        QDir(QFileInfo(copy_).absolutePath()).removeRecursively();
}

void TfrmAttach::say(const QString &text) const
{
    if (opener_.status)
        opener_.status(text);
}

bool TfrmAttach::saveAs(const QString &path)
{
    if (!attachments_ || attachments_->isEmpty())
        return false;
    QString target = path;
    // Only the part after the last dot is compared, without regard to case: with type "xls",
    // "offer.XLS" is kept, while "offer.v2" becomes "offer.v2.xls".
    if (!type_.isEmpty() && QFileInfo(target).suffix().compare(type_, Qt::CaseInsensitive) != 0)
        target += QLatin1Char('.') + type_;
    const QByteArray bytes = attachments_->value(QStringLiteral("context")).toByteArray();
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        showMessage(this, kTitle, QStringLiteral("不能写入文件“%1”。").arg(target));
        return false;
    }
    return true;
}

void TfrmAttach::chooseSaveAs()
{
    // The prefix covers both "xls" and "xlsx", so "xlsx" gives the filter "Excel(*.xlsx)"; other
    // types, RTF among them, are labelled Word.
    const bool excel = type_.startsWith(QStringLiteral("xls"));
    const QString filter = QStringLiteral("%1(*.%2)").arg(excel ? QStringLiteral("Excel") : QStringLiteral("Word"), type_);
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), QString(), filter);
    if (!path.isEmpty())
        saveAs(path);
}

bool TfrmAttach::writeOnClose()
{
    if (copy_.isEmpty())
        return true;
    QFile file(copy_);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(this, kTitle, QStringLiteral("不能读取临时文件“%1”，修改没有存回。").arg(copy_));
        return true; // nothing to store: the stored file stays as it was
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The QPointer is null once the dataset has been destroyed; there is no row left to write to,
    // and the window may close.
    if (!attachments_)
        return true;
    // Compares with the row as it is now, so a copy that was only looked at causes neither a write
    // nor the read-only message.
    const bool changed = bytes != attachments_->value(QStringLiteral("context")).toByteArray();
    if (!changed)
        return true;
    // Asked again at closing, since the record's state may have changed while the window was open.
    // Returning true lets the window go, and the edited copy goes with it.
    if (!opener_.mayChange()) {
        showMessage(this, kTitle, QStringLiteral("当前记录是只读的，对附加文件的修改不能存回。"));
        return true;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    say(QStringLiteral("正在保存信息..."));
    DbError err;
    const bool ok = storeBack(*attachments_, bytes, &err);
    // Override cursors stack, so this matches the one set above; it comes before the failure
    // message so that the message box does not show the wait cursor.
    QApplication::restoreOverrideCursor();
    say(QString());
    if (!ok) {
        showMessage(this, kTitle, QStringLiteral("附加文件没有存回：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
        return false;
    }
    return true;
}

void ClosingDialog::closeEvent(QCloseEvent *event)
{
    if (!written_ && !writeOnClose()) {
        event->ignore();
        return;
    }
    // Must be set before the base handler runs: QDialog::closeEvent() calls the virtual reject()
    // on a visible dialog, which would otherwise write a second time.
    written_ = true;
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event before it, so the write has to be tried on this path
// too.
void ClosingDialog::reject()
{
    if (!written_ && !writeOnClose())
        return;
    written_ = true;
    QDialog::reject();
}

TfrmAttach *openAttachment(Dataset &attachments, const AttachmentOpener &opener)
{
    const QString title = QStringLiteral("提示");
    if (!attachments.isOpen() || attachments.isEmpty() || attachments.str(QStringLiteral("filename")).isEmpty()) {
        showMessage(opener.parent, title, QStringLiteral("没有附加的文件"));
        return nullptr;
    }
    const QString type = attachments.str(QStringLiteral("filetype"));
    switch (attachmentUse(type)) {
    case AttachmentUse::Desktop: {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (opener.status)
            opener.status(QStringLiteral("正在加载附加信息..."));
        ShowAttch(attachments, opener.parent);
        if (opener.status)
            opener.status(QString());
        QApplication::restoreOverrideCursor();
        // No window exists on this route, so a null result does not by itself mean that opening
        // failed.
        return nullptr;
    }
    case AttachmentUse::Editable: {
        auto *w = new TfrmAttach(attachments, opener);
        // The window deletes itself when closed, and open() returns at once, so a caller that
        // keeps the returned pointer must expect it to die.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->open();
        return w;
    }
    case AttachmentUse::Refused:
        break;
    }
    showMessage(opener.parent, title,
                type.isEmpty() ? QStringLiteral("附加文件没有文件类型，不能显示。") : QStringLiteral("不能显示“%1”类型的附加文件。").arg(type));
    return nullptr;
}

} // namespace kv::quotations

#include "moc_attachwindow.cpp"
