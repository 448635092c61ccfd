/*
 * Decides whether an output command may run on a contract and then passes one print request to the
 * shared printing code. `runContractOutput` is the way in: it applies the gates, saves before a
 * template is designed, and builds the request last, so that the request reads the header after
 * that save. The kind's `moduleCode` selects a table row with its format names, refused formats
 * and texts. Format indices count from 0 in the box, the table and the checks, and from 1 only in
 * the request.
 */
#include "contracts/export/contractoutput.h"

#include "contracts/contractkind.h"
#include "data/engine/dataset.h"
#include "forms/messages.h"

#include <QComboBox>
#include <QMap>

namespace kv::contracts {

namespace {

// Returns the text to show when the export right is missing. An empty text means that the command
// needs no right, so a kind's `exportRightText` must not be empty, or Word and PDF would run
// without the check.
QString rightRefusal(const ContractOutputKind &kind, ContractOutput command)
{
    switch (command) {
    case ContractOutput::Print: return QStringLiteral("您没有打印合同的权限。");
    case ContractOutput::TemplateDesign: return QStringLiteral("您没有修改模版的权限。");
    case ContractOutput::Word:
    case ContractOutput::Pdf: return kind.exportRightText;
    case ContractOutput::Email: return QStringLiteral("您没有发电子邮件的权限。");
    case ContractOutput::Preview: return {};
    }
    return {};
}

// Preview and template design are left out, so they work on a contract that is not yet approved. A
// new command needs no approval until it is added here.
bool needsApproval(ContractOutput command)
{
    return command == ContractOutput::Print || command == ContractOutput::Word || command == ContractOutput::Pdf
        || command == ContractOutput::Email;
}

// The formats of the purchase editor's kinds that have no report: sales contracts none of
// format three and four, processing contracts none of two to four (nor a technical standard
// to design).
const ContractOutputKind kOutputKinds[] = {
    {.moduleCode = 6, .refused = {2, 3}},
    {.moduleCode = 11, .refused = {2, 3}},
    {.moduleCode = 5, .formats = purchaseFormats, .exportRightText = QStringLiteral("您没有导出资料的权限。")},
    {.moduleCode = 7, .formats = purchaseFormats, .refused = {2, 3}, .refusedText = QStringLiteral("没有该格式的报表"),
     .designRefused = {2, 3}, .designText = QStringLiteral("销售合同没有格式三和格式四"),
     .exportRightText = QStringLiteral("您没有导出资料的权限。")},
    {.moduleCode = 13, .formats = purchaseFormats, .refused = {1, 2, 3}, .refusedText = QStringLiteral("没有该格式的报表"),
     .designRefused = {1, 2, 3, 6}, .designText = QStringLiteral("加工合同没有格式二，格式三和格式四"),
     .exportRightText = QStringLiteral("您没有导出资料的权限。")},
};

// Example with kind 13 and index 6: printing passes, because `refused` holds 1 to 3, while the
// designer is refused with `designText`. Kind 6 has no `designText`, so index 2 is refused for the
// designer too, with the ordinary `refusedText`.
std::optional<QString> formatRefusal(const ContractOutputKind &kind, ContractOutput command, int formatIndex)
{
    // The designer has its own list where the kind gives it a text of its own.
    const bool designer = command == ContractOutput::TemplateDesign && !kind.designText.isEmpty();
    if (!(designer ? kind.designRefused : kind.refused).contains(formatIndex))
        return std::nullopt;
    return designer ? kind.designText : kind.refusedText;
}

} // namespace

const ContractOutputKind &contractOutputKind(int moduleCode)
{
    for (const ContractOutputKind &k : kOutputKinds)
        if (k.moduleCode == moduleCode)
            return k;
    // Static because a reference to it is returned. Its refusal lists are empty, so every format
    // index passes.
    static const ContractOutputKind any;
    return any;
}

const QStringList &contractFormats()
{
    static const QStringList formats{QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("格式三"),
                                     QStringLiteral("格式四"), QStringLiteral("自定义"), QStringLiteral("制作要求"),
                                     QStringLiteral("形式发票一"), QStringLiteral("形式发票二")};
    return formats;
}

// Index 6 is "技术标准" here but "形式发票一" in `contractFormats()`, so an index has a meaning only
// together with the list of its kind. The refusal lists in the table follow these positions and
// must change with them.
const QStringList &purchaseFormats()
{
    static const QStringList formats{QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("格式三"),
                                     QStringLiteral("格式四"), QStringLiteral("自定义"), QStringLiteral("制作要求"),
                                     QStringLiteral("技术标准")};
    return formats;
}

QComboBox *makeFormatBox(QWidget *parent, const QStringList &formats)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("ComboBox1"));
    box->addItems(formats);
    box->setCurrentIndex(0);
    box->setAccessibleName(QStringLiteral("打印格式"));
    box->setToolTip(QStringLiteral("打印、预览、修改模版、WORD、PDF和邮件所用的格式"));
    // As wide as its longest format by the default policy, measured as it first shows: the
    // formats never change once made, and setting AdjustToContents would make the box's popup
    // at once, with every window.
    return box;
}

