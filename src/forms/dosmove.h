#pragma once
// Keyboard movement between the controls of a dialog: Enter and the Down arrow move the
// focus to the next control, the Up arrow to the previous one. One filter serves a whole
// dialog: DosMove::install(dialog) after the dialog's controls exist.
//
// Enter presses a push button (also one that is not the dialog's default) and moves on from a
// check box or option; multi-line text keeps all three keys; an open drop-down list keeps
// its arrows.
#include <QObject>

class QWidget;

namespace kv {

class DosMove : public QObject {
    Q_OBJECT
public:
    // Installs one filter, owned by `container`, on every focusable control inside it.
    static DosMove *install(QWidget *container);
    // Adds a control created after install().
    void watch(QWidget *w);

signals:
    // After the focus moved away from `from` by `key` (Qt::Key_Return, Key_Down, Key_Up).
    void moved(QWidget *from, int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DosMove(QWidget *container);
    QWidget *container_;
};

} // namespace kv
