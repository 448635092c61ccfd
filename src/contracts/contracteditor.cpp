/*
 * Carries what the contract editors have in common: loading a contract, editing and deleting its
 * lines, opening the line windows, approving, reviewing, saving and closing. The editor works on
 * datasets taken either from the shared data module or from a view's own copies, and the header,
 * lines and side rows are changed there until the save writes them. Commands on the lines first
 * commit or cancel the cell being edited, since they act on the dataset and not on the grid. A
 * deleted line passes through two stages, hidden in deletions_ and then listed in removedLines_,
 * and both stay known until a save or a discard clears them.
 */
#include "contracts/contracteditor.h"

#include "contracts/export/contractexcel.h"
#include "quotations/quotation/quotationexcelmenu.h"
#include "contracts/exportlinks.h"
#include "contracts/order/orderdetails.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "data/rights.h"
#include "contracts/lines/cntrcomedit.h"
#include "contracts/lines/linerowswindow.h"
#include "contracts/lines/markwindows.h"
#include "forms/cellbuttons.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/contractrules.h"
#include "linesources/comupdatedialog.h"
#include "linesources/linetarget.h"
#include "masterdata/dictionaries/picktargets.h"

#include "quotations/refresh/refreshcomwindow.h"
#include <QHBoxLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace kv::contracts {

// Gives an empty string both when there is no data module and when it has no contract dataset, so
// callers need no check of their own.
QString loadedContractType()
{
    Dataset *contract = dtmdlBusiness ? dtmdlBusiness->dataset(QStringLiteral("adodtstContract")) : nullptr;
    return contract ? contract->str(QStringLiteral("cntr_type")) : QString();
}

// With `rows` null the editor works on the data module's shared datasets; otherwise on the copies
// in `rows`. The datasets have to be fetched before the side rows and the parts are set up,
// because those are given the pointers.
ContractEditor::ContractEditor(const QString &rightsItem, QWidget *parent, Dataset *list, Loads loads, QString title, DataModule *rows)
    : DocumentEditor(rightsItem, parent), loads_(std::move(loads)), title_(std::move(title)), rows_(rows)
{
    setList(list, QStringLiteral("cntr_id"));
    contract_ = rowsDataset("adodtstContract");
    lines_ = rowsDataset("adodtstCdetails");
    // The lines' button column "制作要求" stands on a field of its own, empty (the data module's
    // lines have it; a view's copies get it here).
    if (lines_ && !lines_->hasField(QStringLiteral("制作要求")))
        lines_->addCalculatedField(QStringLiteral("制作要求"), FieldType::String);
    if (dtmdlBusiness)
        lineRules_ = dtmdlBusiness->ruleContext();
    if (lines_)
        lineSums_ = std::make_unique<rules::ContractLineSummary>(*lines_, lineRules_);
    // The side rows of the lines belong to the record: written with its save, dropped with
    // its discard.
    deliveries_ = rowsDataset("adodtstCntrdelivery");
    packings_ = rowsDataset("adodtstPkdetails");
    const char *markSets[] = {"adoCntrmark1", "adoCntrMark2", "adoCntrMark3", "adoCntrMark4"};
    for (int i = 0; i < 4; ++i)
        marks_[i] = rowsDataset(markSets[i]);
    sides_ = new LineSideRows(rowsDataset("adodtstOrderDetails"), rowsDataset("adodtstAstPlan"), rowsDataset("adodtstSizeSet"),
                              contract_->db(), this);
    addPart(deliveries_, QStringLiteral("交货日期"));
    addPart(packings_, QStringLiteral("内包装材料"));
    for (int i = 0; i < 4; ++i)
        addPart(marks_[i], QStringLiteral("唛头"));
}

Dataset *ContractEditor::moduleDataset(const char *name)
{
    return dtmdlBusiness ? dtmdlBusiness->dataset(QString::fromLatin1(name)) : nullptr;
}

