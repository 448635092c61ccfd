/*
 * A list page that loads its rows and then opens a dialog through a callback, with a helper that
 * registers such pages by caption.
 */
#include "shipping/verification/dialogpage.h"

#include "data/documentdata.h"
#include "lists/pagebase.h"

#include <QPointer>
#include <QTimer>

namespace kv::shipping::vwidgets {

DialogPage::DialogPage(const QString &caption, std::function<void(DialogPage *)> openDialog, QWidget *parent)
    : GenericListPage(caption, parent), openDialog_(std::move(openDialog))
{
}

void DialogPage::load(const PageContext &ctx)
{
    GenericListPage::load(ctx);
    // The zero timer fires only once control is back in the event loop, so load returns before the
    // modal dialog starts its own loop.
    QTimer::singleShot(0, this, [page = QPointer<DialogPage>(this)] {
        if (page)
            page->openDialog_(page);
    });
}

void registerDialogPage(const QString &caption, std::function<void(const kv::Db &db, DialogPage *page)> openDialog)
{
    registerPage(caption, [caption, openDialog](QWidget *parent) {
        return new DialogPage(caption, [openDialog](DialogPage *page) {
            // The module is looked up when the dialog opens, so pages can be registered before it
            // exists.
            if (dtmdlDocument)
                openDialog(dtmdlDocument->connection(), page);
        }, parent);
    });
}

} // namespace kv::shipping::vwidgets
