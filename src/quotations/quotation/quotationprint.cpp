#include "quotations/quotation/quotationprint.h"

#include "data/engine/dataset.h"
#include "forms/messages.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"
#include "quotations/quotation/quotationlogic.h"

#include <QFileInfo>

namespace kv::quotations {

namespace {

using printing::FileFormat;

QString rightRefusal(Command command)
{
    switch (command) {
    case Command::Print: return QStringLiteral("您没有打印的权限。");
    case Command::Word:
    case Command::Pdf: return QStringLiteral("您没有导出数据的权限。");
    case Command::Email: return QStringLiteral("您没有发电子邮件的权限。");
    default: return {};
    }
}

bool pickCustom(const OutputContext &c, lists::PrintRequest &r)
{
    return printing::pickCustomTemplate(c.parent, c.kind->print, r);
}

bool fail(const OutputContext &c, const QString &text)
{
    showMessage(c.parent, c.kind->title, text);
    return false;
}

bool exportFile(const OutputContext &c, const lists::PrintRequest &r, FileFormat format)
{
    return printing::exportRequestToFile(c.parent, c.kind->title, r, format, c.save);
}

} // namespace

std::optional<QString> outputRefusal(const KindSpec &kind, Command command, const forms::GuardContext &context,
                                     const forms::RecordFacts &record, const QString &category)
{
    const QString right = rightRefusal(command);
    if (!right.isEmpty() && !context.rights.exportRight)
        return right;
    if (!right.isEmpty())
        if (auto r = commandRefusal(kind, command, context, record))
            return r;
    if (category.trimmed().isEmpty())
        return QStringLiteral("请输入报价类型");
    return std::nullopt;
}

lists::PrintRequest quotationRequest(const KindSpec &kind, const Dataset &header, int layout, const ItemRights &rights)
{
    lists::PrintRequest r;
    r.moduleCode = kind.moduleCode;
    r.key = header.str(QStringLiteral("pricelist_id"));
    r.companyId = header.str(QStringLiteral("company_id"));
    r.custId = header.str(QStringLiteral("cust_id"));
    r.layout = layout;
    r.takeRights(rights);
    return r;
}

bool runOutputCommand(Command command, const OutputContext &c)
{
    const QString category = c.header->str(QStringLiteral("category"));
    if (auto refused = outputRefusal(*c.kind, command, c.guard, c.facts, category))
        return fail(c, *refused);
    lists::PrintRequest r = quotationRequest(*c.kind, *c.header, c.layout, c.guard.rights);
    switch (command) {
    case Command::Print: {
        if (!pickCustom(c, r))
            return false;
        r.output = lists::PrintOutput::Hub;
        r.reopen = c.reopen;
        // The record is written first; a failed save keeps the editor open and prints nothing.
        if (!c.save())
            return false;
        c.closeForPrint();
        TfrmPrint::instance()->showFor(r);
        return true;
    }
    case Command::Preview: {
        if (!c.save())
            return false;
        if (!pickCustom(c, r))
            return false;
        r.output = lists::PrintOutput::Preview;
        QString error;
        if (!printing::showReport(r, report::ReportPreview::Mode::Restricted, c.parent, &error))
            return fail(c, error);
        return true;
    }
    case Command::TemplateDesign: {
        if (!pickCustom(c, r))
            return false;
        r.output = lists::PrintOutput::Design;
        lists::TemplateChoice choice;
        QString error;
        if (!printHub || !printHub->fillReport(r, &choice, &error))
            return fail(c, error);
        if (c.hide)
            c.hide();
        auto *editor = printing::designTemplate(r, choice.file, nullptr, &error);
        if (c.show)
            c.show();
        if (!editor)
            return fail(c, error);
        return true;
    }
    case Command::Word:
        r.output = lists::PrintOutput::Word;
        return exportFile(c, r, FileFormat::Word);
    case Command::Pdf:
        r.output = lists::PrintOutput::Pdf;
        return exportFile(c, r, FileFormat::Pdf);
    case Command::Email: {
        r.output = lists::PrintOutput::Mail;
        if (!c.save())
            return false;
        return TfrmEmailChoice::mailRequest(c.parent, c.kind->title, r);
    }
    default:
        return false;
    }
}

} // namespace kv::quotations
