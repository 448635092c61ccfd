// The business progress (83): one row per export contract with what its purchase contracts
// ordered and what has shipped; Edit (the contract read-only), "履约" and "备货" work on the
// export contract (contracts/fulfilment/).
#include "contracts/contractkind.h"
#include "contracts/export/contractview.h"

namespace kv::contracts {

lists::DocumentKind progressKind()
{
    lists::DocumentKind k;
    k.moduleCode = 83;
    k.rightsItem = k.title = QStringLiteral("业务进程");
    k.loads = contractLoads;
    // Edit shows the export contract read-only on rows of its own; it reads them itself.
    k.editor = [](const lists::RecordRequest &r) { TfrmContractEdit1::open(r); };
    k.editorLoads = true;
    return k;
}

} // namespace kv::contracts
