#include "shipping/verification/verificationwidgets.h"

#include "forms/form.h"

#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>

namespace kv::shipping::vwidgets {

namespace {

class EnterFilter : public QObject {
public:
    explicit EnterFilter(QWidget *window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
                // The next control of the Tab chain that takes the focus.
                QWidget *w = static_cast<QWidget *>(watched)->nextInFocusChain();
                while (w && w != watched && !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && w->window() == window_))
                    w = w->nextInFocusChain();
                if (w)
                    w->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *window_;
};

} // namespace

void addRow(QFormLayout *form, const QString &caption, QWidget *control)
{
    auto *label = new QLabel(caption);
    label->setBuddy(control);
    control->setAccessibleName(forms::Form::accessibleCaption(caption));
    form->addRow(label, control);
}

QDateEdit *dateEdit(const QDate &date)
{
    auto *e = new QDateEdit(date);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}

void enterMovesFocus(QWidget *window, const QList<QWidget *> &controls)
{
    auto *filter = new EnterFilter(window);
    for (QWidget *c : controls)
        c->installEventFilter(filter);
}

} // namespace kv::shipping::vwidgets
