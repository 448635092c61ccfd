#pragma once
// The grid menu items of the list pages: a subsystem registers the commands it offers on the
// rows of a page (by module code); every page puts them under the grid's own items ("全选",
// "反选") of both its views. An item runs on the page it was chosen on and says itself why it
// cannot run (no rows chosen, no right).
//
//   registerPageMenuItem(104, {.caption = "更新产品资料", .run = [](GenericListPage *p) { … }});
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

namespace kv::lists {

class GenericListPage;

struct PageMenuItem {
    QString caption;
    QKeySequence shortcut;
    std::function<void(GenericListPage *page)> run;
};

// Adds an item to the pages of `moduleCode` (pages built afterwards show it).
void registerPageMenuItem(int moduleCode, PageMenuItem item);
QList<PageMenuItem> pageMenuItems(int moduleCode);

} // namespace kv::lists
