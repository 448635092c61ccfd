#pragma once
// The output commands of the quotation and inquiry pages (2 and 20) on the page's current
// record: "打印" opens TfrmDocPrnChoice ("打印报价单"/"打印询价单": the print hub in layout 0;
// "导出为EXCEL": the page's list), "邮件" the mail attachment choice, "WORD" and "PDF" a file
// the user names, opened when written. Each checks the export right, then the kind's approval
// ("该报价未审批过，请先审批" while the switch is on and the record is not approved). Mail,
// Word and PDF use the main template ("quotation") for both kinds.
#include "lists/printentry.h"

#include <optional>

namespace kv {
class ListPage;
}

namespace kv::quotations {

// The request of the page's current record (an empty key when the page has none).
lists::PrintRequest pageRequest(ListPage *page, int code, lists::PrintOutput output);
// Why the record may not be output: the kind's approval switch is on and the page's record
// is not approved.
std::optional<QString> pageApprovalRefusal(ListPage *page, int code);
// Registers the page commands of module codes 2 and 20.
void installQuotationPagePrint();

} // namespace kv::quotations
