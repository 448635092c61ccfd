#pragma once
// Memos (82): rows of `task` of one day, entered without a number.

namespace kv::statistics {

void installMemoKind();

} // namespace kv::statistics
