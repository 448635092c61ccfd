/*
 * Builds the three dialogs that copy records out to an exchange database, bring them in from one,
 * and clear old business data, and registers the menu commands that open them. Each exec() shows a
 * refusal instead of the window when the person's level does not allow it, or when the exchange
 * file could not be opened. In the export and import dialogs a chosen kind refills the grids
 * through showKeys, keysOf turns selected rows into keys, and the exchange routines work through
 * those keys while RunProgress polls for a cancel. Replaceable choosers stand in front of the file
 * dialogs.
 */
#include "exchange/transfer/transferwindows.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/engine/ownerfiles.h"
#include "data/levels.h"
#include "data/session.h"
#include "forms/commands.h"
#include "forms/messages.h"
#include "forms/waitcursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace kv::exchange {

namespace {

// Holds the replacement for the save dialog for the life of the process. While it is empty,
// callers fall back to QFileDialog. The export and the backup before clearing both consult it, so
// one replacement answers for both.
std::function<QString(QWidget *, const QString &)> &saveChooser()
{
    static std::function<QString(QWidget *, const QString &)> chooser;
    return chooser;
}

// Counterpart for the import command's open dialog. It receives just the parent, as there is no
// name to suggest.
std::function<QString(QWidget *)> &openChooser()
{
    static std::function<QString(QWidget *)> chooser;
    return chooser;
}

QString noRecordChosenText() { return QStringLiteral("请选定要导出的数据"); }

// Returns the buttons in the order of transferSpecs(). None starts checked, so a dialog has no
// kind until the user picks one. The group box as common parent keeps these buttons exclusive
// among themselves and independent of the period buttons, which sit in a box of their own.
QVector<QRadioButton *> addKindButtons(QWidget *owner, QBoxLayout *into, const std::function<void(TransferKind)> &chosen)
{
    auto *box = new QGroupBox(QStringLiteral("资料类别"), owner);
    auto *row = new QHBoxLayout(box);
    QVector<QRadioButton *> buttons;
    for (const TransferSpec &spec : transferSpecs()) {
        auto *b = new QRadioButton(spec.caption, box);
        b->setAccessibleName(spec.caption);
        // toggled fires for the button going off as well as the one going on; testing `on` gives
        // one call per change. `chosen` is captured by copy because the caller passes a temporary
        // that is gone before the first click.
        QObject::connect(b, &QRadioButton::toggled, owner, [chosen, kind = spec.kind](bool on) {
            if (on)
                chosen(kind);
        });
        row->addWidget(b);
        buttons << b;
    }
    into->addWidget(box);
    return buttons;
}

// keysOf depends on whole-row selection, since selectedRows() reports a row only when all its
// columns are selected. ExtendedSelection permits several rows at once, which addAll needs for
// selectAll().
QTableView *makeGrid(QWidget *owner, const QString &caption)
{
    auto *grid = new QTableView(owner);
    grid->setAccessibleName(caption);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// With a tip, the tip also becomes the accessible name, so a button such as ">>" is announced in
// words. Without one the caption is used, trimmed of padding spaces.
QPushButton *makeButton(QWidget *owner, const QString &text, const QString &tip = {})
{
    auto *b = new QPushButton(text, owner);
    b->setAccessibleName(tip.isEmpty() ? text.trimmed() : tip);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

// Reopens `ds` on `db` with the kind's key query and shows it in `grid` under its caption.
void showKeys(const Db &db, std::unique_ptr<Dataset> &ds, std::unique_ptr<DatasetModel> &model, QTableView *grid,
              TransferKind kind, const Period &period)
{
    // Take down from the outside in: the view points at the model and the model at the dataset.
    // Replacing `ds` first would leave the old model with a dangling pointer while the grid still
    // shows it.
    grid->setModel(nullptr);
    model.reset();
    ds = std::make_unique<Dataset>(db);
    ds->setQuery(recordQuery(kind, period));
    ds->setFieldCaption(transferSpec(kind).record.keyColumn, transferSpec(kind).keyCaption);
    DbError err;
    // A failed open is reported but does not return early: `ds` and `model` are set either way, so
    // callers can ask for recordCount() without a null check.
    if (!ds->open(&err))
        showMessage(grid->window(), grid->window()->windowTitle(), err.message);
    model = std::make_unique<DatasetModel>(ds.get());
    grid->setModel(model.get());
}

// Gives the keys of the selected rows, read from column 0, so the key must stay the first column
// of the listing. The result is empty when nothing is selected or when no kind has been chosen
// yet, because the grid then has no model.
QStringList keysOf(QTableView *grid)
{
    QStringList keys;
    if (!grid->model() || !grid->selectionModel())
        return keys;
    QModelIndexList rows = grid->selectionModel()->selectedRows();
    // selectedRows() promises no order. Sorting makes the work follow the grid: rows picked as 7,
    // 2, 4 are handled as 2, 4, 7.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &i : rows)
        keys << grid->model()->index(i.row(), 0).data().toString();
    return keys;
}

// Hands the three widgets back through the reference parameters, so the dialog's own pointers are
// set by this call; the returned row owns them as Qt children. The bar and cancel button stay
// hidden until a RunProgress shows them.
QWidget *progressRow(QWidget *owner, QProgressBar *&bar, QPushButton *&cancel, QLabel *&status)
{
    auto *w = new QWidget(owner);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    status = new QLabel(w);
    bar = new QProgressBar(w);
    bar->setAccessibleName(QStringLiteral("进度"));
    bar->hide();
    cancel = makeButton(w, QStringLiteral("取消"));
    cancel->hide();
    row->addWidget(status, 1);
    row->addWidget(bar, 2);
    row->addWidget(cancel);
    return w;
}

} // namespace

// A smaller level number means a higher position, so <= admits the general manager and the levels
// numbered below. The session is read on each call, so the answer follows the position held at
// that moment.
QString transferRefusal()
{
    if (personLevel(session().CurrentPosition) <= LevelGeneralManager)
        return {};
    return QStringLiteral("只有系统管理员或总经理可以使用该功能。");
}

namespace {
// Shows why the window cannot open (no right, or `openError`); false when it may.
bool refusedOpening(QDialog *window, const QString &openError)
{
    // A missing right takes precedence over a file error, so a person who may not use the window
    // is told that and not about the file.
    const QString refusal = transferRefusal().isEmpty() ? openError : transferRefusal();
    if (refusal.isEmpty())
        return false;
    // The message hangs on the parent because the window itself has not been shown.
    showMessage(window->parentWidget(), window->windowTitle(), refusal);
    return true;
}
} // namespace

// ---- progress --------------------------------------------------------------------------------

RunProgress::RunProgress(QProgressBar *bar, QPushButton *cancel, QLabel *status) : bar_(bar), cancel_(cancel), status_(status)
{
    // Override cursors form a stack, so this call must be matched by the restore in the
    // destructor. Holding the object in a block of its own gives that pairing on every way out.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bar_->setValue(0);
    bar_->show();
    cancel_->show();
    cancel_->setEnabled(true);
    // `bar_` is only the context object of the connection. The lambda writes to this RunProgress,
    // which is a local of the running method while the button lives on with the window, hence the
    // explicit disconnect in the destructor.
    cancelConnection_ = QObject::connect(cancel_, &QPushButton::clicked, bar_, [this] { cancelled_ = true; });
}

RunProgress::~RunProgress()
{
    QObject::disconnect(cancelConnection_);
    bar_->hide();
    cancel_->hide();
    QApplication::restoreOverrideCursor();
}

// Called from inside the work loop. step(3, 10) shows "3/10" and returns true unless cancel has
// been clicked, and once clicked the answer stays false for the rest of the run.
bool RunProgress::step(int done, int total)
{
    // The range goes first because QProgressBar ignores a value outside it: with the default 0 to
    // 100, step(150, 200) would otherwise not move the bar.
    bar_->setRange(0, total);
    bar_->setValue(done);
    status_->setText(QStringLiteral("%1/%2").arg(done).arg(total));
    // The work runs on the GUI thread, so this is where a click on cancel gets delivered; it is
    // already reflected in the value returned below.
    QApplication::processEvents();
    return !cancelled_;
}

// ---- export ----------------------------------------------------------------------------------

void TfrmExport::setSaveFileChooser(std::function<QString(QWidget *, const QString &)> chooser)
{
    saveChooser() = std::move(chooser);
}

TfrmExport::TfrmExport(const Db &business, QWidget *parent) : QDialog(parent), business_(business)
{
    // The widgets come first and the working file last. A failure there is kept in openError_ and
    // reported by exec(), since a constructor cannot decline to open the window.
    setObjectName(QStringLiteral("TfrmExport"));
    setWindowTitle(QStringLiteral("数据导出"));
    auto *layout = new QVBoxLayout(this);
    kindButtons = addKindButtons(this, layout, [this](TransferKind k) { chooseKind(k); });

    auto *periodBox = new QGroupBox(QStringLiteral("时间范围"), this);
    auto *periodRow = new QHBoxLayout(periodBox);
    recentButton = new QRadioButton(QStringLiteral("30天内资料"), periodBox);
    rangeButton = new QRadioButton(periodBox);
    rangeButton->setAccessibleName(QStringLiteral("指定时间范围"));
    fromEdit = new QDateEdit(QDate(QDate::currentDate().year(), 1, 1), periodBox);
    toEdit = new QDateEdit(QDate::currentDate(), periodBox);
    for (QDateEdit *e : {fromEdit, toEdit}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        // Wide enough for a full ten-character date in the current font, with some room beside it.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    }
    fromEdit->setAccessibleName(QStringLiteral("起始日期"));
    toEdit->setAccessibleName(QStringLiteral("截止日期"));
    allButton = new QRadioButton(QStringLiteral("全部"), periodBox);
    // Checked before the handlers below are connected, so building the window starts no listing.
    recentButton->setChecked(true);
    periodRow->addWidget(recentButton);
    periodRow->addWidget(rangeButton);
    periodRow->addWidget(fromEdit);
    periodRow->addWidget(new QLabel(QStringLiteral("~"), periodBox));
    periodRow->addWidget(toEdit);
    periodRow->addWidget(allButton);
    periodRow->addStretch();
    layout->addWidget(periodBox);
    for (QRadioButton *b : {recentButton, rangeButton, allButton})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Switching period toggles two buttons; only the one turned on relists. Without a kind
            // there is nothing to list yet, and listKind dereferences kind_.
            if (on && kind_)
                listKind();
        });
    for (QDateEdit *e : {fromEdit, toEdit})
        connect(e, &QDateEdit::dateChanged, this, [this] {
            // The two dates count only under the custom range, so editing them in another mode
            // does not reread the database.
            if (rangeButton->isChecked() && kind_)
                listKind();
        });

    auto *grids = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("可导出数据"), this));
    sourceGrid = makeGrid(this, QStringLiteral("可导出数据"));
    left->addWidget(sourceGrid);
    auto *middle = new QVBoxLayout;
    addButton = makeButton(this, QStringLiteral(" >"), QStringLiteral("添加一行导出数据"));
    addAllButton = makeButton(this, QStringLiteral(">>"), QStringLiteral("全部导出数据"));
    removeButton = makeButton(this, QStringLiteral("<"), QStringLiteral("删除一行导出数据"));
    middle->addStretch();
    for (QPushButton *b : {addButton, addAllButton, removeButton})
        middle->addWidget(b);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("拟导出的数据"), this));
    fileGrid = makeGrid(this, QStringLiteral("拟导出的数据"));
    right->addWidget(fileGrid);
    grids->addLayout(left, 1);
    grids->addLayout(middle);
    grids->addLayout(right, 1);
    layout->addLayout(grids, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(progressRow(this, progress, cancelButton, statusText), 1);
    exportButton = makeButton(this, QStringLiteral("导出"));
    bottom->addWidget(exportButton);
    layout->addLayout(bottom);
    // Adding needs a kind, which chooseKind supplies; removing and exporting need records in the
    // working file. Hence all four start disabled.
    for (QPushButton *b : {addButton, addAllButton, removeButton, exportButton})
        b->setEnabled(false);
    connect(addButton, &QPushButton::clicked, this, &TfrmExport::Button1Click);
    connect(addAllButton, &QPushButton::clicked, this, &TfrmExport::addAll);
    connect(removeButton, &QPushButton::clicked, this, &TfrmExport::Button2Click);
    connect(exportButton, &QPushButton::clicked, this, &TfrmExport::Button3Click);
    resize(760, 520);

    // The working file is the window's own: a new file in the user's data folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    owner::makeFolder(folder);
    working_ = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("qxdataout_XXXXXX.db")));
    DbError err;
    std::optional<Db> db;
    // open() creates the file and settles its unique name. close() leaves it on disk, so
    // openExchangeFile can open it by that name; QTemporaryFile deletes it when working_ is
    // destroyed.
    if (working_->open()) {
        working_->close();
        db = openExchangeFile(working_->fileName(), true, &err);
    } else {
        err.message = QStringLiteral("无法在 %1 中建立导出文件。").arg(QDir::toNativeSeparators(folder));
    }
    if (db)
        file_ = *db;
    else
        openError_ = err.message;
}

