#pragma once
// Lookups and the clock that field rules need, handed in by the data module that installs
// the rules. Every lookup goes by the key that was just set (a currency code, a unit name, a
// person's name), never by the current row of a shared list. A callback that is not set, or
// that finds nothing, returns nullopt; the rule then leaves its target as it was.
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace kv::rules {

// A row of the currency table: RMB per unit and units per US dollar.
struct CurrencyRates {
    double rmbrate = 0;
    double usdrate = 0;
};

// The forecast RMB rates of one month (table yqrate); a column left empty is nullopt.
struct ForecastRates {
    std::optional<double> usd, jpy, eur, hkd, gbp, aud;
};

// The exporting company as the documents print it.
struct CompanyTexts {
    QString companyId;
    QString nameE;
    QString addrE;
};

struct CustomerTexts {
    QString name;    // customer.customer
    QString address; // customer.address
};

// The first bank row of a customer (custbank).
struct CustomerBank {
    QString notify;
    QString orderer;
};

struct RuleContext {
    // Today's date; unset means the system clock.
    std::function<QDate()> today;
    QDate currentDate() const { return today ? today() : QDate::currentDate(); }

    std::function<std::optional<CurrencyRates>(const QString &currency)> currency;
    std::function<std::optional<ForecastRates>(int year, int month)> forecast;
    std::function<std::optional<CompanyTexts>(const QString &companyName)> company;
    // person.depart of the person with this name
    std::function<std::optional<QString>(const QString &personName)> personDepart;
    // depart.depart of the person's depart_id (memos)
    std::function<std::optional<QString>(const QString &personName)> personDepartById;
    std::function<std::optional<CustomerTexts>(const QString &custId)> customer;
    std::function<std::optional<CustomerBank>(const QString &custId)> customerBank;
    // custagent.shipagent_id of the customer's first forwarder row
    std::function<std::optional<QString>(const QString &custId)> customerAgent;
    // unit.unit_c of an English unit name
    std::function<std::optional<QString>(const QString &unit)> unitChinese;
    // A column of the settings row yuqi (invalid when the row or the column is missing).
    std::function<QVariant(const QString &field)> setting;
};

} // namespace kv::rules
