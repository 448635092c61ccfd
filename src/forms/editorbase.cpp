/*
 * Runs the window of one record. Its datasets are registered as parts, the master first, and the
 * user's rights together with the master's facts decide whether the window is read-only and which
 * commands are enabled. Commands pass through execute(), which checks rule and read-only state
 * before the handler runs. Saving posts and writes the parts in one transaction, and approval and
 * withdrawal reuse that path; a conflict is mended once or ends in a reload or a close. Activation
 * judges the read-only state anew, and closing settles unsaved changes first.
 */
#include "forms/editorbase.h"

#include "forms/bandedpaint.h"
#include "forms/firstpaint.h"
#include "forms/conflictwords.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "forms/recorddialog.h"
#include "forms/fieldbinder.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "forms/toolbarlook.h"
#include "data/logincontext.h"
#include "data/session.h"
#include "data/levels.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QEvent>
#include <QSqlError>

namespace kv::forms {

namespace {

// The window's bars (those wrapToolBars makes too) paint from the pictures kept for the process.
void keepToolBarLooks(QMainWindow *window)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        keepToolBarLook(bar);
}

} // namespace

EditorBase::EditorBase(const QString &rightsItem, QWidget *parent)
    : QMainWindow(parent, Qt::Window), rightsItem_(rightsItem)
{
    // Qt deletes the editor once a close is accepted, so whoever opened it must not keep a plain
    // pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    rights_.item = rightsItem;
}

EditorBase::~EditorBase() = default;

Sight EditorBase::sight() const
{
    Sight s;
    s.setFlag(Sees::Prices, rights_.price);
    s.setFlag(Sees::Purchase, hasRight(Right::caigou));
    s.setFlag(Sees::Sales, hasRight(Right::xiaoshou));
    s.setFlag(Sees::Profit, hasRight(Right::yingkui));
    s.setFlag(Sees::Amounts, hasRight(Right::showjhamt));
    s.setFlag(Sees::PurchasePrice, purchasePricesShown());
    s.setFlag(Sees::ExportPrice, exportPricesShown());
    // A general manager gets this one without the yingkui right, while Sees::Profit above still
    // needs the right itself.
    s.setFlag(Sees::ProfitOrManager, hasRight(Right::yingkui) || session().CurrentUserLevel == LevelGeneralManager);
    return s;
}

void EditorBase::setMaster(Dataset *ds, const QString &caption)
{
    // The master must stay at index 0, because master(), approve() and withdraw() read
    // parts_.first(). Setting the same dataset again changes nothing; another dataset goes in
    // front and the former one stays as a part.
    if (!parts_.isEmpty() && parts_.first().ds == ds)
        return;
    parts_.prepend({ds, caption, true});
}

void EditorBase::addPart(Dataset *ds, const QString &caption, bool written)
{
    // A part with `written` false is for display: isDirty(), save() and discardRecord() pass over
    // it, while reloadRecord() still reads it again.
    parts_.append({ds, caption, written});
}

Dataset *EditorBase::master() const
{
    return parts_.isEmpty() ? nullptr : parts_.first().ds.data();
}

void EditorBase::appendLinked(Dataset *part, const QList<QPair<QString, QString>> &links)
{
    Dataset *m = master();
    if (!part || !m)
        return;
    // The master's values are taken before append(), so nothing the new line sets off can change
    // what is linked. In each pair the first name is the line's field, the second the master's.
    QVariantList values;
    for (const auto &l : links)
        values << m->value(l.second);
    part->append();
    for (int i = 0; i < links.size(); ++i)
        part->setValue(links[i].first, values[i]);
}

void EditorBase::takeRights()
{
    Dataset *m = master();
    // Without a master there is no connection to ask, so the rights fall back to the defaults with
    // just the item filled in; the master has to be registered before this call brings real
    // rights.
    if (!m) {
        rights_ = ItemRights{};
        rights_.item = rightsItem_;
        return;
    }
    rights_ = permitFor(m->db(), rightsItem_);
}

