#pragma once
// `TfrmPriceEdit` ("报价单编辑窗口"): one quotation to a customer — the header of `price`, its
// lines in `pricelst`, their pictures in `pricephoto` and its follow-up rows in `priceatch` —
// with approval and the cost forecast. One window at a time, modeless.
//
// The window edits the main data module's datasets (adodtstPrice, adodtstPricelst,
// adodtstPricePhoto), whose field rules compute the lines and the header's estimate; its
// follow-up rows are its own query (quotations/followup/followuppage.h). Lines are written when they are posted; the header, pictures and
// follow-up rows on save and on close, in one transaction with the pictures that new lines
// bring from the catalogue. Approval and withdrawal write the record at once. Deleting
// removes the whole quotation in one transaction and closes the window.
//
// The kind is a parameter (quotationlogic.h): the inquiry editor is this window with
// inquiryKind().
#include "forms/columnsettings.h"
#include "forms/deferredpages.h"
#include "forms/deferredreads.h"
#include "data/engine/dataset.h"
#include "lists/documenteditor.h"
#include "forms/linegrid.h"
#include "forms/lookupsearch.h"
#include "quotations/quotation/quotationexcelmenu.h"
#include "data/rules/samplerules.h"
#include "quotations/followup/attachwindow.h"
#include "quotations/quotation/quotationlogic.h"

#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace kv {
namespace forms {
class Form;
struct FieldSpec;
}
namespace linesources {
class LineTarget;
}
namespace lists {
struct RecordRequest;
}
}

namespace kv::quotations {

class FollowUpPage;

class TfrmPriceEdit : public lists::DocumentEditor {
    Q_OBJECT
public:
    // Shows the editor on the quotation `r.key` (loaded into the data module unless it holds
    // it already); the one open window shows it when it is already open. `r.list` is the page
    // list that finds the quotation again after a save.
    static TfrmPriceEdit *open(const lists::RecordRequest &r, const KindSpec &kind = quotationKind());
    static TfrmPriceEdit *instance();

    const KindSpec &kind() const { return kind_; }
    const lists::DocumentKind &documentKind() const override { return kind_; }
    QString number() const;

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void addLine();
    // The line window on the current line: modal, or the shared window that stays on top.
    void showLineWindow(bool modal);
    void deleteLine();
    void copyLine();
    void undoLineEdit();
    void sortLines();
    // Reprices every line by the percentage typed beside "调整价格 (%)" (or by `text`).
    void reprice();
    bool repriceBy(const QString &text);
    // "核算报价": the price check over the lines (TfrmCheckPrice), the cost forecast after it.
    void priceCheck();
    // "计算出口价格": the export-price calculator over the lines (TfrmCalculatePrice1).
    void priceCalculator();
    // "刷新商品资料": the ticked lines and their pictures from the catalogue (TfrmRefreshcom).
    void refreshFromCatalogue();
    void deleteQuotation();
    void showCost();
    void pickCustomer();
    void pickPort(bool loading);
    void pickClause(const QString &category);
    void pickFollowUp();
    void pickInquirySource();
    void pickHsCode();
    // The product category box's "...": the top level of the category tree.
    void pickCategory();
    void importFromCatalogue();
    // "更新商品库": the catalogue update from the lines shown (TfrmComUpdate).
    void updateCatalogue();
    // "条形码": the scanner dialog (TfrmBarcode) over the editor's line target; a record whose
    // only line is blank loses it first, so the first scan is line 1.
    void openBarcode();
    // The line target of the text and barcode import and the library, guarded by `command`.
    std::shared_ptr<linesources::LineTarget> lineTarget(Command command);
    void insertPictures();
    void showCustomer();
    void mailCustomer();
    // The Excel button's menu (导出EXCEL …) with the layout chosen in the layout box.
    void excelCommand(ExcelCommand command);
    // The layout box's index (0 to the kind's last layout).
    int layoutIndex() const;
    forms::Form *layoutForm() const { return layoutForm_; }
    // The postscript window (TfrmFuye) and the current line's price history (TfrmHisPrice).
    void showPostscript();
    void showPriceHistory();
    // The quotation's picture rows (TfrmViewPic), over `over` (this window when none: the
    // contract editor shows the pictures of the quotation held here over itself).
    void viewPictures(QWidget *over = nullptr);
    // The current line as a form with its picture (TfrmCommodityDetails).
    void showCommodityDetails();
    // Print, preview, template design, Word, PDF and e-mail through the print hub
    // (quotationprint.h); false when refused, cancelled or failed.
    bool outputCommand(Command command);
    // The layout the outputs use (the index of the layout box).
    int outputLayout() const { return layoutIndex(); }
    // The cost forecast of the open quotation from its lines (display only while read-only).
    void CalculateCost();
    // The line sums that the cost forecast takes.
    LineSums sums() const;

