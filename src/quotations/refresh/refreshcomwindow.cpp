/*
 * Lets the user choose columns and lines, then runs the refresh on the dataset the caller already
 * has open. The constructor takes a `HeldLines` on those lines, which refresh() uses for its write
 * and done() uses once more before releasing it. The refresh runs on the window's own thread:
 * after each group step() handles waiting events, so the cancel button and the close request work
 * by setting `cancelled_`, which step() then reports back. `running_` keeps the window from
 * closing in the middle of that.
 */
#include "quotations/refresh/refreshcomwindow.h"

#include "data/engine/dataset.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "quotations/pricecalc/heldlines.h"
#include "quotations/refresh/refreshcom.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {
const QString kTitle = QStringLiteral("刷新商品资料");
}

// The answer comes from `refreshed_`, not from the dialog's result code, and is read while the
// dialog still exists on the stack.
bool TfrmRefreshcom::run(QWidget *parent, const RefreshRequest &request)
{
    TfrmRefreshcom dialog(parent, request);
    dialog.exec();
    return dialog.refreshed_;
}

TfrmRefreshcom::TfrmRefreshcom(QWidget *parent, const RefreshRequest &request)
    : QDialog(parent), request_(request), lines_(request.lines)
{
    setObjectName(QStringLiteral("TfrmRefreshcom"));
    setWindowTitle(kTitle);
    const RefreshKind kind = refreshKindFor(request_.moduleCode);
    // Lives until done() resets it, so it spans the ticks set next and the whole refresh.
    held_ = std::make_unique<HeldLines>(*lines_, HeldLines::CatalogueLooksUp);
    if (kind.tickAll)
        tickAllLines(*lines_);

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *group = new QGroupBox(QStringLiteral("刷新内容"), this);
    auto *grid = new QGridLayout(group);
    const QList<RefreshBox> &specs = refreshBoxes();
    for (int i = 0; i < specs.size(); ++i) {
        auto *box = new QCheckBox(specs[i].caption, group);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        // Four boxes a row: index 20 lands in row 5, column 0. The 24 boxes fill rows 0 to 5, so
        // the two radio buttons below go to row 24 / 4 = 6.
        grid->addWidget(box, i / 4, i % 4);
        boxes_ << box;
    }
    boxes_[kPictureBox]->setVisible(kind.pictures);
    all_ = new QRadioButton(QStringLiteral("全选"), group);
    all_->setObjectName(QStringLiteral("RadioButton1"));
    none_ = new QRadioButton(QStringLiteral("全不选"), group);
    none_->setObjectName(QStringLiteral("RadioButton2"));
    none_->setChecked(true);
    grid->addWidget(all_, int(specs.size() / 4), 0);
    grid->addWidget(none_, int(specs.size() / 4), 1);
    // `clicked` fires even when the button is already chosen, so pressing 全选 again ticks boxes
    // that were unticked by hand in the meantime.
    connect(all_, &QRadioButton::clicked, this, [this] { selectAll(true); });
    connect(none_, &QRadioButton::clicked, this, [this] { selectAll(false); });
    top->addWidget(group, 2);

    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setAccessibleCaption(QStringLiteral("商品明细"));
    grid_->setColumns(lines_, {
        {.field = QStringLiteral("update_new"), .caption = QStringLiteral("选择")},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .readOnly = true},
    });
    top->addWidget(grid_, 1);
    v->addLayout(top, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    refresh_ = new QPushButton(QStringLiteral("刷新商品信息"), this);
    refresh_->setObjectName(QStringLiteral("Button1"));
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("Button2"));
    // Without auto-default, Enter pressed elsewhere in the dialog does not set off one of these
    // buttons.
    for (QPushButton *b : {refresh_, quit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(refresh_, &QPushButton::clicked, this, [this] { refresh(); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    // The progress lies in the status bar, shown only while the refresh runs.
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    progress_ = new QProgressBar(status_);
    progress_->setAccessibleName(QStringLiteral("刷新进度"));
    cancel_ = new QPushButton(QStringLiteral("取消"), status_);
    status_->addWidget(progress_, 1);
    status_->addWidget(cancel_);
    progress_->hide();
    cancel_->hide();
    // Only sets a flag; the run ends when step() next returns, after the group being read.
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    v->addWidget(status_);
    resize(760, 520);
}

// Defined here because `HeldLines` is only declared in the header, and the `unique_ptr` needs its
// full type to delete it.
TfrmRefreshcom::~TfrmRefreshcom() = default;

// Covers indexes 0 to 20 and leaves 21 to 23 as they are. The picture box is included even while
// hidden; refresh() filters it out.
void TfrmRefreshcom::selectAll(bool on)
{
    for (int i = 0; i < kSelectAllBoxes && i < boxes_.size(); ++i)
        boxes_[i]->setChecked(on);
}

bool TfrmRefreshcom::step(int done, int total)
{
    progress_->setMaximum(total);
    progress_->setValue(done);
    if (progressHook_)
        progressHook_(done, total);
    // Delivers clicks on the cancel button and repaints the bar. The flag is tested afterwards, so
    // a click handled here, or a cancel from the hook above, stops the run at this very group.
    QApplication::processEvents();
    return !cancelled_;
}

bool TfrmRefreshcom::refresh()
{
    // Brings a tick still being edited in the grid into the dataset before the lines are read.
    grid_->commitEdit();
    QList<bool> ticked;
    for (QCheckBox *b : boxes_)
        ticked << (b->isChecked() && !b->isHidden());
    const RefreshPlan plan = refreshPlan(ticked, refreshKindFor(request_.moduleCode).pictures, request_.documentNo);
    if (plan.columns.isEmpty() && !plan.pictures) {
        showMessage(this, kTitle, QStringLiteral("请选择要刷新的商品信息。"));
        return false;
    }
    // Clears a cancel left from an earlier run, which would otherwise stop this one after its
    // first group.
    cancelled_ = false;
    progress_->setValue(0);
    progress_->show();
    cancel_->show();
    // Events are handled during the run, so an enabled button could start a second refresh inside
    // the first.
    refresh_->setEnabled(false);
    DbError err;
    running_ = true;
    const RefreshOutcome outcome =
        refreshFromCatalogue(*lines_, *held_, plan, [this](int done, int total) { return step(done, total); }, &err);
    // Must be cleared before accept() below, since done() refuses to close while it is set.
    running_ = false;
    progress_->hide();
    cancel_->hide();
    refresh_->setEnabled(true);
    switch (outcome) {
    case RefreshOutcome::Cancelled:
        showMessage(this, kTitle, QStringLiteral("刷新已取消，商品明细没有改变。"));
        return false;
    case RefreshOutcome::Failed:
        showMessage(this, kTitle, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return false;
    case RefreshOutcome::Done:
        break;
    }
    refreshed_ = true;
    showMessage(this, kTitle, QStringLiteral("商品信息刷新完成。"));
    accept();
    return true;
}

// Accepting, rejecting and closing the window all end up here, which makes it the one place for
// the last write.
void TfrmRefreshcom::done(int result)
{
    // The request is turned into a cancel and the window stays open; it has to be closed again
    // once the run has ended.
    if (running_) {
        // Closing while the commodities are read stops the run first.
        cancelled_ = true;
        return;
    }
    grid_->commitEdit();
    if (held_) {
        // The ticks set here are stored with quotation lines now (a failure leaves them
        // pending for the editor's save).
        DbError err;
        if (!held_->write(&err))
            showMessage(this, kTitle, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        // Released after one attempt, whether or not it succeeded, so a further call of done()
        // does not write again.
        held_.reset();
    }
    QDialog::done(result);
}

} // namespace kv::quotations
