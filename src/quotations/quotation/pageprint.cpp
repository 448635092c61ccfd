/*
 * Connects the print, mail, Word and PDF commands of the quotation and inquiry list pages to the
 * printing code. The install function registers one set of commands per kind. Each handler gets
 * the page when the command runs and turns its current row into a PrintRequest, after testing the
 * export right and then the approval. A request without a key ends in a message, so whatever
 * reaches the hub, the mail dialog or the file export names a record.
 */
#include "quotations/quotation/pageprint.h"

#include "data/engine/dataset.h"
#include "forms/messages.h"
#include "lists/documenteditor.h"
#include "lists/listpage.h"
#include "lists/pagebase.h"
#include "printing/emailchoice.h"
#include "printing/pageoutput.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"
#include "quotations/quotation/kind.h"

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("打印");

// The checks of every output of the page's record; the request when it may go on.
std::optional<lists::PrintRequest> checkedRequest(ListPage *page, int code, lists::PrintOutput output, const QString &rightText)
{
    if (!page->rights().exportRight) {
        showMessage(page, kTitle, rightText);
        return std::nullopt;
    }
    // A page without a current row passes this check, because there is no status to judge; the
    // empty-key test below is what stops it.
    if (auto refused = pageApprovalRefusal(page, code)) {
        showMessage(page, kTitle, *refused);
        return std::nullopt;
    }
    lists::PrintRequest r = pageRequest(page, code, output);
    if (r.key.isEmpty()) {
        showMessage(page, kTitle, QStringLiteral("没有可打印的报价单"));
        return std::nullopt;
    }
    return r;
}

void printRecord(ListPage *page, int code)
{
    if (auto r = checkedRequest(page, code, lists::PrintOutput::Hub, QStringLiteral("您没有打印资料的权限.")))
        TfrmPrint::instance()->showFor(*r);
}

void mailRecord(ListPage *page, int code)
{
    auto r = checkedRequest(page, code, lists::PrintOutput::Mail, QStringLiteral("您没有发送邮件的权限."));
    if (!r)
        return;
    r->mainTemplate = true;
    report::PreparedReport pages;
    QString error;
    if (!printing::prepareRequest(*r, &pages, &error)) {
        showMessage(page, kTitle, error);
        return;
    }
    // With no hub, or with its customer dataset closed, the address is empty and the dialog still
    // opens.
    const QString address = printHub && printHub->adoReportCustomer->isOpen() ? printHub->adoReportCustomer->str(QStringLiteral("email"))
                                                                                : QString();
    // The prepared pages are moved into the dialog, so `pages` must not be used after this line.
    TfrmEmailChoice dialog(std::move(pages), address, kindFor(code).print.mailSubject, r->key.trimmed(), page->window());
    dialog.exec();
}

void exportRecord(ListPage *page, int code, printing::FileFormat format)
{
    const lists::PrintOutput output = format == printing::FileFormat::Word ? lists::PrintOutput::Word : lists::PrintOutput::Pdf;
    auto r = checkedRequest(page, code, output, QStringLiteral("您没有导出资料的权限."));
    if (!r)
        return;
    r->mainTemplate = true;
    printing::exportRequestToFile(page, kTitle, *r, format);
}

} // namespace

lists::PrintRequest pageRequest(ListPage *page, int code, lists::PrintOutput output)
{
    lists::PrintRequest r;
    r.moduleCode = code;
    r.output = output;
    r.fromList = true;
    r.layout = 0;
    r.takeRights(page->rights());
    if (Dataset *rows = printing::pageCurrentRow(page)) {
        // The key is trimmed, so a number of blanks alone counts as no record in checkedRequest.
        // Without a row, key, company and customer keep their defaults.
        r.key = rows->str(QStringLiteral("pricelist_id")).trimmed();
        r.companyId = rows->str(QStringLiteral("company_id"));
        r.custId = rows->str(QStringLiteral("cust_id"));
    }
    return r;
}

std::optional<QString> pageApprovalRefusal(ListPage *page, int code)
{
    Dataset *rows = printing::pageCurrentRow(page);
    if (!rows)
        return std::nullopt;
    const KindSpec &kind = kindFor(code);
    // The status must match exactly: with the switch on, an empty `zt` is refused; with it off,
    // any status passes.
    if (lists::DocumentEditor::settingOn(kind.approvalSwitch) && rows->str(QStringLiteral("zt")) != QStringLiteral("已审批"))
        return QStringLiteral("该报价未审批过，请先审批");
    return std::nullopt;
}

void installQuotationPagePrint()
{
    for (const KindSpec *kind : {&quotationKind(), &inquiryKind()}) {
        const int code = kind->moduleCode;
        const QString record = QStringLiteral("打印") + kind->title;
        // The handlers run long after this loop, so they capture the code and the text by value.
        registerPageCommand(QStringLiteral("打印"), code, [record, code](ListPage *page) {
            // Tested before the choice opens, so the right also covers the list option, which does
            // not go through checkedRequest here.
            if (!page->rights().exportRight) {
                showMessage(page, kTitle, QStringLiteral("您没有打印资料的权限."));
                return;
            }
            TfrmDocPrnChoice dialog({{record, [page, code] { printRecord(page, code); }}, printing::pageListOption(page)}, page->window());
            dialog.exec();
        });
        registerPageCommand(QStringLiteral("邮件"), code, [code](ListPage *page) { mailRecord(page, code); });
        registerPageCommand(QStringLiteral("WORD"), code, [code](ListPage *page) { exportRecord(page, code, printing::FileFormat::Word); });
        registerPageCommand(QStringLiteral("PDF"), code, [code](ListPage *page) { exportRecord(page, code, printing::FileFormat::Pdf); });
    }
}

} // namespace kv::quotations
