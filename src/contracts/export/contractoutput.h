#pragma once
// The export contract editor's output through the print hub: the format box ("格式一" …
// "形式发票二") and the commands print, preview, template design, Word, PDF and e-mail.
// Every command builds one print request of the hub (kind, number, company, partner, layout =
// the format's index + 1, the custom file, rights); design, Word, PDF and e-mail take the file
// that printing takes (the kind's template rows). The checks are a pure function; the commands
// take what they need of the editor as a context.
//
//   ContractOutputContext c{.parent = editor, .kind = &kind, .header = contract, …};
//   runContractOutput(ContractOutput::Pdf, c);
#include "forms/changeguard.h"
#include "lists/documentkind.h"
#include "lists/printentry.h"
#include "printing/reportoutput.h"

#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QWidget;

namespace kv {
class Dataset;
}

namespace kv::contracts {

enum class ContractOutput { Print, Preview, TemplateDesign, Word, Pdf, Email };

// The items of the format box, index 0 to 7: "格式一", "格式二", "格式三", "格式四", "自定义",
// "制作要求", "形式发票一", "形式发票二".
const QStringList &contractFormats();
// The format box for a tool bar: "格式一" chosen, named "打印格式" for screen readers.
QComboBox *makeFormatBox(QWidget *parent);

// Why an output command may not run, in this order: the export right of the editor's snapshot
// ("您没有打印合同的权限。", "您没有修改模版的权限。", "您没有导出合同的权限。",
// "您没有发电子邮件的权限。"; preview needs none), then for print, Word, PDF and e-mail the
// approval while the kind's own switch is on ("该合同未审批过，请先审批后再打印。"), then a
// format the editor does not offer for the kind ("没有该格式": import contracts and proforma
// invoices have no third and fourth format).
std::optional<QString> contractOutputRefusal(const lists::DocumentKind &kind, ContractOutput command,
                                             const forms::GuardContext &context, const forms::RecordFacts &record,
                                             int formatIndex);

// The print request of the contract held.
lists::PrintRequest contractRequest(const lists::DocumentKind &kind, const Dataset &header, int formatIndex,
                                    const ItemRights &rights);

struct ContractOutputContext {
    const lists::DocumentKind *kind = nullptr;
    Dataset *header = nullptr;
    int formatIndex = 0;                    // the format box's index
    forms::GuardContext guard;              // rights snapshot and approval switch
    forms::RecordFacts facts;
    printing::EditorOutput editor;          // window, save, close, reopen, hide and show
};

// Runs one command. False when refused, cancelled or failed (the message was shown).
bool runContractOutput(ContractOutput command, const ContractOutputContext &context);

} // namespace kv::contracts
