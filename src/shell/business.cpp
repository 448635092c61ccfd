/*
 * Builds the main window and routes what the user picks in it. Tree nodes and the period, refresh
 * and mode buttons lead to navigate, which checks the right and then loads a page or falls back to
 * the dashboard; most menu and toolbar commands go by id through a registry instead. The
 * constructor lays out widgets, while FormActivate, queued on activation, fills the tree, the
 * rights and the status text. The session and the data modules are shared state: navigate writes
 * the period there before a page loads.
 */
#include "shell/business.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "shell/backup.h"
#include "data/logincontext.h"
#include "data/pageroutines_data.h"
#include "shell/login.h"
#include "forms/messages.h"
#include "forms/progress.h"
#include "shell/navigation.h"
#include "shell/pagearea.h"
#include "statistics/dashboardarea.h"
#include "statistics/tipwindow.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

TfrmBusiness *frmBusiness = nullptr;

namespace {

// The wait cursor of a piece of work, restored on every way out.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so uses may nest: the mode button's cursor is still
    // set while navigate sets and restores its own.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Null stands for three cases alike: no document module, a dataset not open, or no settings row.
// Callers test just the pointer.
Dataset *settingsRow()
{
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    return y && y->isOpen() && !y->isEmpty() ? y : nullptr;
}

// The days of the recent-days period (yuqi.mrts), as the settings row holds them now: read
// from the database, so a change saved meanwhile shows at the next page load.
int recentDays()
{
    Dataset *y = settingsRow();
    if (!y)
        return 0;
    const QVariant stored = y->db().scalar(QStringLiteral("select mrts from yuqi"));
    // When the query yields no value, the number the open dataset already holds is used.
    return stored.isValid() ? stored.toInt() : int(y->num(QStringLiteral("mrts")));
}

} // namespace

TfrmBusiness::TfrmBusiness(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TfrmBusiness"));
    setWindowTitle(QStringLiteral("《Korvalis》单机版 V4.78"));

    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->setObjectName(QStringLiteral("Panel1Splitter"));
    navigationPanel = new QWidget(mainSplitter_);
    navigationPanel->setObjectName(QStringLiteral("Panel1"));
    auto *navigationLayout = new QVBoxLayout(navigationPanel);
    navigationLayout->setContentsMargins(0, 0, 0, 0);
    navigationTree = new QTreeWidget(navigationPanel);
    navigationTree->setObjectName(QStringLiteral("TreeView1"));
    navigationTree->setAccessibleName(QStringLiteral("导航"));
    navigationTree->setHeaderHidden(true);
    navigationTree->setColumnCount(1);
    navigationLayout->addWidget(navigationTree);

    rightArea = new QStackedWidget(mainSplitter_);
    dashboardArea = new DashboardArea(rightArea);
    pageArea = new PageArea(rightArea);
    rightArea->addWidget(dashboardArea);
    rightArea->addWidget(pageArea);
    rightArea->setCurrentWidget(dashboardArea);
    // Extra width goes to the right side alone; the first sizes, 200 and 824, add up to the
    // window's starting width of 1024.
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);
    mainSplitter_->setSizes({200, 824});
    setCentralWidget(mainSplitter_);

    const int widths[3] = {400, 200, 300};
    for (int i = 0; i < 3; ++i) {
        statusPanel[i] = new QLabel(this);
        statusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanel[i]->setMinimumWidth(widths[i]);
        // Only the last panel stretches; the first two keep to their minimum widths and their
        // text.
        statusBar()->addWidget(statusPanel[i], i == 2 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // The handler is stored outside this window and may be called after the label is gone; the
    // guarded pointer is null by then and the text is dropped.
    setStatusTextHandler([panel = QPointer<QLabel>(statusPanel[1])](const QString &text) {
        if (panel)
            panel->setText(text);
    });

    // Kept out of any layout, so it floats over the window; closeEvent centres and shows it.
    savingNotice = new QLabel(QStringLiteral("正在保存设置..."), this);
    savingNotice->setObjectName(QStringLiteral("Panel8"));
    savingNotice->setAlignment(Qt::AlignCenter);
    savingNotice->setFrameShape(QFrame::Box);
    savingNotice->setAutoFillBackground(true);
    savingNotice->resize(240, 60);
    savingNotice->hide();

    // The actions must exist before the connections below, since followPageCommands, which answers
    // commandsSynced, uses them without a null test.
    buildCommands();

    connect(navigationTree, &QTreeWidget::currentItemChanged, this, &TfrmBusiness::currentNodeChanged);
    connect(pageArea, &PageArea::periodClicked, this, &TfrmBusiness::redispatch);
    connect(pageArea, &PageArea::refreshClicked, this, &TfrmBusiness::redispatch);
    // The page takes the new mode first and is then loaded again through the normal route, with
    // its right checked anew.
    connect(pageArea, &PageArea::modeClicked, this, [this] {
        WaitCursor wait;
        pageArea->applyMode(pageArea->currentPage());
        redispatch();
    });
    connect(pageArea, &PageArea::commandsSynced, this, &TfrmBusiness::followPageCommands);

    resize(1024, 733);
    // Comes last: it centres the window by the size just set and enables actions made by
    // buildCommands.
    FormCreate();
}

void TfrmBusiness::FormCreate()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        // Centred, then 12 pixels higher: on a 1920 by 1080 screen the 1024 by 733 window goes to
        // x 448 and y 162, rounded from 161.5.
        move(qRound((g.width() - width()) / 2.0), qRound((g.height() - height()) / 2.0 - 12));
    }
    // While this is set, FormActivate shows the statistics panel; the first navigate clears it.
    DashboardPending = true;
    TreeBuilt = false;
    session().ConfirmEditorClose = true;
    // Enabled for the start only; FormActivate then decides by the user's position.
    actExportData->setEnabled(true);
    actImportData->setEnabled(true);
}

