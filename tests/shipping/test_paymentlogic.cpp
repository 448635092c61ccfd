// Receipts and payments without windows: the refund of a goods payment, the deduction moves
// and their writes on both databases, the kinds, the access test and the register's state,
// the unlock, the invoice look-up, the rates of new rows and the FX receipt's charge row.
#include "app/install.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/rules/payment.h"
#include "data/rules/paymentrules.h"
#include "shell/shellfixture.h"
#include "shipping/payment/paymentlogic.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QTest>

using namespace kv;
using namespace kv::shipping;

namespace {

// Returns the first value of the query's result through the test library. The text and the bound
// parameters go on unchanged, so callers write named placeholders such as :c.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

// Two purchase contracts with deductions already on them, two export invoices (one whose
// number holds a quote), a currency without a dollar rate of its own.
bool fill(const Db &db)
{
    // The && chain stops at the first insert or update that fails, and that failure becomes the
    // result. Tests further down depend on these numbers: PC-1 starts with a 扣款 of 10, INV-1 has
    // 1,000 less 2 % and less 5, and CNY gets the dollar rate 7.05.
    return shelltest::seedPersons(db)
        && kvtest::insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("PC-1")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")},
                                                          {QStringLiteral("扣款"), 10.0}})
        && kvtest::insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("PC-2")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")}})
        && kvtest::insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("INV-1")}, {QStringLiteral("cntr_id"), QStringLiteral("EC-1")},
                                                          {QStringLiteral("checkout"), QStringLiteral("HX-1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                          {QStringLiteral("salesman"), QStringLiteral("李四")}, {QStringLiteral("depart"), QStringLiteral("业务二部")},
                                                          {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("cmethod"), QStringLiteral("按百分比")},
                                                          {QStringLiteral("totalamt"), 1000.0}, {QStringLiteral("commission"), 2.0}, {QStringLiteral("扣减费用"), -5.0}})
        && kvtest::insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("O'BRIEN-7")}, {QStringLiteral("cntr_id"), QStringLiteral("EC-7")}})
        && shelltest::exec(db, QStringLiteral("update curency set usdrate=7.05 where curency='CNY'"), {})
        && kvtest::insert(db, QStringLiteral("curency"), {{QStringLiteral("curency"), QStringLiteral("XYZ")}, {QStringLiteral("rmbrate"), 2.0}});
}

// Each use names the environment variable to declare and seeds it with fill, so the database tests
// start from the same contracts, invoices and currencies.
#define LOGIC_ENV(var) KV_WINDOW_ENV(var, fill)

// A register's rows: every payment of the test's rows, batch-optimistic, with the rules.
std::unique_ptr<Dataset> paymentRows(const Db &db)
{
    // Batch mode and the rules are set before open. In batch mode a post only leaves the row
    // pending; it reaches the database through write(), or is dropped by cancelBatch(). The rules
    // come from the global dtmdlDocument, and every caller builds its environment before calling
    // this.
    auto rows = std::make_unique<Dataset>(db, QStringLiteral("adodtstPayment"));
    rows->setBatch(true);
    // The order by id gives first() and last() a fixed meaning for rows that were already stored
    // when the dataset opened.
    rows->setSql(QStringLiteral("select * from sfmx order by id"));
    rules::installPaymentRules(*rows, {}, dtmdlDocument->rules());
    rows->open();
    return rows;
}

// Sends the pending rows and the contracts' deduction changes in one writeTogether call. A deleted
// row can no longer be read from the dataset, so its deduction has to be handed in through
// removed.
bool write(Dataset &rows, const QList<RemovedDeduction> &removed = {})
{
    // The error text is dropped here; a test sees a failed write only as false.
    DbError err;
    return writeTogether(rows.db(), paymentWrites(rows, removed), nullptr, &err);
}

