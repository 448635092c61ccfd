#pragma once
// `TfrmDocument` ("单证处理(只读)"): one shipping document shown read-only for the person who
// works on the cost sheets, opened by "履约" on the cost-sheet page. It is the shipping-document
// editor's pages and declarations (documentparts.h) over rows of its own, read by bound
// queries for the invoice: header, lines (as stored, unsorted), payments, the purchase records
// of the editor's routine ordered by supplier, the inspection and claims files, the cost row
// and the export contract's execution figures. Opening makes no cost row and computes no line
// figures; closing writes nothing.
//
// Only the shipping marks ("唛头") and the files of the inspection and claims pages change,
// behind the editor's guard (modify right, scope, review): the marks write the header's mark
// fields alone in one transaction when their window closes, a file writes its own row.
// "打印单证" prints through the template chooser (or a template of the user's own) without
// writing; "自定义设置列显示" sets the 32 columns of the section "单证" that the view reads.
#include "forms/columnsettings.h"
#include "lists/documenteditor.h"

#include <QPointer>

class QRadioButton;
class QTabWidget;

namespace kv {
namespace forms {
class Form;
class LineGrid;
}
namespace quotations {
class FollowUpPage;
}
}

namespace kv::shipping {

class TfrmDocument : public lists::DocumentEditor {
    Q_OBJECT
public:
    // The view on the invoice's document (the one view, moved to it when open on another);
    // nullptr after the message when the document cannot be read.
    static TfrmDocument *open(const QString &invoice, QWidget *parent);
    static TfrmDocument *instance();
    const lists::DocumentKind &documentKind() const override;
    QString number() const;
    QString recordKey() const override { return number(); }

    // Commands (public for the tests).
    void showMarks();
    void printDocument();
    void chooseColumns();
    // Why the marks and files may not change now (modify right, scope, review), or nullopt.
    std::optional<QString> changeRefusal() const;

    QTabWidget *pages() const { return pages_; }
    forms::Form *form() const { return form_; }
    forms::Form *costForm() const { return costForm_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    forms::LineGrid *purchaseGrid() const { return purchaseGrid_; }
    forms::LineGrid *paymentsGrid() const { return paymentsGrid_; }
    quotations::FollowUpPage *attachmentPage(int which) const { return which == 0 ? inspectionPage_ : claimsPage_; }
    Dataset *header() const { return header_; }
    Dataset *lines() const { return lines_; }
    Dataset *purchases() const { return purchases_; }
    Dataset *payments() const { return payments_; }
    Dataset *costRow() const { return cost_; }
    Dataset *execution() const { return execution_; }
    const forms::ColumnSettings &columnSettings() const { return columns_; }
    QRadioButton *systemTemplateButton = nullptr;
    QRadioButton *customTemplateButton = nullptr;

protected:
    std::optional<bool> readOnlyOverride() const override { return true; }
    void applyReadOnly(bool readOnly) override;
    bool approvalSwitch() const override;
    forms::RecordFacts recordFacts() const override;
    QString readOnlyText() const override;
    void onActivate() override;

private:
    explicit TfrmDocument(QWidget *parent);
    Dataset *own(const char *name, const QString &sql);
    bool load(const QString &invoice);
    void build();
    void buildCommands();
    QWidget *buildMainPage();
    QWidget *buildGoodsPage();
    QWidget *buildShippingPage();
    QWidget *buildPurchasePage();
    QWidget *buildPaymentsPage();
    QWidget *buildAttachmentPage(int which);
    QWidget *buildCostPage();
    void readAttachments();
    void readExecution();
    void applyPriceFormat();
    // HidePrice: the customs and settled prices and amounts, the purchase price, amount and
    // exchange cost, and the payments follow the price right.
    void hidePrices();
    // The marks typed in TfrmMark: the header's mark fields alone, in one transaction.
    bool writeMarks();

    Dataset *header_ = nullptr;
    Dataset *lines_ = nullptr;
    Dataset *payments_ = nullptr;
    Dataset *purchases_ = nullptr;
    Dataset *cost_ = nullptr;
    Dataset *execution_ = nullptr;
    Dataset *inspections_ = nullptr;
    Dataset *claims_ = nullptr;
    Dataset *customers_ = nullptr;
    Dataset *forwarders_ = nullptr;
    Dataset *countries_ = nullptr;
    QTabWidget *pages_ = nullptr;
    forms::Form *form_ = nullptr;
    forms::Form *costForm_ = nullptr;
    forms::Form *executionForm_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    forms::LineGrid *purchaseGrid_ = nullptr;
    forms::LineGrid *paymentsGrid_ = nullptr;
    quotations::FollowUpPage *inspectionPage_ = nullptr;
    quotations::FollowUpPage *claimsPage_ = nullptr;
    forms::ColumnSettings columns_{forms::documentViewColumnKeys()};
};

} // namespace kv::shipping
