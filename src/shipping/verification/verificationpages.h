#pragma once
// The verification-form pages (55, 21 to 28) with their New and Edit windows.
namespace kv::shipping {

void installVerificationPages();

} // namespace kv::shipping
