/*
 * Lets the user choose lines and catalogue fields, then hands the choice to an update run that
 * reports back through the same dialog. With a line target the grid shows the document's own
 * dataset, so a tick goes straight into its `update_new` field; with `list_` set there is no grid
 * and the chosen rows travel in a request. Both modes share the check boxes in `boxes_`, and
 * runUpdate branches on `list_`. During a run, start, step and finish drive the progress bar, and
 * `cancel_` carries the user's stop to the next step.
 */
#include "linesources/comupdatedialog.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/rules/commodityupdate.h"
#include "data/logincontext.h"
#include "data/session.h"
#include "forms/editorbase.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "linesources/comupdate.h"
#include "linesources/pricecomupdate.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <tuple>

namespace kv::linesources {

namespace {

const QString kTitle = QStringLiteral("更新选项");

// The row "全选" (chosen at start) / "全不选" under a group's list.
std::pair<QRadioButton *, QRadioButton *> radioRow(QWidget *group, QVBoxLayout *layout, const QString &allName, const QString &noneName)
{
    // Radio buttons with the same parent exclude one another, so each pair needs its own group box
    // as parent; otherwise choosing "全选" for the lines would clear the choice made for the boxes.
    auto *all = new QRadioButton(QStringLiteral("全选"), group);
    all->setObjectName(allName);
    all->setChecked(true);
    auto *none = new QRadioButton(QStringLiteral("全不选"), group);
    none->setObjectName(noneName);
    auto *row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    layout->addLayout(row);
    return {all, none};
}

// The lines' item numbers and ticks under the dialog's own captions.
class LineTickModel : public DatasetModel {
public:
    using DatasetModel::DatasetModel;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // The section numbers follow the order given to setColumns in buildLines: 0 is `gsitem`,
        // anything else is the tick column.
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 0 ? QStringLiteral("公司货号") : QStringLiteral("选定");
        return DatasetModel::headerData(section, o, role);
    }
};

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // QDialog makes its push buttons auto-default, so Enter would press one of them; with this
    // off, Enter in the grid or on a box does not start an update.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmComUpdate::TfrmComUpdate(LineTargetPtr target, QWidget *parent) : QDialog(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("TfrmComUpdate"));
    build();
}

// `list_` is filled in the initializer list because build() reads it to decide whether there is a
// line group.
TfrmComUpdate::TfrmComUpdate(ListRows list, QWidget *parent) : QDialog(parent), list_(std::move(list))
{
    setObjectName(QStringLiteral("TfrmPriceComUpdate"));
    build();
}

// Department and user name are taken from the session when the dialog is made, so the run uses
// these values even if the session changes while it is open.
TfrmPriceComUpdate::TfrmPriceComUpdate(const Db &db, int pageCode, QList<QVariantMap> rows, QWidget *parent)
    : TfrmComUpdate(ListRows{db, pageCode, std::move(rows), session().CurrentDepart, session().CurrentUserName}, parent)
{
}

void TfrmComUpdate::build()
{
    setWindowTitle(kTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);
    // With list rows `grid_`, `model_` and the two line radio buttons stay null, so code shared by
    // both modes must test before using them.
    if (!list_) {
        buildLines();
        top->addWidget(grid_->parentWidget(), 2);
    }
    buildBoxes();
    top->addWidget(allBoxes_->parentWidget(), 5);

    auto *bottom = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setAccessibleName(QStringLiteral("更新进度"));
    progress_->setFormat(QStringLiteral("%v/%m"));
    progress_->hide();
    updateButton_ = button(QStringLiteral("更新"), QStringLiteral("Button1"), this);
    cancelButton_ = button(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
    cancelButton_->hide();
    closeButton_ = button(QStringLiteral("关闭"), QStringLiteral("Button2"), this);
    bottom->addWidget(progress_, 1);
    bottom->addStretch();
    bottom->addWidget(updateButton_);
    bottom->addWidget(cancelButton_);
    bottom->addWidget(closeButton_);
    layout->addLayout(bottom);
    connect(updateButton_, &QPushButton::clicked, this, &TfrmComUpdate::runUpdate);
    // The click only sets a flag; the run notices it when step() returns false, after the row in
    // hand.
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel_ = true; });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    if (grid_)
        setTabOrder(closeButton_, grid_); // the lines first, then the boxes, then the buttons
}

bool TfrmComUpdate::boxShown(int box) const
{
    // Without a target the document kind counts as 0 here, the same fallback buildBoxes uses.
    return list_ ? listUpdateBoxShown(list_->pageCode, box) : rules::updateBoxShown(target_ ? target_->documentKind() : 0, box);
}

