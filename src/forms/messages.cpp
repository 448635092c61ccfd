/*
 * Puts messages and questions to the user in modal boxes, or hands them to a replacement function
 * when one is installed. Each asking function looks at its hook first and returns that answer
 * without creating a widget, so `parent` plays no part then. The hooks are statics shared by the
 * whole process and stay in force until a setter replaces them, which is why a caller that
 * installs one should also clear it. Status text takes the same route through a handler, but has
 * no box to fall back on.
 */
#include "forms/messages.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kv {

static std::function<void(const QString &, const QString &)> infoHook;
static std::function<bool(const QString &, const QString &)> questionHook;
static std::function<SaveChoice(const QString &, const QString &)> saveHook;

void showMessage(QWidget *parent, const QString &title, const QString &text)
{
    if (infoHook) {
        infoHook(title, text);
        return;
    }
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

bool askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    if (questionHook)
        return questionHook(title, text);
    // No is the default button, so pressing Enter without reading does not agree to anything.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool askYesNo(QWidget *parent, const QString &title, const QString &text, const QString &yesText, const QString &noText)
{
    // The hook of the plain question serves here too; it does not learn the button captions.
    if (questionHook)
        return questionHook(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(yesText, QMessageBox::YesRole);
    box.addButton(noText, QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // A box closed by Escape or its frame reports the escape button as clicked, so the comparison
    // below then gives true.
    box.setEscapeButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

SaveChoice askSaveDiscardCancel(QWidget *parent, const QString &title, const QString &text)
{
    if (saveHook)
        return saveHook(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChoice::Save;
    if (box.clickedButton() == discard)
        return SaveChoice::Discard;
    // Reached for the cancel button and, through the escape button, for a closed box: an unclear
    // answer neither saves nor discards.
    return SaveChoice::Cancel;
}

static std::function<int(const QString &, const QString &, const QStringList &)> choiceHook;

int askChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &choices)
{
    if (choiceHook)
        return choiceHook(title, text, choices);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, title, text, choices, 0, false, &ok);
    // The list is not editable, so the text is one of `choices`. It is looked up by text: of two
    // equal entries the first index is returned.
    return ok ? int(choices.indexOf(chosen)) : -1;
}

void setChoiceHook(std::function<int(const QString &, const QString &, const QStringList &)> hook)
{
    choiceHook = std::move(hook);
}

void setSaveQuestionHook(std::function<SaveChoice(const QString &, const QString &)> hook)
{
    saveHook = std::move(hook);
}

void setMessageHooks(std::function<void(const QString &, const QString &)> info,
                     std::function<bool(const QString &, const QString &)> question)
{
    // Both hooks are replaced together; passing an empty function for one of them brings its real
    // box back.
    infoHook = std::move(info);
    questionHook = std::move(question);
}

static std::function<void(const QString &)> &statusHandler()
{
    static std::function<void(const QString &)> h;
    return h;
}

void showStatusText(const QString &text)
{
    if (statusHandler())
        statusHandler()(text);
}

void setStatusTextHandler(std::function<void(const QString &)> handler) { statusHandler() = std::move(handler); }

} // namespace kv
