/*
 * Maps command ids to handlers in one table shared by the whole process. Registering fills it and
 * running looks the id up, so a handler must be registered before its command is triggered.
 */
#include "forms/commands.h"

#include "forms/messages.h"

#include <QHash>

namespace kv {

// Created on first use, so registration works even during static initialisation.
static QHash<QString, CommandHandler> &handlers()
{
    static QHash<QString, CommandHandler> h;
    return h;
}

QString commandMissingText() { return QStringLiteral("该功能的窗口尚未安装，暂时不能打开。"); }

void registerCommand(const QString &id, CommandHandler handler)
{
    // Registering an id again replaces its earlier handler.
    if (handler)
        handlers().insert(id, std::move(handler));
    else
        handlers().remove(id);
}

bool hasCommand(const QString &id) { return handlers().contains(id); }

bool runCommand(const QString &id, const CommandContext &context)
{
    const auto it = handlers().constFind(id);
    if (it == handlers().constEnd() || !*it) {
        showMessage(context.parent, QStringLiteral("提示"), commandMissingText());
        return false;
    }
    const CommandHandler h = *it; // a handler may re-register while it runs
    h(context);
    return true;
}

} // namespace kv
