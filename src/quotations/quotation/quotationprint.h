#pragma once
// The quotation editor's output commands through the print hub: print (the hub, after the
// record is saved and the editor closed), preview (restricted), template design (the template
// editor on this quotation's data), Word, PDF and e-mail. The checks are a pure function
// (outputRefusal); the commands take what they need of the editor as a context, so that they
// hold no window state of their own.
#include "forms/changeguard.h"
#include "lists/printentry.h"
#include "quotations/quotation/kind.h"

#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace kv {
class Dataset;
}

namespace kv::quotations {

// Why an output command may not run: the export right first ("您没有打印的权限。",
// "您没有导出数据的权限。", "您没有发电子邮件的权限。"; preview and template design need
// none), then the kind's approval rule of the command, then an empty category ("请输入报价类型").
std::optional<QString> outputRefusal(const KindSpec &kind, Command command, const forms::GuardContext &context,
                                     const forms::RecordFacts &record, const QString &category);

// The print request of the open quotation.
lists::PrintRequest quotationRequest(const KindSpec &kind, const Dataset &header, int layout, const ItemRights &rights);

struct OutputContext {
    QWidget *parent = nullptr;
    const KindSpec *kind = nullptr;
    Dataset *header = nullptr;
    int layout = 0;                           // the layout box's index
    forms::GuardContext guard;                // rights snapshot and approval switch
    forms::RecordFacts facts;
    std::function<bool()> save;               // the record written in one transaction (message shown on failure)
    std::function<void()> closeForPrint;      // closes the editor without asking
    std::function<void()> reopen;             // opens the editor again on this record
    std::function<void()> hide, show;         // template design hides the editor meanwhile
};

// Runs one of Print, Preview, TemplateDesign, Word, Pdf, Email. False when refused, cancelled
// or failed (the message was shown).
bool runOutputCommand(Command command, const OutputContext &context);

} // namespace kv::quotations
