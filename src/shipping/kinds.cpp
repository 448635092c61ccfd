/*
 * Registers the document kinds first, then the printing hook and the installers of the payable,
 * verification and tax parts, so that one call sets them up together.
 */
#include "shipping/kinds.h"

#include "data/documentdata.h"
#include "lists/documentkind.h"
#include "printing/pagecommands.h"
#include "shipping/cost/costlogic.h"
#include "shipping/document/documentprint.h"
#include "shipping/document/kind.h"
#include "shipping/payment/kind.h"
#include "shipping/payment/payablepages.h"
#include "shipping/verification/verificationpages.h"
#include "shipping/payment/taxprnchoice.h"

namespace kv::shipping {

// These three makers are defined elsewhere and declared here by hand, so a changed signature has
// to be carried over to these lines.
lists::DocumentKind costSheetKind();
lists::DocumentKind warehouseSlipKind();
lists::DocumentKind paymentApplicationKind();

void installShippingKinds()
{
    lists::registerKind(shippingDocumentKind(18));
    lists::registerKind(shippingDocumentKind(19));
    lists::registerKind(paymentKind());
    for (auto make : {costSheetKind, warehouseSlipKind, paymentApplicationKind})
        lists::registerKind(make());
    installDocumentPrint();
    // A cost sheet printed from its page takes the layout of its stored export mode.
    printing::setPageRequestHook(15, [](lists::PrintRequest &r, const Dataset &, const ItemRights &rights) {
        // Takes over the layout alone and leaves the rest of the request as it came; without the
        // data module the layout stays too.
        if (dtmdlDocument)
            r.layout = costPrintRequest(dtmdlDocument->ADOConnection1, r.key, rights, r.output == lists::PrintOutput::Word).layout;
    });
    installPayablePages();
    installVerificationPages();
    installTaxPrint();
}

} // namespace kv::shipping
