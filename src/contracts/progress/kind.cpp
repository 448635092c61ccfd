// The business progress (83): one row per export contract with what its purchase contracts
// ordered and what has shipped; Edit, "履约" and "备货" work on the export contract.
#include "contracts/contractkind.h"

namespace kv::contracts {

lists::DocumentKind progressKind()
{
    lists::DocumentKind k;
    k.moduleCode = 83;
    k.rightsItem = k.title = QStringLiteral("业务进程");
    k.loads = contractLoads;
    k.executionLoads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{{QStringLiteral("TdtmdlBusiness.adodtstCntrExecute"), {}, {{QStringLiteral("cntr_id"), key}}}};
    };
    return k;
}

} // namespace kv::contracts