// The one place that chooses between a view's copies and the shared module. Code here that needs a
// record's dataset should ask this method, or a view would change the shared rows.
Dataset *ContractEditor::rowsDataset(const char *name) const
{
    return rows_ ? rows_->dataset(QString::fromLatin1(name)) : moduleDataset(name);
}

bool ContractEditor::loadContract(QWidget *parent, const QString &title, const QList<lists::KeyedLoad> &loads, const QString &key,
                                  DataModule *rows)
{
    // The loads name the data module's datasets; a view reads them into its copies.
    QList<lists::KeyedLoad> into = loads;
    // Keeps the part after the last dot and puts the copies' module name before it: for a `rows`
    // named "view", "dtmdlBusiness.adodtstCdetails" becomes "view.adodtstCdetails".
    if (rows)
        for (lists::KeyedLoad &l : into)
            l.dataset = rows->objectName() + QLatin1Char('.') + l.dataset.section(QLatin1Char('.'), -1);
    Dataset *contract = rows ? rows->dataset(QStringLiteral("adodtstContract")) : moduleDataset("adodtstContract");
    Dataset *lines = rows ? rows->dataset(QStringLiteral("adodtstCdetails")) : moduleDataset("adodtstCdetails");
    // The lines are read once, in the order the contract asks.
    return lists::loadRecordOrSay(parent, title, QStringLiteral("合同"), key, into, lines, [contract] {
            return lineOrderSql(contract && contract->isOpen() ? contract->str(QStringLiteral("paixv")) : QString());
        }, contract);
}

// False has two meanings: the load failed, or the contract loaded is of another kind. In the
// second case the datasets already hold the new contract, as its kind is known only after reading
// it. The side rows are reset before loaded() runs, so that it does not meet those of the previous
// contract.
bool ContractEditor::showRecord(const QString &key)
{
    if (!loadContract(this, title_, loads_(key), key, rows_))
        return false;
    // Another kind's contract takes a window with that kind's rights snapshot.
    if (documentKind().rightsItem != rights().item)
        return false;
    sides_->reset();
    loaded();
    return true;
}

QString ContractEditor::number() const
{
    return contract_ && contract_->isOpen() ? contract_->str(QStringLiteral("cntr_id")) : QString();
}

// Deleted lines and the side rows kept in sides_ are counted here besides what the base class
// knows, so that closing does not lose them unasked. Hidden lines in particular are not yet
// deletes in the lines' batch.
bool ContractEditor::isDirty() const
{
    return EditorBase::isDirty() || !deletions_.isEmpty() || !removedLines_.isEmpty() || sides_->hasChanges();
}

// ---- lines ------------------------------------------------------------------------------------------

void ContractEditor::addLine()
{
    commitLineEdit();
    DbError err;
    const bool added = contracts::addLine(*lines_, *contract_, &err);
    showNewLine(added, err);
    // The line window opens after the grid stands on the new line, and without blocking the
    // editor.
    if (added && settingOn(QStringLiteral("comedit")))
        showLineWindow(false);
}

void ContractEditor::insertLine()
{
    commitLineEdit();
    DbError err;
    showNewLine(contracts::insertLine(*lines_, *contract_, &err), err);
}

// Serves both adding and inserting. The lines page is shown first because the grid may not be
// built yet; the dataset already stands on the new line, so its recNo() gives the grid row. When
// the error carries no text, the general update error is shown instead.
void ContractEditor::showNewLine(bool added, const DbError &err)
{
    if (!added) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    showLinesPage();
    forms::LineGrid *grid = lineGrid();
    grid->view()->setCurrentIndex(grid->model()->index(lines_->recNo(), grid->columnIndex(QStringLiteral("gsitem"))));
    grid->view()->setFocus();
}

// Registers the page without building it. The builder runs when the page is first needed, and
// linesPageBuilt() follows once the content exists, so work that needs the grid belongs there and
// not after this call.
void ContractEditor::addLinesPage(const QString &caption, std::function<QWidget *(QWidget *page)> build)
{
    linesPage_ = pageBuilds_.add(pages_, caption, [this, build = std::move(build)](QWidget *page) {
        QWidget *content = build(page);
        linesPageBuilt();
        return content;
    });
}

