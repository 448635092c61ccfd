// The main window: what an activation refreshes, the tree it builds once, the dispatch to
// registered pages with their own rights, today's reminders, and the exit with its backup.
#include "shell/checkpermit.h"
#include "shellfixture.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "app/start.h"
#include "shell/business.h"
#include "masterdata/commodity/materiallist.h"
#include "data/engine/dataset.h"
#include "forms/groupmodel.h"
#include "forms/messages.h"
#include "shell/pagearea.h"
#include "forms/pagegrid.h"
#include "statistics/dashboardarea.h"
#include "statistics/tipwindow.h"
#include "support/testdb.h"

#include <QAction>
#include <QCloseEvent>
#include <QPointer>
#include <QGroupBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

using namespace kv;

namespace {

// The texts a label was painted with.
class PaintLog : public QObject {
public:
    // The label becomes the parent, so the log lives as long as the label and needs no delete.
    explicit PaintLog(QLabel *label) : QObject(label) { label->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // A text that is set and replaced before the label repaints leaves no entry, so the list
        // shows what was really drawn, not what was merely assigned.
        if (e->type() == QEvent::Paint)
            texts << static_cast<QLabel *>(watched)->text();
        // Returning false passes the event on, so the label still paints itself.
        return false;
    }
    QStringList texts;
};

// A list page that records its loads, and what the status bar had painted when each began.
class RecordingPage : public ListPage {
public:
    // The grid shows the person dataset of the business module, so dtmdlBusiness must exist before
    // a page is built.
    explicit RecordingPage(QWidget *parent) : ListPage(parent)
    {
        grid = new PageGrid(QStringLiteral("testGrid"), dtmdlBusiness->adodtstPerson, this);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(grid);
    }
    // Adds one entry to loads and one to paintedBeforeLoad, so equal indexes belong to the same
    // load. With no log set, or nothing painted yet, the text entry is an empty string.
    void load(const PageContext &ctx) override
    {
        ListPage::load(ctx);
        loads.append(ctx);
        paintedBeforeLoad << (statusLog && !statusLog->texts.isEmpty() ? statusLog->texts.last() : QString());
    }
    QString pageTitle() const override { return QStringLiteral("当前功能：报价单处理"); }
    PageGrid *grid;
    QList<PageContext> loads;
    // Not owned: the log belongs to its label. It stays null until a test attaches one.
    PaintLog *statusLog = nullptr;
    QStringList paintedBeforeLoad;
};

// A null string removes the key, while an empty one would be stored as a value. The "missing" row
// of tips_data() relies on this by passing QString().
void setTip(const QString &value)
{
    QSettings s(QStringLiteral("Dravon"), QStringLiteral("Korvalis"));
    if (value.isNull())
        s.remove(QStringLiteral("Tip"));
    else
        s.setValue(QStringLiteral("Tip"), value);
}

} // namespace

