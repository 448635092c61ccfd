#pragma once
// The main window `TfrmBusiness`: tool bar and menus, the navigation tree on the left, the
// dashboard area or the page area on the right, the status bar. Every activation refreshes
// the status bar, the caption and the commands the person's position and flags allow.
#include "shell/rights.h"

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

// Main-window globals.
extern QString MainIniPath;       // main.ini in the installation folder (grid layouts of other windows)
extern QString RegistryKeyPath;   // the settings place of the program: QSettings("Dravon", "Korvalis")
extern bool DashboardPending;     // the first dashboard shows until the user first navigates
extern bool TreeBuilt;            // the navigation tree has been built
extern int PictureWidth;          // yuqi.picw
extern int PictureHeight;         // yuqi.pich
extern bool ConfirmEditorClose;   // editors ask before closing
extern int ContractPrintFormat;   // contract print layout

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

    QStackedWidget *rightArea = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    DashboardArea *pnlMain = nullptr;
    PageArea *pnlClient = nullptr;
    QLabel *statusPanel[3] = {};
    QLabel *Panel8 = nullptr;

    // Commands (menu items and tool buttons).
    QAction *N18 = nullptr, *SpeedButton11 = nullptr;   // 图片管理
    QAction *N14 = nullptr, *btnDesign = nullptr;       // 新建模版
    QAction *N1 = nullptr, *btnDaima = nullptr;         // 代码维护
    QAction *N12 = nullptr, *btnDaoru = nullptr;        // 导入商品资料
    QAction *SpeedButton14 = nullptr;                   // 客户资料
    QAction *SpeedButton5 = nullptr;                    // 打开报表
    QAction *SpeedButton16 = nullptr;                   // 今日提示
    QAction *RxSpeedButton1 = nullptr;                  // 统计
    QAction *N8 = nullptr, *btnBackup = nullptr;        // 数据备份
    QAction *mnExit = nullptr, *btnExit = nullptr;      // 退出
    QAction *N3 = nullptr, *N45 = nullptr, *N4 = nullptr, *N43 = nullptr, *N9 = nullptr, *N10 = nullptr,
            *N11 = nullptr, *N44 = nullptr, *N17 = nullptr, *H2 = nullptr;
    QMenu *PopupMenu7 = nullptr;
    QAction *nMr = nullptr, *nYw = nullptr, *nDz = nullptr, *nYx = nullptr, *nCp = nullptr, *nCust = nullptr,
            *nSup = nullptr, *nCpCjTj = nullptr;

protected:
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate();
    void buildCommands();
    void addNodes(QTreeWidgetItem *parent, const NavNode &node);
    void currentNodeChanged();
    void redispatch();
    void setGridHeight(double share);
    void openDashboard(const QString &caption);
    void tipProbe();
    bool activating_ = false;
    QSplitter *mainSplitter_ = nullptr;
};

extern TfrmBusiness *frmBusiness;

} // namespace kv
