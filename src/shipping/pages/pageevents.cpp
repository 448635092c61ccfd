/*
 * Ties clicks, double clicks and grid menu items of the list pages to actions and windows
 * elsewhere in the program. installPageEvents registers handlers by page code; when an event
 * arrives, the handler asks gridEventAction what the code, event and clicked field amount to, and
 * runAction carries the answer out on the page. That decision keeps no state, so the installer can
 * use the same function to tell which events need a handler. Menu items bypass it and run their
 * own functions.
 */
#include "shipping/pages/pageevents.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "forms/gridexport.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "forms/pagegrid.h"
#include "lists/listpage.h"
#include "lists/pagedescriptor.h"
#include "lists/pageroutines.h"
#include "masterdata/pictures/picturebrowser.h"
#include "platform/gridoutput/gridoutput.h"
#include "shipping/payment/outputfile.h"

#include <QTableView>

namespace kv::shipping {

namespace {

using lists::GenericListPage;
using lists::GridEvent;

const QString &title()
{
    static const QString t = QStringLiteral("操作提示");
    return t;
}

bool isAddressPage(int code) { return code == 2 || code == 20 || code == 102 || isPartnerPage(code); }

// The web and e-mail columns: the partner's own, or the customer's on a quotation.
bool isWebField(const QString &f) { return f == QLatin1String("webadd") || f == QLatin1String("custweb"); }
bool isMailField(const QString &f) { return f == QLatin1String("email") || f == QLatin1String("custemail"); }

void runAction(GenericListPage *page, GridAction action, const QString &field)
{
    switch (action) {
    case GridAction::Execute:
        page->executeContract();
        break;
    case GridAction::FollowPicture:
        // A click moves a browser that is already on screen and does not open one; opening is left
        // to the menu item.
        if (pictures::TfrmPic *pic = pictures::TfrmPic::existing(); pic && pic->isVisible())
            pictures::openBrowser(page->window(), page->descriptor().code, pictures::BrowserKind::One);
        break;
    case GridAction::OpenWeb:
    case GridAction::OpenMail:
        if (Dataset *ds = page->dataset())
            openAddress(page, ds->str(field), action == GridAction::OpenWeb ? AddressKind::Web : AddressKind::Mail);
        break;
    case GridAction::Default:
    case GridAction::Nothing:
        break;
    }
}

// A click is decided by the column clicked; a double click that does nothing replaces the edit.
void registerEvent(int code, GridEvent event)
{
    // A double click is judged without its field, so the answer is known at registration and an
    // empty handler can stand for it.
    if (event == GridEvent::DoubleClick && gridEventAction(code, event, QString()) == GridAction::Nothing) {
        lists::registerGridEvent(code, event, {});
        return;
    }
    // Code and event are captured by value because the handler outlives this call; the action is
    // chosen from the clicked field at the time of the event.
    lists::registerGridEvent(code, event, [code, event](GenericListPage *page, const QString &field) {
        runAction(page, gridEventAction(code, event, field), field);
    });
}

// "显示图片": the one-picture browser on the page's rows.
void showPicture(GenericListPage *page)
{
    if (!pictures::openBrowser(page->window(), page->descriptor().code, pictures::BrowserKind::One))
        showMessage(page, title(), QStringLiteral("该页面没有图片。"));
}

// "显示文件内容  ": the attachment of the current row.
void showFile(GenericListPage *page)
{
    // The row is tested here too, so a call without a current row does nothing.
    if (Dataset *ds = page->dataset(); ds && ds->isOpen() && !ds->isEmpty())
        ShowAttch(*ds, page);
}

bool hasRow(GenericListPage *page)
{
    const Dataset *ds = page->dataset();
    return ds && ds->isOpen() && !ds->isEmpty();
}

} // namespace

// installPageEvents lists these codes again for its loops, so a code added here needs adding there
// before it gets handlers and the export item.
bool isPartnerPage(int code) { return code == 3 || (code >= 30 && code <= 39) || code == 41; }

GridAction gridEventAction(int code, GridEvent event, const QString &field)
{
    if (event == GridEvent::DoubleClick) {
        if (code == 99)
            return GridAction::Execute;
        if (code == 300 || code == 600 || code == 601 || code == 77)
            return GridAction::Nothing;
        return GridAction::Default;
    }
    // Address cells are tested before the picture pages because 102 is in both groups: a click on
    // webadd there opens the address, while one on a column without an address moves the picture
    // browser.
    if (isAddressPage(code) && isWebField(field))
        return GridAction::OpenWeb;
    if (isAddressPage(code) && isMailField(field))
        return GridAction::OpenMail;
    for (int c : {1, 101, 102, 103, 104, 105, 300, 301, 600})
        if (c == code)
            return GridAction::FollowPicture;
    return GridAction::Nothing;
}

void exportPageGrid(GenericListPage *page, const QString &suggestedName)
{
    if (!page->rights().exportRight) {
        showMessage(page, title(), QStringLiteral("你没有导出的权限"));
        return;
    }
    const QString path = chooseOutputFile(page, QStringLiteral("导出"), suggestedName);
    if (path.isEmpty())
        return;
    QString error;
    const GridExportResult result = exportGridWithProgress(page->grid()->view(), page->pageTitle(), path, &error, page);
    if (result == GridExportResult::Failed)
        showMessage(page, title(), error);
    // A result that is neither Failed nor Written ends here without a message, and no file is
    // opened.
    if (result != GridExportResult::Written)
        return;
    // The chosen name may lack the extension, so the file is opened under the name that carries
    // it.
    if (!openOutputFile(gridout::withXlsxExtension(path)))
        showMessage(page, title(), QStringLiteral("Excel 出错"));
}

void installPageEvents()
{
    QList<int> codes{1, 2, 20, 77, 99, 101, 102, 103, 104, 105, 300, 301, 600, 601, 3, 41};
    for (int c = 30; c <= 39; ++c)
        codes << c;
    // Default means the page keeps its own behaviour, so no handler is registered. On 2 the double
    // click is skipped for that reason, while the click is registered: an empty field gives
    // Nothing here, and the real column decides later.
    for (int code : codes)
        for (GridEvent event : {GridEvent::Click, GridEvent::DoubleClick})
            if (gridEventAction(code, event, QString()) != GridAction::Default)
                registerEvent(code, event);

    // The goods lists show the pictures of their rows' items: the quotation's own for the
    // goods quoted, the catalogue's for the others.
    for (int code : {102, 104, 105, 106})
        if (!pictures::hasPictureSource(code))
            pictures::registerPictureSource(code, [code]() -> std::optional<pictures::PictureSource> {
                // Looked up when a picture source is asked for and not at registration, so the
                // list may come into being later; until then the answer is nullopt.
                const lists::PageDescriptor *d = lists::descriptorForCode(code);
                Dataset *list = d ? DataModule::find(d->dataset) : nullptr;
                if (!list)
                    return std::nullopt;
                return code == 102 ? pictures::quotationLineSource(list, QStringLiteral("公司货号"), QStringLiteral("报价单号"))
                                   : pictures::catalogueSource(list, QStringLiteral("gsitem"));
            });
    for (int code : {19, 102, 104, 105, 106})
        lists::registerPageMenuItem(code, {.caption = QStringLiteral("显示图片"), .run = showPicture, .enabled = hasRow,
                                           .disabledTip = QStringLiteral("没有选定的记录。")});
    for (int code : {304, 305, 601, 999}) {
        lists::registerPageMenuItem(code, {.caption = QStringLiteral("展开"), .shortcut = QKeySequence(Qt::CTRL | Qt::Key_Z),
                                           .run = [](GenericListPage *p) { p->grid()->expandAll(); }});
        lists::registerPageMenuItem(code, {.caption = QStringLiteral("收拢"), .shortcut = QKeySequence(Qt::CTRL | Qt::Key_S),
                                           .run = [](GenericListPage *p) { p->grid()->collapseAll(); }});
        lists::registerPageMenuItem(code, {.caption = QStringLiteral("显示文件内容  "), .shortcut = QKeySequence(Qt::CTRL | Qt::Key_K),
                                           .run = showFile, .enabled = hasRow, .disabledTip = QStringLiteral("没有选定的记录。")});
    }
    // Of the codes gathered above this picks 3, 41 and 30 to 39, twelve lists in all.
    for (int code : codes)
        if (isPartnerPage(code))
            lists::registerPageMenuItem(code, {.caption = QStringLiteral("导出到EXCEL"),
                                               .run = [](GenericListPage *p) { exportPageGrid(p, p->descriptor().caption); }});
    lists::registerPageMenuItem(77, {.caption = QStringLiteral("导出进项明细申报表"),
                                     .run = [](GenericListPage *p) { exportPageGrid(p, QStringLiteral("进项明细申报表")); }});
    // Keeps the two items below disabled with a tip that says why; they carry no run function
    // because they cannot be chosen.
    const auto never = [](GenericListPage *) { return false; };
    for (const char *caption : {"导出出口明细申报表", "导出明细汇总"})
        lists::registerPageMenuItem(77, {.caption = QString::fromUtf8(caption), .enabled = never,
                                         .disabledTip = QStringLiteral("本系统不提供该申报表的导出。")});
}

} // namespace kv::shipping
