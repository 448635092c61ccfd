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
    return k;
}

} // namespace kv::shipping