void TfrmComUpdate::buildLines()
{
    auto *group = new QGroupBox(QStringLiteral("更新行选择"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *v = new QVBoxLayout(group);
    Dataset *lines = target_ ? target_->lines() : nullptr;
    model_ = new LineTickModel(lines, this);
    // The column order matters: toggleLine reacts to column 1 alone, and headerData names the
    // columns by position.
    model_->setColumns({QStringLiteral("gsitem"), QStringLiteral("update_new")});
    // The ticks are the lines' own: they change only while the editor lets its lines change.
    model_->setEditable(false);
    grid_ = new QTableView(group);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setAccessibleName(QStringLiteral("更新行选择"));
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grid_->setMinimumWidth(240);
    v->addWidget(grid_);
    std::tie(allLines_, noLines_) = radioRow(group, v, QStringLiteral("checkbox17"), QStringLiteral("checkbox18"));
    // Read once, while the group is built. The guard's answer can change later, so tickAllLines
    // and toggleLine ask it again before they write.
    const bool mayTick = target_ && target_->alive() && !target_->refusal();
    allLines_->setEnabled(mayTick);
    noLines_->setEnabled(mayTick);
    connect(allLines_, &QRadioButton::clicked, this, [this] { tickAllLines(true); });
    connect(noLines_, &QRadioButton::clicked, this, [this] { tickAllLines(false); });
    // A click on a line's "选定" cell, or Space on it, turns its tick over.
    if (mayTick) {
        connect(grid_, &QTableView::clicked, this, &TfrmComUpdate::toggleLine);
        grid_->installEventFilter(this);
    }
}

void TfrmComUpdate::toggleLine(const QModelIndex &index)
{
    Dataset *ds = target_ ? target_->lines() : nullptr;
    if (!ds || !index.isValid() || index.column() != 1 || !target_->alive() || target_->refusal())
        return;
    // The model's row is used as the record position in the dataset. This moves the editor's
    // current line too, because the dataset is shared with it.
    ds->moveTo(index.row());
    ds->setValue(QStringLiteral("update_new"), !ds->flag(QStringLiteral("update_new")));
    ds->post();
}

bool TfrmComUpdate::eventFilter(QObject *watched, QEvent *event)
{
    // Space works from either column of the current row, since the index is rebuilt on column 1.
    // Returning true keeps the key from the table's own handling.
    if (watched == grid_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        const QModelIndex current = grid_->currentIndex();
        if (current.isValid()) {
            toggleLine(model_->index(current.row(), 1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmComUpdate::buildBoxes()
{
    const int kind = target_ ? target_->documentKind() : 0;
    auto *group = new QGroupBox(QStringLiteral("更新列选择"), this);
    group->setObjectName(QStringLiteral("GroupBox2"));
    auto *v = new QVBoxLayout(group);
    auto *grid = new QGridLayout;
    int shown = 0;
    for (const rules::UpdateBox &b : rules::updateBoxes()) {
        auto *check = new QCheckBox(b.caption, group);
        check->setObjectName(QStringLiteral("CheckBox%1").arg(b.number));
        check->setChecked(list_ ? listUpdateBoxTickedAtStart(b.number) : b.tickedAtStart);
        // Hidden boxes are stored as well, because tickAllBoxes looks up every number of
        // updateBoxes() and uses the pointer without a null test.
        boxes_.insert(b.number, check);
        if (!boxShown(b.number)) {
            check->hide();
            continue;
        }
        // Four boxes to a row, counted over the visible ones so that hidden boxes leave no gaps:
        // the sixth visible box has `shown` 5 and lands in row 1, column 1.
        grid->addWidget(check, shown / 4, shown % 4);
        ++shown;
    }
    v->addLayout(grid);
    std::tie(allBoxes_, noBoxes_) = radioRow(group, v, QStringLiteral("RadioButton1"), QStringLiteral("RadioButton2"));
    connect(allBoxes_, &QRadioButton::clicked, this, [this] { tickAllBoxes(true); });
    connect(noBoxes_, &QRadioButton::clicked, this, [this] { tickAllBoxes(false); });
    if (list_ || !rules::updateHasContractTargets(kind))
        return;
    // An unsettled shipping document: where the lines go.
    auto *targets = new QHBoxLayout;
    auto *catalogue = new QCheckBox(QStringLiteral("商品资料库"), group);
    catalogue->setObjectName(QStringLiteral("CheckBox%1").arg(rules::kCatalogueTargetBox));
    catalogue->setChecked(true);
    boxes_.insert(rules::kCatalogueTargetBox, catalogue);
    targets->addWidget(catalogue);
    // These two start unticked, unlike the catalogue box. They are not part of updateBoxes(), so
    // "全选" and "全不选" leave them as they are.
    for (auto [number, caption] : {std::pair{rules::kPurchaseTargetBox, "购货合同"}, std::pair{rules::kExportTargetBox, "出口合同"}}) {
        auto *check = new QCheckBox(QString::fromUtf8(caption), group);
        check->setObjectName(QStringLiteral("CheckBox%1").arg(number));
        boxes_.insert(number, check);
        targets->addWidget(check);
    }
    targets->addStretch();
    v->addLayout(targets);
}

void TfrmComUpdate::tickAllLines(bool ticked)
{
    Dataset *ds = target_ ? target_->lines() : nullptr;
    if (!ds || !ds->isOpen() || !target_->alive() || target_->refusal())
        return;
    // The position is remembered because the loop walks the editor's own dataset; without moving
    // back, the editor would end up on another line.
    const int current = ds->recNo();
    {
        Dataset::ControlsDisabled quiet(*ds);
        for (bool more = ds->first(); more && !ds->isEmpty(); more = ds->next()) {
            if (ds->flag(QStringLiteral("update_new")) != ticked)
                ds->setValue(QStringLiteral("update_new"), ticked);
            ds->post();
        }
        if (current >= 0)
            ds->moveTo(current);
    }
    grid_->viewport()->update();
}

void TfrmComUpdate::tickAllBoxes(bool ticked)
{
    for (const rules::UpdateBox &b : rules::updateBoxes())
        boxes_.value(b.number)->setChecked(ticked);
}

void TfrmComUpdate::runListUpdate()
{
    ListUpdateRequest request{.pageCode = list_->pageCode, .rows = list_->rows, .depart = list_->depart, .salesman = list_->salesman};
    // A hidden box may be ticked, by its start value or by "全选", so visibility is tested again
    // before its number enters the request.
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it)
        if (it.value()->isChecked() && boxShown(it.key()))
            request.boxes.insert(it.key());
    const ComUpdateResult r = runListCatalogueUpdate(list_->db, request, this);
    showMessage(this, kTitle, r.message);
    // A run that failed or was cancelled leaves the dialog open with its choices, ready for
    // another try. The update from document lines stays open even after success.
    if (r.ok)
        accept();
}

void TfrmComUpdate::runUpdate()
{
    if (list_) {
        runListUpdate();
        return;
    }
    if (!target_ || !target_->alive()) {
        showMessage(this, kTitle, QStringLiteral("单据已关闭，不能更新商品资料。"));
        return;
    }
    ComUpdateOptions options;
    const int kind = target_->documentKind();
    // The same visibility filter as for lists, here by document kind. The target boxes sit in
    // `boxes_` too and are read separately below.
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it)
        if (it.value()->isChecked() && rules::updateBoxShown(kind, it.key()))
            options.boxes.insert(it.key());
    // The lookup tests for presence first, because the target boxes exist only for kinds with
    // contract targets.
    auto targetTicked = [this](int box) { return boxes_.contains(box) && boxes_.value(box)->isChecked(); };
    if (rules::updateHasContractTargets(kind)) {
        options.catalogue = targetTicked(rules::kCatalogueTargetBox);
        options.purchase = targetTicked(rules::kPurchaseTargetBox);
        options.exportContracts = targetTicked(rules::kExportTargetBox);
    }
    const ComUpdateResult r = runCatalogueUpdate(*target_, options, this);
    grid_->viewport()->update();
    showMessage(this, kTitle, r.message);
}

void TfrmComUpdate::reject()
{
    // QDialog sends the window's close button through reject() as well, so closing the window
    // during a run also asks for a stop.
    if (running_) { // Esc during a run stops it; the dialog stays
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

void TfrmComUpdate::start(const QString &caption, int count)
{
    running_ = true;
    cancel_ = false;
    // A range of 0 to 0 would turn QProgressBar into a busy indicator, so an empty run gets a
    // maximum of 1.
    progress_->setRange(0, std::max(1, count));
    progress_->setValue(0);
    progress_->setToolTip(caption);
    progress_->show();
    // step() processes events during the run, so an enabled "更新" could start a second run inside
    // the first.
    updateButton_->setEnabled(false);
    closeButton_->setEnabled(false);
    cancelButton_->show();
    cancelButton_->setFocus();
}

bool TfrmComUpdate::step(int row)
{
    progress_->setValue(std::min(row, progress_->maximum()));
    // Without this the clicks on "取消" and Esc would wait until the run is over, and the bar would
    // not repaint.
    QApplication::processEvents();
    return !cancel_;
}

void TfrmComUpdate::finish()
{
    running_ = false;
    progress_->hide();
    cancelButton_->hide();
    updateButton_->setEnabled(true);
    closeButton_->setEnabled(true);
    updateButton_->setFocus();
}

void openCatalogueUpdate(forms::EditorBase *editor, const LineTargetPtr &target)
{
    QPointer<forms::EditorBase> owner(editor);
    // The guard holds a QPointer, so it can still be asked after the editor is destroyed and then
    // refuses as for a read-only document. It is set before the dialog opens because buildLines
    // already asks it.
    target->setGuard([owner]() -> std::optional<QString> {
        if (!owner || owner->isReadOnly())
            return QStringLiteral("当前资料是只读的，不能修改。");
        return std::nullopt;
    });
    target->setOwner(editor);
    if (!hasRight(Right::updt)) {
        showMessage(editor, editor->messageTitle(), QStringLiteral("你没有更新的权限，请与管理员联系。"));
        return;
    }
    if (!askYesNo(editor, editor->messageTitle(), QStringLiteral("将所列商品资料更新到商品库？")))
        return;
    forms::openPicker(QStringLiteral("TfrmComUpdate"), editor, target);
}

} // namespace kv::linesources
