#pragma once
// The base of every record editor: the record buffer (a master dataset and its satellites),
// the rights snapshot of the editor's own item, the change guard, the read-only state, and
// save, discard, delete and close, each in one transaction.
//
//   class TfrmCustomerEdit : public forms::EditorBase {
//   public:
//       TfrmCustomerEdit(QWidget *parent) : EditorBase(QStringLiteral("客户"), parent)
//       {
//           setMaster(customer, QStringLiteral("客户资料"));
//           addPart(contacts, QStringLiteral("联系人"));    // written after the master
//           takeRights();                                    // the snapshot of "客户"
//           …build the form with forms::Form, the grids with forms::LineGrid…
//       }
//   protected:
//       void applyReadOnly(bool ro) override { form->setReadOnly(ro); grid->setReadOnly(ro); }
//   };
//
// Commands that change the record call guard() first (it shows the refusal and returns
// false). The read-only state is decided again at every activation of the window
// (decideReadOnly(), by default approved, no modify right or outside the modify scope).
//
// Saving posts what is being edited and runs recordWrites() in one transaction on the
// master's connection (writeTogether): the master first, then the parts in the order they were
// added. When anything fails the transaction rolls back, the datasets hold the user's edits
// again (the dataset engine puts them back), the message names the part that failed and the
// window stays open. Subclasses whose data module saves the record with queued writes of its
// rules return TdtmdlBusiness::recordWrites() from recordWrites().
//
// A save that another user's change refused (the record changed or deleted since it was
// read) shows the engine's message and offers to read the record again, keeping nothing, or
// to drop the edits and close: the window never asks to save the same refused edits again.
//
// Closing with unsaved changes asks to save, discard or stay (CloseMode::Ask), or saves
// without asking (CloseMode::Save, editors that the description saves on close), or first
// asks closeQuestion() with yes and no and then saves (CloseMode::Confirm: the document
// editors' "确认退出吗？"); a read-only editor closes without writing. A failed save keeps the
// window open.
//
// Commands are declared (commandspec.h): addCommands() makes their actions; a command's rule
// (commandRule(), the kind's table) runs before its handler; enabled and visible states follow
// the read-only and approval states (refreshCommands(), run whenever the read-only state is
// decided). Every activation of the window runs onActivate() and then decides the read-only
// state; activate() does the same on demand. Approval and withdrawal write fields of the
// master at once with the rest of the record: writeMasterValues().
//
// The list page that opened the editor (setList) is read again after a save and when the
// window closes, and finds the record by its key. One window per kind: openSingle() raises the
// open window, or settles its changes (save, discard or stay) and shows the other record.
#include "data/rights.h"
#include "forms/changeguard.h"
#include "data/engine/writegroup.h"
#include "forms/commandspec.h"
#include "forms/fieldshow.h"
#include "forms/picktarget.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

class QMenu;

namespace kv::forms {

class LineGrid;

class EditorBase : public QMainWindow {
    Q_OBJECT
public:
    struct Part {
        QPointer<Dataset> ds;
        QString caption;   // names the part in messages ("联系人")
        bool written = true; // false: shown only (history lists), never written or checked
    };
    enum class CloseMode { Ask, Save, Confirm };

    explicit EditorBase(const QString &rightsItem, QWidget *parent = nullptr);
    ~EditorBase() override;

    // ---- the record buffer ----------------------------------------------------------------
    void setMaster(Dataset *ds, const QString &caption);
    void addPart(Dataset *ds, const QString &caption, bool written = true);
    Dataset *master() const;
    const QList<Part> &parts() const { return parts_; } // the master first
    // Appends a row to a part and sets its link fields from the master's current row
    // (field of the part → field of the master), e.g. {{"cust_id", "cust_id"}}.
    void appendLinked(Dataset *part, const QList<QPair<QString, QString>> &links);

    // ---- rights and the change guard ----------------------------------------------------------
    QString rightsItem() const { return rightsItem_; }
    // Reads the snapshot of the editor's own item for the signed-in person; a failed read
    // refuses everything. The globals of the pages are not touched.
    void takeRights();
    void setRights(const ItemRights &rights);
    const ItemRights &rights() const { return rights_; }
    GuardContext guardContext() const;
    // What the person holds to see the declared fields and columns (fieldshow.h): the price
    // right of the snapshot, the person's flags and level, plus the editor's settings
    // (purchasePricesShown(), exportPricesShown()).
    Sight sight() const;
    // The refusal of a command on the current record, or nullopt.
    std::optional<QString> refusal(GuardAction action = GuardAction::Modify) const;
    // Runs the guard; shows the refusal and returns false when refused.
    bool guard(GuardAction action = GuardAction::Modify);
    // The same for a command with its own approval and rights checks.
    std::optional<QString> ruleRefusal(const CommandRule &rule) const;
    bool guardRule(const CommandRule &rule);