std::optional<QString> contractOutputRefusal(const lists::DocumentKind &kind, ContractOutput command,
                                             const forms::GuardContext &context, const forms::RecordFacts &record,
                                             int formatIndex)
{
    if (auto r = contractOutputRightRefusal(kind, command, context))
        return r;
    if (needsApproval(command))
        if (auto r = forms::commandRefusal(context, record, contractOutputRule()))
            return r;
    return formatRefusal(contractOutputKind(kind.moduleCode), command, formatIndex);
}

std::optional<QString> contractOutputRightRefusal(const lists::DocumentKind &kind, ContractOutput command,
                                                  const forms::GuardContext &context)
{
    const QString right = rightRefusal(contractOutputKind(kind.moduleCode), command);
    if (!right.isEmpty() && !context.rights.exportRight)
        return right;
    return std::nullopt;
}

lists::PrintRequest contractRequest(const lists::DocumentKind &kind, const Dataset &header, int formatIndex,
                                    const ItemRights &rights)
{
    // The first format, index 0, becomes layout 1.
    return lists::PrintRequest::ofRecord(kind.moduleCode, header.str(QStringLiteral("cntr_id")), header, formatIndex + 1, rights);
}

bool runContractOutput(ContractOutput command, const ContractOutputContext &c)
{
    auto refuse = [&c](const QString &text) {
        showMessage(c.editor.parent, c.kind->title, text);
        return false;
    };
    // Print asks for its right ahead of the other gates, so that a person who may not print is not
    // first asked about the delivery date. The full check below tests the right again and adds
    // approval and format.
    if (command == ContractOutput::Print) {
        if (auto refused = contractOutputRightRefusal(*c.kind, command, c.guard))
            return refuse(*refused);
        if (c.deleted)
            return false;
        // True means the user went to enter the date, so the command ends without a message.
        if (c.deliveryFirst && c.deliveryFirst())
            return false;
    }
    if (auto refused = contractOutputRefusal(*c.kind, command, c.guard, c.facts, c.formatIndex))
        return refuse(*refused);
    // The template is laid out on the record as the window shows it.
    if (command == ContractOutput::TemplateDesign && c.editor.save && !c.editor.save())
        return false;
    using lists::PrintOutput;
    // A command missing from this map would silently get the first `PrintOutput` value, since
    // `value()` falls back to a default, so a new command needs an entry.
    static const QMap<ContractOutput, PrintOutput> outputs{
        {ContractOutput::Print, PrintOutput::Hub},   {ContractOutput::Preview, PrintOutput::Preview},
        {ContractOutput::TemplateDesign, PrintOutput::Design}, {ContractOutput::Word, PrintOutput::Word},
        {ContractOutput::Pdf, PrintOutput::Pdf},     {ContractOutput::Email, PrintOutput::Mail}};
    // The context is const, so its editor part is copied before title and entry are set; whatever
    // the caller put there is replaced. `entry` points into `*c.kind`, which must stay alive while
    // the output runs.
    printing::EditorOutput editor = c.editor;
    editor.title = c.kind->title;
    editor.entry = &c.kind->print;
    return printing::runEditorOutput(outputs.value(command), contractRequest(*c.kind, *c.header, c.formatIndex, c.guard.rights), editor);
}

} // namespace kv::contracts
