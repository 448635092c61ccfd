/*
 * Runs a browse window and an edit dialog over one dataset, with the differences between
 * dictionaries held in a DictionarySetup: columns, query and optional callbacks that replace the
 * plain post, cancel or remove. DictionaryWindow loads and lists the rows; adding or editing opens
 * a DictionaryEditDialog bound to the current row of the same dataset, and picking delivers that
 * row to the target. The setup functions describe terms, HS codes and ports, and three thin window
 * classes feed them the print hub's datasets. Because the dataset is shared, the filter is cleared
 * before a row is added, edited or deleted and again on closing.
 */
#include "masterdata/dictionaries/dictionarywindow.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/fieldbinder.h"
#include "data/rules/hscode.h"
#include "forms/gridfilter.h"
#include "printing/printhub.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {


// The cause goes on a second line; without one the message stands alone, with no trailing line
// break.
QString errorText(const DbError &e)
{
    return e.cause.isEmpty() ? e.message : e.message + QLatin1Char('\n') + e.cause;
}

// The label is decoded as UTF-8 because callers pass Chinese literals, while object names are
// plain ASCII. With auto-default off, Enter presses no button unless one is made the default, as
// the edit dialog does with "确定".
QPushButton *button(const char *text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---- edit dialog ------------------------------------------------------------------------------

DictionaryEditDialog::DictionaryEditDialog(const DictionarySetup &setup, QWidget *parent)
    : QDialog(parent), setup_(setup)
{
    setObjectName(setup.editName);
    setWindowTitle(setup.editTitle);
    // Without a close button the dialog is left through "确定", "放弃" or Esc, and the last two both
    // end in abandon().
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    if (!setup.editLabel.isEmpty()) {
        auto *label = new QLabel(setup.editLabel, this);
        lay->addWidget(label);
    }
    auto *form = new QFormLayout;
    lay->addLayout(form);
    Dataset *ds = setup.dataset;
    // The name is how confirm() and abandon() find the binder again to delete it, so it must match
    // the text used there.
    auto *binder = new FieldBinder(ds, this);
    binder->setObjectName(QStringLiteral("binder"));
    for (const DictionaryField &f : setup.editFields) {
        QWidget *w = nullptr;
        if (f.multiline) {
            auto *memo = new QPlainTextEdit(this);
            memo->setMinimumSize(420, 160);
            // Tab moves on to the next control instead of putting a tab character into the text.
            memo->setTabChangesFocus(true);
            w = memo;
        } else {
            w = new QLineEdit(this);
        }
        w->setObjectName(f.field);
        w->setAccessibleName(f.caption);
        form->addRow(f.caption.isEmpty() ? QString() : f.caption + QStringLiteral("："), w);
        if (ds)
            binder->bind(w, f.field);
        // Decided once, while the dialog is built. The row must therefore be current and, if new,
        // already appended, because a setup may judge by the row's state. The two widget types are
        // handled separately, as their common base has no setReadOnly().
        if (ds && setup.readOnlyField && setup.readOnlyField(*ds, f.field)) {
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setReadOnly(true);
            else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                m->setReadOnly(true);
        }
        editors_.append({f.field, w});
    }
    okButton = button("确定", "okButton", this);
    cancelButton = button("放弃", "cancelButton", this);
    okButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    lay->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancelButton, &QPushButton::clicked, this, &DictionaryEditDialog::abandon);
}

// Field names are compared without regard to case; an unknown field gives nullptr.
QWidget *DictionaryEditDialog::editor(const QString &field) const
{
    for (const auto &e : editors_)
        if (e.first.compare(field, Qt::CaseInsensitive) == 0)
            return e.second;
    return nullptr;
}

