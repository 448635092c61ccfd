#pragma once
// Quality control after the contracts are placed: the confirmations of purchase-contract
// lines (105), claims (304), inspection reports (305), the inspection of delivery batches
// (301) and of shipped lines (106, "编辑验货").

namespace kv::contracts {

void installQualityWindows();

} // namespace kv::contracts