void TfrmBusiness::buildCommands()
{
    // The window owns each action. Captions repeat between toolbar and menu, so the object name is
    // what tells two such actions apart.
    auto action = [this](const QString &text, const char *name) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    toolPictureManager = action(QStringLiteral("图片管理"), "SpeedButton11");
    actPictureManager = action(QStringLiteral("图片管理器"), "N18");
    toolNewTemplate = action(QStringLiteral("新建模版"), "btnDesign");
    actNewTemplate = action(QStringLiteral("新建模版"), "N14");
    toolCodeTables = action(QStringLiteral("代码维护"), "btnDaima");
    actCodeTables = action(QStringLiteral("代码维护"), "N1");
    toolCommodityInOut = action(QStringLiteral("商品资料"), "btnDaoru");
    actImportCommodities = action(QStringLiteral("导入商品资料"), "N12");
    toolPartnerInOut = action(QStringLiteral("客户资料"), "SpeedButton14");
    toolNavigation = action(QStringLiteral("展开"), "SpeedButton13");
    toolOpenReport = action(QStringLiteral("打开报表"), "SpeedButton5");
    toolOpenReport->setToolTip(QStringLiteral("打开报表文件*.rmp"));
    toolTodayTips = action(QStringLiteral("今日提示"), "SpeedButton16");
    toolStatistics = action(QStringLiteral("统计"), "RxSpeedButton1");
    toolBackup = action(QStringLiteral("数据备份"), "btnBackup");
    actBackup = action(QStringLiteral("数据备份"), "N8");
    toolExit = action(QStringLiteral("退出"), "btnExit");
    actExit = action(QStringLiteral("退出"), "mnExit");
    actChangePassword = action(QStringLiteral("修改密码"), "N3");
    actMyRights = action(QStringLiteral("查看我的操作权限"), "N45");
    actUserAdmin = action(QStringLiteral("用户管理"), "N4");
    actClearData = action(QStringLiteral("清除数据"), "N43");
    actCompact = action(QStringLiteral("数据优化"), "N9");
    actExportData = action(QStringLiteral("导出数据"), "N10");
    actImportData = action(QStringLiteral("导入数据"), "N11");
    actExportPrices = action(QStringLiteral("调整商品出口价格"), "N44");
    actApproval = action(QStringLiteral("审批功能"), "N17");
    actHelp = action(QStringLiteral("帮助"), "H2");
    toolHelp = action(QStringLiteral("在线帮助"), "SpeedButton19");

    statisticsMenu = new QMenu(this);
    statisticsMenu->setObjectName(QStringLiteral("PopupMenu7"));
    actDefaultStats = action(QStringLiteral("默认统计"), "nMr");
    actBusinessStats = action(QStringLiteral("业务统计"), "nYw");
    actDocumentStats = action(QStringLiteral("单证统计"), "nDz");
    actMarketingStats = action(QStringLiteral("营销统计"), "nYx");
    actProductStats = action(QStringLiteral("产品统计"), "nCp");
    actCustomerStats = action(QStringLiteral("客户统计"), "nCust");
    actSupplierStats = action(QStringLiteral("供应商统计"), "nSup");
    actProductDealStats = action(QStringLiteral("产品成交统计"), "nCpCjTj");
    for (QAction *a : {actDefaultStats, actBusinessStats, actDocumentStats, actMarketingStats, actProductStats,
                       actCustomerStats, actSupplierStats, actProductDealStats}) {
        statisticsMenu->addAction(a);
        // The caption itself selects the dashboard, so changing a menu text also changes what
        // showDashboard is asked for.
        connect(a, &QAction::triggered, this, [this, a] { openDashboard(a->text()); });
    }
    toolStatistics->setMenu(statisticsMenu);

    auto *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addActions({actPictureManager, actImportCommodities});
    file->addSeparator();
    file->addAction(actExit);
    auto *sys = menuBar()->addMenu(QStringLiteral("系统功能"));
    sys->addActions({actCodeTables, actChangePassword, actMyRights, actUserAdmin});
    sys->addSeparator();
    sys->addActions({actClearData, actBackup, actCompact, actExportData, actImportData, actExportPrices});
    sys->addSeparator();
    sys->addAction(actApproval);
    menuBar()->addMenu(QStringLiteral("模版"))->addAction(actNewTemplate);
    menuBar()->addMenu(QStringLiteral("帮助"))->addAction(actHelp);

    auto *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({toolNavigation, toolPictureManager, toolNewTemplate, toolCodeTables, toolCommodityInOut, toolPartnerInOut,
                     toolOpenReport, toolTodayTips, toolStatistics, toolBackup, toolHelp, toolExit});
    // The statistics action has no handler of its own, so a click anywhere on its button has to
    // open the menu.
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(toolStatistics)))
        b->setPopupMode(QToolButton::InstantPopup);

    // Both go through close(), so that closeEvent can ask, close the other windows and offer the
    // backup.
    for (QAction *a : {actExit, toolExit})
        connect(a, &QAction::triggered, this, &QWidget::close);
    connect(toolTodayTips, &QAction::triggered, this, [this] { openTodayTips(this); });
    connect(toolNavigation, &QAction::triggered, this, [this] {
        // The button's text is the state. It starts as "展开" with the panel visible: the first
        // click hides the panel and sets "收缩", the next shows it and sets "展开" again. Changing
        // either text means changing this test.
        const bool show = toolNavigation->text() != QStringLiteral("展开");
        navigationPanel->setVisible(show);
        toolNavigation->setText(show ? QStringLiteral("展开") : QStringLiteral("收缩"));
    });
    // Every other command goes through the registry: the window of another subsystem
    // answers it, or the user is told that its window is not installed yet.
    const std::pair<QAction *, const QString *> commands[] = {
        {toolPictureManager, &cmd::PictureManager}, {actPictureManager, &cmd::PictureManager},
        {toolNewTemplate, &cmd::NewTemplate},       {actNewTemplate, &cmd::NewTemplate},
        {toolCodeTables, &cmd::CodeTables},         {actCodeTables, &cmd::CodeTables},
        {toolCommodityInOut, &cmd::CommodityInOut}, {actImportCommodities, &cmd::CommodityInOut},
        {toolPartnerInOut, &cmd::PartnerInOut},     {toolOpenReport, &cmd::OpenReport},
        {toolBackup, &cmd::Backup},                 {actBackup, &cmd::Backup},
        {actChangePassword, &cmd::ChangePassword},  {actMyRights, &cmd::MyRights},
        {actUserAdmin, &cmd::UserAdmin},            {actClearData, &cmd::ClearData},
        {actCompact, &cmd::Compact},                {actExportData, &cmd::ExportData},
        {actImportData, &cmd::ImportData},          {actExportPrices, &cmd::ExportPrices},
        {actApproval, &cmd::Approval},              {actHelp, &cmd::Help},
        {toolHelp, &cmd::Help},
    };
    // A toolbar button and its menu entry share one id, as toolBackup and actBackup do, so both
    // run the same command.
    for (const auto &[a, id] : commands)
        bindCommand(a, *id);
}