// Builds the lines page if that has not happened. Code that merely wants to finish an edit uses
// grid_ directly, as commitLineEdit() does, so that it does not build a page nobody has opened.
forms::LineGrid *ContractEditor::lineGrid() const
{
    pageBuilds_.need(linesPage_);
    return grid_;
}

// grid_ is null until the lines page is built; no cell can be in edit before that, so there is
// nothing to commit.
void ContractEditor::commitLineEdit() const
{
    if (grid_)
        grid_->commitEdit();
}

void ContractEditor::cancelLineEdit() const
{
    if (grid_)
        grid_->cancelEdit();
}

void ContractEditor::showLinesPage()
{
    if (pages_ && linesPage_ >= 0)
        pages_->setCurrentIndex(linesPage_); // builds the page when it shows first
    lineGrid();
}

void ContractEditor::copyLine()
{
    commitLineEdit();
    DbError err;
    if (!copyCurrentLine(*lines_, documentKind().lineCopyFields, &err))
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
}

void ContractEditor::deleteLine()
{
    // An export line that purchase lines are bought for: the question names their contracts,
    // and the export editor's save unlinks them with the deletion.
    const int kind = documentKind().moduleCode;
    if (!confirmDelete(*lines_, lineDeleteQuestion(*lines_, number(), kind == 4 || kind == 6 || kind == 11)))
        return;
    // The edit is dropped and not committed, because the line it belongs to is about to go.
    cancelLineEdit();
    deletions_.deleteCurrent(*lines_);
    linesShownChanged();
}

void ContractEditor::undoDelete()
{
    commitLineEdit();
    deletions_.undo(*lines_);
    linesShownChanged();
}

// Both stages are cleared together with the rules' list of leaving lines; leaving one filled would
// carry ids of this record over to the next one.
void ContractEditor::forgetDeletions()
{
    deletions_.forget(*lines_);
    removedLines_.clear();
    rules::setLinesLeaving(*lines_, {});
}

// Moves the hidden lines on to the stage where their deletes are in the batch. The list is added
// to, not replaced: if a save fails, the lines taken for it are still in removedLines_ and their
// side rows must go with the next attempt.
void ContractEditor::removeDeletedLines()
{
    removedLines_ += deletions_.take(*lines_);
    rules::setLinesLeaving(*lines_, deletedLineIds());
}

QList<QVariant> ContractEditor::deletedLineIds() const
{
    QList<QVariant> ids = deletions_.hiddenIds();
    for (const DeletedLine &l : removedLines_)
        ids.append(l.id);
    return ids;
}

void ContractEditor::sortLines()
{
    commitLineEdit();
    reorderKeepingLine(*lines_, [this](DbError *err) { return SetOrder(*lines_, contract_->str(QStringLiteral("paixv")), err); });
}

// The costs are calculated again only when the window reports success.
void ContractEditor::refreshFromCatalogue()
{
    commitLineEdit();
    if (quotations::TfrmRefreshcom::run(this, {.lines = lines_, .moduleCode = documentKind().moduleCode, .documentNo = number()}))
        CalculateCost();
}

// ---- the line windows ----------------------------------------------------------------------------

std::optional<QString> ContractEditor::lineChangeRefusal() const
{
    // Being read-only is answered first, with its own text; the guard for modifying is asked only
    // for an editor that can be edited.
    if (isReadOnly())
        return readOnlyText();
    return refusal(forms::GuardAction::Modify);
}

