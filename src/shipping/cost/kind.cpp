// Cost sheets of shipments (15): rows of `cost`.
#include "data/rules/costsheetrules.h"
#include "lists/documentkind.h"

namespace kv::shipping {

lists::DocumentKind costSheetKind()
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
    // "履约" opens the shipping document of the cost sheet's invoice.
    k.executionLoads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlDocument.adodtstDocument"), QStringLiteral("document"), QStringLiteral("invoice_id"), key),
            {QStringLiteral("TdtmdlDocument.adodtstDetails"), QStringLiteral("select * from details where invoice_id=:key"),
             {{QStringLiteral("key"), key}}}};
    };
    return k;
}

} // namespace kv::shipping
