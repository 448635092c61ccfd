#pragma once
// The contract kinds: export (4), purchase (5), import (6), sales (7), processing (13)
// contracts, factory orders (10), proforma invoices (11) — rows of `contract` told apart by
// `cntr_type` — agreements (8) and the business-progress view (83). Each kind is declared in
// its own folder; this registers them all.

namespace kv::contracts {

void installContractKinds();

} // namespace kv::contracts