// Bundles what a line window needs, so that it does not have to know the editor's class. The
// callbacks capture this editor and look at its state when called, so a right or approval that
// changes meanwhile is respected, but they must not be called once the editor is gone.
ContractLineOpener ContractEditor::lineOpener()
{
    ContractLineOpener o;
    o.editor = this;
    o.contract = contract_;
    o.lines = lines_;
    o.moduleCode = documentKind().moduleCode;
    o.prices = {rights().price, hasRight(Right::xiaoshou), hasRight(Right::caigou), hasRight(Right::showjhamt)};
    o.refusal = [this] { return lineChangeRefusal(); };
    o.saveRecord = [this] { return save(); };
    o.addLine = [this] {
        // A line, whatever page the editor shows.
        showLinesPage();
        runCommand(addLineCommand());
    };
    o.pickHsCode = [this] { pickHsCode(); };
    o.deliveries = deliveries_;
    o.packings = packings_;
    for (Dataset *m : marks_)
        o.marks << m;
    return o;
}

// Even a modal request can end in the shared window, as the condition below decides. Only the
// window run by exec() is followed by activate(), because the shared one returns at once while it
// is still open.
void ContractEditor::showLineWindow(bool modal)
{
    commitLineEdit();
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有商品资料可以显示。"));
        return;
    }
    if (!modal || TfrmCntrComEdit::of(this)) {
        TfrmCntrComEdit::showShared(lineOpener());
        return;
    }
    TfrmCntrComEdit window(lineOpener());
    window.exec();
    activate();
}

void ContractEditor::showDelivery()
{
    commitLineEdit();
    TfrmCntrdelivery::open(lineOpener());
}

void ContractEditor::showPackings()
{
    commitLineEdit();
    TfrmPkdetails::open(lineOpener());
}

void ContractEditor::showRequirements()
{
    commitLineEdit();
    openLineRequirements(this, sides_, lines_, number());
}

// Needs grid_ and therefore has to be called after the lines page is built.
void ContractEditor::addRequirementsButtons(int command)
{
    forms::CellButtons *buttons = forms::CellButtons::install(grid_->view(), [this](int c) { return grid_->columns().value(c).field; });
    buttons->addColumn(QStringLiteral("制作要求"), [this, command](int row, const QString &) {
        // The command works on the current line, so the dataset is moved to the clicked row first.
        // If that move fails nothing runs, since the command would otherwise act on a different
        // line.
        if (row >= 0 && (lines_->recNo() == row || lines_->moveTo(row)))
            runCommand(command);
    });
}

void ContractEditor::addRequirementWrites(QList<GroupWrite> &writes) const { sides_->insertWrites(writes); }

void ContractEditor::showMarkRows()
{
    commitLineEdit();
    TfrmCntrMark::open(lineOpener());
}

void ContractEditor::showLineMarks()
{
    commitLineEdit();
    TfrmMatou::open(lineOpener());
}

// Delivery rows come first, then packing materials, then the four mark sets in order. An entry is
// null when its dataset does not exist.
QList<Dataset *> ContractEditor::lineSideSets() const
{
    QList<Dataset *> sets{deliveries_, packings_};
    for (Dataset *m : marks_)
        sets << m;
    return sets;
}

// Replaces dataset names with the captions the user knows. The four mark sets share one caption,
// and writes of other datasets keep their name.
void ContractEditor::nameSideWrites(QList<GroupWrite> &writes) const
{
    for (GroupWrite &w : writes) {
        if (deliveries_ && w.name == deliveries_->name())
            w.name = QStringLiteral("交货日期");
        else if (packings_ && w.name == packings_->name())
            w.name = QStringLiteral("内包装材料");
        else
            for (Dataset *m : marks_)
                if (m && w.name == m->name())
                    w.name = QStringLiteral("唛头");
    }
}

// ---- approval and review ------------------------------------------------------------------------------

bool ContractEditor::approveContract()
{
    // Header values still being typed must be in the dataset before the state and the figures are
    // judged.
    commitControls();
    // The switch, the person's flag and the state first; then the figures of now.
    if (const auto r = forms::approveRefusal(QStringLiteral("合同"), approvalSwitch(), mayApprove(), recordFacts())) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    // Comes after the first refusals, so an approval that is not allowed changes no figures, and
    // before the cost test, which reads the results from the header.
    CalculateCost();
    if (const auto r = costTestRefusal(documentKind(), session().CurrentUserLevel, approvalLimits(*dtmdlDocument->adodtstYuqi),
                                       approvalFigures(*contract_))) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    return approve();
}