bool DictionaryEditDialog::confirm()
{
    Dataset *ds = setup_.dataset;
    // Without a current row there is nothing to save, and the dialog simply closes as accepted.
    if (!ds || !ds->isOpen() || ds->recNo() < 0) {
        QDialog::accept();
        return true;
    }
    // What the line edits hold goes into the row, then the binding ends: nothing the controls
    // do after this (losing the focus as the dialog closes) touches the row again.
    for (const auto &e : std::as_const(editors_))
        if (auto *line = qobject_cast<QLineEdit *>(e.second); line && !line->isReadOnly())
            emit line->editingFinished();
    DbError err;
    // A setup's own save replaces the plain post. On failure the method returns before the binder
    // is deleted, so the controls stay bound and the user can correct the row and confirm again.
    const bool saved = setup_.save ? setup_.save(*ds, &err) : ds->post(&err);
    if (!saved) {
        showMessage(this, QStringLiteral("提示"), errorText(err));
        return false;
    }
    delete findChild<FieldBinder *>(QStringLiteral("binder"));
    QDialog::accept();
    return true;
}

void DictionaryEditDialog::abandon()
{
    // The binder goes first, so that a control losing the focus cannot write its text back into
    // the row after the cancel.
    delete findChild<FieldBinder *>(QStringLiteral("binder"));
    if (Dataset *ds = setup_.dataset) {
        if (setup_.abandon)
            setup_.abandon(*ds);
        else
            ds->cancel();
    }
    QDialog::reject();
}

// Esc calls reject() in Qt. The default would close the dialog and leave the appended or changed
// row pending; abandon() undoes it and then calls the base version by its qualified name, which
// avoids a recursion.
void DictionaryEditDialog::reject()
{
    abandon();
}

// ---- window ---------------------------------------------------------------------------------------