// The order matters: the dataset reading file_ goes before the connection closes, and the
// connection closes before working_ deletes the file. Left to member destruction, working_ would
// go before file_, as it is declared after it.
TfrmExport::~TfrmExport()
{
    fileGrid->setModel(nullptr);
    targetModel_.reset();
    target_.reset();
    file_.close();
}

// Returns Rejected without showing the window when opening is refused, so a caller sees the same
// result as for a window that was dismissed.
int TfrmExport::exec() { return refusedOpening(this, openError_) ? Rejected : QDialog::exec(); }

QString TfrmExport::workingFile() const { return working_ ? working_->fileName() : QString(); }

// Turns the checked button into dates. On 2024-03-31 the recent choice gives 2024-03-01 to
// 2024-03-31. "全部" gives a default Period, the same value listKind passes for the working file.
Period TfrmExport::period() const
{
    if (recentButton->isChecked())
        return {QDate::currentDate().addDays(-30), QDate::currentDate()};
    if (rangeButton->isChecked())
        return {fromEdit->date(), toEdit->date()};
    return {};
}

// Stores the kind before listing, because listKind and the add and remove handlers read it from
// kind_.
void TfrmExport::chooseKind(TransferKind kind)
{
    kind_ = kind;
    addButton->setEnabled(true);
    addAllButton->setEnabled(true);
    listKind();
}