void TfrmBusiness::bindCommand(QAction *action, const QString &id)
{
    action->setProperty("kvCommand", id);
    // The id is copied into the handler, while the context is made at each click, so the command
    // gets the module and node current at that moment.
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id, commandContext()); });
}

CommandContext TfrmBusiness::commandContext()
{
    const QTreeWidgetItem *node = navigationTree->currentItem();
    // With no node selected the caption is empty, and the command has to cope with that.
    return {this, session().ModuleCode, node ? node->text(0) : QString()};
}

void TfrmBusiness::followPageCommands()
{
    // The template command acts on the current record of the page, as the page's own
    // template button does; outside a list page it decides by the selected node.
    const ListPage *page = pageAreaShown() ? pageArea->currentPage() : nullptr;
    // With the dashboard in front, page is null even if a page is still loaded behind it, and the
    // command stays enabled.
    const bool on = !page || page->commandEnabled(QStringLiteral("新建模版")) || pageArea->showsPlaceholder();
    toolNewTemplate->setEnabled(on);
    actNewTemplate->setEnabled(on);
}

bool TfrmBusiness::CheckPermit(const QString &item, ItemRights *out)
{
    // The qualifier is needed: inside the class the bare name finds this member and hides the free
    // function. This window is passed as the parent.
    return kv::CheckPermit(item, out, this);
}

