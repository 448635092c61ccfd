#pragma once
// `TfrmContractEdit` ("合同管理"): one export contract, import contract or proforma invoice —
// the header of `contract`, its lines in `cdetails` with their side rows and its attachments
// in `priceatch` — with approval, review and the cost figures. One window at a time,
// modeless.
//
// The window edits the main data module's datasets (adodtstContract, adodtstCdetails,
// adodtstPriceattch), whose field rules compute the lines and the header's estimate. Every
// edit stays in memory until the save, which writes the header, the lines (the default
// delivery filled in), the side rows of deleted lines, the attachments and what the rules
// queued, then gives new lines their own line number, in one transaction
// (TdtmdlBusiness::recordWrites). Approval and withdrawal write the record at once.
// Deleting removes the contract with every side row in one transaction and closes the window.
//
// The record's `cntr_type` decides its kind (kind.h), whatever page opened it.
#include "data/rules/rulecontext.h"
#include "contracts/contracteditor.h"
#include "contracts/export/contractlogic.h"
#include "data/engine/dataset.h"
#include "lists/documenteditor.h"
#include "forms/columnsettings.h"
#include "forms/deferredpages.h"
#include "forms/deferredreads.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "quotations/followup/followuppage.h"
#include "quotations/quotation/quotationexcelmenu.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace kv {
namespace forms {
class Form;
}
namespace lists {
struct RecordRequest;
}
}

namespace kv::contracts {

enum class ContractOutput;

class TfrmContractEdit : public ContractEditor {
    Q_OBJECT
    friend struct lists::EditorAccess;

public:
    // Shows the editor on the contract `r.key` (loaded into the data module); the one open
    // window shows it when it is already open. `r.list` is the page list that finds the
    // contract again after a save.
    static TfrmContractEdit *open(const lists::RecordRequest &r);
    static TfrmContractEdit *instance();

    // The kind of the record shown (by its `cntr_type`).
    const lists::DocumentKind &kind() const;
    const lists::DocumentKind &documentKind() const override { return kind(); }

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void deleteContract();
    void pickCustomer();
    void pickPort(bool loading);
    void pickClause(const QString &category);
    void pickExecution();
    void pickHsCode() override;
    // "调整出口价格": the price check over the lines held (TfrmCheckPrice); the adjusted prices
    // stay pending for the save.
    void priceCheck();
    // " 计算出口单价": the export-price calculator over the lines held (TfrmCalculatePrice); the
    // prices and the freight stay pending for the save.
    void priceCalculator();
    // "成本测算" and the buttons of the cost fields: TfrmCntrCost on the contract held.
    void openCostForecast();
    void importFromCatalogue();
    // "英文品名描述": the current line's `description` in the shared memo window (TfrmDescription),
    // read-only while the contract may not be changed.
    void showDescription();
    // "查看图片": the picture rows of the quotation that the quotation editor holds (TfrmViewPic);
    // an empty list when none is open.
    void viewQuotationPictures();
    void showCustomer();
    void mailCustomer();
    // CalculateCost from the lines held (display only while read-only).
    void CalculateCost() override;
    // The format box ("格式一" … "形式发票二", ContractFormat) and the output commands on it:
    // print, preview, design, Word, PDF and e-mail (contractoutput.h) and the Excel menu.
    int printFormat() const;
    QComboBox *formatBox() const { return formatBox_; }
    QToolButton *excelButton() const { return excelButton_; }
    void excelCommand(quotations::ExcelCommand command);
    bool outputCommand(ContractOutput command);

protected:
    QString readOnlyText() const override;
    void applyReadOnly(bool readOnly) override;
    void onActivate() override;
    void prepareSave() override;
    QList<GroupWrite> recordWrites() override;
    void loaded() override;
    int addLineCommand() const override;
    void linesPageBuilt() override;

    // The read-only view on rows of its own (TfrmContractEdit1): its line menu opens the
    // delivery and requirement windows read-only and leaves out "删除打印重复资料", which
    // deletes catalogue pictures.
    TfrmContractEdit(QWidget *parent, Dataset *list, DataModule *rows);
    virtual bool isView() const { return false; }
    void build();

private:
    explicit TfrmContractEdit(QWidget *parent, Dataset *list);
    void buildToolBar();
    void addExcelOutput(QToolBar *bar); // the format box and the Excel button
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildLines(QWidget *parent);
    QWidget *buildAttachments(QWidget *parent);
    quotations::FollowUpPage *attachmentPage(); // built when first needed
    void headerChanged();
    void loadCustomer();
    // The columns of config.ini's section of the contract's kind, then the rights (HidePrice).
    void applyColumns();
    void hidePrices();
    bool purchasePricesShown() const override { return settingOn(QStringLiteral("showghprice")); }

    forms::ColumnSettings columns_{forms::contractColumnKeys()}; // what this window applied
    Dataset *attachments_ = nullptr;
    Dataset *customers_ = nullptr; // the customers (or suppliers) the header offers
    Dataset *card_ = nullptr;      // the header's partner: tel, fax, e-mail, state, address
    forms::Form *cardForm_ = nullptr;
    quotations::FollowUpPage *attachmentPage_ = nullptr;
    int attachmentTab_ = -1;
    Dataset *stocking_ = nullptr;      // adoBeihuo: the lines beside what was bought for them
    Dataset *supplierLines_ = nullptr; // the purchase lines that serve the contract
    int stockingPage_ = -1, supplierPage_ = -1;
    forms::DeferredReads pageReads_; // the two pages above, read when first shown
    forms::LineGrid *supplierGrid_ = nullptr;
    QComboBox *formatBox_ = nullptr;
    QToolButton *excelButton_ = nullptr;
    QLabel *stateLabel_ = nullptr;
    QString shownKey_, shownCustomer_;
};

} // namespace kv::contracts
