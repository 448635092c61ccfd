#pragma once
// `TfrmDocument1` ("单证处理--" + number): one shipping document — the header row of
// `document`, its lines in `details`, its cost row and quota rows — on the pages "主要信息",
// "商品信息", "报关及船务", "购货记录", "实际收付登记", "验货记录", "索赔记录" and
// "费用及盈亏情况". One window at a time, modeless, for both pages of shipping documents
// (18, 19).
//
// A document without a cost row gets one when it opens (pending, written with the save; a
// read-only document never writes it). The save sets the header's totals and the lines'
// figures (documentfigures.h), writes header and lines, reads the purchase sums inside the same
// transaction, transfers them into the cost row (with `makecost`), takes the header's cost and
// profit from the fresh cost row and writes it — all or nothing. Review ("审核", "撤消审核")
// writes `zt` and `shr` at once with the record.
//
// The window edits the document data module's datasets (adodtstDocument, adodtstDetails,
// adodtstCost, adodtstMidname), loaded by the bound number when it opens. Line commands keep
// their changes pending; SaveData writes header, lines (with the assortment rows of deleted
// lines), cost row, quota rows and the verification forms in one transaction, with the totals
// of the lines held. Closing saves; a failed save keeps the window open with every edit.
// Deleting removes the document with its satellites in one transaction.
//
// The rights are a snapshot of "已托运单证" taken when the window opens; every activation
// decides the read-only state, the "(只读)" caption and the commands from that snapshot, the
// review switch `dzsp` and `zt` (documentlogic.h).
#include "forms/columnsettings.h"
#include "forms/deferredpages.h"
#include "forms/deferredreads.h"
#include "data/engine/dataset.h"
#include "linesources/linetarget.h"
#include "lists/documenteditor.h"
#include "forms/linegrid.h"
#include "shipping/document/documentlogic.h"
#include "shipping/document/documentparts.h"
#include "shipping/document/kind.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kv {
namespace forms {
class Form;
}
namespace lists {
struct RecordRequest;
struct PrintRequest;
}
namespace quotations {
class FollowUpPage;
}
}

namespace kv::shipping {

struct DocumentSides;
class LinePositions;

class TfrmDocument1 : public lists::DocumentEditor {
    Q_OBJECT
public:
    // Shows the editor on the document `r.key`. An editor open on another document saves and
    // closes first (and stays when its save fails).
    static TfrmDocument1 *open(const lists::RecordRequest &r);
    static TfrmDocument1 *instance();
    const lists::DocumentKind &documentKind() const override;

    QString number() const;
    // Writes everything pending with the header's totals in one transaction (the contract
    // line export calls it after it appended lines); false after the message when it failed.
    bool SaveData();
    // The document's lines as a picker's target: guarded by the command's rule; "覆盖" deletes
    // the lines as deleteLine does; a contract drawn in sets the cost row's freight and saves.
    linesources::LineTargetPtr lineSourceTarget(int command);

    // ---- commands (toolbar, menus, buttons; public for the tests) ------------------------
    void addLine(bool after);
    void copyLine();
    void deleteLine();
    void undoLineDelete();
    void sortLines();
    void refreshTotals();
    void switchMetric();
    void fetchContractLines();
    void deleteDocument();
    void newCustomer();
    void pickCustomer();
    void pickTerms();
    void pickPort(bool loading);
    void showForwarder();
    void importFromCatalogue();
    // "从其他模块中导入数据": the line-source chooser on this document; a source that replaces
    // the lines deletes them as deleteLine does (their assortment rows go with the save).
    void importFromModules();
    // "更新商品库": the catalogue update from the lines shown (TfrmComUpdate).
    void updateCatalogue();
    void pickHsCode();
    // Output: "打印单证", "修改单证模板", "新建单证模版" (documentcommands.cpp).
    void printDocument();
    void designTemplate();
    void newTemplate();
    // "导出到'九城单证'": saves, then writes the certificate system's three tables
    // (certificateexport.h); a failed save stops it.
    void exportCertificate();
    // The print request of this document: number, company, customer, rights, whether the
    // person may change it.
    lists::PrintRequest printRequest() const;

