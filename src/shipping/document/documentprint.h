#pragma once
// What the output commands of the shipping-document pages ("已托运单证", "已结汇单证") add to
// the page's request (printing/pagecommands.h): the document kind's code, and whether the
// person may change the document (the chooser writes changed print choices only then). The
// chooser and TfrmDocEmail read the document by its key; the page's list stays as it is.
#include "lists/printentry.h"

namespace kv {
class Dataset;
}

namespace kv::shipping {

// The page's request completed from the document's row.
void completePageRequest(lists::PrintRequest &request, const Dataset &row, const ItemRights &rights);
// Registers completePageRequest for module codes 18 and 19.
void installDocumentPrint();

} // namespace kv::shipping