// The tests share one seeded database and one pair of data modules, so a test that changes rows
// others depend on puts them back. The main window is made anew by open() and deleted by
// cleanup(), and the hooks installed by init() replace message boxes and the reminders window, so
// nothing waits for a user.
class TestFrame : public QObject {
    Q_OBJECT
private slots:
    // The order matters: the environment is set first, then the database is seeded and closed, and
    // then the data modules open it. The page is registered last because its constructor uses the
    // business module.
    void initTestCase()
    {
        // Set before the first QSettings is made, so that where this variable is honoured setTip()
        // writes below a temporary folder and not into the user's own configuration.
        qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8());
        home_ = kvtest::tempHome();
        qputenv("KORVALIS_HOME", home_.toUtf8());
        {
            // The inner block ends the seeding connection before the modules make theirs.
            DbError err;
            auto db = Db::openSqlite(QStringLiteral("frame.seed"), home_ + QStringLiteral("/dat/business.db"), &err);
            QVERIFY(db);
            QVERIFY(shelltest::seedPersons(*db));
            db->close();
        }
        dtmdlBusiness = new TdtmdlBusiness(this);
        dtmdlDocument = new TdtmdlDocument(this);
        DbError err;
        QVERIFY2(dtmdlBusiness->DataModuleCreate(&err), qPrintable(err.cause));
        QVERIFY2(dtmdlDocument->DataModuleCreate(&err), qPrintable(err.cause));
        // The caption is the key: selecting the tree node with this text brings up a
        // RecordingPage, which the tests cast back to read what it recorded.
        registerPage(QStringLiteral("报价单"), [](QWidget *parent) { return new RecordingPage(parent); });
    }

    // Runs before each test function and again for each data row, so rows don't see one another's
    // questions, messages or answers.
    void init()
    {
        questions_.clear();
        messages_.clear();
        answers_.clear();
        setMessageHooks([this](const QString &, const QString &text) { messages_ << text; },
                        [this](const QString &, const QString &text) {
                            questions_ << text;
                            // Answers are used up in the order the questions come. With none left
                            // the answer is no, so an unplanned question doesn't block the run and
                            // can still be found in questions_.
                            return answers_.isEmpty() ? false : answers_.takeFirst();
                        });
        tips_ = 0;
        setTipOpener([this](QWidget *, int page) {
            ++tips_;
            tipPages_ << page;
            session().TipPending = false; // as the reminders window does when it closes
        });
        session().TipPending = true;
        session().ShowPermitMessage = false;
        // With "1" stored the reminders don't open on activation. tips() overrides this before it
        // opens the window.
        setTip(QStringLiteral("1"));
    }

    // The window goes first, while the hooks are still in place, and only then are they cleared.
    // It is deleted here even after a test has closed it, so it must not delete itself on closing.
    // After a test that opened no window, frm_ is null and the delete does nothing.
    void cleanup()
    {
        delete frm_;
        frm_ = nullptr;
        setMessageHooks({}, {});
        setTipOpener({});
    }

    void activation_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<bool>("executive");
        QTest::addColumn<bool>("updatePrice");
        QTest::addColumn<QString>("status");
        QTest::newRow("administrator") << QStringLiteral("001") << true << true << QStringLiteral("当前登录者：admin   部门：总经理室  职务：系统管理员");
        QTest::newRow("department manager") << QStringLiteral("003") << false << false << QStringLiteral("当前登录者：李四   部门：业务一部  职务：部门经理");
        QTest::newRow("finance") << QStringLiteral("004") << false << false << QStringLiteral("当前登录者：王五   部门：业务一部  职务：财务");
    }
    void activation()
    {
        QFETCH(QString, person);
        QFETCH(bool, executive);
        QFETCH(bool, updatePrice);
        QFETCH(QString, status);
        open(person);
        QCOMPARE(frm_->windowTitle(), QStringLiteral("《Korvalis》单机版 V4.78"));
        QCOMPARE(frm_->statusPanel[0]->text(), status);
        for (QAction *a : {frm_->actUserAdmin, frm_->actApproval, frm_->actExportData, frm_->actImportData, frm_->actClearData})
            QCOMPARE(a->isEnabled(), executive);
        QCOMPARE(frm_->actExportPrices->isEnabled(), updatePrice);
        QCOMPARE(frm_->actDefaultStats->isEnabled(), person != QStringLiteral("003")); // 003 lacks mrtj
        QVERIFY(!frm_->actCustomerStats->isVisible());
        // The 30 comes from mrts in the settings row; recentDays() changes that value and restores
        // it.
        QCOMPARE(frm_->pageArea->recentDaysButton->text(), QStringLiteral("30天内资料"));
        QVERIFY(!frm_->pageAreaShown());
        QVERIFY(frm_->TreeBuilt);
        QCOMPARE(session().PictureWidth, 600);
        // Every command says what it does.
        const auto actions = frm_->findChildren<QAction *>();
        for (QAction *a : actions)
            QVERIFY2(a->isSeparator() || !a->text().isEmpty() || a->menu(), qPrintable(a->objectName()));
        // One row takes the picture, since the three rows would otherwise write the same file in
        // turn.
        if (person == QStringLiteral("001"))
            shot(frm_, "frame");
    }

    // Person 002 holds a single permit, for "客户", so the expected tree is that one branch below
    // the root.
    void treeOnce()
    {
        open(QStringLiteral("002"));
        const QString expected = QStringLiteral("+ Korvalis\n  + 客户关系管理\n    + 客户信息\n      大客户\n      重要客户\n      潜在客户\n      特殊客户\n");
        QCOMPARE(frm_->treeText(), expected);
        // Rights that change during the run show at the next start only.
        QVERIFY(shelltest::addPermits(dtmdlBusiness->ADOConnection1, QStringLiteral("002"), {{"传真", 11, 2, true, "全部"}}));
        // A second activation is the moment at which a rebuilt tree would show the new "传真" node.
        frm_->FormActivate();
        QCOMPARE(frm_->treeText(), expected);
        QVERIFY(shelltest::exec(dtmdlBusiness->ADOConnection1, QStringLiteral("delete from permit where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("传真")}}));
    }

    // "展开" hides the navigation panel and becomes "收缩"; pressed again the panel shows.
    void navigationButton()
    {
        open(QStringLiteral("002"));
        auto *bar = frm_->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
        QVERIFY(bar);
        // The click goes to the button the tool bar made for the action, so the test covers the
        // path a user takes and the caption the user reads.
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(frm_->toolNavigation));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("展开"));
        QVERIFY(frm_->navigationPanel->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!frm_->navigationPanel->isVisible());
        QCOMPARE(button->text(), QStringLiteral("收缩"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(frm_->navigationPanel->isVisible());
        QCOMPARE(button->text(), QStringLiteral("展开"));
    }

    // Person 004 has a permit for each case: own records without change, an empty scope that is
    // refused, a granted item without a page, and a reminder item. The steps build on one another,
    // so the load counts depend on their order.
    void dispatch()
    {
        open(QStringLiteral("004"));
        auto *statusLog = new PaintLog(frm_->statusPanel[1]);
        // showPage() brings up the page without loading it, which leaves time to attach the log.
        // The single load counted below therefore comes from selectNode().
        auto *page = dynamic_cast<RecordingPage *>(frm_->pageArea->showPage(QStringLiteral("报价单")));
        QVERIFY(page);
        page->statusLog = statusLog;
        QVERIFY(frm_->selectNode(QStringLiteral("报价单")));
        QVERIFY(frm_->pageAreaShown());
        QCOMPARE(page->loads.size(), 1);
        // "正在读取数据..." was on screen while the page loaded.
        QCOMPARE(page->paintedBeforeLoad, QStringList{QStringLiteral("正在读取数据...")});
        // The permit's scope "本人" gives 3 here, and "全部" gives 1 for the placeholder further down.
        QCOMPARE(page->rights().viewScope, 3);
        QVERIFY(!page->rights().modify);
        QVERIFY(page->loads.first().periodOn);
        QCOMPARE(page->loads.first().periodStart, QDate(QDate::currentDate().year(), 1, 1));
        QCOMPARE(frm_->pageArea->titleLabel->text(), QStringLiteral("当前功能：报价单处理"));
        // Once the load is over, the response time has replaced the reading message in the same
        // panel.
        QVERIFY(frm_->statusPanel[1]->text().startsWith(QStringLiteral("响应时间：")));
        QVERIFY(frm_->statusPanel[1]->text().endsWith(QStringLiteral("秒")));
        QVERIFY(!frm_->DashboardPending);

        // The reminder probe of an activation checks 待付货款 (may change, all records) for its
        // own sake: the page keeps its rights.
        frm_->FormActivate();
        // If the probe had written its result into the page, the scope would now be 1 and modify
        // would be true, as the permit for 待付货款 says.
        QCOMPARE(page->rights().viewScope, 3);
        QVERIFY(!page->rights().modify);
        QCOMPARE(page->rights().scopeFilter.sql, QStringLiteral(" where salesman=:scope_salesman"));

        // Mode and period buttons reload the page.
        frm_->pageArea->statisticsModeButton->click();
        // The count runs 1 after the node is selected, 2 and 3 after the two clicks on the
        // statistics button, and 4 after the all-data button. The refresh click then leaves it at
        // 4.
        QCOMPARE(page->loads.size(), 2);
        QVERIFY(page->loads.last().statisticsMode);
        QVERIFY(page->grid->statisticsMode());
        // Statistics mode groups; the reload keeps the grouping.
        page->grid->groupBy(QStringLiteral("zhiwu"));
        QVERIFY(page->grid->isGrouped());
        QVERIFY(page->grid->groupView()->isVisible());
        frm_->pageArea->statisticsModeButton->click();
        QVERIFY(page->grid->isGrouped());
        // The four seeded persons have four different positions, so each forms a group of its own.
        QCOMPARE(page->grid->groupModel()->rowCount(), 4); // 系统管理员, 业务员, 部门经理, 财务
        shot(frm_, "statistics-mode");
        frm_->pageArea->allDataButton->click();
        QCOMPARE(page->loads.size(), 4);
        QVERIFY(!page->loads.last().periodOn);
        frm_->pageArea->refreshButton->click(); // refresh only with "以往数据"
        QCOMPARE(page->loads.size(), 4);
        // Leaving statistics mode also ends the grouping, and the flat table is shown again.
        frm_->pageArea->editModeButton->click();
        QVERIFY(!page->grid->statisticsMode());
        QVERIFY(!page->grid->isGrouped());
        QVERIFY(page->grid->view()->isVisible());

        // A node whose check refuses hides the page area and leaves the page's rights.
        session().ShowPermitMessage = true;
        // The seed gives 004 this item with enter set but a null scope, and that is enough for the
        // check to refuse. ShowPermitMessage is on, so exactly one message is expected.
        QVERIFY(frm_->selectNode(QStringLiteral("出口合同")));
        QVERIFY(!frm_->pageAreaShown());
        QCOMPARE(messages_, QStringList{permitRefusedText()});
        QCOMPARE(page->rights().viewScope, 3);

        // A page not built yet shows the placeholder: its caption and one line, no tool bar.
        QVERIFY(frm_->selectNode(QStringLiteral("传真")));
        QVERIFY(frm_->pageAreaShown());
        QVERIFY(frm_->pageArea->showsPlaceholder());
        QVERIFY(frm_->pageArea->toolBarPanel->isHidden());
        QCOMPARE(frm_->pageArea->placeholder()->titleLabel->text(), QStringLiteral("当前功能：传真"));
        QCOMPARE(frm_->pageArea->placeholder()->messageLabel->text(), QStringLiteral("该功能的页面尚未安装，暂时不能显示。"));
        QCOMPARE(frm_->pageArea->placeholder()->rights().viewScope, 1);
        shot(frm_, "placeholder");
        // A reminder item opens today's reminders on its own page, after its own check; the
        // page area stays as it was.
        tipPages_.clear();
        // Earlier entries were cleared above, so the list holds just the page asked for by this
        // selection.
        QVERIFY(frm_->selectNode(QStringLiteral("待付货款")));
        QCOMPARE(tipPages_, QList<int>{2});
        QVERIFY(frm_->pageArea->showsPlaceholder());
        QCOMPARE(frm_->pageArea->placeholder()->titleLabel->text(), QStringLiteral("当前功能：传真"));
        // Back on a built page the tool bar returns.
        QVERIFY(frm_->selectNode(QStringLiteral("报价单")));
        QVERIFY(!frm_->pageArea->toolBarPanel->isHidden());

        // Group nodes show the dashboard area.
        QVERIFY(frm_->selectNode(QStringLiteral("我的合同")));
        QVERIFY(!frm_->pageAreaShown());
        QVERIFY(frm_->selectNode(QStringLiteral("Korvalis")));
        QVERIFY(!frm_->pageAreaShown());
    }

    // The recent-days button follows the settings row when a page loads, not only at the
    // start, in its caption and in the period it gives.
    void recentDays()
    {
        open(QStringLiteral("004"));
        QVERIFY(shelltest::exec(dtmdlBusiness->ADOConnection1, QStringLiteral("update yuqi set mrts=45"), {}));
        // Checked before the node is selected, so that the page's first load already uses this
        // period.
        frm_->pageArea->recentDaysButton->setChecked(true);
        // The result is kept and checked only after the setting is back at 30. A failing QVERIFY
        // returns at once and would leave 45 behind for the later tests.
        const bool selected = frm_->selectNode(QStringLiteral("报价单"));
        QVERIFY(shelltest::exec(dtmdlBusiness->ADOConnection1, QStringLiteral("update yuqi set mrts=30"), {}));
        QVERIFY(selected);
        QCOMPARE(frm_->pageArea->recentDaysButton->text(), QStringLiteral("45天内资料"));
        auto *page = dynamic_cast<RecordingPage *>(frm_->pageArea->currentPage());
        QVERIFY(page);
        QVERIFY(page->loads.last().periodOn);
        QCOMPARE(page->loads.last().periodStart, QDate::currentDate().addDays(-45));
        QCOMPARE(page->loads.last().periodEnd, QDate::currentDate());
    }

    // Selecting "逾期交单处理" asks "是否计算迟交天数？" and on yes computes the late hand-ins
    // before the page loads; "逾期核销处理" likewise asks "是否计算逾期天数？" for the overdue
    // collections. No leaves the forms as they are.
    void overduePasses()
    {
        open(QStringLiteral("001"));
        const Db db = dtmdlBusiness->ADOConnection1;
        const QDate today = QDate::currentDate();
        // Thirty days are allowed for handing in. LATE1 was taken 40 days ago, so it is 40 - 30 =
        // 10 days late.
        QVERIFY(shelltest::exec(db, QStringLiteral("update yuqi set jdyq=30"), {}));
        QVERIFY(shelltest::exec(db, QStringLiteral("insert into hxdb (hxdbh, zt, ywldrq) values ('LATE1', '领用', :d)"),
                                {{QStringLiteral("d"), QDateTime(today.addDays(-40), QTime(9, 0))}}));
        // DUE1 was due three days ago, and the overdue pass counts from that date without the 30
        // days: the result is 3.
        QVERIFY(shelltest::exec(db, QStringLiteral("insert into hxdb (hxdbh, zt, yjshrq) values ('DUE1', '交单', :d)"),
                                {{QStringLiteral("d"), QDateTime(today.addDays(-3), QTime(0, 0))}}));
        // Gives state and day count as "zt|yqts". A count not yet computed reads as empty, as in
        // "领用|", and a form that isn't found gives an empty string without the bar.
        auto form = [&db](const char *number) {
            const auto row = db.firstRow(QStringLiteral("select zt, yqts from hxdb where hxdbh=:k"), {{QStringLiteral("k"), QLatin1String(number)}});
            return row ? row->value(QStringLiteral("zt")).toString() + QLatin1Char('|') + row->value(QStringLiteral("yqts")).toString() : QString();
        };
        // The first round answers no and shows that the form keeps its state. The same node is
        // answered with yes at the end.
        answers_ = {false};
        QVERIFY(frm_->selectNode(QStringLiteral("逾期交单处理")));
        QCOMPARE(questions_.takeFirst(), QStringLiteral("是否计算迟交天数？"));
        QCOMPARE(form("LATE1"), QStringLiteral("领用|"));
        answers_ = {true};
        QVERIFY(frm_->selectNode(QStringLiteral("逾期核销处理")));
        QCOMPARE(questions_.takeFirst(), QStringLiteral("是否计算逾期天数？"));
        QCOMPARE(form("DUE1"), QStringLiteral("逾期|3"));
        answers_ = {true};
        QVERIFY(frm_->selectNode(QStringLiteral("逾期交单处理")));
        QCOMPARE(questions_.takeFirst(), QStringLiteral("是否计算迟交天数？"));
        QCOMPARE(form("LATE1"), QStringLiteral("迟交|10"));
        // Another verification page asks nothing.
        QVERIFY(frm_->selectNode(QStringLiteral("已核销单据")));
        // Each question was taken out of the list as it was compared, so an empty list means that
        // this page asked nothing.
        QVERIFY(questions_.isEmpty());
    }

    void partyControls()
    {
        open(QStringLiteral("001"));
        QVERIFY(frm_->selectNode(QStringLiteral("大客户")));
        QVERIFY(frm_->pageAreaShown());
        // isHidden() tells whether the control itself was hidden, whereas isVisible() would also
        // be false because of a hidden parent.
        QVERIFY(frm_->pageArea->pastPeriodButton->isHidden());
        QVERIFY(frm_->pageArea->refreshButton->isHidden());
        QVERIFY(!frm_->pageArea->modeBox->isHidden());
        QVERIFY(frm_->selectNode(QStringLiteral("备忘录")));
        QVERIFY(frm_->pageArea->modeBox->isHidden());
        QVERIFY(frm_->selectNode(QStringLiteral("出口合同")));
        QVERIFY(!frm_->pageArea->pastPeriodButton->isHidden());
        QVERIFY(!frm_->pageArea->modeBox->isHidden());
        shot(frm_, "pagearea");
    }

    void tips_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("message");
        QTest::newRow("missing") << QStringLiteral("004") << QString() << 1 << true;
        QTest::newRow("zero") << QStringLiteral("004") << QStringLiteral("0") << 1 << true;
        QTest::newRow("off") << QStringLiteral("004") << QStringLiteral("1") << 0 << true; // left as it was
        // Person 002 has no permit for a reminder item, so nothing opens even though the key is
        // missing, and the permit messages are switched off.
        QTest::newRow("no reminder items") << QStringLiteral("002") << QString() << 0 << false;
    }
    void tips()
    {
        QFETCH(QString, person);
        QFETCH(QString, tip);
        QFETCH(int, opened);
        QFETCH(bool, message);
        // Must come before open(), whose activation decides whether the reminders open.
        setTip(tip);
        session().ShowPermitMessage = true;
        open(person);
        frm_->FormActivate(); // a dialog closed: the reminders do not open again
        QCOMPARE(tips_, opened);
        QCOMPARE(session().ShowPermitMessage, message);
        // Looking for reminder items the person may not see must not show refusals, although
        // ShowPermitMessage was on when the window opened.
        QVERIFY(messages_.isEmpty());
    }

    // The answers are for the quit question and then the backup question. The "stay" row has one
    // answer because a no to the first must keep the second from being asked.
    void exit_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("backup");
        QTest::newRow("stay") << QList<bool>{false} << false << false;
        QTest::newRow("no backup") << QList<bool>{true, false} << true << false;
        QTest::newRow("backup") << QList<bool>{true, true} << true << true;
    }
    void exit()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, closed);
        QFETCH(bool, backup);
        // Removes the copy left by an earlier run of this test, which would make the check for the
        // file meaningless.
        QDir(home_ + QStringLiteral("/backup")).removeRecursively();
        open(QStringLiteral("001"));
        answers_ = answers;
        // close() returns false when the window refuses the close event, so its result tells
        // whether the exit went through.
        QCOMPARE(frm_->close(), closed);
        QCOMPARE(questions_.first(), QStringLiteral("确认退出系统吗？"));
        QCOMPARE(questions_.size(), answers.size());
        if (answers.size() > 1)
            QCOMPARE(questions_.at(1), QStringLiteral("退出前备份数据？"));
        const QString file = home_ + QStringLiteral("/backup/business.db");
        QCOMPARE(QFileInfo::exists(file), backup);
        if (backup) {
            QVERIFY(messages_.isEmpty());
            DbError err;
            auto copy = Db::openSqlite(QStringLiteral("frame.backup"), file, &err);
            QVERIFY(copy);
            // Opening the copy and counting the administrator and the three added persons shows
            // that it is a usable database, not just a file of that name.
            QCOMPARE(copy->scalar(QStringLiteral("select count(*) from person")).toInt(), 4);
            copy->close();
        }
    }

    // Closing the main window closes every open window as its user would: a window that
    // writes on closing writes (the material list's new row is in the database), and one that
    // stays open keeps the program open.
    void exitClosesOpenWindows_data()
    {
        QTest::addColumn<bool>("stubborn");
        QTest::newRow("writes") << false;
        QTest::newRow("stays open") << true;
    }
    void exitClosesOpenWindows()
    {
        QFETCH(bool, stubborn);
        open(QStringLiteral("001"));
        answers_ = {true, false};
        if (stubborn) {
            // Refuses every close request. It lives on the stack, so it is gone when the test
            // returns and can't hold up later ones.
            struct Stubborn : QWidget {
                void closeEvent(QCloseEvent *e) override { e->ignore(); }
            } stays;
            stays.show();
            QVERIFY(!frm_->close());
            // The backup question is missing from the list: open windows are closed before it is
            // asked, and the refusal ends the exit there.
            QCOMPARE(questions_, QStringList{QStringLiteral("确认退出系统吗？")});
            QVERIFY(frm_->isVisible());
            return;
        }
        // The QPointer turns null when the window is deleted, which is how the test can tell that
        // it was closed and not merely hidden.
        QPointer<commodity::TfrmMaterial> list = new commodity::TfrmMaterial(nullptr);
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->show();
        list->addMaterial();
        // The values are set but not saved by the test, so the row found in the database later
        // must have been written by the closing window.
        list->materials()->setValue(QStringLiteral("dm"), QStringLiteral("EXIT-1"));
        list->materials()->setValue(QStringLiteral("item"), QStringLiteral("铜线"));
        QVERIFY(frm_->close());
        QCOMPARE(questions_.value(0), QStringLiteral("确认退出系统吗？"));
        // WA_DeleteOnClose deletes through a posted event. No event loop runs here to deliver it,
        // so it is sent by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!list);
        QCOMPARE(dtmdlBusiness->ADOConnection1.scalar(QStringLiteral("select count(*) from material where dm='EXIT-1'")).toInt(), 1);
        QVERIFY(dtmdlBusiness->ADOConnection1.exec(QStringLiteral("delete from material where dm='EXIT-1'")));
    }

    // The command panel is as high as what it shows, whatever the window's height and the
    // page's controls (the period row comes and goes): no empty band below the buttons, the
    // grid takes the rest.
    void commandPanelFitsItsRows()
    {
        // The page area stands alone, without main window or sign-in, so its size is set by the
        // test and by nothing around it.
        PageArea area;
        area.resize(900, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto check = [&](const char *step) {
            // Layout changes are posted and not applied at once, so they must be delivered before
            // heights are read.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const int want = area.toolBarPanel->layout()->sizeHint().height();
            QVERIFY2(area.toolBarPanel->height() == want,
                     qPrintable(QStringLiteral("%1: panel %2, its rows %3").arg(QLatin1String(step)).arg(area.toolBarPanel->height()).arg(want)));
            // The grid, the panel and the splitter handle must fill the area exactly. A panel of
            // the right height would not be enough if space were lost elsewhere.
            QCOMPARE(area.pageStack->height() + area.toolBarPanel->height() + area.splitter->handleWidth(), area.height());
        };
        area.setControlsFor(QStringLiteral("报价单"));
        check("quotations");
        // The steps grow and shrink the window and swap the control rows in turn, so a panel that
        // kept an earlier height or scaled with the window would fail one of them.
        area.resize(900, 900);
        check("taller");
        area.setControlsFor(QStringLiteral("备忘录"));
        check("memo page, no mode box");
        area.resize(900, 450);
        check("lower");
        area.setControlsFor(QStringLiteral("供应商信息"));
        check("partner page");
        area.setControlsFor(QStringLiteral("报价单"));
        area.resize(900, 700);
        check("quotations again");
    }

private:
    // Signs the person in and shows a new main window. The sign-in works on the current row, so
    // locate() must succeed first, and it precedes the window, which reads the session's rights as
    // it activates.
    void open(const QString &person)
    {
        QVERIFY(dtmdlBusiness->adodtstPerson->requery());
        QVERIFY(dtmdlBusiness->adodtstPerson->locate(QStringLiteral("person_id"), person));
        applySignIn(*dtmdlBusiness->adodtstPerson);
        frm_ = new TfrmBusiness;
        frm_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm_));
        // Called directly so that the test doesn't depend on the window system activating the
        // window.
        frm_->FormActivate();
    }
    // Saves a picture only when KV_SHOT_DIR is set. The folder must exist already; a failed save
    // is ignored and doesn't fail the test.
    static void shot(QWidget *w, const char *name)
    {
        const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    QString home_;
    TfrmBusiness *frm_ = nullptr;
    QStringList questions_, messages_;
    // Replies for the question hook, first one first. A test fills it before the action that asks.
    QList<bool> answers_;
    int tips_ = 0;
    // The page passed at each opening. init() doesn't clear it, so dispatch() does so before
    // reading it.
    QList<int> tipPages_;
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFrame)
#include "test_frame.moc"
