/*
 * Connects the tax-declaration arithmetic to a dataset: it declares the result fields, then
 * installs a calculation rule that reads six inputs from the dataset it is handed, runs
 * taxDeclaration on them and stores the figures as calculated fields.
 */
#include "data/rules/taxrefundrules.h"

#include "data/engine/dataset.h"
#include "data/rules/shippingdatasetio.h"
#include "data/rules/taxrefund.h"

namespace kv::rules {

void installTaxDeclarationRules(Dataset &ds)
{
    io::declare(ds, {"ghrmb", "kgrmb", "taxamt", "tax", "addtaxamt", "netpc"});
    io::declare(ds, {"kgunit"}, FieldType::String);
    ds.setCalcRule([](Dataset &d) {
        TaxDeclarationInput in;
        in.invoicedQty = io::real(d, QStringLiteral("开票数量"));
        in.djrmb = io::real(d, QStringLiteral("djrmb"));
        in.net = io::real(d, QStringLiteral("net"));
        in.quantity = io::real(d, QStringLiteral("quantity"));
        in.taxrate = io::real(d, QStringLiteral("taxrate"));
        in.addtaxrate = io::real(d, QStringLiteral("addtaxrate"));
        const TaxDeclarationFigures x = taxDeclaration(in);
        d.setCalc(QStringLiteral("ghrmb"), io::variant(x.ghrmb));
        // This figure, addtaxamt and netpc are optional, so they go through io::calc, while the
        // plain numbers are wrapped by io::variant.
        io::calc(d, QStringLiteral("kgrmb"), x.kgrmb);
        d.setCalc(QStringLiteral("kgunit"), x.kgunit);
        d.setCalc(QStringLiteral("taxamt"), io::variant(x.taxamt));
        d.setCalc(QStringLiteral("tax"), io::variant(x.tax));
        io::calc(d, QStringLiteral("addtaxamt"), x.addtaxamt);
        io::calc(d, QStringLiteral("netpc"), x.netpc);
    });
}

} // namespace kv::rules
