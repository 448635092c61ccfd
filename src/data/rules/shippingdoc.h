#pragma once
// Arithmetic and texts of a shipping document's header: net amounts by commission method,
// the US-dollar total, the party, shipper and route texts, and the settlement-month rates
// that the document hands to its cost sheet.
#include "data/rules/numeric.h"
#include "data/rules/rulecontext.h"

#include <QString>
#include <optional>

namespace kv::rules {

using num::Opt;
using num::Real;

inline const QString kCommissionAmount = QStringLiteral("直接输入");
inline const QString kCommissionPercent = QStringLiteral("按百分比");

// True when the commission method makes `commission` an amount ("直接输入"); every other
// method, an empty one included, makes it a percentage of the total. The header, the
// document list, the receivables and the shipment summary all ask this one function.
bool commissionIsAmount(const QString &cmethod);

// Net amount of a document: the total less the commission, plus the fee adjustment.
// Percentage: deduction + (1 - commission / 100) * total; amount: total - commission +
// deduction. Not rounded.
Real netAmount(const QString &cmethod, Real totalamt, Real commission, Real deduction);

// Net declared amount: the commission reduces the declared total only when `yj` is set.
Real netDeclaredAmount(const QString &cmethod, Real declaredTotal, Real commission, bool yj);

// Exchange cost of the whole document (list figure): round(cost * 100 * usdamt) / 100.
Real documentTotalCost(Real cost, Real usdamt);

// Invoice total in US dollars: round(rmbrate * 100 * total / rmbusdrate) / 100; nullopt
// (leave it as it was) when the dollar rate is 0.
Opt usdAmount(Real rmbrate, Real totalamt, Real rmbusdrate);

// "name\r\naddress": the applicant and consignee text of a party.
QString partyText(const QString &name, const QString &address);

// The party texts that a customer pick fills in.
struct PartyTexts {
    QString applicant;
    QString consigneer;
    QString orderer;
    QString notify;
    QString shipagentId; // empty when the customer has no forwarder row
};
// Notify and orderer come from the customer's bank row when its notify text is filled,
// otherwise both are the customer's own name and address.
PartyTexts partyTexts(const CustomerTexts &customer, const std::optional<CustomerBank> &bank,
                      const std::optional<QString> &agent);

// Fields that take the consignee text while they are empty.
struct ConsigneeFill {
    QString orderer;
    QString notify;
    QString invoiceName;
    QString orgConsigneer;
};
ConsigneeFill fillFromConsignee(const QString &consigneer, const ConsigneeFill &current);

// "FROM <load> TO <dest> [VIA <transport> ]<manner>"; the blank before the manner stays
// even when the manner is empty.
QString routeText(const QString &loadport, const QString &destport, const QString &transport,
                  const QString &transManner);

// Shipper text of the exporting company: English name, line break, English address.
QString shipperText(const CompanyTexts &company);

// RMB rates of the cost sheet for the document's expected settlement month.
struct SheetRates {
    Opt rmbrate;    // RMB per unit of the document currency; nullopt: leave as it was
    Opt rmbusdrate; // RMB per US dollar; nullopt: leave as it was
};
// With a forecast row for the month: the currency's forecast column and the forecast dollar
// rate. A currency without a forecast column (or with an empty one) takes its rate from the
// currency table; so does the dollar rate when the forecast leaves it empty. Without a
// forecast row: the currency table's RMB rate (0 for an unknown currency) and the CNY row's
// dollar rate.
SheetRates settlementRates(const QString &currency, const std::optional<ForecastRates> &forecast,
                           const std::optional<CurrencyRates> &currencyRow,
                           const std::optional<CurrencyRates> &cnyRow);

// True for "RMB" and "CNY" (any letter case).
bool isRmb(const QString &currency);

} // namespace kv::rules
