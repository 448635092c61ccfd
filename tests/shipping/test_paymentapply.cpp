// Payment applications: the window's state (CheckSP) as one table of state × right × scope ×
// approval flag × switch × reviewer, the undo-review and print refusals; on both databases the
// editor typed into and saved, approval and withdrawal (only by the approver), review and its
// undo, each written at once, the delete (No keeps the window), the print refusals and the
// report of an application with a long purpose on the page.
#include "app/install.h"
#include "data/session.h"
#include "forms/changeguard.h"
#include "forms/form.h"
#include "lists/recordcommands.h"
#include "platform/report/reportpages.h"
#include "printing/printhub.h"
#include "shipping/paymentapply/kind.h"
#include "shipping/paymentapply/paymentapplyedit.h"
#include "shipping/paymentapply/paymentapplylogic.h"
#include "shipping/warehouse/warehouseprint.h"
#include "platform/report/reportdata.h"
#include "support/messageboxes.h"
#include "support/printfixture.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTest>

using namespace kv;
using namespace kv::shipping;
using forms::GuardContext;
using forms::RecordFacts;
using C = PaymentApplyCommand;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

// 张三 (业务一部) may change every application; supplier F1 with its bank; switch fksp on.
bool fill(const Db &db)
{
    using kvtest::insert;
    // The chain stops at the first failed step and returns false. Module 81 of the permit is the
    // code openApplication asks for, and customer F1 has to exist because addApplication names it
    // as payee on each row.
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"用款单", 81, 1, true, "全部"}})
        && shelltest::exec(db, QStringLiteral("update yuqi set fksp=:on"), {{QStringLiteral("on"), true}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("customer"), QStringLiteral("宁波制衣厂")},
                                                   {QStringLiteral("fenlei"), QStringLiteral("供应商")}})
        && insert(db, QStringLiteral("custbank"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("bank"), QStringLiteral("中国银行宁波分行")},
                                                   {QStringLiteral("account"), QStringLiteral("6217-0001")}})
        && insert(db, QStringLiteral("company"), {{QStringLiteral("company_id"), QStringLiteral("A")}, {QStringLiteral("name_c"), QStringLiteral("甲公司")}});
}

// With only a number given, the row is an unapproved application with no approver (spr) and no
// reviewer (shr). Tests rely on the fixed values: editAndApprove appends to the remark 支付货款, and
// report expects 12500.5 printed as 12,500.50.
bool addApplication(const Db &db, const QString &no, const QString &zt = QStringLiteral("未审批"), const QString &spr = {},
                    const QString &shr = {})
{
    return kvtest::insert(db, QStringLiteral("paymentapply"),
                          {{QStringLiteral("bianhao"), no}, {QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("amount"), 12500.5},
                           {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                           {QStringLiteral("zt"), zt}, {QStringLiteral("spr"), spr}, {QStringLiteral("shr"), shr},
                           {QStringLiteral("remark"), QStringLiteral("支付货款")}});
}

TfrmPaymentApply *openApplication(const QString &no)
{
    // Opens the window by module code and key, so the editor reads the row from the database
    // itself; the row has to be inserted first.
    lists::RecordRequest r;
    r.moduleCode = 81;
    r.key = no;
    return TfrmPaymentApply::open(r);
}

QString ztOf(const Db &db, const QString &no)
{
    // The number is bound, not pasted into the SQL, so a key with an apostrophe such as YK'1
    // works. A null state comes back as an empty string and fails a comparison with either state
    // text.
    return one(db, QStringLiteral("select zt from paymentapply where bianhao=:k"), {{QStringLiteral("k"), no}}).toString();
}

} // namespace

#define APPLY_ENV(var) KV_PRINT_ENV(var, fill)

