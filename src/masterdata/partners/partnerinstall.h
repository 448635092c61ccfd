#pragma once

namespace kv::partners {

// Registers the partner editors for the partner pages' Edit and New: customers (module codes
// 3, 31 to 34), suppliers (35 to 37) and service providers (30, 38, 39, 41).
void installPartnerEditors();

} // namespace kv::partners
