#include "shipping/verification/dialogpage.h"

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
    QTimer::singleShot(0, this, [page = QPointer<DialogPage>(this)] {
        if (page)
            page->openDialog_(page);
    });
}

} // namespace kv::shipping::vwidgets
