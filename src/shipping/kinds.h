#pragma once
// The kinds of the shipping and finance side: shipping documents (18, 19), receipts and
// payments (14), cost sheets (15), warehouse slips (16) and payment applications (81). Each
// kind is declared in its own folder; this registers them all.

namespace kv::shipping {

void installShippingKinds();

} // namespace kv::shipping
