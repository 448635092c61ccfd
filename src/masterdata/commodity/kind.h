#pragma once
// The commodity (module code 1): a catalogue record, created through the number dialog and
// edited in TfrmCommodityEdit.

namespace kv::commodity {

// Registers the commodity kind (numbering, defaults, field rules, editor).
void installCommodityKind();

} // namespace kv::commodity
