/*
 * Attaches field rules to the datasets of warehouse lines, assortment rows and memos. Change rules
 * write stored fields with setValue, while calculation rules fill declared fields with setCalc
 * from the row's current values. The arithmetic is left to the warehouse and assort functions; the
 * rules here only read the row, call them and write the results back.
 */
#include "data/rules/warehouserules.h"

#include "data/engine/dataset.h"
#include "data/rules/assort.h"
#include "data/rules/shippingdatasetio.h"
#include "data/rules/warehouse.h"

namespace kv::rules {

namespace {
} // namespace

void installWarehouseLineRules(Dataset &ds)
{
    // These names are declared ahead of the calculation rule that writes them.
    io::declare(ds, {"成本单价", "进货成本", "增值税", "退税额", "税差"});
    // Either factor triggers the product, so amount follows whichever of the two was edited last.
    io::onChanges(ds, {"quantity", "unitprice"}, [](Dataset &d) {
        d.setValue(QStringLiteral("amount"), io::variant(warehouseAmount(io::real(d, QStringLiteral("unitprice")), io::real(d, QStringLiteral("quantity")))));
    });
    ds.setCalcRule([](Dataset &d) {
        const WarehouseFigures x = warehouseLine(io::real(d, QStringLiteral("unitprice")), io::real(d, QStringLiteral("quantity")),
                                                 io::real(d, QStringLiteral("addtaxrate")), io::real(d, QStringLiteral("taxrate")));
        d.setCalc(QStringLiteral("成本单价"), io::variant(x.unitCost));
        d.setCalc(QStringLiteral("进货成本"), io::variant(x.cost));
        d.setCalc(QStringLiteral("增值税"), io::variant(x.vat));
        d.setCalc(QStringLiteral("退税额"), io::variant(x.refund));
        d.setCalc(QStringLiteral("税差"), io::variant(x.taxGap));
    });
}

void installAssortRules(Dataset &ds)
{
    io::declare(ds, {"subttl"}, FieldType::Integer);
    io::declare(ds, {"meas", "quantity", "gross", "net"});
    ds.setCalcRule([](Dataset &d) {
        std::array<int, 12> sizes{};
        // The columns are named S1 to S12 but the array counts from 0, so S1 lands in sizes[0]; an
        // empty size reads as 0.
        for (int i = 0; i < 12; ++i)
            sizes[size_t(i)] = d.value(QStringLiteral("S") + QString::number(i + 1)).toInt();
        d.setCalc(QStringLiteral("subttl"), assortSubtotal(sizes, d.value(QStringLiteral("xishu")).toInt(), d.str(QStringLiteral("category"))));
        d.setCalc(QStringLiteral("meas"), io::variant(assortVolume(io::real(d, QStringLiteral("length")), io::real(d, QStringLiteral("width")),
                                                      io::real(d, QStringLiteral("height")), io::real(d, QStringLiteral("packnum")))));
        // Carton count and weights per carton are passed as optionals, unlike the measures above,
        // so a missing figure can be told from 0.
        const AssortTotals t = assortTotals(sizes, io::opt(d, QStringLiteral("packnum")), io::opt(d, QStringLiteral("grsctn")),
                                            io::opt(d, QStringLiteral("netctn")));
        io::calc(d, QStringLiteral("quantity"), t.quantity);
        io::calc(d, QStringLiteral("gross"), t.gross);
        io::calc(d, QStringLiteral("net"), t.net);
    });
}

void installMemoRules(Dataset &ds, const RuleContext &ctx)
{
    ds.onChange(QStringLiteral("salesman"), [ctx](Dataset &d) {
        // Without a lookup callback, or when it finds no department, depart is not touched.
        if (!ctx.personDepartById)
            return;
        if (const auto depart = ctx.personDepartById(d.str(QStringLiteral("salesman"))))
            d.setValue(QStringLiteral("depart"), *depart);
    });
}

} // namespace kv::rules