// Refills both grids for the current kind; kind_ must be set. The period narrows the business side
// alone, so records already picked stay visible on the right when the period changes.
void TfrmExport::listKind()
{
    WaitCursor wait;
    statusText->setText(QStringLiteral("正在读取数据..."));
    showKeys(business_, source_, sourceModel_, sourceGrid, *kind_, period());
    showKeys(file_, target_, targetModel_, fileGrid, *kind_, {});
    const bool any = target_->recordCount() > 0;
    removeButton->setEnabled(any);
    statusText->clear();
}

// Copies the selected records into the working file and relists that file. The business grid is
// not reloaded, so its selection survives and the same rows can be used again.
void TfrmExport::Button1Click()
{
    const QStringList keys = keysOf(sourceGrid);
    if (!kind_ || keys.isEmpty()) {
        showMessage(this, windowTitle(), noRecordChosenText());
        return;
    }
    DbError err;
    int done = 0;
    {
        // The inner block ends the run before the relisting and messages below, so the wait cursor
        // and the cancel button are gone by the time a message box opens.
        RunProgress run(progress, cancelButton, statusText);
        done = ExchangeExport(business_, file_).addAll(*kind_, keys, [&](int d, int t) { return run.step(d, t); }, &err);
    }
    // Relisted after errors and cancelled runs too, so the right grid shows what the file really
    // holds.
    showKeys(file_, target_, targetModel_, fileGrid, *kind_, {});
    removeButton->setEnabled(target_->recordCount() > 0);
    exportButton->setEnabled(fileHoldsRecords());
    if (err.isSet())
        showMessage(this, windowTitle(), QStringLiteral("已添加 %1 条；%2").arg(done).arg(err.message));
    statusText->setText(QStringLiteral("已添加 %1 条资料").arg(done));
}

