// The purchase contract editor: the command table of its three kinds, the cost per export
// dollar worked by hand, the approval thresholds and the generated marks; on both databases
// the link to the export contract (lookup, rate box, stamp, unlinking), the cost figures in
// the window, saving and deleting in one transaction, approval.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "contracts/purchase/purchasecost.h"
#include "contracts/purchase/purchaseedit.h"
#include "contracts/purchase/purchaselogic.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "quotations/followup/followuppage.h"
#include "quotations/followup/gendan.h"
#include "lists/recordcommands.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::contracts;
using forms::GuardContext;
using P = PurchaseCommand;

namespace {

// These three wrappers take the database handle first and give the parameter map an empty default,
// so a statement without placeholders can be run or checked in one line. Statements with values
// name them as :c, :i and the like and pass a map with those keys.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }

// 张三 (002) may change every contract of the three kinds. Factory F1, buyer C1.
bool fill(const Db &db)
{
    using kvtest::insert;
    // The inserts are chained with &&, so the first one that fails ends the seeding and the result
    // is false. The customer rows stand last: F1 is the supplier that addPurchaseContract names
    // and C1 the buyer that addExportContract names. The permit rows belong to person 002, which
    // is why later tests narrow a right by updating permit for that person.
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"购货合同", 15, 12, true, "全部"}, {"销售合同", 16, 12, true, "全部"},
                                                              {"委托加工合同", 17, 12, true, "全部"}, {"出口合同", 13, 12, true, "全部"}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("customer"), QStringLiteral("宁波工厂")},
                                                   {QStringLiteral("brief"), QStringLiteral("F1")}, {QStringLiteral("fenlei"), QStringLiteral("供应商")}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("C1 Trading Ltd")},
                                                   {QStringLiteral("brief"), QStringLiteral("C1")}, {QStringLiteral("fenlei"), QStringLiteral("客户")}});
}

// An export contract `no` of C1 in USD at 6.8 with 2 % commission.
bool addExportContract(const Db &db, const QString &no)
{
    // The rate of 6.8 and the commission of 2 % are the inputs of the figures worked out further
    // down: 10,000 dollars make 68,000 RMB, of which the commission takes 1,360. Changing either
    // number here moves the expected results in costInWindow and approval.
    return kvtest::insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                           {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                                                           {QStringLiteral("yjrate"), 6.8}, {QStringLiteral("commission"), 2.0}, {QStringLiteral("zt"), QStringLiteral("未审批")}});
}

// An export line; its id.
QVariant addExportLine(const Db &db, const QString &no, double item, const QString &gsitem, const QString &khitem, const QString &order,
                       double quantity, double price, const QVariantMap &more = {})
{
    // The map starts with the defaults of an export line. Its amount is worked out from the
    // arguments, so 1000 pieces at 10 store 10,000 without the caller having to say so.
    QVariantMap v{{QStringLiteral("cntr_id"), no}, {QStringLiteral("item"), item}, {QStringLiteral("gsitem"), gsitem}, {QStringLiteral("khitem"), khitem},
                  {QStringLiteral("order_id"), order}, {QStringLiteral("quantity"), quantity}, {QStringLiteral("unitprice"), price},
                  {QStringLiteral("amount"), quantity * price}, {QStringLiteral("punit"), QStringLiteral("一")}};
    // QVariantMap::insert replaces the value of a key already present, so `more` can override a
    // default as well as add a field. The tests on deleting use it to add ps_id and supplier_id,
    // the mark that the line is already served by a purchase contract.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        v.insert(it.key(), it.value());
    // A failed insert gives an invalid QVariant instead of an id. Callers that go on to compare or
    // link by the id can check isValid() first, so that a broken fixture is not mistaken for a
    // line without a link.
    if (!kvtest::insert(db, QStringLiteral("cdetails"), v))
        return {};
    // The new row's id is taken as the highest id of its contract, which relies on ids being given
    // in rising order and on nobody else adding lines to the same contract between the insert and
    // this query.
    return one(db, QStringLiteral("select max(id) from cdetails where cntr_id=:c"), {{QStringLiteral("c"), no}});
}

