#include "shell/business.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/globals.h"
#include "data/start.h"
#include "shell/backup.h"
#include "shell/logincontext.h"
#include "shell/login.h"
#include "shell/messages.h"
#include "shell/navigation.h"
#include "shell/pagearea.h"
#include "statistics/tipstub.h"

#include <QAction>
#include <QApplication>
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
QString MainIniPath;
QString RegistryKeyPath;
bool DashboardPending = false;
bool TreeBuilt = false;
int PictureWidth = 0;
int PictureHeight = 0;
bool ConfirmEditorClose = false;
int ContractPrintFormat = 0;

namespace {

// The wait cursor of a piece of work, restored on every way out.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

Dataset *settingsRow()
{
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    return y && y->isOpen() && !y->isEmpty() ? y : nullptr;
}

int recentDays()
{
    Dataset *y = settingsRow();
    return y ? int(y->num(QStringLiteral("mrts"))) : 0;
}

} // namespace

TfrmBusiness::TfrmBusiness(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TfrmBusiness"));
    setWindowTitle(QStringLiteral("《Korvalis》单机版 V4.78"));

    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->setObjectName(QStringLiteral("Panel1Splitter"));
    auto *panel1 = new QWidget(mainSplitter_);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto *pl = new QVBoxLayout(panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeWidget(panel1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setAccessibleName(QStringLiteral("导航"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    pl->addWidget(TreeView1);

    rightArea = new QStackedWidget(mainSplitter_);
    pnlMain = new DashboardArea(rightArea);
    pnlClient = new PageArea(rightArea);
    rightArea->addWidget(pnlMain);
    rightArea->addWidget(pnlClient);
    rightArea->setCurrentWidget(pnlMain);
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);
    mainSplitter_->setSizes({200, 824});
    setCentralWidget(mainSplitter_);

    const int widths[3] = {400, 200, 300};
    for (int i = 0; i < 3; ++i) {
        statusPanel[i] = new QLabel(this);
        statusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanel[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(statusPanel[i], i == 2 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    Panel8 = new QLabel(QStringLiteral("正在保存设置..."), this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setAlignment(Qt::AlignCenter);
    Panel8->setFrameShape(QFrame::Box);
    Panel8->setAutoFillBackground(true);
    Panel8->resize(240, 60);
    Panel8->hide();

    buildCommands();

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TfrmBusiness::currentNodeChanged);
    connect(pnlClient, &PageArea::periodClicked, this, &TfrmBusiness::redispatch);
    connect(pnlClient, &PageArea::refreshClicked, this, &TfrmBusiness::redispatch);
    connect(pnlClient, &PageArea::modeClicked, this, [this] {
        WaitCursor wait;
        pnlClient->applyMode(pnlClient->currentPage());
        redispatch();
    });

    resize(1024, 733);
    FormCreate();
}

void TfrmBusiness::FormCreate()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        move(qRound((g.width() - width()) / 2.0), qRound((g.height() - height()) / 2.0 - 12));
    }
    MainIniPath = QDir(installFolder()).filePath(QStringLiteral("main.ini"));
    RegistryKeyPath = QStringLiteral("Dravon/Korvalis");
    DashboardPending = true;
    TreeBuilt = false;
    ConfirmEditorClose = true;
    ContractPrintFormat = 1;
    SkipFormScaling = true;
    N10->setEnabled(true);
    N11->setEnabled(true);
}

void TfrmBusiness::buildCommands()
{
    auto action = [this](const QString &text, const char *name) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    SpeedButton11 = action(QStringLiteral("图片管理"), "SpeedButton11");
    N18 = action(QStringLiteral("图片管理器"), "N18");
    btnDesign = action(QStringLiteral("新建模版"), "btnDesign");
    N14 = action(QStringLiteral("新建模版"), "N14");
    btnDaima = action(QStringLiteral("代码维护"), "btnDaima");
    N1 = action(QStringLiteral("代码维护"), "N1");
    btnDaoru = action(QStringLiteral("商品资料"), "btnDaoru");
    N12 = action(QStringLiteral("导入商品资料"), "N12");
    SpeedButton14 = action(QStringLiteral("客户资料"), "SpeedButton14");
    SpeedButton5 = action(QStringLiteral("打开报表"), "SpeedButton5");
    SpeedButton5->setToolTip(QStringLiteral("打开报表文件*.rmp"));
    SpeedButton16 = action(QStringLiteral("今日提示"), "SpeedButton16");
    RxSpeedButton1 = action(QStringLiteral("统计"), "RxSpeedButton1");
    btnBackup = action(QStringLiteral("数据备份"), "btnBackup");
    N8 = action(QStringLiteral("数据备份"), "N8");
    btnExit = action(QStringLiteral("退出"), "btnExit");
    mnExit = action(QStringLiteral("退出"), "mnExit");
    N3 = action(QStringLiteral("修改密码"), "N3");
    N45 = action(QStringLiteral("查看我的操作权限"), "N45");
    N4 = action(QStringLiteral("用户管理"), "N4");
    N43 = action(QStringLiteral("清除数据"), "N43");
    N9 = action(QStringLiteral("数据优化"), "N9");
    N10 = action(QStringLiteral("导出数据"), "N10");
    N11 = action(QStringLiteral("导入数据"), "N11");
    N44 = action(QStringLiteral("调整商品出口价格"), "N44");
    N17 = action(QStringLiteral("审批功能"), "N17");
    H2 = action(QStringLiteral("帮助"), "H2");

    PopupMenu7 = new QMenu(this);
    PopupMenu7->setObjectName(QStringLiteral("PopupMenu7"));
    nMr = action(QStringLiteral("默认统计"), "nMr");
    nYw = action(QStringLiteral("业务统计"), "nYw");
    nDz = action(QStringLiteral("单证统计"), "nDz");
    nYx = action(QStringLiteral("营销统计"), "nYx");
    nCp = action(QStringLiteral("产品统计"), "nCp");
    nCust = action(QStringLiteral("客户统计"), "nCust");
    nSup = action(QStringLiteral("供应商统计"), "nSup");
    nCpCjTj = action(QStringLiteral("产品成交统计"), "nCpCjTj");
    for (QAction *a : {nMr, nYw, nDz, nYx, nCp, nCust, nSup, nCpCjTj}) {
        PopupMenu7->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { openDashboard(a->text()); });
    }
    RxSpeedButton1->setMenu(PopupMenu7);

    auto *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addActions({N18, N12});
    file->addSeparator();
    file->addAction(mnExit);
    auto *sys = menuBar()->addMenu(QStringLiteral("系统功能"));
    sys->addActions({N1, N3, N45, N4});
    sys->addSeparator();
    sys->addActions({N43, N8, N9, N10, N11, N44});
    sys->addSeparator();
    sys->addAction(N17);
    menuBar()->addMenu(QStringLiteral("模版"))->addAction(N14);
    menuBar()->addMenu(QStringLiteral("帮助"))->addAction(H2);

    auto *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({SpeedButton11, btnDesign, btnDaima, btnDaoru, SpeedButton14, SpeedButton5, SpeedButton16,
                     RxSpeedButton1, btnBackup, btnExit});
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(RxSpeedButton1)))
        b->setPopupMode(QToolButton::InstantPopup);

    for (QAction *a : {mnExit, btnExit})
        connect(a, &QAction::triggered, this, &QWidget::close);
    connect(N3, &QAction::triggered, this, [this] {
        TfrmChangePassword dlg(this);
        dlg.exec();
    });
    connect(SpeedButton16, &QAction::triggered, this, [this] { openTodayTips(this); });
}

bool TfrmBusiness::CheckPermit(const QString &item, ItemRights *out)
{
    return kv::CheckPermit(item, out, this);
}

void TfrmBusiness::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, &TfrmBusiness::FormActivate, Qt::QueuedConnection);
}

