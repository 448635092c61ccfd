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

// The items of the export contract editor's format box, index 0 to 7: "格式一", "格式二",
// "格式三", "格式四", "自定义", "制作要求", "形式发票一", "形式发票二".
const QStringList &contractFormats();
// The items of the purchase editor's format box, index 0 to 6: "格式一" … "自定义",
// "制作要求", "技术标准".
const QStringList &purchaseFormats();
// The format box for a tool bar: "格式一" chosen, named "打印格式" for screen readers.
QComboBox *makeFormatBox(QWidget *parent, const QStringList &formats = contractFormats());

// What the output of one kind offers: the format box's items, the formats it has no report
// for (refused by print, preview, Word, PDF and e-mail with `refusedText`, by the template
// designer with `designText`), and the text of the export right for Word and PDF. One row
// per kind (contractOutputKind); a kind without a row offers everything.
struct ContractOutputKind {
    int moduleCode = 0;
    const QStringList &(*formats)() = contractFormats;
    QList<int> refused;          // format indices without a report
    QString refusedText = lists::noSuchLayoutText();
    QList<int> designRefused;    // format indices the designer refuses (with designText)
    QString designText;          // empty: refusedText
    QString exportRightText = QStringLiteral("您没有导出合同的权限。");
};
const ContractOutputKind &contractOutputKind(int moduleCode);

// Why an output command may not run, in this order: the export right of the editor's snapshot
// ("您没有打印合同的权限。", "您没有修改模版的权限。", the kind's export text for Word and
// PDF, "您没有发电子邮件的权限。"; preview needs none), then for print, Word, PDF and e-mail the
// approval while the kind's own switch is on ("该合同未审批过，请先审批后再打印。"), then a
// format the kind has no report for (contractOutputKind: "没有该格式" for import contracts and
// proforma invoices on the third and fourth format, "没有该格式的报表" for sales and processing
// contracts, the designer's own texts).
std::optional<QString> contractOutputRefusal(const lists::DocumentKind &kind, ContractOutput command,
                                             const forms::GuardContext &context, const forms::RecordFacts &record,
                                             int formatIndex);
// The first gate alone: the export right with the command's text.
std::optional<QString> contractOutputRightRefusal(const lists::DocumentKind &kind, ContractOutput command,
                                                  const forms::GuardContext &context);

// The print request of the contract held.
lists::PrintRequest contractRequest(const lists::DocumentKind &kind, const Dataset &header, int formatIndex,
                                    const ItemRights &rights);

struct ContractOutputContext {
    const lists::DocumentKind *kind = nullptr;
    Dataset *header = nullptr;
    int formatIndex = 0;                    // the format box's index
    forms::GuardContext guard;              // rights snapshot and approval switch
    forms::RecordFacts facts;
    bool deleted = false;                   // the contract was deleted: print does nothing
    // Print only, after the right: true when the user chose to enter the missing default
    // delivery date first (the editor has put the focus on it; nothing prints).
    std::function<bool()> deliveryFirst;
    printing::EditorOutput editor;          // window, save, close, reopen, hide and show
};

// Runs one command. False when refused, cancelled or failed (the message was shown). Every
// command but print's hub and preview writes the editor first; print and preview write it
// themselves before they read, and a failed write outputs nothing.
bool runContractOutput(ContractOutput command, const ContractOutputContext &context);

} // namespace kv::contracts
