// Cost sheets of shipments (15): rows of `cost`.
#include "shipping/cost/kind.h"

#include "data/documentdata.h"
#include "data/rules/costsheetrules.h"
#include "shipping/cost/costlogic.h"
#include "shipping/cost/costsheet.h"
#include "shipping/document/documentview.h"

namespace kv::shipping {

namespace {

lists::DocumentKind makeCostKind()
{
    lists::DocumentKind k;
    k.moduleCode = 15;
    k.rightsItem = k.title = QStringLiteral("成本测算");
    k.record.label = QStringLiteral("请输入测算单编号:");
    k.record.table = QStringLiteral("cost");
    k.record.keyColumn = QStringLiteral("bianhao");
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("wdate", d.today());
        d.text("ckfs", "自营出口");
    };
    k.record.installRules = [](Dataset &header, Dataset &, const rules::RuleContext &ctx) {
        rules::installCostSheetRules(header, ctx);
    };
    // The cost sheets show prices: without the price right they are not opened.
    k.editRefusal = [](const ItemRights &rights) -> std::optional<QString> {
        if (!rights.price)
            return lists::noViewRightText();
        return std::nullopt;
    };
    // Edit and New open the one sheet window, which reads its row by the bound number after
    // an open sheet has been written.
    k.editorLoads = true;
    k.editor = [](const lists::RecordRequest &r) { TfrmCost::open(r); };
    k.readOnlyCaption = QStringLiteral("成本测算(只读)");
    k.editableCaption = QStringLiteral("成本测算");
    // Outputs check the export right themselves; deleting and clearing the principal change
    // the sheet (the modify right and scope).
    const forms::CommandRule free{forms::ApprovalCheck::None, {}, forms::RightsCheck::None};
    const forms::CommandRule change{forms::ApprovalCheck::None, {}, forms::RightsCheck::Scope};
    for (CostCommand c : {CostCommand::Print, CostCommand::Word, CostCommand::Exit})
        k.commandRules.insert(int(c), free);
    for (CostCommand c : {CostCommand::Delete, CostCommand::ClearPrincipal})
        k.commandRules.insert(int(c), change);
    // "履约" opens the read-only view of the shipping document of the sheet's invoice, which
    // reads its rows itself (the editor's rows stay as they are).
    k.execution = [](const lists::RecordRequest &r) {
        const QString invoice = r.list && r.list->isOpen() && !r.list->isEmpty() ? r.list->str(QStringLiteral("invoice_id")) : QString();
        TfrmDocument::open(invoice, r.parent);
    };
    // Printed by number, from the window or a list: the own-export and the agency layout.
    k.print.caption = QStringLiteral("打印成本测算:");
    k.print.data = lists::PrintData::Own;
    k.print.templates = {lists::TemplateRow{.layout = OwnExportLayout, .file = QStringLiteral("cost.xml")},
                         lists::TemplateRow{.layout = AgencyLayout, .file = QStringLiteral("cost_daili.xml")}};
    k.print.fill = [](const lists::PrintRequest &r, lists::ReportLinks *links, QString *error) {
        if (!dtmdlDocument) {
            if (error)
                *error = QStringLiteral("数据库没有连接。");
            return false;
        }
        return fillCostSheetReport(dtmdlDocument->ADOConnection1, r, links, error);
    };
    return k;
}

} // namespace

const lists::DocumentKind &costKind()
{
    static const lists::DocumentKind k = makeCostKind();
    return k;
}

lists::DocumentKind costSheetKind() { return costKind(); }

} // namespace kv::shipping
