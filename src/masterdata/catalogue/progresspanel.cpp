/*
 * Shows the progress of a long loop that runs on the window's own thread. Each step handles
 * pending events, which is how a click on cancel gets through, and the loop has to stop itself
 * when step() returns false.
 */
#include "masterdata/catalogue/progresspanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace kv::catalogue {

ProgressPanel::ProgressPanel(QWidget *parent, const QString &labelName, const QString &barName) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    label = new QLabel(this);
    label->setObjectName(labelName);
    bar = new QProgressBar(this);
    bar->setObjectName(barName);
    bar->setAccessibleName(QStringLiteral("进度"));
    cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("progressCancel"));
    cancel->setToolTip(QStringLiteral("停止当前的操作"));
    row->addWidget(label);
    row->addWidget(bar, 1);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    hide();
}

// Clears a cancel left from an earlier run before events are handled, so a click during start()
// still counts at the first step.
void ProgressPanel::start(const QString &caption, int count)
{
    count_ = count;
    cancelled_ = false;
    running_ = true;
    label->setText(caption);
    bar->setRange(0, qMax(count, 0)); // 0 steps: a busy bar
    bar->setValue(0);
    show();
    QApplication::processEvents();
}

bool ProgressPanel::step(int row)
{
    if (text) {
        const QString t = text(row, count_);
        if (!t.isEmpty())
            label->setText(t);
    }
    // With a maximum of 0 the bar is left alone and stays busy.
    if (bar->maximum() > 0)
        bar->setValue(qMin(row, bar->maximum()));
    QApplication::processEvents();
    return !cancelled_;
}

// Leaves the cancel flag as it is; the next start() resets it.
void ProgressPanel::finish()
{
    running_ = false;
    hide();
}

} // namespace kv::catalogue
