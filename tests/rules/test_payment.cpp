// Receipts and payments, goods payables, receivables and fee payables.
#include "data/rules/feepayable.h"
#include "data/rules/payment.h"
#include "shippingchecks.h"

#include <QTest>

using namespace kv::rules;

// Checks the money rules for payments, goods payables, receivables and fees against sums worked by
// hand. Slots with a _data partner run once per row; the others build one case in place. Figures
// that may be missing are compared through KV_COMPARE_OPT, with kEmpty as the expected "no value",
// so that an empty figure and a zero stay distinct. Today's date is passed in where a rule counts
// days, which keeps the results the same on every run.
class TestPayment : public QObject {
    Q_OBJECT
private slots:
    void registerRow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("usdrate");
        QTest::addColumn<double>("jhrate");
        QTest::addColumn<double>("rmb");
        QTest::addColumn<double>("usdamt");
        QTest::addColumn<double>("fusd");
        QTest::addColumn<double>("rmb2");
        QTest::addColumn<double>("amount2");
        // An expense keeps rmb and usdamt positive and turns the sign only in rmb2 and amount2.
        // Without a settlement rate (0) fusd stays empty.
        QTest::newRow("expense in USD") << "支出" << 1000.0 << 8.27 << 1.0 << 0.0 << 8270.0 << 1000.0 << kEmpty << -8270.0 << -1000.0;
        // 8,270 / 8.2 = 1,008.536… -> 1,008.54
        QTest::newRow("proceeds with settlement rate") << "收入" << 1000.0 << 8.27 << 1.0 << 8.2 << 8270.0 << 1000.0 << 1008.54 << 8270.0 << 1000.0;
        // A dollar rate of 0 leaves usdamt empty, while the RMB figure is still computed: 500 × 1
        // = 500.
        QTest::newRow("no dollar rate") << "支出" << 500.0 << 1.0 << 0.0 << 0.0 << 500.0 << kEmpty << kEmpty << -500.0 << -500.0;
    }
    void registerRow()
    {
        QFETCH(QString, item);
        QFETCH(double, amount);
        QFETCH(double, rate);
        QFETCH(double, usdrate);
        QFETCH(double, jhrate);
        QFETCH(double, rmb);
        QFETCH(double, usdamt);
        QFETCH(double, fusd);
        QFETCH(double, rmb2);
        QFETCH(double, amount2);
        const PaymentFigures f = paymentFigures(amount, rate, usdrate, jhrate, item);
        QCOMPARE(double(f.rmb), rmb);
        KV_COMPARE_OPT(f.usdamt, usdamt);
        KV_COMPARE_OPT(f.fusd, fusd);
        QCOMPARE(double(f.rmb2), rmb2);
        QCOMPARE(double(f.amount2), amount2);
    }

    void currencyRates()
    {
        // The CNY rate is 1 whatever the table says, here 1.01; the dollar rate is still taken
        // from the table.
        const PaymentRates cny = paymentRates(QStringLiteral("CNY"), CurrencyRates{1.01, 8.27});
        KV_COMPARE_OPT(cny.rate, 1.0);
        KV_COMPARE_OPT(cny.usdrate, 8.27);
        const PaymentRates eur = paymentRates(QStringLiteral("EUR"), CurrencyRates{9.5, 0.87});
        KV_COMPARE_OPT(eur.rate, 9.5);
        KV_COMPARE_OPT(eur.usdrate, 0.87);
        // A currency without rates gives two empty figures; a default of 1 would pass foreign
        // money off as RMB.
        const PaymentRates unknown = paymentRates(QStringLiteral("XYZ"), std::nullopt);
        KV_COMPARE_OPT(unknown.rate, kEmpty);
        KV_COMPARE_OPT(unknown.usdrate, kEmpty);
    }

    // The refund of a goods payment is computed only in the goods-payment window.
    void goodsPaymentRefund_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("goodsMode");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("addtax");
        QTest::addColumn<double>("taxrate");
        // 11,700 / 1.17 * 0.13 = 1,300
        QTest::newRow("goods payment, goods window") << "货款" << true << 1300.0 << kEmpty << kEmpty;
        // Outside the goods window all three figures stay empty, which is not the same as the
        // zeros of the next row.
        QTest::newRow("goods payment, register") << "货款" << false << kEmpty << kEmpty << kEmpty;
        // Another kind of payment in the goods window gets explicit zeros in all three figures.
        QTest::newRow("freight, goods window clears") << "海运费" << true << 0.0 << 0.0 << 0.0;
    }
    void goodsPaymentRefund()
    {
        QFETCH(QString, kind);
        QFETCH(bool, goodsMode);
        QFETCH(double, tax);
        QFETCH(double, addtax);
        QFETCH(double, taxrate);
        // 17 is the VAT rate taken out of the 11,700, and 13 the refund rate applied to what
        // remains.
        const PaymentAmountFigures f = paymentAmount(11700, 1, kind, 17, 13, goodsMode);
        QCOMPARE(double(f.rmb1), 11700.0);
        KV_COMPARE_OPT(f.tax, tax);
        KV_COMPARE_OPT(f.addtax, addtax);
        KV_COMPARE_OPT(f.taxrate, taxrate);
    }

    // Today is fixed at 2024-03-31. Shipment 2024-01-01 with 60 days' term: due 2024-03-01.
    void goodsPayables_data()
    {
        QTest::addColumn<double>("paid");
        QTest::addColumn<QDate>("shipment");
        QTest::addColumn<double>("payamount");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<int>("overdue"); // -1: empty
        // 1000 − 400 − 50 = 550 is open. 2024 is a leap year, so 60 days from 1 January end on 1
        // March, 30 days before the 31st.
        QTest::newRow("overdue") << 400.0 << QDate(2024, 1, 1) << 550.0 << QDate(2024, 3, 1) << 30;
        // 1000 − 950 − 50 = 0: the due date is still given, but with nothing open there are no
        // overdue days.
        QTest::newRow("paid up") << 950.0 << QDate(2024, 1, 1) << 0.0 << QDate(2024, 3, 1) << -1;
        QTest::newRow("due in the future") << 400.0 << QDate(2024, 3, 1) << 550.0 << QDate(2024, 4, 30) << -1;
        // On the due date itself the payable is not yet overdue, and the result is empty rather
        // than 0.
        QTest::newRow("due today") << 400.0 << QDate(2024, 1, 31) << 550.0 << QDate(2024, 3, 31) << -1;
        // Without a shipment date there is no due date, but the open amount is still worked out.
        QTest::newRow("no sailing date") << 400.0 << QDate() << 550.0 << QDate() << -1;
    }
    void goodsPayables()
    {
        QFETCH(double, paid);
        QFETCH(QDate, shipment);
        QFETCH(double, payamount);
        QFETCH(QDate, due);
        QFETCH(int, overdue);
        const GoodsPayable g = goodsPayable(1000, paid, 50, shipment, 60, QDate(2024, 3, 31));
        QCOMPARE(double(g.payamount), payamount);
        QCOMPARE(g.dueDate.value_or(QDate()), due);
        // Since -1 stands for empty, a result of 0 would fail in the rows that expect no overdue
        // days.
        QCOMPARE(g.overdueDays.value_or(-1), overdue);
    }

    void receivables_data()
    {
        QTest::addColumn<QString>("cmethod");
        QTest::addColumn<double>("received");
        QTest::addColumn<QDate>("shrq");
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("delay"); // -1: empty
        // net 10,000 * 0.97 = 9,700 (percentage, an empty method too) or 10,000 - 3 = 9,997
        QTest::newRow("open and late") << "按百分比" << 5000.0 << QDate(2024, 3, 1) << 4700.0 << 30;
        QTest::newRow("empty method is a percentage") << "" << 5000.0 << QDate(2024, 3, 1) << 4700.0 << 30;
        // Here the commission of 3 is an amount: 10,000 − 3 − 5,000 = 4,997.
        QTest::newRow("amount commission") << "直接输入" << 5000.0 << QDate(2024, 3, 1) << 4997.0 << 30;
        // The expected date has passed, but with 9,700 − 9,700 = 0 open no delay is counted.
        QTest::newRow("fully received") << "按百分比" << 9700.0 << QDate(2024, 3, 1) << 0.0 << -1;
        QTest::newRow("not yet expected") << "按百分比" << 0.0 << QDate(2024, 4, 1) << 9700.0 << -1;
        QTest::newRow("no expected date") << "按百分比" << 0.0 << QDate() << 9700.0 << -1;
    }
    void receivables()
    {
        QFETCH(QString, cmethod);
        QFETCH(double, received);
        QFETCH(QDate, shrq);
        QFETCH(double, balance);
        QFETCH(int, delay);
        // The same 3 is read as a percentage or as an amount, depending on cmethod.
        const Receivable r = receivable(cmethod, 10000, 3, 0, received, shrq, QDate(2024, 3, 31));
        QCOMPARE(double(r.amtbalance), balance);
        QCOMPARE(r.delaydays.value_or(-1), delay);
    }

    void feeRowsFromCostSheet()
    {
        CostSheetFees s;
        s.rmbusdrate = 8.27;
        s.usdfreight = 500;
        s.frmb = 4135;
        s.customfee = 150;
        // Payees and fee rows share their index: payee 0 belongs to the sea freight in row 0,
        // payee 3 to the customs fee in row 3.
        s.payees[0] = QStringLiteral("SHIPCO");
        s.payees[3] = QStringLiteral("BROKER");
        const auto rows = feeRows(s);
        QCOMPARE(rows[0].descriptio, QStringLiteral("海运费"));
        QCOMPARE(rows[0].curency, QStringLiteral("USD"));
        KV_COMPARE_OPT(rows[0].rate, 8.27);
        KV_COMPARE_OPT(rows[0].amount, 500.0);
        KV_COMPARE_OPT(rows[0].rmb, 4135.0);
        QCOMPARE(rows[0].custId, QStringLiteral("SHIPCO"));
        QCOMPARE(rows[3].descriptio, QStringLiteral("报关费"));
        QCOMPARE(rows[3].curency, QStringLiteral("RMB"));
        KV_COMPARE_OPT(rows[3].amount, 150.0);
        QCOMPARE(rows[3].custId, QStringLiteral("BROKER"));
        QCOMPARE(rows[8].descriptio, QStringLiteral("其它费用"));

        // Without a cost sheet the rows still exist and carry their names; only the figures are
        // empty.
        const auto bare = feeRows(std::nullopt);
        QCOMPARE(bare[2].descriptio, QStringLiteral("保险费"));
        KV_COMPARE_OPT(bare[2].amount, kEmpty);
        const FeeRowFigures f = feeRowFigures(bare[2].amount, kv::num::Opt(0), bare[2].rate);
        // An empty fee counts as 0 in the open balance, so 0 − 0 gives 0 and not an empty figure.
        KV_COMPARE_OPT(f.amount2, 0.0);
        KV_COMPARE_OPT(f.yifurmb, kEmpty);
    }

    // Payments of a fee in several currencies are summed in the fee's own currency.
    void paidSums()
    {
        const std::vector<PaidEntry> paid = {
            {QStringLiteral("USD"), 300, 8.27, QDate(2024, 2, 1)},
            {QStringLiteral("RMB"), 827, 1, QDate(2024, 2, 10)},  // 100 dollars at the fee's rate
        };
        // The RMB payment is turned into dollars at the fee's rate, 827 ÷ 8.27 = 100, and added to
        // the 300.
        const PaidSum usd = paidInCurrency(QStringLiteral("USD"), 8.27, paid);
        KV_COMPARE_OPT(usd.amount, 400.0);
        QCOMPARE(usd.lastDate, QDate(2024, 2, 10));
        // Here each payment uses its own rate: 300 × 8.27 + 827 × 1 = 2,481 + 827 = 3,308.
        QCOMPARE(double(paidRmb(paid)), 3308.0);
        // With a fee rate of 0 the RMB payment cannot be converted, so the whole sum is empty
        // instead of a partial 300.
        KV_COMPARE_OPT(paidInCurrency(QStringLiteral("USD"), 0, paid).amount, kEmpty);
        // CNY and RMB count as the same currency, so no conversion is needed.
        KV_COMPARE_OPT(paidInCurrency(QStringLiteral("RMB"), 1, {{QStringLiteral("CNY"), 50, 1, {}}}).amount, 50.0);
        // No payments at all is a known sum of 0, not an empty one.
        KV_COMPARE_OPT(paidInCurrency(QStringLiteral("RMB"), 1, {}).amount, 0.0);

        const FeeRowFigures f = feeRowFigures(500.0L, 400.0L, 8.27L);
        // 500 − 400 = 100 is open; at 8.27 that is 827 in RMB, and the 400 paid come to 3,308.
        KV_COMPARE_OPT(f.amount2, 100.0);
        KV_COMPARE_OPT(f.yifurmb, 3308.0);
        KV_COMPARE_OPT(f.yingfurmb, 827.0);
    }

    void feePayablesList()
    {
        FeePayablesInput in;
        in.seaFreight = 500;
        in.seaFreightPaid = 300;
        in.inlandFreight = 800;
        in.insurance = 20;
        in.portfee = 100;
        in.customfee = 150;
        in.jjfee = 50;
        in.otherPaid = 120;
        const FeePayables p = feePayables(in);
        // 100 + 150 + 50 = 300; freight and insurance are kept out of this sum because they have
        // open figures of their own.
        QCOMPARE(double(p.otherFees), 300.0);
        QCOMPARE(double(p.seaFreightOpen), 200.0);
        // No inland payment was set, and a missing payment counts as 0, so the full 800 is open.
        QCOMPARE(double(p.inlandOpen), 800.0);
        QCOMPARE(double(p.insuranceOpen), 20.0);
        // Payments of other fees are set against their sum, not against single fees: 300 − 120 =
        // 180.
        QCOMPARE(double(p.otherOpen), 180.0);
    }
};

QTEST_GUILESS_MAIN(TestPayment)
#include "test_payment.moc"
