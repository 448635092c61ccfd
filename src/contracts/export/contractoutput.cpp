#include "contracts/export/contractoutput.h"

#include "contracts/contractkind.h"
#include "data/engine/dataset.h"
#include "forms/messages.h"

#include <QComboBox>
#include <QMap>

namespace kv::contracts {

namespace {

QString rightRefusal(ContractOutput command)
{
    switch (command) {
    case ContractOutput::Print: return QStringLiteral("您没有打印合同的权限。");
    case ContractOutput::TemplateDesign: return QStringLiteral("您没有修改模版的权限。");
    case ContractOutput::Word:
    case ContractOutput::Pdf: return QStringLiteral("您没有导出合同的权限。");
    case ContractOutput::Email: return QStringLiteral("您没有发电子邮件的权限。");
    case ContractOutput::Preview: return {};
    }
    return {};
}

bool needsApproval(ContractOutput command)
{
    return command == ContractOutput::Print || command == ContractOutput::Word || command == ContractOutput::Pdf
        || command == ContractOutput::Email;
}

// The formats the editor refuses for a kind (index of the format box): import contracts (6)
// and proforma invoices (11) have no third and fourth format.
bool formatRefused(int moduleCode, int formatIndex)
{
    struct Refused {
        int moduleCode;
        QList<int> formats;
    };
    static const Refused table[] = {{6, {2, 3}}, {11, {2, 3}}};
    for (const Refused &r : table)
        if (r.moduleCode == moduleCode)
            return r.formats.contains(formatIndex);
    return false;
}

} // namespace

const QStringList &contractFormats()
{
    static const QStringList formats{QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("格式三"),
                                     QStringLiteral("格式四"), QStringLiteral("自定义"), QStringLiteral("制作要求"),
                                     QStringLiteral("形式发票一"), QStringLiteral("形式发票二")};
    return formats;
}

QComboBox *makeFormatBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("ComboBox1"));
    box->addItems(contractFormats());
    box->setCurrentIndex(0);
    box->setAccessibleName(QStringLiteral("打印格式"));
    box->setToolTip(QStringLiteral("打印、预览、修改模版、WORD、PDF和邮件所用的格式"));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

std::optional<QString> contractOutputRefusal(const lists::DocumentKind &kind, ContractOutput command,
                                             const forms::GuardContext &context, const forms::RecordFacts &record,
                                             int formatIndex)
{
    const QString right = rightRefusal(command);
    if (!right.isEmpty() && !context.rights.exportRight)
        return right;
    if (needsApproval(command))
        if (auto r = forms::commandRefusal(context, record, contractOutputRule()))
            return r;
    if (formatRefused(kind.moduleCode, formatIndex))
        return lists::noSuchLayoutText();
    return std::nullopt;
}

lists::PrintRequest contractRequest(const lists::DocumentKind &kind, const Dataset &header, int formatIndex,
                                    const ItemRights &rights)
{
    return lists::PrintRequest::ofRecord(kind.moduleCode, header.str(QStringLiteral("cntr_id")), header, formatIndex + 1, rights);
}

bool runContractOutput(ContractOutput command, const ContractOutputContext &c)
{
    if (auto refused = contractOutputRefusal(*c.kind, command, c.guard, c.facts, c.formatIndex)) {
        showMessage(c.editor.parent, c.kind->title, *refused);
        return false;
    }
    using lists::PrintOutput;
    static const QMap<ContractOutput, PrintOutput> outputs{
        {ContractOutput::Print, PrintOutput::Hub},   {ContractOutput::Preview, PrintOutput::Preview},
        {ContractOutput::TemplateDesign, PrintOutput::Design}, {ContractOutput::Word, PrintOutput::Word},
        {ContractOutput::Pdf, PrintOutput::Pdf},     {ContractOutput::Email, PrintOutput::Mail}};
    printing::EditorOutput editor = c.editor;
    editor.title = c.kind->title;
    editor.entry = &c.kind->print;
    return printing::runEditorOutput(outputs.value(command), contractRequest(*c.kind, *c.header, c.formatIndex, c.guard.rights), editor);
}

} // namespace kv::contracts
