#include "contracts/lines/lineopener.h"

#include "data/engine/dataset.h"

namespace kv::contracts {

bool ContractLineOpener::lineStored() const
{
    if (!lines || lines->isEmpty())
        return false;
    if (!lines->isNull(QStringLiteral("id")))
        return true;
    // A line added since the last save gets its id from the opener's save.
    return saveRecord && saveRecord() && !lines->isEmpty() && !lines->isNull(QStringLiteral("id"));
}

} // namespace kv::contracts