// QObject has to stay the first base for moc, and PrintFixture is inherited privately. The state
// and refusals tests call plain functions with no database; the other tests each build their own
// environment with APPLY_ENV and work on the editor.
class TestPaymentApply : public QObject, kvtest::PrintFixture {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startPrintTests()); }
    void init() { startPrintTest(); }
    void cleanup()
    {
        // Qt Test runs cleanup after each data row, also when a check has failed and left the test
        // early. The window is therefore fetched through instance() and not from the test, and it
        // is closed before the fixture ends.
        kvtest::closeQuietly(TfrmPaymentApply::instance());
        endPrintTest();
    }

    // CheckSP. The application is 张三's of 业务一部; the person is 张三, or 王五 of 业务二部.
    void state_data()
    {
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("fksp");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("shr");
        QTest::addColumn<QString>("expected"); // readOnly delete approve withdraw review undo visible, as 0/1
        // The values have to be streamed in the order and with the types of the addColumn calls
        // above. The names and states are UTF-8 literals, while the digits of the expected string
        // are plain Latin-1.
        auto row = [](const char *name, const char *zt, bool m, const char *scope, const char *user, bool fksp, bool sw, const char *shr,
                      const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(zt) << m << QString::fromUtf8(scope) << QString::fromUtf8(user) << fksp << sw
                                << QString::fromUtf8(shr) << QString::fromLatin1(expected);
        };
        // Reads as not read-only, delete on, approve on, withdraw off, review shown, undo hidden,
        // controls visible. Compare "open, switch off": only the last digit changes, so the switch
        // governs visibility and not whether approval is enabled.
        row("open, own, may approve", "未审批", true, "全部", "张三", true, true, "", "0110101");
        // Any reviewer's name swaps the review digit for the undo digit; the missing fksp flag
        // turns approve off.
        row("open, reviewed", "未审批", true, "全部", "张三", false, true, "李四", "0100011");
        row("open, switch off", "未审批", true, "全部", "张三", true, false, "", "0110100");
        // Out of scope makes the application read-only and takes away delete and review, but the
        // approval flag still counts: approve stays on.
        row("another department", "未审批", true, "本部门", "王五", true, true, "", "1010001");
        row("another's, 本人", "未审批", true, "本人", "王五", false, true, "", "1000001");
        row("own, 本人", "未审批", true, "本人", "张三", false, true, "", "0100101");
        // Delete follows the scope and the approval state, not the modify right: the window is
        // read-only here and delete is still on, unlike in the two out-of-scope rows.
        row("no modify right", "未审批", false, "全部", "张三", true, true, "", "1110001");
        // Withdraw needs only the flag at this level, since no approver is passed in. Whether the
        // user is the one who approved is decided when the command runs, as refusedCommands
        // checks. Approval also hides undo although a reviewer is set.
        row("approved", "已审批", true, "全部", "张三", true, true, "李四", "1001001");
        row("approved, no flag", "已审批", true, "全部", "张三", false, true, "", "1000001");
        row("approved, switch off", "已审批", true, "全部", "张三", true, false, "", "1001000");
    }
    void state()
    {
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, user);
        QFETCH(bool, fksp);
        QFETCH(bool, switchOn);
        QFETCH(QString, shr);
        QFETCH(QString, expected);
        const bool own = user == QStringLiteral("张三");
        // The user's department follows from the name, so 王五 differs from the application in both
        // person and department. That is what lets one row fail on 本部门 and another on 本人.
        GuardContext ctx{kvtest::itemRights(QStringLiteral("用款单"), modify, scope), own ? QStringLiteral("业务一部") : QStringLiteral("业务二部"), user,
                         switchOn};
        const PaymentApplyState s = paymentApplyState(ctx, {zt, QStringLiteral("业务一部"), QStringLiteral("张三")}, shr, fksp);
        const QList<bool> got{s.approval.readOnly, s.deleteEnabled, s.approval.approveEnabled, s.approval.withdrawEnabled,
                              s.reviewShown, s.undoReviewShown, s.approval.visible};
        // Joining the seven flags into one string lets a failure show the whole state at once, in
        // the digit order given at the expected column.
        QString text;
        for (bool b : got)
            text += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(text, expected);
    }

    void refusals()
    {
        // Department and person stay empty because these refusals turn on the approval state, the
        // names and the flags passed beside the facts.
        const RecordFacts open{QStringLiteral("未审批"), {}, {}}, approved{QStringLiteral("已审批"), {}, {}};
        // Reviewer and user are the same here, so approval alone causes the refusal. value_or
        // turns a missing refusal into an empty text, which fails the comparison instead of
        // reading an empty optional.
        QCOMPARE(undoReviewRefusal(approved, QStringLiteral("张三"), QStringLiteral("张三")).value_or(QString()),
                 QStringLiteral("该用款单已经审批过，不能撤消审核..."));
        QCOMPARE(undoReviewRefusal(open, QStringLiteral("李四"), QStringLiteral("张三")).value_or(QString()), QStringLiteral("请原审核人撤消审核..."));
        // A trailing blank in the first name does not make it another person, so nothing is
        // refused.
        QVERIFY(!undoReviewRefusal(open, QStringLiteral("张三 "), QStringLiteral("张三")));
        // The missing print right refuses even an approved application with the switch off. With
        // the right, only switch on plus unapproved refuses, as the next three lines show.
        QCOMPARE(paymentApplyPrintRefusal(false, false, approved).value_or(QString()), QStringLiteral("您没有打印的权限。"));
        QCOMPARE(paymentApplyPrintRefusal(true, true, open).value_or(QString()), QStringLiteral("该用款单未审批过，请先审批后再打印。"));
        QVERIFY(!paymentApplyPrintRefusal(true, false, open));
        QVERIFY(!paymentApplyPrintRefusal(true, true, approved));
    }

    // Typed into and saved on close; the payee's bank shown; approve, withdraw by the approver,
    // review and its undo, each at once.
    void editAndApprove_data() { kvtest::addDbKinds(); }
    void editAndApprove()
    {
        APPLY_ENV(env);
        const Db &db = env->db;
        // The apostrophe in the number checks that each command writes to the right row whatever
        // the key holds; the SQL literals below double it.
        QVERIFY(addApplication(db, QStringLiteral("YK'1")));
        kvtest::grant(Right::fksp);
        kvtest::MessageBoxes boxes;
        TfrmPaymentApply *ed = openApplication(QStringLiteral("YK'1"));
        QVERIFY(ed);
        QCOMPARE(ed->windowTitle(), QStringLiteral("用款单"));
        // The application row stores only cust_id, so bank and account must have been looked up in
        // custbank for F1.
        QCOMPARE(ed->bankEdit()->text(), QStringLiteral("中国银行宁波分行"));
        QCOMPARE(ed->accountEdit()->text(), QStringLiteral("6217-0001"));
        kvtest::shoot(ed, QStringLiteral("paymentapply"));
        ed->show();
        // Key events need a focused widget in an active window, so the window is shown and
        // activated before the typing starts.
        QApplication::setActiveWindow(ed);
        QVERIFY(QTest::qWaitForWindowActive(ed));
        QWidget *memo = ed->form()->control(QStringLiteral("remark"));
        QVERIFY(memo);
        memo->setFocus();
        // Ctrl+End puts the cursor behind the existing text; the expected remark has the typed
        // part at its end.
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral(" +FRT"));
        QVERIFY(ed->commandAction(int(C::Review))->isVisible());
        QVERIFY(!ed->commandAction(int(C::UndoReview))->isVisible());
        // The typed text has not been saved yet when the review is triggered.
        ed->commandAction(int(C::Review))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select shr from paymentapply where bianhao='YK''1'")).toString(), QStringLiteral("张三"));
        // The review wrote the typed purpose with the row.
        QCOMPARE(one(db, QStringLiteral("select remark from paymentapply where bianhao='YK''1'")).toString(), QStringLiteral("支付货款 +FRT"));
        QVERIFY(ed->commandAction(int(C::UndoReview))->isVisible());
        QVERIFY(ed->commandAction(int(C::Approve))->isVisible());
        ed->commandAction(int(C::Approve))->trigger();
        QCOMPARE(ztOf(db, QStringLiteral("YK'1")), QStringLiteral("已审批"));
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("用款单(只读)"));
        QCOMPARE(ed->stateLabel()->text(), QStringLiteral("已审批"));
        QVERIFY(!ed->commandAction(int(C::Delete))->isEnabled());
        // Undoing the review of an approved application is refused.
        ed->commandAction(int(C::UndoReview))->trigger();
        // The "approved" row of state expects undo to be hidden, yet the command checks for itself
        // and answers with the text of undoReviewRefusal.
        QCOMPARE(boxes.shown.value(0), QStringLiteral("该用款单已经审批过，不能撤消审核..."));
        QCOMPARE(one(db, QStringLiteral("select shr from paymentapply where bianhao='YK''1'")).toString(), QStringLiteral("张三"));
        // Withdrawn by the approver, then the review undone by the reviewer.
        boxes.shown.clear();
        // This succeeds because the same user approved the application above. It has to come
        // before the undo, which is refused as long as the state is 已审批.
        ed->commandAction(int(C::Withdraw))->trigger();
        QCOMPARE(ztOf(db, QStringLiteral("YK'1")), QStringLiteral("未审批"));
        ed->commandAction(int(C::UndoReview))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(one(db, QStringLiteral("select shr from paymentapply where bianhao='YK''1'")).toString().isEmpty());
    }

    // Withdrawing another approver's approval changes nothing; printing an unapproved
    // application while the switch is on is refused, without the export right too.
    void refusedCommands_data() { kvtest::addDbKinds(); }
    void refusedCommands()
    {
        APPLY_ENV(env);
        const Db &db = env->db;
        // 李四 approved this one while the session's user holds the fksp right, so the refusal below
        // comes from the approver's name and not from a missing right.
        QVERIFY(addApplication(db, QStringLiteral("YK-2"), QStringLiteral("已审批"), QStringLiteral("李四")));
        QVERIFY(addApplication(db, QStringLiteral("YK-3")));
        kvtest::grant(Right::fksp);
        kvtest::MessageBoxes boxes;
        TfrmPaymentApply *ed = openApplication(QStringLiteral("YK-2"));
        QVERIFY(ed);
        ed->commandAction(int(C::Withdraw))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请原审批人李四进行撤消操作。"));
        QCOMPARE(ztOf(db, QStringLiteral("YK-2")), QStringLiteral("已审批"));
        kvtest::closeQuietly(ed);
        // value(0) reads the first message, so the earlier refusal has to go before the print
        // refusal is checked.
        boxes.shown.clear();
        ed = openApplication(QStringLiteral("YK-3"));
        QVERIFY(ed);
        ed->commandAction(int(C::Print))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("该用款单未审批过，请先审批后再打印。"));
    }

    // "删除": No keeps the window and the row; Yes removes the row and closes.
    void deleteApplication_data() { kvtest::addDbKinds(); }
    void deleteApplication()
    {
        APPLY_ENV(env);
        const Db &db = env->db;
        QVERIFY(addApplication(db, QStringLiteral("YK-4")));
        kvtest::MessageBoxes boxes;
        TfrmPaymentApply *ed = openApplication(QStringLiteral("YK-4"));
        QVERIFY(ed);
        ed->show();
        // The window may be destroyed once the deletion is confirmed; QPointer then turns null
        // where ed would dangle.
        QPointer<TfrmPaymentApply> alive(ed);
        boxes.answerYes = false;
        ed->commandAction(int(C::Delete))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前资料？"));
        // Without a running event loop a deleteLater stays pending. Delivering it here makes a
        // window that closed by mistake after No show up in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive && alive->isVisible());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from paymentapply where bianhao='YK-4'")), 1);
        boxes.answerYes = true;
        ed->commandAction(int(C::Delete))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Either outcome counts as closed: the window destroyed, or still existing but hidden.
        QVERIFY(!alive || !alive->isVisible());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from paymentapply where bianhao='YK-4'")), 0);
    }

    // The report of one application with a long purpose: its payee and bank, the purpose whole
    // and on the paper; without the price right no amount.
    void report_data() { kvtest::addDbKinds(); }
    void report()
    {
        APPLY_ENV(env);
        const Db &db = env->db;
        QVERIFY(addApplication(db, QStringLiteral("YK-5"), QStringLiteral("已审批"), QStringLiteral("李四")));
        // A second application in the table, so that the row count of 1 at the end shows the
        // report is limited to the requested number.
        QVERIFY(addApplication(db, QStringLiteral("YK-6")));
        // repeated(3) applies to the sentence only: 10 leading characters plus 3 × 49 give 157.
        // That is below the limit of 200, so left(200) keeps the whole text.
        const QString purpose = QString(10, QChar(0x4E00)) + QStringLiteral("支付二〇二六年十二月宁波制衣厂全棉男式衬衫货款，合同号码NB-2026-118，含包装与内陆运费。").repeated(3);
        QVERIFY(shelltest::exec(db, QStringLiteral("update paymentapply set remark=:r where bianhao='YK-5'"), {{QStringLiteral("r"), purpose.left(200)}}));
        kvtest::MessageBoxes boxes;
        TfrmPaymentApply *ed = openApplication(QStringLiteral("YK-5"));
        QVERIFY(ed);
        report::PreparedReport pages;
        QString error;
        QVERIFY2(printHub->prepareReport(ed->printRequest(), &pages, &error), qPrintable(error));
        QCOMPARE(pages.pageCount(), 1);
        QString text = pages.pageText(0);
        QVERIFY(text.contains(QStringLiteral("用 款 单")));
        QVERIFY(text.contains(QStringLiteral("中国银行宁波分行")));
        QVERIFY(text.contains(QStringLiteral("12,500.50")));
        // Wrapping can split the purpose over several lines, so line breaks are removed before the
        // search. remove changes text itself, which is why the other checks on it come first.
        QVERIFY2(text.remove(QLatin1Char('\n')).contains(purpose.left(200).right(20)), qPrintable(text));
        // Positions are in millimetres; the 0.01 allows for rounding at the right and bottom
        // edges.
        for (const report::PageItem &it : pages.pages.front().items)
            QVERIFY2(it.rect.right() <= pages.paperMm.width() + 0.01 && it.rect.bottom() <= pages.paperMm.height() + 0.01, qPrintable(it.plainText()));
        // Works on a copy of the request and calls the data function directly, because the field
        // list shows what a rendered page cannot.
        lists::PrintRequest r = ed->printRequest();
        r.priceRight = false;
        lists::ReportLinks links;
        QVERIFY2(PrintPaymentApply(db, r, &links, &error), qPrintable(error));
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(1).first, QStringLiteral("RMDBPaymentApply"));
        QCOMPARE(links.at(1).second->rowCount(), 1);
        // Without the price right the amount column is absent from the data, not merely blank.
        QCOMPARE(links.at(1).second->fieldIndex(QStringLiteral("amount")), -1);
    }
};

// Supplies a main that creates the application object before the test slots run; the windows
// cannot exist without it.
QTEST_MAIN(TestPaymentApply)
#include "test_paymentapply.moc"
