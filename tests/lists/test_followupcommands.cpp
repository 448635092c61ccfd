// The page commands of the follow-up work, driven as a user does: the confirmations of
// purchase-contract lines (105), the memo page's menu and memo window (82), the follow-up note
// of a quotation (2), the follow-up record of an export contract (11), claims (304) and the
// clearing of a purchase contract's deduction (500), on both databases.
#include "app/install.h"
#include "listfixture.h"

#include "contracts/quality/confirmations.h"
#include "contracts/quality/inspectwindows.h"
#include "contracts/quality/install.h"
#include "contracts/quality/reports.h"
#include "contracts/quality/reportwindow.h"
#include "data/session.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/rowrights.h"
#include "shipping/payment/payablepages.h"
#include "statistics/followup/install.h"
#include "statistics/followup/taskwindow.h"
#include "statistics/followup/tracewindow.h"
#include "statistics/followup/ywtracewindow.h"
#include "support/faults.h"
#include "support/modaldialog.h"
#include "support/session.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using namespace kv::lists;
using namespace liststest;
using kvtest::insert;

namespace {

// The records of the list fixture, and: purchase-contract lines of 张三's GH1' and 李四's GH2
// with their confirmations, a note on 张三's quotation, claims on 张三's FP1' and 李四's
// FP2, and a purchase contract with its deduction and payment rows.
bool seedFollowUp(const Db &db)
{
    // The base records must come first: the updates further down address GH1' and BJ1', which are
    // not inserted here, and an update that matches no row would still count as a success.
    if (!seedRecords(db))
        return false;
    // CF1 carries one confirmation by 李四 and one by 张三, so a single line serves both the refused
    // undo and the permitted one; CF2 carries none and belongs to 李四's contract.
    const struct { const char *contract, *item, *yp, *gg, *fy; } lines[] = {
        {"GH1'", "CF1", "已确认:李四.样品OK", nullptr, "已确认:张三.封样"},
        {"GH2", "CF2", nullptr, nullptr, nullptr},
    };
    for (const auto &l : lines) {
        QVariantMap v{{QStringLiteral("cntr_id"), QString::fromUtf8(l.contract)}, {QStringLiteral("gsitem"), QString::fromUtf8(l.item)},
                      {QStringLiteral("quantity"), 5.0}};
        // A null entry leaves its column out of the insert altogether, so the line counts as not
        // confirmed.
        if (l.yp)
            v.insert(QStringLiteral("ypcfm"), QString::fromUtf8(l.yp));
        if (l.fy)
            v.insert(QStringLiteral("fycfm"), QString::fromUtf8(l.fy));
        if (!insert(db, QStringLiteral("cdetails"), v))
            return false;
    }
    // A delivery batch of CF1 (GH1' buys for CK1'), and CF1 shipped on FP1'.
    const QVariant cf1 = db.scalar(QStringLiteral("select id from cdetails where gsitem='CF1'"));
    // The update and the inserts are chained so that the first failure ends the seeding. The batch
    // takes its line_id from cf1, which is why the purchase-contract lines have to exist before
    // this point.
    if (!db.exec(QStringLiteral("update contract set wxht=:w where cntr_id=:c"), {{QStringLiteral("w"), QStringLiteral("CK1'")}, {QStringLiteral("c"), QStringLiteral("GH1'")}})
        || !insert(db, QStringLiteral("cntrdelivery"), {{QStringLiteral("cntr_id"), QStringLiteral("GH1'")}, {QStringLiteral("gsitem"), QStringLiteral("CF1")},
                                                        {QStringLiteral("quantity"), 5.0}, {QStringLiteral("delivery"), QDateTime(QDate(2026, 2, 10), QTime(0, 0))},
                                                        {QStringLiteral("line_id"), cf1}})
        || !insert(db, QStringLiteral("details"), {{QStringLiteral("invoice_id"), QStringLiteral("FP1'")}, {QStringLiteral("gsitem"), QStringLiteral("CF1")},
                                                   {QStringLiteral("quantity"), 5.0}}))
        return false;
    // One claim for each side of the own-records scope: FP1' can be changed by 张三, FP2 is 李四's and
    // must be refused.
    const struct { const char *invoice, *result; } claims[] = {{"FP1'", "短装"}, {"FP2", "破损"}};
    for (const auto &c : claims)
        if (!insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(c.invoice)}, {QStringLiteral("category"), QStringLiteral("索赔")},
                                                      {QStringLiteral("checkresult"), QString::fromUtf8(c.result)}}))
            return false;
    // The deduction of KK'1 equals the sum of its payment rows, 20 + 30 = 50, so the clearing test
    // can watch both figures start at 50 and fall to 0. KK2 is the bystander with 30 on both
    // sides.
    return db.exec(QStringLiteral("update price set trace=:t where pricelist_id=:p"), {{QStringLiteral("t"), QStringLiteral("等回复")}, {QStringLiteral("p"), QStringLiteral("BJ1'")}}).has_value()
        && insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("KK'1")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")}, {QStringLiteral("扣款"), 50.0}})
        && insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("KK2")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")}, {QStringLiteral("扣款"), 30.0}})
        && insert(db, QStringLiteral("sfmx"), {{QStringLiteral("cntr_id"), QStringLiteral("KK'1")}, {QStringLiteral("koukuan"), 20.0}})
        && insert(db, QStringLiteral("sfmx"), {{QStringLiteral("cntr_id"), QStringLiteral("KK'1")}, {QStringLiteral("koukuan"), 30.0}})
        && insert(db, QStringLiteral("sfmx"), {{QStringLiteral("cntr_id"), QStringLiteral("KK2")}, {QStringLiteral("koukuan"), 30.0}});
}

