#pragma once
// What the two letter kinds (fax 80, agreement 8) declare alike: the editor's command rules
// (the access test of the modify right and scope for changes; output, "另存为" and the edit
// menu free) and the wording of the change guard.
#include "lists/documentkind.h"

namespace kv::printing {

void declareLetterRules(lists::DocumentKind &k);

} // namespace kv::printing