void EditorBase::setRights(const ItemRights &rights)
{
    rights_ = rights;
}

GuardContext EditorBase::guardContext() const
{
    return GuardContext::current(rights_, approvalSwitch());
}

RecordFacts EditorBase::recordFacts() const
{
    Dataset *m = master();
    // Read from the row at each call, so a guard judges the record as it stands now; with no open
    // master it gets default facts.
    return m && m->isOpen() ? RecordFacts::of(*m) : RecordFacts{};
}

std::optional<QString> EditorBase::refusal(GuardAction action) const
{
    return changeRefusal(guardContext(), recordFacts(), action, guardTexts());
}

bool EditorBase::guard(GuardAction action)
{
    // An empty optional means the action is allowed. The refusal functions only return the text;
    // the guard functions show it and return false.
    const auto r = refusal(action);
    if (r)
        showMessage(this, messageTitle(), *r);
    return !r;
}

std::optional<QString> EditorBase::ruleRefusal(const CommandRule &rule) const
{
    return forms::commandRefusal(guardContext(), recordFacts(), rule, guardTexts());
}

bool EditorBase::guardRule(const CommandRule &rule)
{
    const auto r = ruleRefusal(rule);
    if (r)
        showMessage(this, messageTitle(), *r);
    return !r;
}

QString EditorBase::messageTitle() const
{
    return windowTitle().isEmpty() ? QStringLiteral("提示") : windowTitle();
}

bool EditorBase::decideReadOnly() const
{
    return recordReadOnly(guardContext(), recordFacts());
}

void EditorBase::setReadOnly(bool readOnly)
{
    // Applying the state and refreshing the commands happen even when the flag is unchanged, since
    // rights, record or approval may have moved without it; just the signal waits for a real
    // change. The flag is set first because refreshCommands() reads it.
    const bool changed = readOnly != readOnly_;
    readOnly_ = readOnly;
    applyReadOnly(readOnly);
    refreshCommands();
    if (changed)
        emit readOnlyChanged(readOnly);
}

// ---- commands ---------------------------------------------------------------------------------

QString notInstalledTip(const QString &tip) { return tip + QStringLiteral("（该功能尚未安装）"); }

QString notInstalledText(const QString &caption)
{
    return QStringLiteral("“%1”的功能尚未安装，暂时不能使用。").arg(caption);
}