    // ---- commands ---------------------------------------------------------------------------
    // Makes the actions of the commands and adds them to `bar` (a tool bar or menu; none: the
    // actions belong to the window only). Commands with an id are found by it afterwards.
    QList<QAction *> addCommands(QWidget *bar, const QList<CommandSpec> &specs);
    // The same for commands declared elsewhere (the kind's table): each gets the handler of its
    // id from `handlers`; one without stays "not installed yet".
    QList<QAction *> addCommands(QWidget *bar, QList<CommandSpec> specs, const QHash<int, std::function<void()>> &handlers);
    // The grid's own menu of declared commands, opened on the grid and on its frozen columns.
    QMenu *addGridMenu(LineGrid *grid, const QList<int> &ids, const QString &objectName = QStringLiteral("PopupMenu1"));
    QAction *commandAction(int id) const;
    // Runs a command as a click does: its rule, the read-only state, then its handler (a
    // command not installed yet says so). False when it was refused or did not run.
    bool runCommand(int id);
    // The refusal of a command by its rule on the current record, or nullopt.
    std::optional<QString> commandRefusal(int id) const;
    // Runs the rule and shows the refusal; false when refused.
    bool guardCommand(int id);
    // The rule, then the read-only state (readOnlyText()); for controls that run a command
    // without its action (a button beside an edit).
    bool mayChange(int id);
    // The refusal of a change by command `id`, for a window or target that asks later: the
    // read-only state (readOnlyText()), then the command's rule.
    std::optional<QString> refusalToChange(int id) const;
    // Opens a picker by name after the command's rule (and the read-only state with
    // `checkReadOnly`); the target runs the rule again before it writes.
    void pickThrough(int id, const QString &picker, PickTargetPtr target, const QVariantMap &params = {},
                     bool checkReadOnly = true);
    // Shows the message of a failed write (the engine's general text when it has none).
    void showWriteError(const DbError &err);
    // Before a row of `rows` is deleted: "没有数据可以删除。" when there is none, else asks
    // `question`; true when the delete goes ahead.
    bool confirmDelete(const Dataset &rows, const QString &question);
    // Orders `lines` again through `order`, keeping the line that was current; a failure is
    // shown.
    void reorderKeepingLine(Dataset &lines, const std::function<bool(DbError *)> &order);
    // Enabled and visible states of every command from the read-only and approval states.
    void refreshCommands();
    // What the approval commands show: from the rights snapshot, the record and mayApprove().
    ApprovalState approvalStateNow() const;

    // ---- the list page and the one open window -----------------------------------------------
    // The page list that shows the record, with the key field it is found by.
    void setList(Dataset *list, const QString &keyField);
    Dataset *list() const { return list_; }
    // The key of the record shown (the master's key field).
    virtual QString recordKey() const;
    // Reads the list again and puts it on the record.
    void refreshList();
    // Asks to save, discard or stay when the record has unsaved changes; true when nothing is
    // left unsaved (saved or discarded), false when the user stays or the save failed.
    bool settleChanges();
    // Shows another record in this window (after settleChanges()); false when the window
    // cannot (it is then closed and a new one made).
    virtual bool showRecord(const QString &key) { Q_UNUSED(key) return false; }
    template <class T>
    static T *openSingle(QPointer<T> &slot, const QString &key, const std::function<T *()> &make);

    // ---- read-only state ----------------------------------------------------------------------
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    // Decides the read-only state again (open and every activation).
    void refreshState();
    // What every activation of the window does: onActivate(), then refreshState().
    void activate();

    // ---- unsaved changes, save, discard, delete, close -------------------------------------
    // Whether a written part holds unsaved changes; an editor with further content of its own
    // (a rich text kept outside the datasets until the save) adds it.
    virtual bool isDirty() const;
    // Writes the record in one transaction; false (after the message) when it failed or
    // when the editor is read-only.
    bool save();
    // Sets fields of the master's current row and writes the whole record at once, in one
    // transaction (approval, withdrawal). A read-only editor first drops what it holds
    // unwritten (figures computed for display). When the write fails the fields get back
    // the values they held, the message is shown and false is returned.
    bool writeMasterValues(const QList<QPair<QString, QVariant>> &values);
    // Approval and its withdrawal: the switch, the person's flag and the state are checked here
    // (the messages name the kind by the master's caption), then `zt`, `spr` and `sprq` are
    // written at once with the record and the window decides its state again.
    bool approve();
    bool withdraw();
    // Drops every unsaved change of the record.
    void discard();
    // After the guard (GuardAction::Delete) and the question, runs `remove` in one
    // transaction on the master's connection, then closes the window without asking.
    bool deleteRecord(const QString &question, const std::function<bool(const Db &, DbError *)> &remove);
    void setCloseMode(CloseMode mode) { closeMode_ = mode; }
    CloseMode closeMode() const { return closeMode_; }
    // Closes without a question and without writing (after a delete, or a view).
    void closeWithoutSaving();