// Looks through the tables of all kinds, not just the one shown, and stops at the first with rows.
// With two records of one kind picked and another kind on screen that has none, export stays
// enabled while remove is disabled.
bool TfrmExport::fileHoldsRecords() const
{
    for (const TransferSpec &spec : transferSpecs())
        if (file_.scalar(QStringLiteral("select count(*) from %1").arg(spec.record.table)).toInt() > 0)
            return true;
    return false;
}

// Selects every listed row and reuses Button1Click, so ">>" covers what the current period lists
// and not the whole table. An empty listing ends in the same "nothing chosen" message.
void TfrmExport::addAll()
{
    if (!sourceGrid->model())
        return;
    sourceGrid->selectAll();
    Button1Click();
}

// Removes every selected row of the right grid from the working file; the business database keeps
// its records. An empty selection is ignored without a message.
void TfrmExport::Button2Click()
{
    const QStringList keys = keysOf(fileGrid);
    if (!kind_ || keys.isEmpty())
        return;
    DbError err;
    ExchangeExport out(business_, file_);
    // Stops at the first failure. Keys removed before it stay removed, which is why the list is
    // reloaded in either case.
    for (const QString &key : keys)
        if (!out.remove(*kind_, key, &err)) {
            showMessage(this, windowTitle(), err.message);
            break;
        }
    showKeys(file_, target_, targetModel_, fileGrid, *kind_, {});
    removeButton->setEnabled(target_->recordCount() > 0);
    exportButton->setEnabled(fileHoldsRecords());
    addButton->setEnabled(true);
}

