#pragma once
// Fax letters (80): rows of `fax`, numbered by their rule.

namespace kv::printing {

void installFaxKind();

} // namespace kv::printing
