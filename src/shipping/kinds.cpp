#include "shipping/kinds.h"

#include "lists/documentkind.h"

namespace kv::shipping {

lists::DocumentKind shippingDocumentKind(int code);
lists::DocumentKind paymentKind();
lists::DocumentKind costSheetKind();
lists::DocumentKind warehouseSlipKind();
lists::DocumentKind paymentApplicationKind();

void installShippingKinds()
{
    lists::registerKind(shippingDocumentKind(18));
    lists::registerKind(shippingDocumentKind(19));
    for (auto make : {paymentKind, costSheetKind, warehouseSlipKind, paymentApplicationKind})
        lists::registerKind(make());
}

} // namespace kv::shipping
