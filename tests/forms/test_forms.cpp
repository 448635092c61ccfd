// The editor framework: change guard, pick targets, declared forms, the line grid and the
// editor base (save, discard, close and delete in one transaction).
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "data/database.h"
#include "forms/changeguard.h"
#include "forms/editorbase.h"
#include "forms/form.h"
#include "forms/numberedit.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "forms/screenfit.h"
#include "support/messageboxes.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QSettings>
#include <QTemporaryDir>
#include <QFile>

#include <memory>
#include <sys/stat.h>

using namespace kv;
using namespace kv::forms;

namespace {


// Rights to one item with found, enter and granted set, so that a refusal in the guard tests can
// come only from the two arguments. The view scope is set to everything and plays no part.
// readOnlyDecision() takes the result and turns granted off again for its last check, to show that
// this alone is enough to refuse.
ItemRights rightsWith(bool modify, const QString &scope)
{
    ItemRights r;
    r.item = QStringLiteral("客户");
    r.found = r.enter = r.granted = true;
    r.modify = modify;
    r.modifyScope = scope;
    r.viewScope = ScopeAll;
    return r;
}

using Boxes = kvtest::MessageBoxes;

// Runs one statement and logs both the message and the cause before returning false.
// QVERIFY(exec(...)) then stops the test at its own line while the log still names the statement
// that failed. Values in the map are bound by name, not written into the text.
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    if (!db.exec(sql, p, &err)) {
        qWarning("%s: %s %s", qPrintable(sql), qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return true;
}

// First column of the first row as an int, or -1 when the statement fails or gives no row. The -1
// matters because several checks expect 0 rows: a misspelt table would otherwise pass as an empty
// one. The error itself is not logged here, so an unexpected -1 means the statement should be
// tried by hand.
int count(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    auto q = db.exec(sql, p, &err);
    return q && q->next() ? q->value(0).toInt() : -1;
}

// A customer editor in miniature: the customer row and its activities.
class MiniEditor : public EditorBase {
public:
    // The customer is the master and the activities a part of it, so the two are saved together.
    // The editor does not own them: editorBase() goes on using both datasets after editors built
    // on them are gone, and they must outlive each editor. The command tests pass null for both,
    // as they need no record.
    MiniEditor(Dataset *customer, Dataset *activities) : EditorBase(QStringLiteral("客户"))
    {
        setMaster(customer, QStringLiteral("客户资料"));
        addPart(activities, QStringLiteral("联系活动"));
        setWindowTitle(QStringLiteral("客户信息编辑"));
    }
    // What approvalSwitch() answers. commandStates() sets it before the commands are added, so the
    // first state worked out for them already counts it.
    bool switchOn = false;
    // The last read-only state handed to applyReadOnly(). It starts false, so finding it true
    // proves that the base class called the hook.
    bool applied = false;

    // Rules by command id. A missing id means "this command has no rule", which is not the same as
    // an entry holding a default rule: runCommand() enters an empty one on purpose.
    QHash<int, CommandRule> rules;
    // The answer of mayApprove(), kept apart from the approval switch so that a data row can turn
    // on one without the other.
    bool flag = false;

protected:
    bool approvalSwitch() const override { return switchOn; }
    void applyReadOnly(bool ro) override { applied = ro; }
    // The contains() test keeps "no rule" apart from a default rule: value() alone returns a
    // default-made rule for an unknown id, and the base class could not tell the two cases apart.
    std::optional<CommandRule> commandRule(int id) const override
    {
        return rules.contains(id) ? std::optional<CommandRule>(rules.value(id)) : std::nullopt;
    }
    bool mayApprove() const override { return flag; }
};

// The commands of the miniature editor, by id.
enum Cmd { CmdChanges, CmdOutput, CmdNoRule, CmdAlways, CmdNotInstalled, CmdApprove, CmdWithdraw };

} // namespace

// Qt Test runs the private slots in the order they stand here, and calls a slot once for each row
// of its _data twin. Tests make their own datasets and windows, but some state is shared by the
// whole process: the session set in initTestCase(), the message and link hooks, the screen fit and
// the settings path. A test that sets a hook to a lambda over its locals has to clear it again.
class TestForms : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. GuardContext::current() is given only the rights and the
    // switch, so the department and user that a record is compared with come from here. The guard
    // rows are written against these two values: with another department, "dept in" would be
    // refused and "dept out" allowed.
    void initTestCase()
    {
        session().CurrentDepart = QStringLiteral("外贸一部");
        session().CurrentUserName = QStringLiteral("张三");
    }

    // ---- number edits ----------------------------------------------------------------------

    // What a user types into a number edit, key by key: keys that would make the text no
    // number are not taken; the rest stay as typed.
    void numberEdits_data()
    {
        QTest::addColumn<bool>("integer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal") << false << QStringLiteral("12.50") << QStringLiteral("12.50");
        QTest::newRow("negative") << false << QStringLiteral("-0.125") << QStringLiteral("-0.125");
        // The edit holds "1.2" when the second point arrives. That key is refused and the text
        // stays, then the 3 is taken: 1.23.
        QTest::newRow("second point dropped") << false << QStringLiteral("1.2.3") << QStringLiteral("1.23");
        QTest::newRow("letters dropped") << false << QStringLiteral("a1b2e3") << QStringLiteral("123");
        // The first 5 is already there when the minus comes, so the minus would stand inside the
        // number and is refused. The second 5 follows the first: 55.
        QTest::newRow("minus only in front") << false << QStringLiteral("5-5") << QStringLiteral("55");
        QTest::newRow("leading point") << false << QStringLiteral(".5") << QStringLiteral(".5");
        // Neither the blank nor the comma is taken as a thousands or decimal sign. Both are
        // dropped and the digits close up: 1, then 000, then 5 gives 10005, not 1000.5.
        QTest::newRow("blank and comma") << false << QStringLiteral("1 000,5") << QStringLiteral("10005");
        // Full-width digits (typed with a Chinese input method on) are no number to store.
        QTest::newRow("full-width digits") << false << QStringLiteral("１２3") << QStringLiteral("3");
        QTest::newRow("whole") << true << QStringLiteral("-42") << QStringLiteral("-42");
        // In an edit for whole numbers the point is dropped like a letter, so 4.2 becomes 42. It
        // is not rounded to 4.
        QTest::newRow("whole: no point") << true << QStringLiteral("4.2") << QStringLiteral("42");
    }
    // Each key is judged against the text left by the keys before it, which is why they are sent
    // one by one. The last check uses setText(), which a line edit takes without asking its
    // validator. That is how a text that could never be typed gets in and must then be reported as
    // not acceptable.
    void numberEdits()
    {
        QFETCH(bool, integer);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QWidget host;
        QLineEdit *edit = forms::newNumberEdit(&host, integer);
        for (const QChar c : typed) // a key each, with its text (keyClicks takes ASCII only)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(edit->text(), shown);
        QVERIFY(edit->hasAcceptableInput());
        // Set from code (a stored value shown), a text that is no number is not acceptable.
        edit->setText(QStringLiteral("12x"));
        QVERIFY(!edit->hasAcceptableInput());
    }

    // ---- mail links ------------------------------------------------------------------------

