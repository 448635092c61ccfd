#pragma once
// `TfrmCommodityEditView` ("商品资料查看"): the catalogue record of the item of a goods-list
// line (pages 102 to 105), read-only in every field, with its caption "商品资料--(只读)". Its
// own datasets (the commodity row and its photo row) are read for it; nothing of the commodity
// row is ever written. Only the main picture and picture 2 can be inserted and deleted, with the
// goods-list page's modify right, through the commodity editor's picture pipeline (decoded,
// converted, fitted, the thumbnail with the main picture), each written at once in its own
// transaction. The main picture's stored path is loaded only when it names a readable picture
// and opened only when it names an existing file. Closing asks "确认退出吗？".
#include "data/rights.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTabWidget;
class QToolButton;

namespace kv {
class Dataset;
class Db;
namespace forms {
class Form;
class LineGrid;
}
namespace rtf {
class RichTextEditor;
}
namespace lists {
struct RecordRequest;
}
namespace picture {
class PicturePane;
}
} // namespace kv

namespace kv::commodity {

class TfrmCommodityEditView : public QDialog {
    Q_OBJECT
public:
    // The view of item `code`, or nullptr after "商品库里没有该产品." when the catalogue has no
    // such item. `rights` are the goods-list page's.
    static std::unique_ptr<TfrmCommodityEditView> create(QWidget *parent, const Db &db, const QString &code,
                                                         const ItemRights &rights);
    ~TfrmCommodityEditView() override;

    // Main picture (1) and picture 2 from a file, written at once; false with a message when
    // refused (right) or the file is no picture.
    bool insertPicture(int slot, const QString &file);
    void deletePicture(int slot);
    // "将图片路径所指向的图片加载到数据库": the picture of the stored path, as an insert.
    bool loadPathPicture();
    // A click on the shown path: opens an existing file.
    void openPath();

    forms::Form *form() const { return form_; }
    picture::PicturePane *picturePane(int slot) const;
    QLabel *pathLabel() const { return path_; }
    // The pages: "商品资料" and "以往价格情况" (the price histories, read when first shown).
    QTabWidget *pages() const { return pages_; }
    class HistoryPages *histories() const { return histories_; }
    // "商品成本核算" on the view's own material lines and cost row: worked out in memory,
    // never written; closing discards it. Material lines are added and deleted (guarded) by
    // "增加一行材料" (Ctrl+A) and "删除一行材料" (Ctrl+L) of the grid's context menu.
    class CostPage *costPage() const { return costPage_; }
    Dataset *costRow() const { return costs_.get(); }
    Dataset *materials() const { return goods_.get(); }
    void addMaterial();
    void deleteMaterial();
    // "包装及供货商价格": the packing fields and the suppliers' prices (the view's own rows;
    // "输入供货商价格" changes them in memory only). "技术标准": the standard as text and as
    // rich text.
    forms::Form *packingForm() const { return packingForm_; }
    forms::LineGrid *suppliersGrid() const { return suppliersGrid_; }
    Dataset *supplierPrices() const { return otherSuppliers_.get(); }
    void enterSupplierPrices();
    forms::Form *techTextForm() const { return techText_; }
    rtf::RichTextEditor *techPane() const { return techPane_; }
    QString code() const { return code_; }

    // Replace the file dialog and the opening of a file (tests).
    static void setFileChooser(std::function<QString()> chooser);
    static void setFileOpener(std::function<void(const QString &)> opener);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfrmCommodityEditView(QWidget *parent, std::unique_ptr<Dataset> commodity, std::unique_ptr<Dataset> photo,
                          const ItemRights &rights);
    void build();
    void showPictures();
    bool allowed();

    std::unique_ptr<Dataset> commodity_, photo_;
    ItemRights rights_;
    QString code_;
    forms::Form *form_ = nullptr;
    picture::PicturePane *panes_[2] = {};
    QLabel *path_ = nullptr;
    QTabWidget *pages_ = nullptr;
    class HistoryPages *histories_ = nullptr;
    class CostPage *costPage_ = nullptr;
    std::unique_ptr<Dataset> goods_, costs_, supplierList_, otherSuppliers_;
    forms::Form *packingForm_ = nullptr;
    forms::LineGrid *suppliersGrid_ = nullptr;
    forms::Form *techText_ = nullptr;
    rtf::RichTextEditor *techPane_ = nullptr;
    std::optional<QString> refusal() const;
    // A dataset of the view's own, kept in memory (`:bianhao` bound to the item).
    std::unique_ptr<Dataset> ownRows(const char *name, const QString &sql) const;
    void buildPackingPage();
    void buildTechPage();
    void buildCostPage();
    // The grids keep their column widths and order (the user's settings, by window and grid).
    QList<forms::LineGrid *> grids() const;
    void saveLayouts() const;
    bool closing_ = false;
};

// Edit on the goods lists 102 to 105 opens the view of the row's item, modally.
void installCommodityView();

} // namespace kv::commodity
