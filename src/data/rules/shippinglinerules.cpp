/*
 * Registers change handlers that keep the dependent fields of a shipping line up to date. The
 * handlers read their inputs from the dataset, pass them to plain arithmetic functions where a
 * figure is needed and write the results back. Those writes can set off further handlers, so a new
 * quantity reaches the cartons and from there the weights and volume.
 */
#include "data/rules/shippinglinerules.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/rules/shippingdatasetio.h"
#include "data/rules/shippingline.h"

namespace kv::rules {

namespace {

QString field(const char *name) { return QString::fromUtf8(name); }

void calculateAmount(Dataset &ds)
{
    io::setIf(ds, field("amount"),
              lineAmount(io::real(ds, field("quantity")), io::real(ds, field("unitprice")), ds.str(field("punit"))));
}

void calculateBgAmount(Dataset &ds)
{
    io::setIf(ds, field("报关金额"),
              declaredAmount(io::real(ds, field("报关数量")), io::real(ds, field("bg_price")), ds.str(field("punit"))));
}

void calculateWeight(Dataset &ds, const Dataset *header)
{
    CartonData c;
    c.packnum = io::real(ds, field("packnum"));
    c.grsctn = io::real(ds, field("grsctn"));
    c.netctn = io::real(ds, field("netctn"));
    c.length = io::real(ds, field("length"));
    c.width = io::real(ds, field("width"));
    c.height = io::real(ds, field("height"));
    c.diameter = io::real(ds, field("diameter"));
    // Without a header the measurement system is an empty text, so the volume is left alone while
    // the weights are still calculated.
    const LineWeights w = lineWeights(c, header ? header->str(field("metric")) : QString());
    io::setIf(ds, field("gross"), w.gross);
    io::setIf(ds, field("net"), w.net);
    io::setIf(ds, field("meas"), w.meas);
}

} // namespace

void installShippingLineRules(Dataset &lines, const Dataset *header, const RuleContext &ctx)
{
    io::onChanges(lines, {"unitprice", "punit"}, calculateAmount);
    io::onChanges(lines, {"quantity", "qtyctn"}, [](Dataset &ds) {
        calculateAmount(ds);
        io::setIf(ds, field("packnum"), cartonCount(io::real(ds, field("quantity")), io::real(ds, field("qtyctn"))));
    });
    // The handler keeps the bare header pointer, so the header dataset must outlive these rules.
    io::onChanges(lines, {"packnum", "grsctn", "netctn", "length", "width", "height"},
                  [header](Dataset &ds) { calculateWeight(ds, header); });
    lines.onChange(field("bg_price"), [](Dataset &ds) {
        calculateBgAmount(ds);
        // Filling unitprice from here also runs the amount rule, so the line gets its amount
        // without a second entry.
        if (!ds.importing() && io::real(ds, field("unitprice")) == 0)
            ds.setValue(field("unitprice"), ds.num(field("bg_price")));
    });
    io::onChanges(lines, {"pcrate", "报关数量"}, [](Dataset &ds) {
        ds.setValue(field("pcs"), num::toStored(declaredPieces(io::real(ds, field("报关数量")),
                                                                io::real(ds, field("pcrate")))));
        // Only a zero quantity is filled, so a quantity already entered survives a later change of
        // the declared one.
        if (io::real(ds, field("quantity")) == 0)
            ds.setValue(field("quantity"), ds.num(field("报关数量")));
        calculateBgAmount(ds);
    });
    lines.onChange(field("unit"), [ctx](Dataset &ds) {
        if (!ctx.unitChinese)
            return;
        // The lookup may have no answer for a unit; unit1 then keeps its value.
        if (const auto c = ctx.unitChinese(ds.str(field("unit"))))
            ds.setValue(field("unit1"), *c);
    });
    lines.onChange(field("commodity"), [](Dataset &ds) {
        if (ds.str(field("英文报关品名")).isEmpty())
            ds.setValue(field("英文报关品名"), ds.value(field("commodity")));
    });
    io::onChanges(lines, {"taxinvoice", "taxinvcode"}, [](Dataset &ds) {
        ds.setValue(field("jinhuono"),
                    purchaseReference(ds.str(field("taxinvcode")), ds.str(field("taxinvoice"))));
    });
}

} // namespace kv::rules
