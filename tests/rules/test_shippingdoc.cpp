// Shipping-document header: net amounts, dollar total, party, route and rate choices.
#include "data/rules/shippingdoc.h"
#include "shippingchecks.h"

#include <QTest>

using namespace kv::rules;

// Checks the functions behind a shipping document's header with plain values; no dataset is
// involved. Most tests take their cases from a _data slot and share fixed inputs, so a row shows
// only what varies. Much of it concerns fallbacks: what is used when there is no bank row, no
// forwarder or no forecast rate.
class TestShippingDoc : public QObject {
    Q_OBJECT
private slots:
    // Only "直接输入" makes the commission an amount; every other method, an empty one
    // included, is a percentage.
    void netAmounts_data()
    {
        QTest::addColumn<QString>("cmethod");
        QTest::addColumn<double>("commission");
        QTest::addColumn<bool>("yj");
        QTest::addColumn<double>("net");
        // The declared side takes off the commission but not the fee adjustment: 8000 − 300 =
        // 7700, without the −50.
        QTest::addColumn<double>("netDeclared");
        // total 10,000, fee adjustment -50, declared total 8,000
        QTest::newRow("amount") << kCommissionAmount << 300.0 << true << 9650.0 << 7700.0;
        // 3 % is taken from each total separately: 10000 − 300 − 50 = 9650 and 8000 − 240 = 7760.
        QTest::newRow("percentage") << kCommissionPercent << 3.0 << true << 9650.0 << 7760.0;
        QTest::newRow("empty method is a percentage") << QString() << 3.0 << true << 9650.0 << 7760.0;
        // The yj flag affects only the declared amount, which stays 8000; the net amount still
        // loses its commission.
        QTest::newRow("declared amount without commission") << kCommissionPercent << 3.0 << false << 9650.0 << 8000.0;
    }
    void netAmounts()
    {
        QFETCH(QString, cmethod);
        QFETCH(double, commission);
        QFETCH(bool, yj);
        QFETCH(double, net);
        QFETCH(double, netDeclared);
        QCOMPARE(double(netAmount(cmethod, 10000, commission, -50)), net);
        QCOMPARE(double(netDeclaredAmount(cmethod, 8000, commission, yj)), netDeclared);
    }

    void dollarTotal()
    {
        // 6.5 * 100 * 10,000 / 8.0 = 812,500 -> 8,125.00
        KV_COMPARE_OPT(usdAmount(6.5L, 10000, 8.0L), 8125.0);
        // A zero dollar rate gives no value, which avoids the division.
        KV_COMPARE_OPT(usdAmount(6.5L, 10000, 0), kEmpty);
        QCOMPARE(double(documentTotalCost(8.2L, 9200)), 75440.0);
    }

    void parties_data()
    {
        QTest::addColumn<bool>("hasBank");
        QTest::addColumn<QString>("bankNotify");
        QTest::addColumn<bool>("hasAgent");
        QTest::addColumn<QString>("notify");
        QTest::addColumn<QString>("orderer");
        QTest::addColumn<QString>("agent");
        // Name and address on two lines, joined by CR LF. This text stands in wherever the bank
        // row offers nothing.
        const QString p = QStringLiteral("ACME\r\n1 Main St");
        QTest::newRow("bank row with notify") << true << "NOTIFY X" << true << "NOTIFY X" << "TO ORDER" << "FWD1";
        // An empty notify in the bank row sets aside the whole row: the orderer is the applicant's
        // text too, although the bank has "TO ORDER".
        QTest::newRow("bank row, empty notify") << true << "" << true << p << p << "FWD1";
        QTest::newRow("no bank row, no forwarder") << false << "" << false << p << p << "";
    }
    void parties()
    {
        QFETCH(bool, hasBank);
        QFETCH(QString, bankNotify);
        QFETCH(bool, hasAgent);
        QFETCH(QString, notify);
        QFETCH(QString, orderer);
        QFETCH(QString, agent);
        const auto bank = hasBank ? std::optional<CustomerBank>(CustomerBank{bankNotify, QStringLiteral("TO ORDER")})
                                  : std::nullopt;
        const auto fwd = hasAgent ? std::optional<QString>(QStringLiteral("FWD1")) : std::nullopt;
        const PartyTexts t = partyTexts({QStringLiteral("ACME"), QStringLiteral("1 Main St")}, bank, fwd);
        QCOMPARE(t.applicant, QStringLiteral("ACME\r\n1 Main St"));
        // The consigneer follows the applicant in each case, with or without a bank row.
        QCOMPARE(t.consigneer, t.applicant);
        QCOMPARE(t.notify, notify);
        QCOMPARE(t.orderer, orderer);
        QCOMPARE(t.shipagentId, agent);

        // Only the second and fourth texts are given. They are used as they are, while the empty
        // ones fall back on the consignee "C".
        const ConsigneeFill f = fillFromConsignee(QStringLiteral("C"), {QString(), QStringLiteral("N"), QString(), QStringLiteral("O")});
        QCOMPARE(f.orderer, QStringLiteral("C"));
        QCOMPARE(f.notify, QStringLiteral("N"));
        QCOMPARE(f.invoiceName, QStringLiteral("C"));
        QCOMPARE(f.orgConsigneer, QStringLiteral("O"));
    }

