#pragma once
// `TfrmPriceEdit` ("报价单编辑窗口"): one quotation to a customer — the header of `price`, its
// lines in `pricelst`, their pictures in `pricephoto` and its follow-up rows in `priceatch` —
// with approval and the cost forecast. One window at a time, modeless.
//
// The window edits the main data module's datasets (adodtstPrice, adodtstPricelst,
// adodtstPricePhoto, adodtstPriceattch), whose field rules compute the lines and the
// header's estimate. Lines are written when they are posted; the header, pictures and
// follow-up rows on save and on close, in one transaction with the pictures that new lines
// bring from the catalogue. Approval and withdrawal write the record at once. Deleting
// removes the whole quotation in one transaction and closes the window.
//
// The kind is a parameter (quotationlogic.h): the inquiry editor is this window with
// inquiryKind().
#include "data/engine/dataset.h"
#include "forms/editorbase.h"
#include "forms/linegrid.h"
#include "quotations/quotation/quotationlogic.h"

#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace kv {
namespace forms {
class Form;
}
namespace lists {
struct RecordRequest;
}
}

namespace kv::quotations {

class TfrmPriceEdit : public forms::EditorBase {
    Q_OBJECT
public:
    // Shows the editor on the quotation `r.key` (loaded into the data module unless it holds
    // it already); the one open window shows it when it is already open. `r.list` is the page
    // list that finds the quotation again after a save.
    static TfrmPriceEdit *open(const lists::RecordRequest &r, const KindSpec &kind = quotationKind());
    static TfrmPriceEdit *instance();

    const KindSpec &kind() const { return kind_; }
    QString number() const;

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void addLine();
    void deleteLine();
    void copyLine();
    void undoLineEdit();
    void sortLines();
    // Reprices every line by the percentage typed beside "调整价格 (%)" (or by `text`).
    void reprice();
    bool repriceBy(const QString &text);
    void deleteQuotation();
    void showCost();
    void pickCustomer();
    void pickPort(bool loading);
    void pickClause(const QString &category);
    void pickFollowUp();
    void pickInquirySource();
    void pickHsCode();
    void importFromCatalogue();
    void insertPictures();
    void showCustomer();
    void mailCustomer();
    // The cost forecast of the open quotation from its lines (display only while read-only).
    void CalculateCost();
    // The line sums that the cost forecast takes.
    LineSums sums() const;

    forms::Form *form() const { return form_; }
    forms::Form *customerForm() const { return cardForm_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QTabWidget *pages() const { return pages_; }
    QLineEdit *percentEdit() const { return percentEdit_; }
    Dataset *customerList() const { return customers_; }

    bool showRecord(const QString &key) override;

protected:
    bool decideReadOnly() const override;
    bool mayApprove() const override;
    std::optional<forms::CommandRule> commandRule(int id) const override;
    QString readOnlyText() const override;
    void applyReadOnly(bool readOnly) override;
    bool approvalSwitch() const override;
    forms::GuardTexts guardTexts() const override;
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
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildLines(QWidget *parent);
    bool settingOn(const QString &field) const;
    void loaded();
    void headerChanged();
    void loadCustomerCard();
    void applyColumns();
    void applyMetric();

    const KindSpec &kind_;
    Dataset *price_ = nullptr;
    Dataset *lines_ = nullptr;
    Dataset *photos_ = nullptr;
    Dataset *notes_ = nullptr;
    // The window's own queries, never shared with other windows.
    Dataset *customers_ = nullptr;   // the customers it offers
    Dataset *card_ = nullptr;        // the header's customer: name, type, e-mail
    Dataset *sources_ = nullptr;     // inquiry sources
    forms::Form *form_ = nullptr;
    forms::Form *cardForm_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QLineEdit *percentEdit_ = nullptr;
    QToolButton *percentButton_ = nullptr;
    // What the header showed last, so that a change of it is noticed once.
    QString shownKey_, shownCustomer_, shownCurrency_, shownMetric_;
};


} // namespace kv::quotations