    // The template source of the print command: "系统默认单证摸版" (checked at start) or
    // "用户自定义单证摸版".
    QRadioButton *systemTemplateButton = nullptr;
    QRadioButton *customTemplateButton = nullptr;
    // The payments page: "增加一行" (a payment of this invoice, today) and "修改" open the
    // register modally on the document's payment rows.
    // Both follow the document's state and scope; the register checks the rows against the
    // document. The page reads the rows again when the window becomes active and after the
    // register closes, so receipts another person added or deleted show.
    void addPayment();
    void editPayment();
    void reloadPayments();
    void openPaymentRegister();
    // "配色配码": the colour and size assortment of the current line (saved first).
    void openAssortments();
    // The side windows (documentsides.cpp): "唛头", "尺码设置" (after a save of what is
    // pending), "MID资料" (modeless, one), "自定箱单" on the current line, and the line window
    // TfrmComEdit — modal from "打开编辑窗口" and a double click, the shared modeless one from
    // "增加一行" with the setting `comedit` on. What they change is held with the document.
    void showMarks();
    void showSizeNames();
    void showQuota();
    void showPackingList();
    void showLineWindow(bool modal);
    // `LineEditSaved`: this editor's line window is open in its add-line cycle; "打开编辑窗口"
    // and a double click then show that window instead of a second one.
    bool LineEditSaved() const;
    // What the side windows hold of this editor; `command` names the rule that decides whether
    // they take typing.
    DocumentSides sides(Command command);

    // Review and its withdrawal (the switch `dzsp`, the person's flag, the reviewer).
    void review();
    void withdrawReview();
    // The transfer into the cost row (pending) from the header, the lines held and the
    // purchase records as shown; showing the cost page runs it.
    void SaveToCost();
    // "查看成本测算详细情况": TfrmCost on the document's cost row, written first when the
    // document holds unsaved changes; the row is read again after the sheet writes it.
    void showCostSheet();
    void rereadCost();
    // Reads the purchase records again (the header's sort choice, the stored lines).
    void CalculatePurchaseQty();
    // "编辑工厂开票日期": TfrmKprq on the line of the current purchase record.
    void editInvoiceDates();
    // The lines and purchase records as stored (after TfrmKprq wrote them).
    void reloadLines();

    forms::Form *form() const { return form_; }
    // The cost page's form; asking builds the page if it has not shown yet.
    forms::Form *costForm() const;
    forms::LineGrid *purchaseGrid() const { return purchaseGrid_; }
    // The purchase records, read again now if a save left them to be read when next needed.
    Dataset *purchaseRecords() const;
    Dataset *costRow() const { return cost_; }
    // The inspection (0) and claims (1) pages' rows and pages, their rows read (and the page
    // built) now if their page has not shown yet.
    quotations::FollowUpPage *attachmentPage(int which) const;
    Dataset *attachmentRows(int which) const;
    forms::LineGrid *paymentsGrid() const { return payments_; }
    forms::LineGrid *lineGrid() const { return grid_; }
    QTabWidget *pages() const { return pages_; }
    Dataset *customerList() const { return customers_; }

