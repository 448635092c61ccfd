#pragma once
// Samples sent (40): rows of `sample` with their lines in `sampledetails`, each line's
// sample-making sheet in `dayang` and the follow-up rows in `priceatch` (category "样品").
#include "lists/documentkind.h"

namespace kv::quotations {

// The kind, complete with its command rules, print entry and editor.
const lists::DocumentKind &sampleSpec();
void installSampleKind();

} // namespace kv::quotations
