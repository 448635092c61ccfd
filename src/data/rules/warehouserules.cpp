#include "data/rules/warehouserules.h"

#include "data/dataset.h"
#include "data/rules/assort.h"
#include "data/rules/shippingdatasetio.h"
#include "data/rules/warehouse.h"

namespace kv::rules {

namespace {
QString f(const char *name) { return QString::fromUtf8(name); }
} // namespace

void installWarehouseLineRules(Dataset &ds)
{
    io::declare(ds, {"成本单价", "进货成本", "增值税", "退税额", "税差"});
    io::onChanges(ds, {"quantity", "unitprice"}, [](Dataset &d) {
        d.setValue(f("amount"), io::variant(warehouseAmount(io::real(d, f("unitprice")), io::real(d, f("quantity")))));
    });
    ds.setCalcRule([](Dataset &d) {
        const WarehouseFigures x = warehouseLine(io::real(d, f("unitprice")), io::real(d, f("quantity")),
                                                 io::real(d, f("addtaxrate")), io::real(d, f("taxrate")));
        d.setCalc(f("成本单价"), io::variant(x.unitCost));
        d.setCalc(f("进货成本"), io::variant(x.cost));
        d.setCalc(f("增值税"), io::variant(x.vat));
        d.setCalc(f("退税额"), io::variant(x.refund));
        d.setCalc(f("税差"), io::variant(x.taxGap));
    });
}

void installAssortRules(Dataset &ds)
{
    io::declare(ds, {"subttl"}, FieldType::Integer);
    io::declare(ds, {"meas", "quantity", "gross", "net"});
    ds.setCalcRule([](Dataset &d) {
        std::array<int, 12> sizes{};
        for (int i = 0; i < 12; ++i)
            sizes[size_t(i)] = d.value(f("S") + QString::number(i + 1)).toInt();
        d.setCalc(f("subttl"), assortSubtotal(sizes, d.value(f("xishu")).toInt(), d.str(f("category"))));
        d.setCalc(f("meas"), io::variant(assortVolume(io::real(d, f("length")), io::real(d, f("width")),
                                                      io::real(d, f("height")), io::real(d, f("packnum")))));
        const AssortTotals t = assortTotals(sizes, io::opt(d, f("packnum")), io::opt(d, f("grsctn")),
                                            io::opt(d, f("netctn")));
        io::calc(d, f("quantity"), t.quantity);
        io::calc(d, f("gross"), t.gross);
        io::calc(d, f("net"), t.net);
    });
}

void installMemoRules(Dataset &ds, const RuleContext &ctx)
{
    ds.onChange(f("salesman"), [ctx](Dataset &d) {
        if (!ctx.personDepartById)
            return;
        if (const auto depart = ctx.personDepartById(d.str(f("salesman"))))
            d.setValue(f("depart"), *depart);
    });
}

} // namespace kv::rules
