#include "forms/recorddialog.h"

#include "data/engine/dataset.h"
#include "forms/fieldbinder.h"
#include "forms/linegrid.h"
#include "forms/messages.h"

namespace kv::forms {

QString unsavedChangesQuestion() { return QStringLiteral("资料已修改，是否保存？"); }

bool askToSettle(QWidget *parent, const QString &title, const QString &question,
                 const std::function<bool()> &save, const std::function<void()> &discard)
{
    switch (askSaveDiscardCancel(parent, title, question)) {
    case SaveChoice::Save:
        return save();
    case SaveChoice::Discard:
        discard();
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

RecordDialog::RecordDialog(const Db &db, QWidget *parent) : QDialog(parent), db_(db) {}

void RecordDialog::setCloseMode(CloseMode mode, const QString &title, const QString &question)
{
    closeMode_ = mode;
    title_ = title;
    closeQuestion_ = question;
}

void commitEdits(QWidget *window)
{
    for (LineGrid *g : window->findChildren<LineGrid *>())
        g->commitEdit();
    for (FieldBinder *b : window->findChildren<FieldBinder *>())
        b->commitEdits();
    if (QWidget *fw = window->focusWidget()) {
        // Leaving the control ends its edit, so that the value reaches its field.
        fw->clearFocus();
        fw->setFocus();
    }
}

void RecordDialog::commitControls() { commitEdits(this); }

bool RecordDialog::save()
{
    commitControls();
    QString failed;
    DbError err;
    if (!writeChanges(&failed, &err)) {
        QString text = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
        if (!failed.isEmpty())
            text += QStringLiteral("\n出错的数据表：") + failed;
        if (!err.cause.isEmpty())
            text += QStringLiteral("\n原因：") + err.cause;
        showMessage(this, title_.isEmpty() ? windowTitle() : title_, text);
        return false;
    }
    afterSave();
    return true;
}

bool RecordDialog::settleChanges(const QString &question)
{
    commitControls();
    if (!hasPendingChanges())
        return true;
    return askToSettle(this, title_.isEmpty() ? windowTitle() : title_, question.isEmpty() ? unsavedChangesQuestion() : question,
                       [this] { return save(); }, [this] { dropChanges(); });
}

void RecordDialog::done(int result)
{
    commitControls();
    if (hasPendingChanges()) {
        const bool closes = closeMode_ == CloseMode::Ask ? settleChanges(closeQuestion_)
                                                         : save() || settleChanges(closeQuestion_);
        if (!closes)
            return;
    }
    QDialog::done(result);
}

} // namespace kv::forms

#include "moc_recorddialog.cpp"
