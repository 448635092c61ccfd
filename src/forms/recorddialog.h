#pragma once
// The base of the dialogs that edit records without the editor framework (user
// administration, the approval switches, the code tables): what is pending, the one
// transactional save, the discard, and what closing does with pending changes. The window
// keeps its own controls, captions and buttons; the base asks the one question that the
// editors ask (保存 / 不保存 / 取消, askSaveDiscardCancel).
//
//   class TfrmSpSet : public forms::RecordDialog {
//       bool hasPendingChanges() const override { return settings->hasPendingChanges(); }
//       bool writeChanges(QString *, DbError *err) override { return settings->updateBatch(err); }
//       void dropChanges() override { settings->cancelBatch(); }
//   };
//
// save() ends the edits of the window's grids and bound controls, runs writeChanges() (all
// pending changes in one transaction: writeTogether or a data-layer routine built on it) and
// then afterSave(); a failed write shows its reason (naming the part that failed) and keeps
// everything pending. settleChanges() asks save / discard / stay before a command that needs
// the changes written.
//
// Every way of closing (the close box, Esc, "关闭", accept and reject) ends in done():
//   CloseMode::Ask  pending changes ask save / discard / stay (the editors' "资料已修改，是否保存？").
//   CloseMode::Save pending changes are written; a failed write asks save again / discard /
//                   stay (the window's own question, "…未能保存。是否再次保存？").
// Stay, and a failed save, keep the window open.
#include "data/engine/db.h"

#include <QDialog>
#include <QString>
#include <functional>

namespace kv::forms {

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    enum class CloseMode { Ask, Save };

    explicit RecordDialog(const Db &db, QWidget *parent = nullptr);

    // Writes what is pending in one transaction; false (the reason shown) when it failed.
    bool save();
    // Asks save / discard / stay when changes are pending; true when nothing is left pending
    // (saved or dropped), false when the user stays or the save failed. Without a question
    // the editors' is asked.
    bool settleChanges(const QString &question = {});
    // Ends the edits in progress of the window's grids and bound controls.
    void commitControls();

    virtual bool hasPendingChanges() const = 0;

protected:
    // All pending changes in one transaction; `failed` names the part that failed.
    virtual bool writeChanges(QString *failed, DbError *err) = 0;
    // Drops every pending change (the rows come back as stored).
    virtual void dropChanges() = 0;
    // After a successful write: lists read again, states reset.
    virtual void afterSave() {}

    // What closing does; `title` is the questions' and messages' title, `question` the one
    // asked (CloseMode::Save: after a failed write; empty: the editors' question).
    void setCloseMode(CloseMode mode, const QString &title, const QString &question = {});
    const Db &db() const { return db_; }
    QString messageTitle() const { return title_; }

    void done(int result) override;

private:
    Db db_;
    CloseMode closeMode_ = CloseMode::Ask;
    QString title_;
    QString closeQuestion_;
};

// The editors' question before closing or moving on with unsaved changes.
QString unsavedChangesQuestion();
// Asks save / discard / stay and runs `save` or `discard` as answered; true when nothing is
// left pending (saved or dropped), false when the user stays or the save failed.
bool askToSettle(QWidget *parent, const QString &title, const QString &question,
                 const std::function<bool()> &save, const std::function<void()> &discard);
// Ends the edits in progress of a window's grids, bound controls and focused control, so
// that their values reach their fields (EditorBase and RecordDialog before a save).
void commitEdits(QWidget *window);

} // namespace kv::forms