void TfrmBusiness::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // The event also comes when the window loses activation, hence the second test. The call is
    // queued so that dialogs opened by FormActivate do not run inside the event's delivery.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, &TfrmBusiness::FormActivate, Qt::QueuedConnection);
}

void TfrmBusiness::FormActivate()
{
    // A dialog that the activation itself opens activates the window again when it closes.
    if (activating_)
        return;
    // Set until the last line. A return added in between must clear it as well, or later
    // activations would do nothing.
    activating_ = true;
    // Without a settings row the session keeps the picture size it has.
    if (Dataset *y = settingsRow()) {
        session().PictureWidth = int(y->num(QStringLiteral("picw")));
        session().PictureHeight = int(y->num(QStringLiteral("pich")));
    }
    // Built at the first activation only; a rebuild clears the tree and with it the user's
    // selection and opened branches.
    if (!TreeBuilt) {
        MakeTreeView();
        TreeBuilt = true;
    }
    setGridHeight(0.68);
    statusPanel[0]->setText(QStringLiteral("当前登录者：") + session().CurrentUserName.trimmed() + QStringLiteral("   部门：")
                            + session().CurrentDepart.trimmed() + QStringLiteral("  职务：") + session().CurrentPosition);
    // Decided by the exact text of the position, untrimmed, not by a right; the price command
    // below goes by a right instead.
    const bool executive = session().CurrentPosition == QStringLiteral("系统管理员") || session().CurrentPosition == QStringLiteral("总经理");
    for (QAction *a : {actUserAdmin, actApproval, actExportData, actImportData, actClearData})
        a->setEnabled(executive);
    actExportPrices->setEnabled(hasRight(Right::updateprice));
    setWindowTitle(QStringLiteral("《Korvalis》单机版 V4.78"));
    tipProbe();
    // Read at each activation, so a number of days changed in the settings meanwhile reaches the
    // period control.
    pageArea->setRecentDays(recentDays());
    // The entries start enabled, and a missing right switches its entry off.
    if (!hasRight(Right::mrtj))
        actDefaultStats->setEnabled(false);
    if (!hasRight(Right::ywtj))
        actBusinessStats->setEnabled(false);
    if (!hasRight(Right::cptj))
        actProductStats->setEnabled(false);
    if (!hasRight(Right::dztj))
        actDocumentStats->setEnabled(false);
    // Once navigate has cleared the flag, coming back to the window leaves the right side as the
    // user left it.
    if (DashboardPending)
        dashboardArea->ShowTjPanel();
    // Hidden for every user, whatever their rights.
    for (QAction *a : {actCustomerStats, actSupplierStats, actProductDealStats, actMarketingStats})
        a->setVisible(false);
    activating_ = false;
}

