#pragma once
// The goods lists and summary pages of the page area: sampled goods (101), quoted goods (102),
// shipped goods (103), export-contract goods (104), purchase-contract goods (105), the
// shipment summary (300), delivery management (301) and the order summary (600). Each lists
// document lines through one select for both databases; the thumbnails are read for the rows
// on screen only (ThumbnailDelegate), never joined into the page's query. The export-contract
// goods and the order summary come in two forms chosen by the setting showgh: per purchase-
// contract line, or per export line with everything shipped against it.
#include "lists/pagedescriptor.h"

namespace kv::lists {

QList<PageDescriptor> goodsPages();

// The order summary's line query (its filter where "{where}" stands): per purchase-contract
// line bought for an export line (`perPurchase`, showgh) or per export line.
QString orderSummaryQuery(bool perPurchase);

} // namespace kv::lists
