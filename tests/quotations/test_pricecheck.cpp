// The price check: a rise or fall, freight by percentage, containers or cubic metres, insurance
// on the price after freight and the rounding, worked by hand; the lines read from a document
// in line order; the adjusted prices written to every line of the item; and the dialog driven
// from the quotation editor through its boxes and buttons.
#include "app/install.h"
#include "data/session.h"
#include "forms/linegrid.h"
#include "quotations/pricecheck/checkprice.h"
#include "quotations/pricecheck/checkpricewindow.h"
#include "contracts/export/contractedit.h"
#include "lists/recordcommands.h"
#include "quotations/quotation/quotationedit.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/quotationwindow.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

using namespace kv;
using namespace kv::quotations;

// Lets the steps table keep whole CheckRules values: addColumn and QFETCH carry them through Qt's
// meta-type system. The macro specialises a Qt template, so it has to stand outside the namespaces
// and ahead of the first use.
Q_DECLARE_METATYPE(kv::quotations::CheckRules)

namespace {

// One line of 400 pieces at 10.00 whose cartons take 2 cubic metres.
QVector<CheckRow> oneLine(double quantity = 400)
{
    // Both prices start at 10, and the tests read the result from unitprice2, so a check that adds
    // nothing must leave that field at 10. A quantity of 0 gives the line that cannot share
    // freight by volume.
    CheckRow r;
    r.item = 1;
    r.gsitem = QStringLiteral("A1");
    r.quantity = quantity;
    r.meas = 2;
    r.unitprice1 = r.unitprice2 = 10;
    return {r};
}

// Rules with no step ticked, for the tests to switch on one step at a time. The load of 10 m³ is
// larger than the line's own 2 m³ on purpose: 1,000 a container gives 100 a m³, where dividing by
// the line's volume would give 500.
CheckRules none(int decimals = 4)
{
    CheckRules r;
    r.priceDecimals = decimals;
    r.totalVolume = 10;
    return r;
}

// Seeds what the window tests need before a record can be opened: the persons, the quotation
// permit of user 002 and customer C1, to whom the quotations and the contract belong. The chain
// stops at the first failed insert and returns false.
bool fill(const Db &db)
{
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}})
           && kvtest::insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("brief"), QStringLiteral("ACME")},
                                                              {QStringLiteral("fenlei"), QStringLiteral("客户")}});
}

// Quotation `no` (two price decimals): lines 2 (a2, 10.00), 1 (A1, 10.00) and 3 (A1 again, 7.00),
// each of 400 pieces in 10 cartons of 50 × 40 × 20 cm (0.04 m³ each, 0.4 m³ a line).
bool addQuotation(const Db &db, const QString &no)
{
    // The header goes in first and relies on customer C1 from fill. Its prcsize of 2 is what later
    // turns 10.8333 into 10.83 when the dialog adjusts the prices.
    if (!kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                      {QStringLiteral("wdate"), QDate(2024, 5, 1)}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                      {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("category"), QStringLiteral("报价")},
                                                      {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("prcsize"), 2},
                                                      {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                                                      {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("terms"), QStringLiteral("FOB")}}))
        return false;
    // Stored out of order so that reading them as 1, 2, 3 shows a sort by item and not the order
    // of insertion. The second A1 has another price, which would expose prices being copied by
    // item name instead of line by line.
    const struct {
        int item;
        const char *gsitem;
        double price;
    } lines[] = {{2, "a2", 10}, {1, "A1", 10}, {3, "A1", 7}};
    // No amount is stored with the lines. fromEditor later finds 4416 in that column, so the
    // figure has to come from the editor's own calculation.
    for (const auto &l : lines)
        if (!kvtest::insert(db, QStringLiteral("pricelst"),
                            {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("item"), l.item}, {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)},
                             {QStringLiteral("MOD"), 400.0}, {QStringLiteral("unitprice"), l.price}, {QStringLiteral("packnum"), 10.0},
                             {QStringLiteral("length"), 50.0}, {QStringLiteral("width"), 40.0}, {QStringLiteral("height"), 20.0}}))
            return false;
    return true;
}