    QString recordKey() const override { return number(); }
    bool isDirty() const override;

protected:
    bool decideReadOnly() const override;
    void applyReadOnly(bool readOnly) override;
    bool approvalSwitch() const override;
    // The review buttons: the person's review flag `dzsp`.
    bool mayApprove() const override;
    forms::RecordFacts recordFacts() const override;
    QString readOnlyText() const override;
    void onActivate() override;
    void prepareSave() override;
    QList<GroupWrite> recordWrites() override;
    void discardRecord() override;
    void afterSave() override;

private:
    // A line source by its picker name on the document's line target, after `command`'s check.
    void openLineSource(int command, const QString &picker);
    TfrmDocument1(QWidget *parent, Dataset *list);
    bool loadRecord(const QString &key);
    void build();
    void buildCommands();
    // The menu bar: 文件 (保存, the "重新生成单证" switch, 退出), 编辑 (the clipboard commands on
    // the focused field or cell), 帮助 (the local help).
    void buildMenuBar();
    // "重新生成单证": the settings row's `remake`, written at once; a failure unticks it again.
    void setRemake(bool on);
    // The header fields' lists and commands of this editor.
    HeaderHooks headerHooks();
    QWidget *buildMainPage(QWidget *parent);
    QWidget *buildGoodsPage(QWidget *parent);
    QWidget *buildShippingPage(QWidget *parent);
    QWidget *buildTemplateSource(QWidget *parent);
    QWidget *buildPaymentsPage(QWidget *parent);
    QWidget *buildPurchasePage(QWidget *parent);
    QWidget *buildCostPage(QWidget *parent);
    QWidget *buildAttachmentPage(QWidget *parent, int which);
    // The inspection (0) and claims (1) rows, made at the open; read when their page first
    // shows or code asks for them (deferAttachments).
    void makeAttachmentRows(int which);
    void deferAttachments(int inspectionPage, int claimsPage);
    // A page's widgets, built when it first shows or code asks for them (pageBuilds_); its
    // fields are the datasets' all along, so a save before writes what they hold.
    void buildPage(int page);
    void hideCostFigures();
    void pageShown(int page);
    void showPayments(bool visible);
    // The lines as stored, in the order of the sort choice.
    void readLinesAgain();
    // The stored lines changed (a save): the purchase records are read again now where their
    // page shows, else when next needed (`neededPurchases`).
    void purchasesChanged();
    Dataset *neededPurchases();
    void buildLineMenu();
    void loadOwnLists();
    void applyPriceFormats();
    // The columns of config.ini's section "单证", then the price rights (HidePrice).
    void applyColumns();
    void hidePrices();
    // "单证转抄": the copy dialog, then the window goes on with the copy.
    void copyDocument();
    bool reviewSwitchOn() const;
    void headerChanged();
    // Output commands: the pending edits reach the datasets; the print right, else its message.
    bool readyToPrint();

    Dataset *document_ = nullptr;
    Dataset *lines_ = nullptr;
    LinePositions *linePositions_ = nullptr; // where lines added or copied go
    // Writes a line source queued for the next save (a contract's shipped mark).
    QList<GroupWrite> sourceWrites_;
    Dataset *cost_ = nullptr;
    Dataset *quota_ = nullptr;
    // The window's own queries.
    Dataset *customers_ = nullptr;
    Dataset *forwarders_ = nullptr;
    Dataset *countries_ = nullptr;
    QAction *remakeAction_ = nullptr;
    forms::Form *form_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    forms::ColumnSettings columns_{forms::documentColumnKeys()}; // what this window applied
    forms::LineGrid *payments_ = nullptr;
    QPointer<QWidget> paymentWindow_; // the register open on the document's payments
    QTabWidget *pages_ = nullptr;
    // The cost page, the purchase records and the inspection and claims rows.
    forms::Form *costForm_ = nullptr;
    QAction *costDetails_ = nullptr;
    Dataset *purchases_ = nullptr;
    forms::LineGrid *purchaseGrid_ = nullptr;
    QToolButton *costDetailsButton_ = nullptr; // "查看成本测算详细情况" on the cost page
    Dataset *rates_ = nullptr;
    Dataset *payees_ = nullptr;
    Dataset *inspections_ = nullptr;
    Dataset *claims_ = nullptr;
    quotations::FollowUpPage *inspectionPage_ = nullptr;
    quotations::FollowUpPage *claimsPage_ = nullptr;
    forms::DeferredReads pageReads_; // pages read when first shown
    forms::DeferredPages pageBuilds_; // pages built when first shown
    // The line totals of the save in progress (the header's figures after the transfer).
    DocumentSums saveSums_;
    QString saveNote_; // what the save has to say besides "数据已保存。"
    QString shownMetric_;
    QVariantList hiddenLines_;   // deleted lines, shown again by "撤消删除" until the save
    QVariantList deletedLines_;  // deleted in the batch: their assortment rows go with the save
    // The document's assortment rows ("发票", by line id), read at the first "配色配码" and
    // written by the save.
    Dataset *assorts_ = nullptr;
    QString assortsOf_;
};

} // namespace kv::shipping
