/*
 * Provides the small dialogs that maintain phrase dictionaries and, where a target is given, write
 * the chosen phrase into it. `PhraseDictionary` does the work from a `DictionarySpec`: it loads
 * the dataset, filters it, adds and removes rows, and saves through the hooks that `RecordDialog`
 * calls. The derived classes only choose the spec, the object name and whether a double click
 * picks. `installPhraseDictionaries` registers them by name, and each opener ends in `run`, which
 * shows a load error in place of the dialog.
 */
#include "masterdata/phrases/phrasedialogs.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/linegrid.h"
#include "forms/messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::phrases {

namespace {

// The dictionary's dataset: the one handed over, else the data module's.
Dataset *dictionaryDataset(const DictionarySpec &spec, Dataset *ds) { return ds ? ds : DataModule::find(spec.dataset); }

// Accepts nullptr and answers with an empty connection, so the dialog can still be constructed
// when the dataset was not found.
Db connectionOf(const Dataset *ds) { return ds ? ds->db() : Db(); }

} // namespace

// The dataset is looked up twice because the base class needs its connection before the member
// `ds_` is initialised. For the same reason the lookup uses the parameter `spec`, not `spec_`.
PhraseDictionary::PhraseDictionary(const DictionarySpec &spec, forms::PickTargetPtr target, QWidget *parent, Dataset *ds)
    : forms::RecordDialog(connectionOf(dictionaryDataset(spec, ds)), parent), spec_(spec), target_(std::move(target)),
      ds_(dictionaryDataset(spec, ds))
{
    setWindowTitle(spec_.title);
    setCloseMode(CloseMode::Save, spec_.title, QStringLiteral("%1中的修改未能保存。是否再次保存？").arg(spec_.title));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);

    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(QStringLiteral("筛选："), this);
    filterEdit_ = new QLineEdit(this);
    filterEdit_->setObjectName(QStringLiteral("filterEdit"));
    filterLabel->setBuddy(filterEdit_);
    filterEdit_->setAccessibleName(QStringLiteral("筛选"));
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filterEdit_, 1);
    layout->addLayout(filterRow);

    lines_ = new forms::LineGrid(this);
    lines_->setObjectName(QStringLiteral("lines"));
    lines_->view()->setObjectName(QStringLiteral("DBGrid1"));
    lines_->setAccessibleCaption(spec_.columnTitle);
    lines_->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    lines_->view()->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(lines_, 1);

    auto *buttons = new QHBoxLayout;
    addButton_ = new QPushButton(spec_.addCaption, this);
    removeButton_ = new QPushButton(spec_.removeCaption, this);
    buttons->addWidget(addButton_);
    buttons->addWidget(removeButton_);
    if (spec_.picks) {
        pickButton_ = new QPushButton(QStringLiteral("选取"), this);
        pickButton_->setObjectName(QStringLiteral("pickButton"));
        buttons->addWidget(pickButton_);
        connect(pickButton_, &QPushButton::clicked, this, [this] { pickCurrent(); });
        // Opened without a target (a search that has no field for this list): nothing to pick into.
        pickButton_->setEnabled(target_ != nullptr);
        if (!target_)
            pickButton_->setToolTip(QStringLiteral("此处打开的字典只能维护，不能选取。"));
    }
    closeButton_ = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    // In a QDialog, Enter presses an auto-default button, so confirming a filter text or a phrase
    // could trigger an action. The loop must come after the last button is created, as it reaches
    // only those that exist.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    connect(addButton_, &QPushButton::clicked, this, &PhraseDictionary::addRow);
    connect(removeButton_, &QPushButton::clicked, this, &PhraseDictionary::removeRow);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(filterEdit_, &QLineEdit::textChanged, this, &PhraseDictionary::applyFilter);
    resize(420, 420);

    // The window stays complete but idle when there is no dataset: the error text is kept for
    // `run`, and the later methods each test `ds_`. The pick button is tested separately because
    // it exists only if the spec allows picking.
    if (!ds_) {
        loadError_ = QStringLiteral("数据集 %1 不可用。").arg(spec_.dataset);
        for (QWidget *w : {static_cast<QWidget *>(addButton_), static_cast<QWidget *>(removeButton_)})
            w->setEnabled(false);
        if (pickButton_)
            pickButton_->setEnabled(false);
        return;
    }
    DbError err;
    // A known cause goes on a second line below the message. A failed load does not end the
    // constructor; the columns are still set, and the `isOpen()` test below keeps a starter row
    // from being added to a closed dataset.
    if (!loadDictionary(*ds_, spec_, &err))
        loadError_ = err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause;
    ds_->setFieldCaption(spec_.field, spec_.columnTitle);
    lines_->setColumns(ds_, {{.field = spec_.field, .caption = spec_.columnTitle, .width = 360}});
    // An empty dictionary whose spec asks for it opens with a new row ready for typing. Otherwise
    // the first row is made current, provided there is one.
    if (ds_->isOpen() && ds_->isEmpty() && spec_.starterRow)
        addRow();
    else if (lines_->model()->rowCount() > 0)
        grid()->setCurrentIndex(lines_->model()->index(0, 0));
}

