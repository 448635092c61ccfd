#include "shipping/document/documentprint.h"

#include "data/engine/dataset.h"
#include "forms/changeguard.h"
#include "lists/documenteditor.h"
#include "printing/pagecommands.h"
#include "shipping/document/documentlogic.h"
#include "shipping/document/kind.h"

namespace kv::shipping {

void completePageRequest(lists::PrintRequest &r, const Dataset &row, const ItemRights &rights)
{
    r.moduleCode = shippingPageCode();
    // The person may change the document: modify right, scope, not reviewed while reviews are on.
    const bool review = lists::DocumentEditor::settingOn(QStringLiteral("dzsp"));
    r.mayChange = !documentState(forms::GuardContext::current(rights, review), forms::RecordFacts::of(row), review, r.key).readOnly;
}

void installDocumentPrint()
{
    for (int code : {18, 19})
        printing::setPageRequestHook(code, completePageRequest);
}

} // namespace kv::shipping
