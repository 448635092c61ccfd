#include "contracts/contractkind.h"

#include "data/rules/contractrules.h"

namespace kv::contracts {

lists::DocumentKind contractKind(int code, const char *cntrType, const char *rule, const char *label,
                                 const char *approvalSwitch)
{
    lists::DocumentKind k;
    k.moduleCode = code;
    k.category = QString::fromUtf8(cntrType);
    k.title = k.category;
    k.record.rule = QString::fromUtf8(rule);
    k.record.label = QString::fromUtf8(label);
    k.record.proposes = !k.record.rule.isEmpty();
    k.record.table = QStringLiteral("contract");
    k.record.keyColumn = QStringLiteral("cntr_id");
    k.record.installRules = [](Dataset &header, Dataset &, const rules::RuleContext &ctx) {
        rules::installContractHeaderRules(header, nullptr, ctx);
    };
    k.loads = contractLoads;
    k.approvalSwitch = QString::fromUtf8(approvalSwitch);
    k.lineKind = rules::LineKind::Contract;
    return k;
}

QList<lists::KeyedLoad> contractLoads(const QVariant &key)
{
    return {lists::keyedLoad(QStringLiteral("TdtmdlBusiness.adodtstContract"), QStringLiteral("contract"), QStringLiteral("cntr_id"), key),
            lists::reopenLoad(QStringLiteral("TdtmdlBusiness.adodtstCdetails"))};
}

} // namespace kv::contracts
