/*
 * Hands the shared contract datasets to one window by settling and closing the open editors in
 * turn, bringing forward the first that will not settle.
 */
#include "contracts/contracteditors.h"

#include "contracts/export/contractedit.h"
#include "contracts/order/orderedit.h"
#include "contracts/purchase/purchaseedit.h"

#include <QCoreApplication>

namespace kv::contracts {

bool closeOtherContractEditors(const QWidget *keep)
{
    const QList<forms::EditorBase *> open{TfrmContractEdit::instance(), TfrmPurchaseEdit::instance(), TfrmOurorderEdit::instance()};
    for (forms::EditorBase *ed : open) {
        if (!ed || ed == keep)
            continue;
        if (!ed->settleChanges()) {
            ed->raise();
            ed->activateWindow();
            return false;
        }
        // Closing is immediate, so a later refusal leaves this editor already closed.
        ed->closeWithoutSaving();
    }
    return true;
}

} // namespace kv::contracts