void TfrmBusiness::FormActivate()
{
    // A dialog that the activation itself opens activates the window again when it closes.
    if (activating_)
        return;
    activating_ = true;
    if (Dataset *y = settingsRow()) {
        PictureWidth = int(y->num(QStringLiteral("picw")));
        PictureHeight = int(y->num(QStringLiteral("pich")));
    }
    if (!TreeBuilt) {
        MakeTreeView();
        TreeBuilt = true;
    }
    setGridHeight(0.68);
    statusPanel[0]->setText(QStringLiteral("当前登录者：") + CurrentUserName.trimmed() + QStringLiteral("   部门：")
                            + CurrentDepart.trimmed() + QStringLiteral("  职务：") + CurrentPosition);
    const bool executive = CurrentPosition == QStringLiteral("系统管理员") || CurrentPosition == QStringLiteral("总经理");
    for (QAction *a : {N4, N17, N10, N11, N43})
        a->setEnabled(executive);
    N44->setEnabled(hasRight(Right::updateprice));
    setWindowTitle(QStringLiteral("《Korvalis》单机版 V4.78"));
    tipProbe();
    pnlClient->setRecentDays(recentDays());
    if (!hasRight(Right::mrtj))
        nMr->setEnabled(false);
    if (!hasRight(Right::ywtj))
        nYw->setEnabled(false);
    if (!hasRight(Right::cptj))
        nCp->setEnabled(false);
    if (!hasRight(Right::dztj))
        nDz->setEnabled(false);
    if (DashboardPending)
        pnlMain->ShowTjPanel();
    for (QAction *a : {nCust, nSup, nCpCjTj, nYx})
        a->setVisible(false);
    activating_ = false;
}

