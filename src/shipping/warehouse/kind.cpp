// Warehouse slips (16): rows of `warehouse` with their lines in `whdetails`.
#include "shipping/warehouse/kind.h"

#include "data/databusiness.h"
#include "shipping/warehouse/warehouseedit.h"
#include "shipping/warehouse/warehouseprint.h"

namespace kv::shipping {

namespace {

using C = WarehouseCommand;

// Fills in one description that both the general document code and TfrmWarehouse read: the editor
// takes its loads, captions, command rules and print entry from here, so a change affects both.
lists::DocumentKind makeWarehouseSlipKind()
{
    lists::DocumentKind k;
    k.moduleCode = 16;
    k.rightsItem = k.title = QStringLiteral("进出仓单");
    k.record.label = QStringLiteral("请输入仓单编号:");
    k.lineKind = rules::LineKind::Warehouse;
    k.record.table = QStringLiteral("warehouse");
    k.record.keyColumn = QStringLiteral("bianhao");
    // A new slip starts with the current company and today's date.
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("company_id", d.companyId());
        d.put("wdate", d.today());
    };
    k.record.copy = {.table = QStringLiteral("warehouse"), .keyColumn = QStringLiteral("bianhao"), .today = {QStringLiteral("wdate")},
                     .lines = copying::CopyLines{.table = QStringLiteral("whdetails")},
                     .sourceCaption = QStringLiteral("原仓单号"), .targetCaption = QStringLiteral("新仓单号"),
                     .takenText = QStringLiteral("仓单号重复，请更换。")};

    // The editor reads the slip by its number and its lines after it.
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlDocument.adodtstWarehouseEdit"), QStringLiteral("warehouse"), QStringLiteral("bianhao"), key),
            lists::reopenLoad(QStringLiteral("TdtmdlDocument.adodtstWhdetailsEdit"))};
    };
    k.editorLoads = true;
    k.editor = [](const lists::RecordRequest &r) { TfrmWarehouse::open(r); };
    k.readOnlyCaption = QStringLiteral("进出仓单(只读)");
    k.editableCaption = QStringLiteral("进出仓单");

    // No approval: the modify right and scope decide every change (the access test).
    k.texts.noRight = QStringLiteral("您没有修改数据的权限。");
    k.texts.otherDepart = QStringLiteral("您没有修改本单数据的权限。");
    k.texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
    // The first rule tests the modify right and its scope, the second tests nothing. Print and
    // Design use the second because TfrmWarehouse checks the export right itself before either
    // runs.
    const forms::CommandRule access{forms::ApprovalCheck::None, {}, forms::RightsCheck::Scope};
    const forms::CommandRule free{forms::ApprovalCheck::None, {}, forms::RightsCheck::None};
    // The rules are keyed by the enum's integer value, the same id the editor gives its commands.
    // The two loops together cover the whole enum; a new command needs a place in one of them.
    for (C c : {C::Delete, C::AddLine, C::DeleteLine, C::Save, C::PickContract, C::PickInvoice})
        k.commandRules.insert(int(c), access);
    for (C c : {C::Copy, C::Print, C::Design, C::Close})
        k.commandRules.insert(int(c), free);

    // PrintWareHouse: the layout says the file (warehousePrintLayout).
    k.print.caption = QStringLiteral("打印进出仓单:");
    k.print.data = lists::PrintData::Own;
    // The two radio buttons lead to three layout numbers because warehousePrintLayout also takes
    // the slip's category into account.
    k.print.templates = {{.layout = 1, .file = QStringLiteral("warehouse.xml")},
                         {.layout = 2, .file = QStringLiteral("warehouse1.xml")},
                         {.layout = 3, .file = QStringLiteral("warehouse2.xml")}};
    // The connection is looked up when a slip is printed, not when this description is built,
    // since the description is kept for the whole run.
    k.print.fill = [](const lists::PrintRequest &r, lists::ReportLinks *links, QString *error) {
        return PrintWareHouse(dtmdlBusiness->connection(), r, links, error);
    };
    return k;
}

} // namespace

const lists::DocumentKind &warehouseSlipSpec()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // or pointers into it.
    static const lists::DocumentKind k = makeWarehouseSlipKind();
    return k;
}

// Returns a copy, which the receiver can change without touching the shared description.
lists::DocumentKind warehouseSlipKind() { return warehouseSlipSpec(); }

} // namespace kv::shipping
