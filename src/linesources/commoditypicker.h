#pragma once
// The commodity library picker TfrmMyCommodity ("我的商品库"): the commodities that the last
// commodity search found, with each one's earlier quotation, export-contract and shipment
// prices and its quantity-price tiers, and the commands that write the chosen commodities
// into the open document through its line target (commoditylines.h).
//
// One picker exists at a time. The commodity search opened from an editor creates it owned
// by the search window and fills it with each search (the search stays open above it, and
// closing the search closes the picker):
//
//   TfrmMyCommodity *p = TfrmMyCommodity::instance(searchWindow, target, catalogueRights);
//   p->showRows(sql, params, &error);
//
// Its list, partner names, history pages and pictures are read through its own queries; it
// rewrites no shared dataset. Its rows are never written back: "排除一行" only takes a row
// out of the list.
#include "data/engine/db.h"
#include "linesources/linetarget.h"
#include "data/rights.h"

#include <QDialog>
#include <QPointer>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kv {
class Dataset;
class GridFilter;
class PageGrid;
}

namespace kv::linesources {

class TfrmMyCommodity : public QDialog {
    Q_OBJECT
public:
    // The picker, created owned by `owner` when none exists (an existing one keeps its
    // owner); it takes the target and the rights of "商品资料" the search was made with.
    static TfrmMyCommodity *instance(QWidget *owner, LineTargetPtr target, const ItemRights &catalogue);
    static TfrmMyCommodity *existing();
    ~TfrmMyCommodity() override;

    void setTarget(LineTargetPtr target) { target_ = std::move(target); }
    LineTargetPtr target() const { return target_; }
    void setCatalogueRights(const ItemRights &rights) { catalogue_ = rights; }

    // Lists the rows of a query (a search's); false with *error when the database refused it
    // (the list then keeps its rows).
    bool showRows(const QString &sql, const QVariantMap &params, QString *error = nullptr);

    Dataset *list() const { return list_; }
    PageGrid *grid() const { return grid_; }
    QTabWidget *historyPages() const { return history_; }
    // The datasets of the history pages in their order: quotations, export contracts,
    // shipments, quantity-price tiers.
    QList<Dataset *> historyDatasets() const { return historySets_; }
    QList<PageGrid *> historyGrids() const { return historyGrids_; }

    // ---- the commands ---------------------------------------------------------------------
    void exportCurrent();      // "将选定的单个产品导出" (and a double click): closes on success
    void exportSelected();     // "导出所选定的商品"
    void selectAll();          // "全部选定"
    void invertSelection();    // "反向选定"
    void excludeRow();         // "排除一行"
    void reloadCatalogue();    // "重新提取数据"
    void showPictures();       // "查看图片"
    void setFindMode(bool on); // "查找模式" / "标准模式"
    void openPicture(int row); // the button of column 公司货号
    void openCard(int row);    // the button of column 英文品名描述
    void stopExport() { stopRequested_ = true; }

    QPushButton *exportCurrentButton() const { return exportCurrentButton_; }
    QToolButton *exportSelectedButton() const { return exportSelectedButton_; }
    QProgressBar *progressBar() const { return progress_; }
    QLineEdit *filterEdit() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TfrmMyCommodity(QWidget *owner, const Db &db);
    QToolButton *command(const QString &text, const char *name, void (TfrmMyCommodity::*slot)());
    void buildHistory();
    void applyDisplayRights();
    void setStatus(const QString &text);

    LineTargetPtr target_;
    ItemRights catalogue_;
    Db db_;     // the document's connection: history pages, card
    Dataset *list_ = nullptr;
    PageGrid *grid_ = nullptr;
    QTabWidget *history_ = nullptr;
    QList<Dataset *> historySets_;
    QList<PageGrid *> historyGrids_;
    QPushButton *exportCurrentButton_ = nullptr;
    QToolButton *exportSelectedButton_ = nullptr;
    QRadioButton *standardMode_ = nullptr;
    QRadioButton *findMode_ = nullptr;
    GridFilter *filter_ = nullptr; // 查找模式: a column and a text
    QProgressBar *progress_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    QLabel *status_ = nullptr;
    bool stopRequested_ = false;
    bool exporting_ = false;
    bool columnsSet_ = false;
};

// Opens the commodity search for an editor's document: modal, with the picker beside it.
void openCommoditySearch(QWidget *parent, LineTargetPtr target);
// Opens the picker alone, modal, on the rows of the last search (the contract editors'
// first-column button).
void openCommodityPicker(QWidget *parent, LineTargetPtr target);

} // namespace kv::linesources
