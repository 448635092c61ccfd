/*
 * Shows a frameless bar with a cancel button for a long row-by-row job. start() clears the last
 * cancel and shows the window, step() moves the bar and reports a cancel, finish() only hides it,
 * so it can be started again.
 */
#include "forms/progress.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace kv {

TfrmProgress *frmProgress = nullptr;

TfrmProgress::TfrmProgress(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TfrmProgress"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setAccessibleName(QStringLiteral("进度"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    lay->addWidget(ProgressBar1, 1);
    lay->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    resize(420, 32);
}

void TfrmProgress::start(const QString &caption, int count)
{
    cancelled_ = false;
    setWindowTitle(caption);
    ProgressBar1->setFormat(caption.isEmpty() ? QStringLiteral("%p%") : caption + QStringLiteral(" %p%"));
    ProgressBar1->setMinimum(1);
    // A count of 0 or less still gives the range 1 to 1. With 200 rows, row 50 is 49 of 199 steps,
    // shown as 24%.
    ProgressBar1->setMaximum(std::max(1, count));
    ProgressBar1->setValue(1);
    show();
    raise();
    QCoreApplication::processEvents();
}

bool TfrmProgress::step(int row)
{
    ProgressBar1->setValue(row);
    // A click on the button is delivered during this call, so the flag is read after it.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return !cancelled_;
}

void TfrmProgress::finish()
{
    hide();
}

} // namespace kv

#include "moc_progress.cpp"