// Name the fixture f in every test that also opens a page: OPEN_PAGE below reads f->host by that
// fixed name.
#define FOLLOWUP_FIXTURE(var) KVLISTS_FIXTURE_OF(var, seedFollowUp)
// The page of `caption` in `var`, loaded with every right and the modify scope given.
#define OPEN_PAGE(var, caption, scope)                                            \
    GenericListPage var(QStringLiteral(caption), f->host.get());                \
    var.load(contextWith(QStringLiteral(caption), QStringLiteral(scope)));      \
    QVERIFY2(var.loadError().isEmpty(), qPrintable(var.loadError()))

// A page's load with every right and the modify scope given.
PageContext contextWith(const QString &caption, const QString &modifyScope, bool modify = true)
{
    // Every row is loaded whatever the modify scope is. That lets the tests stand on a row of 李四
    // and see the command refuse it, instead of the row merely being absent.
    PageContext c = context(caption, ScopeAll, false);
    c.rights.modifyScope = modifyScope;
    c.rights.modify = modify;
    return c;
}

// The match is on the exact caption and hidden actions are found too, which the visibility checks
// of the confirmations rely on. The result is null when nothing matches, and callers that trigger
// at once need the caption to exist.
QAction *menuItem(GenericListPage &page, const QString &caption)
{
    for (QAction *a : page.grid()->view()->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Unset, the variable gives an empty string, and grab() then takes no picture.
QString pngFolder()
{
    const QString dir = qEnvironmentVariable("KV_PNG_DIR");
    return dir;
}

// Types `text` as a user does: Chinese comes from the input method as committed text.
void typeText(QWidget *w, const QString &text)
{
    // A failed QVERIFY records the failure and returns from this helper only; the calling test
    // goes on with its next line.
    QVERIFY(w);
    // The event can live on the stack because sendEvent delivers it before returning. Committed
    // text goes in at the cursor and replaces a selection, so a caller that wants to overwrite a
    // field selects its text first.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

// The pictures are a by-product for looking at the windows; no check depends on them.
void grab(QWidget *w, const QString &name)
{
    if (!pngFolder().isEmpty())
        w->grab().save(pngFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// Qt Test drives the private slots: a slot ending in _data supplies the rows of the test with the
// same name, and init() runs again before each row. The message hooks write into the members at
// the end of the class, so a test steers the answers and reads the messages through those members,
// while the handlers given to whenModal operate the dialogs.
class TestFollowUpCommands : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The installers have to run before a page is opened, and the
    // hooks replace message boxes that would otherwise wait for a user.
    void initTestCase()
    {
        installKinds();
        contracts::installQualityWindows();
        statistics::installFollowUpWindows();
        // Settings kept under the XDG configuration folder land in the test's own home, so a run
        // neither reads nor changes those of the person running it.
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        // Only the text of a message is kept, not its title. The lambdas capture this and read
        // answerYes_ when a question is asked, so a test can change the answer between two
        // commands.
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &text) { messages_ << text; return answerYes_; });
        setSaveQuestionHook([this](const QString &, const QString &text) { messages_ << text; return saveChoice_; });
    }
    void cleanupTestCase()
    {
        // The fixture goes first, while the hooks are still set, so a message raised during its
        // teardown is recorded and does not open a box.
        liststest::current().reset();
        setMessageHooks({}, {});
        setSaveQuestionHook({});
    }
    void init()
    {
        // Tests compare the whole list or its size, so messages left by an earlier row would make
        // them fail.
        messages_.clear();
        answerYes_ = true;
        // No test changes this choice. An unexpected save question is answered with Cancel, and
        // its text shows up in messages_.
        saveChoice_ = SaveChoice::Cancel;
        // The memo test leaves the session as general manager; without this line the rows after it
        // would run in that position.
        session().CurrentPosition = QStringLiteral("业务员");
    }

    // The confirmer of a stored text: between the first ":" and the first ".".
    void confirmer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("person");
        QTest::addColumn<bool>("mayUndo");
        QTest::newRow("own") << QStringLiteral("已确认:张三.好") << QStringLiteral("张三") << true;
        QTest::newRow("own, no remark") << QStringLiteral(" 已确认:张三. ") << QStringLiteral("张三") << true;
        // The name ends at the first dot, so the dots in "v1.2" belong to the remark and the
        // confirmer is still 张三.
        QTest::newRow("remark with dots") << QStringLiteral("已确认:张三.v1.2 'ok'") << QStringLiteral("张三") << true;
        QTest::newRow("another person") << QStringLiteral("已确认:李四.好") << QStringLiteral("张三") << false;
        // The whole name has to match: 张三 is only the beginning of 张三丰, and a comparison by prefix
        // would let him undo a colleague's confirmation.
        QTest::newRow("a longer name") << QStringLiteral("已确认:张三丰.好") << QStringLiteral("张三") << false;
        // With no dot after it the name has no end, so the text names no confirmer and the undo is
        // refused even though 张三 stands in it.
        QTest::newRow("no dot") << QStringLiteral("已确认:张三") << QStringLiteral("张三") << false;
        QTest::newRow("empty") << QString() << QStringLiteral("张三") << false;
    }
    void confirmer()
    {
        QFETCH(QString, text);
        QFETCH(QString, person);
        QFETCH(bool, mayUndo);
        // An empty result means the undo is permitted, hence the negation.
        QCOMPARE(!contracts::undoRefusal(text, person).has_value(), mayUndo);
        // The result may be dereferenced here because the comparison above leaves the test when a
        // row that should be refused comes back without a text.
        if (!mayUndo)
            QCOMPARE(*contracts::undoRefusal(text, person), QStringLiteral("你不是该项目的确认人，不能撤消确认..."));
    }

    // Page 105: a filled column offers its undo, an empty one its confirmation; a remark with a
    // quote is stored as typed; another person's confirmation stays; without the modify right
    // nothing is written.
    void confirmations_data() { kvtest::addDbKinds(); }
    void confirmations()
    {
        FOLLOWUP_FIXTURE(f);
        OPEN_PAGE(page, "购货合同商品列表", "本部门");
        QVERIFY(page.dataset()->locate(QStringLiteral("gsitem"), QStringLiteral("CF1")));
        // The id is kept so that the database can be read directly and the page's position
        // compared after its reload.
        const qint64 line = page.dataset()->value(QStringLiteral("id")).toLongLong();
        // The expected menu follows from the seeded columns of CF1. ypcfm and fycfm are filled and
        // offer the undo; ypggcfm is empty and offers the confirmation. 李四's confirmation offers
        // its undo to 张三 as well, since the refusal comes only when the command runs.
        const struct { const char *caption; bool shown; } offered[] = {
            {"产前样确认", false}, {"撤消产前样确认", true}, {"规格确认", true},
            {"撤消规格确认", false}, {"封样确认", false}, {"撤消封样确认", true}};
        for (const auto &o : offered) {
            QAction *a = menuItem(page, QString::fromUtf8(o.caption));
            QVERIFY2(a, o.caption);
            QCOMPARE(a->isVisible(), o.shown);
        }
        // A column name cannot be a bound parameter, so it is put into the statement; only
        // literals of this test are passed. Reading the table rather than the dataset proves that
        // the value was written.
        auto stored = [&](const char *column) {
            return f->db.scalar(QStringLiteral("select %1 from cdetails where id=:id").arg(QString::fromLatin1(column)), {{QStringLiteral("id"), line}}).toString();
        };

        // Confirm with a remark typed into the remark box.
        kvtest::whenModal<QInputDialog>([](QInputDialog *d) {
            // These checks sit in a lambda without a return value, as QCOMPARE and QVERIFY need. A
            // failed one leaves the lambda before the Return key that closes the box.
            QCOMPARE(d->windowTitle(), QStringLiteral("备注"));
            auto *edit = d->findChild<QLineEdit *>();
            QVERIFY(edit);
            QTest::keyClicks(edit, QStringLiteral("it's ok"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // The command comes back only after the remark box has closed, so the handler has to be
        // armed before the trigger.
        menuItem(page, QStringLiteral("规格确认"))->trigger();
        // The stored text is the marker, the session's user, a dot and the remark: "已确认:" + "张三" +
        // "." + "it's ok". The quote must arrive as a single character, neither doubled nor ending
        // the statement.
        QCOMPARE(stored("ypggcfm"), QStringLiteral("已确认:张三.it's ok"));
        QCOMPARE(page.dataset()->value(QStringLiteral("id")).toLongLong(), line); // back on the line
        // The pair of menu items must swap as part of the command itself, with no move to another
        // row in between.
        QVERIFY(menuItem(page, QStringLiteral("撤消规格确认"))->isVisible());
        QVERIFY(!menuItem(page, QStringLiteral("规格确认"))->isVisible());

        // Another person's confirmation is refused; the own one is undone.
        menuItem(page, QStringLiteral("撤消产前样确认"))->trigger();
        // Comparing the whole list also proves that the confirmation before it raised no message.
        QCOMPARE(messages_, QStringList{QStringLiteral("你不是该项目的确认人，不能撤消确认...")});
        QCOMPARE(stored("ypcfm"), QStringLiteral("已确认:李四.样品OK"));
        menuItem(page, QStringLiteral("撤消封样确认"))->trigger();
        // An undo empties the column, whether to null or to an empty text, and the menu then
        // offers the confirmation again.
        QVERIFY(stored("fycfm").isEmpty());
        QVERIFY(menuItem(page, QStringLiteral("封样确认"))->isVisible());

        // Without the modify right, and for a line of another department's scope, nothing.
        messages_.clear();
        // The scope is the widest one here, so the refusal can only come from the missing modify
        // right.
        page.load(contextWith(QStringLiteral("购货合同商品列表"), QStringLiteral("全部"), false));
        // The page was loaded anew, so the line has to be located again before a command acts on
        // it.
        QVERIFY(page.dataset()->locate(QStringLiteral("gsitem"), QStringLiteral("CF1")));
        menuItem(page, QStringLiteral("封样确认"))->trigger();
        QCOMPARE(messages_, QStringList{noEditRightText()});
        QVERIFY(stored("fycfm").isEmpty());
        messages_.clear();
        // The modify right is back and the scope is the narrowest, so now the refusal depends on
        // the salesman of the line's contract.
        page.load(contextWith(QStringLiteral("购货合同商品列表"), QStringLiteral("本人")));
        QVERIFY(page.dataset()->locate(QStringLiteral("gsitem"), QStringLiteral("CF2"))); // 李四's
        menuItem(page, QStringLiteral("产前样确认"))->trigger();
        QCOMPARE(messages_, QStringList{noEditRightText()});
    }

    // The rights of a change to a row (the deduction, the follow-up record, the confirmations):
    // modify right × scope × the row's department and salesman; 张三 of 业务一部 asks.
    void rowRights_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<bool>("allowed");
        // The row is 张三's own and the scope covers everything, which leaves the missing modify
        // right as the only ground for a refusal.
        QTest::newRow("no right") << false << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << false;
        QTest::newRow("all") << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("赵六") << true;
        // The department scope looks at the department alone, so a colleague's row in 业务一部 may be
        // changed; with the same row the own-records scope below refuses.
        QTest::newRow("department, own") << true << QStringLiteral("本部门") << QStringLiteral("业务一部") << QStringLiteral("李四") << true;
        QTest::newRow("department, other") << true << QStringLiteral("本部门") << QStringLiteral("业务二部") << QStringLiteral("赵六") << false;
        QTest::newRow("own, own") << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("张三") << true;
        QTest::newRow("own, colleague") << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("李四") << false;
        QTest::newRow("unknown scope") << true << QString() << QStringLiteral("业务一部") << QStringLiteral("张三") << false;
    }
    void rowRights()
    {
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, allowed);
        // The two functions are given the rights and the row but not the user who asks, so the
        // session has to be in place before they are called.
        kvtest::startSession();
        ItemRights r;
        r.modify = modify;
        r.modifyScope = scope;
        // Both functions get the same input and must agree, so that a row is not editable on one
        // page and refused on another under the same rights.
        QCOMPARE(!rowEditRefusal(r, depart, salesman).has_value(), allowed);
        QCOMPARE(!shipping::payableEditRefusal(r, depart, salesman).has_value(), allowed);
    }

    // "清除扣款": the contract's deduction and its payment rows' together, others untouched; an
    // empty number changes nothing; a refused write leaves both as they were.
    void clearDeduction_data() { kvtest::addDbKinds(); }
    void clearDeduction()
    {
        FOLLOWUP_FIXTURE(f);
        // Gives the contract's deduction first and the sum over its payment rows second. The pairs
        // are compared exactly, which works because amounts such as 50, 20 and 30 and their sums
        // have exact double values.
        auto sums = [&](const char *contract) {
            const QVariantMap k{{QStringLiteral("c"), QString::fromUtf8(contract)}};
            return std::pair{f->db.scalar(QStringLiteral("select 扣款 from contract where cntr_id=:c"), k).toDouble(),
                             f->db.scalar(QStringLiteral("select sum(koukuan) from sfmx where cntr_id=:c"), k).toDouble()};
        };
        QVERIFY(shipping::clearDeduction(f->db, QString()));
        QCOMPARE(sums("KK'1"), (std::pair{50.0, 50.0}));
        // Only updates of sfmx are refused; the contract's own update could go through. The
        // contract still showing 50 after the failure therefore proves that the two writes share
        // one transaction.
        QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("sfmx"), QStringLiteral("update"), true));
        DbError err;
        QVERIFY(!shipping::clearDeduction(f->db, QStringLiteral("KK'1"), &err));
        QCOMPARE(sums("KK'1"), (std::pair{50.0, 50.0})); // the contract's update rolled back too
        QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("sfmx"), QStringLiteral("update"), false));
        // The blanks around the number are ignored and its quote is taken literally: " KK'1 "
        // still finds KK'1.
        QVERIFY2(shipping::clearDeduction(f->db, QStringLiteral(" KK'1 "), &err), qPrintable(err.message));
        QCOMPARE(sums("KK'1"), (std::pair{0.0, 0.0}));
        // KK2 keeps its figures, so the clearing is limited to the contract that was named.
        QCOMPARE(sums("KK2"), (std::pair{30.0, 30.0}));
    }

    // Memos: a salesman or department manager may not delete one, the general manager may
    // after saying yes; the memo window keeps its edits open when the write fails.
    void memos_data() { kvtest::addDbKinds(); }
    void memos()
    {
        FOLLOWUP_FIXTURE(f);
        OPEN_PAGE(page, "备忘录", "全部");
        // M1 and M2 are located on the page of the current day, so the day has to be set before
        // the first locate.
        page.showDay(QDate::currentDate());
        const auto memoCount = [&] { return f->db.scalar(QStringLiteral("select count(*) from task where topic='M2'")).toInt(); };
        QVERIFY(page.dataset()->locate(QStringLiteral("topic"), QStringLiteral("M2")));
        // The position changes after the page was loaded and the command obeys it at once, so it
        // has to be read when the command runs and not remembered from the load.
        session().CurrentPosition = QStringLiteral("部门经理");
        menuItem(page, QStringLiteral("删除备忘录"))->trigger();
        // A single message means the refusal comes straight away, with no question asked before
        // it.
        QCOMPARE(messages_, QStringList{QStringLiteral("您没有删除备忘录的权限，请和管理员或总经理联系.")});
        QCOMPARE(memoCount(), 1);
        session().CurrentPosition = QStringLiteral("总经理");
        messages_.clear();
        answerYes_ = false;
        menuItem(page, QStringLiteral("删除备忘录"))->trigger();
        QCOMPARE(messages_.size(), 1); // asked, answered no
        QCOMPARE(memoCount(), 1);
        answerYes_ = true;
        menuItem(page, QStringLiteral("删除备忘录"))->trigger();
        QCOMPARE(memoCount(), 0);

        // The memo window on M1: Enter moves on, "添加主题" offers a topic, a refused write
        // keeps the window and the text.
        QVERIFY(page.dataset()->locate(QStringLiteral("topic"), QStringLiteral("M1")));
        menuItem(page, QStringLiteral("编辑备忘录"))->trigger();
        // The window deletes itself after closing. The QPointer turns null at that moment, which
        // keeps the later checks valid and lets the test see that the window has gone.
        QPointer<statistics::TfrmTask> w = statistics::TfrmTask::instance();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("备忘录"));
        // Keyboard focus exists only in an active window, so the focus checks below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QComboBox *topic = w->topicBox();
        topic->setFocus();
        // The focus may rest on a child of the combo box, such as its line edit, so a focused
        // descendant counts as well; the same holds for the date control.
        QVERIFY(QApplication::focusWidget() == topic || topic->isAncestorOf(QApplication::focusWidget()));
        // The key goes to the widget that holds the focus, as a real keystroke would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget *date = w->form()->control(QStringLiteral("wdate"));
        QVERIFY(QApplication::focusWidget() == date || date->isAncestorOf(QApplication::focusWidget()));
        // The handler is armed first because the action below opens a modal box and waits for it.
        kvtest::whenModal<QInputDialog>([](QInputDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("添加主题"));
            typeText(d->findChild<QLineEdit *>(), QStringLiteral("看样品"));
            QTest::keyClick(d->findChild<QLineEdit *>(), Qt::Key_Return);
        });
        w->addTopicAction->trigger();
        QVERIFY(topic->findText(QStringLiteral("看样品")) >= 0);
        auto *remark = w->form()->controlAs<QPlainTextEdit>(QStringLiteral("remark"));
        QVERIFY(remark);
        typeText(remark, QStringLiteral("带样品"));
        grab(w, QStringLiteral("TfrmTask"));
        // Escape saves the memo and then closes the window; it does not discard the edits. With
        // updates refused that save fails, so the window and the typed text must both survive the
        // key.
        QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("task"), QStringLiteral("update"), true));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(w && w->isVisible());
        QCOMPARE(remark->toPlainText(), QStringLiteral("带样品"));
        // With updates permitted again, the same key saves the text that was kept and closes the
        // window.
        QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("task"), QStringLiteral("update"), false));
        QTest::keyClick(w, Qt::Key_Escape);
        // The deletion may happen only when the event loop runs again, so the check is retried for
        // a while.
        QTRY_VERIFY(!w);
        QCOMPARE(f->db.scalar(QStringLiteral("select remark from task where topic='M1'")).toString(), QStringLiteral("带样品"));
    }

    // The follow-up note of a quotation: written when changed, nothing written when not, a
    // failed write keeps the dialog, a quotation outside the scope is refused.
    void traceNote_data() { kvtest::addDbKinds(); }
    void traceNote()
    {
        FOLLOWUP_FIXTURE(f);
        OPEN_PAGE(page, "报价单", "本人");
        QVERIFY(page.dataset()->locate(QStringLiteral("pricelist_id"), QStringLiteral("BJ1'")));
        const auto note = [&] { return f->db.scalar(QStringLiteral("select trace from price where pricelist_id=:p"), {{QStringLiteral("p"), QStringLiteral("BJ1'")}}).toString(); };

        // Unchanged: closing writes nothing (a write would be refused here).
        QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("price"), QStringLiteral("update"), true));
        // Without this flag the test would also pass if the command never opened the dialog, since
        // the handler's checks would simply not run.
        bool shown = false;
        kvtest::whenModal<statistics::TfrmTrace>([&](statistics::TfrmTrace *d) {
            shown = true;
            QCOMPARE(d->noteEdit->text(), QStringLiteral("等回复"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(!d->isVisible());
        });
        menuItem(page, QStringLiteral("跟进中说明"))->trigger();
        QVERIFY(shown);
        // A refused write produces a message, as the next part shows, so an empty list proves that
        // no write was attempted.
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('|'))));

        // Changed while writes fail: the message, the dialog stays with the text; then written.
        kvtest::whenModal<statistics::TfrmTrace>([&](statistics::TfrmTrace *d) {
            // Nothing is selected, so the text is added behind the seeded note: 等回复 becomes
            // 等回复，催'款.
            typeText(d->noteEdit, QStringLiteral("，催'款"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(d->isVisible());
            // The list was empty before this click, so the one message is the report of the failed
            // write.
            QCOMPARE(messages_.size(), 1);
            grab(d, QStringLiteral("TfrmTrace"));
            // Writes are permitted again while the dialog is still open, so the second click has
            // to save the very text that the first could not.
            QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("price"), QStringLiteral("update"), false));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(!d->isVisible());
        });
        menuItem(page, QStringLiteral("跟进中说明"))->trigger();
        QCOMPARE(note(), QStringLiteral("等回复，催'款"));

        // 李四's quotation under the own-records scope: refused before any dialog.
        messages_.clear();
        QVERIFY(page.dataset()->locate(QStringLiteral("pricelist_id"), QStringLiteral("BJ2")));
        // No handler is armed for this trigger: the refusal has to come before a dialog exists.
        menuItem(page, QStringLiteral("跟进中说明"))->trigger();
        QCOMPARE(messages_, QStringList{noEditRightText()});
    }

    // The follow-up record of an export contract is made only when something was typed; a
    // contract outside the modify scope shows it read-only and writes nothing.
    void followUpRecord_data() { kvtest::addDbKinds(); }
    void followUpRecord()
    {
        FOLLOWUP_FIXTURE(f);
        OPEN_PAGE(page, "业务跟单", "本人");
        // Counts the stored records of a contract, so that opening the window without making a
        // record can be told apart from making one.
        const auto records = [&](const char *contract) {
            return f->db.scalar(QStringLiteral("select count(*) from ywtrace where cntr_id=:c"), {{QStringLiteral("c"), QString::fromUtf8(contract)}}).toInt();
        };
        auto button = [](QWidget *w) { return w->findChild<QPushButton *>(QStringLiteral("Button1")); };
        QVERIFY(page.dataset()->locate(QStringLiteral("出口合同"), QStringLiteral("CK1'")));
        // The captions are collected in the handler and compared after the dialog has closed. A
        // failed comparison inside it would return before the click that closes the dialog.
        QStringList tabs;
        kvtest::whenModal<statistics::TfrmYwtrace>([&](statistics::TfrmYwtrace *d) {
            for (int i = 0; i < d->pages()->count(); ++i)
                tabs << d->pages()->tabText(i);
            QTest::mouseClick(button(d), Qt::LeftButton);
        });
        page.editRecord();
        QCOMPARE(tabs, (QStringList{QStringLiteral("业务跟单"), QStringLiteral("核销"), QStringLiteral("业务帐---采购"),
                                    QStringLiteral("业务帐---出口"), QStringLiteral("售后客服"), QStringLiteral("财务结算")}));
        // Closing by the button with nothing typed must leave no empty record behind.
        QCOMPARE(records("CK1'"), 0);

        kvtest::whenModal<statistics::TfrmYwtrace>([&](statistics::TfrmYwtrace *d) {
            auto *remark = d->form()->controlAs<QLineEdit>(QStringLiteral("remark"));
            QVERIFY(remark);
            typeText(remark, QStringLiteral("已下'单"));
            grab(d, QStringLiteral("TfrmYwtrace"));
            QTest::mouseClick(button(d), Qt::LeftButton);
        });
        page.editRecord();
        // Exactly one record: the first text typed creates it.
        QCOMPARE(records("CK1'"), 1);
        QCOMPARE(f->db.scalar(QStringLiteral("select remark from ywtrace where cntr_id=:c"), {{QStringLiteral("c"), QStringLiteral("CK1'")}}).toString(), QStringLiteral("已下'单"));
        // Saving must leave the page on the contract that was edited.
        QCOMPARE(page.dataset()->str(QStringLiteral("出口合同")), QStringLiteral("CK1'"));

        QVERIFY(page.dataset()->locate(QStringLiteral("出口合同"), QStringLiteral("CK2"))); // 李四's
        // The window still opens for a contract outside the modify scope, unlike the quotation
        // note, which is refused before its dialog appears.
        kvtest::whenModal<statistics::TfrmYwtrace>([&](statistics::TfrmYwtrace *d) {
            QVERIFY(d->form()->isReadOnly());
            QTest::mouseClick(button(d), Qt::LeftButton);
        });
        page.editRecord();
        QCOMPARE(records("CK2"), 0);
    }

    // Claims: refused for another person's invoice under the own-records scope; a .docx is
    // stored as "doc"; a failed write keeps the window with the edits; "删除" deletes.
    void claims_data() { kvtest::addDbKinds(); }
    void claims()
    {
        FOLLOWUP_FIXTURE(f);
        OPEN_PAGE(page, "索赔汇总", "本人");
        QVERIFY(page.dataset()->locate(QStringLiteral("pricelist_id"), QStringLiteral("FP2")));
        page.editRecord();
        QCOMPARE(messages_, QStringList{noEditRightText()});
        messages_.clear();

        QTemporaryDir dir;
        // The upper-case extension shows that the file type is recognised in any letter case;
        // .DOCX has to end up as "doc" like .docx.
        const QString file = dir.filePath(QStringLiteral("验货报告.DOCX"));
        {
            // The inner block closes the file, which flushes its bytes to disk before the claim
            // window reads them.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("PK word");
        }
        // Stands in for the file dialog. It is shared by the whole class, so it is cleared again
        // once the window has closed.
        contracts::TfrmClaim::setFileChooser([file](QWidget *) { return file; });
        QVERIFY(page.dataset()->locate(QStringLiteral("pricelist_id"), QStringLiteral("FP1'")));
        const QVariant id = page.dataset()->value(QStringLiteral("id"));
        const auto stored = [&](const char *column) {
            return f->db.scalar(QStringLiteral("select %1 from priceatch where id=:id").arg(QString::fromLatin1(column)), {{QStringLiteral("id"), id}});
        };
        kvtest::whenModal<contracts::TfrmClaim>([&](contracts::TfrmClaim *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("索赔记录"));
            // Choosing a file stores it at once. Type and content are checked before the OK button
            // is pressed, and updates are refused only afterwards so that this write can succeed.
            QTest::mouseClick(d->form()->button(QStringLiteral("filename")), Qt::LeftButton);
            QCOMPARE(stored("filetype").toString(), QStringLiteral("doc"));
            QCOMPARE(stored("context").toByteArray(), QByteArray("PK word"));
            QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("priceatch"), QStringLiteral("update"), true));
            auto *result = d->form()->controlAs<QLineEdit>(QStringLiteral("checkresult"));
            QVERIFY(result);
            // The selection makes the typed text replace the seeded one; without it the field
            // would hold both, 短装 and 短装5箱.
            result->selectAll();
            typeText(result, QStringLiteral("短装5箱"));
            grab(d, QStringLiteral("TfrmClaim"));
            // The refused write must keep the window open with 短装5箱 in the field; the second
            // click, with writes permitted again, saves it.
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(d->isVisible());
            QCOMPARE(result->text(), QStringLiteral("短装5箱"));
            QVERIFY(kvtest::refuseWrites(f->db, QStringLiteral("priceatch"), QStringLiteral("update"), false));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(!d->isVisible());
        });
        page.editRecord();
        contracts::TfrmClaim::setFileChooser({});
        QCOMPARE(stored("checkresult").toString(), QStringLiteral("短装5箱"));

        // New: the claim is made in the window and written when it closes.
        const auto claimsOf = [&](const char *invoice) {
            // Only the invoice number is typed for the new claim, so counting by category as well
            // proves that the window sets 索赔 by itself.
            return f->db.scalar(QStringLiteral("select count(*) from priceatch where category='索赔' and pricelist_id=:p"), {{QStringLiteral("p"), QString::fromUtf8(invoice)}}).toInt();
        };
        kvtest::whenModal<contracts::TfrmClaim>([&](contracts::TfrmClaim *d) {
            QTest::keyClicks(d->form()->controlAs<QLineEdit>(QStringLiteral("pricelist_id")), QStringLiteral("FP4"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        page.newRecord();
        QCOMPARE(claimsOf("FP4"), 1);

        // Should the window ask before deleting, the question hook answers yes, as set by init().
        kvtest::whenModal<contracts::TfrmClaim>([&](contracts::TfrmClaim *d) { QTest::mouseClick(d->deleteButton, Qt::LeftButton); });
        // Making the new claim may have moved the page, so the first claim is located again by its
        // id.
        QVERIFY(page.dataset()->locate(QStringLiteral("id"), id));
        page.editRecord();
        QCOMPARE(f->db.scalar(QStringLiteral("select count(*) from priceatch where id=:id"), {{QStringLiteral("id"), id}}).toInt(), 0);
    }

    // A delivery batch's inspection with a method added to its pick list (an empty entry and
    // one present in another letter case refused), and the inspection state of a shipped line.
    void inspections_data() { kvtest::addDbKinds(); }
    void inspections()
    {
        FOLLOWUP_FIXTURE(f);
        OPEN_PAGE(deliveries, "交货管理", "本部门");
        QVERIFY(deliveries.dataset()->locate(QStringLiteral("公司货号"), QStringLiteral("CF1")));
        const QVariant batch = deliveries.dataset()->value(QStringLiteral("id"));
        // Three modal windows are nested here: the inspection, its pick list and the box for a new
        // entry. Each handler is armed inside the one around it, just before the click that opens
        // the next window.
        kvtest::whenModal<contracts::TfrmInspect>([&](contracts::TfrmInspect *d) {
            kvtest::whenModal<contracts::TfrmInspectway>([&](contracts::TfrmInspectway *w) {
                // "AQL" is taken. "aql " equals it once blanks and letter case are ignored, and
                // the last entry is empty, so two of the three are refused: one entry in the list
                // and two messages.
                for (const char *entry : {"AQL", "aql ", ""}) {
                    kvtest::whenModal<QInputDialog>([entry](QInputDialog *q) {
                        QTest::keyClicks(q->findChild<QLineEdit *>(), QString::fromUtf8(entry)); // ASCII entries
                        QTest::keyClick(q->findChild<QLineEdit *>(), Qt::Key_Return);
                    });
                    QTest::mouseClick(w->addButton, Qt::LeftButton);
                }
                QCOMPARE(w->entries->count(), 1);
                QCOMPARE(messages_.size(), 2);
                grab(w, QStringLiteral("TfrmInspectway"));
                QTest::keyClick(w, Qt::Key_Escape);
            });
            QTest::mouseClick(d->form()->button(QStringLiteral("inspectway")), Qt::LeftButton);
            auto *way = d->form()->controlAs<QComboBox>(QStringLiteral("inspectway"));
            QVERIFY(way);
            way->setFocus();
            // The position of AQL in the list is not assumed. The limit of three steps ends the
            // loop if it never appears, and the comparison below then fails.
            for (int i = 0; i < 3 && way->currentText() != QStringLiteral("AQL"); ++i)
                QTest::keyClick(way, Qt::Key_Down);
            QCOMPARE(way->currentText(), QStringLiteral("AQL"));
            grab(d, QStringLiteral("TfrmInspect"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        deliveries.editRecord();
        QCOMPARE(f->db.scalar(QStringLiteral("select count(*) from inspectway where item='AQL'")).toInt(), 1);
        // The batch stores the text of the method itself, not a reference to its row in the pick
        // list.
        QCOMPARE(f->db.scalar(QStringLiteral("select inspectway from cntrdelivery where id=:id"), {{QStringLiteral("id"), batch}}).toString(), QStringLiteral("AQL"));

        // The second page shares the fixture with the first, but shows the shipped line of FP1'
        // and not the delivery batch.
        OPEN_PAGE(shipped, "验货商品列表", "本人");
        QVERIFY(shipped.dataset()->locate(QStringLiteral("gsitem"), QStringLiteral("CF1")));
        kvtest::whenModal<contracts::TfrmYanhuoEdit>([&](contracts::TfrmYanhuoEdit *d) {
            auto *remark = d->form()->controlAs<QPlainTextEdit>(QStringLiteral("yhremark"));
            QVERIFY(remark);
            typeText(remark, QStringLiteral("外观良好"));
            grab(d, QStringLiteral("TfrmYanhuoEdit"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        menuItem(shipped, QStringLiteral("编辑验货"))->trigger();
        QCOMPARE(f->db.scalar(QStringLiteral("select yhremark from details where gsitem='CF1'")).toString(), QStringLiteral("外观良好"));
    }

    // The pick lists of the inspections: no empty entry, no entry present in any letter case.
    void pickEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("taken");
        QTest::newRow("new") << QStringLiteral("抽检") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << QStringLiteral("  ") << false;
        QTest::newRow("present") << QStringLiteral("全检") << false;
        // Blanks at the ends and letter case do not make an entry new: "aql 2.5 " is the present
        // "AQL 2.5".
        QTest::newRow("other case") << QStringLiteral("aql 2.5 ") << false;
    }
    void pickEntries()
    {
        QFETCH(QString, entry);
        QFETCH(bool, taken);
        // An empty result means the entry may be added, so the negation gives the taken column.
        QCOMPARE(!contracts::pickEntryRefusal({QStringLiteral("全检"), QStringLiteral("AQL 2.5")}, entry).has_value(), taken);
    }

private:
    // The texts from all three hooks in the order they came up, with questions and plain messages
    // in one list.
    QStringList messages_;
    // Answers every yes-or-no question until a test changes it; init() sets it back to yes before
    // each row.
    bool answerYes_ = true;
    SaveChoice saveChoice_ = SaveChoice::Cancel;
};

// The macro creates the application object that widgets need before the test object runs. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestFollowUpCommands)
#include "test_followupcommands.moc"
