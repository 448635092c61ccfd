#pragma once
// Agency agreements (8): rows of `agreement` with their "协议" text, edited in TfrmAgreement
// and printed through the hub's PrintAgreement.
#include "lists/documentkind.h"

namespace kv::contracts {

const lists::DocumentKind &agreementSpec();

} // namespace kv::contracts