void TfrmBusiness::tipProbe()
{
    // The reminder items are checked for their own sake: the current page's rights stay.
    const Db db = dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db();
    // Becomes true at the first item granted, which also ends the loop; without a valid database
    // it stays false and no reminder window opens.
    bool any = false;
    if (db.isValid()) {
        static const QStringList items = QString::fromUtf8("待交货商品 待装运商品 待付货款 待收外汇 跟单提示 提示设置")
                                             .split(QLatin1Char(' '));
        for (const QString &item : items)
            if ((any = permitFor(db, item).granted))
                break;
    }
    if (!any) {
        session().ShowPermitMessage = false;
        return;
    }
    // A missing entry and "0" both let the window open; another value keeps it closed, as does
    // TipPending being false.
    const QString tip = QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).value(QStringLiteral("Tip")).toString();
    if (session().TipPending && (tip.isEmpty() || tip == QStringLiteral("0"))) {
        // Set before the reminder window opens, so that it is in force while that window runs.
        session().ShowPermitMessage = true;
        openTodayTips(this);
    }
}

void TfrmBusiness::MakeTreeView()
{
    // Clearing and refilling may change the current item; unblocked, that would start navigate on
    // a half-built tree.
    const QSignalBlocker block(navigationTree);
    navigationTree->clear();
    // Tested after clear(), so without the data module the tree is left empty.
    if (!dtmdlBusiness)
        return;
    DbError err;
    const NavNode root = buildNavigation(dtmdlBusiness->ADOConnection1, session().CurrentPersonId, &err);
    auto *top = new QTreeWidgetItem(navigationTree, QStringList{root.caption});
    top->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
    addNodes(top, root);
    // Reported after the nodes are added, so whatever buildNavigation returned is usable in spite
    // of the error.
    if (err.isSet())
        showMessage(this, QStringLiteral("操作提示"), err.message + QLatin1Char('\n') + err.cause);
}

void TfrmBusiness::addNodes(QTreeWidgetItem *parent, const NavNode &node)
{
    // Goes down depth first and keeps the order of the children; only nodes flagged as groups get
    // the folder icon.
    for (const NavNode &c : node.children) {
        auto *item = new QTreeWidgetItem(parent, QStringList{c.caption});
        if (c.group)
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        addNodes(item, c);
    }
}

static void appendItemText(const QTreeWidgetItem *item, int depth, QString &out)
{
    // Two spaces per level, then "+ " for a node with children. The top node gets the sign even
    // when empty; a leaf at depth 2 is four spaces and its caption.
    out += QString(depth * 2, QLatin1Char(' ')) + (item->childCount() > 0 || depth == 0 ? QStringLiteral("+ ") : QString())
        + item->text(0) + QLatin1Char('\n');
    for (int i = 0; i < item->childCount(); ++i)
        appendItemText(item->child(i), depth + 1, out);
}

// Lists the whole tree as text, one node a line, whether or not its branch is expanded.
QString TfrmBusiness::treeText() const
{
    QString out;
    for (int i = 0; i < navigationTree->topLevelItemCount(); ++i)
        appendItemText(navigationTree->topLevelItem(i), 0, out);
    return out;
}

