#pragma once
// `TfrmPurchaseEdit` ("合同编辑"): one purchase contract with a factory, sales contract or
// processing contract — the header of `contract`, its lines in `cdetails` with the export
// line each serves, its processing materials in `jiagong` and its follow-up rows in
// `priceatch` — with approval, review, generated shipping marks and the cost per export
// dollar. One window at a time, modeless.
//
// The window edits the main data module's datasets (adodtstContract, adodtstCdetails,
// adodtstJiagong, adodtstPriceattch; adoCkPrice gives the export prices), which the export
// contract editor edits too: opening one settles and closes the other first. Every edit
// stays in memory until the save, which — while the contract may be changed — computes the
// cost per export dollar, fills the default delivery, gives every line its marks and the
// link stamp, then writes header, lines, materials, follow-ups, the side rows of deleted
// lines, the freeing of the export lines they served and what the rules queued, in one
// transaction (TdtmdlBusiness::recordWrites). Approval writes the record the same way.
// Deleting removes the contract with every side row and frees its export lines in one
// transaction and closes the window.
//
// The record's `cntr_type` decides its kind (kind.h), whatever page opened it.
#include "contracts/contracteditor.h"
#include "contracts/purchase/purchaselogic.h"
#include "data/engine/dataset.h"
#include "forms/columnsettings.h"
#include "forms/deferredpages.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "lists/documenteditor.h"
#include "quotations/followup/followuppage.h"

#include <QPointer>

class QComboBox;
class QToolBar;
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
namespace quotations {
class FollowUpPage;
enum class ExcelCommand;
}
}

namespace kv::contracts {

enum class ContractOutput;

class TfrmPurchaseEdit : public ContractEditor {
    Q_OBJECT
    friend struct lists::EditorAccess;

public:
    // Shows the editor on the contract `r.key` (loaded into the data module); the one open
    // window shows it when it is already open. `r.list` is the page list that finds the
    // contract again after a save.
    static TfrmPurchaseEdit *open(const lists::RecordRequest &r);
    static TfrmPurchaseEdit *instance();

    const lists::DocumentKind &kind() const;
    const lists::DocumentKind &documentKind() const override { return kind(); }

    // ---- commands (toolbar, menus, buttons; public for the tests) --------------------------
    void addRow();      // on the page shown: a line, a material or a follow-up note
    void deleteRow();   // on the page shown
    void deleteContract();
    void pickPartner();
    void pickClause(const QString &category, const QString &field);
    void pickExecution();
    void pickHsCode() override;
    void importFromCatalogue();
    void mailPartner();
    void linkExportLines();
    void applyRateBox();
    void showMarks();
    void showStandard();
    void deleteDuplicatePictures();
    void openCostForecast();
    // The format box ("格式一" … "技术标准") and the output commands on it: print, preview,
    // Word, PDF, e-mail and design through the print hub (contractoutput.h), the Excel menu
    // (purchaseoutput.cpp).
    QComboBox *formatBox() const { return formatBox_; }
    int printFormat() const;
    bool outputCommand(ContractOutput command);
    void excelCommand(quotations::ExcelCommand command);
    // CalculateCost from the lines held (display only while read-only).
    void CalculateCost() override;

    // The materials' and the follow-ups' pages are built when they first show; asking for
    // them builds them now.
    forms::LineGrid *materialGrid() const { return pageBuilds_.need(materialsPage_) ? materialGrid_ : nullptr; }
    quotations::FollowUpPage *followUpPage() const { return pageBuilds_.need(followUpsPage_) ? followUpPage_ : nullptr; }
    bool pageBuilt(int page) const { return pageBuilds_.built(page); }
    // On the lines' page (built when asked).
    QLineEdit *rateBox() const { return lineGrid() ? rateBox_ : nullptr; }
    QLabel *costLabel() const { return lineGrid() ? costLabel_ : nullptr; }

protected:
    QString readOnlyText() const override;
    bool exportPricesShown() const override;
    void applyReadOnly(bool readOnly) override;
    void onActivate() override;
    void prepareSave() override;
    std::optional<QString> validate() const override;
    QList<GroupWrite> recordWrites() override;
    void loaded() override;
    int addLineCommand() const override;
    void linesShownChanged() override;
    void linesPageBuilt() override;

private:
    explicit TfrmPurchaseEdit(QWidget *parent, Dataset *list);
    void build();
    void buildToolBar();
    void addOutputCommands(QToolBar *bar); // the format box, the output commands, the Excel button
    bool contractGone() const;             // deleted: print and Excel do nothing
    bool excelPrices() const;              // 单价 and 金额 in the Excel sheet
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildLines(QWidget *parent);
    QWidget *buildMaterials(QWidget *parent);
    bool loadFollowUps();
    // The follow-up notes' owner (this contract) and opener (its refusal and status line).
    quotations::OwnerFn followUpOwner();
    quotations::AttachmentOpener followUpOpener();
    // `TfrmGendan` on the notes, modal: on a new note (`append`, or when there is none) or on
    // the current one.
    void openFollowUpNotes(bool append);
    void headerChanged();
    void loadPartner();
    void applyKind();
    // The columns of config.ini's section of the contract's kind, then the rights (HidePrice).
    void applyColumns();
    void hidePrices();
    void pageChanged(int index);
    MarkSets markSets() const;

    forms::ColumnSettings columns_{forms::purchaseColumnKeys()}; // what this window applied
    Dataset *materials_ = nullptr;
    Dataset *followUps_ = nullptr;      // the contract's follow-up notes (priceatch, "合同"), its own
    Dataset *exportLines_ = nullptr; // adoCkPrice: the lines of the export contract named in wxht
    Dataset *partners_ = nullptr;    // the factories (or buyers) the header offers
    Dataset *card_ = nullptr;        // the header's partner: tel, fax, e-mail, state, address
    forms::Form *cardForm_ = nullptr;
    forms::Form *lineTop_ = nullptr;
    forms::LineGrid *materialGrid_ = nullptr;
    quotations::FollowUpPage *followUpPage_ = nullptr;
    int materialsPage_ = -1, followUpsPage_ = -1;
    QLabel *stateLabel_ = nullptr;
    QComboBox *formatBox_ = nullptr;
    QToolButton *excelButton_ = nullptr;
    QLabel *costLabel_ = nullptr;
    QLineEdit *rateBox_ = nullptr;
    QString shownKey_, shownPartner_, shownLink_;
};

} // namespace kv::contracts