void ContractEditor::addReviewButtons(QHBoxLayout *row, QWidget *host)
{
    reviewButton_ = new QToolButton(host);
    reviewButton_->setText(QStringLiteral("审核"));
    reviewButton_->setObjectName(QStringLiteral("btnReview"));
    withdrawReviewButton_ = new QToolButton(host);
    withdrawReviewButton_->setText(QStringLiteral("撤消审核"));
    withdrawReviewButton_->setObjectName(QStringLiteral("btnUnReview"));
    connect(reviewButton_, &QToolButton::clicked, this, [this] { review(); });
    connect(withdrawReviewButton_, &QToolButton::clicked, this, [this] { withdrawReview(); });
    row->addWidget(reviewButton_);
    row->addWidget(withdrawReviewButton_);
}

// Needs the buttons of addReviewButtons() and is run again after each review or withdrawal. The
// kind's flag is optional and is tested before it is read; a kind without one counts as a person
// without the right.
void ContractEditor::applyReview()
{
    const lists::DocumentKind &k = documentKind();
    const ReviewButtons b = reviewButtons(k, k.reviewerFlag && hasRight(*k.reviewerFlag), forms::isApproved(recordFacts()),
                                          contract_->str(QStringLiteral("shr")));
    reviewButton_->setVisible(b.review);
    withdrawReviewButton_->setVisible(b.withdraw);
    // The note is written while nobody reviewed.
    if (auto *note = form_->control(QStringLiteral("shyj")))
        note->setEnabled(!isReadOnly() && contract_->str(QStringLiteral("shr")).isEmpty());
}

void ContractEditor::openHsPicker(int command)
{
    pickThrough(command, QStringLiteral("TfrmHsCode"), dict::hsTarget(documentKind().moduleCode));
}

void ContractEditor::openCatalogue(int command)
{
    openLineSource(command, QStringLiteral("TfrmMyCommodity"));
}

// The guard is asked before the picker opens, and the picker's target asks it again through its
// own guard. The shown lines are brought up to date afterwards, as the picker may have added or
// removed some.
void ContractEditor::openLineSource(int command, const QString &picker)
{
    if (!mayChange(command))
        return;
    commitLineEdit();
    forms::openPicker(picker, this, lineSourceTarget(command));
    activate();
    linesShownChanged();
}

// The picker writes through this target into the held header and lines. The remover is set so that
// replacing all lines goes through removeAllLines(), which remembers the stored ones for the save.
linesources::LineTargetPtr ContractEditor::lineSourceTarget(int command)
{
    auto target = linesources::headerLineTarget(documentKind().moduleCode, contract_, lines_);
    target->setGuard([this, command] { return commandRefusal(command); });
    target->setOwner(this);
    target->setLineRemover([this] { removeAllLines(); });
    return target;
}

quotations::ExcelCommandContext ContractEditor::excelContext(int layout, bool prices, bool purchaseSide)
{
    quotations::ExcelCommandContext c;
    c.parent = this;
    c.header = contract_;
    c.numberField = QStringLiteral("cntr_id");
    c.layout = layout;
    c.output = contractExcelOutput(contract_, prices, purchaseSide);
    c.refusal = [this] {
        return contractExcelRefusal(documentKind(), rights().exportRight, approvalSwitch(), contract_->str(QStringLiteral("zt")));
    };
    // What is exported should match what is saved. A read-only editor has nothing to save and
    // reports success; otherwise a failed save stops the export.
    c.saveFirst = [this] {
        commitLineEdit();
        commitControls();
        return isReadOnly() || save();
    };
    return c;
}

void ContractEditor::updateCatalogue()
{
    commitLineEdit();
    linesources::openCatalogueUpdate(this, linesources::headerLineTarget(documentKind().moduleCode, contract_, lines_));
}

void ContractEditor::openDataChoice(int command)
{
    openLineSource(command, QStringLiteral("TfrmDataChoice"));
}

