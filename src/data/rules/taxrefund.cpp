/*
 * Derives one line's tax figures in a single pass, scaling each value up before it is rounded.
 */
#include "data/rules/taxrefund.h"

namespace kv::rules {

using num::roundEven;

TaxDeclarationFigures taxDeclaration(const TaxDeclarationInput &in)
{
    TaxDeclarationFigures f;
    const Real vat = 1 + in.addtaxrate * 0.01L;
    f.ghrmb = in.invoicedQty * in.djrmb;
    if (in.net != 0)
        f.kgrmb = roundEven(f.ghrmb * 1000000 / vat / in.net) / 1000000;
    f.kgunit = QStringLiteral("千克");
    f.taxamt = roundEven(f.ghrmb * 100 / vat) / 100;
    f.tax = roundEven(f.taxamt * 100 * in.taxrate * 0.01L) / 100;
    // The percent and the scaling to cents cancel out: 1130 at 13 percent gives 13000, then
    // 130.00.
    if (in.addtaxrate != 0)
        f.addtaxamt = roundEven(f.ghrmb * in.addtaxrate / vat) / 100;
    if (in.net != 0)
        f.netpc = roundEven(in.quantity * 1000000 / in.net) / 1000000;
    return f;
}

} // namespace kv::rules
