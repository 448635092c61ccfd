// Factory orders (10): rows of `contract` of the type "我的订单".
#include "contracts/contractkind.h"

namespace kv::contracts {

lists::DocumentKind factoryOrderKind()
{
    lists::DocumentKind k = contractKind(10, "我的订单", "", "请输入订单编号:", "");
    k.rightsItem = QStringLiteral("我的订单");
    k.title = QStringLiteral("订单");
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cntr_type", "我的订单");
        d.put("company_id", d.companyId());
        d.text("curency", "RMB");
        d.text("zt", "未审批");
        d.put("prcsize", 2);
        d.put("sdate", d.today());
        d.put("freight", 0);
    };
    return k;
}

} // namespace kv::contracts
