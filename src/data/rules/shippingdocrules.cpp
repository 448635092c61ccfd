/*
 * Ties a shipping document's header to its cost sheet, its lines and the queue of verification
 * forms through change rules. A changed field goes through a lookup or the arithmetic of
 * shippingdoc, and the result is set on the header or the linked cost row. Setting a field runs
 * that field's own rules, so the order of writes matters. Currency and settlement date put rates
 * into the cost sheet, and a changed total is converted to dollars with the rates found there.
 */
#include "data/rules/shippingdocrules.h"

#include "data/engine/dataset.h"
#include "data/rules/costsheet.h"
#include "data/rules/shippingdatasetio.h"
#include "data/rules/shippingdoc.h"
#include "data/rules/shippingline.h"
#include "data/rules/verification.h"

#include <QPointer>

namespace kv::rules {

namespace {

// Figures can be read or set only on a current row; recNo is negative when there is none.
bool hasRow(const Dataset *ds) { return ds && ds->isOpen() && ds->recNo() >= 0; }

// Treats a lookup that was not supplied like one that found nothing, so callers test a single
// result.
template <typename T>
std::optional<T> ask(const std::function<std::optional<T>(const QString &)> &f, const QString &key)
{
    return f ? f(key) : std::nullopt;
}

std::optional<CurrencyRates> currencyRow(const RuleContext &ctx, const QString &code)
{
    return ask(ctx.currency, code);
}

Real docNetAmount(const Dataset &ds)
{
    return netAmount(ds.str(QStringLiteral("cmethod")), io::real(ds, QStringLiteral("totalamt")),
                     io::real(ds, QStringLiteral("commission")), io::real(ds, QStringLiteral("扣减费用")));
}

// The field name is a parameter because the editor calls it totalnetamt and the list TotalNetamt.
void netAmountsCalc(Dataset &ds, const QString &netField)
{
    const QString cmethod = ds.str(QStringLiteral("cmethod"));
    ds.setCalc(netField, io::variant(docNetAmount(ds)));
    ds.setCalc(QStringLiteral("报关金额净价"),
               io::variant(netDeclaredAmount(cmethod, io::real(ds, QStringLiteral("报关金额总计")),
                                             io::real(ds, QStringLiteral("commission")),
                                             ds.flag(QStringLiteral("yj")))));
}

VerificationFormRequest formRequest(const Dataset &doc, const RuleContext &ctx)
{
    VerificationFormRequest r;
    r.hxdbh = doc.str(QStringLiteral("checkout"));
    r.salesman = doc.str(QStringLiteral("salesman"));
    r.depart = doc.str(QStringLiteral("depart"));
    r.ywldrq = ctx.currentDate();
    r.port = doc.str(QStringLiteral("loadport"));
    // Computed from the stored fields, so it does not depend on totalnetamt having been
    // recalculated.
    r.cjzj = num::toStored(docNetAmount(doc));
    r.myfsdm = doc.str(QStringLiteral("myfsdm"));
    r.gjdm = doc.str(QStringLiteral("gjdm"));
    r.invoiceId = doc.str(QStringLiteral("invoice_id"));
    return r;
}

} // namespace

void changeRate(Dataset &doc, Dataset &cost, const RuleContext &ctx)
{
    if (!hasRow(&cost))
        return;
    const QString currency = doc.str(QStringLiteral("curency"));
    const QDate shrq = doc.date(QStringLiteral("shrq"));
    std::optional<ForecastRates> forecast;
    // Without a valid settlement date or a forecast source, settlementRates falls back to the
    // currency table.
    if (shrq.isValid() && ctx.forecast)
        forecast = ctx.forecast(shrq.year(), shrq.month());
    const SheetRates r = settlementRates(currency, forecast, currencyRow(ctx, currency),
                                         currencyRow(ctx, QStringLiteral("CNY")));
    // setIf skips an empty rate. With no forecast and a CNY row at 7.1, rmbusdrate becomes 7.1;
    // with no CNY row it becomes 0.
    io::setIf(cost, QStringLiteral("rmbrate"), r.rmbrate);
    io::setIf(cost, QStringLiteral("rmbusdrate"), r.rmbusdrate);
}

void createCostRow(Dataset &doc, Dataset &cost, const QString &bianhao, const RuleContext &ctx)
{
    cost.append();
    cost.setValue(QStringLiteral("bianhao"), bianhao);
    cost.setValue(QStringLiteral("invoice_id"), doc.str(QStringLiteral("invoice_id")));
    cost.setValue(QStringLiteral("ckfs"), kOwnExport);
    const QString currency = doc.str(QStringLiteral("curency"));
    if (!currency.isEmpty())
        cost.setValue(QStringLiteral("curency"), currency);
    // Has to follow the append, because changeRate returns at once when the sheet has no current
    // row; it reads the currency from the header, not from the new row.
    changeRate(doc, cost, ctx);
}

void installDocumentRules(Dataset &doc, const DocumentRuleLinks &links, const RuleContext &ctx)
{
    io::declare(doc, {"totalnetamt", "报关金额净价"});
    doc.setCalcRule([](Dataset &ds) { netAmountsCalc(ds, QStringLiteral("totalnetamt")); });

    // Freight and insurance follow each other between the header and its cost sheet.
    QPointer<Dataset> sheet(links.cost);
    // carry does nothing while the sheet has no current row or its row belongs to another
    // invoice_id.
    doc.onChange(QStringLiteral("freight"), [sheet](Dataset &ds) {
        io::carry(ds, QStringLiteral("freight"), sheet, QStringLiteral("usdfreight"));
    });
    doc.onChange(QStringLiteral("premium"), [sheet](Dataset &ds) {
        io::carry(ds, QStringLiteral("premium"), sheet, QStringLiteral("usdinsur"));
    });

    doc.onChange(QStringLiteral("companyName"), [ctx](Dataset &ds) {
        const auto c = ask(ctx.company, ds.str(QStringLiteral("companyName")));
        if (!c)
            return;
        ds.setValue(QStringLiteral("shipper"), shipperText(*c));
        ds.setValue(QStringLiteral("issuer"), c->nameE);
        ds.setValue(QStringLiteral("issuerAddr"), c->addrE);
        ds.setValue(QStringLiteral("company_id"), c->companyId);
    });

    doc.onChange(QStringLiteral("salesman"), [ctx](Dataset &ds) {
        if (const auto d = ask(ctx.personDepart, ds.str(QStringLiteral("salesman"))))
            ds.setValue(QStringLiteral("depart"), *d);
    });

    // The rules below keep plain pointers, so a linked cost sheet, line dataset and form queue
    // must live as long as doc can run these rules.
    Dataset *cost = links.cost;
    doc.onChange(QStringLiteral("curency"), [ctx, cost](Dataset &ds) {
        if (!hasRow(cost))
            return;
        cost->setValue(QStringLiteral("curency"), ds.str(QStringLiteral("curency")));
        changeRate(ds, *cost, ctx);
    });
    doc.onChange(QStringLiteral("shrq"), [ctx, cost](Dataset &ds) {
        // Only null needs testing here, since changeRate itself returns when the sheet has no row.
        if (cost)
            changeRate(ds, *cost, ctx);
    });

    doc.onChange(QStringLiteral("cust_id"), [ctx](Dataset &ds) {
        const QString id = ds.str(QStringLiteral("cust_id"));
        const auto customer = ask(ctx.customer, id);
        if (!customer)
            return;
        const PartyTexts t = partyTexts(*customer, ask(ctx.customerBank, id), ask(ctx.customerAgent, id));
        ds.setValue(QStringLiteral("applicant"), t.applicant);
        // Setting consigneer runs its rule, which fills an empty orderer and notify with the
        // consignee text; the two writes after it then put the texts chosen by partyTexts in
        // place. In the reverse order, an orderer left empty by the bank row would be filled
        // again.
        ds.setValue(QStringLiteral("consigneer"), t.consigneer);
        ds.setValue(QStringLiteral("orderer"), t.orderer);
        ds.setValue(QStringLiteral("notify"), t.notify);
        ds.setValue(QStringLiteral("shipagent_id"), t.shipagentId);
    });

    doc.onChange(QStringLiteral("consigneer"), [](Dataset &ds) {
        const ConsigneeFill now{ds.str(QStringLiteral("orderer")), ds.str(QStringLiteral("notify")),
                                ds.str(QStringLiteral("invoiceName")), ds.str(QStringLiteral("orgConsigneer"))};
        const ConsigneeFill f = fillFromConsignee(ds.value(QStringLiteral("consigneer")).toString(), now);
        // Writes only the fields whose text changed, so the rules of fields that were already
        // filled do not run.
        const auto put = [&ds](const char *field, const QString &was, const QString &is) {
            if (was != is)
                ds.setValue(QString::fromUtf8(field), is);
        };
        put("orderer", now.orderer, f.orderer);
        put("notify", now.notify, f.notify);
        put("invoiceName", now.invoiceName, f.invoiceName);
        put("orgConsigneer", now.orgConsigneer, f.orgConsigneer);
    });

    Dataset *lines = links.lines;
    doc.onChange(QStringLiteral("prcsize"), [lines](Dataset &ds) {
        if (!lines || ds.isNull(QStringLiteral("prcsize")))
            return;
        // An empty format leaves the unit price column as it is.
        const QString fmt = unitPriceFormat(ds.value(QStringLiteral("prcsize")).toInt());
        if (!fmt.isEmpty())
            lines->setFieldFormat(QStringLiteral("unitprice"), fmt);
    });

    // The route is rebuilt whole each time, so a hand-edited transRoute lasts until one of these
    // four fields changes.
    io::onChanges(doc, {"loadport", "destport", "transport", "transManner"}, [](Dataset &ds) {
        ds.setValue(QStringLiteral("transRoute"),
                    routeText(ds.str(QStringLiteral("loadport")), ds.str(QStringLiteral("destport")),
                              ds.str(QStringLiteral("transport")), ds.str(QStringLiteral("transManner"))));
    });

    doc.onChange(QStringLiteral("totalamt"), [cost](Dataset &ds) {
        if (!hasRow(cost))
            return;
        // A sheet whose dollar rate is 0 yields no amount, and usdamt1 keeps its value.
        io::setIf(ds, QStringLiteral("usdamt1"),
                  usdAmount(io::real(*cost, QStringLiteral("rmbrate")), io::real(ds, QStringLiteral("totalamt")),
                            io::real(*cost, QStringLiteral("rmbusdrate"))));
    });

    VerificationFormQueue *forms = links.forms;
    doc.onChange(QStringLiteral("checkout"), [ctx, forms](Dataset &ds) {
        if (forms)
            forms->add(formRequest(ds, ctx)); // an empty number is never queued
    });
    doc.onChange(QStringLiteral("process"), [ctx, forms](Dataset &ds) {
        const QString process = ds.str(QStringLiteral("process"));
        if (!forms || process.isEmpty())
            return;
        // Carries the checkout number along with the process text, so both reach the queue in one
        // request.
        VerificationFormRequest r = formRequest(ds, ctx);
        r.bgdbh = process;
        forms->add(r);
    });
}

void installDocumentListRules(Dataset &list)
{
    // The net amounts share netAmountsCalc with the editor, so both show the same figures for the
    // same row; totalcost is added for the list.
    io::declare(list, {"TotalNetamt", "报关金额净价", "totalcost"});
    list.setCalcRule([](Dataset &ds) {
        netAmountsCalc(ds, QStringLiteral("TotalNetamt"));
        ds.setCalc(QStringLiteral("totalcost"),
                   io::variant(documentTotalCost(io::real(ds, QStringLiteral("cost")),
                                                 io::real(ds, QStringLiteral("usdamt")))));
    });
}

} // namespace kv::rules
