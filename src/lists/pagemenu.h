#pragma once
// The grid menu items and the grid events of the list pages, one table per module code.
//
// Menu items: a subsystem registers the commands it offers on the rows of a page; every page
// puts them under the grid's own items ("全选", "反选") of both its views. An item runs on the
// page it was chosen on and says itself why it cannot run (no rows chosen, no right). An item
// may be shown only for some rows (a confirmation and its undo) and disabled with a tooltip
// that says why; both are asked again whenever the page's current row or rows change.
//
//   registerPageMenuItem(104, {.caption = "更新产品资料", .run = [](GenericListPage *p) { … }});
//
// Grid events: what a click or a double click on a row does. A double click edits the row
// unless the page registers its own (or nothing); a click does nothing unless registered.
// The handler is told the field of the clicked column.
//
// Button columns: a page may put a button in every cell of a column (forms/cellbuttons.h); a
// click on it, or Space or Enter on the cell, makes the cell's row the current row and runs
// the column's handler with the column's field.
//
//   registerButtonColumn(99, QStringLiteral("已付货款"), [](GenericListPage *p, const QString &) { … });
#include <QHash>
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
    // Null: always shown. Otherwise shown while it answers true for the page as it stands.
    std::function<bool(GenericListPage *page)> shown;
    // Null: always enabled. Otherwise enabled while it answers true; `disabledTip` says why not.
    std::function<bool(GenericListPage *page)> enabled;
    QString disabledTip;
};

// Adds an item to the pages of `moduleCode` (pages built afterwards show it); an item of the
// same caption is replaced.
void registerPageMenuItem(int moduleCode, PageMenuItem item);
QList<PageMenuItem> pageMenuItems(int moduleCode);

enum class GridEvent { Click, DoubleClick };
// `field` is the field of the clicked column ("" when the column shows none).
using GridEventHandler = std::function<void(GenericListPage *page, const QString &field)>;

// Sets what the event does on the pages of `moduleCode`; an empty handler makes it do nothing
// (a double click then no longer edits).
void registerGridEvent(int moduleCode, GridEvent event, GridEventHandler handler);
// Whether the pages of `moduleCode` have their own handler of `event`, and the handler.
bool hasGridEvent(int moduleCode, GridEvent event);
GridEventHandler gridEvent(int moduleCode, GridEvent event);

// Puts a button in the cells of the column of `field` on the pages of `moduleCode` (pages built
// afterwards show it); the same field registered again takes the new handler.
void registerButtonColumn(int moduleCode, const QString &field, GridEventHandler handler);
// The button columns of the pages of `moduleCode`: field → handler.
QHash<QString, GridEventHandler> buttonColumns(int moduleCode);

} // namespace kv::lists
