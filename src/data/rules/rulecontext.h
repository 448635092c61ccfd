#pragma once
// Lookups and the clock that field rules need, handed in by the data module that installs
// the rules. Every lookup goes by the key that was just set (a currency code, a unit name, a
// person's name), never by the current row of a shared list. A callback that is not set, or
// that finds nothing, returns nullopt; the rule then leaves its target as it was.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QHash>
#include <functional>
#include <memory>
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

// The company's price code (tables mima and mimaset): the code letters of each character
// and whether a random four-digit number goes in front (ck1) and behind (ck2).
struct PriceCode {
    QHash<QChar, QString> codes; // character (lower case) → code letters
    bool ck1 = false, ck2 = false;
};

// Contact data of a partner that a sample copies.
struct PartnerContact {
    QString address, tel, fax, zip, contactor, state, specialterms;
};

class PendingWrites;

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

    // Shows a refusal or notice to the user (a message box in the editors).
    std::function<void(const QString &text)> message;
    std::function<std::optional<PriceCode>()> priceCode;
    // The latest price given to a customer for an item in a currency (price history), if any.
    std::function<std::optional<double>(const QString &custId, const QString &gsitem, const QString &currency)>
        latestPrice;
    std::function<std::optional<PartnerContact>(const QString &custId)> partner;
    // Chinese name of a country (statename.gjmc by its English name).
    std::function<std::optional<QString>(const QString &country)> countryChinese;
    // Writes to other records that change rules ask for; the save of the record that caused
    // them applies them in its transaction, a cancel drops them (see utils.h).
    std::shared_ptr<PendingWrites> pending;
};

} // namespace kv::rules
