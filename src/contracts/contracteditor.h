#pragma once
// What the contract editors share (the export side's TfrmContractEdit, the purchase side's
// TfrmPurchaseEdit): the contract and its lines in the main data module, opening one window
// at a time (the other editor of these datasets settles and closes first), the line commands
// with deletions held until the save, review, approval with the company's cost test, the
// default delivery question on closing and the lines read again after a save.
//
//   class TfrmPurchaseEdit : public ContractEditor {
//       static TfrmPurchaseEdit *open(const lists::RecordRequest &r)
//       { return openContract(theEditor, r, QStringLiteral("合同编辑"), purchaseContractSpec().loads); }
//   };
#include "contracts/contractcommon.h"
#include "contracts/contracteditors.h"
#include "contracts/lines/lineopener.h"
#include "contracts/order/linesides.h"
#include "data/engine/dataset.h"
#include "data/rules/contractrules.h"
#include "linesources/linetarget.h"
#include "forms/deferredpages.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "lists/documenteditor.h"
#include "lists/editoropen.h"
#include "lists/recordcommands.h"

#include <QPointer>
#include <functional>
#include <memory>

class QHBoxLayout;
class QTabWidget;
class QToolButton;

namespace kv {
class DataModule;
namespace forms {
class Form;
class LineGrid;
}
}

namespace kv::quotations {
struct ExcelCommandContext;
}

namespace kv::contracts {

// The `cntr_type` of the contract the data module holds now ("" when none): the editors take
// their rights item from it before they load.
QString loadedContractType();

class ContractEditor : public lists::DocumentEditor {
    Q_OBJECT
public:
    QString number() const;
    forms::Form *form() const { return form_; }
    // The lines' grid. Its page is built when it first shows or code asks for the grid here
    // (what needs only the rows reads the lines' dataset).
    forms::LineGrid *lineGrid() const;
    QTabWidget *pages() const { return pages_; }
    QToolButton *reviewButton() const { return reviewButton_; }
    QToolButton *withdrawReviewButton() const { return withdrawReviewButton_; }
    // Ids of the stored lines deleted since the last save (their side rows go with the save).
    QList<QVariant> deletedLineIds() const;

    // ---- commands (public for the tests) ------------------------------------------------------
    void addLine();
    void insertLine();
    void copyLine();
    void deleteLine();
    void undoDelete();
    // " 从其他资料中导入数据。": the line-source chooser (TfrmDataChoice) on this contract, after
    // `command`'s check; a source that replaces the lines deletes them as deleteLine does.
    void openDataChoice(int command);
    // "更新商品库": the catalogue update from the lines shown (TfrmComUpdate).
    void updateCatalogue();
    void sortLines();
    // "从商品资料里取数据" / "刷新商品信息": the ticked lines take the catalogue's columns
    // (TfrmRefreshcom), pending for the save.
    void refreshFromCatalogue();
    void review();
    void withdrawReview();
    // Approval: switch, flag and state, then the figures of now and the kind's cost test,
    // then written at once.
    bool approveContract();
    // CalculateCost from the lines held (display only while read-only).
    virtual void CalculateCost() = 0;

    // ---- the line windows ---------------------------------------------------------------------
    // What the line windows hold of this editor (lines, side rows, guard, kind, rights).
    ContractLineOpener lineOpener();
    // "商品信息编辑窗口" on the current line: modal (a double click, "打开编辑窗口"), or the one
    // modeless window (after adding a line with "显示此编辑窗口" on).
    void showLineWindow(bool modal);
    void showDelivery();   // "输入交货日期"
    void showPackings();   // "内包装材料"
    // "制作要求": the production requirements of the current line (TfrmOrderDetails), held
    // with the record.
    void showRequirements();
    void showMarkRows();   // "唛头设置"
    void showLineMarks();  // the four marks of the current line
    // Why the record may not change now: read-only, then the change guard.
    std::optional<QString> lineChangeRefusal() const;

    bool showRecord(const QString &key) override;
    bool isDirty() const override;

protected:
    using Loads = std::function<QList<lists::KeyedLoad>(const QVariant &key)>;
    // `rows`: the module whose datasets the editor works on (nullptr: the data module; a
    // read-only view passes copies of its own, DatasetCopies, data/datasetcopies.h).
    ContractEditor(const QString &rightsItem, QWidget *parent, Dataset *list, Loads loads, QString title, DataModule *rows = nullptr);

    // The data module's dataset of that name.
    static Dataset *moduleDataset(const char *name);
    // The dataset of that name among the editor's rows.
    Dataset *rowsDataset(const char *name) const;
    // Whether the editor works on the data module's own datasets (not a view's copies).
    bool onModuleRows() const { return !rows_; }
    // Loads the contract `key`; false after saying why (titled `title`). `rows`: into a view's
    // copies instead of the data module.
    static bool loadContract(QWidget *parent, const QString &title, const QList<lists::KeyedLoad> &loads, const QString &key,
                             DataModule *rows = nullptr);
    // Shows the one editor of type T on the contract `r.key`: the other contract editor
    // settles and closes first; T(parent, list) is made and built when none is open.
    template <class T>
    static T *openContract(QPointer<T> &slot, const lists::RecordRequest &r, const QString &title, const Loads &loads);