// A purchase-side contract `no` of 张三 with factory F1 serving `wxht`: RMB at 1, dollar at
// 6.8, fee 1 %, RMB fees 200, delivery 2026-05-01.
bool addPurchaseContract(const Db &db, const QString &no, const QString &wxht, const QString &kind = QStringLiteral("购货合同"))
{
    // The header carries what the cost rule needs besides the lines: with 1 % fee and 200 of RMB
    // fees, the worked example gets 666.40 + 200. prcsize 2 sets the decimals that the rate box
    // rounds to, and the delivery of 2026-05-01 is the date that a save gives to lines without
    // one. Tests that need other values update the row afterwards.
    return kvtest::insert(db, QStringLiteral("contract"),
                          {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cntr_type"), kind}, {QStringLiteral("cust_id"), QStringLiteral("F1")},
                           {QStringLiteral("wxht"), wxht}, {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                           {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("curency"), QStringLiteral("RMB")}, {QStringLiteral("yjrate"), 1.0},
                           {QStringLiteral("yjusdrate"), 6.8}, {QStringLiteral("feerate"), 1.0}, {QStringLiteral("gnfee"), 200.0},
                           {QStringLiteral("freight"), 0.0}, {QStringLiteral("frtrmb"), 0.0}, {QStringLiteral("othrmb"), 0.0}, {QStringLiteral("prcsize"), 2},
                           {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")}, {QStringLiteral("mkcategory"), true},
                           {QStringLiteral("delivery"), QDateTime(QDate(2026, 5, 1), QTime(0, 0))}});
}

// A purchase line gets no quantity, price, link or stamp unless `more` supplies it. Leaving those
// fields out lets the tests tell what linking, the rate box and the save filled in from what was
// there before.
QVariant addPurchaseLine(const Db &db, const QString &no, double item, const QString &gsitem, const QVariantMap &more = {})
{
    // These four fields are enough to store a line. The item number decides its place in the order
    // and is what goToItem looks for later, so the tests give each line of a contract its own.
    QVariantMap v{{QStringLiteral("cntr_id"), no}, {QStringLiteral("item"), item}, {QStringLiteral("gsitem"), gsitem}, {QStringLiteral("punit"), QStringLiteral("一")}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        v.insert(it.key(), it.value());
    if (!kvtest::insert(db, QStringLiteral("cdetails"), v))
        return {};
    return one(db, QStringLiteral("select max(id) from cdetails where cntr_id=:c"), {{QStringLiteral("c"), no}});
}

// Opens the editor by way of a record request, with the module code choosing the kind: 5 for
// purchase, 7 for sales, 13 for processing. The result is null when the window does not open, as
// when the export editor holds unsaved changes and the person chooses to stay with it, so callers
// test it before use.
TfrmPurchaseEdit *openPurchase(const QString &no, int code = 5)
{
    lists::RecordRequest r;
    r.moduleCode = code;
    r.key = no;
    return TfrmPurchaseEdit::open(r);
}

// Besides reporting whether the item exists, this moves the dataset's current row. The value(),
// num(), edit() and setValue() calls that follow act on that row, so the order matters: locate
// first, then read or change.
bool goToItem(Dataset *lines, double item) { return lines->locate(QStringLiteral("item"), item); }

// Writes the settings table and then refreshes the dataset that the program holds of it; without
// the requery, code reading the settings from that dataset would go on seeing the old values. A
// failed update skips the requery and gives false.
bool setSettings(const Db &db, const QString &assignments, const QVariantMap &p = {})
{
    // The assignments are joined to the statement as they stand, and there is no where clause, so
    // they apply to every row of the table. Booleans are passed as parameters, as in ghsp=:on,
    // which spares the tests a literal that both databases would have to accept.
    return exec(db, QStringLiteral("update yuqi set ") + assignments, p) && dtmdlDocument->adodtstYuqi->requery();
}

using kvtest::closeQuietly;

} // namespace

// The environment signed in as 张三, a salesman who sees sales and purchase prices and
// the profit figures.
#define PURCHASE_ENV(var)                                                                                         \
    KV_WINDOW_ENV(var, fill)                                                                                      \
    session().PersonRights.fill(false);                                                                                     \
    for (Right r_ : {Right::xiaoshou, Right::caigou, Right::yingkui})                                             \
        session().PersonRights[size_t(r_)] = true;                                                                          \
    session().CurrentUserLevel = 3;

// Each test is a slot, and a slot with a partner ending in _data runs once for every row the
// partner adds. The tables of rules call plain functions and need no window. Those whose partner
// calls kvtest::addDbKinds repeat the same steps on both databases, and each run sets up its own
// environment at the top of the body.
class TestPurchaseEditor : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test, so the kinds are installed before anything
    // asks for a contract by its module code.
    void initTestCase() { installKinds(); }
    // Runs before every data row. approval and priceSight change the level of the signed-in
    // person, and setting it back to 3 keeps a row from inheriting the general manager's level
    // from the one before.
    void init() { session().CurrentUserLevel = 3; }
    void cleanup()
    {
        // Runs after every data row, also when a failed QVERIFY has left the test in the middle
        // with its window still open. Both editors are closed because opensByKind uses the export
        // editor too, and a window left behind could hold unsaved changes that get in the way of
        // the next opening.
        closeQuietly(TfrmPurchaseEdit::instance());
        closeQuietly(TfrmContractEdit::instance());
    }

    // ---- the command table ------------------------------------------------------------------

    void commandTable_data()
    {
        // The columns must stand in the order in which the row helper below streams its values,
        // with the same types. Kind and command travel as int, which spares registering the enum
        // as a metatype; the test casts the command back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("salesman"); // the record's; its department is always 业务一部
        QTest::addColumn<QString>("expected"); // "" = allowed
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        // One lock, two texts: an approved contract answers "不能修改" to adding, linking and changing
        // the rate, but "不能删除" to deleting a line or the whole contract. The rows compare the full
        // message, so a command that gives the other text fails.
        const QString modify = QStringLiteral("该合同已审批过，不能修改"), remove = QStringLiteral("该合同已审批过，不能删除");
        const QString noRight = QStringLiteral("您没有修改数据的权限。"), notOwn = QStringLiteral("您没有修改本单证数据的权限。");
        // The rate box has wording of its own for someone else's contract: 本单 here against 本单证 in
        // the message above. The two are kept apart on purpose of the comparison, which is exact.
        const QString rateNotOwn = QStringLiteral("您没有修改本单数据的权限。");
        const QString output = QStringLiteral("该合同未审批过，请先审批后再打印。");
        // The helper takes plain literals for scope and salesman and turns them into QString from
        // UTF-8, which keeps each case on one line. The name given to newRow is what the test log
        // shows when a row fails.
        auto row = [](const char *name, int kind, P c, const QString &zt, bool sw, bool mod, const char *scope, const char *salesman,
                      const QString &expected) {
            QTest::newRow(name) << kind << int(c) << zt << sw << mod << QString::fromUtf8(scope) << QString::fromUtf8(salesman) << expected;
        };
        // With the switch on, an approved contract refuses a new line; the next row is the same
        // contract with the switch off and is allowed. Approval by itself therefore does not lock
        // these commands, the switch and the state do so together.
        row("add, approved, on", 5, P::AddLine, A, true, true, "全部", "张三", modify);
        row("add, approved, off", 5, P::AddLine, A, false, true, "全部", "张三", QString());
        row("delete line, approved, on", 5, P::DeleteLine, A, true, true, "全部", "张三", remove);
        row("delete contract, approved, on", 13, P::DeleteContract, A, true, true, "全部", "张三", remove);
        row("link, approved, on", 5, P::LinkExportLines, A, true, true, "全部", "张三", modify);
        // The contract is unapproved and the switch is off, so nothing but the lacking modify
        // right is left to refuse the command. This is the counterpart of the row above, where the
        // right is held and the lock refuses.
        row("link, no right", 5, P::LinkExportLines, N, false, false, "全部", "张三", noRight);
        row("add, no right", 5, P::AddLine, N, true, false, "全部", "张三", noRight);
        // Two reasons to refuse apply at once here: the contract is approved under an active
        // switch, and the person may not modify. The expected text is that of the approval, which
        // fixes the order of the checks.
        row("approval before right", 5, P::AddLine, A, true, false, "全部", "张三", modify);
        // Under the scope 本人 the record must be the person's own. The test signs in one salesman
        // and gives the record to another, so the modify right alone does not help. The next row
        // repeats this for the rate box with its own wording.
        row("add, own, other's", 7, P::AddLine, N, false, true, "本人", "李四", notOwn);
        row("rate, own, other's", 5, P::RateBox, N, false, true, "本人", "李四", rateNotOwn);
        row("rate, approved, on", 5, P::RateBox, A, true, true, "全部", "张三", modify);
        // The scope 本部门 compares departments. The record belongs to another salesman, but both are
        // in 业务一部, so the command is allowed.
        row("add, dept, mine", 5, P::AddLine, N, false, true, "本部门", "李四", QString());
        // A scope that the rule does not know counts as having no right, even though modify is set
        // and the record is the person's own. Falling through to "allowed" would let a mistyped
        // permit open every contract.
        row("add, unknown scope", 5, P::AddLine, N, false, true, "部分", "张三", noRight);
        // The cost window: only the approval lock.
        row("cost, approved, on", 5, P::CostForecast, A, true, false, "全部", "张三", modify);
        // No modify right is held, yet the cost window is allowed on an unapproved contract. Set
        // beside the row before it, this shows that the approval lock decides here and the right
        // does not.
        row("cost, no right", 5, P::CostForecast, N, true, false, "全部", "张三", QString());
        // Follow-up notes on an approved contract, by who may change it.
        row("follow-up, approved, on", 5, P::AddFollowUp, A, true, true, "全部", "张三", QString());
        // Approval does not stop a follow-up note, as the row above shows, but the modify right is
        // still asked for. The next row adds the scope check for the execution phrases of a
        // processing contract.
        row("follow-up, no right", 5, P::AddFollowUp, N, true, false, "全部", "张三", noRight);
        row("phrases, other's", 13, P::ExecutionPhrase, N, true, true, "本人", "李四", notOwn);
        // Sorting passes although the contract is approved, the switch is on and modify is
        // missing. It depends on none of the conditions that hold back the commands changing a
        // line.
        row("sort, no right", 5, P::SortLines, A, true, false, "全部", "李四", QString());
        // Printing turns the approval rule round: it is the unapproved contract that is refused
        // while the switch is on. With the switch off the same contract prints, and the preview
        // row after that shows an unapproved contract let through with the switch on.
        row("print, new, on", 7, P::Print, N, true, false, "全部", "李四", output);
        row("print, new, off", 7, P::Print, N, false, false, "全部", "李四", QString());
        row("preview, new, on", 5, P::Preview, N, true, false, "全部", "李四", QString());
    }
    void commandTable()
    {
        QFETCH(int, kind);
        QFETCH(int, command);
        QFETCH(QString, zt);
        QFETCH(bool, switchOn);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, salesman);
        QFETCH(QString, expected);
        const lists::DocumentKind &k = purchaseSpecFor(kind);
        // The context is put together as the window would have it: the rights under the item that
        // this kind is filed under, then department, name and the approval switch. Taking
        // rightsItem from the kind means each row is judged by the permit of its own kind.
        const GuardContext ctx{kvtest::itemRights(k.rightsItem, modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), switchOn};
        // The function gives an optional message, empty when the command is allowed. value_or
        // turns that into an empty string, so allowed and refused rows share one comparison. The
        // record's department is fixed to the person's own, which leaves the salesman column to
        // decide the scope cases.
        const auto r = purchaseCommandRefusal(k, P(command), ctx, {zt, QStringLiteral("业务一部"), salesman});
        QCOMPARE(r.value_or(QString()), expected);
    }

    void kinds()
    {
        // The lookup by contract type ignores the trailing blank, as text read from a padded
        // column may carry one. The stored type is 委托加工, while the rights item and the column
        // section of the same kind are 委托加工合同, so the two names cannot be used for one another.
        QCOMPARE(purchaseSpecFor(QStringLiteral("委托加工 ")).moduleCode, 13);
        QCOMPARE(purchaseSpecFor(13).rightsItem, QStringLiteral("委托加工合同"));
        // Sales and purchase contracts follow different approval switches, xssp and ghsp. Tests
        // that switch approval on for a purchase contract therefore set ghsp.
        QCOMPARE(purchaseSpecFor(7).approvalSwitch, QStringLiteral("xssp"));
        QCOMPARE(purchaseSpecFor(5).approvalSwitch, QStringLiteral("ghsp"));
        // The caption trims the number: " W1 " becomes 加工合同--W1. In the read-only form, checked on
        // the next line, the number gives way to the mark (只读).
        QCOMPARE(purchaseSpecFor(13).windowCaption(false, QStringLiteral(" W1 ")), QStringLiteral("加工合同--W1"));
        QCOMPARE(purchaseSpecFor(7).windowCaption(true, QStringLiteral("S1")), QStringLiteral("销售合同(只读)"));
        // caption() takes a field and its default label and gives the label for this kind. A sales
        // contract names the other party as buyer instead of factory; where a kind has no label of
        // its own for the field, as in the next line, the default comes back unchanged.
        QCOMPARE(purchaseSpecFor(7).caption(QStringLiteral("cust_id"), QStringLiteral("工厂编号")), QStringLiteral("买方编号"));
        QCOMPARE(purchaseSpecFor(13).caption(QStringLiteral("wxht"), QStringLiteral("出口合同编    号")), QStringLiteral("出口合同编    号"));
        QCOMPARE(purchaseSpecFor(13).columnSection, QStringLiteral("委托加工合同"));
        QCOMPARE(purchaseMailSubject(QStringLiteral(" S1 ")), QStringLiteral("购货合同:S1"));
        QCOMPARE(purchaseSpecFor(13).reviewerFlag, std::optional<Right>(Right::wtsh));
    }

    // CheckSP: approval buttons, read-only state and review buttons by state, flag and switch.
    void checkSP_data()
    {
        // Six flags are packed into one string of digits, in the order noted at the last column,
        // so that a failing row shows the whole state of the buttons at once instead of the first
        // flag that differs.
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("approver");
        QTest::addColumn<bool>("reviewer");
        QTest::addColumn<QString>("shr");
        QTest::addColumn<QString>("expected"); // readOnly approve withdraw visible review withdrawReview
        // Read digit by digit: not read-only, approving enabled, withdrawing disabled, approval
        // buttons visible, review offered, withdrawing the review not offered, since shr is empty
        // and there is nothing to withdraw.
        QTest::newRow("new, approver") << QStringLiteral("未审批") << true << true << true << QString() << QStringLiteral("0 1 0 1 1 0");
        // A filled shr swaps the two review buttons: the review goes and its withdrawal comes. The
        // person is no approver here, so approving is disabled, but the approval buttons stay
        // visible because their visibility follows the switch.
        QTest::newRow("new, reviewed") << QStringLiteral("未审批") << true << false << true << QStringLiteral("张三") << QStringLiteral("0 0 0 1 0 1");
        // Approval ends the reviewing: both review digits are 0 although the person holds the flag
        // and a review is recorded. What is left is the withdrawal of the approval, on a read-only
        // contract.
        QTest::newRow("approved") << QStringLiteral("已审批") << true << true << true << QStringLiteral("张三") << QStringLiteral("1 0 1 1 0 0");
        // Switch off: no approval buttons; an approved contract stays read-only.
        QTest::newRow("approved, off") << QStringLiteral("已审批") << false << true << true << QString() << QStringLiteral("1 0 1 0 0 0");
        QTest::newRow("no review flag") << QStringLiteral("未审批") << false << false << false << QString() << QStringLiteral("0 0 0 0 0 0");
    }
    void checkSP()
    {
        QFETCH(QString, zt);
        QFETCH(bool, switchOn);
        QFETCH(bool, approver);
        QFETCH(bool, reviewer);
        QFETCH(QString, shr);
        QFETCH(QString, expected);
        // The person has the full modify right and the record is his own, so a read-only result
        // can come from nothing but the approval state.
        const GuardContext ctx{kvtest::itemRights(QStringLiteral("购货合同"), true, QStringLiteral("全部")), QStringLiteral("业务一部"),
                               QStringLiteral("张三"), switchOn};
        const forms::RecordFacts facts{zt, QStringLiteral("业务一部"), QStringLiteral("张三")};
        const forms::ApprovalState s = forms::approvalState(ctx, facts, approver);
        // The review buttons are worked out from the reviewer flag, the approval state and the
        // recorded reviewer; the approval switch is not handed over. That they are off in the row
        // with the switch off is due to the contract being approved.
        const ReviewButtons b = reviewButtons(purchaseContractSpec(), reviewer, forms::isApproved(facts), shr);
        // QString::number gives 1 or 0 for a bool, so the six values join to a string like "0 1 0
        // 1 1 0". The order here must match the one of the expected column.
        const QString got = QStringList{QString::number(s.readOnly), QString::number(s.approveEnabled), QString::number(s.withdrawEnabled),
                                        QString::number(s.visible), QString::number(b.review), QString::number(b.withdraw)}
                                .join(QLatin1Char(' '));
        QCOMPARE(got, expected);
    }

    // ---- the cost per export dollar ---------------------------------------------------------------

    void costFigures_data()
    {
        // A row gives the three totals, the export contract's currency and the freight; the other
        // inputs are fixed in the test. The currency serves as a marker too: when it is empty the
        // export side is left unset, which stands for a contract number that finds nothing.
        QTest::addColumn<double>("amount");   // Σ purchase amounts
        QTest::addColumn<double>("ckamt");    // Σ export amounts
        QTest::addColumn<double>("ghtax");    // Σ refunds
        QTest::addColumn<QString>("currency"); // of the export contract; "" = none found
        QTest::addColumn<double>("frtrmb");
        // The currency of the freight decides whether it counts as a foreign fee. The same 4,000
        // RMB gives a cost of 5.9518 when it was paid in dollars and 6.0027 when it was paid in
        // RMB, because a foreign fee lowers the net dollars and is taken out of the expenses.
        QTest::addColumn<QString>("frtcurency");
        QTest::addColumn<int>("kind");        // 5, 7
        QTest::addColumn<QVariant>("cost");   // invalid = emptied
        QTest::addColumn<bool>("costChanges");
        // Export 10,000 USD at 6.8 = 68,000 RMB; commission 2 % = 200 USD = 1,360 RMB; fee 1 %
        // of 68,000 − 1,360 = 666.40; net dollars (68,000 − 1,360) ÷ 6.8 = 9,800.00; expenses
        // 1,360 + 666.40 + 200 + 60,000 = 62,226.40; cost (62,226.40 − 6,000 − 1,360) ÷ 9,800
        // = 5.59861… → 5.5986.
        QTest::newRow("worked example") << 60000.0 << 10000.0 << 6000.0 << QStringLiteral("USD") << 0.0 << QString() << 5 << QVariant(5.5986) << true;
        // Freight 500 USD = 4,000 RMB, a foreign fee: fee 1 % of 68,000 − 1,360 − 4,000 =
        // 626.40; net dollars 62,640 ÷ 6.8 = 9,211.76; expenses 1,360 + 4,000 + 626.40 + 200 +
        // 60,000 = 66,186.40; cost (66,186.40 − 6,000 − 1,360 − 4,000) ÷ 9,211.76 = 5.95178… → 5.9518.
        QTest::newRow("freight in dollars") << 60000.0 << 10000.0 << 6000.0 << QStringLiteral("USD") << 4000.0 << QStringLiteral("USD") << 5 << QVariant(5.9518) << true;
        // Freight in RMB is no foreign fee: F = 0, net dollars 66,640 ÷ 6.8 = 9,800; the fee is
        // still 1 % of 62,640 = 626.40, so the expenses are 66,186.40 as above; cost
        // (66,186.40 − 6,000 − 1,360) ÷ 9,800 = 6.00269… → 6.0027.
        QTest::newRow("freight in RMB") << 60000.0 << 10000.0 << 6000.0 << QStringLiteral("USD") << 4000.0 << QStringLiteral("RMB") << 5 << QVariant(6.0027) << true;
        // No lines: no amount, and no stale cost either.
        QTest::newRow("no lines") << 0.0 << 0.0 << 0.0 << QStringLiteral("USD") << 0.0 << QString() << 5 << QVariant() << true;
        // An export contract that does not exist: no income in dollars, no cost.
        QTest::newRow("no export contract") << 60000.0 << 10000.0 << 6000.0 << QString() << 0.0 << QString() << 5 << QVariant() << true;
        // A sales contract keeps its cost field.
        QTest::newRow("sales contract") << 60000.0 << 10000.0 << 6000.0 << QStringLiteral("USD") << 0.0 << QString() << 7 << QVariant() << false;
    }
    void costFigures()
    {
        QFETCH(double, amount);
        QFETCH(double, ckamt);
        QFETCH(double, ghtax);
        QFETCH(QString, currency);
        QFETCH(double, frtrmb);
        QFETCH(QString, frtcurency);
        QFETCH(int, kind);
        QFETCH(QVariant, cost);
        QFETCH(bool, costChanges);
        // A default-made side means that no export contract was found. It is filled with buyer,
        // currency, rate 6.8 and 2 % commission when the row names a currency, the same values
        // that addExportContract stores.
        ExportSide side;
        if (!currency.isEmpty())
            side = {QStringLiteral("C1"), currency, 6.8, 2.0};
        // The header matches addPurchaseContract: RMB at 1, dollar at 6.8, fee 1 %, fees of 200.
        // That is why the figure worked out here, 5.5986, is found again in costInWindow, where it
        // comes from stored rows.
        rules::ContractEstimateInput header;
        header.kind = kind == 7 ? rules::ContractKind::Sales : rules::ContractKind::Purchase;
        header.yjrate = 1;
        header.yjusdrate = 6.8;
        header.feerate = 1;
        header.gnfee = 200;
        header.frtrmb = frtrmb;
        header.frtcurency = frtcurency;
        header.cost = 9.99; // a stale figure
        const PurchaseCostFigures f = purchaseCostFigures({amount, ckamt, ghtax}, side, header);
        QCOMPARE(f.amount.has_value(), amount != 0);
        // `change` and `value` answer two questions: whether the cost field is to be written, and
        // with what. Without lines, change is true and value empty, so the stale 9.99 is to be
        // cleared; for a sales contract change is false and the 9.99 stays. Testing value alone
        // could not tell these two apart.
        QCOMPARE(f.cost.change, costChanges);
        QCOMPARE(f.cost.value.has_value(), cost.isValid());
        if (cost.isValid())
            QCOMPARE(double(*f.cost.value), cost.toDouble());
    }

    // ---- approval thresholds ----------------------------------------------------------------------

    void thresholds_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("level");
        QTest::addColumn<QVariant>("figure"); // the compared figure; invalid = empty
        QTest::addColumn<QString>("expected");
        // The method is the text of the setting and chooses which figure is tested: the cost,
        // which must not exceed its limit, or the profit, which must not fall below it. The
        // messages further down carry the limit itself, 8.3 or 0.5.
        const QString cost = QStringLiteral("每美元成本"), profit = QStringLiteral("每美元盈亏");
        const QString over = QStringLiteral("该合同的换汇成本超过8.3,请总经理审批");
        const QString under = QStringLiteral("该合同的每美元赢利小于0.5,请总经理审批");
        // Limits: cost 8.3, profit 0.5.
        QTest::newRow("cost equal, manager") << cost << 2 << QVariant(8.3) << QString();
        // The rows on each side of the limit fix the comparison: 8.3 passes at a limit of 8.3 and
        // 8.31 is refused. The cost is refused when it is above the limit, not when it reaches it.
        QTest::newRow("cost above, salesman") << cost << 3 << QVariant(8.31) << over;
        // A missing figure is refused with a message of its own. Treating it as zero would let a
        // contract without any cost pass below every limit.
        QTest::newRow("cost empty") << cost << 3 << QVariant() << QStringLiteral("该合同的换汇成本为空,请总经理审批");
        // Level 1 is the general manager, to whom the refusals send the others, so the same 8.31
        // passes. The profit rows below repeat the exemption with 0.49.
        QTest::newRow("cost above, general manager") << cost << 1 << QVariant(8.31) << QString();
        // A position without a level of its own is the least privileged.
        QTest::newRow("cost above, 采购员") << cost << personLevel(QStringLiteral("采购员")) << QVariant(8.31) << over;
        // For the profit the test runs the other way: 0.5 passes at a limit of 0.5 and 0.49 in the
        // next row is refused. The refusal at level 2 with an empty figure shows that a manager is
        // tested as well.
        QTest::newRow("profit equal") << profit << 2 << QVariant(0.5) << QString();
        QTest::newRow("profit below") << profit << 3 << QVariant(0.49) << under;
        QTest::newRow("profit empty") << profit << 2 << QVariant() << QStringLiteral("该合同的每美元赢利为空,请总经理审批");
        QTest::newRow("profit below, general manager") << profit << 1 << QVariant(0.49) << QString();
    }
    void thresholds()
    {
        QFETCH(QString, method);
        QFETCH(int, level);
        QFETCH(QVariant, figure);
        QFETCH(QString, expected);
        // The forecast switch is on: a purchase contract is tested on its actual figures anyway.
        const ApprovalLimits limits{method, true, 8.3, 0.5};
        // An invalid QVariant in the row becomes an empty optional, which keeps "no figure"
        // distinct from 0.
        const std::optional<double> v = figure.isValid() ? std::optional<double>(figure.toDouble()) : std::nullopt;
        // The starting figures, 1.0 and 5.0, satisfy both limits: they are below 8.3 and not below
        // 0.5. The next line then replaces the one figure that the method tests, so a refusal can
        // come from the row's value and from no other.
        ApprovalFigures f{1.0, 1.0, 5.0, 5.0};
        (method == QStringLiteral("每美元成本") ? f.cost : f.profit) = v;
        QCOMPARE(costTestRefusal(purchaseSpecFor(5), level, limits, f).value_or(QString()), expected);
        // Sales and processing contracts pass without a threshold.
        QVERIFY(!costTestRefusal(purchaseSpecFor(7), level, limits, f));
        // The same figures that may be refused for a purchase contract are handed in again for the
        // other two kinds. A row with 8.31 at level 3 therefore shows that these kinds skip the
        // test, rather than that they pass it.
        QVERIFY(!costTestRefusal(purchaseSpecFor(13), level, limits, f));
    }

    // ---- generated marks --------------------------------------------------------------------------

    void marks_data()
    {
        // A row of marks is written as one string, description and category parted by a bar, which
        // the test splits. "C/NO.|件数" with 25 CTNS gives "C/NO. 25CTNS": description, blank,
        // value, and the unit directly behind it.
        QTest::addColumn<QStringList>("rows"); // "description|category"
        QTest::addColumn<QString>("metric");
        QTest::addColumn<QString>("expected");
        // Each mark ends with a carriage return and line feed, the last one included. Editing the
        // expected texts without the closing pair makes a row fail although it looks the same in
        // the log.
        const QString crlf = QStringLiteral("\r\n");
        QTest::newRow("two rows") << QStringList{QStringLiteral("MADE IN CHINA|无"), QStringLiteral("C/NO.|件数")} << QStringLiteral("公制")
                                  << QStringLiteral("MADE IN CHINA") + crlf + QStringLiteral("C/NO. 25CTNS") + crlf;
        // The sizes join to 50X40X30 without decimals, and the unit follows the contract's metric
        // setting: CM here, IN in the imperial row below. The numbers are not converted, the unit
        // text is all that differs.
        QTest::newRow("carton") << QStringList{QStringLiteral("MEAS:|长X宽X高")} << QStringLiteral("公制") << QStringLiteral("MEAS: 50X40X30CM") + crlf;
        // An imperial contract's line is in inches and pounds.
        QTest::newRow("imperial") << QStringList{QStringLiteral("MEAS:|长X宽X高"), QStringLiteral("G.W.|每箱毛重")} << QStringLiteral("英制")
                                  << QStringLiteral("MEAS: 50X40X30IN") + crlf + QStringLiteral("G.W. 12.5LBS") + crlf;
        // A whole number prints without a decimal point, 11KGS, while the 12.5 of the gross weight
        // in the imperial row keeps its decimal.
        QTest::newRow("weight") << QStringList{QStringLiteral("N.W.|每箱净重")} << QStringLiteral("公制") << QStringLiteral("N.W. 11KGS") + crlf;
        // An empty category leaves the description standing alone, as 无 does in the first row, and
        // without a trailing blank.
        QTest::newRow("empty category") << QStringList{QStringLiteral("SHIPPING MARK|")} << QStringLiteral("公制") << QStringLiteral("SHIPPING MARK") + crlf;
        // A category that is not known drops the description too but keeps its line, so the result
        // begins with an empty line and ITEM A-1 follows on the second. The following marks keep
        // their place on the carton that way.
        QTest::newRow("unknown category") << QStringList{QStringLiteral("X|尺码"), QStringLiteral("ITEM|公司货号")} << QStringLiteral("公制")
                                          << crlf + QStringLiteral("ITEM A-1") + crlf;
        QTest::newRow("no rows") << QStringList() << QStringLiteral("公制") << QString();
    }
    void marks()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, metric);
        QFETCH(QString, expected);
        // Each string is cut at the first bar: section 0 is the description, and what follows is
        // the category, empty when nothing stands behind the bar.
        QList<MarkRow> marks;
        for (const QString &r : rows)
            marks.append({r.section(QLatin1Char('|'), 0, 0), r.section(QLatin1Char('|'), 1)});
        // One line serves all the rows. The gross weight has a fraction and the net weight has
        // none, so both forms of number are covered.
        MarkLine line;
        line.gsitem = QStringLiteral("A-1");
        line.packnum = 25;
        line.packunit = QStringLiteral("CTNS");
        line.length = 50;
        line.width = 40;
        line.height = 30;
        line.grsctn = 12.5;
        line.netctn = 11;
        QCOMPARE(MakeSide(marks, line, metric), expected);
    }

    void ratePrice_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("ckprice");
        QTest::addColumn<int>("prcsize");
        QTest::addColumn<QVariant>("expected"); // invalid: the rate rule alone
        // The price is the rate times the export price, rounded to prcsize decimals: 6.5 × 2 = 13.
        // An invalid expectation in the rows below means that the function gives no rounded price
        // and leaves the matter to the caller.
        QTest::newRow("6.5 x 2 at 2") << 6.5 << 2.0 << 2 << QVariant(13.0);
        // 6.5 × 0.125 = 0.8125: half to even at 3 decimals gives 0.812.
        QTest::newRow("half to even") << 6.5 << 0.125 << 3 << QVariant(0.812);
        // Neither 0 nor 5 is accepted as a number of decimals, so no price comes back. In the
        // window this is the case of rateWithoutRounding, where the line gets the plain product.
        QTest::newRow("prcsize 0") << 6.5 << 2.0 << 0 << QVariant();
        QTest::newRow("prcsize 5") << 6.5 << 2.0 << 5 << QVariant();
        QTest::newRow("no export price") << 6.5 << 0.0 << 2 << QVariant();
    }
    void ratePrice()
    {
        QFETCH(double, rate);
        QFETCH(double, ckprice);
        QFETCH(int, prcsize);
        QFETCH(QVariant, expected);
        // The namespace has to be written out: inside this class the bare name ratePrice means the
        // test slot itself, which hides the function of the same name.
        const auto p = contracts::ratePrice(rate, ckprice, prcsize);
        QCOMPARE(p.has_value(), expected.isValid());
        if (p)
            QCOMPARE(*p, expected.toDouble());
        // A rate must be a whole text that reads as a number above zero. Trailing letters, zero, a
        // negative number and "nan" give an empty optional; blanks around a good number are
        // dropped, as the last check shows. The word "nan" needs its own case because number
        // parsers commonly accept it.
        QVERIFY(!parseRate(QStringLiteral("6,5x")));
        QVERIFY(!parseRate(QStringLiteral("0")));
        QVERIFY(!parseRate(QStringLiteral("-6.5")));
        QVERIFY(!parseRate(QStringLiteral("nan")));
        QCOMPARE(parseRate(QStringLiteral(" 6.5 ")).value_or(0), 6.5);
    }

    // ---- on both databases ------------------------------------------------------------------------

    // The window's figures from the lines: the worked example above, with a refund of 11.7 %
    // on 60,000 RMB at 17 % VAT (60,000 ÷ 1.17 × 0.117 = 6,000).
    void costInWindow_data() { kvtest::addDbKinds(); }
    void costInWindow()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addExportContract(db, QStringLiteral("EX-C")));
        // The id of the export line is kept because the purchase line refers to it through xvhao.
        // That link brings the export price of 10 to the purchase line, and with its quantity of
        // 1000 makes the 10,000 dollars of export amount.
        const QVariant x = addExportLine(db, QStringLiteral("EX-C"), 1, QStringLiteral("A"), QString(), QString(), 1000, 10);
        QVERIFY(addPurchaseContract(db, QStringLiteral("P-C"), QStringLiteral("EX-C")));
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-C"), 1, QStringLiteral("A"),
                                {{QStringLiteral("quantity"), 1000}, {QStringLiteral("unitprice"), 60}, {QStringLiteral("amount"), 60000},
                                 {QStringLiteral("ghrmb"), 60000}, {QStringLiteral("taxrate"), 11.7}, {QStringLiteral("xvhao"), x}}).isValid());
        // The VAT rate is set before the window opens, since the figures compared below are
        // already there on opening and the refund of 6,000 depends on it.
        QVERIFY(setSettings(db, QStringLiteral("addtax=17")));
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P-C"));
        QVERIFY(ed);
        // The figures are read from the dataset behind the form. Some of them, such as 管理费 and
        // 实际折美元, are compared here without any save or click having taken place, so opening the
        // contract must have worked them out.
        Dataset *c = ed->form()->dataset();
        QCOMPARE(c->num(QStringLiteral("ckamt")), 10000.0);
        QCOMPARE(c->str(QStringLiteral("ckcurency")), QStringLiteral("USD"));
        QCOMPARE(c->str(QStringLiteral("buyer_id")), QStringLiteral("C1"));
        QCOMPARE(c->num(QStringLiteral("管理费")), 666.40);
        QCOMPARE(c->num(QStringLiteral("实际折美元")), 9800.0);
        QCOMPARE(c->num(QStringLiteral("实际支出")), 62226.40);
        QCOMPARE(c->num(QStringLiteral("cost")), 5.5986);
        // The profit per dollar is the dollar rate less the cost per dollar: 6.8 − 5.5986 =
        // 1.2014. It uses the rounded cost.
        QCOMPARE(c->num(QStringLiteral("实际盈亏")), 1.2014);
        // The label gives the same figure: one formula.
        c->setValue(QStringLiteral("cost"), 6.0);
        // The cost was overwritten with 6.0 just before, so finding 5.5986 again shows that the
        // click really calculated and did not merely leave the old figure alone.
        QTest::mouseClick(ed->costLabel(), Qt::LeftButton);
        QCOMPARE(c->num(QStringLiteral("cost")), 5.5986);
        // The cost window cannot close with freight and no RMB value; its message names it.
        c->setValue(QStringLiteral("freight"), 500);
        c->setValue(QStringLiteral("frtcurency"), QStringLiteral("USD"));
        {
            // The dialog works on the editor's own dataset and gets the editor's calculation as a
            // callback. Its button thus runs the same formula on the same row, and what it changes
            // is seen in the editor afterwards.
            TfrmPurchaseCost dialog(ed, c, [ed] { ed->CalculateCost(); }, false);
            // Closing is refused here: a freight of 500 dollars has been entered without its value
            // in RMB, and the message asks for that value. The expenses group is checked next
            // because the field to be filled in lies there.
            dialog.reject();
            QCOMPARE(boxes.shown.value(0), QStringLiteral("请输入折人民币运费."));
            QVERIFY(dialog.expenseGroup()->isVisibleTo(&dialog));
            c->setValue(QStringLiteral("frtrmb"), 4000);
            // With 4,000 RMB entered, the button recalculates and the second attempt to close
            // brings no message. The boxes are cleared in between, so the earlier refusal does not
            // count against it.
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnCalculate")), Qt::LeftButton);
            boxes.shown.clear();
            dialog.reject();
            QVERIFY(boxes.shown.isEmpty());
        }
        // The freight of 500 dollars at 4,000 RMB is the "freight in dollars" row of costFigures,
        // so the window must reach the same 5.9518.
        QCOMPARE(c->num(QStringLiteral("cost")), 5.9518);
        // A person without the yingkui flag sees no expenses.
        kvtest::grant(Right::yingkui, false);
        // The right is taken away before this second dialog is made. isVisibleTo is used because
        // the dialog is not shown at all: it tells whether the group would be seen once its window
        // is.
        TfrmPurchaseCost hidden(ed, c, {}, true);
        QVERIFY(!hidden.expenseGroup()->isVisibleTo(&hidden));
        QVERIFY(hidden.incomeGroup()->isVisibleTo(&hidden));
        // The print likewise.
        auto printed = [c](bool income, bool expenses) {
            // Lays out the print and returns its texts joined by bars, so the checks can look for
            // words. An error comes back as text as well and appears in the failure message. The
            // layout file is looked up below the source directory given by the environment, or
            // below the current one.
            report::PreparedReport pages;
            QString error;
            const QString layout = qEnvironmentVariable("KORVALIS_SOURCE_DIR", QStringLiteral(".")) + QStringLiteral("/templates/report/purchasecost.xml");
            if (!preparePurchaseCost(layout, c, income, expenses, &pages, &error))
                return QStringLiteral("error: ") + error;
            QStringList texts;
            for (const report::Page &page : pages.pages)
                for (const report::PageItem &item : page.items)
                    texts << item.text;
            return texts.join(QLatin1Char('|'));
        };
        // Printed with income and without expenses. The cost per dollar still appears, so hiding
        // the expenses does not take the result with them. The last of these checks does the
        // reverse and expects the income total to be missing.
        const QString withoutExpenses = printed(true, false);
        QVERIFY2(withoutExpenses.contains(QStringLiteral("收入合计人民币")), qPrintable(withoutExpenses));
        QVERIFY(!withoutExpenses.contains(QStringLiteral("支出合计人民币")));
        QVERIFY(withoutExpenses.contains(QStringLiteral("5.9518")));
        QVERIFY(!printed(false, true).contains(QStringLiteral("收入合计人民币")));
        // The next activation follows an edit of a line: 500 × 10.
        Dataset *lines = ed->lineGrid()->dataset();
        // The quantity is changed but not saved; activating the window must pick it up from the
        // held line. 500 pieces at the linked export price of 10 make 5,000.
        lines->setValue(QStringLiteral("quantity"), 500);
        ed->activate();
        QCOMPARE(c->num(QStringLiteral("ckamt")), 5000.0);
        QVERIFY(setSettings(db, QStringLiteral("addtax=0")));
    }

    // "获取对应出口合同关联行号", the rate box and the stamp at save.
    void linkRateAndStamp_data() { kvtest::addDbKinds(); }
    void linkRateAndStamp()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addExportContract(db, QStringLiteral("EX-L")));
        // The three export lines differ in item, customer item and order, which together are
        // compared when a purchase line looks for its export line. The second has a lower-case
        // item and the third an order ending in a blank, to be met by the purchase lines below.
        const QVariant a = addExportLine(db, QStringLiteral("EX-L"), 1, QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("PO1"), 10, 2);
        const QVariant b = addExportLine(db, QStringLiteral("EX-L"), 2, QStringLiteral("b-2"), QStringLiteral("K2"), QStringLiteral("PO2"), 10, 3);
        const QVariant c = addExportLine(db, QStringLiteral("EX-L"), 3, QStringLiteral("C"), QString(), QStringLiteral("PO3 "), 10, 4);
        // The ids are the expected links later on. An invalid id would read as 0, the same as no
        // link, so it is ruled out here.
        QVERIFY(a.isValid() && b.isValid() && c.isValid());
        QVERIFY(addPurchaseContract(db, QStringLiteral("P-L"), QStringLiteral("EX-L")));
        // This mark makes the save write a shipping mark for each line, made of the word ITEM and
        // the line's own item number.
        QVERIFY(kvtest::insert(db, QStringLiteral("cntrmark"), {{QStringLiteral("cntr_id"), QStringLiteral("P-L")}, {QStringLiteral("leibie"), 1},
                                                               {QStringLiteral("xh"), QStringLiteral("1")}, {QStringLiteral("description"), QStringLiteral("ITEM")},
                                                               {QStringLiteral("category"), QStringLiteral("公司货号")}}));
        // Line 1: blanks after the item number and the order, found. Line 2: other case, found.
        // Line 3: the export line's order differs by a blank, not found. Line 4: a typed quote.
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-L"), 1, QStringLiteral("A  "), {{QStringLiteral("khitem"), QStringLiteral("K1")}, {QStringLiteral("order_id"), QStringLiteral("PO1  ")}, {QStringLiteral("quantity"), 10}}).isValid());
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-L"), 2, QStringLiteral("B-2"), {{QStringLiteral("khitem"), QStringLiteral("k2")}, {QStringLiteral("order_id"), QStringLiteral("PO2")}, {QStringLiteral("quantity"), 10}}).isValid());
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-L"), 3, QStringLiteral("C"), {{QStringLiteral("order_id"), QStringLiteral("PO3")}, {QStringLiteral("quantity"), 10}}).isValid());
        // The quotes are part of the item number and must be compared as text. No export line has
        // such a number, so the line must stay without a link, and the lookup must not fail on it
        // either.
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-L"), 4, QStringLiteral("A' or '1'='1"), {{QStringLiteral("quantity"), 10}}).isValid());
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P-L"));
        QVERIFY(ed);
        // The page with the lines is built when it is first shown, so it has to be chosen before
        // its button can be found.
        ed->pages()->setCurrentIndex(1);
        Dataset *lines = ed->lineGrid()->dataset();
        auto *link = ed->findChild<QPushButton *>(QStringLiteral("Button3"));
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(boxes.shown.value(0), QStringLiteral("操作完成."));
        auto xvhao = [lines](double item) { return goToItem(lines, item) ? lines->value(QStringLiteral("xvhao")) : QVariant(); };
        QCOMPARE(xvhao(1).toLongLong(), a.toLongLong());
        QCOMPARE(xvhao(2).toLongLong(), b.toLongLong());
        QVERIFY(xvhao(3).toLongLong() == 0);
        QVERIFY(xvhao(4).toLongLong() == 0);
        // The export prices show at once: 2 and 3.
        QVERIFY(goToItem(lines, 1));
        QCOMPARE(lines->num(QStringLiteral("ckprice")), 2.0);
        kvtest::shoot(ed, QStringLiteral("purchase"));

        // The rate box, typed: 6.5 × 2 at two decimals = 13; 6.5 × 3 = 19.5.
        QTest::keyClicks(ed->rateBox(), QStringLiteral("6.5"));
        QTest::keyClick(ed->rateBox(), Qt::Key_Return);
        QVERIFY(goToItem(lines, 1));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 13.0);
        QCOMPARE(lines->num(QStringLiteral("rate")), 6.5);
        QVERIFY(goToItem(lines, 2));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 19.5);
        // Text that is no number changes nothing and says so.
        boxes.shown.clear();
        ed->rateBox()->setText(QStringLiteral("abc"));
        QTest::keyClick(ed->rateBox(), Qt::Key_Return);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(lines->num(QStringLiteral("rate")), 6.5);
        // So does a negative rate, typed.
        boxes.shown.clear();
        ed->rateBox()->clear();
        QTest::keyClicks(ed->rateBox(), QStringLiteral("-2"));
        QTest::keyClick(ed->rateBox(), Qt::Key_Return);
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请输入汇率（大于0的数字）。"));
        QCOMPARE(lines->num(QStringLiteral("rate")), 6.5);
        QVERIFY(goToItem(lines, 1));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 13.0);

        // The save stamps every line and writes its generated mark.
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const QVariantMap p{{QStringLiteral("c"), QStringLiteral("P-L")}};
        // All four lines are expected, the two without an export line among them. The stamp with
        // export contract, purchase contract and factory comes from the header and does not depend
        // on the link.
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id=:c and wxht='EX-L' and ps_id=:c and supplier_id='F1'"), p), 4);
        // The mark shows B-2, the item number as the purchase line has it, and not the b-2 of the
        // export line it is linked to.
        QCOMPARE(one(db, QStringLiteral("select shipmark from cdetails where cntr_id=:c and item=2"), p).toString(), QStringLiteral("ITEM B-2\r\n"));
        QCOMPARE(one(db, QStringLiteral("select xvhao from cdetails where cntr_id=:c and item=1"), p).toLongLong(), a.toLongLong());
        QCOMPARE(one(db, QStringLiteral("select unitprice from cdetails where cntr_id=:c and item=1"), p).toDouble(), 13.0);
    }

    // After a save the editor keeps the lines it wrote instead of reading them again: every
    // value of every line held is what the database then holds (the stamps, the marks, the
    // default delivery given to lines without one, a line numbered anew), in the order a read
    // gives.
    void savedLinesAsStored_data() { kvtest::addDbKinds(); }
    void savedLinesAsStored()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addExportContract(db, QStringLiteral("EX-S")));
        const QVariant a = addExportLine(db, QStringLiteral("EX-S"), 1, QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("PO1"), 10, 2);
        QVERIFY(a.isValid());
        QVERIFY(addPurchaseContract(db, QStringLiteral("P-S"), QStringLiteral("EX-S")));
        QVERIFY(kvtest::insert(db, QStringLiteral("cntrmark"), {{QStringLiteral("cntr_id"), QStringLiteral("P-S")}, {QStringLiteral("leibie"), 1},
                                                               {QStringLiteral("xh"), QStringLiteral("1")}, {QStringLiteral("description"), QStringLiteral("ITEM")},
                                                               {QStringLiteral("category"), QStringLiteral("公司货号")}}));
        // Line 1 without a delivery, line 2 with its own, line 3 already stamped as the save stamps it.
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-S"), 1, QStringLiteral("A"), {{QStringLiteral("khitem"), QStringLiteral("K1")}, {QStringLiteral("order_id"), QStringLiteral("PO1")}, {QStringLiteral("quantity"), 10}}).isValid());
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-S"), 2, QStringLiteral("B"), {{QStringLiteral("quantity"), 5},
                                {QStringLiteral("delivery"), QDateTime(QDate(2026, 7, 9), QTime(0, 0))}}).isValid());
        // This line already carries what a save would write to it, mark and delivery included. It
        // covers the case in which the stamping finds nothing to change, so the only difference
        // comes from the new item number given below.
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-S"), 3, QStringLiteral("C"), {{QStringLiteral("quantity"), 2}, {QStringLiteral("wxht"), QStringLiteral("EX-S")},
                                {QStringLiteral("ps_id"), QStringLiteral("P-S")}, {QStringLiteral("supplier_id"), QStringLiteral("F1")}, {QStringLiteral("update_new"), true},
                                {QStringLiteral("shipmark"), QStringLiteral("ITEM C\r\n")}, {QStringLiteral("delivery"), QDateTime(QDate(2026, 5, 1), QTime(0, 0))}}).isValid());
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P-S"));
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(1);
        Dataset *lines = ed->lineGrid()->dataset();
        ed->linkExportLines();
        // A changed line, and the last line numbered before the others.
        QVERIFY(goToItem(lines, 2));
        QVERIFY(lines->setValue(QStringLiteral("color"), QStringLiteral("RED")));
        QVERIFY(lines->post());
        QVERIFY(goToItem(lines, 3));
        // 0.5 is less than 1, so this line, last until now, belongs first after the save. The held
        // lines must be put into the new order without being read again.
        QVERIFY(lines->setValue(QStringLiteral("item"), 0.5));
        QVERIFY(lines->post());
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));

        const QVariantMap p{{QStringLiteral("c"), QStringLiteral("P-S")}};
        // What the save stored, worked out apart: the default delivery only where a line had none.
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id=:c and wxht='EX-S' and ps_id=:c and supplier_id='F1'"), p), 3);
        QCOMPARE(one(db, QStringLiteral("select delivery from cdetails where cntr_id=:c and item=1"), p).toDate(), QDate(2026, 5, 1));
        QCOMPARE(one(db, QStringLiteral("select delivery from cdetails where cntr_id=:c and item=2"), p).toDate(), QDate(2026, 7, 9));
        QCOMPARE(one(db, QStringLiteral("select gsitem from cdetails where cntr_id=:c and item=0.5"), p).toString().trimmed(), QStringLiteral("C"));
        QCOMPARE(one(db, QStringLiteral("select shipmark from cdetails where cntr_id=:c and item=2"), p).toString(), QStringLiteral("ITEM B\r\n"));
        QCOMPARE(one(db, QStringLiteral("select xvhao from cdetails where cntr_id=:c and item=1"), p).toLongLong(), a.toLongLong());

        // The lines held against the lines read back, row by row and field by field.
        Dataset stored(db, QStringLiteral("storedLines"));
        // A second dataset reads the lines by itself, in order of item. It serves as the measure:
        // whatever the editor holds must agree with what this query returns.
        stored.setSql(QStringLiteral("select * from cdetails where cntr_id=:c order by item"));
        stored.setParam(QStringLiteral("c"), QStringLiteral("P-S"));
        QVERIFY(stored.open());
        QCOMPARE(lines->recordCount(), stored.recordCount());
        QCOMPARE(stored.recordCount(), 3);
        // Row 0 is item C with its new number 0.5, so the order is shown to have changed. The
        // check for pending changes makes sure that the held lines count as saved and would not be
        // written again.
        QCOMPARE(lines->valueAt(0, lines->fieldIndex(QStringLiteral("gsitem"))).toString().trimmed(), QStringLiteral("C"));
        QVERIFY(!lines->hasPendingChanges());
        // The field names come from the stored rows, so a column that the editor does not mention
        // anywhere is compared as well.
        const QStringList fields = stored.fieldNames();
        for (int row = 0; row < stored.recordCount(); ++row)
            for (const QString &f : fields) {
                const QVariant held = lines->valueAt(row, lines->fieldIndex(f)), read = stored.valueAt(row, stored.fieldIndex(f));
                // Null is compared apart from the text, because a null value and an empty string
                // both read as an empty text. Comparing texts lets the two sides hold a value in
                // different types.
                QVERIFY2(held.isNull() == read.isNull() && held.toString() == read.toString(),
                         qPrintable(QStringLiteral("row %1 %2: held %3, stored %4").arg(row).arg(f, held.toString(), read.toString())));
            }
        closeQuietly(ed);
    }

    // With prcsize 0 the rate rule alone sets the price: unrounded.
    void rateWithoutRounding_data() { kvtest::addDbKinds(); }
    void rateWithoutRounding()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addExportContract(db, QStringLiteral("EX-R")));
        const QVariant a = addExportLine(db, QStringLiteral("EX-R"), 1, QStringLiteral("A"), QString(), QString(), 10, 2.123);
        QVERIFY(addPurchaseContract(db, QStringLiteral("P-R"), QStringLiteral("EX-R")));
        // With 0 decimals the rounding rule gives no price, as the rows of ratePrice show. The
        // price must then be the bare product of rate and export price instead of staying empty.
        QVERIFY(exec(db, QStringLiteral("update contract set prcsize=0 where cntr_id='P-R'")));
        // The link is stored with the line, so no linking step is needed and the rate box finds
        // the export price of 2.123 at once.
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-R"), 1, QStringLiteral("A"), {{QStringLiteral("xvhao"), a}, {QStringLiteral("quantity"), 10}}).isValid());
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P-R"));
        QVERIFY(ed);
        QTest::keyClicks(ed->rateBox(), QStringLiteral("6.5"));
        QTest::keyClick(ed->rateBox(), Qt::Key_Return);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 1));
        // 6.5 × 2.123 = 13.7995
        QVERIFY(qAbs(lines->num(QStringLiteral("unitprice")) - 13.7995) < 1e-9);
    }

    // Two lines of item A serve two export lines: deleting one frees only its own; a deleted
    // line's side rows go by its id; "撤消删除" keeps other edits.
    void unlinkOnDelete_data() { kvtest::addDbKinds(); }
    void unlinkOnDelete()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addExportContract(db, QStringLiteral("EX-U")));
        // The export lines are stored as already served by this purchase contract and its factory.
        // Freeing a line means that ps_id is emptied again.
        const QVariantMap served{{QStringLiteral("ps_id"), QStringLiteral("P-U")}, {QStringLiteral("supplier_id"), QStringLiteral("F1")}};
        const QVariant e1 = addExportLine(db, QStringLiteral("EX-U"), 1, QStringLiteral("A"), QString(), QString(), 10, 2, served);
        const QVariant e2 = addExportLine(db, QStringLiteral("EX-U"), 2, QStringLiteral("A"), QString(), QString(), 10, 2, served);
        QVERIFY(addPurchaseContract(db, QStringLiteral("P-U"), QStringLiteral("EX-U")));
        // Both purchase lines have item A, and so have their delivery rows. Nothing but xvhao and
        // line_id tells them apart, so a deletion that went by contract and item number would take
        // both.
        const QVariant l1 = addPurchaseLine(db, QStringLiteral("P-U"), 1, QStringLiteral("A"), {{QStringLiteral("xvhao"), e1}});
        const QVariant l2 = addPurchaseLine(db, QStringLiteral("P-U"), 2, QStringLiteral("A"), {{QStringLiteral("xvhao"), e2}});
        for (const QVariant &id : {l1, l2})
            QVERIFY(kvtest::insert(db, QStringLiteral("cntrdelivery"), {{QStringLiteral("cntr_id"), QStringLiteral("P-U")}, {QStringLiteral("gsitem"), QStringLiteral("A")},
                                                                         {QStringLiteral("line_id"), id}}));
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P-U"));
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(1);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 2));
        lines->edit();
        lines->setValue(QStringLiteral("color"), QStringLiteral("RED"));
        QVERIFY(lines->post());
        QVERIFY(goToItem(lines, 1));
        ed->commandAction(int(P::DeleteLine))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除一行？"));
        QCOMPARE(lines->recordCount(), 1);
        // The undo works on the held lines before any save: the count goes back from 1 to 2 and
        // RED is still there. The line is then deleted a second time, and this time the save
        // carries it out.
        ed->undoDelete();
        QCOMPARE(lines->recordCount(), 2);
        QVERIFY(goToItem(lines, 2));
        QCOMPARE(lines->str(QStringLiteral("color")), QStringLiteral("RED"));
        QVERIFY(goToItem(lines, 1));
        ed->commandAction(int(P::DeleteLine))->trigger();
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // Reads the state from the database by the line's id. The value is trimmed, so an emptied
        // and a padded blank field compare the same.
        auto servedBy = [&db](const QVariant &id) { return one(db, QStringLiteral("select ps_id from cdetails where id=:i"), {{QStringLiteral("i"), id}}).toString().trimmed(); };
        QCOMPARE(servedBy(e1), QString());
        QCOMPARE(servedBy(e2), QStringLiteral("P-U"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from cntrdelivery where line_id=:i"), {{QStringLiteral("i"), l1}}), 0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from cntrdelivery where line_id=:i"), {{QStringLiteral("i"), l2}}), 1);
        QCOMPARE(one(db, QStringLiteral("select color from cdetails where id=:i"), {{QStringLiteral("i"), l2}}).toString(), QStringLiteral("RED"));
    }

    // Two people: the export line that a purchase line is bought for is deleted by the other
    // person while the purchase contract is open. Its save is refused with a question naming
    // the line; "否" writes nothing, "是" unlinks the line and saves the rest.
    void saveAfterExportLineVanished_data()
    {
        // The rows cross the two databases with the two answers, which is why they are written out
        // here instead of coming from addDbKinds. The body fetches the answer alone.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("yes");
        for (const char *kind : {"sqlite", "postgres"})
            for (bool yes : {false, true})
                QTest::addRow("%s %s", kind, yes ? "yes" : "no") << QString::fromUtf8(kind) << yes;
    }
    void saveAfterExportLineVanished()
    {
        PURCHASE_ENV(env);
        QFETCH(bool, yes);
        const Db &db = env->db;
        // Each answer gets contract numbers of its own, so the rows of one database do not meet
        // the other's records.
        const QString ex = yes ? QStringLiteral("EX-VY") : QStringLiteral("EX-VN"), pc = yes ? QStringLiteral("P-VY") : QStringLiteral("P-VN");
        QVERIFY(addExportContract(db, ex));
        const QVariant e1 = addExportLine(db, ex, 1, QStringLiteral("A"), QString(), QString(), 10, 2);
        const QVariant e2 = addExportLine(db, ex, 2, QStringLiteral("B"), QString(), QString(), 10, 2);
        QVERIFY(addPurchaseContract(db, pc, ex));
        const QVariant l1 = addPurchaseLine(db, pc, 1, QStringLiteral("A"), {{QStringLiteral("xvhao"), e1}, {QStringLiteral("wxht"), ex}});
        const QVariant l2 = addPurchaseLine(db, pc, 2, QStringLiteral("B"), {{QStringLiteral("xvhao"), e2}, {QStringLiteral("wxht"), ex}});
        kvtest::MessageBoxes boxes;
        // The answer is set before the window opens, and the question asked at the save is then
        // answered with it.
        boxes.answerYes = yes;
        TfrmPurchaseEdit *ed = openPurchase(pc);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 1));
        lines->edit();
        // This change shows how much of the save took place: after "yes" it must be in the
        // database, after "no" it must not, although the line it stands on is the one with the
        // missing export line.
        lines->setValue(QStringLiteral("color"), QStringLiteral("RED"));
        QVERIFY(lines->post());
        const Db other = kvtest::secondConnection(db, QStringLiteral("vanish-other") + QTest::currentDataTag());
        // The deletion goes over a second connection, as another person's would. The editor has
        // already loaded the link and does not notice, so the save is the first chance to find
        // out.
        QVERIFY(exec(other, QStringLiteral("delete from cdetails where id=:i"), {{QStringLiteral("i"), e1}}));
        // save() returns true when the person agrees to unlink and false when he declines. Exactly
        // one box must appear, so there is no second question and no separate error message.
        QCOMPARE(ed->save(), yes);
        QCOMPARE(boxes.shown.size(), 1);
        // The question names the line by its number and item, and the lost row by export contract
        // and id. startsWith leaves the rest of the wording open.
        const QString named = QStringLiteral("第1行商品A对应的出口合同%1的明细（行号%2）已不存在").arg(ex, e1.toString());
        QVERIFY2(boxes.shown[0].startsWith(named), qPrintable(boxes.shown[0]));
        const auto at = [&db](const char *field, const QVariant &id) {
            return one(db, QStringLiteral("select %1 from cdetails where id=:i").arg(QString::fromLatin1(field)), {{QStringLiteral("i"), id}});
        };
        if (yes) {
            QVERIFY(at("xvhao", l1).isNull());
            QCOMPARE(at("color", l1).toString(), QStringLiteral("RED"));
        } else {
            // Declining leaves the stored link pointing at the deleted row and the colour
            // unwritten. The window stays open, so the person keeps his edits and can decide
            // again.
            QCOMPARE(at("xvhao", l1).toLongLong(), e1.toLongLong());
            QVERIFY(at("color", l1).toString().isEmpty());
            QVERIFY(ed->isVisible());
        }
        // The line whose export line exists keeps its link.
        QCOMPARE(at("xvhao", l2).toLongLong(), e2.toLongLong());
    }

    // Deleting the contract: every row of it in one transaction, an invoice's "发票" rows of
    // that number kept, the export lines freed; a failing part writes nothing.
    void deleteContract_data() { kvtest::addDbKinds(); }
    void deleteContract()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        // The number contains a quote, so every statement of the deletion has to treat it as a
        // value. One that pasted it into its text would fail and leave rows behind.
        const QString no = QStringLiteral("P-D'1");
        QVERIFY(addExportContract(db, QStringLiteral("EX-D")));
        const QVariant e1 = addExportLine(db, QStringLiteral("EX-D"), 1, QStringLiteral("A"), QString(), QString(), 10, 2,
                                          {{QStringLiteral("ps_id"), no}, {QStringLiteral("supplier_id"), QStringLiteral("F1")}});
        QVERIFY(addPurchaseContract(db, no, QStringLiteral("EX-D")));
        const QVariant l1 = addPurchaseLine(db, no, 1, QStringLiteral("A"), {{QStringLiteral("xvhao"), e1}});
        // One map serves all the statements below; some use the contract number, some the id of
        // the line, some both.
        const QVariantMap p{{QStringLiteral("c"), no}, {QStringLiteral("id"), l1}};
        QVERIFY(exec(db, QStringLiteral("insert into jiagong (cntr_id, commodity) values (:c, 'M')"), p));
        QVERIFY(exec(db, QStringLiteral("insert into priceatch (pricelist_id, category, subject) values (:c, '合同', 's')"), p));
        QVERIFY(exec(db, QStringLiteral("insert into cntrmark (cntr_id, leibie) values (:c, 1)"), p));
        QVERIFY(exec(db, QStringLiteral("insert into size1 (cntr_id) values (:c)"), p));
        QVERIFY(exec(db, QStringLiteral("insert into assort (id, invoice_id, category) values (:id, :c, '订单')"), p));
        // This row has the same number but the category of an invoice. It is not counted in rowsOf
        // and must still be there at the end.
        QVERIFY(exec(db, QStringLiteral("insert into assort (id, invoice_id, category) values (1, :c, '发票')"), p));
        QVERIFY(exec(db, QStringLiteral("insert into pkdetails (id, cntr_id) values (:id, :c)"), p));
        // Adds up the rows in eight tables, one in each to begin with. A total of 8 means that
        // nothing was deleted and 0 that everything was; anything between would be a deletion
        // carried out in part.
        auto rowsOf = [&db, &p] {
            return count(db, QStringLiteral("select count(*) from contract where cntr_id=:c"), p)
                 + count(db, QStringLiteral("select count(*) from cdetails where cntr_id=:c"), p)
                 + count(db, QStringLiteral("select count(*) from jiagong where cntr_id=:c"), p)
                 + count(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:c"), p)
                 + count(db, QStringLiteral("select count(*) from cntrmark where cntr_id=:c"), p)
                 + count(db, QStringLiteral("select count(*) from size1 where cntr_id=:c"), p)
                 + count(db, QStringLiteral("select count(*) from assort where invoice_id=:c and category='订单'"), p)
                 + count(db, QStringLiteral("select count(*) from pkdetails where id=:id"), p);
        };
        QCOMPARE(rowsOf(), 8);
        kvtest::MessageBoxes boxes;

        // Read-only (the switch on, approved): refused, nothing written.
        QVERIFY(exec(db, QStringLiteral("update contract set zt='已审批' where cntr_id=:c"), p));
        // The approval locks the contract only together with this switch, so both are set before
        // the window opens, and both are taken back before the next part.
        QVERIFY(setSettings(db, QStringLiteral("ghsp=:on"), {{QStringLiteral("on"), true}}));
        TfrmPurchaseEdit *ed = openPurchase(no);
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        // The method is called directly, past any disabled button, so the refusal has to come from
        // the method itself.
        ed->deleteContract();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("该合同已审批过，不能删除"));
        QCOMPARE(rowsOf(), 8);
        closeQuietly(ed);
        QVERIFY(exec(db, QStringLiteral("update contract set zt='未审批' where cntr_id=:c"), p));
        QVERIFY(setSettings(db, QStringLiteral("ghsp=:off"), {{QStringLiteral("off"), false}}));

        // Freeing the export line fails: nothing is deleted.
        const bool sqlite = db.isSqlite();
        // The deletion also empties ps_id on the export line, and this fault makes that write
        // fail. The two databases get different faults: on SQLite the transaction is ended, on
        // PostgreSQL the disk is reported full.
        QVERIFY(kvtest::failWritesOf(db, QStringLiteral("cdetails"), QStringLiteral("ps_id"), QString(),
                                     sqlite ? kvtest::WriteFault::TransactionEnded : kvtest::WriteFault::DiskFull));
        ed = openPurchase(no);
        QVERIFY(ed);
        boxes.shown.clear();
        ed->deleteContract();
        // All eight rows are still there, so what was deleted before the failing step has been
        // rolled back. The window stays open on the contract, which still exists.
        QCOMPARE(rowsOf(), 8);
        QVERIFY(ed->isVisible());
        // The fault has to go before the deletion that is meant to succeed. SQLite has one trigger
        // for inserts and one for updates.
        if (sqlite) {
            QVERIFY(exec(db, QStringLiteral("drop trigger fault_cdetails_INSERT")));
            QVERIFY(exec(db, QStringLiteral("drop trigger fault_cdetails_UPDATE")));
        } else {
            // PostgreSQL has a trigger and the function it calls. The trigger goes first, because
            // the server refuses to drop a function that a trigger still depends on.
            QVERIFY(exec(db, QStringLiteral("drop trigger fault_cdetails on cdetails")));
            QVERIFY(exec(db, QStringLiteral("drop function fault_cdetails()")));
        }
        closeQuietly(ed);

        ed = openPurchase(no);
        QVERIFY(ed);
        // The window may destroy itself after the deletion, and a plain pointer would then dangle.
        // QPointer becomes null at that moment, so the check below can accept either a deleted or
        // a hidden window.
        QPointer<TfrmPurchaseEdit> alive(ed);
        boxes.shown.clear();
        ed->deleteContract();
        // A window closed by deleteLater lives on until the event loop gets to it. Sending the
        // pending deletions here carries them out without waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前合同？"));
        QVERIFY(!alive || !alive->isVisible());
        QCOMPARE(rowsOf(), 0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from assort where invoice_id=:c and category='发票'"), p), 1);
        QCOMPARE(one(db, QStringLiteral("select ps_id from cdetails where id=:i"), {{QStringLiteral("i"), e1}}).toString().trimmed(), QString());
        // Closing the window after the deletion must not ask for a default delivery date, since
        // there is no contract left to put it in.
        QVERIFY(!boxes.shown.contains(QStringLiteral("默认交货日期没有输入，是否输入？")));
    }

    // Approval: threshold with the figures of now, written at once with the stamp; review;
    // withdrawal by another approver refused.
    void approval_data() { kvtest::addDbKinds(); }
    void approval()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addExportContract(db, QStringLiteral("EX-A")));
        const QVariant x = addExportLine(db, QStringLiteral("EX-A"), 1, QStringLiteral("A"), QString(), QString(), 1000, 10);
        QVERIFY(addPurchaseContract(db, QStringLiteral("P-A"), QStringLiteral("EX-A")));
        // No refund rate is given, unlike in costInWindow, so the 6,000 are not taken off and the
        // cost rises from 5.5986 to 6.2109, just above the limit set next.
        QVERIFY(addPurchaseLine(db, QStringLiteral("P-A"), 1, QStringLiteral("A"),
                                {{QStringLiteral("quantity"), 1000}, {QStringLiteral("unitprice"), 60}, {QStringLiteral("amount"), 60000},
                                 {QStringLiteral("ghrmb"), 60000}, {QStringLiteral("xvhao"), x}}).isValid());
        // Without a refund: cost (62,226.40 − 1,360) ÷ 9,800 = 6.21085… → 6.2109; the limit is 6.2.
        QVERIFY(setSettings(db, QStringLiteral("ghsp=:on, costmethod='每美元成本', cost=6.2"), {{QStringLiteral("on"), true}}));
        // The first flag allows approving and the second reviewing. They are granted before the
        // window opens, as the buttons checked next depend on them.
        kvtest::grant(Right::ghsp);
        kvtest::grant(Right::ghsh);
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P-A"));
        QVERIFY(ed);
        QVERIFY(ed->reviewButton()->isVisibleTo(ed));
        QTest::mouseClick(ed->reviewButton(), Qt::LeftButton);
        // A click on the review swaps the two buttons, with no save in between.
        QVERIFY(ed->withdrawReviewButton()->isVisibleTo(ed) && !ed->reviewButton()->isVisibleTo(ed));
        QAction *approve = ed->commandAction(int(P::Approve));
        QVERIFY(approve->isVisible() && approve->isEnabled());
        approve->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("该合同的换汇成本超过6.2,请总经理审批"));
        // The refusal must leave the state in the database alone. The person is at level 3 here;
        // the same action is triggered again below after nothing but the level has changed.
        QCOMPARE(one(db, QStringLiteral("select zt from contract where cntr_id='P-A'")).toString(), QStringLiteral("未审批"));
        // The general manager approves: written at once, with the review and the stamp.
        session().CurrentUserLevel = 1;
        approve->trigger();
        QCOMPARE(one(db, QStringLiteral("select zt from contract where cntr_id='P-A'")).toString(), QStringLiteral("已审批"));
        QCOMPARE(one(db, QStringLiteral("select shr from contract where cntr_id='P-A'")).toString(), session().CurrentUserName);
        // The cost is stored with the approval, without a call of save(). What is on record is
        // therefore the figure that the limit was compared with.
        QCOMPARE(one(db, QStringLiteral("select cost from contract where cntr_id='P-A'")).toDouble(), 6.2109);
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id='P-A' and ps_id='P-A' and wxht='EX-A'")), 1);
        // After the approval the open window changes over by itself: read-only, a caption without
        // the number, no review buttons and no new lines. It need not be opened again for that.
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("购货合同(只读)"));
        QVERIFY(!ed->reviewButton()->isVisibleTo(ed) && !ed->withdrawReviewButton()->isVisibleTo(ed));
        QVERIFY(!ed->commandAction(int(P::AddLine))->isEnabled());
        // The cost window opens on the approved contract, read-only, through the cost field's
        // button; Esc leaves it without its close checks.
        bool costShown = false;
        // The handler is set up before the click, because the modal window holds the click until
        // it is closed. A QVERIFY inside the lambda leaves the lambda alone, so costShown is
        // checked afterwards to show that the handler ran.
        kvtest::whenModal<TfrmPurchaseCost>([&](TfrmPurchaseCost *d) {
            costShown = true;
            QVERIFY(d->form()->isReadOnly());
            QTest::keyClick(d, Qt::Key_Escape);
        });
        boxes.shown.clear();
        QTest::mouseClick(ed->findChild<QAbstractButton *>(QStringLiteral("btnCost")), Qt::LeftButton);
        QVERIFY(costShown);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // Another approver cannot withdraw.
        QVERIFY(exec(db, QStringLiteral("update contract set spr='李四' where cntr_id='P-A'")));
        closeQuietly(ed);
        ed = openPurchase(QStringLiteral("P-A"));
        QVERIFY(ed);
        boxes.shown.clear();
        ed->commandAction(int(P::Withdraw))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请原审批人李四进行撤消操作。"));
        QVERIFY(setSettings(db, QStringLiteral("ghsp=:off"), {{QStringLiteral("off"), false}}));
    }

    // A reviewer without the modify right signs a read-only contract off: the review is
    // written at once and stays when the window closes; so is its withdrawal.
    void reviewReadOnly_data() { kvtest::addDbKinds(); }
    void reviewReadOnly()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addExportContract(db, QStringLiteral("EX-V")));
        QVERIFY(addPurchaseContract(db, QStringLiteral("P-V"), QStringLiteral("EX-V")));
        // The modify right is removed for the purchase contract item alone, before the window
        // opens. That by itself makes the contract read-only, without any approval.
        QVERIFY(exec(db, QStringLiteral("update permit set modify=:off where person_id='002' and item='购货合同'"), {{QStringLiteral("off"), false}}));
        kvtest::grant(Right::ghsh);
        kvtest::MessageBoxes boxes;
        // Reads the reviewer from the database each time, since the point is when the value is
        // written and not what the window shows.
        const auto reviewer = [&] { return one(db, QStringLiteral("select shr from contract where cntr_id='P-V'")).toString().trimmed(); };
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P-V"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(ed->isReadOnly());
        QTest::mouseClick(ed->reviewButton(), Qt::LeftButton);
        // The review is on record right after the click. Reading it again after the window has
        // closed makes sure that closing a read-only contract does not throw it away.
        QCOMPARE(reviewer(), session().CurrentUserName);
        QTest::keyClick(ed, Qt::Key_Escape);
        ed->close();
        QCOMPARE(reviewer(), session().CurrentUserName);
        ed = openPurchase(QStringLiteral("P-V"));
        QVERIFY(ed);
        QVERIFY(ed->withdrawReviewButton()->isVisibleTo(ed));
        QTest::mouseClick(ed->withdrawReviewButton(), Qt::LeftButton);
        QCOMPARE(reviewer(), QString());
        // No box at any time: neither the two clicks nor closing the window may ask about unsaved
        // changes or complain of the missing right.
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
    }

    // The kinds open with their captions and labels; the export contract editor gives way.
    // Which prices a person sees on a contract (HidePrice, rules 1 to 4 of the price columns):
    // the export prices (出口单价, 汇率, 出口金额) with the price right, the setting
    // showckprice and the sales flag, never on a sales contract; 单价 and 金额 with the price
    // right and, but on a sales contract, the purchase flag; 每美元盈亏 and 每美元成本 with the
    // profit flag or the general manager's level (1).
    void priceSight_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("price");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("sales");
        QTest::addColumn<bool>("purchase");
        QTest::addColumn<bool>("profit");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("exportShown");
        QTest::addColumn<bool>("priceShown");
        QTest::addColumn<bool>("profitShown");
        const QString buy = QStringLiteral("购货合同"), sell = QStringLiteral("销售合同"), process = QStringLiteral("委托加工");
        // The whole set of cases is repeated for each database. The first row holds everything,
        // and most of the others take away one condition, so a failing name points at the rule
        // concerned.
        for (const char *k : {"sqlite", "postgres"}) {
            const QString kind = QString::fromLatin1(k);
            QTest::addRow("%s purchase, everything held", k) << kind << buy << 5 << true << true << true << true << true << 3 << true << true << true;
            // Without the price right both groups of prices go, while the profit columns stay:
            // they follow the profit flag and the level, not the price right.
            QTest::addRow("%s purchase, no price right", k) << kind << buy << 5 << false << true << true << true << true << 3 << false << false << true;
            QTest::addRow("%s purchase, setting off", k) << kind << buy << 5 << true << false << true << true << true << 3 << false << true << true;
            QTest::addRow("%s processing, no sales flag", k) << kind << process << 13 << true << true << false << true << true << 3 << false << true << true;
            QTest::addRow("%s purchase, no purchase flag", k) << kind << buy << 5 << true << true << true << false << true << 3 << true << false << true;
            // The purchase flag is missing, yet the prices show, because on a sales contract they
            // are selling prices. The export prices are hidden although the setting and the sales
            // flag are both on.
            QTest::addRow("%s sales, no purchase flag", k) << kind << sell << 7 << true << true << true << false << true << 3 << false << true << true;
            QTest::addRow("%s sales, no price right", k) << kind << sell << 7 << false << true << true << true << true << 3 << false << false << true;
            // The level of 1 stands in for the missing profit flag. The next row has the same
            // rights at level 3 and loses the profit figures.
            QTest::addRow("%s general manager, no profit flag", k) << kind << buy << 5 << true << true << true << true << false << 1 << true << true << true;
            QTest::addRow("%s salesman, no profit flag", k) << kind << buy << 5 << true << true << true << true << false << 3 << true << true << false;
        }
    }
    void priceSight()
    {
        QFETCH(QString, type);
        QFETCH(int, code);
        QFETCH(bool, price);
        QFETCH(bool, setting);
        QFETCH(bool, sales);
        QFETCH(bool, purchase);
        QFETCH(bool, profit);
        QFETCH(int, level);
        QFETCH(bool, exportShown);
        QFETCH(bool, priceShown);
        QFETCH(bool, profitShown);
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addPurchaseContract(db, QStringLiteral("P-S"), QString(), type));
        QVERIFY(exec(db, QStringLiteral("update permit set price=:p where person_id='002'"), {{QStringLiteral("p"), price}}));
        QVERIFY(setSettings(db, QStringLiteral("showckprice=:v"), {{QStringLiteral("v"), setting}}));
        // These lines must come after PURCHASE_ENV, which grants all three flags and sets level 3,
        // and before the window opens and decides what to show.
        session().PersonRights[size_t(Right::xiaoshou)] = sales;
        session().PersonRights[size_t(Right::caigou)] = purchase;
        session().PersonRights[size_t(Right::yingkui)] = profit;
        session().CurrentUserLevel = level;
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P-S"), code);
        QVERIFY2(ed, qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(ed->kind().moduleCode, code);
        forms::LineGrid *grid = ed->lineGrid();
        // 出口金额 starts hidden by the column settings: only a hidden one is told by the rule.
        QCOMPARE(grid->isColumnVisible(QStringLiteral("ckprice")), exportShown);
        QCOMPARE(grid->isColumnVisible(QStringLiteral("rate")), exportShown);
        // The check goes one way: where the rule hides the export prices the amount must be hidden
        // as well, but where it allows them the column settings may still keep it out of sight.
        if (!exportShown)
            QVERIFY(!grid->isColumnVisible(QStringLiteral("ckamt")));
        QCOMPARE(grid->isColumnVisible(QStringLiteral("unitprice")), priceShown);
        QCOMPARE(grid->isColumnVisible(QStringLiteral("amount")), priceShown);
        // isHidden tells whether the control itself was hidden, regardless of whether the window
        // or its page is on screen. isVisible would be false for a control on a page not in front.
        for (const char *f : {"cost", "实际盈亏"})
            QCOMPARE(!ed->form()->control(QString::fromUtf8(f))->isHidden(), profitShown);
        QCOMPARE(!ed->costLabel()->isHidden(), profitShown);
        closeQuietly(ed);
    }

    // The materials' and the follow-ups' pages are built when their tab is first clicked: a
    // save before then writes the header and keeps their stored rows; a click shows the page
    // with the contract's rows, and a row added there is saved.
    void pagesBuiltWhenShown_data() { kvtest::addDbKinds(); }
    void pagesBuiltWhenShown()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("P-P'1");
        const QVariantMap c{{QStringLiteral("c"), no}};
        QVERIFY(addPurchaseContract(db, no, QString(), QStringLiteral("委托加工")));
        QVERIFY(exec(db, QStringLiteral("insert into jiagong (cntr_id, commodity, quantity) values (:c, '钢管', 5)"), c));
        QVERIFY(exec(db, QStringLiteral("insert into priceatch (pricelist_id, category, subject) values (:c, '合同', '样品已寄')"), c));
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(no, 13);
        QVERIFY(ed);
        ed->show();
        // The test clicks on tabs by position, so it waits until the window is on screen and laid
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // Each page: its tab, its caption, its grid's name, the table of its rows and the field
        // a row added there is given.
        struct Page {
            int tab;
            const char *caption, *grid, *rows, *field;
        };
        // The %1 in each query is filled with count(*) to count the rows or with the field's name
        // to read it, so one text serves both purposes.
        const Page pages[] = {{2, "进口料件", "TabSheet3", "select %1 from jiagong where cntr_id=:c", "commodity"},
                              {3, "跟单及附加信息", "TabSheet4", "select %1 from priceatch where pricelist_id=:c and category='合同'", "subject"}};
        const QString stored[] = {QStringLiteral("钢管"), QStringLiteral("样品已寄")};
        const auto rowsOf = [&](const Page &p) { return count(db, QString::fromUtf8(p.rows).arg(QStringLiteral("count(*)")), c); };
        for (const Page &p : pages) {
            QCOMPARE(ed->pages()->tabText(p.tab), QString::fromUtf8(p.caption));
            // The page's grid must not be found either. This guards against the test itself
            // building the pages: from here to the click it asks by tab number and name, not
            // through materialGrid() or followUpPage().
            QVERIFY2(!ed->pageBuilt(p.tab), p.caption);
            QVERIFY2(!ed->findChild<QWidget *>(QString::fromLatin1(p.grid)), p.caption);
        }

        // A save from the header.
        ed->form()->dataset()->setValue(QStringLiteral("splace"), QStringLiteral("宁波"));
        // A save that took a page not yet built for an empty one would delete the stored rows. The
        // loop after it finds one row in each table with its old text, and the pages still
        // unbuilt.
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select splace from contract where cntr_id=:c"), c).toString(), QStringLiteral("宁波"));
        for (int i = 0; i < 2; ++i) {
            const Page &p = pages[i];
            QCOMPARE(rowsOf(p), 1);
            QCOMPARE(one(db, QString::fromUtf8(p.rows).arg(QString::fromLatin1(p.field)), c).toString(), stored[i]);
            QVERIFY2(!ed->pageBuilt(p.tab), p.caption);
        }

        // Each tab clicked: the page shows the stored row; a row added there goes with the save.
        QTabBar *tabs = ed->pages()->tabBar();
        for (int i = 0; i < 2; ++i) {
            const Page &p = pages[i];
            // A real click on the tab rather than setCurrentIndex, so the page is built the way a
            // person would cause it.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(p.tab).center());
            QCOMPARE(ed->pages()->currentIndex(), p.tab);
            QWidget *page = ed->findChild<QWidget *>(QString::fromLatin1(p.grid));
            QVERIFY2(page && page->isVisible(), p.caption);
            forms::LineGrid *grid = i == 0 ? ed->materialGrid() : ed->followUpPage()->grid();
            QCOMPARE(grid->view()->model()->rowCount(), 1);
            QCOMPARE(grid->view()->model()->index(0, grid->columnIndex(QString::fromLatin1(p.field))).data().toString(), stored[i]);
            // A material is added straight in the grid and filled in there. It stays with the
            // editor until the save after the loop, while the follow-up note takes another path.
            if (i == 0) {
                ed->addRow();
                grid->dataset()->setValue(QString::fromLatin1(p.field), QStringLiteral("added %1").arg(i));
                continue;
            }
            // A follow-up note is entered in its own window ("跟单信息输入"), written when it closes.
            bool noted = false;
            // Set up before addRow, which opens the window and does not return until it is closed.
            // The flag checked afterwards shows that it did open.
            kvtest::whenModal<quotations::TfrmGendan>([&](quotations::TfrmGendan *d) {
                noted = true;
                // The note's window edits the same dataset as the grid, so the text set here lands
                // in the row that addRow has just made.
                QCOMPARE(d->form()->dataset(), grid->dataset());
                grid->dataset()->setValue(QString::fromLatin1(p.field), QStringLiteral("added %1").arg(i));
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnExit")), Qt::LeftButton);
            });
            ed->addRow();
            QVERIFY(noted);
            // The note is already in the database before the editor is saved, with tx set. The
            // count of 2 after the save below shows that the save does not write it a second time.
            QCOMPARE(count(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:c and subject='added 1' and tx=:t"),
                           {{QStringLiteral("c"), no}, {QStringLiteral("t"), true}}),
                     1);
        }
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        for (int i = 0; i < 2; ++i) {
            const Page &p = pages[i];
            QCOMPARE(rowsOf(p), 2);
            QCOMPARE(count(db, QString::fromUtf8(p.rows).arg(QStringLiteral("count(*)")) + QStringLiteral(" and %1=:v").arg(QString::fromLatin1(p.field)),
                           {{QStringLiteral("c"), no}, {QStringLiteral("v"), QStringLiteral("added %1").arg(i)}}),
                     1);
        }
        closeQuietly(ed);
    }

    // The lines' page, like the two above, is built when its tab is first clicked: it shows the
    // lines as held then (one changed, one deleted before), and a cell typed there goes with
    // the save beside those changes.
    void linesPageBuiltWhenShown_data() { kvtest::addDbKinds(); }
    void linesPageBuiltWhenShown()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("P-LATE");
        QVERIFY(addPurchaseContract(db, no, QString(), QStringLiteral("委托加工")));
        for (int item = 1; item <= 3; ++item)
            QVERIFY(addPurchaseLine(db, no, item, QStringLiteral("G%1").arg(item), {{QStringLiteral("quantity"), 10 * item}}).isValid());
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(no, 13);
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QVERIFY(!ed->isReadOnly());
        QCOMPARE(ed->pages()->tabText(1), QStringLiteral("商品名细"));
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("DBGridEh1")));

        // The lines are fetched from the shared data module and not through the editor's grid, so
        // that the changes are made while the page does not exist yet.
        Dataset *lines = dtmdlBusiness->dataset(QStringLiteral("adodtstCdetails"));
        QVERIFY(goToItem(lines, 2));
        lines->edit();
        lines->setValue(QStringLiteral("color"), QStringLiteral("RED"));
        QVERIFY(lines->post());
        QVERIFY(goToItem(lines, 3));
        // Deleting works on the dataset's current line and needs no grid. The check that follows
        // makes sure that it did not build the page either.
        ed->deleteLine();
        QVERIFY(!ed->findChild<forms::LineGrid *>(QStringLiteral("DBGridEh1")));

        QTabBar *tabs = ed->pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(ed->pages()->currentIndex(), 1);
        auto *grid = ed->findChild<forms::LineGrid *>(QStringLiteral("DBGridEh1"));
        QVERIFY(grid && grid->isVisible());
        QCOMPARE(ed->lineGrid(), grid);
        QVERIFY(ed->rateBox() && ed->rateBox()->isVisible());
        QAbstractItemModel *shown = grid->view()->model();
        // Reads what the grid displays and not what the dataset holds, since the question is
        // whether a page built late shows the changes made before it.
        const auto cell = [&](int row, const char *field) { return shown->index(row, grid->columnIndex(QString::fromLatin1(field))).data().toString(); };
        QCOMPARE(shown->rowCount(), 2);
        QCOMPARE(cell(0, "gsitem"), QStringLiteral("G1"));
        QCOMPARE(cell(1, "color"), QStringLiteral("RED"));
        QCOMPARE(grid->footerValue(QStringLiteral("quantity")), 30.0); // 10 + 20: line 3 is gone

        kvtest::clickAndType(grid, 1, QStringLiteral("khitem"), QStringLiteral("K-2"));
        QCOMPARE(cell(1, "khitem"), QStringLiteral("K-2"));
        // A cell still being typed in when a line command comes: the command takes it in first.
        kvtest::clickAndType(grid, 0, QStringLiteral("khitem"), QStringLiteral("K-1"), true);
        ed->runCommand(int(P::AddLine));
        // The two lines left and the new one. K-1 is in its cell, so it went to the line it was
        // typed in and not to the one just added.
        QCOMPARE(shown->rowCount(), 3);
        QCOMPARE(cell(0, "khitem"), QStringLiteral("K-1"));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const QVariantMap c{{QStringLiteral("c"), no}};
        QCOMPARE(one(db, QStringLiteral("select khitem from cdetails where cntr_id=:c and item=1"), c).toString(), QStringLiteral("K-1"));
        QCOMPARE(one(db, QStringLiteral("select khitem from cdetails where cntr_id=:c and item=2"), c).toString(), QStringLiteral("K-2"));
        QCOMPARE(one(db, QStringLiteral("select color from cdetails where cntr_id=:c and item=2"), c).toString(), QStringLiteral("RED"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id=:c and gsitem='G3'"), c), 0); // deleted
        closeQuietly(ed);
    }

    void opensByKind_data() { kvtest::addDbKinds(); }
    void opensByKind()
    {
        PURCHASE_ENV(env);
        const Db &db = env->db;
        QVERIFY(addPurchaseContract(db, QStringLiteral("W-1"), QString(), QStringLiteral("委托加工")));
        QVERIFY(addPurchaseContract(db, QStringLiteral("S-1"), QString(), QStringLiteral("销售合同")));
        QVERIFY(addExportContract(db, QStringLiteral("EX-O")));
        kvtest::MessageBoxes boxes;
        lists::RecordRequest r;
        // 4 opens an export contract in its own editor. Both editors work on the same contract
        // data, so one cannot load its record while the other holds unsaved changes.
        r.moduleCode = 4;
        r.key = QStringLiteral("EX-O");
        TfrmContractEdit *exportEditor = TfrmContractEdit::open(r);
        QVERIFY(exportEditor);
        // The export editor holds an edit of the shared contract: staying with it opens nothing;
        // saving it lets the purchase editor load.
        exportEditor->form()->dataset()->setValue(QStringLiteral("splace"), QStringLiteral("宁波"));
        // The choice made in the question about unsaved changes. Cancel must leave the export
        // editor open with its edit, and openPurchase gives null.
        boxes.saveChoice = SaveChoice::Cancel;
        QVERIFY(!openPurchase(QStringLiteral("W-1"), 13));
        QVERIFY(TfrmContractEdit::instance() && TfrmContractEdit::instance()->isVisible());
        boxes.saveChoice = SaveChoice::Save;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("W-1"), 13);
        QVERIFY(ed);
        // The edit was written before the purchase editor loaded its own contract over it.
        // Afterwards the deferred deletions are sent, so the old window is either gone or hidden
        // by the time it is checked.
        QCOMPARE(one(db, QStringLiteral("select splace from contract where cntr_id='EX-O'")).toString(), QStringLiteral("宁波"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!TfrmContractEdit::instance() || !TfrmContractEdit::instance()->isVisible());
        QCOMPARE(ed->kind().moduleCode, 13);
        QCOMPARE(ed->windowTitle(), QStringLiteral("加工合同--W-1"));
        // The session's module code follows the contract that is open, here from 4 to 13.
        QCOMPARE(session().ModuleCode, 13);
        // Another kind's contract: the window of its own rights.
        ed = openPurchase(QStringLiteral("S-1"), 7);
        QVERIFY2(ed, qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // The labels belong to the kind and must change with it: a sales contract names an import
        // contract number and a buyer.
        QCOMPARE(ed->windowTitle(), QStringLiteral("销售合同--S-1"));
        QCOMPARE(ed->form()->label(QStringLiteral("wxht"))->text(), QStringLiteral("进口合同编    号"));
        QCOMPARE(ed->form()->label(QStringLiteral("cust_id"))->text(), QStringLiteral("买方编号"));
        kvtest::shoot(ed, QStringLiteral("sales-contract"));
        // A sales contract shows no export prices.
        QVERIFY(ed->lineGrid()->isColumnVisible(QStringLiteral("unitprice")));
        QVERIFY(!ed->lineGrid()->isColumnVisible(QStringLiteral("ckprice")));
        // Back to a processing contract: the factory's captions again.
        ed = openPurchase(QStringLiteral("W-1"), 13);
        QVERIFY(ed);
        // The factory's labels have to be set again after the sales contract, so a label replaced
        // for one kind must not be left standing for the next.
        QCOMPARE(ed->form()->label(QStringLiteral("cust_id"))->text(), QStringLiteral("工厂编号"));
        QCOMPARE(ed->form()->label(QStringLiteral("wxht"))->text(), QStringLiteral("出口合同编    号"));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class.
// The generated moc file is included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestPurchaseEditor)
#include "test_purchaseeditor.moc"