// Saves the working file under the chosen name. It stays open afterwards, so the user can go on
// adding or removing and export again. An empty name means the dialog was cancelled.
void TfrmExport::Button3Click()
{
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(QStringLiteral("qxdataout.db"));
    QString target = saveChooser() ? saveChooser()(this, suggested)
                                   : QFileDialog::getSaveFileName(this, windowTitle(), suggested, QStringLiteral("数据文件 (*.db)"));
    if (target.isEmpty())
        return;
    // The comparison ignores case: "out" becomes "out.db" and "a.txt" becomes "a.txt.db", while
    // "OUT.DB" is kept.
    if (!target.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
        target += QStringLiteral(".db");
    QString error;
    bool saved = false;
    {
        // The block restores the cursor before the result message appears.
        WaitCursor wait;
        saved = saveExchangeFile(file_, target, &error);
    }
    showMessage(this, windowTitle(), saved ? exportDoneText() : error);
}

// ---- import ----------------------------------------------------------------------------------

TfrmImport::TfrmImport(const Db &business, const QString &file, QWidget *parent) : QDialog(parent), business_(business)
{
    setObjectName(QStringLiteral("TfrmImport"));
    setWindowTitle(QStringLiteral("数据导入"));
    auto *layout = new QVBoxLayout(this);
    kindButtons = addKindButtons(this, layout, [this](TransferKind k) { chooseKind(k); });
    grid = makeGrid(this, QStringLiteral("导入文件中的资料"));
    layout->addWidget(grid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(progressRow(this, progress, cancelButton, statusText), 1);
    importButton = makeButton(this, QStringLiteral("导入"));
    closeButton = makeButton(this, QStringLiteral("退出"));
    bottom->addWidget(importButton);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);
    connect(importButton, &QPushButton::clicked, this, &TfrmImport::Button1Click);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 480);

    // An empty text means the file passed the check; only then is it opened. Either failure ends
    // up in openError_, which exec() shows in place of the window.
    openError_ = checkExchangeFile(file);
    if (openError_.isEmpty()) {
        DbError err;
        if (std::optional<Db> db = openExchangeFile(file, false, &err))
            file_ = *db;
        else
            openError_ = err.message;
    }
}

// Same order as in the export window: grid, model and dataset let go of the file before its
// connection closes.
TfrmImport::~TfrmImport()
{
    grid->setModel(nullptr);
    model_.reset();
    records_.reset();
    file_.close();
}

int TfrmImport::exec() { return refusedOpening(this, openError_) ? Rejected : QDialog::exec(); }

// Passes a default Period, as no date choice is offered here: the listing is not narrowed by date.
void TfrmImport::chooseKind(TransferKind kind)
{
    kind_ = kind;
    showKeys(file_, records_, model_, grid, kind, {});
}

// Imports the selected records of the current kind into the business database. The grid keeps its
// listing, since the exchange file is the source here.
void TfrmImport::Button1Click()
{
    const QStringList keys = keysOf(grid);
    if (!kind_ || keys.isEmpty()) {
        showMessage(this, windowTitle(), noRecordChosenText());
        return;
    }
    ImportReport report;
    {
        RunProgress run(progress, cancelButton, statusText);
        statusText->setText(QStringLiteral("正在导入..."));
        // ExchangeImport has no window of its own; it puts its questions to the user through this
        // callback, which blocks the import until answered.
        ExchangeImport in(business_, file_, [this](const QString &q) { return askYesNo(this, windowTitle(), q); });
        report = in.run(*kind_, keys, [&](int d, int t) { return run.step(d, t); });
    }
    statusText->setText(QStringLiteral("已导入 %1 条资料").arg(report.imported));
    // The status line carries the count; a box opens only if the report has something to say.
    if (const QString text = report.summary(); !text.isEmpty())
        showMessage(this, windowTitle(), text);
}

