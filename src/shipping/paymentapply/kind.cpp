// Payment applications (81): rows of `paymentapply`.
#include "lists/documentkind.h"

namespace kv::shipping {

lists::DocumentKind paymentApplicationKind()
{
    lists::DocumentKind k;
    k.moduleCode = 81;
    k.rightsItem = k.title = QStringLiteral("用款单");
    k.record.rule = QStringLiteral("用款单编码规则");
    k.record.proposes = true;
    k.record.table = QStringLiteral("paymentapply");
    k.record.keyColumn = QStringLiteral("bianhao");
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("wdate", d.today());
        d.text("zt", "未审批");
        d.seq();
    };
    return k;
}

} // namespace kv::shipping