    void route_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("manner");
        QTest::addColumn<QString>("route");
        QTest::newRow("direct") << "" << "BY SEA" << "FROM SHANGHAI TO HAMBURG BY SEA";
        QTest::newRow("via") << "ROTTERDAM" << "BY SEA" << "FROM SHANGHAI TO HAMBURG VIA ROTTERDAM BY SEA";
        // The blank before the manner is written even if the manner is empty, so the text ends in
        // a space; trimming it would fail this row.
        QTest::newRow("no manner keeps the blank") << "" << "" << "FROM SHANGHAI TO HAMBURG ";
    }
    void route()
    {
        QFETCH(QString, transport);
        QFETCH(QString, manner);
        QFETCH(QString, route);
        QCOMPARE(routeText(QStringLiteral("SHANGHAI"), QStringLiteral("HAMBURG"), transport, manner), route);
        // The shipper's code C1 is not part of the text, only name and address are.
        QCOMPARE(shipperText({QStringLiteral("C1"), QStringLiteral("DRAVON"), QStringLiteral("NINGBO")}),
                 QStringLiteral("DRAVON\r\nNINGBO"));
    }

    // The settlement month's forecast rates; a currency the forecast has no column for (or an
    // empty column) takes the currency table's rate instead of keeping an older one.
    void settlementMonthRates_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("hasForecast");
        QTest::addColumn<double>("rmbrate");
        QTest::addColumn<double>("rmbusdrate");
        QTest::newRow("USD forecast") << "USD" << true << 8.10 << 8.10;
        // The document's rate is the EUR forecast, but the dollar rate remains the USD one.
        QTest::newRow("EUR forecast") << "EUR" << true << 9.50 << 8.10;
        QTest::newRow("CAD has no column: table") << "CAD" << true << 5.90 << 8.10;
        QTest::newRow("JPY column empty: table") << "JPY" << true << 5.90 << 8.10;
        QTest::newRow("no forecast row: table and CNY dollar rate") << "CAD" << false << 5.90 << 8.27;
    }
    void settlementMonthRates()
    {
        QFETCH(QString, currency);
        QFETCH(bool, hasForecast);
        QFETCH(double, rmbrate);
        QFETCH(double, rmbusdrate);
        // Only USD and EUR are set. The JPY rate is left empty, which must work like a currency
        // without a column.
        ForecastRates fc;
        fc.usd = 8.10;
        fc.eur = 9.50;
        const auto forecast = hasForecast ? std::optional<ForecastRates>(fc) : std::nullopt;
        // 5.90 is the table rate of the document's currency, 8.27 the dollar rate of the CNY row.
        // The 1.4 is the currency's own dollar rate and must not appear in any result.
        const SheetRates r = settlementRates(currency, forecast, CurrencyRates{5.90, 1.4}, CurrencyRates{1, 8.27});
        KV_COMPARE_OPT(r.rmbrate, rmbrate);
        KV_COMPARE_OPT(r.rmbusdrate, rmbusdrate);
        // an unknown currency without forecast: 0, as the table gives nothing
        KV_COMPARE_OPT(settlementRates(currency, std::nullopt, std::nullopt, std::nullopt).rmbrate, 0.0);
    }
};

QTEST_GUILESS_MAIN(TestShippingDoc)
#include "test_shippingdoc.moc"
