#pragma once
// Samples sent (40): rows of `sample` with their lines in `sampledetails`.

namespace kv::quotations {

void installSampleKind();

} // namespace kv::quotations
