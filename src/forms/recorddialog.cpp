#include "forms/recorddialog.h"

#include "data/engine/dataset.h"
#include "forms/editing.h"
#include "forms/fieldbinder.h"
#include "forms/linegrid.h"
#include "forms/messages.h"

#include <QPointer>
#include <algorithm>
#include <vector>

namespace kv::forms {

namespace {

// The grids and binders made so far, in the order they were made; those deleted since are
// null until the next pass drops them.
std::vector<QPointer<QObject>> &editing()
{
    static std::vector<QPointer<QObject>> all;
    return all;
}

void dropDeleted()
{
    auto &all = editing();
    all.erase(std::remove_if(all.begin(), all.end(), [](const QPointer<QObject> &o) { return o.isNull(); }), all.end());
}

// Whether `root` is among the parents of `o`, at any depth (as findChildren finds it).
bool within(const QObject *o, const QObject *root)
{
    for (const QObject *p = o->parent(); p; p = p->parent())
        if (p == root)
            return true;
    return false;
}

} // namespace

void enterEditing(QObject *gridOrBinder)
{
    auto &all = editing();
    if (all.size() >= 64 && all.size() == all.capacity())
        dropDeleted();
    all.emplace_back(gridOrBinder);
}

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
    dropDeleted();
    // The grids first, then the binders, as a grid's commit may set what a box shows. A copy:
    // a commit may make or delete a grid or binder.
    const std::vector<QPointer<QObject>> all = editing();
    for (const QPointer<QObject> &o : all)
        if (auto *g = qobject_cast<LineGrid *>(o.data()); g && within(g, window))
            g->commitEdit();
    for (const QPointer<QObject> &o : all)
        if (auto *b = qobject_cast<FieldBinder *>(o.data()); b && within(b, window))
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
