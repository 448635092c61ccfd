#pragma once
// The follow-up windows and their page commands: the memo window and the memo page's menu
// (82), the follow-up note of a quotation ("跟进中说明" on the quotation page 2 and the quoted
// goods 102) and the follow-up record of an export contract (Edit on page 11).

namespace kv::statistics {

void installFollowUpWindows();

} // namespace kv::statistics
