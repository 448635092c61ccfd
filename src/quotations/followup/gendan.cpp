/*
 * Edits follow-up notes one at a time, as a form over rows that belong to the opener. Adding,
 * deleting and attaching share one path: mayChange asks the opener for a refusal, a helper changes
 * the rows, and the form is refreshed from them. Closing the dialog reaches writeNotes through
 * writeOnClose; it posts the current row, then sends the batch, and a false result keeps the
 * dialog open.
 */
#include "quotations/followup/gendan.h"

#include "data/attachments.h"
#include "data/engine/dataset.h"
#include "data/rules/sample.h"
#include "forms/form.h"
#include "forms/messages.h"

#include <QCloseEvent>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("跟单信息输入");

} // namespace

// The base class reads opener.parent before the opener is moved into opener_, since bases are
// initialised first; from then on the body must use opener_.
TfrmGendan::TfrmGendan(Dataset *rows, OwnerFn owner, AttachmentOpener opener)
    : ClosingDialog(opener.parent), rows_(rows), owner_(std::move(owner)), opener_(std::move(opener))
{
    using forms::Control;
    setObjectName(QStringLiteral("TfrmGendan"));
    setWindowTitle(kTitle);
    auto *v = new QVBoxLayout(this);
    form_ = new forms::Form(rows, this);
    v->addWidget(form_->build({
        {.caption = QStringLiteral("日期"), .field = QStringLiteral("wdate"), .control = Control::Date},
        {.caption = QStringLiteral("事由"), .field = QStringLiteral("subject")},
        {.caption = QStringLiteral("是否提醒"), .field = QStringLiteral("tx"), .control = Control::Check},
        {.caption = QStringLiteral("提醒日期"), .field = QStringLiteral("txdate"), .control = Control::Date},
        {.caption = QStringLiteral("处理结果"), .field = QStringLiteral("checkresult"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("附件文件"), .field = QStringLiteral("filename"), .button = QStringLiteral("..."),
         .onButton = [this] { chooseFile(); }, .readOnly = forms::Always, .buttonFollowsReadOnly = false, .span = 3,
         .toolTip = QStringLiteral("选择要附加的文件"), .buttonObjectName = QStringLiteral("SpeedButton1")},
    }, 2, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto button = [this, buttons](const QString &text, const char *name, auto fn) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // A push button in a QDialog is auto-default, so Enter typed in a field could otherwise
        // press one of these.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("新增"), "btnAdd", [this] { addNote(); });
    button(QStringLiteral("删除"), "btnDelete", [this] { deleteNote(); });
    button(QStringLiteral("退出"), "btnExit", [this] { close(); });
    v->addLayout(buttons);
    // Set once, from the state at opening; the add, delete and file commands ask mayChange again
    // each time they run.
    form_->setReadOnly(!opener_.mayChange());
    resize(560, 300);
}

void TfrmGendan::commitTyping()
{
    // Leaving the control ends its edit, so that the value reaches its field.
    if (QWidget *fw = focusWidget()) {
        fw->clearFocus();
        fw->setFocus();
    }
}

bool TfrmGendan::mayChange()
{
    // An opener without a refusal function counts as read-only. Rows already destroyed also give
    // false, but without a message.
    const auto why = opener_.refusal ? opener_.refusal() : std::optional<QString>(QStringLiteral("当前记录是只读的，不能修改。"));
    if (why)
        showMessage(this, kTitle, *why);
    return !why && rows_;
}

bool TfrmGendan::addNote()
{
    if (!mayChange())
        return false;
    commitTyping();
    QString message;
    if (!appendNote(*rows_, owner_, {{QStringLiteral("wdate"), QDate::currentDate()}, {QStringLiteral("tx"), true}}, &message)) {
        showMessage(this, kTitle, message);
        return false;
    }
    form_->refresh();
    return true;
}

bool TfrmGendan::deleteNote()
{
    if (!mayChange())
        return false;
    QString message;
    if (!removeNote(*rows_, &message)) {
        showMessage(this, kTitle, message);
        return false;
    }
    form_->refresh();
    return true;
}

void TfrmGendan::chooseFile()
{
    if (!mayChange())
        return;
    const QString path = chooseAttachment(this);
    if (!path.isEmpty())
        attach(path);
}

bool TfrmGendan::attach(const QString &path)
{
    if (!mayChange())
        return false;
    commitTyping();
    // With no note yet, one is added first to carry the file; if that fails, nothing is attached.
    if (rows_->isEmpty() && !addNote())
        return false;
    QString message;
    if (!attachFile(*rows_, path, &message)) {
        showMessage(this, kTitle, message);
        return false;
    }
    form_->refresh();
    return true;
}

bool TfrmGendan::writeNotes()
{
    if (!rows_)
        return true;
    commitTyping();
    DbError err;
    // The order matters: a failed post skips updateBatch, so the batch is not sent without the
    // current row, and err then holds the reason of the post. An empty reason falls back to the
    // dataset's general text.
    if (!rows_->post(&err) || !rows_->updateBatch(&err)) {
        showMessage(this, kTitle, QStringLiteral("跟单信息没有保存：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
        return false;
    }
    return true;
}

} // namespace kv::quotations

#include "moc_gendan.cpp"