    // The record was loaded into the datasets: the editor shows it.
    virtual void loaded() = 0;
    // The editor's add-line command (its guard and numbering) and its HS-code picker.
    virtual int addLineCommand() const = 0;
    virtual void pickHsCode() = 0;
    // The side rows of the lines held with the record (delivery batches, packing materials,
    // marks), written after the lines in the record's transaction; their writes named.
    QList<Dataset *> lineSideSets() const;
    void nameSideWrites(QList<GroupWrite> &writes) const;
    // The lines' requirements, plans, sizes and order assortments held with the record, put
    // into its writes after the lines.
    void addRequirementWrites(QList<GroupWrite> &writes) const;
    // The buttons of the lines' column "制作要求": a button opens the requirements of its line
    // through the editor's `command` (refused as the command is).
    void addRequirementsButtons(int command);
    // Adds the page of the lines' grid under `caption`, built by `build` when it first shows or
    // lineGrid() is asked; `linesPageBuilt()` then gives the grid the window's state.
    void addLinesPage(const QString &caption, std::function<QWidget *(QWidget *page)> build);
    virtual void linesPageBuilt() {}
    // Ends (cancels) the cell edit in the lines' grid; nothing was typed into a grid not built.
    void commitLineEdit() const;
    void cancelLineEdit() const;
    // Shows the page of the line grid.
    void showLinesPage();
    // The lines shown changed (a deletion or its undo): the figures follow.
    virtual void linesShownChanged() { CalculateCost(); }
    // Builds the review buttons beside the reviewer into `row`.
    void addReviewButtons(QHBoxLayout *row, QWidget *host);
    void applyReview();
    // The HS code picker on the current line, after `command`'s check.
    void openHsPicker(int command);
    // The commodity search with the library picker beside it, writing lines through the
    // editor's line target after `command`'s check.
    void openCatalogue(int command);
    // A line source by its picker name on the editor's line target (its guard: `command`'s
    // check; lines deleted as deleteLine does), after that check.
    void openLineSource(int command, const QString &picker);
    // The Excel command's context for this contract in `layout`: the kind's export refusal,
    // and a writable contract saved first (a failed save, its message shown, stops it).
    quotations::ExcelCommandContext excelContext(int layout, bool prices, bool purchaseSide = false);
public:
    // The editor's lines as a picker's target: guarded by the command's rule, and a
    // "覆盖" removes the lines the way the editor's own delete does (their side rows go
    // in the save).
    linesources::LineTargetPtr lineSourceTarget(int command);
protected:
    void showNewLine(bool added, const DbError &err);
    // Forgets the deleted lines (the record was read again or discarded).
    void forgetDeletions();
    // Removes the hidden deleted lines from the lines' batch for the save.
    void removeDeletedLines();
    // Deletes every line, held until the save (with their side rows by id) or the discard.
    void removeAllLines();
    // Deletes the contract after the guard and `question` with `remove` in one transaction,
    // then the window closes without asking.
    void deleteContractWith(const QString &question, const std::function<bool(const Db &, DbError *)> &remove);
    // The write of a save that deletes the side rows of the lines deleted (by their id).
    GroupWrite deletedLineSideRows() const;
    // The write of a save that gives the contract's delivery date to the lines without one, by
    // one statement after the lines are written (afterSave reads the lines again).
    GroupWrite lineDeliveryWrite() const;
    // The contract's delivery date given to the lines held without one, written with them (the
    // rows held then stay what lineDeliveryWrite leaves stored).
    void giveHeldLinesDelivery();
    // Whether the lines are read again after a save: the default delivery went to lines held
    // without one (the rows held are otherwise what the save wrote), or rows are still pending.
    bool linesTookDelivery() const;
    // The default delivery question: "默认交货日期没有输入，是否输入？".
    std::optional<QString> closeChecks() const override;
    void afterSave() override;
    void discardRecord() override;

    Dataset *contract_ = nullptr;
    Dataset *lines_ = nullptr;
    rules::RuleContext lineRules_; // the rule context of the lines' rules (the VAT rate of their figures)
    // The lines' sums, kept while neither the lines nor what they are computed from changed.
    std::unique_ptr<rules::ContractLineSummary> lineSums_;
    Dataset *deliveries_ = nullptr; // adodtstCntrdelivery: the current line's delivery batches
    Dataset *packings_ = nullptr;   // adodtstPkdetails: the current line's packing materials
    Dataset *marks_[4] = {};        // adoCntrmark1 .. adoCntrMark4
    LineSideRows *sides_ = nullptr; // the lines' requirements, plans, sizes, order assortments
    forms::Form *form_ = nullptr;
    forms::LineGrid *grid_ = nullptr; // null until the lines' page is built: lineGrid()
    QTabWidget *pages_ = nullptr;
    // The pages built when they first show: the lines' and those of each editor.
    mutable forms::DeferredPages pageBuilds_;
    int linesPage_ = -1;
    QToolButton *reviewButton_ = nullptr;
    QToolButton *withdrawReviewButton_ = nullptr;
    // Stored lines deleted since the last save: hidden until the save removes them, so that
    // "撤消删除" brings back exactly these; then removed, their side rows deleted by the save.
    LineDeletions deletions_;
    QList<DeletedLine> removedLines_;
    bool deletingContract_ = false; // the close after a delete asks nothing

private:
    Loads loads_;
    QString title_;
    DataModule *rows_ = nullptr;
};

template <class T>
T *ContractEditor::openContract(QPointer<T> &slot, const lists::RecordRequest &r, const QString &title, const Loads &loads)
{
    // The other contract editor works on the same datasets: it settles and closes first.
    const lists::EditorOpening opening{title, QStringLiteral("请先选择合同。"), QStringLiteral("cntr_id"),
                                       [&slot] { return closeOtherContractEditors(slot); }};
    return lists::openRecordEditor<T>(slot, r, opening, [&r, &title, &loads](const QString &key) {
        return loadContract(r.parent, title, loads(key), key);
    });
}

} // namespace kv::contracts
