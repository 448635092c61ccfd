#pragma once
// The registry of the main window's commands (menu items and tool buttons) and of the list
// pages' output commands. A window of another subsystem attaches itself to a command by the
// command's caption, so the main window never has to change when that window lands:
//
//   registerCommand(QStringLiteral("用户管理"), [](const CommandContext &c) { TfrmUser::open(c.parent); });
//
// A command that nobody has registered yet says, in Chinese, that its window is not
// installed (commandMissingText()) and changes nothing. Registration happens at start-up in
// each subsystem's install function (see installWindows() in shell/install.h).
#include <QString>
#include <functional>

class QWidget;

namespace kv {

struct CommandContext {
    QWidget *parent = nullptr;  // the window whose command was triggered
    int moduleCode = 0;         // the current page's module code (list-page commands)
    QString nodeCaption;        // the navigation node that is current (for 新建模版 and the like)
};
using CommandHandler = std::function<void(const CommandContext &)>;

// Registers (or, with an empty function, removes) the handler of a command id. The id is the
// command's caption as the user sees it ("用户管理", "数据备份"); list-page output commands
// use "page:" + caption ("page:打印").
void registerCommand(const QString &id, CommandHandler handler);
bool hasCommand(const QString &id);
// Runs the command; without a handler shows commandMissingText() and returns false.
bool runCommand(const QString &id, const CommandContext &context);
QString commandMissingText(); // "该功能的窗口尚未安装，暂时不能打开。"

} // namespace kv