bool TfrmBusiness::selectNode(const QString &caption)
{
    // Searches all levels for the whole caption; if it occurs more than once, the first match is
    // taken.
    const auto found = navigationTree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    // This emits currentItemChanged and so loads the page, unless the node is already current. The
    // true below means the node was found, not that its page was allowed.
    navigationTree->setCurrentItem(found.first());
    return true;
}

void TfrmBusiness::currentNodeChanged()
{
    QTreeWidgetItem *item = navigationTree->currentItem();
    if (!item)
        return;
    // Opens a group at the click that selects it.
    item->setExpanded(true);
    navigate(item->text(0));
}

void TfrmBusiness::redispatch()
{
    // Loads the current node again; the tree sends no signal when its current item stays the same.
    // Without a selection nothing happens.
    if (QTreeWidgetItem *item = navigationTree->currentItem())
        navigate(item->text(0));
}

void TfrmBusiness::navigate(const QString &caption)
{
    // From here on the user has chosen a place, so activation no longer brings up the statistics
    // panel.
    DashboardPending = false;
    QElapsedTimer clock;
    clock.start();
    // Painted now: the load below keeps the event loop from painting until it ends.
    statusPanel[1]->setText(QStringLiteral("正在读取数据..."));
    statusPanel[1]->repaint();
    {
        WaitCursor wait;
        // Read once and given to both calls, so the control and the computed dates rest on the
        // same number. The dates go into the session, from which the page context below copies
        // them.
        const int days = recentDays();
        pageArea->setRecentDays(days);
        pageArea->periodDates(&session().PeriodStart, &session().PeriodEnd, days);
        pageArea->setControlsFor(caption);
        const QString item = permitItemFor(caption);
        // A group, or a caption without a permit item, has no page to load and shows the
        // dashboard.
        if (isGroupCaption(caption) || item.isEmpty()) {
            HideMainPanel();
        } else if (tipPageOfItem(caption) >= 0) {
            // A reminder item has no page of its own: it opens today's reminders on its
            // page, after its own check; the page area stays as it was.
            if (CheckPermit(item))
                openTodayTips(this, caption);
        } else {
            ItemRights rights;
            if (CheckPermit(item, &rights)) {
                // Runs ahead of the load, so the page reads its rows after the pass is done.
                // Answering no skips the pass, and the page still loads.
                runOverduePass(caption);
                ListPage *page = pageArea->showPage(caption);
                PageContext ctx{caption, rights, pageArea->periodOn(), session().PeriodStart, session().PeriodEnd, pageArea->statisticsMode()};
                // The mode is applied before load(), which fills the page by the context just
                // made.
                pageArea->applyMode(page);
                page->load(ctx);
                // Asked after the load, when the page may know a title of its own; an empty one is
                // replaced by the node's caption.
                const QString title = page->pageTitle();
                pageArea->setTitle(title.isEmpty() ? QStringLiteral("当前功能：") + caption : title);
                ShowMainPanel();
            } else {
                // A refused right leaves no earlier page in view under the newly selected node.
                HideMainPanel();
            }
        }
    }
    // Milliseconds shown as seconds, 1234 as 1.234. The clock also covers the time the user takes
    // to answer a question on the way.
    statusPanel[1]->setText(QStringLiteral("响应时间：") + QString::number(clock.elapsed() / 1000.0) + QStringLiteral("秒"));
}

void TfrmBusiness::runOverduePass(const QString &caption)
{
    const auto overdue = overduePassBefore(caption);
    // The tests run left to right, so the user is asked only when this caption has a pass and the
    // document module is there to run it.
    if (!overdue || !dtmdlDocument || !askYesNo(this, QStringLiteral("操作提示"), overdue->question))
        return;
    DbError err;
    OverduePass result;
    // A pass the user cancelled also returns false, but is not reported as an error.
    if (!overdue->pass(dtmdlDocument->connection(), QDate::currentDate(), &result, &err, frmProgress) && !result.cancelled)
        showMessage(this, QStringLiteral("操作提示"), err.message + (err.cause.isEmpty() ? QString() : QLatin1Char('\n') + err.cause));
}

