/*
 * Connects the cost sheet's arithmetic to a dataset's fields. The calculation rule copies the
 * stored fields into a CostSheetInput, runs costSheet on it and hands every resulting figure back
 * under its field name. Separate change rules react to an edit of the currency, the dollar rate,
 * freight or insurance and set stored fields from it. Field names are plain strings here, so the
 * names read, declared and written have to be kept in step by hand.
 */
#include "data/rules/costsheetrules.h"

#include "data/engine/dataset.h"
#include "data/rules/costsheet.h"
#include "data/rules/shippingdatasetio.h"

#include <QPointer>

namespace kv::rules {

namespace {


// Takes a snapshot of the inputs, so the arithmetic never sees the dataset. A CostSheetInput
// member without a line here keeps its default of 0 and drops out of the totals without any error.
CostSheetInput readSheet(const Dataset &ds)
{
    CostSheetInput in;
    in.ckfs = ds.str(QStringLiteral("ckfs"));
    in.jsfs = ds.str(QStringLiteral("jsfs"));
    const auto r = [&ds](const char *n) { return io::real(ds, QString::fromUtf8(n)); };
    in.jurate = r("jurate");
    in.rmbrate = r("rmbrate");
    in.rmbusdrate = r("rmbusdrate");
    in.amount = r("amount");
    in.commission = r("commission");
    in.usdfreight = r("usdfreight");
    in.usdinsur = r("usdinsur");
    in.usdbankfee = r("usdbankfee");
    in.quote = r("quote");
    in.negoinst = r("negoinst");
    in.cost = r("cost");
    in.yccost = r("yccost");
    in.tax = r("tax");
    in.yjtax = r("yjtax");
    in.rmbday = r("rmbday");
    in.taxday = r("taxday");
    in.inrate = r("inrate");
    in.rmbfreight = r("rmbfreight");
    in.baoganfee = r("baoganfee");
    in.customfee = r("customfee");
    in.inspectfee = r("inspectfee");
    in.xunzhengfee = r("xunzhengfee");
    in.rmbbankfee = r("rmbbankfee");
    in.jjfee = r("jjfee");
    in.portfee = r("portfee");
    in.managefeerate = r("managefeerate");
    return in;
}

// Passes on empty figures as well as filled ones, so a figure that costSheet did not reach this
// time is also handed to io::calc instead of being skipped.
void writeFigures(Dataset &ds, const CostSheetFigures &x)
{
    // Holds pointers into x, which is enough because the table is used up before the call returns.
    // A new member of CostSheetFigures needs an entry here and its name in the io::declare list of
    // installCostSheetRules.
    const std::pair<const char *, const Opt *> out[] = {
        {"yunbaofee", &x.yunbaofee}, {"rmbinterest", &x.rmbinterest}, {"taxinterest", &x.taxinterest},
        {"rmb_cjzj", &x.rmb_cjzj}, {"rmb_yj", &x.rmb_yj}, {"rmb_hyf", &x.rmb_hyf}, {"rmb_bxf", &x.rmb_bxf},
        {"rmb_pef", &x.rmb_pef}, {"rmb_lx", &x.rmb_lx}, {"rmb_yhfy", &x.rmb_yhfy}, {"rmb_jsh", &x.rmb_jsh},
        {"usdamount", &x.usdamount}, {"netamount", &x.netamount}, {"net_shouhui", &x.net_shouhui},
        {"managefee", &x.managefee}, {"totalcost", &x.totalcost}, {"yctotalcost", &x.yctotalcost},
        {"wtf_profit", &x.wtf_profit}, {"totalincome", &x.totalincome}, {"yctotalincome", &x.yctotalincome},
        {"totalincome0", &x.totalincome0}, {"profit", &x.profit}, {"ycprofit", &x.ycprofit},
        {"profit0", &x.profit0}, {"usdcost", &x.usdcost}, {"usdcost0", &x.usdcost0},
        {"usdprofit", &x.usdprofit}, {"usdprofit0", &x.usdprofit0}, {"ttlusdqt", &x.ttlusdqt},
        {"ttlqt", &x.ttlqt}};
    for (const auto &[name, value] : out)
        io::calc(ds, QString::fromUtf8(name), *value);
}

} // namespace

void installCostSheetRules(Dataset &cost, const RuleContext &ctx, Dataset *header)
{
    // The same names as in the table of writeFigures.
    io::declare(cost, {"yunbaofee", "rmbinterest", "taxinterest", "rmb_cjzj", "rmb_yj", "rmb_hyf",
                       "rmb_bxf", "rmb_pef", "rmb_lx", "rmb_yhfy", "rmb_jsh", "usdamount", "netamount",
                       "net_shouhui", "managefee", "totalcost", "yctotalcost", "wtf_profit",
                       "totalincome", "yctotalincome", "totalincome0", "profit", "ycprofit", "profit0",
                       "usdcost", "usdcost0", "usdprofit", "usdprofit0", "ttlusdqt", "ttlqt"});
    cost.setFieldFormat(QStringLiteral("usdcost"), QStringLiteral("0.0000"));
    cost.setFieldFormat(QStringLiteral("usdprofit"), QStringLiteral("0.0000"));
    // Captures nothing and works on the dataset it is given, so no state is carried from one
    // calculation to the next.
    cost.setCalcRule([](Dataset &ds) { writeFigures(ds, costSheet(readSheet(ds))); });

    // ctx is captured by copy because the handler runs after installCostSheetRules has returned
    // and the caller's reference may be gone.
    cost.onChange(QStringLiteral("curency"), [ctx](Dataset &ds) {
        // Without a currency lookup there is nothing to derive the rates from, and both stay as
        // they are.
        if (!ctx.currency)
            return;
        const QString currency = ds.str(QStringLiteral("curency"));
        // The USD row is looked up whatever the currency is; sheetCurrencyRates decides whether to
        // use it.
        const SheetCurrencyRates r = sheetCurrencyRates(currency, ctx.currency(currency), ctx.currency(QStringLiteral("USD")));
        io::setIf(ds, QStringLiteral("rmbrate"), r.rmbrate);
        io::setIf(ds, QStringLiteral("rmbusdrate"), r.rmbusdrate);
    });
    // Shared by three change rules, since both RMB amounts depend on rmbusdrate. It recomputes the
    // two together, whichever field changed.
    const auto charges = [](Dataset &ds) {
        const ChargesRmb c = chargesInRmb(io::real(ds, QStringLiteral("usdfreight")), io::real(ds, QStringLiteral("usdinsur")),
                                          io::real(ds, QStringLiteral("rmbusdrate")));
        ds.setValue(QStringLiteral("frmb"), num::toStored(c.frmb));
        ds.setValue(QStringLiteral("inrmb"), num::toStored(c.inrmb));
    };
    cost.onChange(QStringLiteral("rmbusdrate"), charges);
    // Freight and insurance follow each other between the sheet and its document's header.
    QPointer<Dataset> doc(header);
    // The QPointer turns null when the header dataset is destroyed, so the handler does not keep a
    // dangling pointer if the sheet outlives it. It also starts null when no header was given.
    cost.onChange(QStringLiteral("usdfreight"), [charges, doc](Dataset &ds) {
        charges(ds);
        io::carry(ds, QStringLiteral("usdfreight"), doc, QStringLiteral("freight"));
    });
    cost.onChange(QStringLiteral("usdinsur"), [charges, doc](Dataset &ds) {
        charges(ds);
        io::carry(ds, QStringLiteral("usdinsur"), doc, QStringLiteral("premium"));
    });
}

} // namespace kv::rules
