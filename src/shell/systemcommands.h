#pragma once
// The system commands of the main window's menus and tool bar that the shell owns: user
// management, own rights, approval switches, backup, compaction, new report template,
// opening a prepared report and the help. installSystemCommands() registers them with the
// command registry (shell/commands.h); each handler checks its own right first.
//
// Rights of the commands that the main window does not already narrow: backup, compaction
// (and the exchange of partner data, when it lands) need the position 系统管理员 or 总经理
// (users::mayMaintainData); a new template needs the export right of the page's item.
#include <QString>
#include <functional>

class QUrl;
class QWidget;

namespace kv {

void installSystemCommands();

// What "新建模版" does for the current page (module code) and navigation node.
struct TemplateChoice {
    QString refusal;  // the message when no template can be made here
    QString kind;     // the template family ("price", "salescfm", …)
    QString title;    // the document's name in the new template ("报价单", …)
};
TemplateChoice newTemplateChoice(int moduleCode, bool nodeChosen, bool nodeIsGroup);
// A file name for a new template of the family under report/ that does not exist yet.
QString newTemplatePath(const QString &kind);
// The text of a new template of that family: a title and one line per record of the page.
QString newTemplateText(const TemplateChoice &choice);

// The help document installed with the program ("" when it is missing), and where it is
// looked for first.
QString helpFile();
QString helpFileExpected();

// Replaceable steps of the commands (tests; an empty function restores the real one).
struct SystemCommandHooks {
    // A file dialog: save (true) or open; returns the chosen path, "" when cancelled.
    std::function<QString(QWidget *parent, const QString &title, const QString &suggested, const QString &filter, bool save)>
        chooseFile;
    // Opens a local document with the desktop's viewer.
    std::function<bool(const QUrl &url)> openUrl;
    // Opens the template editor on a template file for the page of that module code.
    std::function<void(QWidget *parent, const QString &path, int moduleCode)> openTemplateEditor;
    // Shows a prepared report file in the viewer; false with `error` naming the file.
    std::function<bool(QWidget *parent, const QString &path, QString *error)> showReport;
    // Ends the program after compaction.
    std::function<void()> quit;
};
void setSystemCommandHooks(SystemCommandHooks hooks);

} // namespace kv
