#pragma once
// The commodity page of the main window ("商品资料"): the list page of the catalogue with the
// category tree beside its grid, and the grid's menu of commands on the selected commodities.
//
// The tree ("所有商品" over four category levels, cataloguetree.h) is built when the page is
// entered or loaded for a new period and by the tree's "刷新目录"; a click narrows the page
// to the node (GenericListPage::setCategory) and titles it "商品资料处理---" + the node.
//
// The selection is taken once, before a command works, as the keys of the selected rows in
// the order the user selected them (PageGrid::selectionOrder), from the grid that shows.
// The selection commands share one frame (runSelection): the refusals of
// selectionRefusal(), the page's progress panel with its cancel button, and a closing message
// that names what failed.
#include "lists/listpage.h"
#include "masterdata/catalogue/pagecommands.h"

#include <QHash>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv::catalogue {

class ProgressPanel;

class CommodityPage : public lists::GenericListPage {
    Q_OBJECT
public:
    explicit CommodityPage(QWidget *parent = nullptr);

    void load(const PageContext &ctx) override;
    QString pageTitle() const override;

    // The tree; rebuilt by MakeCommodityTree.
    QTreeWidget *categoryTree() const { return tree_; }
    void MakeCommodityTree();
    // The keys of the selected commodities in selection order.
    QStringList selectedKeys() const;
    // The grid menu's command of a caption ("保存图片" …), for the tests.
    QAction *menuAction(const QString &caption) const { return actions_.value(caption); }
    // The grid menu as the right mouse button shows it.
    QMenu *gridMenu() const { return menu_; }
    ProgressPanel *progressPanel() const { return progress_; }

    // The commands (each checks its refusals first).
    void SaveComPicture();
    void exportSelected();
    void exportText();
    void fitPictures();
    void makeThumbnails(); // "生成小图片"
    void updateSelectedPrices();
    void printSelected();  // "打印" and "打印所选商品"
    void printOptions();   // "打印选项"

    // Tests stand in for the dialogs that ask for a folder or a file.
    static void setFolderChooser(std::function<QString(QWidget *, const QString &caption)> chooser);
    static void setSaveFileChooser(std::function<QString(QWidget *, const QString &caption, const QString &suggested)> chooser);
    static void setFileOpener(std::function<void(const QString &file)> opener);

private:
    void treeClicked(QTreeWidgetItem *item);
    bool refused(PageCommand command, const QStringList &keys);
    void installMenu();

    QTreeWidget *tree_ = nullptr;
    QMenu *menu_ = nullptr;
    ProgressPanel *progress_ = nullptr;
    QHash<QString, QAction *> actions_;
    QString nodeText_;
    QTreeWidgetItem *shownNode_ = nullptr; // the node the page shows
};

void registerCommodityPage();

} // namespace kv::catalogue