using kvtest::closeQuietly;
using kvtest::openQuote;

// Export contract `no` with lines 1 (G1, 100 at 10.00) and 2 (G2, 10 at 100.00).
bool addContract(const Db &db, const QString &no)
{
    // Adds the contract permit on top of the quotation permit from fill. The header is stored
    // without an amount, so the 2200 that contractPending reads has to be computed by the editor.
    if (!shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}})
        || !kvtest::insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                           {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                           {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                                                           {QStringLiteral("prcsize"), 2}, {QStringLiteral("metric"), QStringLiteral("公制")}}))
        return false;
    // Both lines are worth 1,000 but with quantity and price swapped round. After a rise of 10 %
    // each is worth 1,100, with unit prices of 11 and 110, so a price landing on the wrong line
    // shows up at once.
    const struct {
        int item;
        const char *gsitem;
        double quantity, price;
    } lines[] = {{1, "G1", 100, 10}, {2, "G2", 10, 100}};
    for (const auto &l : lines)
        if (!kvtest::insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("item"), l.item},
                                                            {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)}, {QStringLiteral("quantity"), l.quantity},
                                                            {QStringLiteral("unitprice"), l.price}, {QStringLiteral("amount"), l.quantity * l.price}}))
            return false;
    return true;
}

// Drives the open price check: +`percent` %, "核算价格", "调整价格".
void raiseBy(QObject *context, const QString &percent, bool *driven)
{
    // Must be called before runCommand, which does not return while the modal dialog is open: the
    // zero timer fires inside the dialog's own event loop. `driven` is written through a pointer
    // at that moment, so the caller's variable has to outlive the command.
    QTimer::singleShot(0, context, [percent, driven] {
        auto *dlg = qobject_cast<TfrmCheckPrice *>(QApplication::activeModalWidget());
        // Without a dialog nothing is clicked and `driven` stays false, which the caller checks
        // after the command has returned.
        if (!dlg)
            return;
        // If the clicks do not close the dialog, it is rejected on the way out; otherwise the
        // command waiting on it would hang the test run.
        auto closeAfter = qScopeGuard([dlg] {
            if (dlg->isVisible())
                dlg->reject();
        });
        dlg->changeBox()->setChecked(true);
        QTest::keyClicks(dlg->changePercentEdit(), percent);
        // The order matters: the adjust button is disabled until a calculation has succeeded, and
        // a click on a disabled button does nothing. Adjusting then asks a question and reports
        // completion, so the caller needs a MessageBoxes object in place.
        QTest::mouseClick(dlg->calculateButton(), Qt::LeftButton);
        QTest::mouseClick(dlg->adjustButton(), Qt::LeftButton);
        *driven = true;
    });
}

} // namespace

#define QUOTE_ENV(var) KV_WINDOW_ENV(var, fill)

class TestPriceCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init()
    {
        // Runs before each test and each data row. fromEditor depends on starting without the
        // sales right, since it first expects the command to be refused; the other tests that run
        // the command grant the right themselves.
        kvtest::startSession();
    }
    // Runs after failed tests too, where a failed QVERIFY has left the function early, so that no
    // quotation editor stays open for the next row. The contract editor is not covered here and is
    // closed in contractPending.
    void cleanup() { closeQuietly(TfrmPriceEdit::instance()); }

    // One line of 400 pieces at 10.00 with 2 m³ of a 10 m³ load.
    void steps_data()
    {
        QTest::addColumn<CheckRules>("rules");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("priceadd");
        QTest::addColumn<double>("freight");
        QTest::addColumn<double>("insurance");
        QTest::addColumn<double>("adjusted");

        // Streaming copies the rules into the row, so the same variable can be changed and used
        // again. Settings carry over from row to row: the amount of 2 set here is ignored at first
        // and takes effect once the percentage is cleared.
        CheckRules r = none();
        r.change = true;
        r.changePercent = QStringLiteral("5");
        r.changeAmount = QStringLiteral("2");
        QTest::newRow("percentage wins over amount: 10 × 1.05") << r << true << 0.5 << 0.0 << 0.0 << 10.5;
        r.changePercent.clear();
        QTest::newRow("amount when no percentage: 10 + 2") << r << true << 2.0 << 0.0 << 0.0 << 12.0;
        // The amount of 2 is still set, so this also shows that a negative percentage takes
        // precedence: 10 × −1 = −10, not −10 + 2.
        r.changePercent = QStringLiteral("-100");
        QTest::newRow("minus 100 % gives 0") << r << true << -10.0 << 0.0 << 0.0 << 0.0;
        // Text that is not a number counts as 0 and does not stop the check, so the outcome is
        // still Shown.
        r.changePercent = QStringLiteral("x");
        r.changeAmount = QStringLiteral("y");
        QTest::newRow("neither box a number: unchanged") << r << true << 0.0 << 0.0 << 0.0 << 10.0;

        // +5 %, then 1,000 for one container over 10 m³: 100 a m³, 2 m³ / 400 pieces → 0.5 a
        // piece, 11.00; insurance 110 % at 0.3 %: 11 × 1.1 × 0.003 = 0.0363 → 11.0363.
        CheckRules full = none();
        full.change = true;
        full.changePercent = QStringLiteral("5");
        full.freight = true;
        full.method = FreightMethod::Containers;
        full.perContainer = QStringLiteral("1000");
        full.containers = QStringLiteral("1");
        full.insurance = true;
        full.insuredPercent = QStringLiteral("110");
        full.premiumPercent = QStringLiteral("0.3");
        QTest::newRow("containers and insurance, 4 decimals") << full << true << 0.5 << 0.5 << 0.0363 << 11.0363;
        // The decimals act on the final price alone; the three parts stay as they were. 10 + 0.5 +
        // 0.5 + 0.0363 = 11.0363 becomes 11.04 here and 11 with no decimals.
        full.priceDecimals = 2;
        QTest::newRow("rounded to 2 decimals") << full << true << 0.5 << 0.5 << 0.0363 << 11.04;
        full.priceDecimals = 0;
        QTest::newRow("rounded to whole units") << full << true << 0.5 << 0.5 << 0.0363 << 11.0;
        full.priceDecimals = 5;
        QTest::newRow("5 decimals: not rounded") << full << true << 0.5 << 0.5 << 0.0363 << 11.0363;

        // The number of containers multiplies the price before it is spread over the load: 2 ×
        // 1,000 ÷ 10 m³ = 200 a m³, and 200 × 2 m³ ÷ 400 pieces = 1.00.
        CheckRules c = none();
        c.freight = true;
        c.method = FreightMethod::Containers;
        c.perContainer = QStringLiteral("1000");
        c.containers = QStringLiteral("2");
        QTest::newRow("two containers: 200 a m³ → 1.00 a piece") << c << true << 0.0 << 1.0 << 0.0 << 11.0;
        c.totalVolume = 0;
        c.containers = QStringLiteral("1");
        // Without a total volume the container price is the rate: 2 × 1,000 / 400 = 5.
        QTest::newRow("no total volume: the total is the rate") << c << true << 0.0 << 5.0 << 0.0 << 15.0;
        // An empty container price makes the freight 0 and ends the check before the insurance
        // step. Insurance is ticked to prove that: at 1 % on 110 % of 10.00 it would otherwise add
        // 0.11.
        c.perContainer.clear();
        c.insurance = true;
        c.premiumPercent = QStringLiteral("1");
        QTest::newRow("container freight 0 ends the check") << c << false << 0.0 << 0.0 << 0.0 << 10.0;

        CheckRules p = none();
        p.freight = true;
        p.method = FreightMethod::Percent;
        p.freightPercent = QStringLiteral("10");
        QTest::newRow("freight 10 %") << p << true << 0.0 << 1.0 << 0.0 << 11.0;
        // Freight follows the same precedence as the price change: the amount per piece counts
        // once the percentage is empty.
        p.freightPercent.clear();
        p.freightAmount = QStringLiteral("0.25");
        QTest::newRow("freight 0.25 a piece") << p << true << 0.0 << 0.25 << 0.0 << 10.25;

        // Here the rate is given per cubic metre, so the total volume of 10 plays no part: 50 × 2
        // m³ ÷ 400 pieces = 0.25.
        CheckRules l = none();
        l.freight = true;
        l.method = FreightMethod::PerCubicMetre;
        l.perCubicMetre = QStringLiteral("50");
        QTest::newRow("less than a container: 50 a m³ → 0.25") << l << true << 0.0 << 0.25 << 0.0 << 10.25;

        CheckRules i = none();
        // The insured percentage has to be cleared because new rules already carry 110, as
        // workedExample relies on. Empty insurance boxes count as 0 and let the check finish,
        // unlike an empty container price.
        i.insurance = true;
        i.insuredPercent.clear();
        i.premiumPercent.clear();
        QTest::newRow("insurance boxes empty: nothing added") << i << true << 0.0 << 0.0 << 0.0 << 10.0;
    }
    void steps()
    {
        QFETCH(CheckRules, rules);
        QVector<CheckRow> rows = oneLine();
        QFETCH(bool, shown);
        // runPriceCheck changes the rows in place, so the call has to come before the fields are
        // read. The figures are compared for an ended check as well, where the price must still be
        // 10.
        QCOMPARE(runPriceCheck(rows, rules) == CheckOutcome::Shown, shown);
        const CheckRow &r = rows.first();
        QTEST(r.priceadd, "priceadd");
        QTEST(r.freight, "freight");
        QTEST(r.insurance, "insurance");
        QFETCH(double, adjusted);
        // An absolute tolerance is used because Qt's own comparison of doubles is relative: in the
        // row expecting 0, even a tiny floating-point remainder would fail it.
        QVERIFY2(qAbs(r.unitprice2 - adjusted) < 1e-9, qPrintable(QString::number(r.unitprice2, 'g', 12)));
    }

    // 8.00 + 10 %, two containers at 1,500 over 12 m³ (250 a m³), a line of 3 m³ and 500
    // pieces (3 × 250 ÷ 500 = 1.50 a piece: 10.30), insured at 110 % at 0.4 %:
    // 10.3 × 1.1 × 0.004 = 0.04532 → 0.0453, 10.3453 before rounding.
    void workedExample_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("adjusted");
        QTest::newRow("2 decimals") << 2 << 10.35;
        QTest::newRow("3 decimals") << 3 << 10.345;
        QTest::newRow("4 decimals") << 4 << 10.3453;
        QTest::newRow("5 decimals: not rounded") << 5 << 10.3453;
    }
    void workedExample()
    {
        CheckRow line;
        line.item = 1;
        line.gsitem = QStringLiteral("W1");
        line.quantity = 500;
        line.meas = 3;
        line.unitprice1 = line.unitprice2 = 8;
        QVector<CheckRow> rows{line};
        CheckRules r;
        r.change = true;
        r.changePercent = QStringLiteral("10");
        r.freight = true;
        r.method = FreightMethod::Containers;
        r.perContainer = QStringLiteral("1500");
        r.containers = QStringLiteral("2");
        // The insured percentage is left untouched, so the 110 % in this example comes from the
        // default in CheckRules. A changed default would show up here.
        r.insurance = true;
        r.premiumPercent = QStringLiteral("0.4");
        r.totalVolume = 12;
        QFETCH(int, decimals);
        r.priceDecimals = decimals;
        QVERIFY(runPriceCheck(rows, r) == CheckOutcome::Shown);
        QCOMPARE(rows.first().freight, 1.5);
        // The premium is rounded to four decimals before it is added. Without that, the row with 5
        // decimals would end at 10.34532 instead of 10.3453, well outside the tolerance.
        QCOMPARE(rows.first().insurance, 0.0453);
        QFETCH(double, adjusted);
        QVERIFY2(qAbs(rows.first().unitprice2 - adjusted) < 1e-9, qPrintable(QString::number(rows.first().unitprice2, 'g', 12)));
    }

    void edges()
    {
        // No lines: a ticked step ends the check, with none ticked the empty page is shown.
        QVector<CheckRow> empty;
        CheckRules r = none();
        QVERIFY(runPriceCheck(empty, r) == CheckOutcome::Shown);
        r.insurance = true;
        QVERIFY(runPriceCheck(empty, r) == CheckOutcome::Ended);

        // A line without quantity takes no freight by volume and keeps its price.
        QVector<CheckRow> rows = oneLine(0);
        // Spreading freight by volume divides by the quantity, which is 0 here. The line must
        // therefore be skipped and flagged, and the check still counts as Shown.
        CheckRules v = none();
        v.freight = true;
        v.method = FreightMethod::PerCubicMetre;
        v.perCubicMetre = QStringLiteral("50");
        QVERIFY(runPriceCheck(rows, v) == CheckOutcome::Shown);
        QCOMPARE(rows.first().freight, 0.0);
        QCOMPARE(rows.first().unitprice2, 10.0);
        // …and is named after the check.
        QVERIFY(rows.first().unfreighted);
        QCOMPARE(unfreightedText(rows), QStringLiteral("以下商品数量为0，未分摊运费：\nA1"));
        rows = oneLine();
        QVERIFY(runPriceCheck(rows, v) == CheckOutcome::Shown);
        QCOMPARE(unfreightedText(rows), QString());
    }

    // Through the dialog: container freight 0 is said and the rules stay; a line without
    // quantity is named and keeps its price; each line takes its own adjusted price.
    void gaps_data() { kvtest::addDbKinds(); }
    void gaps()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QPG");
        QVERIFY(addQuotation(db, no));
        // This line has neither quantity nor carton sizes, so it adds nothing to the load: the
        // total stays at 1.2 m³ and the freight of the other three lines is not diluted.
        QVERIFY(kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("item"), 4},
                                                               {QStringLiteral("gsitem"), QStringLiteral("Z0")}, {QStringLiteral("MOD"), 0.0},
                                                               {QStringLiteral("unitprice"), 5.0}}));
        kvtest::grant(Right::xiaoshou);
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        bool driven = false;
        // A failed check inside the lambda leaves only the lambda, not the test. `driven` then
        // stays false and the QVERIFY after the command catches it.
        QTimer::singleShot(0, this, [&] {
            auto *dlg = qobject_cast<TfrmCheckPrice *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            auto closeAfter = qScopeGuard([dlg] {
                if (dlg->isVisible())
                    dlg->reject();
            });
            dlg->freightBox()->setChecked(true);
            // Ticking freight is enough to reach the container method, which is already selected.
            // Its price box is still empty, so the next click has to produce the zero-freight
            // message.
            QVERIFY(dlg->containerFreightButton()->isChecked());
            QTest::mouseClick(dlg->calculateButton(), Qt::LeftButton);
            QCOMPARE(boxes.shown, QStringList{QStringLiteral("货柜运费为零，请输入运费。")});
            // Page 0 holds the rules and page 1 the details. After the refusal the dialog must
            // stay on the rules with the focus in the box to be filled, so that the user can type
            // and calculate again.
            QCOMPARE(dlg->pages()->currentIndex(), 0);
            QCOMPARE(dlg->focusWidget(), dlg->perContainerEdit());
            // 1,000 over the three lines' 1.2 m³: 0.4 m³ × 833.33… ÷ 400 = 0.8333 a piece.
            QTest::keyClicks(dlg->perContainerEdit(), QStringLiteral("1000"));
            QTest::mouseClick(dlg->calculateButton(), Qt::LeftButton);
            QCOMPARE(dlg->pages()->currentIndex(), 1);
            QCOMPARE(boxes.shown.value(1), QStringLiteral("以下商品数量为0，未分摊运费：\nZ0"));
            QTest::mouseClick(dlg->adjustButton(), Qt::LeftButton);
            driven = true;
        });
        QVERIFY(ed->runCommand(int(Command::PriceCheck)));
        QVERIFY(driven);
        // Reads the table itself and not the editor's dataset. The test never saves, so the new
        // prices can only be there if the adjust button wrote them.
        const auto priceOf = [&](int item) {
            return kvtest::firstValue(db, QStringLiteral("select unitprice from pricelst where pricelist_id=:n and item=:i"),
                                      {{QStringLiteral("n"), no}, {QStringLiteral("i"), item}})
                .toDouble();
        };
        QCOMPARE(priceOf(1), 10.83); // A1 at 10.00
        QCOMPARE(priceOf(3), 7.83);  // A1 at 7.00: its own price
        QCOMPARE(priceOf(4), 5.0);   // no quantity: unchanged
    }

    // The editor's command opens the dialog on the quotation's lines: the totals, a check typed
    // into the boxes, the detail page, and "调整价格" writing every line of the item at once.
    void fromEditor_data() { kvtest::addDbKinds(); }
    void fromEditor()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QPC");
        QVERIFY(addQuotation(db, no));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));

        // Without the sales flag the command refuses.
        QVERIFY(ed->runCommand(int(Command::PriceCheck)));
        QCOMPARE(boxes.shown.value(0), QStringLiteral("你没有计算价格的权限，请与系统管理员联系."));
        kvtest::grant(Right::xiaoshou);
        boxes.shown.clear();

        bool driven = false;
        QTimer::singleShot(0, this, [&] {
            auto *dlg = qobject_cast<TfrmCheckPrice *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            if (!dlg)
                return;
            // A failed check below leaves the dialog: close it so that the editor goes on.
            auto closeAfter = qScopeGuard([dlg] {
                if (dlg->isVisible())
                    dlg->reject();
            });
            QVERIFY(QTest::qWaitForWindowExposed(dlg));
            kvtest::shoot(dlg, QStringLiteral("pricecheck-rules"));
            // The lines in line order, 0.4 m³ each; only "核算价格" at first.
            QCOMPARE(dlg->rows().size(), 3);
            QCOMPARE(dlg->rows().at(0).gsitem, QStringLiteral("A1"));
            QCOMPARE(dlg->rows().at(1).gsitem, QStringLiteral("a2"));
            // 10 cartons × 0.5 × 0.4 × 0.2 m = 0.4 m³, converted from the centimetres stored with
            // the line.
            QVERIFY(qAbs(dlg->rows().at(0).meas - 0.4) < 1e-12);
            QVERIFY(dlg->calculateButton()->isEnabled());
            QVERIFY(!dlg->adjustButton()->isEnabled());

            // +10 %, then less than a container at 40 a m³: 0.4 × 40 / 400 = 0.04 a piece.
            // A click on the box's indicator, at its left edge.
            const auto tick = [](QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); };
            tick(dlg->changeBox());
            QTest::keyClicks(dlg->changePercentEdit(), QStringLiteral("10"));
            tick(dlg->freightBox());
            // The choice of freight method opens up only after the freight box is ticked, so the
            // two clicks cannot be swapped.
            QVERIFY(dlg->cubicFreightButton()->isEnabled());
            tick(dlg->cubicFreightButton());
            QVERIFY(dlg->cubicFreightButton()->isChecked());
            QTest::keyClicks(dlg->perCubicMetreEdit(), QStringLiteral("40"));
            QTest::mouseClick(dlg->calculateButton(), Qt::LeftButton);
            QCOMPARE(dlg->pages()->currentIndex(), 1);
            QVERIFY(dlg->adjustButton()->isEnabled());
            // The two buttons take turns: on the detail page only adjusting is possible, so the
            // prices written are the ones on display.
            QVERIFY(!dlg->calculateButton()->isEnabled());
            // Line 1 (A1): 10 × 1.1 + 0.04 = 11.04; line 3 (A1, 7.00): 7.7 + 0.04 = 7.74.
            QTableWidget *grid = dlg->detailGrid();
            QCOMPARE(grid->rowCount(), 3);
            QCOMPARE(grid->item(0, 11)->text(), QStringLiteral("11.04"));
            QCOMPARE(grid->item(2, 11)->text(), QStringLiteral("7.74"));
            kvtest::shoot(dlg, QStringLiteral("pricecheck-details"));
            QTest::mouseClick(dlg->adjustButton(), Qt::LeftButton);
            driven = true;
        });
        QVERIFY(ed->runCommand(int(Command::PriceCheck)));
        QVERIFY(driven);
        QCOMPARE(boxes.shown, QStringList({QStringLiteral("用列表中的现价格替换当前商品明细中的价格？"), QStringLiteral("价格替换完成。")}));

        // Written at once.
        const auto priceOf = [&](int item) {
            return kvtest::firstValue(db, QStringLiteral("select unitprice from pricelst where pricelist_id=:n and item=:i"),
                                      {{QStringLiteral("n"), no}, {QStringLiteral("i"), item}})
                .toDouble();
        };
        QCOMPARE(priceOf(1), 11.04);
        // Each line its own price, also beside another line of the same item: 7.00 → 7.74.
        QCOMPARE(priceOf(3), 7.74);
        QCOMPARE(priceOf(2), 11.04); // a2: 10 × 1.1 + 0.04
        // The lines' rules computed the amounts: 400 × 11.04.
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select amount from pricelst where pricelist_id=:n and item=1"), {{QStringLiteral("n"), no}}).toDouble(),
                 4416.0);
    }

    // The export contract holds the adjusted prices until its save.
    void contractPending_data() { kvtest::addDbKinds(); }
    void contractPending()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("EPC")));
        kvtest::grant(Right::xiaoshou);
        kvtest::MessageBoxes boxes;
        lists::RecordRequest request;
        request.moduleCode = 4;
        request.key = QStringLiteral("EPC");
        contracts::TfrmContractEdit *ed = contracts::TfrmContractEdit::open(request);
        QVERIFY(ed);
        bool driven = false;
        // Queued ahead of runCommand, as raiseBy requires. With 10 % and no freight or insurance,
        // each price is simply multiplied by 1.1.
        raiseBy(this, QStringLiteral("10"), &driven);
        QVERIFY(ed->runCommand(int(contracts::ContractCommand::PriceCheck)));
        QVERIFY(driven);
        QCOMPARE(boxes.shown.value(1), QStringLiteral("价格替换完成。"));
        const auto stored = [&](int item) {
            return kvtest::firstValue(db, QStringLiteral("select unitprice from cdetails where cntr_id='EPC' and item=:i"), {{QStringLiteral("i"), item}})
                .toDouble();
        };
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 110.0);
        QCOMPARE(lines->num(QStringLiteral("amount")), 1100.0);
        // The header's amount follows: 100 × 11 + 10 × 110.
        QCOMPARE(ed->master()->num(QStringLiteral("amount")), 2200.0);
        // The database must still hold the old price at this point; together with the reads after
        // save this shows that the save does the writing, unlike in the quotation editor.
        QCOMPARE(stored(2), 100.0); // not written yet
        QVERIFY(ed->save());
        QCOMPARE(stored(1), 11.0);
        QCOMPARE(stored(2), 110.0);
        closeQuietly(ed);
    }

    // An adjusted price of 0 leaves the line alone.
    void zeroPriceKept_data() { kvtest::addDbKinds(); }
    void zeroPriceKept()
    {
        QUOTE_ENV(env);
        QVERIFY(addQuotation(env->db, QStringLiteral("QPZ")));
        TfrmPriceEdit *ed = openQuote(QStringLiteral("QPZ"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        // The rows come back in item order, so index 0 is A1 at 10.00 and index 1 is a2. The
        // second argument names the column that holds the quantity.
        QVector<CheckRow> rows = checkRowsOf(*lines, QStringLiteral("MOD"));
        QCOMPARE(rows.size(), 3);
        rows[0].unitprice2 = 0;   // A1
        rows[1].unitprice2 = 9.5; // a2, matched as "A2"
        // The stored item is a2, so the new price arrives only if the match ignores case.
        rows[1].gsitem = QStringLiteral("A2");
        DbError err;
        QVERIFY2(applyCheckedPrices(*lines, rows, &err), qPrintable(err.message));
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 10.0);
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 9.5);
    }
};

QTEST_MAIN(TestPriceCheck)
#include "test_pricecheck.moc"