    // A mail link carries the stored text's addresses, each checked, and nothing else: a
    // query that the stored text adds (attach=, cc=, body=) never reaches the mail program.
    void mailLinks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("url"); // "": no address, nothing opens
        QTest::newRow("an address") << "a@b.cn" << "mailto:a@b.cn";
        QTest::newRow("mailto in front, blanks around") << "  mailto:a@b.cn  " << "mailto:a@b.cn";
        // The address ends at the question mark, and what follows is dropped, not carried over
        // into the link.
        QTest::newRow("asks for an attachment") << "a@b.c?attach=/etc/passwd" << "mailto:a@b.c";
        QTest::newRow("asks for copies") << "a@b.cn?cc=x@evil.cn&bcc=y@evil.cn" << "mailto:a@b.cn";
        QTest::newRow("brings a body") << "a@b.cn?body=hello%20there" << "mailto:a@b.cn";
        // Here the question mark is written as %3F. It is not decoded first, so the text is one
        // part holding a percent sign. That is not accepted as an address and nothing opens.
        QTest::newRow("a query in disguise") << "a@b.cn%3Fattach=/etc/passwd" << "";
        QTest::newRow("two, semicolon") << "a@b.cn; c@d.cn" << "mailto:a@b.cn,c@d.cn";
        // The full-width comma and a plain blank part addresses just as the semicolon does. The
        // link itself joins them with ASCII commas.
        QTest::newRow("three, Chinese comma and blank") << "a@b.cn，c@d.cn e@f.cn" << "mailto:a@b.cn,c@d.cn,e@f.cn";
        // Addresses are compared without regard to case, and the spelling met first is the one
        // kept.
        QTest::newRow("the same twice") << "a@b.cn;A@B.CN" << "mailto:a@b.cn";
        QTest::newRow("name and address") << "张三 <zhang@b.cn>" << "mailto:zhang@b.cn";
        // One part that is no address does not spoil the others: it is left out without a message.
        // The message comes only when no address is left, as in the rows with an empty url.
        QTest::newRow("a part that is no address") << "a@b.cn; 请电联" << "mailto:a@b.cn";
        QTest::newRow("query characters in the address") << "a&b@c.cn" << "";
        QTest::newRow("no domain") << "a@b" << "";
        QTest::newRow("a name only") << "张三" << "";
        QTest::newRow("another scheme") << "javascript:alert(1)" << "";
    }
    // Checks two steps on the same text. addressUrl() gives the bare link or nothing, and
    // openAddress() then adds the subject and opens it, or shows one message. For the rows without
    // an address the test ends after checking that message.
    void mailLinks()
    {
        QFETCH(QString, stored);
        QFETCH(QString, url);
        const auto link = addressUrl(stored, AddressKind::Mail);
        QCOMPARE(link ? link->toString() : QString(), url);
        QList<QUrl> opened;
        QStringList shown;
        // The hooks stand in for the mail program and the message box, so that nothing really
        // opens and no box waits for a click. Both lambdas hold references to the two lists above
        // them.
        setOpenUrlHook([&opened](const QUrl &u) { opened << u; });
        setMessageHooks([&shown](const QString &, const QString &text) { shown << text; }, {});
        openAddress(nullptr, stored, AddressKind::Mail, QStringLiteral("QUOTATION:Q-1"));
        // Cleared before the checks below, since a failing QVERIFY or QCOMPARE returns from the
        // slot at once. A hook left in place would refer to lists that no longer exist when a
        // later test opens a link.
        setOpenUrlHook({});
        setMessageHooks({}, {});
        if (url.isEmpty()) {
            QVERIFY(opened.isEmpty());
            QCOMPARE(shown.size(), 1); // says why it opens nothing
            return;
        }
        // The program's own subject is the only thing besides the addresses.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().scheme(), QStringLiteral("mailto"));
        // The opened link now carries a subject, so it cannot be compared with the expected one as
        // a whole. The path holds the addresses alone, and with the scheme put back in front it
        // must equal the bare link of the data row.
        QCOMPARE(QStringLiteral("mailto:") + opened.first().path(), url);
        // The whole query is compared, not searched for the subject. A cc, bcc, body or attachment
        // taken over from the stored text would make it longer and fail here.
        QCOMPARE(opened.first().query(QUrl::FullyDecoded), QStringLiteral("subject=QUOTATION:Q-1"));
    }

    // A record without an address says so in the editor's words and opens nothing; one with
    // an address opens the mail with the subject.
    void mailRecordAddresses()
    {
        // Both calls go through the same hooks and are checked together at the end. One message in
        // all means that the call with an address showed none, and one opened link means that the
        // call without an address opened nothing.
        QList<QUrl> opened;
        QStringList shown;
        setOpenUrlHook([&opened](const QUrl &u) { opened << u; });
        setMessageHooks([&shown](const QString &, const QString &text) { shown << text; }, {});
        mailRecordAddress(nullptr, QStringLiteral("报价单"), QString(), QStringLiteral("该客户没有电子邮件地址。"), QStringLiteral("Q-1"));
        mailRecordAddress(nullptr, QStringLiteral("报价单"), QStringLiteral("a@b.cn"), QStringLiteral("该客户没有电子邮件地址。"), QStringLiteral("Q-1"));
        setOpenUrlHook({});
        setMessageHooks({}, {});
        QCOMPARE(shown, QStringList{QStringLiteral("该客户没有电子邮件地址。")});
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toString(), QStringLiteral("mailto:a@b.cn?subject=Q-1"));
    }

    // ---- windows inside the screen ---------------------------------------------------------

    // A window moves into the available area and shrinks to it where it is larger; one that
    // fits stays where it is. The picker of the catalogue opened beside its search at x 830 on
    // a 1280-pixel screen is the second row.
    void fitInside_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect desk(0, 0, 1280, 770);
        QTest::newRow("fits") << QRect(100, 100, 400, 300) << desk << QRect(100, 100, 400, 300);
        // The right edge would be 830 + 980 = 1810 on a desk 1280 wide, so x becomes 1280 - 980 =
        // 300. The bottom edge, 40 + 640 = 680, lies within 770 and y stays. The size is kept
        // because the window fits once it is moved.
        QTest::newRow("off the right") << QRect(830, 40, 980, 640) << desk << QRect(300, 40, 980, 640);
        // Both axes are put right on their own: x rises from -50 to 0, and y falls from 600 to 770
        // - 300 = 470.
        QTest::newRow("off the bottom left") << QRect(-50, 600, 400, 300) << desk << QRect(0, 470, 400, 300);
        // Larger in both directions, so the size is cut to 1280 by 770. Only then does a position
        // exist that fits, the corner of the desk.
        QTest::newRow("larger than the screen") << QRect(200, 100, 1500, 900) << desk << QRect(0, 0, 1280, 770);
        // The available area starts at y 30, so the corner to keep to is that of the area and not
        // 0,0.
        QTest::newRow("under a top panel") << QRect(10, 0, 200, 100) << QRect(0, 30, 1280, 740) << QRect(10, 30, 200, 100);
        // An area that starts at x 1280, as on a screen to the right of another. The window begins
        // 80 pixels before it and is moved right to its edge; moving it to 0 would put it on the
        // other screen.
        QTest::newRow("second screen") << QRect(1200, 100, 300, 200) << QRect(1280, 0, 1920, 1050) << QRect(1280, 100, 300, 200);
    }
    void fitInside()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(forms::fitInside(window, available), expected);
    }

    // Every window shown once the fit is installed lands inside its screen's available area.
    void windowsOpenOnScreen()
    {
        // The window is made 200 pixels wider than the area and starts 50 pixels before its right
        // edge, so it must be both shrunk and moved. The check uses frameGeometry(), which counts
        // the title bar and borders: a window whose inside fits but whose frame sticks out would
        // fail. The fit is not taken out again, so windows of later tests are shown with it
        // installed.
        forms::installScreenFit();
        QWidget w;
        const QRect available = w.screen()->availableGeometry();
        w.setWindowTitle(QStringLiteral("远处的窗口"));
        w.resize(available.width() + 200, 200);
        w.move(available.right() - 50, available.top() + 10);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(available.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1 %2").arg(w.frameGeometry().x()).arg(w.frameGeometry().width())));
    }

    // ---- the change guard ----------------------------------------------------------------

    void guard_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("expected"); // "" = allowed

        const QString approvedMod = QStringLiteral("该报价已审批过，不能修改");
        const QString approvedDel = QStringLiteral("该报价已审批过，不能删除");
        const QString noRight = QStringLiteral("您没有修改数据的权限。");
        // This wording belongs to the scope of one's own records. A refusal by department, by an
        // unknown scope or by an empty one uses the general wording above it.
        const QString notOwn = QStringLiteral("您没有修改本单数据的权限。");
        // Both the department and the salesman of this record differ from those of the session.
        // The scope 全部 allows the change without looking at either.
        QTest::newRow("all, own dept") << false << QStringLiteral("未审批") << true << QStringLiteral("全部") << QStringLiteral("外贸二部") << QStringLiteral("李四") << false << QString();
        QTest::newRow("approved, switch on") << true << QStringLiteral("已审批") << true << QStringLiteral("全部") << QStringLiteral("外贸一部") << QStringLiteral("张三") << false << approvedMod;
        QTest::newRow("approved, switch on, delete") << true << QStringLiteral("已审批") << true << QStringLiteral("全部") << QStringLiteral("外贸一部") << QStringLiteral("张三") << true << approvedDel;
        // The same approved record as above. With the switch off, approval does not stop a change,
        // and the rights alone decide.
        QTest::newRow("approved, switch off") << false << QStringLiteral("已审批") << true << QStringLiteral("全部") << QStringLiteral("外贸一部") << QStringLiteral("张三") << false << QString();
        // Two reasons to refuse hold at once here. Approval is looked at first, so its wording is
        // the one shown.
        QTest::newRow("approval before right") << true << QStringLiteral("已审批") << false << QStringLiteral("全部") << QStringLiteral("外贸一部") << QStringLiteral("张三") << false << approvedMod;
        QTest::newRow("no modify right") << false << QStringLiteral("未审批") << false << QStringLiteral("全部") << QStringLiteral("外贸一部") << QStringLiteral("张三") << false << noRight;
        QTest::newRow("dept in") << false << QString() << true << QStringLiteral("本部门") << QStringLiteral("外贸一部") << QStringLiteral("李四") << false << QString();
        // The salesman is the session's own user, yet the department scope refuses. The two scopes
        // are not added together.
        QTest::newRow("dept out") << false << QString() << true << QStringLiteral("本部门") << QStringLiteral("外贸二部") << QStringLiteral("张三") << false << noRight;
        // Blanks around both the scope and the stored department are ignored. Fixed-length text
        // columns come back padded, and without trimming such a record would be refused.
        QTest::newRow("dept padded") << false << QString() << true << QStringLiteral(" 本部门 ") << QStringLiteral("外贸一部  ") << QStringLiteral("李四") << false << QString();
        // The reverse of "dept out": another department, but the user's own record, and this scope
        // looks at the salesman alone.
        QTest::newRow("own in") << false << QString() << true << QStringLiteral("本人") << QStringLiteral("外贸二部") << QStringLiteral("张三") << false << QString();
        QTest::newRow("own out") << false << QString() << true << QStringLiteral("本人") << QStringLiteral("外贸一部") << QStringLiteral("李四") << false << notOwn;
        // A scope the guard does not know refuses, and so does the empty one in the next row. A
        // mistyped right therefore gives too little and not too much.
        QTest::newRow("unknown scope") << false << QString() << true << QStringLiteral("部门") << QStringLiteral("外贸一部") << QStringLiteral("张三") << false << noRight;
        QTest::newRow("empty scope") << false << QString() << true << QString() << QStringLiteral("外贸一部") << QStringLiteral("张三") << false << noRight;
    }

    void guard()
    {
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, remove);
        QFETCH(QString, expected);
        // Only the two approval wordings come from the caller. The wordings about rights are the
        // guard's own, so they are not set here although the data rows expect them.
        GuardTexts texts;
        texts.approvedModify = QStringLiteral("该报价已审批过，不能修改");
        texts.approvedDelete = QStringLiteral("该报价已审批过，不能删除");
        const GuardContext ctx = GuardContext::current(rightsWith(modify, scope), switchOn);
        // The record is given as state, department, salesman in that order. All three are plain
        // strings, so exchanging two of them would still compile and only the scope rows would
        // notice.
        const auto r = changeRefusal(ctx, {zt, depart, salesman}, remove ? GuardAction::Delete : GuardAction::Modify, texts);
        QCOMPARE(r.value_or(QString()), expected);
    }

    // recordReadOnly() answers yes or no where changeRefusal() gives a text, and the two differ on
    // approval: a change to an approved record is allowed with the switch off, yet the record
    // still shows as read-only. The other checks take one right away at a time, so each shows that
    // its own lack is enough.
    void readOnlyDecision()
    {
        const GuardContext full = GuardContext::current(rightsWith(true, QStringLiteral("全部")), false);
        QVERIFY(!recordReadOnly(full, {QStringLiteral("未审批"), {}, {}}));
        // An approved record reads only by its state, whether the switch is on or not.
        QVERIFY(recordReadOnly(full, {QStringLiteral("已审批"), {}, {}}));
        QVERIFY(recordReadOnly(GuardContext::current(rightsWith(false, QStringLiteral("全部"))), {}));
        QVERIFY(recordReadOnly(GuardContext::current(rightsWith(true, QStringLiteral("本人"))), {{}, {}, QStringLiteral("李四")}));
        ItemRights notGranted = rightsWith(true, QStringLiteral("全部"));
        // Modify right and full scope are still in place, so the answer can only come from this
        // flag.
        notGranted.granted = false;
        QVERIFY(recordReadOnly(GuardContext::current(notGranted), {}));
    }

    // ---- pick targets ----------------------------------------------------------------------

    void joinPicked_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("replace") << QStringLiteral("old") << QStringLiteral("new") << int(JoinMode::Replace) << QStringLiteral("new");
        QTest::newRow("comma into empty") << QString() << QStringLiteral("玩具") << int(JoinMode::AppendComma) << QStringLiteral("玩具");
        // A field holding only blanks counts as empty: the picked text replaces them and gets no
        // comma in front.
        QTest::newRow("comma into blanks") << QStringLiteral("  ") << QStringLiteral("玩具") << int(JoinMode::AppendComma) << QStringLiteral("玩具");
        QTest::newRow("comma") << QStringLiteral("礼品") << QStringLiteral("玩具") << int(JoinMode::AppendComma) << QStringLiteral("礼品,玩具");
        // The comma and blank at the end are dropped before the new comma goes in. Otherwise the
        // result would be 礼品, ,玩具.
        QTest::newRow("comma after comma") << QStringLiteral("礼品, ") << QStringLiteral("玩具") << int(JoinMode::AppendComma) << QStringLiteral("礼品,玩具");
        QTest::newRow("line") << QStringLiteral("T/T") << QStringLiteral("L/C") << int(JoinMode::AppendLine) << QStringLiteral("T/T\nL/C");
        // The line break already there serves as the separator, so no empty line comes between the
        // two.
        QTest::newRow("line after break") << QStringLiteral("T/T\n") << QStringLiteral("L/C") << int(JoinMode::AppendLine) << QStringLiteral("T/T\nL/C");
        // Picking nothing leaves the field as it was, with no comma added at its end.
        QTest::newRow("empty pick") << QStringLiteral("礼品") << QString() << int(JoinMode::AppendComma) << QStringLiteral("礼品");
    }

    void joinPicked()
    {
        QFETCH(QString, existing);
        QFETCH(QString, picked);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QCOMPARE(forms::joinPicked(existing, picked, JoinMode(mode)), expected);
    }

    // Takes one pick target through its life: no target at all, refused by its guard, delivered,
    // and its data gone. The same is then shown for a plain text box. deliverPick() returns
    // whether the text arrived, so a picker left open after its opener has closed learns this from
    // the answer.
    void pickTargets()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, QStringLiteral("create table t (k text primary key, scope text, n text)")));
        QVERIFY(exec(db, QStringLiteral("insert into t values ('A', '礼品', null)")));
        Dataset ds(db, QStringLiteral("t"));
        ds.setSql(QStringLiteral("select * from t"));
        ds.setUpdateTable(QStringLiteral("t"), {QStringLiteral("k")});
        ds.setBatch(true);
        QVERIFY(ds.open());
        int ruleRuns = 0;
        // A field rule that writes the length of scope into n and counts its runs. It tells a
        // delivery through the dataset's rules from a value slipped in past them.
        ds.onChange(QStringLiteral("scope"), [&ruleRuns](Dataset &d) { ++ruleRuns; d.setValue(QStringLiteral("n"), d.str(QStringLiteral("scope")).size()); });

        QString msg;
        QVERIFY(!deliverPick(nullptr, {{QStringLiteral("mc"), QStringLiteral("玩具")}}, &msg)); // no target: nothing, no crash

        auto target = std::make_shared<FieldPickTarget>(&ds, QStringLiteral("scope"), QStringLiteral("mc"), JoinMode::AppendComma);
        bool refuse = true;
        // The guard is asked at each delivery and not once when it is set: refuse is caught by
        // reference, and changing it below is enough to let the next pick through.
        target->setGuard([&refuse]() -> std::optional<QString> {
            return refuse ? std::optional<QString>(QStringLiteral("您没有修改数据的权限。")) : std::nullopt;
        });
        QVERIFY(!deliverPick(target, {{QStringLiteral("mc"), QStringLiteral("玩具")}}, &msg));
        QCOMPARE(msg, QStringLiteral("您没有修改数据的权限。"));
        QCOMPARE(ds.str(QStringLiteral("scope")), QStringLiteral("礼品"));

        refuse = false;
        QVERIFY(deliverPick(target, {{QStringLiteral("mc"), QStringLiteral("玩具")}}, &msg));
        QCOMPARE(ds.str(QStringLiteral("scope")), QStringLiteral("礼品,玩具"));
        // One run in all, so the refused delivery before it did not reach the rule either. The
        // length in n is that of 礼品,玩具: 2 + 1 + 2 = 5.
        QCOMPARE(ruleRuns, 1);                       // through the field rules
        QCOMPARE(ds.value(QStringLiteral("n")).toInt(), 5);

        ds.close();                                   // the opener's data is gone
        QVERIFY(!deliverPick(target, {{QStringLiteral("mc"), QStringLiteral("x")}}, &msg));

        QLineEdit search;
        search.setText(QStringLiteral("a"));
        auto textTarget = std::make_shared<TextPickTarget>(&search, QStringLiteral("mc"), JoinMode::AppendComma);
        QVERIFY(deliverPick(textTarget, {{QStringLiteral("mc"), QStringLiteral("O'Brien")}}));
        // The apostrophe arrives as it was picked. The target puts text into a box and does not
        // prepare it for SQL.
        QCOMPARE(search.text(), QStringLiteral("a,O'Brien"));
        // Deleted by hand below while the target still exists. The delivery must then return false
        // and not touch the box, so the target has to notice when its widget goes.
        auto *gone = new QLineEdit;
        auto goneTarget = std::make_shared<TextPickTarget>(gone, QStringLiteral("mc"));
        delete gone;                                  // the search form closed
        QVERIFY(!deliverPick(goneTarget, {{QStringLiteral("mc"), QStringLiteral("x")}}));
    }

    // ---- declared forms --------------------------------------------------------------------

    void form()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, QStringLiteral("create table c (id text primary key, kind text, wdate text, amount real, country text)")));
        QVERIFY(exec(db, QStringLiteral("create table s (code text primary key, name text)")));
        QVERIFY(exec(db, QStringLiteral("insert into s values ('CHN', '中国'), ('USA', '美国')")));
        // The row is chosen to be awkward: a kind that is not in the fixed list, and a country in
        // small letters where the list has USA. Both must show without the stored value being
        // changed first.
        QVERIFY(exec(db, QStringLiteral("insert into c values ('C1', '旧分类', '2024-03-05', 12.5, 'usa')")));
        Dataset ds(db, QStringLiteral("c"));
        ds.setSql(QStringLiteral("select * from c"));
        ds.setUpdateTable(QStringLiteral("c"), {QStringLiteral("id")});
        ds.setBatch(true);
        // The table keeps the date as text, so the type has to be declared before opening for the
        // form to treat it as a date.
        ds.setFieldType(QStringLiteral("wdate"), FieldType::Date);
        ds.setFieldType(QStringLiteral("amount"), FieldType::Double);
        QVERIFY(ds.open());
        Dataset states(db, QStringLiteral("s"));
        states.setSql(QStringLiteral("select * from s order by code"));
        QVERIFY(states.open());

        bool doubleClicked = false;
        QWidget host;
        Form form(&ds);
        QWidget *w = form.build({
            {.caption = QStringLiteral("编    号"), .field = QStringLiteral("id"), .readOnly = Always, .objectName = QStringLiteral("DBEdit1")},
            {.caption = QStringLiteral("性    质"), .field = QStringLiteral("kind"), .control = Control::Combo, .items = {QStringLiteral("国外客户"), QStringLiteral("国内客户")}},
            {.caption = QStringLiteral("建立日期"), .field = QStringLiteral("wdate"), .control = Control::Date},
            {.caption = QStringLiteral("金额"), .field = QStringLiteral("amount"), .control = Control::Number, .readOnly = Never},
            {.caption = QStringLiteral("国    家"), .field = QStringLiteral("country"), .control = Control::Lookup, .list = &states,
             .listKey = QStringLiteral("code"), .listShow = QStringLiteral("name"), .button = QStringLiteral("..."),
             .onDoubleClick = [&doubleClicked] { doubleClicked = true; }},
        }, 2, &host);
        QVERIFY(w);
        if (qEnvironmentVariableIsSet("KV_SHOTS")) { w->resize(600, 200); w->show(); QTest::qWait(50); w->grab().save(QStringLiteral("/tmp/form.png")); }

        // Captions: buddy labels and accessible names without the aligning blanks.
        auto *number = form.controlAs<QLineEdit>(QStringLiteral("id"));
        QCOMPARE(number->objectName(), QStringLiteral("DBEdit1"));
        QCOMPARE(number->accessibleName(), QStringLiteral("编号"));
        QCOMPARE(form.label(QStringLiteral("id"))->buddy(), number);
        // Made of the field's caption without its aligning blanks, a blank, and the button's text.
        // A screen reader then says which field the three dots belong to.
        QCOMPARE(form.button(QStringLiteral("country"))->accessibleName(), QStringLiteral("国家 ..."));
        QVERIFY(number->isReadOnly());

        // A stored value outside a fixed list still shows.
        QCOMPARE(form.controlAs<QComboBox>(QStringLiteral("kind"))->currentText(), QStringLiteral("旧分类"));
        // Lookup: the key is matched without regard to case and the name shows beside it.
        auto *country = form.controlAs<QComboBox>(QStringLiteral("country"));
        QCOMPARE(country->currentData().toString(), QStringLiteral("USA"));
        QVERIFY(country->currentText().contains(QStringLiteral("美国")));
        country->setCurrentIndex(country->findData(QStringLiteral("CHN")));
        // Choosing in the box writes the key, not the name shown, and does so at once: no post or
        // loss of focus comes between.
        QCOMPARE(ds.str(QStringLiteral("country")), QStringLiteral("CHN"));
        // Its size is that of a box sized by eight characters with room for an icon, whatever
        // its items (a long one too); its popup, made when it first shows, offers the list.
        QComboBox bySize(&host);
        // A reference box of the declared size policy. Both boxes get the long item, then this one
        // gets the lookup's other items as well, so that equal size hints mean the lookup's size
        // rests on the policy and not on a measured text.
        bySize.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        bySize.setMinimumContentsLength(8);
        const QString wide = QStringLiteral("A VERY LONG NAME OF A COUNTRY THAT NO BOX SHOULD MEASURE");
        for (QComboBox *box : {static_cast<QComboBox *>(&bySize), country})
            box->addItem(wide);
        // Stops one short of the end, because the last item is the long one that the loop before
        // has already added to both boxes.
        for (int i = 0; i < country->count() - 1; ++i)
            bySize.addItem(country->itemText(i), country->itemData(i));
        QCOMPARE(country->sizeHint(), bySize.sizeHint());
        QCOMPARE(country->minimumSizeHint(), bySize.minimumSizeHint());
        // The long item leaves again so that the popup check below sees just the two rows of the
        // table.
        country->removeItem(country->count() - 1);
        host.show();
        country->showPopup();
        QVERIFY(country->view()->isVisible());
        QStringList offered;
        // The key is kept under Qt::UserRole, where currentData() and findData() look by default,
        // so the popup can be checked by key whatever text it shows.
        for (int i = 0; i < country->view()->model()->rowCount(); ++i)
            offered << country->view()->model()->index(i, 0).data(Qt::UserRole).toString();
        QCOMPARE(offered, (QStringList{QStringLiteral("CHN"), QStringLiteral("USA")}));
        country->hidePopup();
        host.hide();

        // Dates: yyyy-MM-dd shown and typed; an impossible date is not taken.
        auto *date = form.controlAs<QLineEdit>(QStringLiteral("wdate"));
        QCOMPARE(date->text(), QStringLiteral("2024-03-05"));
        // setText() does not send editingFinished(), so the signal is sent by hand after each new
        // text. With month 13 the dataset keeps 2024-03-05, which shows that the edit checks its
        // text itself before it writes: the signal alone does not mean that the text is good.
        date->setText(QStringLiteral("2024-13-01"));
        QVERIFY(!date->hasAcceptableInput());
        emit date->editingFinished();
        QCOMPARE(ds.date(QStringLiteral("wdate")), QDate(2024, 3, 5));
        date->setText(QStringLiteral("2025-01-31"));
        QVERIFY(date->hasAcceptableInput());
        emit date->editingFinished();
        QCOMPARE(ds.date(QStringLiteral("wdate")), QDate(2025, 1, 31));
        // An emptied date is stored as null. It is told apart from an impossible one, which leaves
        // the old date standing.
        date->setText(QString());
        emit date->editingFinished();
        QVERIFY(ds.isNull(QStringLiteral("wdate")));

        // Numbers accept only numbers.
        auto *amount = form.controlAs<QLineEdit>(QStringLiteral("amount"));
        QTest::keyClicks(amount, QStringLiteral("abc"));
        QCOMPARE(amount->text(), QStringLiteral("12.5"));

        // Read-only switch: switched controls follow, Always and Never keep their state.
        form.setReadOnly(true);
        QVERIFY(!form.controlAs<QComboBox>(QStringLiteral("kind"))->isEnabled());
        QVERIFY(date->isReadOnly());
        QVERIFY(!amount->isReadOnly());
        QVERIFY(!form.button(QStringLiteral("country"))->isEnabled());
        form.setReadOnly(false);
        QVERIFY(!date->isReadOnly());
        QVERIFY(number->isReadOnly());

        // Tab order follows the declaration.
        const QList<QWidget *> chain = form.controls();
        QCOMPARE(chain.size(), 5);
        // The focus chain also runs through labels and inner widgets that Tab does not stop at.
        // This walks on until it meets one that Tab does reach, so the check compares stops and
        // not mere neighbours.
        auto nextTabStop = [](QWidget *w) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        QCOMPARE(nextTabStop(chain.at(0)), chain.at(1));
        QCOMPARE(nextTabStop(chain.at(3)), chain.at(4));

        QTest::mouseDClick(country, Qt::LeftButton);
        QVERIFY(doubleClicked);
    }

    // ---- the line grid -----------------------------------------------------------------------

    void lineGrid()
    {
        Db db = kvtest::sqliteDb();
        // The columns cover what the grid treats in its own way: sums, a memo, a shared title over
        // grs and net, a fixed list and a yes/no value. Columns are addressed below by their place
        // in the declaration: 0 item, 1 qty, 2 amount, 3 descr, 4 grs, 5 net, 6 punit, 7 ok.
        QVERIFY(exec(db, QStringLiteral("create table l (id integer primary key, item int, qty real, amount real, descr text, grs real, net real, punit text, ok int)")));
        QVERIFY(exec(db, QStringLiteral("insert into l (item, qty, amount, descr, grs, net) values (1, 10, 100.5, 'a', 1, 1), (2, 20, 200.25, 'b', 2, 2)")));
        Dataset ds(db, QStringLiteral("l"));
        ds.setSql(QStringLiteral("select * from l order by item"));
        ds.setUpdateTable(QStringLiteral("l"), {QStringLiteral("id")}, QStringLiteral("id"));
        // In batch mode the changes below stay pending in the dataset. The footers must count them
        // although the table still holds the two lines as inserted.
        ds.setBatch(true);
        ds.setFieldType(QStringLiteral("amount"), FieldType::Double);
        ds.setFieldType(QStringLiteral("qty"), FieldType::Double);
        ds.setFieldType(QStringLiteral("ok"), FieldType::Bool);
        QVERIFY(ds.open());

        int buttonRow = -1;
        LineGrid grid;
        grid.resize(800, 300);
        grid.setColumns(&ds, {
            {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .footer = Footer::Text, .footerText = QStringLiteral("合计：")},
            {.field = QStringLiteral("qty"), .caption = QStringLiteral("数量"), .footer = Footer::Sum},
            {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.00"),
             .readOnly = true, .color = Qt::red},
            {.field = QStringLiteral("descr"), .caption = QStringLiteral("英文品名描述"), .memo = true, .onButton = [&buttonRow](int r) { buttonRow = r; }},
            {.field = QStringLiteral("grs"), .caption = QStringLiteral("外箱|毛重(KGS)")},
            {.field = QStringLiteral("net"), .caption = QStringLiteral("外箱|净重(KGS)")},
            {.field = QStringLiteral("punit"), .caption = QStringLiteral("报价单位"), .pickList = {QStringLiteral("一"), QStringLiteral("百")}},
            {.field = QStringLiteral("ok"), .caption = QStringLiteral("确认")},
        });
        grid.setFrozenColumns(2);
        // A yes/no column shows its check box only.
        QVERIFY(grid.model()->data(grid.model()->index(0, 7), Qt::CheckStateRole).isValid());
        QVERIFY(grid.model()->data(grid.model()->index(0, 7), Qt::DisplayRole).toString().isEmpty());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        if (qEnvironmentVariableIsSet("KV_SHOTS")) grid.grab().save(QStringLiteral("/tmp/linegrid.png"));
        QCOMPARE(grid.footerText(QStringLiteral("item")), QStringLiteral("合计："));
        // 10 + 20 = 30, and for the amount 100.5 + 200.25 = 300.75. footerValue() gives the bare
        // number, while footerText() gives what is painted, in the column's format.
        QCOMPARE(grid.footerValue(QStringLiteral("qty")), 30.0);
        QCOMPARE(grid.footerText(QStringLiteral("amount")), QStringLiteral("300.75"));

        // Pending rows count: an edit, an appended line and a deleted one, before any save.
        ds.moveTo(0);
        // The first line goes from 10 to 15, so the sum is 15 + 20 = 35. The appended line adds 5
        // for 40 and brings the amount to 1,300.75. Row 1 is the stored line with 20, and removing
        // it leaves 15 + 5 = 20.
        ds.setValue(QStringLiteral("qty"), 15);
        ds.post();
        QCOMPARE(grid.footerValue(QStringLiteral("qty")), 35.0);
        ds.append();
        ds.setValue(QStringLiteral("item"), 3);
        ds.setValue(QStringLiteral("qty"), 5);
        ds.setValue(QStringLiteral("amount"), 1000);
        ds.post();
        QCOMPARE(grid.footerValue(QStringLiteral("qty")), 40.0);
        QCOMPARE(grid.footerText(QStringLiteral("amount")), QStringLiteral("1,300.75"));
        ds.moveTo(1);
        ds.remove();
        QCOMPARE(grid.footerValue(QStringLiteral("qty")), 20.0);

        // Two-level titles: the band is shared, the lower title is the column's own.
        QCOMPARE(grid.model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("毛重(KGS)"));
        QCOMPARE(grid.model()->headerData(5, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("外箱"));
        // The header has to be tall enough for two lines of text, the band above and the column's
        // own title below.
        QVERIFY(grid.view()->horizontalHeader()->height() >= 2 * grid.view()->fontMetrics().height());
        // A new caption is split at the bar just as a declared one is, so the column stays under
        // its band and only the lower title changes.
        grid.setColumnCaption(QStringLiteral("grs"), QStringLiteral("外箱|毛重(lbs)"));
        QCOMPARE(grid.model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("毛重(lbs)"));

        // Frozen columns: the overlay shows only the first two.
        QVERIFY(grid.frozenView()->isVisible());
        QVERIFY(!grid.frozenView()->isColumnHidden(1));
        QVERIFY(grid.frozenView()->isColumnHidden(2));

        // Read-only columns and a read-only grid.
        QModelIndex qtyIdx = grid.model()->index(0, 1);
        QVERIFY(grid.model()->flags(qtyIdx) & Qt::ItemIsEditable);
        QVERIFY(!(grid.model()->flags(grid.model()->index(0, 2)) & Qt::ItemIsEditable));
        QCOMPARE(grid.model()->data(grid.model()->index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        grid.setReadOnly(true);
        QVERIFY(!(grid.model()->flags(qtyIdx) & Qt::ItemIsEditable));
        grid.setReadOnly(false);

        // Keys: Enter moves to the next visible column, from the last to the next line; the
        // Down arrow on the last line appends nothing.
        grid.setColumnVisible(QStringLiteral("net"), false);
        QTableView *v = grid.view();
        v->setFocus();
        v->setCurrentIndex(grid.model()->index(0, 4));
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(v->currentIndex().column(), 6); // 5 is hidden
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(v->currentIndex().column(), 7);
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(v->currentIndex().row(), 1);
        QCOMPARE(v->currentIndex().column(), 0);
        // Two lines are left, one stored and one appended, so the last is row 1. Both the count
        // and the current line are checked after Down, since an appended line would show in the
        // first and a lost position in the second.
        const int rows = ds.recordCount();
        v->setCurrentIndex(grid.model()->index(rows - 1, 1));
        QTest::keyClick(v, Qt::Key_Down);
        QCOMPARE(ds.recordCount(), rows);
        QCOMPARE(v->currentIndex().row(), rows - 1);
        QCOMPARE(ds.recNo(), rows - 1);

        // The current cell of a button column answers F4; a memo column edits in a memo.
        v->setCurrentIndex(grid.model()->index(0, 3));
        QTest::keyClick(v, Qt::Key_F4);
        QCOMPARE(buttonRow, 0);
        v->edit(grid.model()->index(0, 3));
        QVERIFY(qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()));
        auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
        memo->setPlainText(QStringLiteral("line one\nline two"));
        // Writes the text of the memo that is still open into the dataset. Until then the text
        // lives in the editor alone, so code that saves has to call this first. The line break
        // must survive the way.
        grid.commitEdit();
        QCOMPARE(ds.str(QStringLiteral("descr")), QStringLiteral("line one\nline two"));
    }

    // Moves of the lines made in one turn of the event loop (code walking the lines, a line
    // window stepped through them): the current cell follows each at once; the views are told
    // of the first at once and of the rest once, when the loop turns (the selection on the
    // cell then, scrolled to it), not of every move between; a cell the user chooses meanwhile
    // stays chosen.
    void lineGridFollowsOncePerTurn()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, QStringLiteral("create table l (id integer primary key, item int)")));
        QVERIFY(exec(db, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 60)"
                                        " insert into l (item) select i from n")));
        Dataset ds(db, QStringLiteral("l"));
        ds.setSql(QStringLiteral("select * from l order by item"));
        QVERIFY(ds.open());
        QCOMPARE(ds.recordCount(), 60);
        LineGrid grid;
        grid.resize(300, 200);
        grid.setColumns(&ds, {{.field = QStringLiteral("item"), .caption = QStringLiteral("序号")}});
        grid.setFrozenColumns(1);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Lets the work left over from opening and showing finish first, so that the spy below
        // counts only what the moves in this test cause.
        QCoreApplication::processEvents();
        QTableView *v = grid.view();
        QCOMPARE(v->currentIndex().row(), 0);
        // Counts how often the views are told of a new current cell. The cell itself can be right
        // without the signal, and this test is about that difference.
        QSignalSpy moves(v->selectionModel(), &QItemSelectionModel::currentChanged);

        ds.moveTo(1);
        QCOMPARE(v->currentIndex().row(), 1);
        // 49 more moves in the same turn. The current cell goes along to row 50, yet the count
        // stays at the 1 from the move before. When the loop turns, one more signal covers them
        // together and makes it 2.
        for (int row = 2; row <= 50; ++row)
            ds.moveTo(row);
        QCOMPARE(v->currentIndex().row(), 50);
        QCOMPARE(moves.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(moves.count(), 2);
        QCOMPARE(v->currentIndex().row(), 50);
        // Exactly one selected cell. Rows passed on the way must not stay selected, and the
        // selection must not lag behind on the first row moved to.
        QCOMPARE(v->selectionModel()->selectedIndexes(), QModelIndexList{grid.model()->index(50, 0)});
        QVERIFY(v->viewport()->rect().contains(v->visualRect(v->currentIndex()).center()));
        // The frozen columns show the same lines.
        QCOMPARE(grid.frozenView()->verticalScrollBar()->value(), v->verticalScrollBar()->value());

        // A move back to the row shown costs no second move of the cell.
        ds.moveTo(20);
        ds.moveTo(21);
        ds.moveTo(20);
        QCOMPARE(v->currentIndex().row(), 20);
        QCoreApplication::processEvents();
        QCOMPARE(moves.count(), 3);
        QCOMPARE(v->currentIndex().row(), 20);

        // The user's choice after the moves of a turn is what the grid and the lines keep.
        ds.moveTo(30);
        ds.moveTo(31);
        // Stands for the user's click, made while the move to 31 still waits to be told. The
        // dataset follows to 25 at once, and the waiting work must not bring 31 back when the loop
        // turns.
        v->setCurrentIndex(grid.model()->index(25, 0));
        QCOMPARE(ds.recNo(), 25);
        QCoreApplication::processEvents();
        QCOMPARE(v->currentIndex().row(), 25);
        QCOMPARE(ds.recNo(), 25);
        // As painted: the current line alone looks chosen, in the frozen columns too; no line
        // passed on the way keeps the look.
        for (QTableView *view : {v, grid.frozenView()}) {
            const QImage shot = view->viewport()->grab().toImage();
            const auto look = [&](int row) {
                const QRect cell = view->visualRect(grid.model()->index(row, 0));
                return shot.pixel(cell.left() + 2, cell.top() + 2);
            };
            QList<int> chosen;
            for (int row = view->rowAt(0); row >= 0 && row <= view->rowAt(view->viewport()->height() - 1); ++row)
                if (look(row) == look(25))
                    chosen << row;
            QCOMPARE(chosen, QList<int>{25});
        }
    }

    // The lines told again after a save (or a sort, a filter): the grid's current cell stays on
    // the current line, in its column, so that Down goes on to the next line, not the first.
    void lineGridKeepsCellWhenRowsToldAgain_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("typed, then saved") << 0;
        QTest::newRow("sorted") << 1;
        QTest::newRow("filtered") << 2;
    }
    // Three ways to make the dataset tell its rows anew: a save, a sort and a filter. Each starts
    // from the same clicked cell in column 1, because a grid that merely fell back to a default
    // cell would stand in column 0 and be found out.
    void lineGridKeepsCellWhenRowsToldAgain()
    {
        QFETCH(int, how);
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, QStringLiteral("create table l (id integer primary key, item int, remark text)")));
        QVERIFY(exec(db, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 12)"
                                        " insert into l (item, remark) select i, 'r' || i from n")));
        Dataset ds(db, QStringLiteral("l"));
        ds.setSql(QStringLiteral("select * from l order by item"));
        ds.setUpdateTable(QStringLiteral("l"), {QStringLiteral("id")});
        ds.setBatch(true);
        QVERIFY(ds.open());
        LineGrid grid;
        grid.resize(400, 300);
        grid.setColumns(&ds, {{.field = QStringLiteral("item"), .caption = QStringLiteral("序号")},
                              {.field = QStringLiteral("remark"), .caption = QStringLiteral("备注")}});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView *v = grid.view();
        v->setFocus();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(grid.model()->index(3, 1)).center());
        QCOMPARE(ds.recNo(), 3);
        if (how == 0) {
            // F2 opens the editor of the current cell, which then holds the focus. Ctrl+A selects
            // the old text so that the typed word replaces it and is not added to it.
            QTest::keyClick(v, Qt::Key_F2);
            QWidget *editor = QApplication::focusWidget();
            QVERIFY(editor && editor != v);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("changed"));
            grid.commitEdit(); // as a save does
            QVERIFY(ds.post());
            DbError err;
            QVERIFY2(ds.updateBatch(&err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
            // Row 3 counted from 0 is the line with item 4, and its new remark must have reached
            // the table and not just the dataset.
            QCOMPARE(count(db, QStringLiteral("select count(*) from l where item = 4 and remark = 'changed'")), 1);
        } else if (how == 1) {
            // The lines already stand in this order, so the sort moves nothing. What is tested is
            // that the rows are told again.
            ds.setSort(QStringLiteral("item"));
        } else {
            // The filter reads the row it is asked about and not the current one. Dropping item 1
            // can move the chosen line up, so the checks below ask the dataset for the line and do
            // not expect row 3.
            ds.setFilter([](const Dataset &d, int row) { return d.readValue(row, d.fieldIndex(QStringLiteral("item"))).toInt() != 1; });
        }
        QCoreApplication::processEvents();
        const int line = ds.recNo();
        QVERIFY(line >= 0);
        QCOMPARE(v->currentIndex().row(), line);
        QCOMPARE(v->currentIndex().column(), 1);
        QTest::keyClick(v, Qt::Key_Down);
        QCOMPARE(ds.recNo(), line + 1);
        QCOMPARE(v->currentIndex().row(), line + 1);
        QCOMPARE(v->currentIndex().column(), 1);
    }

    // A grid keeps its column order under its key: a column dragged in the header comes back
    // in the next grid of that key. A grid closed as it was opened leaves the settings file
    // as it is (no rewrite, which takes the file's lock shared by every running copy).
    void lineGridLayout()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Sends the settings to a folder of this test, so that the real ones of the user are
        // neither read nor changed. It acts only on settings objects made afterwards, so it has to
        // come before the first grid. The path holds for the whole process and is not set back.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, QStringLiteral("create table g (id integer primary key, a text, b text, c text)")));
        Dataset ds(db, QStringLiteral("g"));
        ds.setSql(QStringLiteral("select * from g"));
        QVERIFY(ds.open());
        const QList<LineColumn> columns{{.field = QStringLiteral("a"), .caption = QStringLiteral("甲")},
                                        {.field = QStringLiteral("b"), .caption = QStringLiteral("乙")},
                                        {.field = QStringLiteral("c"), .caption = QStringLiteral("丙")}};
        // The columns come first and the key second, because the stored order can only be laid
        // over columns that exist. Each call makes a new grid, so an order that comes back must
        // come from the file.
        auto open = [&] {
            auto grid = std::make_unique<LineGrid>();
            grid->setColumns(&ds, columns);
            grid->setLayoutKey(QStringLiteral("layoutTest"));
            return grid;
        };
        const QString file = QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).fileName();
        // Tells whether the file was written at all. QSettings writes a new file and moves it over
        // the old one, which gives it another inode number even when the content is the same. -1
        // stands for a file that is not there yet, so the first check also proves that one was
        // made.
        auto inode = [&file] {
            struct stat st {};
            return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
        };

        auto grid = open();
        grid->view()->horizontalHeader()->moveSection(2, 0); // 丙 dragged to the front
        // The layout is stored when the grid goes, so the grid is destroyed before the file is
        // looked at.
        grid.reset();
        const qint64 written = inode();
        QVERIFY(written >= 0);

        grid = open();
        QCOMPARE(grid->view()->horizontalHeader()->logicalIndex(0), 2);
        grid.reset();
        // This grid was opened with a stored order and closed unchanged. Restoring the order must
        // not count as a change by the user.
        QCOMPARE(inode(), written);

        grid = open();
        // Column 2 stands at place 0, and moving it to place 2 gives the declared order again.
        // This must still be written: if a grid in its declared order were skipped, the older
        // layout would stay in the file and come back next time.
        grid->view()->horizontalHeader()->moveSection(0, 2); // back to where it was
        grid.reset();
        QVERIFY(inode() != written);
        grid = open();
        QCOMPARE(grid->view()->horizontalHeader()->logicalIndex(0), 0);
    }

    // ---- units and sight -------------------------------------------------------------------

    // A grid on a page behind the first (an editor's lines) makes the view over its frozen
    // columns when the page first shows, not before: then it shows the frozen columns only,
    // follows the grid's scrolling, and a right click on it brings the menu attached to the
    // grid's view, for the line under the mouse.
    void frozenColumnsOnALaterPage()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, QStringLiteral("create table f (id integer primary key, item int, code text, qty real, descr text)")));
        for (int i = 1; i <= 60; ++i)
            QVERIFY(exec(db, QStringLiteral("insert into f (item, code, qty, descr) values (%1, 'C%1', %1, 'line %1')").arg(i)));
        Dataset ds(db, QStringLiteral("f"));
        ds.setSql(QStringLiteral("select * from f order by item"));
        QVERIFY(ds.open());

        QTabWidget tabs;
        tabs.resize(700, 320);
        tabs.addTab(new QLabel(QStringLiteral("概况")), QStringLiteral("概况"));
        auto *grid = new LineGrid;
        grid->setColumns(&ds, {{.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 60},
                               {.field = QStringLiteral("code"), .caption = QStringLiteral("货号"), .width = 90},
                               {.field = QStringLiteral("qty"), .caption = QStringLiteral("数量"), .width = 300},
                               {.field = QStringLiteral("descr"), .caption = QStringLiteral("描述"), .width = 400}});
        grid->setFrozenColumns(2);
        tabs.addTab(grid, QStringLiteral("商品明细"));
        QMenu menu;
        QTableView *view = grid->view();
        // The handler is attached to the grid's own view, as an editor would do it, and knows
        // nothing of the frozen one. It also notes which line it was called for.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        int menuRow = -1;
        connect(view, &QWidget::customContextMenuRequested, &menu, [&](const QPoint &p) {
            menuRow = view->indexAt(p).row();
            menu.popup(view->viewport()->mapToGlobal(p));
        });
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        // Must come before the click on the tab below. It shows that setFrozenColumns() alone does
        // not make the second view, so code asking for frozenView() has to expect null until the
        // page has shown.
        QVERIFY(!grid->frozenView()); // the lines' page has not shown

        QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(1).center());
        QCOMPARE(tabs.currentIndex(), 1);
        QTableView *frozen = grid->frozenView();
        QVERIFY(frozen);
        QVERIFY(frozen->isVisible());
        QVERIFY(!frozen->isColumnHidden(0));
        QVERIFY(!frozen->isColumnHidden(1));
        QVERIFY(frozen->isColumnHidden(2));
        QVERIFY(frozen->isColumnHidden(3));
        // Just as wide as its two columns, 60 + 90 = 150. A wider view would cover part of the
        // columns that scroll beneath it.
        QCOMPARE(frozen->width(), 60 + 90);
        QCOMPARE(frozen->model(), view->model());

        // The grid scrolled to its last lines: the frozen columns show the same lines.
        view->scrollToBottom();
        QCOMPARE(frozen->verticalScrollBar()->value(), view->verticalScrollBar()->value());
        // Makes the comparison above mean something: if the lines fitted without scrolling, both
        // bars would stand at 0 and be equal whatever the grid did.
        QVERIFY(view->verticalScrollBar()->value() > 0);

        // A right click on the frozen columns of the first line in sight.
        const int row = view->rowAt(0) + 1;
        const QRect cell = frozen->visualRect(frozen->model()->index(row, 1));
        QVERIFY(cell.isValid());
        // Sent straight to the frozen view's viewport. The point is the middle of a frozen cell,
        // and the handler looks it up with the grid view's own indexAt(), so finding the same row
        // proves that the click was passed on with a position that fits that view.
        QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(), frozen->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(frozen->viewport(), &click);
        QVERIFY(menu.isVisible());
        QCOMPARE(menuRow, row);
        menu.close();
    }

    // Declared units follow the record's measure system, by the editor's rule: beside a form's
    // control (and as its accessible description) and in a grid's column caption. A system the
    // rule does not know leaves the captions as they were.
    void unitsFollowMeasure()
    {
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, QStringLiteral("create table m (id text primary key, metric text, grs real, len real, vol real)")));
        QVERIFY(exec(db, QStringLiteral("insert into m values ('A', '公制', 8, 50, 0.06)")));
        Dataset ds(db, QStringLiteral("m"));
        ds.setSql(QStringLiteral("select * from m"));
        ds.setUpdateTable(QStringLiteral("m"), {QStringLiteral("id")});
        ds.setBatch(true);
        QVERIFY(ds.open());
        // The editor's own rule: weight, length and volume captions for a system it knows, and
        // nothing for one it does not. Returning nothing, and not three empty texts, is what lets
        // the captions stay as they were.
        const MeasureRule rule = [](const QString &system) -> std::optional<MeasureCaptions> {
            if (system == QStringLiteral("公制"))
                return MeasureCaptions{QStringLiteral("KGS"), QStringLiteral("CM"), QStringLiteral("CBM")};
            if (system == QStringLiteral("英制"))
                return MeasureCaptions{QStringLiteral("lbs"), QStringLiteral("IN"), QStringLiteral("CBFT")};
            return std::nullopt;
        };
        Form form(&ds);
        std::unique_ptr<QWidget> host(form.build({
            {.caption = QStringLiteral("毛重"), .field = QStringLiteral("grs"), .control = Control::Number, .unit = Measure::Weight},
            {.caption = QStringLiteral("长"), .field = QStringLiteral("len"), .control = Control::Number, .unit = Measure::Length},
            {.caption = QStringLiteral("编号"), .field = QStringLiteral("id")},
        }));
        // The captions are set by this call itself and not first at the next change: the check
        // after it finds them right before anything is edited.
        form.followMeasure(&ds, QStringLiteral("metric"), rule);
        LineGrid grid;
        grid.setColumns(&ds, {
            {.field = QStringLiteral("id"), .caption = QStringLiteral("编号")},
            {.field = QStringLiteral("vol"), .caption = QStringLiteral("体积小计"), .unit = Measure::Volume, .unitCaption = QStringLiteral("体积小计(%1)")},
            {.field = QStringLiteral("grs"), .caption = QStringLiteral("外箱|毛重"), .unit = Measure::Weight, .unitCaption = QStringLiteral("外箱|毛重(%1)")},
        });
        grid.followMeasure(&ds, QStringLiteral("metric"), rule);
        // Joins the five captions into one text for comparing. The field id has no declared unit
        // and gives an empty text, which is why two blanks stand after the length in the expected
        // strings.
        auto shown = [&] {
            return QStringList{form.unitCaption(QStringLiteral("grs")), form.unitCaption(QStringLiteral("len")), form.unitCaption(QStringLiteral("id")),
                               grid.columnCaption(QStringLiteral("vol")), grid.columnCaption(QStringLiteral("grs"))}
                .join(QLatin1Char(' '));
        };
        QCOMPARE(shown(), QStringLiteral("KGS CM  体积小计(CBM) 外箱|毛重(KGS)"));
        ds.setValue(QStringLiteral("metric"), QStringLiteral("英制"));
        QCOMPARE(shown(), QStringLiteral("lbs IN  体积小计(CBFT) 外箱|毛重(lbs)"));
        QCOMPARE(form.control(QStringLiteral("grs"))->accessibleDescription(), QStringLiteral("lbs"));
        // The rule knows no such system, so the captions keep those of the last known one, lbs and
        // IN. They do not fall back to the captions of the stored record.
        ds.setValue(QStringLiteral("metric"), QStringLiteral("其他"));
        QCOMPARE(shown(), QStringLiteral("lbs IN  体积小计(CBFT) 外箱|毛重(lbs)"));
        // No value is set here, so the captions have to follow the dataset's own return to the
        // stored row as well as single edits.
        ds.cancelBatch(); // the row as stored again
        QCOMPARE(shown(), QStringLiteral("KGS CM  体积小计(CBM) 外箱|毛重(KGS)"));
    }

    // What a field or column needs × what the person holds → shown. A form shows a field
    // again when the person holds its needs; a grid only hides (its column settings decide the
    // rest).
    void sight_data()
    {
        QTest::addColumn<int>("needs");
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("shown");
        // The needs are single bits that can be put together. A field shows when each bit it needs
        // is held: needing prices and purchase while holding prices alone leaves purchase missing,
        // so it is hidden. Extra bits do no harm, as the row with both held and sales on top
        // shows.
        const int prices = int(Sees::Prices), purchase = int(Sees::Purchase), sales = int(Sees::Sales);
        QTest::newRow("no needs, nothing held") << 0 << 0 << true;
        QTest::newRow("price and purchase, both held") << (prices | purchase) << (prices | purchase | sales) << true;
        QTest::newRow("price and purchase, price only") << (prices | purchase) << prices << false;
        QTest::newRow("price and purchase, purchase only") << (prices | purchase) << purchase << false;
        QTest::newRow("sales, everything else") << sales << (prices | purchase | int(Sees::Profit) | int(Sees::Amounts)) << false;
    }
    void sight()
    {
        QFETCH(int, needs);
        QFETCH(int, held);
        QFETCH(bool, shown);
        Db db = kvtest::sqliteDb();
        QVERIFY(exec(db, QStringLiteral("create table p (id text primary key, price real)")));
        QVERIFY(exec(db, QStringLiteral("insert into p values ('A', 2.5)")));
        Dataset ds(db, QStringLiteral("p"));
        ds.setSql(QStringLiteral("select * from p"));
        QVERIFY(ds.open());
        const Sight need = Sight::fromInt(needs);
        Form form(&ds);
        std::unique_ptr<QWidget> host(form.build({{.caption = QStringLiteral("编号"), .field = QStringLiteral("id")},
                                                  {.caption = QStringLiteral("工厂价格"), .field = QStringLiteral("price"), .seenWith = need}}));
        LineGrid grid;
        // withSights() ties the needs to grid columns by field name, where the form declares them
        // on the field itself. Both are given the same needs here and must come to the same
        // answer.
        grid.setColumns(&ds, withSights({{QStringLiteral("price"), need}},
                                        {{.field = QStringLiteral("id"), .caption = QStringLiteral("编号")},
                                         {.field = QStringLiteral("price"), .caption = QStringLiteral("单价")}}));
        if (need) // a field with needs is shown again only when it may be; one without is left alone
            form.setFieldVisible(QStringLiteral("price"), false);
        form.applySight(Sight::fromInt(held));
        grid.applySight(Sight::fromInt(held));
        // isHidden() is asked, not isVisible(): the host window is never shown, and a widget in it
        // would count as not visible whatever the sight decided. The label is checked too, so that
        // no caption stays behind without its control.
        QCOMPARE(!form.control(QStringLiteral("price"))->isHidden(), shown);
        QCOMPARE(!form.label(QStringLiteral("price"))->isHidden(), shown);
        QCOMPARE(grid.isColumnVisible(QStringLiteral("price")), shown);
        QVERIFY(grid.isColumnVisible(QStringLiteral("id")));
    }

    // ---- the editor base ---------------------------------------------------------------------

    void editorBase_data() { kvtest::addDbKinds(); }
    // A declared command's enabled and visible state follows from its use, its rule and the
    // read-only and approval states; nothing in the editor sets them.
    void commandStates_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("expected"); // "e" enabled, "v" visible, "-" not
        QTest::newRow("changes, writable") << int(CmdChanges) << false << false << false << QStringLiteral("ev");
        QTest::newRow("changes, read-only") << int(CmdChanges) << true << false << false << QStringLiteral("-v");
        // Its rule asks for no modify right, so it counts as a command that does not change the
        // record and stays usable on a read-only one.
        QTest::newRow("output rule, read-only") << int(CmdOutput) << true << false << false << QStringLiteral("ev");
        QTest::newRow("no rule, writable") << int(CmdNoRule) << false << false << false << QStringLiteral("ev");
        // A command without a rule is taken to change the record, so it is off when the record is
        // read-only. One that should stay usable has to say so through its use or its rule.
        QTest::newRow("no rule, read-only") << int(CmdNoRule) << true << false << false << QStringLiteral("-v");
        QTest::newRow("always, read-only") << int(CmdAlways) << true << false << false << QStringLiteral("ev");
        // Declared without a handler: it stays visible but cannot be clicked, even with full
        // rights on a writable record.
        QTest::newRow("not installed") << int(CmdNotInstalled) << false << false << false << QStringLiteral("-v");
        QTest::newRow("approve, switch and flag") << int(CmdApprove) << false << true << true << QStringLiteral("ev");
        // The two conditions show in different ways. Lacking the flag turns the command off but
        // leaves it in sight, while an approval switch that is off, as in the next row, takes it
        // away.
        QTest::newRow("approve, no flag") << int(CmdApprove) << false << true << false << QStringLiteral("-v");
        QTest::newRow("approve, switch off") << int(CmdApprove) << false << false << true << QStringLiteral("--"); // hidden, so not enabled
        // Switch and flag are both on, so what keeps it off is that nothing has been approved yet.
        QTest::newRow("withdraw, not approved") << int(CmdWithdraw) << false << true << true << QStringLiteral("-v");
    }
    void commandStates()
    {
        QFETCH(int, command);
        QFETCH(bool, readOnly);
        QFETCH(bool, switchOn);
        QFETCH(bool, flag);
        QFETCH(QString, expected);
        MiniEditor ed(nullptr, nullptr);
        ed.switchOn = switchOn;
        ed.flag = flag;
        ed.setRights(rightsWith(true, QStringLiteral("全部")));
        // The rules are in place before addCommands(), and the read-only state is set after it.
        // Nothing else touches the actions, so what the check reads is what the editor base worked
        // out by itself.
        ed.rules = {{int(CmdChanges), {ApprovalCheck::Switched, QStringLiteral("已审批，不能修改")}},
                    {int(CmdOutput), {ApprovalCheck::Required, QStringLiteral("未审批"), RightsCheck::None}}};
        auto run = [] {};
        ed.addCommands(nullptr, {{.id = int(CmdChanges), .caption = QStringLiteral("改"), .run = run},
                                 {.id = int(CmdOutput), .caption = QStringLiteral("打印"), .run = run},
                                 {.id = int(CmdNoRule), .caption = QStringLiteral("保存"), .run = run},
                                 {.id = int(CmdAlways), .caption = QStringLiteral("关闭"), .run = run, .use = CommandUse::Always},
                                 {.id = int(CmdNotInstalled), .caption = QStringLiteral("邮件")},
                                 {.id = int(CmdApprove), .caption = QStringLiteral("审批"), .run = run, .use = CommandUse::Approve},
                                 {.id = int(CmdWithdraw), .caption = QStringLiteral("撤消审批"), .run = run, .use = CommandUse::Withdraw}});
        ed.setReadOnly(readOnly);
        QAction *a = ed.commandAction(command);
        QVERIFY(a);
        QCOMPARE(QString(a->isEnabled() ? QStringLiteral("e") : QStringLiteral("-")) + (a->isVisible() ? QStringLiteral("v") : QStringLiteral("-")),
                 expected);
    }

    // Running a command: the rule refuses before the handler, a read-only record refuses a
    // command that changes it, a command not installed says so.
    void runCommand()
    {
        Boxes boxes;
        MiniEditor ed(nullptr, nullptr);
        ed.setRights(rightsWith(false, QStringLiteral("全部")));
        // An entry with a default rule, not a missing one. Without the modify right this is enough
        // to refuse, as the first check shows.
        ed.rules = {{int(CmdChanges), {}}};
        int ran = 0;
        ed.addCommands(nullptr, {{.id = int(CmdChanges), .caption = QStringLiteral("改"), .run = [&ran] { ++ran; }},
                                 {.id = int(CmdAlways), .caption = QStringLiteral("关闭"), .run = [&ran] { ++ran; }, .use = CommandUse::Always},
                                 {.id = int(CmdNotInstalled), .caption = QStringLiteral("邮件")}});
        // Refused by the rule, so the handler does not run. takeLast() takes the message out of
        // the list again, and each check that follows sees only its own.
        QVERIFY(!ed.runCommand(int(CmdChanges)));
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("您没有修改数据的权限。"));
        ed.setRights(rightsWith(true, QStringLiteral("全部")));
        ed.setReadOnly(true);
        // The right is there now, so the refusal comes from the read-only record alone, with its
        // own wording.
        QVERIFY(!ed.runCommand(int(CmdChanges)));
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("当前资料是只读的，不能修改。"));
        QVERIFY(ed.runCommand(int(CmdAlways)));
        QVERIFY(!ed.runCommand(int(CmdNotInstalled)));
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("“邮件”的功能尚未安装，暂时不能使用。"));
        // One run so far, that of the command for any state. Three refused calls left the counter
        // alone, which a mere false from runCommand() would not prove.
        QCOMPARE(ran, 1);
        ed.setReadOnly(false);
        QVERIFY(ed.runCommand(int(CmdChanges)));
        QCOMPARE(ran, 2);
    }

    // Commands declared in a table get their handlers by id; an editor's own condition
    // (`when`) joins the enabled state at every refresh; one without a handler stays not
    // installed.
    void commandTableAndWhen()
    {
        Boxes boxes;
        MiniEditor ed(nullptr, nullptr);
        ed.setRights(rightsWith(true, QStringLiteral("全部")));
        bool atEnd = false;
        int ran = 0;
        QList<CommandSpec> table{{.id = int(CmdAlways), .caption = QStringLiteral("下一条记录"), .use = CommandUse::Always},
                                 {.id = int(CmdNoRule), .caption = QStringLiteral("保存")},
                                 {.id = int(CmdNotInstalled), .caption = QStringLiteral("邮件")}};
        // The condition is caught by reference and asked at a refresh, not watched. After atEnd
        // changes, the action follows only because refreshCommands() is called, and an editor has
        // to do the same when its own state moves.
        table[0].when = [&atEnd] { return !atEnd; };
        // Handlers are joined to the table by id. CmdNotInstalled is left out on purpose and stays
        // as a command not installed. The two handlers add 1 and 10, so the sum at the end also
        // says which of them ran.
        ed.addCommands(nullptr, table, {{int(CmdAlways), [&ran] { ++ran; }}, {int(CmdNoRule), [&ran] { ran += 10; }}});
        QVERIFY(ed.commandAction(int(CmdAlways))->isEnabled());
        atEnd = true;
        ed.refreshCommands();
        QVERIFY(!ed.commandAction(int(CmdAlways))->isEnabled());
        QVERIFY(ed.commandAction(int(CmdNoRule))->isEnabled());
        QVERIFY(!ed.commandAction(int(CmdNotInstalled))->isEnabled());
        QVERIFY(ed.runCommand(int(CmdNoRule)));
        QVERIFY(!ed.runCommand(int(CmdNotInstalled)));
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("“邮件”的功能尚未安装，暂时不能使用。"));
        QCOMPARE(ran, 10);
    }

    // Follows one customer through guard, refused save, good save, closing and deletion. The steps
    // build on each other: the rows and dataset values left by one are what the next expects, so
    // moving a block changes the counts below it. It runs once for each kind of database that
    // editorBase_data() adds.
    void editorBase()
    {
        KVTEST_DB(db);
        DbError err;
        QVERIFY2(schema::createDatabase(db, &err), qPrintable(err.message + err.cause));
        // The key holds an apostrophe, written twice inside SQL text. Statements the editor makes
        // for this record have to cope with it, and one that pasted the key in unbound would fail.
        QVERIFY(exec(db, QStringLiteral("insert into customer (cust_id, customer, depart, salesman) values ('C''1', 'Old', '外贸一部', '张三')")));
        QVERIFY(exec(db, QStringLiteral("insert into activity (cust_id, subject) values ('C''1', 'call')")));

        // Opens the customer and the activities of the same key in batch mode, so that edits wait
        // in the datasets until the editor writes them together. Returns false if either does not
        // open.
        auto makeSets = [&db](Dataset &c, Dataset &a) {
            c.setSql(QStringLiteral("select * from customer where cust_id=:k"));
            c.setParam(QStringLiteral("k"), QStringLiteral("C'1"));
            c.setBatch(true);
            a.setSql(QStringLiteral("select * from activity where cust_id=:k"));
            a.setParam(QStringLiteral("k"), QStringLiteral("C'1"));
            a.setBatch(true);
            return c.open() && a.open();
        };
        Dataset customer(db, QStringLiteral("adodtstCustomer")), activity(db, QStringLiteral("adodtstActivity"));
        QVERIFY(makeSets(customer, activity));

        Boxes boxes;
        // The guard reads the editor's own snapshot.
        auto *ed = new MiniEditor(&customer, &activity);
        // An editor is made with new and deletes itself once it has closed, so a plain pointer
        // would not tell whether it is still there. This one turns null by itself.
        QPointer<MiniEditor> alive(ed);
        ed->setRights(rightsWith(false, QStringLiteral("全部")));
        QVERIFY(!ed->guard());
        QCOMPARE(boxes.shown.takeLast(), QStringLiteral("您没有修改数据的权限。"));
        ed->refreshState();
        QVERIFY(ed->isReadOnly());
        QVERIFY(ed->applied);
        // The scope is now the department, and the customer was stored with the department of the
        // session, so the record becomes writable. The rights take effect on the state at
        // refreshState().
        ed->setRights(rightsWith(true, QStringLiteral("本部门")));
        ed->refreshState();
        QVERIFY(!ed->isReadOnly());

        // One transaction: another user's change to the satellite refuses the save and leaves
        // the master unwritten; the engine's message; the answer "重新读取" reads the record
        // again as it is stored, keeping nothing.
        auto edit = [&] {
            customer.setValue(QStringLiteral("customer"), QStringLiteral("New"));
            // Appends an activity and fills its cust_id from the customer, so the new line belongs
            // to the record without the key being typed a second time.
            ed->appendLinked(&activity, {{QStringLiteral("cust_id"), QStringLiteral("cust_id")}});
            activity.setValue(QStringLiteral("subject"), QStringLiteral("visit"));
            activity.post();
        };
        edit();
        // Goes back to the stored activity, since the one just appended is current. The change to
        // it is the one that will clash: a new line alone has nothing for another user to change.
        activity.first();
        activity.setValue(QStringLiteral("subject"), QStringLiteral("call back"));
        activity.post();
        QVERIFY(ed->isDirty());
        // A second connection plays the other user. Its update goes through on its own and changes
        // the stored activity after the editor has read it.
        Db other = kvtest::secondConnection(db, QStringLiteral("other") + QString::number(qintptr(ed)));
        QVERIFY(exec(other, QStringLiteral("update activity set subject='changed' where cust_id='C''1'")));
        boxes.answerYes = true;
        QVERIFY(!ed->save());
        QVERIFY2(boxes.shown.last().contains(QStringLiteral("已被其他用户修改，对方的修改已保存。你所做的修改未被保存。")), qPrintable(boxes.shown.last()));
        // The customer row itself had no clash, yet it must not be written either. The activities
        // still number one, so the appended line was not kept: the whole save was taken back.
        QCOMPARE(count(db, QStringLiteral("select count(*) from customer where customer='New'")), 0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from activity")), 1);
        QVERIFY(!ed->isDirty());
        QVERIFY(alive);
        // The answer yes read both datasets again, so the editor shows the stored customer and the
        // other user's subject. Its own edits are gone and it is no longer dirty.
        QCOMPARE(customer.str(QStringLiteral("customer")), QStringLiteral("Old"));
        QVERIFY(activity.first());
        QCOMPARE(activity.str(QStringLiteral("subject")), QStringLiteral("changed"));
        edit();

        // On the record read again the same edits go through.
        QVERIFY(ed->save());
        QCOMPARE(count(db, QStringLiteral("select count(*) from customer where customer='New'")), 1);
        // The stored activity and the appended one. This time the save meets rows as it has read
        // them and goes through.
        QCOMPARE(count(db, QStringLiteral("select count(*) from activity where cust_id='C''1'")), 2);
        QVERIFY(!ed->isDirty());

        // Closing with changes: cancel keeps the window, discard drops the change.
        ed->show();
        customer.setValue(QStringLiteral("customer"), QStringLiteral("Newer"));
        boxes.saveChoice = SaveChoice::Cancel;
        QVERIFY(!ed->close());
        QVERIFY(alive);
        QCOMPARE(customer.str(QStringLiteral("customer")), QStringLiteral("Newer"));
        boxes.saveChoice = SaveChoice::Discard;
        QVERIFY(ed->close());
        // Closing only asks for the editor to be deleted later, and no event loop runs here to do
        // it. Sending the waiting deletions by hand makes the next check meaningful.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        // The dataset outlives its editor and holds the stored value again. Discarding has to undo
        // the change there, not just leave it unwritten, or the next editor on this dataset would
        // start with it.
        QCOMPARE(customer.str(QStringLiteral("customer")), QStringLiteral("New"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from customer where customer='Newer'")), 0);

        // Save on close; a read-only editor closes without writing or asking.
        auto *ed2 = new MiniEditor(&customer, &activity);
        ed2->setRights(rightsWith(true, QStringLiteral("全部")));
        // This mode writes without asking. The answer kept in boxes is still to discard, so had
        // the question come up, the row counted below would not be there.
        ed2->setCloseMode(EditorBase::CloseMode::Save);
        customer.setValue(QStringLiteral("customer"), QStringLiteral("Saved on close"));
        QVERIFY(ed2->close());
        QCOMPARE(count(db, QStringLiteral("select count(*) from customer where customer='Saved on close'")), 1);
        auto *ed3 = new MiniEditor(&customer, &activity);
        ed3->setRights(rightsWith(false, QStringLiteral("全部")));
        ed3->refreshState();
        // Remembers the number of questions so far, as earlier steps have asked some. The change
        // made next has no right behind it, so closing must drop it without a question and put the
        // dataset back.
        const int asked = boxes.saveQuestions;
        customer.setValue(QStringLiteral("customer"), QStringLiteral("Not written"));
        QVERIFY(ed3->close());
        QCOMPARE(boxes.saveQuestions, asked);
        QCOMPARE(count(db, QStringLiteral("select count(*) from customer where customer='Not written'")), 0);
        QCOMPARE(customer.str(QStringLiteral("customer")), QStringLiteral("Saved on close"));

        // Delete: the guard with its delete wording, the question, one transaction.
        auto *ed4 = new MiniEditor(&customer, &activity);
        QPointer<MiniEditor> alive4(ed4);
        ed4->setRights(rightsWith(true, QStringLiteral("全部")));
        // Fails on purpose half-way: the first statement deletes the activities, and the second
        // names a column that does not exist. Both activities must be there afterwards, which
        // shows that deleteRecord() takes back what ran before the failure, and that the editor
        // stays open.
        auto removeAll = [](const Db &d, DbError *e) {
            return d.exec(QStringLiteral("delete from activity where cust_id=:k"), {{QStringLiteral("k"), QStringLiteral("C'1")}}, e).has_value()
                && d.exec(QStringLiteral("delete from customer where cust_id=:k and nosuchcolumn=1"), {{QStringLiteral("k"), QStringLiteral("C'1")}}, e).has_value();
        };
        QVERIFY(!ed4->deleteRecord(QStringLiteral("删除当前客户资料？"), removeAll));
        QCOMPARE(count(db, QStringLiteral("select count(*) from activity where cust_id='C''1'")), 2); // rolled back
        QVERIFY(alive4);
        // The handler given here would report success, so the false can only come from the
        // question being answered with no.
        boxes.answerYes = false;
        QVERIFY(!ed4->deleteRecord(QStringLiteral("删除当前客户资料？"), [](const Db &, DbError *) { return true; }));
        boxes.answerYes = true;
        // The activities go before the customer they belong to. When the handler returns true the
        // deletion is kept and the editor closes itself.
        QVERIFY(ed4->deleteRecord(QStringLiteral("删除当前客户资料？"), [](const Db &d, DbError *e) {
            return d.exec(QStringLiteral("delete from activity where cust_id=:k"), {{QStringLiteral("k"), QStringLiteral("C'1")}}, e).has_value()
                && d.exec(QStringLiteral("delete from customer where cust_id=:k"), {{QStringLiteral("k"), QStringLiteral("C'1")}}, e).has_value();
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive4);
        QCOMPARE(count(db, QStringLiteral("select count(*) from customer")), 0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from activity")), 0);
    }
};

// Supplies main() with an application object and runs the slots in order. The include after it
// brings in the meta-object code of the class: a class with Q_OBJECT declared in a source file and
// not in a header needs this to link.
QTEST_MAIN(TestForms)
#include "test_forms.moc"
