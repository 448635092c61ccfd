#include "lists/pagemenu.h"

#include <QHash>

namespace kv::lists {

namespace {

QHash<int, QList<PageMenuItem>> &registry()
{
    static QHash<int, QList<PageMenuItem>> items;
    return items;
}

} // namespace

void registerPageMenuItem(int moduleCode, PageMenuItem item)
{
    QList<PageMenuItem> &items = registry()[moduleCode];
    items.removeIf([&](const PageMenuItem &i) { return i.caption == item.caption; });
    items.append(std::move(item));
}

QList<PageMenuItem> pageMenuItems(int moduleCode) { return registry().value(moduleCode); }

} // namespace kv::lists
