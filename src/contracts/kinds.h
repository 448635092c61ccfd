#pragma once
// The contract kinds: export (4), purchase (5), import (6), sales (7), processing (13)
// contracts, factory orders (10), proforma invoices (11) — rows of `contract` told apart by
// `cntr_type` — agreements (8) and the business-progress view (83). Each kind is declared in
// its own folder; this registers them all.

namespace kv::lists {
struct DocumentKind;
}

namespace kv::contracts {

void installContractKinds();
// The declaration of a contract kind edited by the export-side or the purchase-side editor
// (4, 6, 11; 5, 7, 13) by its module code; the export contract's for any other code.
const lists::DocumentKind &contractKindOf(int moduleCode);

} // namespace kv::contracts
