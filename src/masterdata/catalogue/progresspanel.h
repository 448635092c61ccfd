#pragma once
// The progress panel of the commodity page and its dialogs: a text, a bar and a cancel button
// in one row, hidden while idle. As a ProgressSink it shows from start() to finish(); step()
// sets the bar, the text (from `text`, given the step and the count) and lets the window
// repaint; it answers false once the cancel button was pressed.
#include "data/engine/progresssink.h"

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv::catalogue {

class ProgressPanel : public QWidget, public ProgressSink {
public:
    // `labelName`, `barName`: the object names of the text and the bar.
    ProgressPanel(QWidget *parent, const QString &labelName, const QString &barName);
    void start(const QString &caption, int count) override;
    bool step(int row) override;
    void finish() override;
    bool running() const { return running_; }

    std::function<QString(int done, int count)> text; // "" keeps the caption
    QLabel *label = nullptr;
    QProgressBar *bar = nullptr;
    QPushButton *cancel = nullptr;

private:
    int count_ = 0;
    bool cancelled_ = false;
    bool running_ = false;
};

} // namespace kv::catalogue