    // The title of message boxes.
    QString messageTitle() const;

signals:
    void saved();
    void deleted();
    void readOnlyChanged(bool readOnly);

protected:
    // Subclass hooks.
    virtual std::optional<bool> readOnlyOverride() const { return std::nullopt; } // view modes
    virtual bool decideReadOnly() const;
    virtual void applyReadOnly(bool readOnly) { Q_UNUSED(readOnly) }
    virtual bool approvalSwitch() const { return false; }
    // The kind's rule of a command (nullopt: none, the command is not checked).
    virtual std::optional<CommandRule> commandRule(int id) const { Q_UNUSED(id) return std::nullopt; }
    // Whether the person may approve records of the kind (the approval buttons).
    virtual bool mayApprove() const { return false; }
    // The refusal of a command that changes a record shown read-only.
    virtual QString readOnlyText() const { return QStringLiteral("当前资料是只读的，不能修改。"); }
    virtual GuardTexts guardTexts() const { return {}; }
    // Whether the installation's setting of this editor shows purchase prices (Sees::PurchasePrice)
    // and export prices (Sees::ExportPrice).
    virtual bool purchasePricesShown() const { return false; }
    virtual bool exportPricesShown() const { return false; }
    virtual RecordFacts recordFacts() const;
    // Checks before a save (required fields); a message stops the save and keeps everything.
    virtual std::optional<QString> validate() const { return std::nullopt; }
    // Checks before the window may close at all (the description's close checks).
    virtual std::optional<QString> closeChecks() const { return std::nullopt; }
    // CloseMode::Confirm: the yes/no question asked before the window closes; nullopt asks
    // nothing (the print command closes an editor without it).
    virtual std::optional<QString> closeQuestion() const { return std::nullopt; }
    // Work of every activation before the read-only state is decided (the module code, the
    // display formats, figures computed from the lines).
    virtual void onActivate() {}
    // Work before every save, after the controls' edits reached the datasets (figures that
    // are stored with the record).
    virtual void prepareSave() {}
    // The writes of the record, in order, each named by the part it writes: by default each
    // written part's pending rows. The save runs them with the posts of the controls' edits in
    // one transaction (data/engine/writegroup.h); an editor whose data module saves the record
    // with the writes its rules queued returns that module's writes.
    virtual QList<GroupWrite> recordWrites();
    virtual void discardRecord();
    // Reads the record again after its save was refused by another user's change (what the
    // window held is already dropped); false (after saying so) when the record is gone. By
    // default every part that is open is read again, the master first.
    virtual bool reloadRecord();
    // A refused save whose cause is the program's own write (the HS codes spread a refund rate
    // over the catalogue while the record was open): the editor takes the stored values into
    // its row, keeping the user's edits, and returns true; the save is then tried once more.
    virtual bool mendConflict() { return false; }
    // The message of a save that failed for another reason: the part, the message and, on a
    // second line, the cause.
    virtual QString saveErrorText(const QString &failedPart, const DbError &err) const;
    // After a successful save or before the window closes (refresh the list page, say).
    virtual void afterSave() {}
    virtual void beforeClose() {}

    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A tool bar wider than the window goes on in a row of its own below it, so that every
    // command shows (none behind an overflow arrow).
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wrapToolBars();
    // Ends the edits of the controls and grids so that they reach the datasets.
    void commitControls();

private:
    // The choice after a refused save: read the record again, or drop the edits and close.
    void offerReload(const DbError &err);

    QString rightsItem_;
    ItemRights rights_;
    QList<Part> parts_;
    bool readOnly_ = false;
    bool closing_ = false;
    bool forceClose_ = false;
    bool writingValues_ = false; // writeMasterValues: a read-only editor writes too
    bool conflictSettled_ = false; // the last save was refused by another user's change
    bool mending_ = false;         // a save tried again after mendConflict()
    bool closeAfterConflict_ = false; // … and the user chose to drop the edits and close
    CloseMode closeMode_ = CloseMode::Ask;
    // The declared commands of the window with their actions.
    struct DeclaredCommand {
        CommandSpec spec;
        QPointer<QAction> action;
    };
    QList<DeclaredCommand> commands_;
    QPointer<Dataset> list_;
    QString listKeyField_;
    bool enabledFor(const CommandSpec &spec, const ApprovalState &approval) const;
    bool enabledNow(const CommandSpec &spec, const ApprovalState &approval) const;
    bool execute(int index);
};

template <class T>
T *EditorBase::openSingle(QPointer<T> &slot, const QString &key, const std::function<T *()> &make)
{
    if (slot && !key.isEmpty() && slot->recordKey().compare(key.trimmed(), Qt::CaseInsensitive) != 0) {
        if (!slot->settleChanges()) {
            // The user stays with the record shown.
            slot->raise();
            slot->activateWindow();
            return slot;
        }
        if (!slot->showRecord(key)) {
            slot->closeWithoutSaving();
            slot = nullptr;
        }
    }
    if (!slot)
        slot = make();
    if (slot) {
        slot->show();
        slot->raise();
        slot->activateWindow();
        slot->activate();
    }
    return slot;
}

} // namespace kv::forms
