#include "shipping/document/documentprint.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/changeguard.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/documenteditor.h"
#include "lists/listpage.h"
#include "lists/pagebase.h"
#include "printing/docprnchoice.h"
#include "printing/pageoutput.h"
#include "printing/printchoice.h"
#include "shipping/document/kind.h"
#include "shipping/document/documentlogic.h"

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("打印");

void showChooser(ListPage *page, lists::PrintOutput output)
{
    const lists::PrintRequest r = pagePrintRequest(page, output);
    if (r.key.isEmpty()) {
        showMessage(page, kTitle, QStringLiteral("没有可打印的单证"));
        return;
    }
    TfrmPrintChoice::instance()->showFor(r);
}

} // namespace

lists::PrintRequest pagePrintRequest(ListPage *page, lists::PrintOutput output)
{
    lists::PrintRequest r;
    r.moduleCode = shippingPageCode();
    r.output = output;
    r.fromList = true;
    r.takeRights(page->rights());
    Dataset *rows = printing::pageCurrentRow(page);
    if (!rows)
        return r;
    r.key = rows->str(QStringLiteral("invoice_id")).trimmed();
    r.companyId = rows->str(QStringLiteral("company_id"));
    r.custId = rows->str(QStringLiteral("cust_id"));
    // The person may change the document: modify right, scope, not reviewed while reviews are on.
    const bool review = lists::DocumentEditor::settingOn(QStringLiteral("dzsp"));
    r.mayChange = !documentState(forms::GuardContext::current(page->rights(), review), forms::RecordFacts::of(*rows), review, r.key)
                       .readOnly;
    return r;
}

void installDocumentPrint()
{
    for (int code : {18, 19}) {
        registerPageCommand(QStringLiteral("打印"), code, [](ListPage *page) {
            if (!page->rights().exportRight) {
                showMessage(page, kTitle, QStringLiteral("您没有打印资料的权限."));
                return;
            }
            TfrmDocPrnChoice dialog({{QStringLiteral("打印单证"), [page] { showChooser(page, lists::PrintOutput::Hub); }},
                                     printing::pageListOption(page)},
                                    page->window());
            dialog.exec();
        });
        for (const auto &[command, output] : {std::pair{"WORD", lists::PrintOutput::Word}, std::pair{"PDF", lists::PrintOutput::Pdf}})
            registerPageCommand(QString::fromLatin1(command), code, [output](ListPage *page) {
                if (!page->rights().exportRight) {
                    showMessage(page, kTitle, QStringLiteral("您没有导出资料的权限."));
                    return;
                }
                showChooser(page, output);
            });
    }
}

} // namespace kv::shipping
