// Warehouse slips (16): rows of `warehouse`.
#include "lists/documentkind.h"

namespace kv::shipping {

lists::DocumentKind warehouseSlipKind()
{
    lists::DocumentKind k;
    k.moduleCode = 16;
    k.rightsItem = k.title = QStringLiteral("进出仓单");
    k.record.label = QStringLiteral("请输入仓单编号:");
    k.record.table = QStringLiteral("warehouse");
    k.record.keyColumn = QStringLiteral("bianhao");
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("company_id", d.companyId());
        d.put("wdate", d.today());
    };
    k.record.copy = {.table = QStringLiteral("warehouse"), .keyColumn = QStringLiteral("bianhao"), .today = {QStringLiteral("wdate")},
                     .lines = copying::CopyLines{.table = QStringLiteral("whdetails")},
                     .sourceCaption = QStringLiteral("原仓单号"), .targetCaption = QStringLiteral("新仓单号"),
                     .takenText = QStringLiteral("仓单号重复，请更换。")};
    return k;
}

} // namespace kv::shipping