DictionaryWindow::DictionaryWindow(DictionarySetup setup, forms::PickTargetPtr target, QWidget *parent)
    : QDialog(parent), setup_(std::move(setup)), target_(std::move(target))
{
    setObjectName(setup_.name);
    setWindowTitle(setup_.title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(640, 460);
    Dataset *ds = setup_.dataset;
    // A failed load is reported but does not stop the window: if the list is closed,
    // updateButtons() disables the buttons.
    if (ds && setup_.load) {
        DbError err;
        if (!setup_.load(*ds, &err))
            showMessage(this, QStringLiteral("提示"), errorText(err));
    }
    QStringList fields, captions;
    for (const DictionaryField &c : std::as_const(setup_.columns)) {
        fields << c.field;
        captions << c.caption;
        if (ds)
            ds->setFieldCaption(c.field, c.caption);
    }
    auto *lay = new QVBoxLayout(this);
    filter_ = new GridFilter(ds, fields, captions, this);
    lay->addWidget(filter_);
    // The setup's name is part of the grid's identifier, which keeps the grids of the different
    // dictionaries apart.
    grid_ = new PageGrid(setup_.name + QStringLiteral(".dxDBGrid1"), ds, this);
    grid_->setObjectName(QStringLiteral("dxDBGrid1"));
    grid_->setColumns(fields);
    // Rows are changed in the edit dialog alone, where the setup's save callback and read-only
    // fields take effect.
    grid_->model()->setEditable(false);
    grid_->setAccessibleCaption(setup_.title);
    grid_->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(grid_, 1);

    addButton = button("增加一行", "addButton", this);
    deleteButton = button("删除一行", "deleteButton", this);
    editButton = button("编辑", "editButton", this);
    pickButton = button("选取", "pickButton", this);
    pickButton->setVisible(target_ != nullptr);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(editButton);
    buttons->addStretch();
    buttons->addWidget(pickButton);
    lay->addLayout(buttons);

    connect(addButton, &QPushButton::clicked, this, &DictionaryWindow::addRow);
    connect(deleteButton, &QPushButton::clicked, this, &DictionaryWindow::deleteRow);
    connect(editButton, &QPushButton::clicked, this, &DictionaryWindow::editRow);
    connect(pickButton, &QPushButton::clicked, this, &DictionaryWindow::pickRow);
    // With a target a double click picks, without one it edits, so the same window serves for
    // choosing and for maintenance.
    connect(grid_, &PageGrid::rowDoubleClicked, this, [this] {
        if (target_)
            pickRow();
        else
            editRow();
    });
    if (ds) {
        // Moving, removing and inserting can each change whether a current row exists, which is
        // what the button states depend on.
        for (auto signal : {&Dataset::currentChanged, &Dataset::rowRemoved, &Dataset::rowInserted})
            connect(ds, signal, this, &DictionaryWindow::updateButtons);
        connect(ds, &Dataset::rowsReset, this, &DictionaryWindow::updateButtons);
        connect(ds, &Dataset::opened, this, &DictionaryWindow::updateButtons);
    }
    updateButtons();
}

// Adding needs an open list only; deleting, editing and picking need a current row as well. In an
// open but empty dictionary "增加一行" is thus the one button left enabled.
void DictionaryWindow::updateButtons()
{
    Dataset *ds = setup_.dataset;
    const bool open = ds && ds->isOpen();
    const bool row = open && ds->recNo() >= 0;
    addButton->setEnabled(open);
    deleteButton->setEnabled(row);
    editButton->setEnabled(row);
    pickButton->setEnabled(row);
}

void DictionaryWindow::runEditor()
{
    // The dialog works on the row that is current now, so callers position or append first. After
    // exec() the grid is repainted and the buttons are set again, since an abandoned new row may
    // have left the list empty.
    DictionaryEditDialog dlg(setup_, this);
    dlg.exec();
    grid_->view()->viewport()->update();
    updateButtons();
}

void DictionaryWindow::addRow()
{
    Dataset *ds = setup_.dataset;
    if (!ds || !ds->isOpen())
        return;
    // Saves read every row, so the list is shown whole while a row is written.
    filter_->clear();
    // The order counts: append() makes the new row current, newRow() fills in its presets, and
    // only then does the dialog bind to it and ask which fields are read-only.
    ds->append();
    if (setup_.newRow)
        setup_.newRow(*ds);
    runEditor();
}

void DictionaryWindow::editRow()
{
    Dataset *ds = setup_.dataset;
    if (!ds || !ds->isOpen() || ds->recNo() < 0)
        return;
    // Cleared for the same reason as in addRow(): the save may have to look at rows that the
    // filter hides.
    filter_->clear();
    runEditor();
}

bool DictionaryWindow::deleteRow()
{
    Dataset *ds = setup_.dataset;
    if (!ds || !ds->isOpen() || ds->recNo() < 0)
        return false;
    // The refusal comes before the question, so nobody is asked to confirm a deletion that is then
    // turned down. An empty question skips the asking.
    if (setup_.deleteRefusal) {
        if (const auto refused = setup_.deleteRefusal(*ds)) {
            showMessage(this, QStringLiteral("提示"), *refused);
            return false;
        }
    }
    if (!setup_.deleteQuestion.isEmpty() && !askYesNo(this, QStringLiteral("提示"), setup_.deleteQuestion))
        return false;
    filter_->clear();
    DbError err;
    // A setup's own removal replaces the plain one and is responsible for undoing its work when it
    // fails.
    const bool removed = setup_.remove ? setup_.remove(*ds, &err) : ds->remove(&err);
    if (!removed)
        showMessage(this, QStringLiteral("提示"), errorText(err));
    updateButtons();
    return removed;
}

// Copies the dataset's fields rather than the visible columns, so a target can use values that the
// grid does not show. Without a current row the result is empty.
forms::PickRow DictionaryWindow::currentRow() const
{
    forms::PickRow row;
    Dataset *ds = setup_.dataset;
    if (!ds || ds->recNo() < 0)
        return row;
    for (const QString &f : ds->fieldNames())
        row.insert(f, ds->value(f));
    return row;
}

bool DictionaryWindow::pickRow()
{
    Dataset *ds = setup_.dataset;
    // A double click does not pass the button, so its enabled state is no guarantee here.
    if (!target_ || !ds || ds->recNo() < 0)
        return false;
    QString message;
    const bool written = forms::deliverPick(target_, currentRow(), &message);
    if (!message.isEmpty())
        showMessage(this, QStringLiteral("提示"), message);
    // A pick closes the window, also where the opener's kind takes nothing from this list;
    // only a refusal (the opener's guard) keeps it open.
    if (written || message.isEmpty())
        accept();
    return written;
}

void DictionaryWindow::done(int result)
{
    // The dataset outlives the window; a filter left on it would narrow the list for whoever uses
    // it next.
    filter_->clear();
    QDialog::done(result);
}

// ---- setups ---------------------------------------------------------------------------------------

DictionarySetup termsSetup(Dataset *terms, const QString &category)
{
    // The callbacks capture `category` by value, because they run long after this function has
    // returned.
    DictionarySetup s;
    s.name = QStringLiteral("TfrmTerms");
    s.title = category + QStringLiteral("编辑");
    s.editName = QStringLiteral("TfrmTermsEdit");
    s.editTitle = QStringLiteral("编辑") + category;
    s.editLabel = category;
    s.dataset = terms;
    s.columns = {{QStringLiteral("terms"), category}};
    // The third value makes the editor a multi-line memo, since a term can run over several lines.
    s.editFields = {{QStringLiteral("terms"), category, true}};
    s.load = [category](Dataset &d, DbError *err) {
        d.setSql(QStringLiteral("select * from terms where category=:category order by terms"));
        d.setParam(QStringLiteral("category"), category);
        return d.open(err);
    };
    // Writes the same category that the load filters on; otherwise a new term would be missing
    // when the list is read again.
    s.newRow = [category](Dataset &d) { d.setValue(QStringLiteral("category"), category); };
    return s;
}

DictionarySetup hsCodeSetup(Dataset *hs, bool mayMaintain)
{
    DictionarySetup s;
    s.name = QStringLiteral("TfrmHsCode");
    s.title = QStringLiteral("HS编码");
    s.editName = QStringLiteral("TfrmHsCodeEdit");
    s.editTitle = QStringLiteral("编辑HS编码");
    s.dataset = hs;
    s.columns = {{QStringLiteral("hscode"), QStringLiteral("HS编码")},
                 {QStringLiteral("commodity_c"), QStringLiteral("中文商品名称")},
                 {QStringLiteral("commodity"), QStringLiteral("英文商品名称")},
                 {QStringLiteral("taxrate"), QStringLiteral("退税率%")}};
    s.editFields = s.columns;
    // An open list is used as it is: its position and pending changes stay.
    s.load = [](Dataset &d, DbError *err) {
        if (d.isOpen())
            return true;
        d.setSql(QStringLiteral("select * from hscode order by hscode"));
        return d.open(err);
    };
    // The rate is looked up when the row is created, through the dataset's own connection.
    s.newRow = [](Dataset &d) { d.setValue(QStringLiteral("taxrate"), rules::defaultHsRate(d.db())); };
    s.save = [mayMaintain](Dataset &d, DbError *err) { return rules::saveHsCodes(d, mayMaintain, err); };
    // cancel() ends the edit in progress, and cancelBatch() discards what was posted but not yet
    // written, for example by a save that was refused after the post.
    s.abandon = [](Dataset &d) {
        d.cancel();
        d.cancelBatch();
    };
    // No value means that the deletion may go on; a text stops it and is shown to the user.
    s.deleteRefusal = [mayMaintain](const Dataset &) -> std::optional<QString> {
        if (mayMaintain)
            return std::nullopt;
        return QStringLiteral("您没有删除HS编码的权限，请与管理员联系。");
    };
    s.deleteQuestion = QStringLiteral("删除当前行数据？");
    s.remove = [mayMaintain](Dataset &d, DbError *err) {
        // The batch is written only if the removal succeeded; a failure of either step reaches the
        // rollback below.
        if (d.remove(err) && rules::saveHsCodes(d, mayMaintain, err))
            return true;
        d.cancelBatch(); // the row comes back as it is stored
        return false;
    };
    s.readOnlyField = [mayMaintain](const Dataset &d, const QString &field) {
        // Insert covers a row not yet posted, Inserted one that is posted but not yet stored.
        // Without the maintenance right, `taxrate` of a stored row gives true and is locked,
        // whereas on a new row `!newRow` is false and the rate can be typed. Other fields are not
        // locked here.
        const bool newRow = d.state() == DsState::Insert || d.rowStatus() == RowStatus::Inserted;
        return !mayMaintain && !newRow && field == QLatin1String("taxrate");
    };
    return s;
}

DictionarySetup portSetup(Dataset *ports, const QString &portList)
{
    DictionarySetup s;
    s.name = QStringLiteral("TfrmPort");
    s.title = QStringLiteral("港口资料");
    s.editName = QStringLiteral("TfrmPortEdit");
    s.editTitle = QStringLiteral("编辑港口资料");
    s.dataset = ports;
    s.columns = {{QStringLiteral("bianhao"), QStringLiteral("港口代码")},
                 {QStringLiteral("portname_e"), QStringLiteral("英文港口名称")},
                 {QStringLiteral("portname_c"), QStringLiteral("中文港口名称")}};
    // The dialog asks for the Chinese name before the English one, the reverse of the grid, so the
    // columns cannot simply be reused as they are for HS codes.
    s.editFields = {{QStringLiteral("bianhao"), QStringLiteral("港口编码")},
                    {QStringLiteral("portname_c"), QStringLiteral("中文港口名称")},
                    {QStringLiteral("portname_e"), QStringLiteral("英文港口名称")}};
    s.load = [portList](Dataset &d, DbError *err) {
        d.setSql(QStringLiteral("select * from portname where category=:category order by bianhao"));
        d.setParam(QStringLiteral("category"), portList);
        return d.open(err);
    };
    // Must be the value bound in the load above, or the new port would not appear in this list
    // again.
    s.newRow = [portList](Dataset &d) { d.setValue(QStringLiteral("category"), portList); };
    return s;
}

// ---- the configured windows ---------------------------------------------------------------------

namespace {

// The member pointer lets one helper serve three datasets. Without a print hub it returns nullptr,
// which DictionaryWindow accepts by leaving its buttons disabled.
Dataset *hubDataset(Dataset *PrintHub::*member) { return printHub ? printHub->*member : nullptr; }

// Tests for the hub before constructing the window, so the user gets a reason instead of a window
// without data. The arguments are forwarded in the order of the window's constructor, with the
// parent last; the window lives on the stack until exec() returns.
template <typename Window, typename... Args>
void runModal(QWidget *parent, Args &&...args)
{
    if (!printHub) {
        showMessage(parent, QStringLiteral("提示"), QStringLiteral("打印中心的数据尚未建立，不能打开该字典。"));
        return;
    }
    Window w(std::forward<Args>(args)..., parent);
    w.exec();
}

} // namespace

TfrmTerms::TfrmTerms(const QString &category, forms::PickTargetPtr target, QWidget *parent)
    : DictionaryWindow(termsSetup(hubDataset(&PrintHub::adoTerms), category), std::move(target), parent)
{
}

// The target supplies both the category to list and the place the pick goes to, so without one
// nothing opens.
void TfrmTerms::pick(QWidget *parent, const dict::ListTargetPtr &target)
{
    if (target)
        runModal<TfrmTerms>(parent, target->list(), target);
}

// The right is read once, here, and copied into the setup's callbacks; a change of rights takes
// effect at the next opening.
TfrmHsCode::TfrmHsCode(forms::PickTargetPtr target, QWidget *parent)
    : DictionaryWindow(hsCodeSetup(hubDataset(&PrintHub::adoHsCode), hasRight(Right::bCode)), std::move(target), parent)
{
}

// A null target is allowed, unlike for terms and ports: the list needs no category, and the window
// then opens for maintenance without its pick button.
void TfrmHsCode::pick(QWidget *parent, const forms::PickTargetPtr &target)
{
    runModal<TfrmHsCode>(parent, target);
}

// The name is translated by dict::portList() before the setup is built, so the load and the new
// rows use the same translated value.
TfrmPort::TfrmPort(const QString &portList, forms::PickTargetPtr target, QWidget *parent)
    : DictionaryWindow(portSetup(hubDataset(&PrintHub::adoPort), dict::portList(portList)), std::move(target), parent)
{
}

// The untranslated list name is passed on, because the constructor does the translation.
void TfrmPort::pick(QWidget *parent, const dict::ListTargetPtr &target)
{
    if (target)
        runModal<TfrmPort>(parent, target->list(), target);
}

} // namespace kv

#include "moc_dictionarywindow.cpp"