void TfrmBusiness::ShowMainPanel()
{
    rightArea->setCurrentWidget(pageArea);
    pageArea->pageStack->show();
    pageArea->splitter->show();
    const ListPage *page = pageArea->currentPage();
    // A page may do without the tool bar; with no current page it is hidden as well.
    pageArea->setToolBarVisible(page && page->showsToolBar());
    // Called after the switch, because pageAreaShown() looks at the widget in front.
    followPageCommands();
}

void TfrmBusiness::HideMainPanel()
{
    // The page stays loaded behind the dashboard; only the widget in front changes, and the
    // commands must follow that.
    rightArea->setCurrentWidget(dashboardArea);
    followPageCommands();
}

bool TfrmBusiness::pageAreaShown() const { return rightArea->currentWidget() == pageArea; }

void TfrmBusiness::openDashboard(const QString &caption)
{
    dashboardArea->AdjustPanelSize();
    dashboardArea->showDashboard(caption);
    // The dashboard is sized and filled first, then brought to the front.
    HideMainPanel();
}

void TfrmBusiness::setGridHeight(double share)
{
    // The share is taken of the window's height, the rest of the page area's, with at least 60
    // pixels below. At height 733 and 0.7 the grid gets 513; a page area of 560 would leave 47, so
    // the lower part gets 60.
    const int grid = qRound(height() * share);
    pageArea->splitter->setSizes({grid, qMax(60, pageArea->height() - grid)});
}

void TfrmBusiness::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    // Each change of size divides the page area anew, so a divider moved by hand lasts until the
    // next one.
    setGridHeight(0.7);
    dashboardArea->AdjustPanelSize();
}

bool TfrmBusiness::closeOtherWindows()
{
    // Held by guarded pointers: closing one window may delete others (its own dialogs).
    QList<QPointer<QWidget>> windows;
    // Listed before anything closes, since closing changes the set of top-level widgets. The type
    // test leaves out popups, tool windows and tooltips.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            windows.append(w);
    for (const QPointer<QWidget> &w : std::as_const(windows)) {
        // Skips windows already deleted along with another one and those that are merely hidden.
        if (!w || !w->isVisible())
            continue;
        w->close();
        // Still visible after close() means the window refused. The rest are then left alone,
        // while those closed before it stay closed.
        if (w && w->isVisible())
            return false;
    }
    return true;
}

void TfrmBusiness::closeEvent(QCloseEvent *e)
{
    // Asked first, so that a "no" leaves every other window open and untouched.
    if (!askYesNo(this, QStringLiteral("操作提示"), QStringLiteral("确认退出系统吗？"))) {
        e->ignore();
        return;
    }
    // Every open window closes as the user would close it: editors ask or save, windows that
    // write on closing write; one that stays open (a refused write, "取消") keeps the program.
    if (!closeOtherWindows()) {
        e->ignore();
        return;
    }
    // The embedded database can be copied on the way out; a server is backed up by its owner.
    const Db db = dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db();
    // Offered after the other windows have closed, so that what they wrote on closing is in the
    // copy.
    if (db.isValid() && db.isSqlite()
        && askYesNo(this, QStringLiteral("操作提示"), QStringLiteral("退出前备份数据？"))) {
        WaitCursor wait;
        DbError err;
        // A failed backup is reported but does not stop the exit.
        if (!backupDatabase(db, exitBackupFile(), &err))
            showMessage(this, QStringLiteral("操作提示"),
                        QStringLiteral("数据备份未完成：") + err.message + QLatin1Char('\n') + err.cause);
    }
    // Placed now, because the window may have been resized since the notice was made.
    savingNotice->move((width() - savingNotice->width()) / 2, (height() - savingNotice->height()) / 2);
    savingNotice->show();
    savingNotice->raise();
    // Lets the notice be painted before the program goes on to end.
    QApplication::processEvents();
    e->accept();
    QCoreApplication::quit();
}

} // namespace kv

#include "moc_business.cpp"
