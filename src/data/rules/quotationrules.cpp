/*
 * Connects the quotation arithmetic to the header dataset: a calc rule fills the derived fields
 * from the current row, and change handlers push header edits on to the lines or into stored
 * columns. The two paths meet in yccost, which the delivery and currency handler stores and the
 * calc rule reads back for the profit per dollar. Without a lines dataset only that profit field
 * is installed, and no handlers.
 */
#include "data/rules/quotationrules.h"

#include "data/session.h"
#include "data/rules/catalogue.h"
#include "data/rules/contractrules.h"
#include "data/rules/quotation.h"
#include "data/rules/shippingline.h"
#include "data/rules/utils.h"

namespace kv::rules {

// None of the columns read here is filled by the header's calc rule, so that rule can call this
// without depending on its own output.
QuotationEstimateInput quotationEstimateInput(const Dataset &d)
{
    QuotationEstimateInput in;
    in.amount = d.num("amount"); in.yjrate = d.num("yjrate"); in.tax = d.num("tax");
    in.commission = d.num("commission"); in.feerate = d.num("feerate");
    in.frtrmb = d.num("frtrmb"); in.othrmb = d.num("othrmb"); in.gnfee = d.num("gnfee");
    in.yjamt = d.num("yjamt"); in.yjusdrate = d.num("yjusdrate"); in.yccost = d.num("yccost");
    in.frtcurency = d.str("frtcurency"); in.othcurency = d.str("othcurency");
    return in;
}

// The category must match exactly; an empty or unknown one counts as a quotation and so gets the
// wider range of decimals.
int priceRecordKind(const Dataset &header)
{
    return header.str("category") == QStringLiteral("询价") ? DocKind::Inquiry : DocKind::Quotation;
}

int maxPriceDecimals(int kind) { return kind == DocKind::Inquiry ? 4 : 6; }

QString linePriceFormat(int kind, int prcsize)
{
    return prcsize >= 0 && prcsize <= maxPriceDecimals(kind) ? unitPriceFormat(prcsize) : QString();
}

// The handlers keep the raw lines pointer, so the lines dataset must stay alive as long as they
// can fire. The context is captured by copy, so the caller's own object may go away.
void installQuotationHeaderRules(Dataset &header, Dataset *lines, const RuleContext &ctx)
{
    const QString fProfit = QString::fromUtf8("预计盈亏");
    if (!lines) { // the list dataset: forecast profit per dollar only
        rio::declare(header, {fProfit});
        header.setCalcRule([fProfit](Dataset &d) {
            // The null test on yccost matters because a missing cost taken as 0 would show the
            // whole exchange rate as profit.
            rio::calc(d, fProfit, d.num("yjamt") != 0 && !d.isNull("yccost")
                                      ? Opt(profitPerUsd(d.num("yjusdrate"), d.num("yccost"))) : std::nullopt);
        });
        return;
    }
    const QStringList money{"折人民币", "预计人民币", "佣金", "佣金人民币", "管理费", "预计支出", "预计折美元", "预计盈亏", "盈亏合计"};
    rio::declare(header, money);
    rio::declare(header, {QString::fromUtf8("长度单位"), QString::fromUtf8("重量单位"), QString::fromUtf8("体积单位")}, true);
    header.setCalcRule([](Dataset &d) {
        const UnitCaptions u = unitCaptions(d.str("metric"));
        d.setCalc(QString::fromUtf8("长度单位"), u.length);
        d.setCalc(QString::fromUtf8("重量单位"), u.weight);
        d.setCalc(QString::fromUtf8("体积单位"), u.volume);
        const QuotationEstimate e = quotationEstimate(quotationEstimateInput(d));
        rio::calc(d, QString::fromUtf8("折人民币"), e.amountRmb);
        rio::calc(d, QString::fromUtf8("预计人民币"), e.incomeRmb);
        rio::calc(d, QString::fromUtf8("佣金"), e.commission);
        rio::calc(d, QString::fromUtf8("佣金人民币"), e.commissionRmb);
        rio::calc(d, QString::fromUtf8("管理费"), e.managementFee);
        rio::calc(d, QString::fromUtf8("预计支出"), e.expenditure);
        rio::calc(d, QString::fromUtf8("预计折美元"), e.netUsd);
        // Without a cost per dollar there is no profit per dollar either.
        rio::calc(d, QString::fromUtf8("预计盈亏"), d.isNull("yccost") ? std::nullopt : e.profitPerUsd);
        rio::calc(d, QString::fromUtf8("盈亏合计"), e.profitTotal);
    });
    // A pricing parameter changed: the current line's standard price follows.
    rio::onChanges(header, {"rate", "irate", "usdrate1", "frtway", "frate", "feerate", "lrrate", "crate"},
                   [lines](Dataset &d) {
                       // An import brings its own stored prices, which must not be overwritten,
                       // and without lines there is no row to write to.
                       if (d.importing() || lines->isEmpty())
                           return;
                       // The lines must be recalculated before price is read, or unitprice1 would
                       // be set from the old header parameters.
                       lines->refreshCalculated();
                       rio::setIf(*lines, "unitprice1", standardPrice(rio::opt(*lines, "price"), int(d.num("prcsize"))));
                   });
    // A new measuring system changes volumes and freight, so the lines recalculate; this handler
    // does not write unitprice1.
    header.onChange("metric", [lines](Dataset &) { lines->refreshCalculated(); });
    // Only the display format follows here, not the stored prices. For an inquiry, 5 decimals
    // exceed the limit of 4, so the format is empty and the lines keep theirs.
    header.onChange("prcsize", [lines](Dataset &d) {
        const QString fmt = linePriceFormat(priceRecordKind(d), int(d.num("prcsize")));
        if (!fmt.isEmpty())
            lines->setFieldFormat("unitprice", fmt);
    });
    rio::onChanges(header, {"delivery", "curency"}, [ctx](Dataset &d) {
        // The forecast rates go first, since the estimate below reads yjrate and yjusdrate from
        // the row.
        setForecastRates(d, ctx);
        const QuotationEstimateInput in = quotationEstimateInput(d);
        const FieldUpdate u = quotationForecastCost(quotationEstimate(in), in.yjamt, in.tax,
                                                    foreignCosts(in.frtrmb, in.frtcurency, in.othrmb, in.othcurency));
        // An update with an empty value clears yccost, as happens when yjamt is 0; no change
        // leaves the stored cost in place when the net income is 0.
        if (u.change)
            d.setValue("yccost", u.value ? QVariant(num::toStored(*u.value)) : QVariant());
    });
    header.onChange("salesman", [ctx](Dataset &d) {
        // An unset lookup and an unknown name both leave the department as it was.
        if (ctx.personDepart)
            if (const auto dep = ctx.personDepart(d.str("salesman")))
                d.setValue("depart", *dep);
    });
}

} // namespace kv::rules
