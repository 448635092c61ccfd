// Purchase view of shipped lines, shipment summary, contract progress.
#include "data/rules/purchaseview.h"
#include "shippingchecks.h"

#include <QTest>

using namespace kv::rules;

// Checks three levels of figures: a shipped line seen from the purchase side, the result of a
// whole shipment, and the progress of a contract. The _data slots supply the rows for their
// partners, which fill an input struct, call one rule and compare the outcome. Figures that cannot
// be worked out are expected as kEmpty, not as 0, and much of the table data tests just that
// difference.
class TestPurchaseView : public QObject {
    Q_OBJECT
private slots:
    // Purchase price 250 per hundred, RMB price 250, VAT 17 %, refund 13 %, net 100 kg.
    // 1,200 shipped: amount = ghrmb = 3,000; taxamt = R2(3,000 / 1.17) = 2,564.10;
    // tax = R2(0.13 * 3,000 / 1.17) = 333.33; addtaxamt = round(3,000 * 17 / 1.17) / 100 = 435.90;
    // kgrmb = R4(3,000 / 1.17 / 100) = 25.6410; forecast 2.2 * 1,200 = 2,640, yjtax 293.33.
    void purchaseLines_data()
    {
        QTest::addColumn<double>("shipped");
        QTest::addColumn<double>("invoiced");
        QTest::addColumn<QString>("punit");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("exchange");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("forecast");
        QTest::addColumn<double>("taxamt");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("yjtax");
        QTest::addColumn<double>("addtaxamt");
        QTest::addColumn<double>("kgrmb");
        // The exchange cost is 3,000 ÷ 500 = 6 and the remaining quantity 1,500 − 1,200 = 300.
        QTest::newRow("shipped quantity") << 1200.0 << 0.0 << "百" << 3000.0 << 6.0 << 300.0 << 2640.0
                                          << 2564.10 << 333.33 << 293.33 << 435.90 << 25.641;
        // nothing shipped: the invoiced 500 count; the forecast uses the shipped 0
        // 1,250 / 1.17 = 1,068.376… ; 0.13 * 1,250 / 1.17 = 138.888… ; 1,250 * 17 / 1.17 = 18,162.39…
        QTest::newRow("invoiced quantity") << 0.0 << 500.0 << "百" << 1250.0 << 2.5 << 1000.0 << 0.0
                                           << 1068.38 << 138.89 << 0.0 << 181.62 << 10.6838;
        // 打 is not a known price unit, so the amount and all that follows from it are empty. The
        // remaining quantity and the forecast do not use that unit and keep their values.
        QTest::newRow("unknown price unit") << 1200.0 << 0.0 << "打" << kEmpty << kEmpty << 300.0 << 2640.0
                                            << kEmpty << kEmpty << 293.33 << kEmpty << kEmpty;
    }
    void purchaseLines()
    {
        PurchaseLineInput in;
        QFETCH(double, shipped);
        QFETCH(double, invoiced);
        QFETCH(QString, punit);
        in.quantity = shipped;
        in.invoicedQty = invoiced;
        in.punit = punit;
        in.unitprice = 250;
        in.djrmb = 250;
        in.amt = 500;
        in.contractQty = 1500;
        in.yjcgdj = 2.2L;
        in.taxrate = 13;
        in.addtaxrate = 17;
        in.net = 100;
        const PurchaseLineFigures f = purchaseLine(in);
        QFETCH(double, amount);
        QFETCH(double, exchange);
        QFETCH(double, remaining);
        QFETCH(double, forecast);
        QFETCH(double, taxamt);
        QFETCH(double, tax);
        QFETCH(double, yjtax);
        QFETCH(double, addtaxamt);
        QFETCH(double, kgrmb);
        KV_COMPARE_OPT(f.amount, amount);
        // One column serves both figures because unitprice and djrmb are both 250; with different
        // prices ghrmb would need a column of its own.
        KV_COMPARE_OPT(f.ghrmb, amount);
        KV_COMPARE_OPT(f.exchangeCost, exchange);
        KV_COMPARE_OPT(f.remainingQty, remaining);
        KV_COMPARE_OPT(f.forecastAmount, forecast);
        KV_COMPARE_OPT(f.taxamt, taxamt);
        KV_COMPARE_OPT(f.tax, tax);
        // Same refund formula as tax, but on the forecast amount: 0.13 × 2,640 ÷ 1.17 = 293.33. It
        // therefore survives an unknown price unit.
        KV_COMPARE_OPT(f.yjtax, yjtax);
        KV_COMPARE_OPT(f.addtaxamt, addtaxamt);
        KV_COMPARE_OPT(f.kgrmb, kgrmb);
        // The unit is expected in each row, even where kgrmb is empty.
        QCOMPARE(f.kgunit, QStringLiteral("千克"));
    }

