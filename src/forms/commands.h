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

// The command ids. A menu item and a tool button that do the same thing share one id.
namespace cmd {
inline const QString PictureManager = QStringLiteral("图片管理");      // menu 图片管理器, tool button 图片管理
inline const QString NewTemplate = QStringLiteral("新建模版");        // menu and tool button
inline const QString CodeTables = QStringLiteral("代码维护");         // menu and tool button
inline const QString CommodityInOut = QStringLiteral("导入商品资料");  // menu 导入商品资料, tool button 商品资料
inline const QString PartnerInOut = QStringLiteral("客户资料");       // tool button
inline const QString OpenReport = QStringLiteral("打开报表");         // tool button
inline const QString Backup = QStringLiteral("数据备份");             // menu and tool button
inline const QString ChangePassword = QStringLiteral("修改密码");
inline const QString MyRights = QStringLiteral("查看我的操作权限");
inline const QString UserAdmin = QStringLiteral("用户管理");
inline const QString ClearData = QStringLiteral("清除数据");
inline const QString Compact = QStringLiteral("数据优化");
inline const QString ExportData = QStringLiteral("导出数据");
inline const QString ImportData = QStringLiteral("导入数据");
inline const QString ExportPrices = QStringLiteral("调整商品出口价格");
inline const QString Approval = QStringLiteral("审批功能");
inline const QString Help = QStringLiteral("帮助");
// Output commands of the list pages (context: the page's module code).
inline const QString PagePrint = QStringLiteral("page:打印");
inline const QString PageMail = QStringLiteral("page:邮件");
inline const QString PageWord = QStringLiteral("page:WORD");
inline const QString PagePdf = QStringLiteral("page:PDF");
inline const QString PagePicture = QStringLiteral("page:图片");
inline const QString PageNewTemplate = QStringLiteral("page:新建模版");
} // namespace cmd

} // namespace kv
