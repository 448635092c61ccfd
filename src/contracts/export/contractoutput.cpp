#include "contracts/export/contractoutput.h"

#include "contracts/contractkind.h"
#include "data/engine/dataset.h"
#include "forms/messages.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"

#include <QComboBox>

namespace kv::contracts {

namespace {

using printing::FileFormat;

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

bool fail(const ContractOutputContext &c, const QString &text)
{
    showMessage(c.parent, c.kind->title, text);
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
    lists::PrintRequest r;
    r.moduleCode = kind.moduleCode;
    r.key = header.str(QStringLiteral("cntr_id"));
    r.companyId = header.str(QStringLiteral("company_id"));
    r.custId = header.str(QStringLiteral("cust_id"));
    r.layout = formatIndex + 1;
    r.takeRights(rights);
    return r;
}

bool runContractOutput(ContractOutput command, const ContractOutputContext &c)
{
    if (auto refused = contractOutputRefusal(*c.kind, command, c.guard, c.facts, c.formatIndex))
        return fail(c, *refused);
    lists::PrintRequest r = contractRequest(*c.kind, *c.header, c.formatIndex, c.guard.rights);
    switch (command) {
    case ContractOutput::Print:
        if (!printing::pickCustomTemplate(c.parent, c.kind->print, r))
            return false;
        r.output = lists::PrintOutput::Hub;
        r.reopen = c.reopen;
        // The record is written first; a failed save keeps the editor open and prints nothing.
        if (!c.save())
            return false;
        c.closeForPrint();
        TfrmPrint::instance()->showFor(r);
        return true;
    case ContractOutput::Preview: {
        if (!c.save())
            return false;
        if (!printing::pickCustomTemplate(c.parent, c.kind->print, r))
            return false;
        r.output = lists::PrintOutput::Preview;
        QString error;
        if (!printing::showReport(r, report::ReportPreview::Mode::Restricted, c.parent, &error))
            return fail(c, error);
        return true;
    }
    case ContractOutput::TemplateDesign: {
        if (!printing::pickCustomTemplate(c.parent, c.kind->print, r))
            return false;
        r.output = lists::PrintOutput::Design;
        lists::TemplateChoice choice;
        QString error;
        if (!printHub || !printHub->fillReport(r, &choice, &error))
            return fail(c, error);
        if (c.hide)
            c.hide();
        auto *editor = printing::designTemplate(r, choice.file, nullptr, &error);
        if (!editor) {
            if (c.show)
                c.show();
            return fail(c, error);
        }
        // The editor shows again when the designer closes.
        if (c.show)
            QObject::connect(editor, &QObject::destroyed, editor, [show = c.show] { show(); });
        return true;
    }
    case ContractOutput::Word:
    case ContractOutput::Pdf: {
        const FileFormat format = command == ContractOutput::Word ? FileFormat::Word : FileFormat::Pdf;
        if (!printing::pickCustomTemplate(c.parent, c.kind->print, r))
            return false;
        r.output = command == ContractOutput::Word ? lists::PrintOutput::Word : lists::PrintOutput::Pdf;
        return printing::exportRequestToFile(c.parent, c.kind->title, r, format, c.save);
    }
    case ContractOutput::Email:
        if (!printing::pickCustomTemplate(c.parent, c.kind->print, r))
            return false;
        r.output = lists::PrintOutput::Mail;
        if (!c.save())
            return false;
        return TfrmEmailChoice::mailRequest(c.parent, c.kind->title, r);
    }
    return false;
}

} // namespace kv::contracts
