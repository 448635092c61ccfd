// Agency agreements (8): rows of `agreement`.
#include "lists/documentkind.h"

namespace kv::contracts {

lists::DocumentKind agreementKind()
{
    lists::DocumentKind k;
    k.moduleCode = 8;
    k.rightsItem = k.title = QStringLiteral("代理协议");
    k.record.rule = QStringLiteral("协议书编码规则");
    k.record.label = QStringLiteral("请输入协议书编号:");
    k.record.proposes = true;
    k.record.table = QStringLiteral("agreement");
    k.record.keyColumn = QStringLiteral("cntr_id");
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("sdate", d.today());
        d.put("company_id", d.companyId());
        d.seq();
    };
    return k;
}

} // namespace kv::contracts
