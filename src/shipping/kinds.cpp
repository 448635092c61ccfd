#include "shipping/kinds.h"

#include "lists/documentkind.h"
#include "shipping/document/documentprint.h"
#include "shipping/document/kind.h"
#include "shipping/payment/kind.h"
#include "shipping/payment/payablepages.h"
#include "shipping/verification/verificationpages.h"
#include "shipping/payment/taxprnchoice.h"

namespace kv::shipping {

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
    installPayablePages();
    installVerificationPages();
    installTaxPrint();
}

} // namespace kv::shipping