void TfrmBusiness::tipProbe()
{
    // The reminder items are checked for their own sake: the current page's rights stay.
    const Db db = dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db();
    bool any = false;
    if (db.isValid()) {
        static const QStringList items = QString::fromUtf8("待交货商品 待装运商品 待付货款 待收外汇 跟单提示 提示设置")
                                             .split(QLatin1Char(' '));
        for (const QString &item : items)
            if ((any = permitFor(db, item).granted))
                break;
    }
    if (!any) {
        ShowPermitMessage = false;
        return;
    }
    const QString tip = QSettings(QStringLiteral("Dravon"), QStringLiteral("Korvalis")).value(QStringLiteral("Tip")).toString();
    if (TipPending && (tip.isEmpty() || tip == QStringLiteral("0"))) {
        ShowPermitMessage = true;
        openTodayTips(this);
    }
}

void TfrmBusiness::MakeTreeView()
{
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    if (!dtmdlBusiness)
        return;
    DbError err;
    const NavNode root = buildNavigation(dtmdlBusiness->ADOConnection1, CurrentPersonId, &err);
    auto *top = new QTreeWidgetItem(TreeView1, QStringList{root.caption});
    top->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
    addNodes(top, root);
    if (err.isSet())
        showMessage(this, QStringLiteral("操作提示"), err.message + QLatin1Char('\n') + err.cause);
}

void TfrmBusiness::addNodes(QTreeWidgetItem *parent, const NavNode &node)
{
    for (const NavNode &c : node.children) {
        auto *item = new QTreeWidgetItem(parent, QStringList{c.caption});
        if (c.group)
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        addNodes(item, c);
    }
}

static void appendItemText(const QTreeWidgetItem *item, int depth, QString &out)
{
    out += QString(depth * 2, QLatin1Char(' ')) + (item->childCount() > 0 || depth == 0 ? QStringLiteral("+ ") : QString())
        + item->text(0) + QLatin1Char('\n');
    for (int i = 0; i < item->childCount(); ++i)
        appendItemText(item->child(i), depth + 1, out);
}

QString TfrmBusiness::treeText() const
{
    QString out;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        appendItemText(TreeView1->topLevelItem(i), 0, out);
    return out;
}

