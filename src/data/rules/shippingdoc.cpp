/*
 * Computes a shipping document's header amounts, texts and rates from plain arguments, without
 * touching a dataset. One test of the commission method steers both net amounts, so they read the
 * commission in the same way. An empty Opt tells the caller to keep the old figure, whereas 0 is a
 * result to be written.
 */
#include "data/rules/shippingdoc.h"

namespace kv::rules {

using num::roundEven;

bool commissionIsAmount(const QString &cmethod)
{
    return cmethod.trimmed() == kCommissionAmount;
}

Real netAmount(const QString &cmethod, Real totalamt, Real commission, Real deduction)
{
    // Total 1000, commission 5 and deduction 20 give 1000 - 5 + 20 = 1015 here, but 20 + 0.95 *
    // 1000 = 970 when the commission is a percentage.
    if (commissionIsAmount(cmethod))
        return totalamt - commission + deduction;
    return deduction + (1 - commission / 100) * totalamt;
}

Real netDeclaredAmount(const QString &cmethod, Real declaredTotal, Real commission, bool yj)
{
    if (!yj)
        return declaredTotal;
    if (commissionIsAmount(cmethod))
        return declaredTotal - commission;
    return (1 - commission / 100) * declaredTotal;
}

Real documentTotalCost(Real cost, Real usdamt)
{
    // Cost 7.1234 for 50.5 dollars gives 35973.17, rounded to 35973, so 359.73.
    return roundEven(cost * 100 * usdamt) / 100;
}

Opt usdAmount(Real rmbrate, Real totalamt, Real rmbusdrate)
{
    // Avoids a division by zero. Rate 7.8, total 1000 and dollar rate 7.2 give 1083.33.
    if (rmbusdrate == 0)
        return std::nullopt;
    return roundEven(rmbrate * 100 * totalamt / rmbusdrate) / 100;
}

QString partyText(const QString &name, const QString &address)
{
    return name + QStringLiteral("\r\n") + address;
}

PartyTexts partyTexts(const CustomerTexts &customer, const std::optional<CustomerBank> &bank,
                      const std::optional<QString> &agent)
{
    PartyTexts t;
    const QString p = partyText(customer.name, customer.address);
    t.applicant = p;
    t.consigneer = p;
    // The notify text alone decides: when it is filled, orderer comes from the bank row too, even
    // if it is empty there.
    if (bank && !bank->notify.isEmpty()) {
        t.notify = bank->notify;
        t.orderer = bank->orderer;
    } else {
        t.notify = p;
        t.orderer = p;
    }
    t.shipagentId = agent.value_or(QString());
    return t;
}

ConsigneeFill fillFromConsignee(const QString &consigneer, const ConsigneeFill &current)
{
    ConsigneeFill f = current;
    for (QString *s : {&f.orderer, &f.notify, &f.invoiceName, &f.orgConsigneer})
        if (s->isEmpty())
            *s = consigneer;
    return f;
}

QString routeText(const QString &loadport, const QString &destport, const QString &transport,
                  const QString &transManner)
{
    QString r = QStringLiteral("FROM ") + loadport + QStringLiteral(" TO ") + destport;
    if (!transport.isEmpty())
        r += QStringLiteral(" VIA ") + transport;
    return r + QLatin1Char(' ') + transManner;
}

QString shipperText(const CompanyTexts &company)
{
    return company.nameE + QStringLiteral("\r\n") + company.addrE;
}

bool isRmb(const QString &currency)
{
    const QString c = currency.trimmed();
    return c.compare(QLatin1String("RMB"), Qt::CaseInsensitive) == 0
        || c.compare(QLatin1String("CNY"), Qt::CaseInsensitive) == 0;
}

static std::optional<double> forecastColumn(const ForecastRates &f, const QString &currency)
{
    // Matches codes without regard to case or outer blanks; nullopt stands for both an unlisted
    // currency and an empty column.
    const QString c = currency.trimmed().toUpper();
    if (c == QLatin1String("USD")) return f.usd;
    if (c == QLatin1String("JPY")) return f.jpy;
    if (c == QLatin1String("EUR")) return f.eur;
    if (c == QLatin1String("HKD")) return f.hkd;
    if (c == QLatin1String("GBP")) return f.gbp;
    if (c == QLatin1String("AUD")) return f.aud;
    return std::nullopt;
}

SheetRates settlementRates(const QString &currency, const std::optional<ForecastRates> &forecast,
                           const std::optional<CurrencyRates> &currencyRow,
                           const std::optional<CurrencyRates> &cnyRow)
{
    SheetRates r;
    const Opt tableRate = currencyRow ? Opt(currencyRow->rmbrate) : std::nullopt;
    const Opt tableUsd = cnyRow ? Opt(cnyRow->usdrate) : std::nullopt;
    // Without a forecast, a missing table row yields 0, which overwrites the sheet's rate; with
    // one, a missing rate stays empty and the sheet keeps its own.
    if (!forecast) {
        r.rmbrate = tableRate.value_or(0);
        r.rmbusdrate = tableUsd.value_or(0);
        return r;
    }
    const std::optional<double> col = forecastColumn(*forecast, currency);
    r.rmbrate = col ? Opt(*col) : tableRate;
    r.rmbusdrate = forecast->usd ? Opt(*forecast->usd) : tableUsd;
    return r;
}

} // namespace kv::rules
