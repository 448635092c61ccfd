// Repricing one commodity's export price (rules/exportprice.h) and the dialogs' input checks.
#include "data/rules/exportprice.h"

#include <QTest>

using namespace kv;
using namespace kv::rules;

// Two table-driven tests: one for the arithmetic on a commodity's prices, one for the check that
// turns the dialog's input into the settings for that arithmetic. Neither needs a database or an
// application object.
class TestExportPrice : public QObject {
    Q_OBJECT
private slots:
    // A row gives the settings, then the commodity's old prices, rate and decimals, then the three
    // expected results. The setting that belongs to the other method is 0 in each row, so a result
    // that used it by mistake would differ.
    void repriced_data()
    {
        QTest::addColumn<int>("method"); // 0 by rate, 1 by percent
        QTest::addColumn<double>("exchangeRate");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("alsoFactory");
        QTest::addColumn<double>("rmb");
        QTest::addColumn<double>("usd");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("prcsize");
        QTest::addColumn<double>("newRmb");
        QTest::addColumn<double>("newUsd");
        QTest::addColumn<double>("newRate");
        // 10 / 6.8 = 1.470588… → 1.47; the commodity takes the rate 6.8.
        QTest::newRow("rate 6.8") << 0 << 6.8 << 0.0 << false << 10.0 << 0.0 << 0.0 << 2 << 10.0 << 1.47 << 6.8;
        // f = 1.1: 10 × 1.1 = 11, 1.5 × 1.1 = 1.65; rate round(11 × 1000 / 1.65) / 1000 = round(6666.67) / 1000 = 6.667.
        QTest::newRow("+10% with yuan") << 1 << 0.0 << 10.0 << true << 10.0 << 1.5 << 6.0 << 2 << 11.0 << 1.65 << 6.667;
        // Without the yuan price: 10 stays, 1.5 × 1.1 = 1.65, rate 10000 / 1.65 = 6060.6… → 6.061.
        QTest::newRow("+10% dollars only") << 1 << 0.0 << 10.0 << false << 10.0 << 1.5 << 6.0 << 2 << 10.0 << 1.65 << 6.061;
        // −100 %: the price becomes 0 and the rate cannot be worked out, so it stays.
        QTest::newRow("-100%") << 1 << 0.0 << -100.0 << true << 10.0 << 1.5 << 6.5 << 2 << 0.0 << 0.0 << 6.5;
        // Whole dollars, ties to even: 10 / 4 = 2.5 → 2; 14 / 4 = 3.5 → 4.
        QTest::newRow("prcsize 0, 2.5") << 0 << 4.0 << 0.0 << false << 10.0 << 0.0 << 0.0 << 0 << 10.0 << 2.0 << 4.0;
        // The two rows with whole dollars belong together: 3.5 becomes 4 under ordinary rounding
        // as well, and only 2.5 → 2 shows that ties go to the even number.
        QTest::newRow("prcsize 0, 3.5") << 0 << 4.0 << 0.0 << false << 14.0 << 0.0 << 0.0 << 0 << 14.0 << 4.0 << 4.0;
        // Six decimals: 1 / 3 = 0.333333…; 7 decimals is no export-price setting: unrounded.
        QTest::newRow("prcsize 6") << 0 << 3.0 << 0.0 << false << 1.0 << 0.0 << 0.0 << 6 << 1.0 << 0.333333 << 3.0;
        // QCOMPARE allows doubles only a very small relative difference, so a price still rounded
        // to 0.333333 would fail against 1.0 / 3.0.
        QTest::newRow("prcsize 7 unrounded") << 0 << 3.0 << 0.0 << false << 1.0 << 0.0 << 0.0 << 7 << 1.0 << 1.0 / 3.0 << 3.0;
        // A zero dollar price scaled stays 0 and keeps its rate.
        QTest::newRow("zero usd +5%") << 1 << 0.0 << 5.0 << false << 8.0 << 0.0 << 7.1 << 2 << 8.0 << 0.0 << 7.1;
    }
    void repriced()
    {
        QFETCH(int, method);
        QFETCH(double, exchangeRate);
        QFETCH(double, percent);
        QFETCH(bool, alsoFactory);
        QFETCH(double, rmb);
        QFETCH(double, usd);
        QFETCH(double, rate);
        QFETCH(int, prcsize);
        QFETCH(double, newRmb);
        QFETCH(double, newUsd);
        QFETCH(double, newRate);
        RepriceSettings s;
        // The table holds the method as an int, so the enum needs no metatype declaration;
        // anything but 0 means by percent.
        s.method = method == 0 ? RepriceMethod::ByRate : RepriceMethod::ByPercent;
        s.exchangeRate = exchangeRate;
        s.percent = percent;
        s.alsoFactoryPrice = alsoFactory;
        // The braces fill the commodity by position, so this order must follow the order of its
        // members: yuan price, dollar price, rate, decimals.
        const CommodityPrices out = repricedCommodity({rmb, usd, rate, prcsize}, s);
        // The fuzzy comparison of doubles gives no leeway against 0, so the rows that expect a
        // price of 0 need exactly 0.
        QCOMPARE(double(out.rmbprice), newRmb);
        QCOMPARE(double(out.usdprice), newUsd);
        // By percent, the rate is worked out again from the new prices and kept to three decimals;
        // where the new dollar price is 0 the old rate is expected.
        QCOMPARE(double(out.rate), newRate);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("method");
        // The percentage is passed as the text typed, since telling "abc" or an empty field from a
        // real 0 is part of the check; the rate arrives as a number.
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("message");
        QTest::newRow("percent not a number") << 1 << QStringLiteral("abc") << 6.8 << QStringLiteral("请输入增减百分比");
        QTest::newRow("percent empty") << 1 << QString() << 6.8 << QStringLiteral("请输入增减百分比");
        // The blanks around the 0 are ignored, so this is a valid number refused for its value,
        // with another message than text that is no number.
        QTest::newRow("percent 0") << 1 << QStringLiteral(" 0 ") << 6.8 << QStringLiteral("增减百分比不能为0");
        // The rate of 0 is no obstacle here: by percent, only the percentage is checked.
        QTest::newRow("percent -12.5 ok") << 1 << QStringLiteral("-12.5") << 0.0 << QString();
        // The reverse case: by rate, the unreadable percentage is ignored and the message is about
        // the rate.
        QTest::newRow("rate 0") << 0 << QStringLiteral("abc") << 0.0 << QStringLiteral("请输入换汇率");
        QTest::newRow("rate negative") << 0 << QString() << -1.0 << QStringLiteral("请输入换汇率");
        QTest::newRow("rate ok") << 0 << QString() << 6.8 << QString();
    }
    void refusals()
    {
        QFETCH(int, method);
        QFETCH(QString, percent);
        QFETCH(double, rate);
        QFETCH(QString, message);
        RepriceSettings s;
        // Returns the message to show, or no value when the input is accepted; in that case the
        // settings are filled in through the pointer.
        const auto r = repriceInputRefusal(method == 0 ? RepriceMethod::ByRate : RepriceMethod::ByPercent, percent, rate, true, &s);
        // An accepted input is compared as an empty text, which is why the rows marked ok have an
        // empty message.
        QCOMPARE(r.value_or(QString()), message);
        // Only one row by percent is accepted, so its -12.5 is written here directly. A further
        // accepted percentage would need an expected value in the table.
        if (!r && method == 1) {
            QCOMPARE(double(s.percent), -12.5);
            QVERIFY(s.alsoFactoryPrice);
        }
    }
};

// Runs without any application object, which is enough for plain calculations and text checks.
QTEST_APPLESS_MAIN(TestExportPrice)
#include "test_exportprice.moc"
