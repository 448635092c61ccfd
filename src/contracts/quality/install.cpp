/*
 * Connects the quality windows to the list pages by handing each window's static open to the list
 * registry. Claims and inspection reports register a document kind covering New and Edit, while
 * pages 301 and 106 register an editor alone.
 */
#include "contracts/quality/install.h"

#include "contracts/quality/confirmations.h"
#include "data/engine/dataset.h"
#include "contracts/quality/inspectwindows.h"
#include "contracts/quality/reportwindow.h"
#include "lists/documentkind.h"
#include "lists/listpage.h"
#include "lists/pagemenu.h"

namespace kv::contracts {

namespace {

// Claims (304) and inspection reports (305): New makes the record in its window.
void registerReportKind(const ReportSpec &spec, const QString &page)
{
    lists::DocumentKind k;
    k.moduleCode = spec.moduleCode;
    k.rightsItem = page;
    k.title = spec.caption;
    // The lambdas keep a reference to spec, so it must outlive the registration; both specs passed
    // below are function statics. The result is true even when open refuses or the user cancels.
    k.newWithoutNumber = [&spec](const lists::RecordRequest &r) {
        TfrmClaim::open(spec, r);
        return true;
    };
    k.editor = [&spec](const lists::RecordRequest &r) { TfrmClaim::open(spec, r); };
    lists::registerKind(std::move(k));
}

} // namespace

void installQualityWindows()
{
    installConfirmations();
    registerReportKind(claimSpec(), QStringLiteral("索赔汇总"));
    registerReportKind(inspectionReportSpec(), QStringLiteral("验货汇总"));
    lists::registerEditor(301, TfrmInspect::open);
    lists::registerEditor(106, TfrmYanhuoEdit::open);
    lists::registerPageMenuItem(106, {.caption = QStringLiteral("编辑验货"), .run = [](lists::GenericListPage *p) { p->editRecord(); }});
}

} // namespace kv::contracts
