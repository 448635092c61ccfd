#pragma once
// Calculated fields of the tax-declaration rows (dataset adodtstTaxSB over vw_taxsb).
namespace kv { class Dataset; }

namespace kv::rules {

// ghrmb, kgrmb, kgunit, taxamt, tax, addtaxamt, netpc.
void installTaxDeclarationRules(Dataset &ds);

} // namespace kv::rules