void ContractEditor::removeAllLines()
{
    cancelLineEdit();
    // An unposted new line was never part of the rows, so it is cancelled and not deleted.
    if (lines_->state() == DsState::Insert)
        lines_->cancel();
    // Hidden lines are out of reach for the loop below, which sees only the rows shown, so they
    // are taken first.
    removeDeletedLines();
    {
        // The block ends the quiet period before linesShownChanged() runs, so the views are live
        // again by then.
        Dataset::ControlsDisabled quiet(*lines_);
        lines_->first();
        while (!lines_->isEmpty() && lines_->recNo() >= 0) {
            const QVariant id = lines_->value(QStringLiteral("id"));
            // Read before remove(), after which the cursor stands on another row or on none.
            const DeletedLine line{id, lines_->value(QStringLiteral("xvhao")), lines_->str(QStringLiteral("gsitem"))};
            // A line that cannot be removed would stay first and keep the loop running for ever.
            if (!lines_->remove())
                break;
            // Only stored lines have side rows to delete. With lines of id 5, no id and 9,
            // removedLines_ gains 5 and 9.
            if (id.isValid() && !id.isNull())
                removedLines_.append(line);
        }
    }
    rules::setLinesLeaving(*lines_, deletedLineIds());
    linesShownChanged();
}

// Review and its withdrawal are written at once in their own transaction, whatever the
// editor's state: a reviewer without the modify right sees the contract read-only and still
// signs it off.
void ContractEditor::review()
{
    commitControls();
    const lists::DocumentKind &k = documentKind();
    if (const auto r = reviewRefusal(k, k.reviewerFlag && hasRight(*k.reviewerFlag), forms::isApproved(recordFacts()))) {
        showMessage(this, messageTitle(), *r);
        return;
    }
    // The record is activated again only if the write succeeded, while the buttons are set either
    // way from what the header now holds.
    if (writeMasterValues({{QStringLiteral("shr"), session().CurrentUserName}}))
        activate();
    applyReview();
}