    forms::Form *form() const { return form_; }
    forms::Form *customerForm() const { return cardForm_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QTabWidget *pages() const { return pages_; }
    // The follow-up page, built now if it has not shown yet.
    FollowUpPage *followUps() const { return pageBuilds_.need(followUpPage_) ? followUps_ : nullptr; }
    bool followUpsBuilt() const { return pageBuilds_.built(followUpPage_); }
    // The follow-up rows, read now if their page has not shown yet.
    Dataset *notes() const { return pageReads_.need(notes_); }
    QLineEdit *percentEdit() const { return percentEdit_; }
    const forms::LookupSource &customerSource() const { return customers_; }

    bool showRecord(const QString &key) override;

protected:
    void applyReadOnly(bool readOnly) override;
    std::optional<QString> closeQuestion() const override;
    void onActivate() override;
    void prepareSave() override;
    QList<GroupWrite> recordWrites() override;
    void discardRecord() override;
    void afterSave() override;

private:
    TfrmPriceEdit(QWidget *parent, const KindSpec &kind, Dataset *list);
    // Loads the quotation `key` into the data module's datasets (a message when it cannot).
    bool loadRecord(const QString &key);
    void build();
    void buildToolBars();
    // Fill the header's scroll area and the lines' part of the first page.
    void buildHeader(QScrollArea *scroll);
    void buildLines(QWidget *host);
    QWidget *buildLayoutBox(QWidget *parent);
    void loaded();
    // The follow-up rows of the record shown, read when their page first shows.
    void deferFollowUps();
    void headerChanged();
    void loadCustomerCard();
    // The columns of config.ini's section, then the price rules (HidePrice).
    void applyColumns();
    void hidePrices();
    bool purchasePricesShown() const override { return settingOn(QStringLiteral("showghprice1")); }
    // The quotation's pictures read again, unless the window holds new ones unsaved.
    void reloadPictures();
    // The follow-up tab is shown: the line commands act on its notes.
    bool onFollowUps() const;
    AttachmentOpener attachmentOpener();
    std::optional<rules::AttachmentOwner> followUpOwner() const;

    const KindSpec &kind_;
    Dataset *price_ = nullptr;
    Dataset *lines_ = nullptr;
    // The rule context of the lines' rules (the VAT rate of their figures).
    rules::RuleContext lineRules_;
    // The lines' sums kept line by line: a save or a command computes only the lines changed.
    rules::QuotationLineSummary *lineSums_ = nullptr;
    Dataset *photos_ = nullptr;
    Dataset *notes_ = nullptr;
    // The window's own queries, never shared with other windows.
    forms::LookupSource customers_;  // the customers its customer field finds
    Dataset *card_ = nullptr;        // the header's customer: name, type, e-mail
    Dataset *sources_ = nullptr;     // inquiry sources
    Dataset *categories_ = nullptr;  // the top-level product categories
    forms::Form *form_ = nullptr;
    forms::Form *cardForm_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    forms::ColumnSettings columns_; // what this window read of config.ini and applied
    QTabWidget *pages_ = nullptr;
    FollowUpPage *followUps_ = nullptr;
    int followUpPage_ = -1;
    forms::DeferredReads pageReads_; // the follow-up page, read when first shown
    mutable forms::DeferredPages pageBuilds_; // and built then
    QLineEdit *percentEdit_ = nullptr;
    QToolButton *percentButton_ = nullptr;
    Dataset *layout_ = nullptr;       // the layout box's one row (field "layout"), never written
    forms::Form *layoutForm_ = nullptr;
    // What the header showed last, so that a change of it is noticed once.
    QString loadedKey_; // the quotation whose follow-up rows the window holds
    QString shownKey_, shownCustomer_, shownCurrency_;
};


} // namespace kv::quotations
