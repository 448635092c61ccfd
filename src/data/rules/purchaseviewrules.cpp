/*
 * Feeds the purchase and shipment view figures from dataset rows and builds the SQL behind the
 * shipment summary. Each install function declares its calculated fields and sets a calc rule that
 * fills an input struct from the row, calls the matching figure function and writes the result
 * back. The fields are tied together by name alone, so a column alias in the SQL must match the
 * name that the summary rule reads.
 */
#include "data/rules/purchaseviewrules.h"

#include "data/engine/dataset.h"
#include "data/rules/purchaseview.h"
#include "data/rules/shippingdatasetio.h"

namespace kv::rules {

// Takes a reader function in place of a dataset, so any source that can return a value by field
// name can fill the input.
PurchaseLineInput purchaseLineInput(const std::function<QVariant(const QString &)> &value)
{
    // A null value leaves ok false, and so does text that is no number; both give nullopt, while a
    // real 0 is kept as 0.
    const auto opt = [&value](const char *f) -> Opt {
        bool ok = false;
        const QVariant v = value(QString::fromUtf8(f));
        const double d = v.isNull() ? 0 : v.toDouble(&ok);
        return ok ? Opt(d) : std::nullopt;
    };
    const auto real = [&opt](const char *f) { return opt(f).value_or(0); };
    PurchaseLineInput in;
    in.quantity = real("quantity");
    in.invoicedQty = real("开票数量");
    in.unitprice = real("unitprice");
    in.punit = value(QStringLiteral("punit")).toString();
    in.djrmb = real("djrmb");
    in.amt = real("amt");
    in.contractQty = real("合同数量");
    // Read with opt, as is the declared amount below: an empty price must leave the forecast
    // empty, where 0 would produce a forecast of 0.
    in.yjcgdj = opt("yjcgdj");
    in.taxrate = real("taxrate");
    in.addtaxrate = real("addtaxrate");
    in.net = real("net");
    in.declared = opt("报关金额");
    in.declaredTotal = real("报关金额总计");
    in.freightPremium = real("运保费");
    return in;
}

void installPurchaseViewRules(Dataset &ds)
{
    io::declare(ds, {"amount", "换汇成本", "剩余数量", "预测购货金额", "ghrmb", "tax", "yjtax", "kgrmb",
                     "taxamt", "addtaxamt", "ckamt"});
    // The only text field among the results, so it is declared with its own type.
    io::declare(ds, {"kgunit"}, FieldType::String);
    ds.setCalcRule([](Dataset &d) {
        // The reader refers to the dataset directly, which is fine because it is used only during
        // this call.
        const PurchaseLineInput in = purchaseLineInput([&d](const QString &f) { return d.value(f); });
        const PurchaseLineFigures x = purchaseLine(in);
        // The optional figures go through io::calc; kgunit is plain text and is set directly.
        io::calc(d, QStringLiteral("amount"), x.amount);
        io::calc(d, QStringLiteral("换汇成本"), x.exchangeCost);
        io::calc(d, QStringLiteral("剩余数量"), x.remainingQty);
        io::calc(d, QStringLiteral("预测购货金额"), x.forecastAmount);
        io::calc(d, QStringLiteral("ghrmb"), x.ghrmb);
        io::calc(d, QStringLiteral("tax"), x.tax);
        io::calc(d, QStringLiteral("yjtax"), x.yjtax);
        d.setCalc(QStringLiteral("kgunit"), x.kgunit);
        io::calc(d, QStringLiteral("kgrmb"), x.kgrmb);
        io::calc(d, QStringLiteral("taxamt"), x.taxamt);
        io::calc(d, QStringLiteral("addtaxamt"), x.addtaxamt);
        io::calc(d, QStringLiteral("ckamt"), x.ckamt);
    });
}

// One row per document, with its payments summed by kind into columns. Payments are grouped by
// invoice before the join, so several payments on an invoice do not multiply the document's row.
QString shipmentSummarySql()
{
    // Builds one conditional sum: for the kind '货款' and the expression amount it gives SUM(CASE
    // WHEN descriptio IN ('货款') THEN amount ELSE 0 END). Both arguments are pasted in as SQL text,
    // so they must be constants from the code, with the quotes already around each kind.
    const auto sumOf = [](const QString &expr, const QString &kinds) {
        return QStringLiteral("SUM(CASE WHEN descriptio IN (%1) THEN %2 ELSE 0 END)").arg(kinds, expr);
    };
    // '佣金回扣' is listed here and also has its own column 佣金, so adding 佣金 to 其他费用 would count it
    // twice.
    const QString others = QStringLiteral(
        "'加工费','保险费','报关费','检验检疫费','熏蒸费','银行费用','佣金回扣','进口关税','出口关税','快件费','代理费','其它费用'");
    // The outer join keeps documents without payments, and COALESCE turns their missing sums into
    // 0; only curency1 stays null. The nine sums fill %1 to %9 by position, so their order must
    // follow the aliases in the subquery.
    return QStringLiteral(
               "SELECT a.commodity AS 商品名称, a.unit AS 数量, a.totalgrs AS 毛重, a.totalnet AS 净重,"
               " a.shrq AS 收汇日期, a.invoice_id AS 外销发票, a.cntr_id AS 出口合同, a.invoicedate AS 出运日期,"
               " a.checkout AS 核销单号, a.cust_id, a.blno AS 提单号, a.vessel AS 船名, a.curency AS 货币,"
               " a.totalamt AS 进仓金额, a.totalamt AS 发票金额, a.cmethod, a.扣减费用, a.voyage AS 航次,"
               " a.salesman AS 业务员, a.depart AS 部门, a.taxamt AS 实际退税金额, a.commission,"
               " COALESCE(b.已付货款,0) AS 已付货款, COALESCE(b.已结汇款,0) AS 已结汇款, COALESCE(b.佣金,0) AS 佣金,"
               " COALESCE(b.折人民币,0) AS 折人民币, COALESCE(b.外币运费,0) AS 外币运费,"
               " COALESCE(b.折人民币运费,0) AS 折人民币运费, COALESCE(b.国内运杂费,0) AS 国内运杂费,"
               " COALESCE(b.其他费用,0) AS 其他费用, COALESCE(b.应退税金额,0) AS 应退税金额, b.curency1,"
               " COALESCE(b.rmb1,0) AS rmb1, COALESCE(b.货款人民币,0) AS 货款人民币"
               " FROM document a LEFT OUTER JOIN (SELECT invoice_id, %1 AS 已付货款, %2 AS 已结汇款, %3 AS 佣金,"
               " %4 AS 折人民币, %5 AS 外币运费, %6 AS 折人民币运费, %7 AS 国内运杂费, %8 AS 其他费用,"
               " SUM(COALESCE(tax,0)) AS 应退税金额, MAX(curency) AS curency1, SUM(COALESCE(rmb1,0)) AS rmb1,"
               " %9 AS 货款人民币 FROM sfmx GROUP BY invoice_id) b ON a.invoice_id = b.invoice_id")
        .arg(sumOf(QStringLiteral("amount"), QStringLiteral("'货款'")),
             sumOf(QStringLiteral("amount"), QStringLiteral("'结汇款'")),
             sumOf(QStringLiteral("amount"), QStringLiteral("'佣金回扣'")),
             sumOf(QStringLiteral("rate*amount"), QStringLiteral("'结汇款'")),
             sumOf(QStringLiteral("amount"), QStringLiteral("'海运费'")),
             sumOf(QStringLiteral("amount*rate"), QStringLiteral("'海运费'")),
             sumOf(QStringLiteral("amount"), QStringLiteral("'国内运杂费'")),
             sumOf(QStringLiteral("amount*rate"), others),
             sumOf(QStringLiteral("amount*rate"), QStringLiteral("'货款'")));
}

void installShipmentSummaryRules(Dataset &ds)
{
    io::declare(ds, {"总金额", "退税前利润", "退税后利润", "应付货款", "应收汇"});
    // Reads the aliases of shipmentSummarySql; renaming one there means renaming it here.
    ds.setCalcRule([](Dataset &d) {
        const auto r = [&d](const char *n) { return io::real(d, QString::fromUtf8(n)); };
        ShipmentInput in;
        in.cmethod = d.str(QStringLiteral("cmethod"));
        in.invoiceAmount = r("发票金额");
        in.stockInAmount = r("进仓金额");
        in.commission = r("commission");
        in.deduction = r("扣减费用");
        in.proceedsRmb = r("折人民币");
        in.goodsPaidRmb = r("货款人民币");
        in.freightRmb = r("折人民币运费");
        in.inlandFreight = r("国内运杂费");
        in.otherFees = r("其他费用");
        in.refund = r("实际退税金额");
        // This sum is in the payments' own currency and serves 应付货款, while the profit uses the RMB
        // sum 货款人民币 read above.
        in.goodsPaid = r("已付货款");
        in.proceeds = r("已结汇款");
        const ShipmentFigures x = shipmentSummary(in);
        d.setCalc(QStringLiteral("总金额"), io::variant(x.netAmount));
        d.setCalc(QStringLiteral("退税前利润"), io::variant(x.profitBeforeRefund));
        d.setCalc(QStringLiteral("退税后利润"), io::variant(x.profitAfterRefund));
        d.setCalc(QStringLiteral("应付货款"), io::variant(x.goodsPayable));
        d.setCalc(QStringLiteral("应收汇"), io::variant(x.receivable));
    });
}

void installContractProgressRules(Dataset &ds)
{
    io::declare(ds, {"备货进度", "出货进度", "成本测算"});
    // Progress is already rounded to whole percents, so it is shown without decimals.
    ds.setFieldFormat(QStringLiteral("备货进度"), QStringLiteral("0"));
    ds.setFieldFormat(QStringLiteral("出货进度"), QStringLiteral("0"));
    ds.setCalcRule([](Dataset &d) {
        const auto r = [&d](const char *n) { return io::real(d, QString::fromUtf8(n)); };
        ContractProgressInput in;
        in.contractQty = r("合同数量");
        in.contractAmount = r("合同金额");
        in.commission = r("commission");
        in.stockQty = r("备货数量");
        in.stockAmount = r("备货金额");
        in.shippedQty = r("出货数量");
        in.gnfee = r("gnfee");
        const ContractProgress p = contractProgress(in);
        // Both progress figures stay empty when the contract quantity is 0, and the cost estimate
        // when the net contract amount is 0.
        io::calc(d, QStringLiteral("备货进度"), p.stockProgress);
        io::calc(d, QStringLiteral("出货进度"), p.shipProgress);
        io::calc(d, QStringLiteral("成本测算"), p.costEstimate);
    });
}

void installYwCostRules(Dataset &ds)
{
    io::declare(ds, {"cost"});
    ds.setCalcRule([](Dataset &d) {
        // 700 rmb against 100 usd gives 7; with usd 0 the cost stays empty.
        io::calc(d, QStringLiteral("cost"), exchangeCost(io::real(d, QStringLiteral("rmb")), io::real(d, QStringLiteral("usd"))));
    });
}

} // namespace kv::rules
