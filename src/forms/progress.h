#pragma once
// The shared progress window of long operations: callers show it, set the range to the
// number of rows, set the position after each row and hide it at the end. Cancel ends the
// work at the next row.
#include "data/engine/progresssink.h"

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace kv {

class TfrmProgress : public QWidget, public ProgressSink {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *parent = nullptr);

    QProgressBar *ProgressBar1 = nullptr;
    // Starts a run of `count` rows with a caption; shows the window.
    void start(const QString &caption, int count) override;
    // Moves the bar to `row` and lets the window repaint; false when the user cancelled.
    bool step(int row) override;
    void finish() override;
    bool cancelled() const { return cancelled_; }

private:
    QPushButton *cancel_ = nullptr;
    bool cancelled_ = false;
};

extern TfrmProgress *frmProgress;

} // namespace kv