QList<QAction *> EditorBase::addCommands(QWidget *bar, const QList<CommandSpec> &specs)
{
    QList<QAction *> out;
    for (const CommandSpec &spec : specs) {
        if (spec.separatorBefore && bar) {
            auto *sep = new QAction(this);
            sep->setSeparator(true);
            bar->addAction(sep);
        }
        auto *a = new QAction(spec.caption, this);
        const QString tip = spec.toolTip.isEmpty() ? spec.caption : spec.toolTip;
        // A command without a handler still gets its action, with a tip that says so; enabledFor()
        // keeps it disabled.
        a->setToolTip(spec.run ? tip : notInstalledTip(tip));
        if (!spec.shortcut.isEmpty()) {
            a->setShortcut(spec.shortcut);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // The connection holds the position in commands_, not a copy of the spec. New commands go
        // to the end, so earlier positions keep their meaning when addCommands() is called again
        // for another bar.
        const int index = int(commands_.size());
        commands_.append({spec, a});
        connect(a, &QAction::triggered, this, [this, index] { execute(index); });
        if (bar)
            bar->addAction(a);
        out.append(a);
    }
    refreshCommands();
    return out;
}

QList<QAction *> EditorBase::addCommands(QWidget *bar, QList<CommandSpec> specs, const QHash<int, std::function<void()>> &handlers)
{
    // A handler already in the spec wins over the one in `handlers`. An id missing there yields an
    // empty function, and the command then counts as not installed.
    for (CommandSpec &spec : specs)
        if (!spec.run)
            spec.run = handlers.value(spec.id);
    return addCommands(bar, specs);
}

QMenu *EditorBase::addGridMenu(LineGrid *grid, const QList<int> &ids, const QString &objectName)
{
    // The menu shows the same QAction objects as the bar, so enabling, visibility and handlers
    // stay shared. Ids not declared yet are left out, so addCommands() has to come before this.
    auto *menu = new QMenu(grid);
    menu->setObjectName(objectName);
    for (int id : ids)
        if (QAction *a = commandAction(id))
            menu->addAction(a);
    // The grid's frozen columns pass their right clicks on to the grid's view.
    QTableView *view = grid->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area gives this position in its viewport's coordinates, hence the mapping through
    // the viewport; mapping through the view would shift the menu by the headers. With the menu as
    // context, the connection ends when the menu goes.
    connect(view, &QWidget::customContextMenuRequested, menu, [menu, view](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
    return menu;
}

QAction *EditorBase::commandAction(int id) const
{
    // A negative id stands for "no id": such a command runs from its action but cannot be found
    // here or by runCommand(). With a repeated id the first one declared is taken.
    for (const DeclaredCommand &c : commands_)
        if (c.spec.id == id && id >= 0)
            return c.action;
    return nullptr;
}

bool EditorBase::execute(int index)
{
    // A copy, so the handler being run stays valid even if it adds commands and commands_ moves
    // its storage.
    const CommandSpec s = commands_.at(index).spec;
    if (!s.run) {
        showMessage(this, messageTitle(), notInstalledText(s.caption));
        return false;
    }
    // A command that is unguarded or has no id goes straight to its handler; the others must pass
    // their rule first and then the read-only test.
    if (s.guarded && s.id >= 0) {
        if (!guardCommand(s.id))
            return false;
        const std::optional<CommandRule> rule = commandRule(s.id);
        // A Default command whose rule checks no rights counts as Always and runs in a read-only
        // editor. With any other rule, or none, it stays Default and is stopped there. Approve and
        // Withdraw pass, since they have to work on a locked record. enabledFor() resolves Default
        // the same way; if the two differed, an enabled button could be refused.
        const CommandUse use = s.use == CommandUse::Default && rule && rule->rights == RightsCheck::None ? CommandUse::Always : s.use;
        if (readOnly_ && (use == CommandUse::Default || use == CommandUse::Writable)) {
            showMessage(this, messageTitle(), readOnlyText());
            return false;
        }
    }
    s.run();
    // True means that the handler ran, not that it succeeded.
    return true;
}

bool EditorBase::runCommand(int id)
{
    for (int i = 0; i < commands_.size(); ++i)
        if (commands_.at(i).spec.id == id && id >= 0)
            return execute(i);
    return false;
}

std::optional<QString> EditorBase::commandRefusal(int id) const
{
    const std::optional<CommandRule> rule = commandRule(id);
    // A command without a rule is not refused here; the read-only test is separate, in execute(),
    // mayChange() and refusalToChange().
    if (!rule)
        return std::nullopt;
    return forms::commandRefusal(guardContext(), recordFacts(), *rule, guardTexts());
}

bool EditorBase::guardCommand(int id)
{
    const auto r = commandRefusal(id);
    if (r)
        showMessage(this, messageTitle(), *r);
    return !r;
}

bool EditorBase::mayChange(int id)
{
    if (!guardCommand(id))
        return false;
    if (readOnly_) {
        showMessage(this, messageTitle(), readOnlyText());
        return false;
    }
    return true;
}

std::optional<QString> EditorBase::refusalToChange(int id) const
{
    // The same two tests as mayChange(), without a message; the read-only text wins here when both
    // would refuse.
    if (readOnly_)
        return readOnlyText();
    return commandRefusal(id);
}

void EditorBase::pickThrough(int id, const QString &picker, PickTargetPtr target, const QVariantMap &params, bool checkReadOnly)
{
    // With checkReadOnly the editor must be writable as well as the rule satisfied; without it the
    // rule alone decides. The guard set on the target below repeats the rule, not the read-only
    // test.
    if (checkReadOnly ? !mayChange(id) : !guardCommand(id))
        return;
    // The picker writes through the target after the same rule, on what is current then.
    if (target)
        target->setGuard([this, id] { return commandRefusal(id); });
    openPicker(picker, this, target, params);
}

void EditorBase::showWriteError(const DbError &err)
{
    showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
}

bool EditorBase::confirmDelete(const Dataset &rows, const QString &question)
{
    if (rows.isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有数据可以删除。"));
        return false;
    }
    return askYesNo(this, messageTitle(), question);
}

void EditorBase::reorderKeepingLine(Dataset &lines, const std::function<bool(DbError *)> &order)
{
    DbError err;
    // Taken before order() runs, because afterwards another line may be current. A line whose id
    // is null is not looked for, and after a failure the position is left as it is.
    const QVariant id = lines.value(QStringLiteral("id"));
    if (!order(&err)) {
        showMessage(this, messageTitle(), err.message);
        return;
    }
    if (id.isValid() && !id.isNull())
        lines.locate(QStringLiteral("id"), id);
}

ApprovalState EditorBase::approvalStateNow() const
{
    return approvalState(guardContext(), recordFacts(), mayApprove());
}

bool EditorBase::enabledFor(const CommandSpec &spec, const ApprovalState &approval) const
{
    if (!spec.run)
        return false;
    CommandUse use = spec.use;
    if (use == CommandUse::Default) {
        // A command without an id or a rule ends up as Writable, so an undeclared case is disabled
        // in a read-only editor rather than enabled.
        const std::optional<CommandRule> rule = spec.id >= 0 ? commandRule(spec.id) : std::nullopt;
        use = rule && rule->rights == RightsCheck::None ? CommandUse::Always : CommandUse::Writable;
    }
    switch (use) {
    case CommandUse::Default:
    case CommandUse::Writable: return !readOnly_;
    case CommandUse::Always: return true;
    case CommandUse::Approve: return approval.approveEnabled;
    case CommandUse::Withdraw: return approval.withdrawEnabled;
    }
    return true;
}

bool EditorBase::enabledNow(const CommandSpec &spec, const ApprovalState &approval) const
{
    // when() is asked last, and only if the state tests passed; it can narrow what they allow but
    // not widen it.
    return enabledFor(spec, approval) && (!spec.when || spec.when());
}

void EditorBase::refreshCommands()
{
    if (commands_.isEmpty())
        return;
    // Worked out once and shared by the whole loop. Approve and Withdraw are hidden when approval
    // does not apply, while other commands are just greyed out.
    const ApprovalState approval = approvalStateNow();
    for (const DeclaredCommand &c : std::as_const(commands_)) {
        if (!c.action)
            continue;
        c.action->setEnabled(enabledNow(c.spec, approval));
        if (c.spec.use == CommandUse::Approve || c.spec.use == CommandUse::Withdraw)
            c.action->setVisible(approval.visible);
    }
}

// ---- the list page ----------------------------------------------------------------------------

void EditorBase::setList(Dataset *list, const QString &keyField)
{
    list_ = list;
    listKeyField_ = keyField;
}

QString EditorBase::recordKey() const
{
    Dataset *m = master();
    // An empty result means there is no record to look for, and refreshList() then skips the
    // search.
    if (!m || !m->isOpen() || m->isEmpty() || listKeyField_.isEmpty() || !m->hasField(listKeyField_))
        return {};
    return m->str(listKeyField_);
}

void EditorBase::refreshList()
{
    if (!list_ || !list_->isOpen())
        return;
    // requery() may leave the list on another row, so it is put back on this editor's record by
    // key.
    const QString key = recordKey();
    list_->requery();
    if (!key.isEmpty())
        list_->locate(listKeyField_, key);
}

bool EditorBase::settleChanges()
{
    // Text still in a control is not in its dataset yet; without this step isDirty() would miss it
    // and the change would be lost without a question. True means the caller may go on.
    commitControls();
    if (readOnly_ || !isDirty())
        return true;
    return askToSettle(this, messageTitle(), unsavedChangesQuestion(), [this] { return save(); }, [this] { discard(); });
}

void EditorBase::refreshState()
{
    // A forced state, where there is one, replaces the decision from rights and facts.
    const auto forced = readOnlyOverride();
    setReadOnly(forced ? *forced : decideReadOnly());
}

void EditorBase::activate()
{
    // Goes first, so that the read-only state and the commands are judged on whatever onActivate()
    // leaves in the datasets.
    onActivate();
    refreshState();
}

bool EditorBase::isDirty() const
{
    for (const Part &p : parts_) {
        if (!p.written || !p.ds || !p.ds->isOpen())
            continue;
        // An edit, a batch's changes, or rows of lines written at once that a rolled-back
        // transaction (a failed repricing) left pending.
        if (p.ds->hasPendingChanges())
            return true;
    }
    return false;
}

void EditorBase::commitControls() { commitEdits(this); }

QList<GroupWrite> EditorBase::recordWrites()
{
    QList<GroupWrite> writes;
    for (const Part &p : parts_) {
        if (!p.written || !p.ds || !p.ds->isOpen() || !p.ds->isBatch())
            continue;
        // The write runs later, inside writeTogether(), so it holds a guarded pointer; a dataset
        // gone by then, or one with nothing pending, counts as written.
        QPointer<Dataset> ds = p.ds;
        writes.append({p.caption, [ds](DbError *e) { return !ds || !ds->hasPendingChanges() || ds->updateBatch(e); }});
    }
    return writes;
}

bool EditorBase::save()
{
    commitControls();
    // writingValues_ is set only by writeMasterValues(), which is how approval and withdrawal get
    // through on a read-only record.
    if (readOnly_ && !writingValues_) {
        // What a read-only editor holds unwritten is for display (figures computed at
        // activation); only approval and withdrawal write.
        showMessage(this, messageTitle(), QStringLiteral("当前资料是只读的，不能保存。"));
        return false;
    }
    // Runs before validate(), so the checks see the values it fills in.
    prepareSave();
    if (const auto msg = validate()) {
        // An empty text: the check asked the user already.
        if (!msg->isEmpty())
            showMessage(this, messageTitle(), *msg);
        return false;
    }
    Dataset *m = master();
    if (!m || !m->isOpen())
        return false;
    // One transaction: what the controls still edit is posted, then the record's writes.
    QList<GroupWrite> writes;
    // Posts come before the batch writes that recordWrites() adds. With a master written at once
    // and lines kept as a batch, the order is: post master, post lines, updateBatch on the lines.
    // A batch row still in edit is therefore part of the batch by the time it is written.
    for (const Part &p : parts_) {
        if (!p.written || !p.ds || !p.ds->isOpen())
            continue;
        QPointer<Dataset> ds = p.ds;
        writes.append({p.caption, [ds](DbError *e) {
            if (!ds)
                return true;
            if ((ds->state() == DsState::Edit || ds->state() == DsState::Insert) && !ds->post(e))
                return false;
            // Lines written at once that a rolled-back transaction left pending go now.
            return ds->isBatch() || !ds->hasPendingChanges() || ds->updateBatch(e);
        }});
    }
    writes += recordWrites();
    DbError err;
    QString failed;
    const bool ok = writeTogether(m->db(), writes, &failed, &err);
    // Cleared at each attempt, so that writeMasterValues() sees the outcome of the last one.
    conflictSettled_ = false;
    if (!ok) {
        // mending_ limits this to one retry: if the nested save() meets a conflict again, it skips
        // mendConflict() and goes to offerReload().
        if (err.conflict && !mending_ && mendConflict()) {
            mending_ = true;
            const bool saved = save();
            mending_ = false;
            return saved;
        }
        if (err.conflict) {
            // False even when the user chose to reload, because the changes of this save were not
            // stored.
            offerReload(err);
            return false;
        }
        showMessage(this, messageTitle(), saveErrorText(failed, err));
        return false;
    }
    emit saved();
    refreshList();
    afterSave();
    return true;
}

bool EditorBase::writeMasterValues(const QList<QPair<QString, QVariant>> &values)
{
    Dataset *m = master();
    if (!m || !m->isOpen() || m->isEmpty())
        return false;
    // A read-only editor may hold computed figures meant for display; they are dropped here, or
    // save() would write them along with the approval. The old values are read after this, so they
    // are the ones without such figures.
    if (readOnly_)
        discard();
    QList<QPair<QString, QVariant>> before;
    for (const auto &v : values)
        before.append({v.first, m->value(v.first)});
    for (const auto &v : values)
        m->setValue(v.first, v.second);
    // Set just around save(), as it lifts the read-only refusal there.
    writingValues_ = true;
    const bool ok = save();
    writingValues_ = false;
    if (ok || conflictSettled_) // read again or closing: nothing to put back
        return ok;
    // After an ordinary failure the new values are still in the master; left there, the record
    // would look approved or withdrawn though nothing was stored.
    for (const auto &v : std::as_const(before))
        m->setValue(v.first, v.second);
    return false;
}

bool EditorBase::approve()
{
    commitControls();
    const QString title = parts_.isEmpty() ? QString() : parts_.first().caption;
    if (const auto r = approveRefusal(title, approvalSwitch(), mayApprove(), recordFacts())) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    if (!writeMasterValues(approvalValues(session().CurrentUserName, QDate::currentDate())))
        return false;
    // The stored approval changes the record's facts, so the read-only state and the commands have
    // to be judged again.
    activate();
    return true;
}

bool EditorBase::withdraw()
{
    commitControls();
    const QString title = parts_.isEmpty() ? QString() : parts_.first().caption;
    Dataset *m = master();
    // Not every master has the spr field; without it the approver passed on is empty.
    const QString approver = m && m->isOpen() && m->hasField(QStringLiteral("spr")) ? m->str(QStringLiteral("spr")) : QString();
    if (const auto r = withdrawRefusal(title, approvalSwitch(), mayApprove(), recordFacts(), approver, session().CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    if (!writeMasterValues(withdrawalValues()))
        return false;
    activate();
    return true;
}

void EditorBase::discardRecord()
{
    for (const Part &p : parts_) {
        if (!p.written || !p.ds || !p.ds->isOpen())
            continue;
        // The row in edit is cancelled first, then the batch's changes; a dataset that is not a
        // batch has just its open edit to drop.
        if (p.ds->state() == DsState::Edit || p.ds->state() == DsState::Insert)
            p.ds->cancel();
        if (p.ds->isBatch())
            p.ds->cancelBatch();
    }
}

QString EditorBase::saveErrorText(const QString &failedPart, const DbError &err) const
{
    // With part A, message M and cause C the text is 保存“A”时出错：M, then C on a second line. An empty
    // message is replaced by the general update error text.
    QString text = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
    if (!failedPart.isEmpty())
        text = QStringLiteral("保存“%1”时出错：%2").arg(failedPart, text);
    if (!err.cause.isEmpty())
        text += QLatin1Char('\n') + err.cause;
    return text;
}

bool EditorBase::reloadRecord()
{
    // Display parts are read again too. If the master has no row afterwards, the record is gone
    // and the caller has to close the window.
    for (const Part &p : parts_)
        if (p.ds && p.ds->isOpen())
            p.ds->requery();
    Dataset *m = master();
    if (m && m->isOpen() && !m->isEmpty())
        return true;
    showMessage(this, messageTitle(), QStringLiteral("该记录已被其他用户删除，窗口将关闭。"));
    return false;
}

void EditorBase::offerReload(const DbError &err)
{
    // Tells writeMasterValues() not to put its old values back: the record has been read again by
    // then, or the window is closing.
    conflictSettled_ = true;
    // What the other user did (deleted, approved, reviewed, changed), read from the stored row.
    QString what = err.message;
    // Only the general conflict text is replaced by words on what happened to the row; a more
    // specific message is kept.
    if (Dataset *m = master(); m && what.startsWith(Dataset::conflictText()))
        what = conflictWords(*m, parts_.first().caption) + QStringLiteral("你所做的修改未被保存。");
    const bool reload = askYesNo(this, messageTitle(),
                                 what + QStringLiteral("\n\n重新读取该记录（你所做的修改不保留），还是放弃修改并关闭窗口？"),
                                 QStringLiteral("重新读取"), QStringLiteral("放弃修改并关闭"));
    // Dropped whatever the answer, so the reload does not meet pending edits and the close finds
    // nothing to save.
    discard();
    if (reload && reloadRecord()) {
        activate();
        return;
    }
    closeAfterConflict_ = true;
    // During a close the nested close() would be ignored because of closing_; closeEvent() then
    // sees closeAfterConflict_ and accepts the close itself.
    if (!closing_)
        closeWithoutSaving();
}

void EditorBase::discard()
{
    // Open cell editors end before the datasets are put back, so no half-typed text is left to
    // land in a restored row.
    for (LineGrid *g : findChildren<LineGrid *>())
        g->cancelEdit();
    discardRecord();
}

bool EditorBase::deleteRecord(const QString &question, const std::function<bool(const Db &, DbError *)> &remove)
{
    if (!guard(GuardAction::Delete))
        return false;
    if (!askYesNo(this, messageTitle(), question))
        return false;
    Dataset *m = master();
    if (!m || !m->isOpen())
        return false;
    DbError err;
    bool ok = false;
    {
        Transaction tx(m->db());
        // remove() is not called if the transaction did not start, and a failed commit counts as a
        // failed delete. The block destroys tx before a message box can open, so it does not wait
        // on the user.
        ok = tx.ok() && remove(m->db(), &err);
        if (ok && !tx.commit()) {
            ok = false;
            err = {Dataset::updateErrorText(), m->db().qdb().lastError().text()};
        }
    }
    if (!ok) {
        showMessage(this, messageTitle(),
                    QStringLiteral("删除失败：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
        return false;
    }
    // Edits of the deleted record are dropped before anyone hears of the deletion; the forced
    // close then asks nothing.
    discard();
    emit deleted();
    closeWithoutSaving();
    return true;
}

void EditorBase::closeWithoutSaving()
{
    forceClose_ = true;
    close();
}

void EditorBase::closeEvent(QCloseEvent *event)
{
    // A question or a save may be running its own event loop; a second close arriving meanwhile is
    // ignored instead of starting over.
    if (closing_) {
        event->ignore();
        return;
    }
    // The forced way skips the checks and questions and drops what is pending.
    if (forceClose_) {
        discard();
        refreshList();
        beforeClose();
        event->accept();
        return;
    }
    // Puts typed text into the datasets, so that closeChecks() and isDirty() judge what the user
    // sees.
    commitControls();
    if (const auto msg = closeChecks()) {
        // An empty text still keeps the window open, just without a message.
        if (!msg->isEmpty())
            showMessage(this, messageTitle(), *msg);
        event->ignore();
        return;
    }
    if (closeMode_ == CloseMode::Confirm) {
        // A yes does not end the close: changes still go through save() below, and a failed save
        // keeps the window open.
        if (const auto question = closeQuestion()) {
            closing_ = true;
            const bool yes = askYesNo(this, messageTitle(), *question);
            closing_ = false;
            if (!yes) {
                event->ignore();
                return;
            }
        }
    }
    if (readOnly_ || !isDirty()) {
        discard();
        refreshList();
        beforeClose();
        event->accept();
        return;
    }
    closing_ = true;
    // Save and Confirm write without another question; the remaining modes ask through
    // settleChanges(). closing_ covers both, as either may show messages.
    bool accept = closeMode_ == CloseMode::Save || closeMode_ == CloseMode::Confirm ? save() : settleChanges();
    closing_ = false;
    // The save failed on a conflict and the user chose to close, or the record was gone, so the
    // window closes despite the failure.
    if (!accept && closeAfterConflict_) {
        discard();
        accept = true;
    }
    if (accept) {
        refreshList();
        beforeClose();
        event->accept();
    } else {
        event->ignore();
    }
}

void EditorBase::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this change on losing activation too, hence the second test. Coming back from
    // another window therefore refreshes the state.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
}

void EditorBase::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Wrapping goes first, so that the bars it makes get their looks in the next step.
    wrapToolBars();
    keepToolBarLooks(this);
}

void EditorBase::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    wrapToolBars();
    keepToolBarLooks(this);
    paintInBands(this);
    prepareFirstPaint(this);
}


void EditorBase::wrapToolBars()
{
    const int room = width() - 2 * style()->pixelMetric(QStyle::PM_ToolBarFrameWidth) - style()->pixelMetric(QStyle::PM_ToolBarHandleExtent)
                     - 2 * style()->pixelMetric(QStyle::PM_ToolBarItemMargin) - 16;
    if (room <= 0)
        return;
    QList<QToolBar *> bars = findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
    for (int b = 0; b < bars.size(); ++b) {
        QToolBar *bar = bars[b];
        if (toolBarArea(bar) != Qt::TopToolBarArea || bar->isHidden())
            continue;
        // The commands that fit, from the left; the rest move to a bar of their own.
        const QList<QAction *> actions = bar->actions();
        const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing);
        int used = 0, keep = 0;
        for (; keep < actions.size(); ++keep) {
            QWidget *w = bar->widgetForAction(actions[keep]);
            const int width = w ? w->sizeHint().width() + spacing : 0;
            // With room for 300 and commands 120 wide, used goes 0, 120, 240; the third would make
            // 360, so keep ends at 2.
            if (used + width > room)
                break;
            used += width;
        }
        // Nothing to move when everything fits. When not even the first command fits, moving them
        // all would give an equally wide bar, and the loop would go on making new ones.
        if (keep == actions.size() || keep == 0)
            continue;
        while (keep > 0 && actions[keep - 1]->isSeparator())
            --keep; // the row does not end on a separator
        auto *rest = new QToolBar(bar->windowTitle(), this);
        rest->setObjectName(bar->objectName() + QStringLiteral("_more"));
        rest->setMovable(bar->isMovable());
        rest->setToolButtonStyle(bar->toolButtonStyle());
        rest->setIconSize(bar->iconSize());
        QToolBar *next = nullptr;
        // Finds the nearest top bar below this one, so the new row goes directly under the bar it
        // continues.
        for (QToolBar *other : bars)
            if (other != bar && toolBarArea(other) == Qt::TopToolBarArea && other->y() > bar->y() && (!next || other->y() < next->y()))
                next = other;
        if (next) {
            insertToolBar(next, rest);
            // insertToolBar() puts the new bar on the line of `next`; the break sends `next` to a
            // line of its own.
            insertToolBarBreak(next);
        } else {
            addToolBarBreak();
            addToolBar(rest);
        }
        for (int i = keep; i < actions.size(); ++i) {
            bar->removeAction(actions[i]);
            // A separator that would open the new row is dropped.
            if (!(i == keep && actions[i]->isSeparator()))
                rest->addAction(actions[i]);
        }
        // Placed next in the list, so the following pass measures the new bar and splits it again
        // if it is still too wide.
        bars.insert(b + 1, rest);
    }
}

} // namespace kv::forms

#include "moc_editorbase.cpp"
