/*
 * Shows notices and yes/no questions in message boxes, or hands them to the functions set through
 * setMessageHooks, which then take the boxes' place.
 */
#include "shell/messages.h"

#include <QMessageBox>

namespace kv {

static std::function<void(const QString &, const QString &)> infoHook;
static std::function<bool(const QString &, const QString &)> questionHook;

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
    // No is the default button and the one Escape stands for, so only an explicit Yes returns
    // true.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// An empty function brings the message box back for its kind.
void setMessageHooks(std::function<void(const QString &, const QString &)> info,
                     std::function<bool(const QString &, const QString &)> question)
{
    infoHook = std::move(info);
    questionHook = std::move(question);
}

} // namespace kv
