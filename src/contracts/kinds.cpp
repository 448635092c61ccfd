/*
 * Gathers the contract kinds from their maker functions, registers them together with the
 * fulfilment windows, and finds a kind by its module code.
 */
#include "contracts/kinds.h"

#include "contracts/export/kind.h"
#include "contracts/fulfilment/fulfilmentviews.h"
#include "contracts/purchase/kind.h"
#include "lists/documentkind.h"

namespace kv::contracts {

// Declared here by hand, so each signature must match its definition or the link fails.
lists::DocumentKind exportContractKind();
lists::DocumentKind importContractKind();
lists::DocumentKind proformaKind();
lists::DocumentKind proformaPageKind();
lists::DocumentKind purchaseContractKind();
lists::DocumentKind salesContractKind();
lists::DocumentKind processingContractKind();
lists::DocumentKind factoryOrderKind();
lists::DocumentKind agreementKind();
lists::DocumentKind progressKind();

const lists::DocumentKind &contractKindOf(int moduleCode)
{
    // The purchase-side kinds are tried first; a code matching none of them goes to
    // contractSpecFor(), so a reference is returned in every case.
    for (const lists::DocumentKind *k : {&purchaseContractSpec(), &salesContractSpec(), &processingContractSpec()})
        if (k->moduleCode == moduleCode)
            return *k;
    return contractSpecFor(moduleCode);
}

void installContractKinds()
{
    // A new kind needs both a declaration above and an entry in this list.
    for (auto make : {exportContractKind, importContractKind, proformaKind, proformaPageKind, purchaseContractKind, salesContractKind,
                      processingContractKind, factoryOrderKind, agreementKind, progressKind})
        lists::registerKind(make());
    installFulfilmentViews();
}

} // namespace kv::contracts
