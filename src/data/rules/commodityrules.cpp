/*
 * Connects the plain calculations to dataset fields through change handlers and calculation rules.
 * A handler reads its fields, calls the calculation and stores the result, while a calculation
 * rule fills the derived fields. In the editor the steps build on each other through the data:
 * inner and outer give qtyctn, qtyctn and the sizes give cnterqty, and 20cnterqty is cut from that
 * text. The rules share no variables, only the dataset they are handed and their own copies of
 * field names and context.
 */
#include "data/rules/commodityrules.h"

#include "data/session.h"
#include "data/rules/commodity.h"
#include "data/rules/shippingline.h"
#include "data/rules/utils.h"

namespace kv::rules {

namespace {

// Serves two triggers. A new factory price or rate does nothing at 5 or 6 decimals, while a change
// of prcsize itself computes for 0 to 6 and also sets the display format.
void exportPriceRule(Dataset &ds, bool fromDecimals)
{
    const int prcsize = int(ds.num(QStringLiteral("prcsize")));
    if (!fromDecimals && !exportPriceFollowsFactoryPrice(prcsize))
        return;
    rio::setIf(ds, QStringLiteral("usdprice"),
               exportPrice(ds.num(QStringLiteral("rmbprice")), ds.num(QStringLiteral("rate")), prcsize));
    if (fromDecimals) {
        const QString fmt = unitPriceFormat(prcsize);
        if (!fmt.isEmpty())
            ds.setFieldFormat(QStringLiteral("usdprice"), fmt);
    }
}

void measureCalc(Dataset &ds, const QString &volumeField)
{
    const QString metric = ds.str(QStringLiteral("metric"));
    const Real l = ds.num(QStringLiteral("length")), w = ds.num(QStringLiteral("width")),
               h = ds.num(QStringLiteral("height"));
    // The volume comes first because the texts print it. An unknown system has none, so VolUnit is
    // then just CBFT.
    const Opt meas = catalogueCartonVolume(l, w, h, metric);
    rio::calc(ds, volumeField, meas);
    const MeasureTexts t = measureTexts(l, w, h, meas, metric);
    ds.setCalc(QStringLiteral("LengthUnit"), t.length);
    ds.setCalc(QStringLiteral("WidthUnit"), t.width);
    ds.setCalc(QStringLiteral("HeightUnit"), t.height);
    ds.setCalc(QStringLiteral("VolUnit"), t.volume);
}

// These are the fields that measureCalc fills, so both functions must be given the same
// volumeField and a field added to one belongs in the other.
void declareMeasureFields(Dataset &ds, const QString &volumeField)
{
    rio::declare(ds, {volumeField});
    rio::declare(ds, {QStringLiteral("LengthUnit"), QStringLiteral("WidthUnit"),
                      QStringLiteral("HeightUnit"), QStringLiteral("VolUnit")}, true);
}

} // namespace

void calculateContainer(Dataset &ds)
{
    ContainerInput in;
    in.length = ds.num(QStringLiteral("length"));
    in.width = ds.num(QStringLiteral("width"));
    in.height = ds.num(QStringLiteral("height"));
    in.qtyctn = ds.num(QStringLiteral("qtyctn"));
    in.grsctn = ds.num(QStringLiteral("grsctn"));
    // Any text but the metric one counts as imperial, so a blank system is computed in inches and
    // pounds.
    in.imperial = !isMetricSystem(ds.str(QStringLiteral("metric")));
    in.c20 = ds.num(QStringLiteral("c20"));
    in.c40 = ds.num(QStringLiteral("c40"));
    in.c40hq = ds.num(QStringLiteral("c40hq"));
    in.c20wt = ds.num(QStringLiteral("c20wt"));
    in.c40wt = ds.num(QStringLiteral("c40wt"));
    in.c40hqwt = ds.num(QStringLiteral("c40hqwt"));
    in.unit = ds.value(QStringLiteral("unit")).toString();
    in.packunit = ds.str(QStringLiteral("packunit"));
    const QString trimmed = ds.str(QStringLiteral("bianhao"));
    // Written only when the text differs, so an unchanged row gets no write. The same holds for
    // cnterqty below.
    if (ds.value(QStringLiteral("bianhao")).toString() != trimmed)
        ds.setValue(QStringLiteral("bianhao"), trimmed);
    // Only the text of the result is stored. Neither cnterqty nor bianhao is among this function's
    // triggers in installCommodityRules, so its own writes do not call for another run.
    if (const auto load = containerLoad(in))
        if (ds.value(QStringLiteral("cnterqty")).toString() != load->text)
            ds.setValue(QStringLiteral("cnterqty"), load->text);
}

void installCustomsNameRules(Dataset &ds, const QString &chineseNameField)
{
    // Both names are copied into the handler because it runs after this function has returned. A
    // target that already holds text is left alone, so a customs name entered by hand survives
    // later changes of the source.
    auto follow = [](const QString &from, const QString &to) {
        return [from, to](Dataset &d) {
            if (d.str(to).isEmpty() && !d.str(from).isEmpty())
                d.setValue(to, d.value(from));
        };
    };
    ds.onChange(QStringLiteral("commodity"), follow(QStringLiteral("commodity"), QStringLiteral("英文报关品名")));
    ds.onChange(chineseNameField, follow(chineseNameField, QStringLiteral("中文报关品名")));
}

void installCommodityRules(Dataset &ds, const RuleContext &ctx)
{
    declareMeasureFields(ds, QStringLiteral("meas"));
    rio::declare(ds, {QStringLiteral("20cnterqty"), QStringLiteral("密码价格")}, true);
    // ctx is captured by value because the rule outlives the reference passed in.
    ds.setCalcRule([ctx](Dataset &d) {
        measureCalc(d, QStringLiteral("meas"));
        d.setCalc(QStringLiteral("20cnterqty"), twentyFootPart(d.value(QStringLiteral("cnterqty")).toString()));
        // Without a callback or a code the field is empty. With ck1 or ck2 set, each run draws new
        // digits, so the coded text can change while the price stays the same.
        const auto code = ctx.priceCode ? ctx.priceCode() : std::nullopt;
        d.setCalc(QStringLiteral("密码价格"), code ? codedPrice(d.num(QStringLiteral("usdprice")), *code) : QString());
    });
    rio::onChanges(ds, {QStringLiteral("rmbprice"), QStringLiteral("rate")}, [](Dataset &d) { exportPriceRule(d, false); });
    ds.onChange(QStringLiteral("prcsize"), [](Dataset &d) { exportPriceRule(d, true); });
    // Writes qtyctn, which is itself a trigger of the container handler registered next.
    rio::onChanges(ds, {QStringLiteral("inner"), QStringLiteral("outer")}, [](Dataset &d) {
        rio::setIf(d, QStringLiteral("qtyctn"), piecesPerCarton(d.num(QStringLiteral("inner")), d.num(QStringLiteral("outer"))));
    });
    rio::onChanges(ds, {QStringLiteral("qtyctn"), QStringLiteral("length"), QStringLiteral("width"),
                        QStringLiteral("height"), QStringLiteral("grsctn"), QStringLiteral("metric"),
                        QStringLiteral("c20"), QStringLiteral("c40"), QStringLiteral("c40hq"),
                        QStringLiteral("c20wt"), QStringLiteral("c40wt"), QStringLiteral("c40hqwt")},
                   calculateContainer);
    ds.onChange(QStringLiteral("salesman"), [ctx](Dataset &d) {
        if (!ctx.personDepart)
            return;
        // A salesman for whom no department is found leaves depart as it was.
        if (const auto depart = ctx.personDepart(d.str(QStringLiteral("salesman"))))
            d.setValue(QStringLiteral("depart"), *depart);
    });
    installCustomsNameRules(ds, QStringLiteral("description_c"));
}

void installCommodityListRules(Dataset &ds, const QString &volumeField)
{
    declareMeasureFields(ds, volumeField);
    // No change handler is installed for a list, so export price, pieces and container text are
    // not recomputed there.
    ds.setCalcRule([volumeField](Dataset &d) { measureCalc(d, volumeField); });
}

} // namespace kv::rules
