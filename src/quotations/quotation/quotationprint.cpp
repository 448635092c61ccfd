/*
 * Decides whether an output command of the quotation editor may run and hands the header's record
 * to the shared print routines. runOutputCommand first asks outputRefusal, shows a refusal in a
 * message, and otherwise maps the command to a print output and passes on the editor's callbacks.
 */
#include "quotations/quotation/quotationprint.h"

#include "data/engine/dataset.h"
#include "forms/messages.h"
#include "printing/reportoutput.h"
#include "quotations/quotation/quotationlogic.h"

namespace kv::quotations {

namespace {

// An empty text marks a command that needs no export right; outputRefusal uses it for that test
// too.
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

bool fail(const OutputContext &c, const QString &text)
{
    showMessage(c.parent, c.kind->title, text);
    return false;
}

} // namespace

// Checks the export right, then the kind's command rule, then the category, and returns the first
// refusal. Preview and TemplateDesign have no right text, so only the category can stop them.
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
    return lists::PrintRequest::ofRecord(kind.moduleCode, header.str(QStringLiteral("pricelist_id")), header, layout, rights);
}

bool runOutputCommand(Command command, const OutputContext &c)
{
    const QString category = c.header->str(QStringLiteral("category"));
    // The header and kind are dereferenced without a test, so the context must carry both.
    if (auto refused = outputRefusal(*c.kind, command, c.guard, c.facts, category))
        return fail(c, *refused);
    using lists::PrintOutput;
    PrintOutput output;
    switch (command) {
    case Command::Print: output = PrintOutput::Hub; break;
    case Command::Preview: output = PrintOutput::Preview; break;
    case Command::TemplateDesign: output = PrintOutput::Design; break;
    case Command::Word: output = PrintOutput::Word; break;
    case Command::Pdf: output = PrintOutput::Pdf; break;
    case Command::Email: output = PrintOutput::Mail; break;
    default: return false;
    }
    // The entry is a pointer into the kind, which must therefore outlive the call.
    printing::EditorOutput editor{.parent = c.parent, .title = c.kind->title, .entry = &c.kind->print, .save = c.save,
                                  .closeForPrint = c.closeForPrint, .reopen = c.reopen, .hide = c.hide, .show = c.show};
    return printing::runEditorOutput(output, quotationRequest(*c.kind, *c.header, c.layout, c.guard.rights), editor);
}

} // namespace kv::quotations
