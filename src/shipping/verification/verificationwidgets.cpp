/*
 * Builds labelled form rows, lays them out as small dialogs with an acting and a cancelling
 * button, and previews report templates. layOutDialog ties the pieces together: it takes a filled
 * form and the caller's run function, and it puts the Enter filter on the controls it is given.
 * typedRange and previewTemplate show their own failure message, so a caller only has to stop on
 * an empty or false result.
 */
#include "shipping/verification/verificationwidgets.h"

#include "data/engine/db.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "lists/printentry.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"

#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>

namespace kv::shipping::vwidgets {

namespace {

// One filter object serves all controls of a window; as a child of that window it is deleted with
// it.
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
                // The focus chain is a ring, so the walk ends at the starting control when nothing
                // else qualifies, and the focus then stays where it was. Disabled and hidden
                // controls are passed over, as are those of another window.
                while (w && w != watched && !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && w->window() == window_))
                    w = w->nextInFocusChain();
                if (w)
                    w->setFocus(Qt::TabFocusReason);
                // Consuming the key keeps it from reaching the dialog, where Enter would press the
                // default button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *window_;
};

} // namespace

QStringList firstColumn(const kv::Db &db, const QString &sql)
{
    QStringList out;
    // A failed query skips the loop, so the caller sees the same empty list as for a query without
    // rows.
    if (auto q = db.exec(sql))
        while (q->next())
            out << q->value(0).toString().trimmed();
    return out;
}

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

void addRangeRows(QFormLayout *form, QLineEdit *&start, QLineEdit *&end)
{
    // The edits are created without a parent; they get one when the form's layout is installed in
    // a dialog, as layOutDialog does.
    start = new QLineEdit;
    start->setObjectName(QStringLiteral("Edit1"));
    end = new QLineEdit;
    end->setObjectName(QStringLiteral("Edit2"));
    addRow(form, QStringLiteral("核销单起始号"), start);
    addRow(form, QStringLiteral("核销单末尾号"), end);
}

std::optional<kv::verification::FormRange> typedRange(QWidget *parent, QLineEdit *start, QLineEdit *end)
{
    QString error;
    auto range = kv::verification::parseRange(start->text(), end->text(), &error);
    if (!range) {
        showMessage(parent, QStringLiteral("操作提示"), error);
        start->setFocus();
    }
    return range;
}

void layOutDialog(QDialog *dialog, QFormLayout *form, QPushButton *act, QPushButton *cancel, std::function<bool()> run,
                  const QList<QWidget *> &chain)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(act);
    buttons->addWidget(cancel);
    auto *top = new QVBoxLayout(dialog);
    top->addLayout(form);
    top->addLayout(buttons);
    enterMovesFocus(dialog, chain);
    // run is copied into the handler, so whatever it captures must live as long as the dialog.
    // When it returns false the dialog stays open with its input.
    QObject::connect(act, &QPushButton::clicked, dialog, [dialog, run] {
        if (run())
            dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

bool previewTemplate(QWidget *parent, const QString &name, const QList<ReportSource> &sources, const QVariantMap &variables,
                     const QString &title, kv::report::PreparedReport *laidOut)
{
    kv::report::ReportEngine engine;
    QString error;
    if (!engine.loadTemplate(kv::lists::reportFolder() + QLatin1Char('/') + name + QStringLiteral(".xml"), &error)) {
        showMessage(parent, QStringLiteral("操作提示"), error);
        return false;
    }
    for (const ReportSource &s : sources)
        engine.bind(s.link, s.rows);
    for (auto it = variables.begin(); it != variables.end(); ++it)
        engine.setVariable(it.key(), it.value());
    kv::report::PreparedReport pages;
    if (!engine.prepare(&pages, &error)) {
        showMessage(parent, QStringLiteral("操作提示"), error);
        return false;
    }
    *laidOut = pages;
    // The pages are moved into the preview, so the caller's copy has to be taken before this call.
    kv::report::ReportPreview::showPreview(std::move(pages), kv::report::ReportPreview::Mode::Full, title, parent);
    return true;
}

} // namespace kv::shipping::vwidgets
