#pragma once
// Message boxes of the shell. Every box goes through these two calls so that tests (and
// any caller that must not block) can answer them through a hook.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kv {

// Shows an information box with an OK button.
void showMessage(QWidget *parent, const QString &title, const QString &text);
// Asks a Yes/No question; true for Yes.
bool askYesNo(QWidget *parent, const QString &title, const QString &text);
// The same question with buttons of their own captions ("重新读取", "放弃修改并关闭"); true
// for the first. Closing the box answers the first. Tests answer it through the question hook.
bool askYesNo(QWidget *parent, const QString &title, const QString &text, const QString &yesText,
              const QString &noText);

// The question of a window with unsaved changes: save them, discard them, or stay.
enum class SaveChoice { Save, Discard, Cancel };
SaveChoice askSaveDiscardCancel(QWidget *parent, const QString &title, const QString &text);

// Replaces the boxes: `info` receives (title, text); `question` receives (title, text) and
// answers. Passing empty functions restores the real boxes.
void setMessageHooks(std::function<void(const QString &, const QString &)> info,
                     std::function<bool(const QString &, const QString &)> question);
// Asks which of `choices` is meant; the index chosen, or -1 when the user chose none.
int askChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &choices);
// Replaces that question: the hook receives (title, text, choices) and answers.
void setChoiceHook(std::function<int(const QString &, const QString &, const QStringList &)> hook);

// Replaces the save question the same way (an empty function restores the real box).
void setSaveQuestionHook(std::function<SaveChoice(const QString &, const QString &)> hook);

// The status line of the main window: the second panel shows what a page says about its last
// action. The main window installs the handler; without one the text goes nowhere.
void showStatusText(const QString &text);
void setStatusTextHandler(std::function<void(const QString &)> handler);

} // namespace kv
