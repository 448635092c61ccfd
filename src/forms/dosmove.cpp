/*
 * Moves the focus between a container's controls on Enter, Down and Up. One event filter sits on
 * the focusable controls, lets through the keys a control needs itself, and otherwise walks Qt's
 * focus chain to the next usable control, consumes the key and reports the move.
 */
#include "forms/dosmove.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

namespace kv {

DosMove::DosMove(QWidget *container) : QObject(container), container_(container) {}

DosMove *DosMove::install(QWidget *container)
{
    auto *f = new DosMove(container);
    const auto children = container->findChildren<QWidget *>();
    for (QWidget *w : children)
        f->watch(w);
    return f;
}

void DosMove::watch(QWidget *w)
{
    if (w->focusPolicy() != Qt::NoFocus)
        w->installEventFilter(this);
}

bool DosMove::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    const auto *ke = static_cast<QKeyEvent *>(event);
    // Keypad keys carry KeypadModifier, so it is masked out; with Shift, Ctrl or Alt held the key
    // stays with the control.
    if (!w || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
        return false;
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->view() && combo->view()->isVisible())
        return false;
    bool forward;
    switch (ke->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A push button is pressed by Enter even where it is not the dialog's default; a
        // check box or option moves on like any other control.
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !qobject_cast<QCheckBox *>(w) && !qobject_cast<QRadioButton *>(w)) {
            if (b->isEnabled())
                b->click();
            return true;
        }
        forward = true;
        break;
    case Qt::Key_Down:
        forward = true;
        break;
    case Qt::Key_Up:
        forward = false;
        break;
    default:
        return false;
    }
    // Moves within the dialog in its Tab order; the keys never leave the container.
    QWidget *next = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    // The focus chain is a ring through the whole window, so the walk ends back at w when nothing
    // else qualifies. The focus then stays, but the key is still consumed and moved() still
    // emitted.
    while (next && next != w) {
        if (container_->isAncestorOf(next) && next->isEnabled() && next->isVisible()
            && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy())
            break;
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    }
    if (next && next != w)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Keypad Enter is reported as Return, so receivers test one value.
    const int key = ke->key() == Qt::Key_Enter ? int(Qt::Key_Return) : ke->key();
    emit moved(w, key);
    return true;
}

} // namespace kv

#include "moc_dosmove.cpp"
