#pragma once
// The main window `TfrmBusiness`: tool bar and menus, the navigation tree on the left, the
// dashboard area or the page area on the right, the status bar. Every activation refreshes
// the status bar, the caption and the commands the person's position and flags allow.
#include "shell/checkpermit.h"
#include "forms/commands.h"
#include "data/rights.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

class DashboardArea;
class PageArea;
struct NavNode;

class TfrmBusiness : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmBusiness(QWidget *parent = nullptr);

    // The check of the page or editor about to act on `item` (see rights.h).
    bool CheckPermit(const QString &item, ItemRights *out = nullptr);

    // What every activation refreshes; the first one also builds the tree.
    void FormActivate();
    void MakeTreeView();
    // The navigation dispatch for a node caption (also the period and mode buttons).
    void navigate(const QString &caption);
    // Selects the tree node with that caption (the dispatch follows); false when absent.
    bool selectNode(const QString &caption);
    void ShowMainPanel();
    void HideMainPanel();
    bool pageAreaShown() const;
    // The tree as shown, as indented text (groups marked "+ ").
    QString treeText() const;

    // The tree's and the commands' object names are those of the window's design
    // ("TreeView1", "N4", "btnBackup", …); tests and other windows find them by those names.
    QStackedWidget *rightArea = nullptr;
    QTreeWidget *navigationTree = nullptr;   // TreeView1
    QWidget *navigationPanel = nullptr;      // the navigation tree's panel
    DashboardArea *dashboardArea = nullptr;  // pnlMain
    PageArea *pageArea = nullptr;            // pnlClient
    QLabel *statusPanel[3] = {};
    QLabel *savingNotice = nullptr;          // Panel8 "正在保存设置..."
    bool DashboardPending = false; // the first dashboard shows until the user first navigates
    bool TreeBuilt = false;        // the navigation tree has been built

    // Commands: menu items (act…) and tool buttons (tool…). A command of the registry
    // (shell/commands.h) carries its id in the property "kvCommand".
    QAction *actPictureManager = nullptr, *toolPictureManager = nullptr; // N18, SpeedButton11
    QAction *actNewTemplate = nullptr, *toolNewTemplate = nullptr;       // N14, btnDesign
    QAction *actCodeTables = nullptr, *toolCodeTables = nullptr;         // N1, btnDaima
    QAction *actImportCommodities = nullptr, *toolCommodityInOut = nullptr; // N12, btnDaoru
    QAction *toolPartnerInOut = nullptr;                                 // SpeedButton14 客户资料
    // The tool button "展开" while the navigation panel shows, "收缩" while it is hidden; a
    // press hides or shows it.
    QAction *toolNavigation = nullptr;
    QAction *toolOpenReport = nullptr;                                   // 打开报表
    QAction *toolTodayTips = nullptr;                                    // 今日提示
    QAction *toolStatistics = nullptr;                                   // RxSpeedButton1 统计
    QAction *actBackup = nullptr, *toolBackup = nullptr;                 // N8, btnBackup
    QAction *toolHelp = nullptr;                                         // 在线帮助: the program's help
    QAction *actExit = nullptr, *toolExit = nullptr;                     // mnExit, btnExit
    QAction *actChangePassword = nullptr;  // N3
    QAction *actMyRights = nullptr;        // N45
    QAction *actUserAdmin = nullptr;       // N4
    QAction *actClearData = nullptr;       // N43
    QAction *actCompact = nullptr;         // N9
    QAction *actExportData = nullptr;      // N10
    QAction *actImportData = nullptr;      // N11
    QAction *actExportPrices = nullptr;    // N44
    QAction *actApproval = nullptr;        // N17
    QAction *actHelp = nullptr;            // H2
    // The dashboard menu of the tool button 统计 (PopupMenu7) and its items.
    QMenu *statisticsMenu = nullptr;
    QAction *actDefaultStats = nullptr;     // nMr 默认统计
    QAction *actBusinessStats = nullptr;    // nYw 业务统计
    QAction *actDocumentStats = nullptr;    // nDz 单证统计
    QAction *actMarketingStats = nullptr;   // nYx 营销统计
    QAction *actProductStats = nullptr;     // nCp 产品统计
    QAction *actCustomerStats = nullptr;    // nCust 客户统计
    QAction *actSupplierStats = nullptr;    // nSup 供应商统计
    QAction *actProductDealStats = nullptr; // nCpCjTj 产品成交统计

    // What a command of the registry is given: this window, the page's module code and the
    // selected navigation node.
    CommandContext commandContext();

protected:
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // Closes every other open window as its user would; false when one stays open.
    bool closeOtherWindows();

private:
    void FormCreate();
    void buildCommands();
    void bindCommand(QAction *action, const QString &id);
    void followPageCommands();
    void addNodes(QTreeWidgetItem *parent, const NavNode &node);
    void currentNodeChanged();
    void redispatch();
    // The overdue pass of a verification page, before it loads, when the user says yes.
    void runOverduePass(const QString &caption);
    void setGridHeight(double share);
    void openDashboard(const QString &caption);
    void tipProbe();
    bool activating_ = false;
    QSplitter *mainSplitter_ = nullptr;
};

extern TfrmBusiness *frmBusiness;

} // namespace kv
