/*
 * Holds what the list pages offer beyond plain listing, in three process-wide tables keyed by
 * module code: menu items, grid events and button columns. The register functions write the tables
 * and the lookups hand back copies, so a caller's copy does not follow later registrations. Asking
 * for a module code that nobody registered gives an empty result and adds no entry.
 */
#include "lists/pagemenu.h"

#include <QHash>

namespace kv::lists {

namespace {

QHash<int, QList<PageMenuItem>> &registry()
{
    static QHash<int, QList<PageMenuItem>> items;
    return items;
}

QHash<QPair<int, int>, GridEventHandler> &events()
{
    static QHash<QPair<int, int>, GridEventHandler> handlers;
    return handlers;
}

QHash<int, QHash<QString, GridEventHandler>> &buttons()
{
    static QHash<int, QHash<QString, GridEventHandler>> columns;
    return columns;
}

} // namespace

void registerPageMenuItem(int moduleCode, PageMenuItem item)
{
    QList<PageMenuItem> &items = registry()[moduleCode];
    // The old item goes before the append, so a replaced caption moves to the end of the menu.
    items.removeIf([&](const PageMenuItem &i) { return i.caption == item.caption; });
    items.append(std::move(item));
}

QList<PageMenuItem> pageMenuItems(int moduleCode) { return registry().value(moduleCode); }

void registerGridEvent(int moduleCode, GridEvent event, GridEventHandler handler)
{
    events().insert({moduleCode, int(event)}, std::move(handler));
}

bool hasGridEvent(int moduleCode, GridEvent event) { return events().contains({moduleCode, int(event)}); }

GridEventHandler gridEvent(int moduleCode, GridEvent event) { return events().value({moduleCode, int(event)}); }

void registerButtonColumn(int moduleCode, const QString &field, GridEventHandler handler)
{
    buttons()[moduleCode].insert(field, std::move(handler));
}

QHash<QString, GridEventHandler> buttonColumns(int moduleCode) { return buttons().value(moduleCode); }

} // namespace kv::lists