// ---- clearing --------------------------------------------------------------------------------

TfrmFixData::TfrmFixData(const Db &business, TransferServices services, QWidget *parent)
    : QDialog(parent), business_(business), services_(std::move(services))
{
    setObjectName(QStringLiteral("TfrmFixData"));
    setWindowTitle(QStringLiteral("清除以往数据"));
    auto *layout = new QVBoxLayout(this);
    auto *modules = new QGroupBox(QStringLiteral("模块"), this);
    auto *grid = new QGridLayout(modules);
    for (const ClearModule &m : clearModules()) {
        auto *box = new QCheckBox(m.caption, modules);
        // The size before appending is the index of the new box, four to a row: index 5 lands in
        // row 1, column 1. The same index later stands for the module in request(), so boxes must
        // follow the order of clearModules().
        grid->addWidget(box, int(moduleBoxes.size()) / 4, int(moduleBoxes.size()) % 4);
        moduleBoxes << box;
    }
    layout->addWidget(modules);

    auto *form = new QFormLayout;
    const auto dateEdit = [this](const QString &caption) {
        auto *e = new QLineEdit(this);
        // The mask admits digits alone but not only real dates: 2024-02-30 can be typed. request()
        // turns such text into an invalid QDate.
        e->setInputMask(QStringLiteral("9999-99-99"));
        e->setAccessibleName(caption);
        return e;
    };
    fromEdit = dateEdit(QStringLiteral("起始日期"));
    toEdit = dateEdit(QStringLiteral("截止日期"));
    dateBox = new QCheckBox(QStringLiteral("日期"), this);
    dateBox->setChecked(true);
    dateBox->setEnabled(false); // the range always applies
    auto *dates = new QHBoxLayout;
    dates->addWidget(dateBox);
    dates->addWidget(fromEdit);
    dates->addWidget(new QLabel(QStringLiteral("~"), this));
    dates->addWidget(toEdit);
    form->addRow(dates);
    salesmanBox = new QCheckBox(QStringLiteral("业务员"), this);
    salesmanCombo = new QComboBox(this);
    salesmanCombo->setAccessibleName(QStringLiteral("业务员"));
    // A failed query leaves the list empty, and the window still opens.
    if (auto q = business_.exec(QStringLiteral("select name from person order by name")))
        while (q->next())
            salesmanCombo->addItem(q->value(0).toString().trimmed());
    form->addRow(salesmanBox, salesmanCombo);
    layout->addLayout(form);

    backupBox = new QCheckBox(QStringLiteral("清除之前备份数据库"), this);
    backupBox->setChecked(true);
    backupBox->setEnabled(false); // nothing is deleted without a backup
    emptyBox = new QCheckBox(QStringLiteral("空数据"), this);
    faultyBox = new QCheckBox(QStringLiteral("错误数据"), this);
    faultyBox->setToolTip(QStringLiteral("纠正合同里的极大负成本数据"));
    auto *options = new QHBoxLayout;
    for (QCheckBox *b : {backupBox, emptyBox, faultyBox})
        options->addWidget(b);
    layout->addLayout(options);

    progressCaption = new QLabel(this);
    moduleProgress = new QProgressBar(this);
    moduleProgress->setAccessibleName(QStringLiteral("模块进度"));
    recordProgress = new QProgressBar(this);
    recordProgress->setAccessibleName(QStringLiteral("记录进度"));
    for (QWidget *w : {static_cast<QWidget *>(progressCaption), static_cast<QWidget *>(moduleProgress), static_cast<QWidget *>(recordProgress)}) {
        layout->addWidget(w);
        w->hide();
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = makeButton(this, QStringLiteral("确定"));
    cancelButton = makeButton(this, QStringLiteral("取消"));
    cancelButton->hide();
    closeButton = makeButton(this, QStringLiteral("退出"));
    for (QPushButton *b : {okButton, cancelButton, closeButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &TfrmFixData::Button1Click);
    // Sets a flag only. The progress callback in Button1Click reads it, so the clearing stops when
    // that callback is next called, not at the click.
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// No file is opened by this window, so the person's level is the sole ground for refusal.
int TfrmFixData::exec() { return refusedOpening(this, {}) ? Rejected : QDialog::exec(); }

// Collects the form without judging it. Modules are given as indexes into clearModules(), text
// that is no date becomes an invalid QDate, and the salesman keeps its default unless his box is
// ticked. Button1Click passes the result to clearRefusal before clearing.
ClearRequest TfrmFixData::request() const
{
    ClearRequest r;
    for (int i = 0; i < moduleBoxes.size(); ++i)
        if (moduleBoxes[i]->isChecked())
            r.modules << i;
    r.from = QDate::fromString(fromEdit->text(), QStringLiteral("yyyy-MM-dd"));
    r.to = QDate::fromString(toEdit->text(), QStringLiteral("yyyy-MM-dd"));
    if (salesmanBox->isChecked())
        r.salesman = salesmanCombo->currentText();
    return r;
}

// Asks for a target and writes the backup there, returning true only when the backup routine
// reports success; on false the reason is left in `error`. clearData receives this as a callback.
// An embedded SQLite database goes through the backup service, any other through a server dump.
bool TfrmFixData::takeBackup(QString *error)
{
    const QString folder = services_.backupFolder ? services_.backupFolder() : QString();
    // On 2024-03-31 this proposes business_20240331.db for SQLite and business_20240331.dump for a
    // server.
    const QString name = QStringLiteral("business_%1.%2").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                                                               business_.isSqlite() ? QStringLiteral("db") : QStringLiteral("dump"));
    const QString suggested = QDir(folder).filePath(name);
    const QString target = saveChooser() ? saveChooser()(this, suggested)
                                         : QFileDialog::getSaveFileName(this, QStringLiteral("备份数据库"), suggested);
    if (target.isEmpty()) {
        *error = QStringLiteral("没有选择备份文件。");
        return false;
    }
    WaitCursor wait;
    progressCaption->setText(QStringLiteral("正在备份数据库..."));
    progressCaption->show();
    // The backup below blocks the GUI thread, so the caption has to be painted now to be seen
    // while it runs.
    QApplication::processEvents();
    if (business_.isSqlite()) {
        DbError err;
        // A backup service that was not supplied and one that fails without a message both end in
        // the same general text, so `error` is filled whichever happened.
        if (!services_.backup || !services_.backup(business_, target, &err)) {
            *error = err.message.isEmpty() ? commandMissingText() : err.message;
            return false;
        }
        return true;
    }
    // The dump needs the server's connection settings, which are read from the installation folder
    // and not taken from the open connection.
    const std::optional<ServerSettings> server = Db::readServerSettings(installFolder());
    if (!server) {
        *error = QStringLiteral("找不到数据库服务器的连接设置(data.ini)。");
        return false;
    }
    return dumpServerDatabase(*server, target, error);
}

// Counts first and changes nothing until the user agrees. `empty` selects deleting customers and
// goods without a number; otherwise negative contract costs are set to 0. With no matching rows it
// says so and asks nothing.
void TfrmFixData::repair(bool empty)
{
    const int rows = empty ? countEmptyRows(business_) : countNegativeCosts(business_);
    const QString what = empty ? QStringLiteral("没有编号的客户和商品") : QStringLiteral("成本为负数的合同");
    if (rows == 0) {
        showMessage(this, windowTitle(), QStringLiteral("没有%1。").arg(what));
        return;
    }
    // With 3 empty rows the question reads "共有 3 条没有编号的客户和商品，要删除吗？".
    if (!askYesNo(this, windowTitle(), QStringLiteral("共有 %1 条%2，%3吗？").arg(rows).arg(what, empty ? QStringLiteral("要删除") : QStringLiteral("要把成本改为0"))))
        return;
    int done = 0;
    DbError err;
    const bool ok = empty ? deleteEmptyRows(business_, &done, &err) : fixNegativeCosts(business_, &done, &err);
    showMessage(this, windowTitle(), ok ? (empty ? QStringLiteral("清除完毕") : QStringLiteral("处理完成")) : err.message);
}

void TfrmFixData::Button1Click()
{
    // A ticked repair box turns the OK button into a repair, and the module ticks, dates and
    // salesman are then not read.
    if (emptyBox->isChecked() || faultyBox->isChecked()) {
        repair(emptyBox->isChecked());
        return;
    }
    const ClearRequest r = request();
    if (r.modules.isEmpty()) {
        showMessage(this, windowTitle(), QStringLiteral("请选择要清除的模块。"));
        return;
    }
    if (!askYesNo(this, windowTitle(), clearQuestionText()))
        return;
    // Asked before the progress widgets appear, so a refused request leaves the window as it was
    // and starts no backup.
    if (const QString why = clearRefusal(r); !why.isEmpty()) {
        showMessage(this, windowTitle(), why);
        return;
    }
    // The window stays open after a run, so a cancel from an earlier one must not stop this one.
    cancelled_ = false;
    cancelButton->show();
    moduleProgress->show();
    moduleProgress->setRange(0, int(r.modules.size()));
    recordProgress->setRange(0, 0); // busy while a module's deletes run
    recordProgress->show();
    const ClearResult res = clearData(business_, r, [this](QString *e) { return takeBackup(e); },
                                      [this](int module, int, const QString &caption) {
                                          progressCaption->setText(caption);
                                          progressCaption->show();
                                          // Shows the modules finished before the current one:
                                          // called with module 2 of 3, the bar stands at 1 of 3.
                                          moduleProgress->setValue(module - 1);
                                          // Repaints the window and delivers a click on cancel, so
                                          // that the flag returned next is up to date.
                                          QApplication::processEvents();
                                          return !cancelled_;
                                      });
    // Hidden whether the run finished, failed or was cancelled; the summary then tells the
    // outcome.
    for (QWidget *w : {static_cast<QWidget *>(progressCaption), static_cast<QWidget *>(moduleProgress),
                       static_cast<QWidget *>(recordProgress), static_cast<QWidget *>(cancelButton)})
        w->hide();
    showMessage(this, windowTitle(), res.summary());
}

// ---- commands --------------------------------------------------------------------------------

void setOpenFileChooser(std::function<QString(QWidget *)> chooser) { openChooser() = std::move(chooser); }

// The handlers run long after this call returns, so they hold `services` by value. Each tests
// dtmdlBusiness when the command is run, not when it is registered. The dialogs keep a reference
// to its connection, which must outlive their exec().
void installTransferWindows(TransferServices services)
{
    registerCommand(cmd::ExportData, [](const CommandContext &c) {
        if (!dtmdlBusiness) {
            showMessage(c.parent, QStringLiteral("数据导出"), commandMissingText());
            return;
        }
        TfrmExport dlg(dtmdlBusiness->connection(), c.parent);
        dlg.exec();
    });
    registerCommand(cmd::ImportData, [services](const CommandContext &c) {
        const QString title = QStringLiteral("数据导入");
        if (!dtmdlBusiness || !services.importCopy) {
            showMessage(c.parent, title, commandMissingText());
            return;
        }
        // Checked here as well as in exec(), so a person without the right is turned away before
        // choosing a file and before anything is copied.
        if (const QString refusal = transferRefusal(); !refusal.isEmpty()) {
            showMessage(c.parent, title, refusal);
            return;
        }
        const QString chosen = openChooser() ? openChooser()(c.parent)
                                             : QFileDialog::getOpenFileName(c.parent, title, {}, QStringLiteral("数据文件 (*.db);;所有文件 (*)"));
        if (chosen.isEmpty())
            return;
        QString copy;
        DbError err;
        // The dialog works on the copy whose path comes back in `copy`; the file the user chose is
        // not the one it opens.
        if (!services.importCopy(chosen, &copy, &err)) {
            showMessage(c.parent, title, err.message);
            return;
        }
        TfrmImport dlg(dtmdlBusiness->connection(), copy, c.parent);
        dlg.exec();
    });
    registerCommand(cmd::ClearData, [services](const CommandContext &c) {
        if (!dtmdlBusiness) {
            showMessage(c.parent, QStringLiteral("清除以往数据"), commandMissingText());
            return;
        }
        TfrmFixData dlg(dtmdlBusiness->connection(), services, c.parent);
        dlg.exec();
    });
}

} // namespace kv::exchange

#include "moc_transferwindows.cpp"
