#pragma once
// The partner kinds: customers (3, 31–34), suppliers (35–37) and service providers (30, 38,
// 39, 41), all rows of `customer`, created through the number dialog and edited in their
// editors.

namespace kv::partners {

// Registers every partner kind (numbering, defaults, field rules, editor, pictures).
void installPartnerKinds();

} // namespace kv::partners