    void purchaseLineWithoutForecastPrice()
    {
        PurchaseLineInput in;
        in.quantity = 10;
        in.unitprice = 5;
        const PurchaseLineFigures f = purchaseLine(in);
        // A missing forecast price gives an empty forecast, whereas a shipped quantity of 0 gives
        // a forecast of 0 in the table above.
        KV_COMPARE_OPT(f.forecastAmount, kEmpty);
        KV_COMPARE_OPT(f.yjtax, kEmpty);
        KV_COMPARE_OPT(f.exchangeCost, kEmpty); // no invoice amount
        KV_COMPARE_OPT(f.addtaxamt, kEmpty);    // no VAT rate
        // 0 − 10 = −10: the remainder may go below zero and is not cut off.
        KV_COMPARE_OPT(f.remainingQty, -10.0);  // empty contract quantity counts as 0
    }

    void shipment_data()
    {
        QTest::addColumn<QString>("cmethod");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("net");
        QTest::newRow("percentage") << "按百分比" << 3.0 << 9700.0;
        QTest::newRow("empty method is a percentage, as on the header") << "" << 3.0 << 9700.0;
        // 300 as an amount equals 3 % of 10,000, so all rows reach the same net of 9,700 and can
        // share the profit figures below.
        QTest::newRow("amount") << "直接输入" << 300.0 << 9700.0;
    }
    void shipment()
    {
        QFETCH(QString, cmethod);
        QFETCH(double, commission);
        QFETCH(double, net);
        ShipmentInput in;
        in.cmethod = cmethod;
        in.commission = commission;
        in.invoiceAmount = 10000;
        in.stockInAmount = 10000;
        in.proceedsRmb = 82700;
        in.goodsPaidRmb = 60000;
        in.freightRmb = 4135;
        in.inlandFreight = 1000;
        in.otherFees = 500;
        in.refund = 5000;
        in.goodsPaid = 8000;
        in.proceeds = 9000;
        const ShipmentFigures f = shipmentSummary(in);
        QCOMPARE(double(f.netAmount), net);
        // 82,700 - 60,000 - 4,135 - 1,000 - 500: the proceeds themselves are not subtracted
        QCOMPARE(double(f.profitBeforeRefund), 17065.0);
        // The refund is added in full: 17,065 + 5,000 = 22,065.
        QCOMPARE(double(f.profitAfterRefund), 22065.0);
        // 10,000 taken into stock less 8,000 paid for goods. This balance comes from the stock-in
        // amount, not from the invoice.
        QCOMPARE(double(f.goodsPayable), 2000.0);
        // The commission lowers what is still to come in: 9,700 − 9,000 = 700.
        QCOMPARE(double(f.receivable), net - 9000);
    }

    void progress_data()
    {
        QTest::addColumn<double>("contractQty");
        QTest::addColumn<double>("contractAmount");
        QTest::addColumn<double>("stockQty");
        QTest::addColumn<double>("shippedQty");
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("ship");
        QTest::addColumn<double>("estimate");
        // (40,000 + 2,000) / (60,000 - 3 % of it = 58,200) = 0.7216… -> 0.72
        QTest::newRow("half stocked, quarter shipped") << 1000.0 << 60000.0 << 500.0 << 250.0 << 50.0 << 25.0 << 0.72;
        // 1 / 3 = 33.3 % rounds to a whole 33 (shown as 33 %, not 3300 %)
        QTest::newRow("whole percentages") << 3.0 << 60000.0 << 1.0 << 3.0 << 33.0 << 100.0 << 0.72;
        // Contract quantity and amount are divisors here. At 0 the results are empty, though goods
        // were stocked and shipped.
        QTest::newRow("no contract quantity or amount") << 0.0 << 0.0 << 1.0 << 1.0 << kEmpty << kEmpty << kEmpty;
    }
    void progress()
    {
        ContractProgressInput in;
        QFETCH(double, contractQty);
        QFETCH(double, contractAmount);
        QFETCH(double, stockQty);
        QFETCH(double, shippedQty);
        QFETCH(double, stock);
        QFETCH(double, ship);
        QFETCH(double, estimate);
        in.contractQty = contractQty;
        in.contractAmount = contractAmount;
        // Taken as a percentage: 60,000 − 1,800 = 58,200 is the divisor of the cost estimate.
        in.commission = 3;
        in.stockQty = stockQty;
        in.shippedQty = shippedQty;
        in.stockAmount = 40000;
        in.gnfee = 2000;
        const ContractProgress p = contractProgress(in);
        // Progress is held as a percentage figure, 500 of 1,000 being 50 and not 0.5.
        KV_COMPARE_OPT(p.stockProgress, stock);
        KV_COMPARE_OPT(p.shipProgress, ship);
        // Unlike the two progress figures, this one is a plain ratio with two decimals.
        KV_COMPARE_OPT(p.costEstimate, estimate);
    }

    void summaryExchangeCost()
    {
        KV_COMPARE_OPT(exchangeCost(82700, 10000), 8.27);
        // An amount of 0 cannot be a divisor, so the cost is empty.
        KV_COMPARE_OPT(exchangeCost(82700, 0), kEmpty);
    }
};

QTEST_GUILESS_MAIN(TestPurchaseView)
#include "test_purchaseview.moc"
