#pragma once
// The quotation editor of a window test, opened on a stored quotation as Edit opens it.
#include "quotations/quotation/quotationedit.h"

namespace kvtest {

inline kv::quotations::TfrmPriceEdit *openQuote(const QString &number)
{
    return kv::quotations::TfrmPriceEdit::open({.moduleCode = 2, .key = number});
}

} // namespace kvtest
