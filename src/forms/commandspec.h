#pragma once
// An editor's commands declared like its fields: one line each, with the editor's own id (an
// enum of its kind), the texts, the key and what runs. The editor base (editorbase.h) makes the
// actions, runs the kind's rule of a command before its handler, and keeps their enabled and
// visible states in step with the read-only state and the approval state, without code in the
// editor:
//
//   addCommands(toolBar, {
//       {.id = int(Command::Save), .caption = QStringLiteral("保存"), .shortcut = QKeySequence::Save,
//        .run = [this] { save(); }},
//       {.id = int(Command::AddLine), .caption = QStringLiteral("增加一行"),
//        .shortcut = QKeySequence(QStringLiteral("Ctrl+A")), .run = [this] { addLine(); }},
//       {.id = int(Command::Print), .caption = QStringLiteral("打印")}, // no handler: "not installed yet"
//   });
//
// Tests address a command by its id: editor->commandAction(int(Command::AddLine)), or
// editor->runCommand(int(Command::AddLine)) to run it as a click would.
#include <QKeySequence>
#include <QString>
#include <functional>
#include <optional>

namespace kv::forms {

// How a command's enabled and visible state follows the editor.
enum class CommandUse {
    Default,  // from the kind's rule: a rule without rights check (output) is always enabled;
              // any other command only while the record may be changed
    Always,   // enabled whatever the state (close, views)
    Writable, // enabled only while the record may be changed
    Approve,  // shown while the kind's approval switch is on, enabled when it may be approved
    Withdraw, // shown likewise, enabled when the approval may be withdrawn
};

struct CommandSpec {
    int id = -1;                  // the editor's command id; -1 for a command without one
    QString caption;
    QString toolTip;              // the caption when empty
    QKeySequence shortcut;
    std::function<void()> run;    // empty: not installed yet (disabled, its tooltip says so)
    CommandUse use = CommandUse::Default;
    // The kind's rule of the command runs before `run` (and a Writable command is refused on
    // a read-only record). A command that must ask or check something first runs the rule
    // itself (EditorBase::guardCommand) and sets this false.
    bool guarded = true;
    bool separatorBefore = false;
    // A further condition of the enabled state that only the editor knows (the navigation's
    // place in the list, the lock), asked whenever the states are refreshed.
    std::function<bool()> when;
};

// The tooltip of a command that is not installed yet, and the message it gives when run.
QString notInstalledTip(const QString &tip);
QString notInstalledText(const QString &caption);

} // namespace kv::forms
