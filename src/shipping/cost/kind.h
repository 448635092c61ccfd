#pragma once
// The cost sheet of a shipment (kind 15).
#include "lists/documentkind.h"

namespace kv::shipping {

const lists::DocumentKind &costKind();

} // namespace kv::shipping
