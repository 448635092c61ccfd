#pragma once
// Tax-declaration figures of a shipped line with its purchase line (view vw_taxsb): the
// purchase amount in RMB, the amount without VAT, the refund, the VAT, the price per
// kilogram and the pieces per kilogram.
#include "data/rules/numeric.h"

#include <QString>

namespace kv::rules {

using num::Opt;
using num::Real;

struct TaxDeclarationInput {
    Real invoicedQty = 0; // 开票数量
    Real djrmb = 0;       // purchase unit price in RMB, VAT included
    Real net = 0;         // net weight, kg
    Real quantity = 0;    // shipped quantity
    Real taxrate = 0;     // refund rate, percent
    Real addtaxrate = 0;  // VAT rate, percent
};

struct TaxDeclarationFigures {
    Real ghrmb = 0;       // purchase amount, RMB, VAT included
    Opt kgrmb;            // purchase price without VAT per kg, 0.000001; empty without weight
    QString kgunit;       // "千克"
    Real taxamt = 0;      // purchase amount without VAT, 0.01
    Real tax = 0;         // refund, 0.01, from the rounded amount without VAT
    Opt addtaxamt;        // VAT, 0.01; empty at a VAT rate of 0
    Opt netpc;            // pieces per kg, 0.000001; empty without weight
};
TaxDeclarationFigures taxDeclaration(const TaxDeclarationInput &in);

} // namespace kv::rules