// Reads the contract table itself and not the dataset, so it shows only what has been written and
// nothing that is still pending.
double deductionOf(const Db &db, const QString &contract)
{
    return one(db, QStringLiteral("select 扣款 from contract where cntr_id=:c"), {{QStringLiteral("c"), contract}}).toDouble();
}

// Appends one 货款 row for INV-1 with the given contract and deduction, and posts it. The row stays
// pending, so the contract's 扣款 does not move until write() is called.
void addGoodsPayment(Dataset &rows, const QString &contract, double deduction)
{
    appendPayment(rows, {QStringLiteral("INV-1"), QDate(2026, 12, 1), QStringLiteral("张三"), QStringLiteral("业务一部")}, dtmdlDocument->rules());
    rows.setValue(QStringLiteral("descriptio"), QStringLiteral("货款"));
    rows.setValue(QStringLiteral("item"), QStringLiteral("支出"));
    rows.setValue(QStringLiteral("cntr_id"), contract);
    rows.setValue(QStringLiteral("koukuan"), deduction);
    rows.post();
}

// The user is always 张三 of 业务一部; only the right to modify and the scope vary. Whether a row in the
// access test counts as own or foreign is measured against these two values.
forms::GuardContext contextOf(bool modify, const QString &scope)
{
    forms::GuardContext c;
    c.rights = kvtest::itemRights(QStringLiteral("收付款登记"), modify, scope);
    c.currentDepart = QStringLiteral("业务一部");
    c.currentUser = QStringLiteral("张三");
    return c;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the test of
// the same name, which then runs once for each row.
class TestPaymentLogic : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, whereas init() runs again before every data row.
    void initTestCase() { installKinds(); }
    void init()
    {
        // A new session for each data row keeps session state left by one row from reaching the
        // next.
        kvtest::startSession();
    }

    // ---- the refund of a goods payment --------------------------------------------------------

    void taxReturn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("rmb1");
        // The rate converts only the deduction; rmb1 goes in as RMB already. That is why the rows
        // without a usable deduction give the same tax whatever the rate would be.
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("refund");
        QTest::addColumn<double>("tax");
        // The two rates are results as well as inputs: taxReturn hands them back unchanged for 货款
        // and as 0 for another kind.
        QTest::addColumn<double>("vatAfter");
        QTest::addColumn<double>("refundAfter");
        // 10,000 ÷ 1.17 = 8,547.0085…; × 0.13 = 1,111.111… → 1,111.11
        QTest::newRow("no deduction") << "货款" << 10000.0 << 1.0 << "" << 17.0 << 13.0 << 1111.11 << 17.0 << 13.0;
        // 500 at 8.27 is 4,135 RMB: 5,865 ÷ 1.17 = 5,012.8205…; × 0.13 = 651.666… → 651.67
        QTest::newRow("deduction at a rate") << "货款" << 10000.0 << 8.27 << "500" << 17.0 << 13.0 << 651.67 << 17.0 << 13.0;
        // The deduction and both rates are filled in on purpose: for a kind other than 货款 they
        // must not matter, and the tax and both returned rates are 0.
        QTest::newRow("another kind clears") << "海运费" << 10000.0 << 1.0 << "500" << 17.0 << 13.0 << 0.0 << 0.0 << 0.0;
        // A deduction text that is no number counts as 0, so the result equals that of the first
        // row, 1,111.11.
        QTest::newRow("deduction no number") << "货款" << 10000.0 << 1.0 << "五百" << 17.0 << 13.0 << 1111.11 << 17.0 << 13.0;
        // 0.25 × 50 % = 0.125 exactly: half to even gives 0.12 (away from zero would be 0.13)
        QTest::newRow("half to even") << "货款" << 0.25 << 1.0 << "" << 0.0 << 50.0 << 0.12 << 0.0 << 50.0;
    }
    void taxReturn()
    {
        QFETCH(QString, kind);
        QFETCH(double, rmb1);
        QFETCH(double, rate);
        QFETCH(QString, deduction);
        QFETCH(double, vat);
        QFETCH(double, refund);
        // The deduction goes in as the typed text and is turned into a number by deductionValue,
        // so the rows cover that conversion together with the calculation.
        const rules::TaxReturn t = rules::taxReturn(rmb1, rate, rules::deductionValue(deduction), vat, refund, kind);
        // The casts give QTEST the same type as the double columns; the comparison of doubles is
        // fuzzy, so it does not demand equal bits.
        QTEST(double(t.tax), "tax");
        QTEST(double(t.addtax), "vatAfter");
        QTEST(double(t.taxrate), "refundAfter");
    }

    // ---- deduction moves ------------------------------------------------------------------------

    void deductionMoves_data()
    {
        using C = rules::DeductionChange;
        // A change is written as old contract, old amount, new contract, new amount. An empty old
        // side stands for a new row, an empty new side for a deleted one.
        QTest::addColumn<QList<rules::DeductionChange>>("changes");
        QTest::addColumn<QStringList>("contracts");
        QTest::addColumn<QList<double>>("amounts");
        // Changes to one contract are summed into a single move: 100 + 50 = 150.
        QTest::newRow("two new rows") << QList<C>{{{}, 0, QStringLiteral("PC-1"), 100}, {{}, 0, QStringLiteral("PC-1"), 50}}
                                      << QStringList{QStringLiteral("PC-1")} << QList<double>{150};
        // The move is the new amount less the old one, 80 − 100 = −20, and not the new amount
        // itself.
        QTest::newRow("100 edited to 80") << QList<C>{{QStringLiteral("PC-1"), 100, QStringLiteral("PC-1"), 80}}
                                          << QStringList{QStringLiteral("PC-1")} << QList<double>{-20};
        QTest::newRow("deleted") << QList<C>{{QStringLiteral("PC-1"), 100, {}, 0}} << QStringList{QStringLiteral("PC-1")} << QList<double>{-100};
        // When the contract changes, the full old amount leaves PC-1 and the full new amount goes
        // to PC-2, with the old contract's move first. The test compares by position, so this
        // order counts.
        QTest::newRow("other contract") << QList<C>{{QStringLiteral("PC-1"), 100, QStringLiteral("PC-2"), 100}}
                                        << QStringList{QStringLiteral("PC-1"), QStringLiteral("PC-2")} << QList<double>{-100, 100};
        // pc-1 and PC-1 are one contract, so −100 and +100 cancel out, and a sum of 0 yields no
        // move at all.
        QTest::newRow("letter case") << QList<C>{{QStringLiteral("pc-1"), 100, QStringLiteral("PC-1"), 100}} << QStringList{} << QList<double>{};
        // An amount without a contract has nowhere to go, so the 70 produces no move.
        QTest::newRow("no contract") << QList<C>{{{}, 0, {}, 70}} << QStringList{} << QList<double>{};
    }
    void deductionMoves()
    {
        QFETCH(QList<rules::DeductionChange>, changes);
        QFETCH(QStringList, contracts);
        QFETCH(QList<double>, amounts);
        const QList<rules::DeductionMove> moves = rules::deductionMoves(changes);
        // A mismatch ends the test function here, which keeps the index in the loop below within
        // contracts and amounts.
        QCOMPARE(moves.size(), contracts.size());
        for (int i = 0; i < moves.size(); ++i) {
            QCOMPARE(moves[i].contract, contracts[i]);
            QCOMPARE(double(moves[i].amount), amounts[i]);
        }
    }

    // The contract's 扣款 moves with the rows' writes: 100 then 50 raise it by 150, 100 edited
    // to 80 lowers it by 20, a deleted row takes its deduction back, and a failing write
    // changes nothing.
    void deductionWrites_data() { kvtest::addDbKinds(); }
    void deductionWrites()
    {
        LOGIC_ENV(env);
        const Db &db = env->db;
        // An empty register and a 扣款 of 10 are the base for every total below; they also make the
        // row of 100 the one that first() reaches.
        QVERIFY(shelltest::exec(db, QStringLiteral("delete from sfmx"), {}));
        QVERIFY(shelltest::exec(db, QStringLiteral("update contract set 扣款=10 where cntr_id='PC-1'"), {}));
        auto rows = paymentRows(db);
        addGoodsPayment(*rows, QStringLiteral("PC-1"), 100);
        QVERIFY(write(*rows));
        // The contract is typed in lower case here and must still raise PC-1: 10 + 100 + 50 = 160.
        addGoodsPayment(*rows, QStringLiteral("pc-1"), 50);
        QVERIFY(write(*rows));
        QCOMPARE(deductionOf(db, QStringLiteral("PC-1")), 160.0);

        // A re-edit moves only the difference.
        rows->first();
        // Edits the first row from 100 to 80, so the contract goes from 160 to 140.
        rows->setValue(QStringLiteral("koukuan"), 80.0);
        rows->post();
        QVERIFY(write(*rows));
        QCOMPARE(deductionOf(db, QStringLiteral("PC-1")), 140.0);

        // A write that fails (a remark wider than its 50 characters) moves nothing and keeps the edit.
        rows->first();
        // Written successfully, this edit would lower the contract by 50. The remark that is too
        // wide makes the row's write fail, and the contract must then stay at 140.
        rows->setValue(QStringLiteral("koukuan"), 30.0);
        rows->setValue(QStringLiteral("remark"), QString(60, QLatin1Char('x')));
        rows->post();
        QVERIFY(!write(*rows));
        QCOMPARE(deductionOf(db, QStringLiteral("PC-1")), 140.0);
        // The failed write leaves the edit pending in the dataset, so correcting the remark is
        // enough to try again.
        QCOMPARE(rows->num(QStringLiteral("koukuan")), 30.0);
        rows->setValue(QStringLiteral("remark"), QStringLiteral("ok"));
        rows->post();
        QVERIFY(write(*rows));
        // The difference is taken from the last amount written, 80, and not from the 30 of the
        // failed attempt: 140 − (80 − 30) = 90.
        QCOMPARE(deductionOf(db, QStringLiteral("PC-1")), 90.0);

        // Deleting the row of 30 takes it back.
        rows->first();
        // The contract and amount must be read before remove(), while the row is still the current
        // one.
        const RemovedDeduction removed = removedDeductionOf(*rows);
        QVERIFY(rows->remove());
        QVERIFY(write(*rows, {removed}));
        // 90 − 30 = 60, which is the starting 10 plus the 50 of the remaining row.
        QCOMPARE(deductionOf(db, QStringLiteral("PC-1")), 60.0);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx")), 1);
    }

    // ---- kinds, access, state, unlock -------------------------------------------------------------

    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("dialog");
        // Two separate questions about the kind's button: its state after the kind was changed,
        // and its state when the row is activated. 保险费 and 其它费用 answer yes to the first and no to
        // the second.
        QTest::addColumn<bool>("buttonAfterChange");
        QTest::addColumn<bool>("buttonOnActivate");
        // The dialogs are compared as int because the column is declared as int.
        const int none = int(KindDialog::None), goods = int(KindDialog::GoodsPayment), payee = int(KindDialog::Payee);
        QTest::newRow("结汇款") << "结汇款" << "收入" << none << false << false;
        QTest::newRow("货款") << "货款" << "支出" << goods << true << true;
        QTest::newRow("海运费") << "海运费" << "支出" << payee << true << true;
        QTest::newRow("国内运杂费") << "国内运杂费" << "支出" << payee << true << true;
        QTest::newRow("保险费") << "保险费" << "支出" << payee << true << false;
        QTest::newRow("银行费用") << "银行费用" << "支出" << none << false << false;
        QTest::newRow("代理费") << "代理费" << "支出" << none << false << false;
        QTest::newRow("其它费用") << "其它费用" << "支出" << payee << true << false;
        // A kind that is not in the list behaves like 其它费用: an expense with the payee dialog.
        QTest::newRow("typed outside the list") << "律师费" << "支出" << payee << true << false;
    }
    void kinds()
    {
        QFETCH(QString, kind);
        QTEST(directionOf(kind), "item");
        QTEST(int(dialogOf(kind)), "dialog");
        QTEST(kindButtonAfterChange(kind), "buttonAfterChange");
        QTEST(kindButtonOnActivate(kind), "buttonOnActivate");
    }
    void kindList()
    {
        // Adding or removing a kind changes this count, and a new kind must go between the first
        // and last names checked below.
        QCOMPARE(paymentKinds().size(), 19);
        QCOMPARE(paymentKindNames().first(), QStringLiteral("结汇款"));
        QCOMPARE(paymentKindNames().last(), QStringLiteral("其它费用"));
    }

    // The access test and the register's state by right, scope and row; a lock wins.
    void access_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("zt");
        // An empty refusal means that access is granted. The caption column also determines the
        // expected read-only flag.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("caption");
        const QString mine = QStringLiteral("业务一部"), other = QStringLiteral("业务二部"), me = QStringLiteral("张三"), him = QStringLiteral("李四");
        const QString noRight = QStringLiteral("您没有修改数据的权限。"), notOwn = QStringLiteral("您没有修改本单数据的权限。");
        const QString edit = QStringLiteral("收付款登记"), ro = QStringLiteral("收付款登记(只读)"), locked = QStringLiteral("收付款登记(已锁定)");
        QTest::newRow("all") << true << "全部" << other << him << "" << "" << edit;
        QTest::newRow("no right") << false << "全部" << mine << me << "" << noRight << ro;
        QTest::newRow("depart, own") << true << "本部门" << mine << him << "" << "" << edit;
        // With the scope 本部门 only the row's department counts; being the row's own salesman does
        // not help.
        QTest::newRow("depart, other") << true << "本部门" << other << me << "" << noRight << ro;
        // With the scope 本人 it is the other way round: the salesman counts and the foreign
        // department does not.
        QTest::newRow("own, mine") << true << "本人" << other << me << "" << "" << edit;
        QTest::newRow("own, his") << true << "本人" << mine << him << "" << notOwn << ro;
        // A scope that is not recognised refuses even the user's own row, with the general message
        // about the missing right.
        QTest::newRow("unknown scope") << true << "其他" << mine << me << "" << noRight << ro;
        // The lock is not part of the access test, so there is no refusal, yet the register is
        // read-only and shows the locked caption.
        QTest::newRow("locked") << true << "全部" << mine << me << "已锁定" << "" << locked;
        // Both reasons apply: the refusal still names the missing right, while the caption shows
        // the lock rather than the read-only state.
        QTest::newRow("locked, no right") << false << "全部" << mine << me << "已锁定" << noRight << locked;
    }
    void access()
    {
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(QString, zt);
        QFETCH(QString, refusal);
        QFETCH(QString, caption);
        // The fields are ordered zt, depart, salesman, unlike the test's columns. All three are
        // strings, so a swapped pair would still compile.
        const forms::RecordFacts row{zt, depart, salesman};
        QCOMPARE(accessRefusal(contextOf(modify, scope), row).value_or(QString()), refusal);
        const RegisterState s = registerState(contextOf(modify, scope), row);
        QCOMPARE(s.caption, caption);
        // Only the plain caption goes with an editable register; both the read-only and the locked
        // one require readOnly.
        QCOMPARE(s.readOnly, caption != QStringLiteral("收付款登记"));
        // Deleting is judged by the lock alone: deleteRefusal gets no context, so the rows without
        // the right to modify expect no refusal from it either.
        QCOMPARE(deleteRefusal(row).value_or(QString()), zt.isEmpty() ? QString() : QStringLiteral("该记录已被锁定，不能删除."));
    }

    void unlock_data()
    {
        // The three rows at level 3 differ only in position, so the level alone does not decide:
        // 财务 may unlock, with or without blanks around it, and 业务员 may not.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("position");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("administrator") << 0 << "系统管理员" << true;
        QTest::newRow("general manager") << 1 << "总经理" << true;
        QTest::newRow("department manager") << 2 << "部门经理" << false;
        QTest::newRow("finance") << 3 << "财务" << true;
        QTest::newRow("finance, padded") << 3 << " 财务 " << true;
        QTest::newRow("salesman") << 3 << "业务员" << false;
    }
    void unlock()
    {
        QFETCH(int, level);
        QFETCH(QString, position);
        QFETCH(bool, allowed);
        QCOMPARE(unlockRefusal(level, position).value_or(QString()), allowed ? QString() : QStringLiteral("你没有解除锁定的权限。"));
    }

    // ---- invoices and rates --------------------------------------------------------------------------

    // Looked up in the table by a bound number, ignoring letter case: a number holding a quote
    // is a number like any other.
    void invoiceLookup_data() { kvtest::addDbKinds(); }
    void invoiceLookup()
    {
        LOGIC_ENV(env);
        const Db &db = env->db;
        const auto doc = findInvoice(db, QStringLiteral("inv-1"));
        // Ends the test if nothing was found, before doc is dereferenced below.
        QVERIFY(doc);
        // The result carries the number as stored, not as typed: inv-1 comes back as INV-1.
        QCOMPARE(doc->invoice, QStringLiteral("INV-1"));
        QCOMPARE(doc->contract, QStringLiteral("EC-1"));
        QCOMPARE(doc->checkout, QStringLiteral("HX-1"));
        // (1 − 2 × 0.01) × 1,000 + (−5) = 975
        QCOMPARE(doc->netAmount, 975.0);
        QVERIFY(findInvoice(db, QStringLiteral("o'brien-7")));
        // No value means there is nothing to warn about; an empty number and an unknown one each
        // have their own message below.
        QCOMPARE(invoiceWarning(db, QStringLiteral("o'brien-7")), std::optional<QString>());
        QCOMPARE(invoiceWarning(db, QString()), std::optional<QString>(QStringLiteral("发票号码不能为空")));
        // The quotes are part of the number looked for, so no invoice matches, and the message
        // repeats the number exactly as typed.
        QCOMPARE(invoiceWarning(db, QStringLiteral("X' OR '1'='1")), std::optional<QString>(QStringLiteral("外销发票：X' OR '1'='1不存在")));
    }

    // Leaving the invoice: proceeds take the net amount only while their amount is 0; other
    // kinds keep party and amount.
    void fillFromInvoice_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<QString>("payKind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("amountAfter");
        QTest::addColumn<QString>("party");
        // Crosses the three cases with both databases, six rows in all, since this test needs more
        // columns than the database kind.
        for (const char *db : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(db);
            QTest::newRow(QByteArray("proceeds at 0, ").append(db)) << k << "结汇款" << 0.0 << 975.0 << "C1";
            QTest::newRow(QByteArray("proceeds entered, ").append(db)) << k << "结汇款" << 500.0 << 500.0 << "C1";
            // Freight keeps its amount of 0 and an empty party, although the invoice could supply
            // 975 and C1.
            QTest::newRow(QByteArray("freight, ").append(db)) << k << "海运费" << 0.0 << 0.0 << "";
        }
    }
    void fillFromInvoice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, payKind);
        QFETCH(double, amount);
        QFETCH(QString, party);
        KV_WINDOW_ENV_OF(env, kind, fill);
        auto rows = paymentRows(env->db);
        // Appended with empty starting values, so the contract, salesman and department checked
        // below can only come from the invoice.
        appendPayment(*rows, {}, dtmdlDocument->rules());
        rows->setValue(QStringLiteral("descriptio"), payKind);
        // The amount has to be set before the fill, because the fill looks at it: 0 becomes 975,
        // while 500 stays 500.
        rows->setValue(QStringLiteral("amount"), amount);
        // The shipping:: prefix is needed: inside the class the plain name would find the test
        // slot of the same name. The dereference relies on fill having stored INV-1.
        shipping::fillFromInvoice(*rows, *findInvoice(env->db, QStringLiteral("INV-1")));
        QTEST(rows->num(QStringLiteral("amount")), "amountAfter");
        QCOMPARE(rows->str(QStringLiteral("cust_id")), party);
        // These fields are filled for every kind. The invoice's contract goes to wxht_id and its
        // checkout number to bank.
        QCOMPARE(rows->str(QStringLiteral("wxht_id")), QStringLiteral("EC-1"));
        QCOMPARE(rows->str(QStringLiteral("bank")), QStringLiteral("HX-1"));
        QCOMPARE(rows->str(QStringLiteral("salesman")), QStringLiteral("李四"));
        QCOMPARE(rows->str(QStringLiteral("depart")), QStringLiteral("业务二部"));
        // Drops the pending row, so the test leaves nothing in the register.
        rows->cancelBatch();
    }

    // New rows take the dollar rate of their currency from the table (CNY while they have none).
    void newRowRates_data() { kvtest::addDbKinds(); }
    void newRowRates()
    {
        LOGIC_ENV(env);
        const rules::RuleContext &ctx = dtmdlDocument->rules();
        QCOMPARE(dollarRateOf(QStringLiteral("USD"), ctx), std::optional<double>(1.0));
        // An empty currency is treated as CNY and gets the 7.05 that fill stored.
        QCOMPARE(dollarRateOf(QString(), ctx), std::optional<double>(7.05));
        QCOMPARE(dollarRateOf(QStringLiteral("cny"), ctx), std::optional<double>(7.05));
        // An unknown code gives no value rather than 0, so a caller can tell a missing rate from a
        // real one.
        QCOMPARE(dollarRateOf(QStringLiteral("ZZZ"), ctx), std::optional<double>());
        auto rows = paymentRows(env->db);
        appendPayment(*rows, {QStringLiteral("INV-1"), QDate(2026, 12, 3), QStringLiteral("张三"), QStringLiteral("业务一部")}, ctx);
        // No currency has been set on the new row yet, so it takes the rate of CNY.
        QCOMPARE(rows->num(QStringLiteral("usdrate")), 7.05);
        QCOMPARE(rows->date(QStringLiteral("wdate")), QDate(2026, 12, 3));
        // The currency rule: rate and dollar rate of the code just set; rmb1 follows amount × rate.
        rows->setValue(QStringLiteral("curency"), QStringLiteral("EUR"));
        QCOMPARE(rows->num(QStringLiteral("rate")), 7.7);
        QCOMPARE(rows->num(QStringLiteral("usdrate")), 0.92);
        rows->setValue(QStringLiteral("amount"), 100.0);
        // 100 × 7.7 = 770. Changing the rate afterwards recalculates too, 100 × 7.5 = 750, so
        // either factor triggers the rule.
        QCOMPARE(rows->num(QStringLiteral("rmb1")), 770.0);
        rows->setValue(QStringLiteral("rate"), 7.5);
        QCOMPARE(rows->num(QStringLiteral("rmb1")), 750.0);
        rows->cancelBatch();
    }

    // ---- the FX receipt --------------------------------------------------------------------------------

    void receiptCheck_data()
    {
        // Both inputs are texts as typed, and the result names the field that is wrong, or None.
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("wrong");
        QTest::newRow("numbers") << "12.5" << "7.1" << int(ReceiptField::None);
        QTest::newRow("charge 0") << "0" << "7.1" << int(ReceiptField::None);
        QTest::newRow("charge no number") << "12元" << "7.1" << int(ReceiptField::Charge);
        // An empty charge is refused although 0 is accepted, so a receipt without a charge needs
        // an explicit 0.
        QTest::newRow("charge empty") << "" << "7.1" << int(ReceiptField::Charge);
        // The charge of 0 is valid, which leaves the rate as the field to report.
        QTest::newRow("rate no number") << "0" << "七" << int(ReceiptField::Rate);
    }
    void receiptCheck()
    {
        QFETCH(QString, charge);
        QFETCH(QString, rate);
        QTEST(int(checkReceipt({charge, rate}).wrong), "wrong");
    }

    // The charge row: the receipt's person, invoice, contract and currency, today, "银行费用",
    // "支出", the receipt's rate and the currency's dollar rate; the receipt stays current.
    void bankCharge_data() { kvtest::addDbKinds(); }
    void bankCharge()
    {
        LOGIC_ENV(env);
        // Starts from an empty register so that the count of 2 below covers exactly the receipt
        // and its charge row.
        QVERIFY(shelltest::exec(env->db, QStringLiteral("delete from sfmx"), {}));
        auto rows = paymentRows(env->db);
        appendPayment(*rows, {QStringLiteral("INV-1"), QDate(2026, 11, 2), QStringLiteral("李四"), QStringLiteral("业务二部")}, dtmdlDocument->rules());
        rows->setValue(QStringLiteral("descriptio"), QStringLiteral("结汇款"));
        rows->setValue(QStringLiteral("item"), QStringLiteral("收入"));
        rows->setValue(QStringLiteral("wxht_id"), QStringLiteral("EC-1"));
        rows->setValue(QStringLiteral("curency"), QStringLiteral("USD"));
        rows->setValue(QStringLiteral("amount"), 975.0);
        // A fixed day that differs from the receipt's 2 November, so a charge row that copied the
        // receipt's date would fail the check.
        const QDate today(2026, 12, 15);
        // Must be called with the receipt as the current row, since person, invoice, contract and
        // currency are taken from there. Charge and rate are passed in as numbers.
        appendBankCharge(*rows, 12.5, 7.05, today, dtmdlDocument->rules());
        // The charge row was added, yet the current row is still the receipt; the test has to move
        // with last() to see the new one.
        QCOMPARE(rows->str(QStringLiteral("descriptio")), QStringLiteral("结汇款"));
        QCOMPARE(rows->recordCount(), 2);
        rows->last();
        QCOMPARE(rows->str(QStringLiteral("descriptio")), QStringLiteral("银行费用"));
        QCOMPARE(rows->str(QStringLiteral("item")), QStringLiteral("支出"));
        QCOMPARE(rows->date(QStringLiteral("wdate")), today);
        QCOMPARE(rows->str(QStringLiteral("salesman")), QStringLiteral("李四"));
        QCOMPARE(rows->str(QStringLiteral("depart")), QStringLiteral("业务二部"));
        QCOMPARE(rows->str(QStringLiteral("wxht_id")), QStringLiteral("EC-1"));
        QCOMPARE(rows->str(QStringLiteral("curency")), QStringLiteral("USD"));
        QCOMPARE(rows->num(QStringLiteral("rate")), 7.05);
        // The dollar rate belongs to the currency, 1 for USD, and is independent of the 7.05
        // passed in as the rate.
        QCOMPARE(rows->num(QStringLiteral("usdrate")), 1.0);
        QCOMPARE(rows->num(QStringLiteral("amount")), 12.5);
        // 12.5 × 7.05 = 88.125
        QCOMPARE(rows->num(QStringLiteral("rmb1")), 88.125);
        QVERIFY(rows->str(QStringLiteral("cust_id")).isEmpty());
        rows->cancelBatch();
    }
};

// Supplies main() and runs the slots of the class. The moc file has to be included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPaymentLogic)
#include "test_paymentlogic.moc"