void ContractEditor::withdrawReview()
{
    commitControls();
    if (const auto r = withdrawReviewRefusal(contract_->str(QStringLiteral("shr")), session().CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        return;
    }
    // An empty reviewer is what marks a contract as not reviewed, so the withdrawal writes null.
    if (writeMasterValues({{QStringLiteral("shr"), QVariant()}}))
        activate();
    applyReview();
}

void ContractEditor::deleteContractWith(const QString &question, const std::function<bool(const Db &, DbError *)> &remove)
{
    QPointer<Dataset> list = this->list();
    cancelLineEdit();
    // Set before the deletion, because the window may close during it and closeChecks() must not
    // ask for the delivery date of a contract being deleted. It is taken back only when the
    // deletion did not happen.
    deletingContract_ = true;
    if (deleteRecord(question, remove)) {
        if (contract_)
            contract_->requery();
        if (list)
            list->requery();
        return;
    }
    deletingContract_ = false;
}

// Copies the list as it is now, so removeDeletedLines() has to run first; lines still hidden are
// not in it. The first failure ends the write and returns false.
GroupWrite ContractEditor::deletedLineSideRows() const
{
    const Db db = contract_->db();
    const QList<DeletedLine> deleted = removedLines_;
    return {QStringLiteral("删除明细的附属资料"), [db, deleted](DbError *e) {
        for (const DeletedLine &l : deleted)
            if (!deleteLineSideRows(db, l.id, e))
                return false;
        return true;
    }};
}

// The number and date are read when the write runs, not when it is made. A contract that is gone,
// closed or empty counts as success, as there is nothing to stamp.
GroupWrite ContractEditor::lineDeliveryWrite() const
{
    const Db db = contract_->db();
    QPointer<Dataset> contract = contract_;
    return {QStringLiteral("交货日期"), [db, contract](DbError *e) {
        return !contract || !contract->isOpen() || contract->isEmpty()
            || rules::stampLineDelivery(db, contract->str(QStringLiteral("cntr_id")), contract->value(QStringLiteral("delivery")), e);
    }};
}

// Gives the contract's default delivery date to the held lines that have none and leaves dates
// already entered alone. With three lines of which the second is empty, `rows` is 1 and that line
// alone takes the date. A contract without a default changes nothing.
void ContractEditor::giveHeldLinesDelivery()
{
    if (!lines_->isOpen() || !contract_->isOpen() || contract_->isEmpty() || contract_->isNull(QStringLiteral("delivery")))
        return;
    const QVariant delivery = contract_->value(QStringLiteral("delivery"));
    const int at = lines_->fieldIndex(QStringLiteral("delivery"));
    std::vector<int> rows;
    QVariantList values;
    for (int row = 0; row < lines_->recordCount(); ++row)
        if (lines_->valueAt(row, at).isNull()) {
            rows.push_back(row);
            values << delivery;
        }
    if (!rows.empty())
        lines_->setColumn(QStringLiteral("delivery"), rows, values);
}

// True asks afterSave() to read the lines again. After a save, a held line without a date while
// the contract has one means its stored row may have been stamped, so the held copy can no longer
// be relied on. Without a default date nothing was stamped and the held rows stand.
bool ContractEditor::linesTookDelivery() const
{
    // Rows still pending or not read are left to SetOrder.
    if (!lines_->isOpen() || lines_->hasPendingChanges())
        return true;
    if (!contract_->isOpen() || contract_->isEmpty() || contract_->isNull(QStringLiteral("delivery")))
        return false;
    const int delivery = lines_->fieldIndex(QStringLiteral("delivery"));
    for (int row = 0; row < lines_->recordCount(); ++row)
        if (lines_->valueAt(row, delivery).isNull())
            return true;
    return false;
}

// ---- save and close ---------------------------------------------------------------------------------

std::optional<QString> ContractEditor::closeChecks() const
{
    // nullopt lets the window close. A contract being deleted, read-only, not open, empty or
    // already holding a delivery date is not asked about.
    if (deletingContract_ || isReadOnly() || !contract_->isOpen() || contract_->isEmpty() || !contract_->isNull(QStringLiteral("delivery")))
        return std::nullopt;
    auto *self = const_cast<ContractEditor *>(this);
    if (!askYesNo(self, messageTitle(), QStringLiteral("默认交货日期没有输入，是否输入？")))
        return std::nullopt;
    pages_->setCurrentIndex(0);
    if (auto *date = form_->control(QStringLiteral("delivery")))
        date->setFocus();
    return QString(); // stays open, no further message
}

void ContractEditor::discardRecord()
{
    // The hidden lines are shown again before the base class discards the record, so no filter or
    // leaving id outlasts it.
    forgetDeletions();
    sides_->cancel();
    EditorBase::discardRecord();
    // What the rules queued for the module's record (a view's copies queue nothing).
    if (!rows_)
        dtmdlBusiness->cancelRecord(TdtmdlBusiness::Record::Contract, {});
}

void ContractEditor::afterSave()
{
    // Cleared only here after a save that succeeded; until then the list is needed for another
    // attempt.
    removedLines_.clear();
    rules::setLinesLeaving(*lines_, {});
    sides_->refresh();
    // The lines in their order, with the line numbers the save gave them: the rows held are
    // what the save wrote, unless the default delivery went to lines without one (read again).
    DbError err;
    // Remembered before the lines are put in order, since ordering can move the cursor; the same
    // line is found again by its id afterwards.
    const QVariant id = lines_->value(QStringLiteral("id"));
    const QString paixv = contract_->str(QStringLiteral("paixv"));
    if (linesTookDelivery())
        SetOrder(*lines_, paixv, &err);
    else
        orderSavedLines(*lines_, paixv);
    if (id.isValid())
        lines_->locate(QStringLiteral("id"), id);
    statusBar()->showMessage(QStringLiteral("数据已保存。"), 3000);
}

} // namespace kv::contracts

#include "moc_contracteditor.cpp"
