#pragma once
// The output commands of the shipping-document pages ("已托运单证", "已结汇单证"): "打印"
// opens TfrmDocPrnChoice with "打印单证" (the template chooser on the page's current
// document) and "导出为EXCEL" (the page's list); "WORD" and "PDF" open the chooser with their
// format chosen. The chooser reads the document by its key; the page's list stays as it is.
#include "lists/printentry.h"

namespace kv {
class ListPage;
}

namespace kv::shipping {

// The request of the page's current document, or an empty key when the page has none.
lists::PrintRequest pagePrintRequest(ListPage *page, lists::PrintOutput output);
// Registers the page commands for module codes 18 and 19.
void installDocumentPrint();

} // namespace kv::shipping