QTableView *PhraseDictionary::grid() const
{
    return lines_->view();
}

void PhraseDictionary::pickOnDoubleClick()
{
    // Leaves out the double-click trigger that a table view has by default; otherwise the same
    // double click would both open the cell editor and pick.
    grid()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(grid(), &QTableView::doubleClicked, this, [this] { pickCurrent(); });
}

void PhraseDictionary::applyFilter(const QString &text)
{
    if (!ds_)
        return;
    const QString t = text.trimmed();
    // Blanks alone count as no filter, so clearing the box brings back the full list.
    if (t.isEmpty()) {
        ds_->clearFilter();
        return;
    }
    const int field = ds_->fieldIndex(spec_.field);
    // The predicate outlives this call and therefore holds the field index and text by value. It
    // matches anywhere in the phrase, ignoring case: "ab" keeps "Cable".
    ds_->setFilter([field, t](const Dataset &d, int row) {
        return d.valueAt(row, field).toString().contains(t, Qt::CaseInsensitive);
    });
}

void PhraseDictionary::addRow()
{
    if (!ds_ || !ds_->isOpen())
        return;
    // Text still in an open cell editor belongs to the old row and must reach it before `append()`
    // makes the new row current.
    lines_->commitEdit();
    ds_->append();
    // The preset values are filled in before the editor opens, so the user types into a row that
    // already carries them.
    for (auto it = spec_.newRow.constBegin(); it != spec_.newRow.constEnd(); ++it)
        ds_->setValue(it.key(), it.value());
    grid()->setFocus();
    grid()->setCurrentIndex(lines_->model()->index(ds_->recNo(), 0));
    grid()->edit(grid()->currentIndex());
}

void PhraseDictionary::removeRow()
{
    if (!ds_ || !ds_->isOpen() || ds_->recNo() < 0)
        return;
    ds_->remove();
}

bool PhraseDictionary::pickCurrent()
{
    if (!ds_ || !ds_->isOpen() || ds_->recNo() < 0)
        return false;
    // A phrase being typed counts once it is in the row.
    lines_->commitEdit();
    DbError err;
    // The row must be accepted by the dataset before its phrase is handed out. A failed post or an
    // empty phrase ends the pick with false and leaves the target untouched.
    if (!ds_->post(&err))
        return false;
    const QString phrase = ds_->str(spec_.field);
    if (phrase.isEmpty())
        return false;
    QString message;
    // A refusal is shown only if it comes with a text. The dialog is not closed here after a
    // successful pick, so further phrases can be picked.
    const bool written = pickPhrase(target_, phrase, &message);
    if (!written && !message.isEmpty())
        showMessage(this, windowTitle(), message);
    return written;
}

bool PhraseDictionary::hasPendingChanges() const { return ds_ && ds_->isOpen() && ds_->hasPendingChanges(); }

bool PhraseDictionary::writeChanges(QString *failed, DbError *err)
{
    // With no dataset there is nothing to write, which counts as success and lets the window
    // close. On failure the title tells the caller which dictionary was not saved.
    if (!ds_ || saveDictionary(*ds_, spec_, err))
        return true;
    if (failed)
        *failed = spec_.title;
    return false;
}