bool TfrmBusiness::selectNode(const QString &caption)
{
    const auto found = TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    TreeView1->setCurrentItem(found.first());
    return true;
}

void TfrmBusiness::currentNodeChanged()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    item->setExpanded(true);
    navigate(item->text(0));
}

void TfrmBusiness::redispatch()
{
    if (QTreeWidgetItem *item = TreeView1->currentItem())
        navigate(item->text(0));
}

void TfrmBusiness::navigate(const QString &caption)
{
    DashboardPending = false;
    QElapsedTimer clock;
    clock.start();
    statusPanel[1]->setText(QStringLiteral("正在读取数据..."));
    {
        WaitCursor wait;
        pnlClient->periodDates(&PeriodStart, &PeriodEnd, recentDays());
        pnlClient->setControlsFor(caption);
        const QString item = permitItemFor(caption);
        if (isGroupCaption(caption)) {
            HideMainPanel();
        } else if (!item.isEmpty()) {
            ItemRights rights;
            if (CheckPermit(item, &rights)) {
                ListPage *page = pnlClient->showPage(caption);
                if (page) {
                    PageContext ctx{caption, rights, pnlClient->periodOn(), PeriodStart, PeriodEnd,
                                    pnlClient->statisticsMode()};
                    pnlClient->applyMode(page);
                    page->load(ctx);
                }
                const QString title = page ? page->pageTitle() : QString();
                pnlClient->setTitle(title.isEmpty() ? QStringLiteral("当前功能：") + caption : title);
                ShowMainPanel();
            } else {
                HideMainPanel();
            }
        }
    }
    statusPanel[1]->setText(QStringLiteral("响应时间：") + QString::number(clock.elapsed() / 1000.0) + QStringLiteral("秒"));
}

void TfrmBusiness::ShowMainPanel()
{
    rightArea->setCurrentWidget(pnlClient);
    pnlClient->pnlGrid->show();
    pnlClient->Splitter2->show();
    ListPage *page = pnlClient->currentPage();
    pnlClient->setToolBarVisible(!page || page->showsToolBar());
}

void TfrmBusiness::HideMainPanel()
{
    rightArea->setCurrentWidget(pnlMain);
}

bool TfrmBusiness::pageAreaShown() const { return rightArea->currentWidget() == pnlClient; }

void TfrmBusiness::openDashboard(const QString &caption)
{
    pnlMain->AdjustPanelSize();
    pnlMain->showDashboard(caption);
    HideMainPanel();
}

void TfrmBusiness::setGridHeight(double share)
{
    const int grid = qRound(height() * share);
    pnlClient->Splitter2->setSizes({grid, qMax(60, pnlClient->height() - grid)});
}

void TfrmBusiness::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    setGridHeight(0.7);
    pnlMain->AdjustPanelSize();
}

void TfrmBusiness::closeEvent(QCloseEvent *e)
{
    if (!askYesNo(this, QStringLiteral("操作提示"), QStringLiteral("确认退出系统吗？"))) {
        e->ignore();
        return;
    }
    // The embedded database can be copied on the way out; a server is backed up by its owner.
    const Db db = dtmdlBusiness ? dtmdlBusiness->ADOConnection1 : Db();
    if (db.isValid() && db.isSqlite()
        && askYesNo(this, QStringLiteral("操作提示"), QStringLiteral("退出前备份数据？"))) {
        WaitCursor wait;
        DbError err;
        if (!backupDatabase(db, exitBackupFile(), &err))
            showMessage(this, QStringLiteral("操作提示"),
                        QStringLiteral("数据备份未完成：") + err.message + QLatin1Char('\n') + err.cause);
    }
    Panel8->move((width() - Panel8->width()) / 2, (height() - Panel8->height()) / 2);
    Panel8->show();
    Panel8->raise();
    QApplication::processEvents();
    e->accept();
    QCoreApplication::quit();
}

} // namespace kv