void PhraseDictionary::dropChanges()
{
    if (ds_)
        ds_->cancelBatch();
}

// Of the dialogs here, this is the one that also picks on double click; in the others a double
// click keeps its editing role.
TfrmScope::TfrmScope(ScopeCategory category, forms::PickTargetPtr target, QWidget *parent, Dataset *ds)
    : PhraseDictionary(scopeDictionary(category), std::move(target), parent, ds)
{
    setObjectName(QStringLiteral("frmScope"));
    pickOnDoubleClick();
}

TfrmCust_notes::TfrmCust_notes(forms::PickTargetPtr target, QWidget *parent, Dataset *ds)
    : PhraseDictionary(custNotesDictionary(), std::move(target), parent, ds)
{
    setObjectName(QStringLiteral("frmCust_notes"));
}

TfrmLeixing::TfrmLeixing(forms::PickTargetPtr target, QWidget *parent, Dataset *ds)
    : PhraseDictionary(leixingDictionary(), std::move(target), parent, ds)
{
    setObjectName(QStringLiteral("frmLeixing"));
}

// Passes no target, so this dialog serves for maintenance only.
TfrmSampleFrom::TfrmSampleFrom(SourceList list, QWidget *parent, Dataset *ds)
    : PhraseDictionary(sourceDictionary(list), nullptr, parent, ds)
{
    setObjectName(QStringLiteral("frmSampleFrom"));
}

namespace {

void run(PhraseDictionary &dlg)
{
    // A dialog that failed to load is never shown, so the message is attached to its parent window
    // instead.
    if (!dlg.loadError().isEmpty()) {
        showMessage(dlg.parentWidget(), dlg.windowTitle(), dlg.loadError());
        return;
    }
    dlg.exec();
}

} // namespace

void openScope(QWidget *parent, ScopeCategory category, forms::PickTargetPtr target)
{
    // The dialog lives on the stack, which works because `run` returns only after it has been
    // closed.
    TfrmScope dlg(category, std::move(target), parent);
    run(dlg);
}

void openCustNotes(QWidget *parent, forms::PickTargetPtr target)
{
    TfrmCust_notes dlg(std::move(target), parent);
    run(dlg);
}

void openLeixing(QWidget *parent, forms::PickTargetPtr target)
{
    TfrmLeixing dlg(std::move(target), parent);
    run(dlg);
}

void openSampleFrom(QWidget *parent, SourceList list)
{
    TfrmSampleFrom dlg(list, parent);
    run(dlg);
}

// Must run before one of these names is asked for through the picker registry, since callers know
// the dialogs only by name.
void installPhraseDictionaries()
{
    using forms::PickTargetPtr;
    forms::registerPicker(QStringLiteral("TfrmScope"), [](QWidget *parent, PickTargetPtr target, const QVariantMap &o) {
        // Only "执行" leads to the execution phrases; another category, or none, gives the business
        // ones.
        const bool execution = o.value(QStringLiteral("category")).toString() == QStringLiteral("执行");
        openScope(parent, execution ? ScopeCategory::Execution : ScopeCategory::Business, std::move(target));
    });
    forms::registerPicker(QStringLiteral("TfrmCust_notes"), [](QWidget *parent, PickTargetPtr target, const QVariantMap &) {
        openCustNotes(parent, std::move(target));
    });
    forms::registerPicker(QStringLiteral("TfrmLeixing"), [](QWidget *parent, PickTargetPtr target, const QVariantMap &) {
        openLeixing(parent, std::move(target));
    });
    forms::registerPicker(QStringLiteral("TfrmSampleFrom"), [](QWidget *parent, PickTargetPtr, const QVariantMap &o) {
        // By the list's number ("sources") or its category.
        const QVariant list = o.value(QStringLiteral("sources"));
        // `isValid()` tests whether the option was given, so a list number of 0 is honoured and
        // not taken for missing. The number is cast without a range check and must be that of a
        // `SourceList` value.
        openSampleFrom(parent, list.isValid() ? SourceList(list.toInt()) : sourceListFor(o.value(QStringLiteral("category")).toString()));
    });
}

} // namespace kv::phrases

#include "moc_phrasedialogs.cpp"
