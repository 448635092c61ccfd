// The commands of the quotation editor (TfrmPriceEdit, quotationedit.h): the line commands,
// the pickers of the header and the lines, the line windows and the outputs through the Excel
// templates and the print hub. Their texts and keys are declared with the kind (kind.cpp).
#include "quotations/quotation/quotationedit.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/datasetmodel.h"
#include "data/rules/shippingline.h"
#include "quotations/followup/followuppage.h"
#include "data/session.h"
#include "data/rules/quotationrules.h"
#include "forms/form.h"
#include "forms/picktarget.h"
#include "linesources/barcode.h"
#include "linesources/comupdatedialog.h"
#include "linesources/linetarget.h"
#include "lists/doccopy.h"
#include "lists/pageroutines.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/phrases/phrases.h"
#include "masterdata/pictures/findpicture.h"
#include "quotations/details/commoditydetails.h"
#include "quotations/lineeditor/prcecomedit.h"
#include "quotations/pricecalc/calculatepricewindow.h"
#include "quotations/pricecheck/checkpricewindow.h"
#include "quotations/refresh/refreshcomwindow.h"
#include "quotations/memos/memowindow.h"
#include "quotations/viewpic/viewpictures.h"
#include "quotations/quotation/pricecost.h"
#include "quotations/quotation/quotationprint.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "data/rights.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

namespace kv::quotations {

// Before a quotation is loaded there is no owner at all, rather than one with an empty key.
std::optional<rules::AttachmentOwner> TfrmPriceEdit::followUpOwner() const
{
    // The quotation this window loaded, whatever another window did to the shared header.
    if (loadedKey_.isEmpty())
        return std::nullopt;
    return rules::AttachmentOwner{kind_.moduleCode, loadedKey_, {}};
}

// False as well while the tabs or the follow-up page do not exist, so the shared commands then act
// on the lines.
bool TfrmPriceEdit::onFollowUps() const { return pages_ && followUps_ && pages_->currentIndex() == followUpPage_; }

AttachmentOpener TfrmPriceEdit::attachmentOpener()
{
    // The refusal is a function, so the rule is asked when the opener needs it and not when it is
    // built. Attachments follow the rule for adding a line.
    return {.parent = this,
            .refusal = [this] { return refusalToChange(int(Command::AddLine)); },
            .status = [this](const QString &text) { statusBar()->showMessage(text); }};
}

void TfrmPriceEdit::showPostscript()
{
    // Values still in the header's controls must be in price_ before the memo window works on the
    // same dataset.
    commitControls();
    MemoWindow::showFor(this, price_, postscriptMemo(), [this] { return refusalToChange(int(Command::Postscript)); });
}

void TfrmPriceEdit::showPriceHistory()
{
    // Commits the cell first, so an item number just typed is the one looked up.
    grid_->commitEdit();
    const QString item = lines_->isEmpty() ? QString() : lines_->str(QStringLiteral("khitem"));
    if (item.isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("请先输入客户货号。"));
        return;
    }
    TfrmHisPrice dlg(this, price_->db(), item);
    if (dlg.ok())
        dlg.exec();
}

void TfrmPriceEdit::viewPictures(QWidget *over)
{
    commitControls();
    TfrmViewPic dlg(over ? over : this, price_->db(), loadedKey_, [this] { return commandRefusal(int(Command::ViewPictures)); });
    dlg.exec();
    // The rows the viewer deleted leave the editor's pictures too (its own new ones stay).
    reloadPictures();
}

void TfrmPriceEdit::reloadPictures()
{
    // Skipped while the editor has unsaved picture changes, so that the reload does not disturb
    // them; rows deleted elsewhere then stay visible until a later reload.
    if (photos_->isOpen() && !photos_->hasPendingChanges())
        photos_->requery();
}

void TfrmPriceEdit::showCommodityDetails()
{
    grid_->commitEdit();
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有商品资料可以显示。"));
        return;
    }
    TfrmCommodityDetails dlg(this, lines_, loadedKey_, hasRight(Right::xiaoshou), hasRight(Right::caigou),
                             [this] { return refusalToChange(int(Command::LineEditor)); });
    dlg.exec();
    reloadPictures();
    activate();
}

// Opens the line editor on the current line, either as the shared window or as one that blocks
// until closed. The opener carries the editor's rules and actions as functions, so the window can
// add a line or pick an HS code without knowing the editor's internals.
void TfrmPriceEdit::showLineWindow(bool modal)
{
    grid_->commitEdit();
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有商品资料可以显示。"));
        return;
    }
    const bool inquiry = kind_.priceRule == PriceRule::Buying;
    LineWindowOpener opener{
        .editor = this,
        .lines = lines_,
        .number = loadedKey_,
        .inquiry = inquiry,
        .hidden = lineWindowHiddenFields(inquiry, rights().price, hasRight(Right::xiaoshou), hasRight(Right::caigou)),
        .refusal = [this] { return refusalToChange(int(Command::LineEditor)); },
        .addLine =
            [this] {
                // A line, not a follow-up note: the editor shows its lines first.
                if (pages_ && onFollowUps())
                    pages_->setCurrentIndex(0);
                runCommand(int(Command::AddLine));
            },
        .pickHsCode = [this] { pickHsCode(); },
    };
    // A modal request also goes to the shared window when one is already open for this editor, so
    // two line windows do not work on the same lines. Only a modal request with none open reaches
    // exec() below.
    if (!modal || LineWindow::openFor(this)) {
        TfrmPrceComEdit::showShared(opener);
        return;
    }
    TfrmPrceComEdit window(opener);
    window.exec();
    reloadPictures();
    activate();
}

// On the follow-up tab the same command adds a note instead. Otherwise it adds a line, sorts the
// lines and puts the cursor in the new line's item number.
void TfrmPriceEdit::addLine()
{
    if (onFollowUps()) {
        followUps_->addNote();
        return;
    }
    grid_->commitEdit();
    DbError err;
    // The namespace is needed: inside this member, a plain addLine would find the member itself
    // and not the free function.
    if (!quotations::addLine(*lines_, number(), &err)) {
        showWriteError(err);
        return;
    }
    // The lines in their order again, the new line current.
    const QVariant id = lines_->value(QStringLiteral("id"));
    // Sorting can move the new line away from the current position, so its id is taken before and
    // located again after.
    SetOrder(*lines_, price_->str(QStringLiteral("paixv")), &err);
    lines_->locate(QStringLiteral("id"), id);
    const int col = grid_->columnIndex(QStringLiteral("gsitem"));
    grid_->view()->setCurrentIndex(grid_->model()->index(lines_->recNo(), col));
    grid_->view()->setFocus();
    // With the setting `comedit` on, the line editor follows at once, not modal, so the grid stays
    // usable and further lines can be added from either window.
    if (settingOn(QStringLiteral("comedit")))
        showLineWindow(false);
}

void TfrmPriceEdit::deleteLine()
{
    if (onFollowUps()) {
        followUps_->deleteNote(FollowUpPage::Ask::Yes);
        return;
    }
    if (!confirmDelete(*lines_, QStringLiteral("删除一行？")))
        return;
    // The typed cell is dropped, not committed: writing a value to a line about to go would be
    // pointless and could fail.
    grid_->cancelEdit();
    // A line still being inserted is not stored yet, so cancelling removes it and no delete is
    // sent.
    if (lines_->state() == DsState::Insert) {
        lines_->cancel();
        return;
    }
    // An open edit is given up first, so the delete starts from a line without half-made changes.
    if (lines_->state() == DsState::Edit)
        lines_->cancel();
    DbError err;
    if (!quotations::deleteLine(*lines_, number(), &err))
        showWriteError(err);
    if (photos_->isOpen())
        photos_->requery();
}

void TfrmPriceEdit::copyLine()
{
    if (onFollowUps()) {
        showMessage(this, messageTitle(), QStringLiteral("跟进和附加信息不能复制。"));
        return;
    }
    grid_->commitEdit();
    DbError err;
    bool ok = false;
    {
        // The guard covers the copy and its post, and ends with this block, before any error is
        // shown.
        ImportingRows importing(*lines_);
        // The post runs only if the copy succeeded; either failure leaves its error in `err`.
        ok = CopyALine(*lines_, *kind_.lineKind, &err, kind_.lineCopyFields) && lines_->post(&err);
    }
    if (!ok) {
        // A copy that could not be completed is taken back, so no half-filled line stays behind in
        // the grid.
        if (lines_->state() == DsState::Insert)
            lines_->cancel();
        showWriteError(err);
    }
}

// Works in two steps: first the text in the open cell, then the values already passed to the line.
// A line being inserted disappears altogether; a line not being edited is left alone.
void TfrmPriceEdit::undoLineEdit()
{
    grid_->cancelEdit();
    if (lines_->state() == DsState::Edit || lines_->state() == DsState::Insert)
        lines_->cancel();
}

void TfrmPriceEdit::sortLines()
{
    grid_->commitEdit();
    // The order comes from the header's `paixv`; the wrapper keeps the user on the same line
    // although its position may change.
    reorderKeepingLine(*lines_, [this](DbError *err) { return SetOrder(*lines_, price_->str(QStringLiteral("paixv")), err); });
}

void TfrmPriceEdit::reprice()
{
    repriceBy(percentEdit_->text());
}

// Takes the percentage as text, apart from the edit box. The result is true only when the lines
// were repriced; a refusal, unreadable text and a write error each give false.
bool TfrmPriceEdit::repriceBy(const QString &text)
{
    if (!mayChange(int(Command::Reprice)))
        return false;
    const auto percent = parsePercent(text);
    if (!percent) {
        showMessage(this, messageTitle(), QStringLiteral("输入错误，不能调整"));
        return false;
    }
    grid_->commitEdit();
    DbError err;
    if (!repriceLines(*lines_, *percent, int(price_->num(QStringLiteral("prcsize"))), &err)) {
        showWriteError(err);
        return false;
    }
    // The unit prices feed the forecast, so it is recalculated for kinds that have one.
    if (kind_.costForecast)
        CalculateCost();
    return true;
}

void TfrmPriceEdit::deleteQuotation()
{
    const QString key = number();
    if (key.isEmpty())
        return;
    // The key is copied and the list held by a guarded pointer, because either dataset may be gone
    // once the deletion has run; both are tested before they are requeried.
    QPointer<Dataset> list = this->list();
    grid_->cancelEdit();
    if (deleteRecord(QStringLiteral("删除当前%1？").arg(kind_.title),
                     [key](const Db &db, DbError *e) { return deleteQuotationRows(db, key, e); })) {
        // The data module lets go of the deleted rows; the page finds the rest.
        if (price_)
            price_->requery();
        if (list)
            list->requery();
    }
}

void TfrmPriceEdit::priceCheck()
{
    // Quotations need the sales flag, inquiries the purchasing flag.
    if (!hasRight(kind_.priceRule == PriceRule::Selling ? Right::xiaoshou : Right::caigou)) {
        showMessage(this, messageTitle(), QStringLiteral("你没有计算价格的权限，请与系统管理员联系."));
        return;
    }
    grid_->commitEdit();
    CheckPriceRequest r;
    r.heading = QStringLiteral("当前%1:").arg(kind_.title);
    r.number = number();
    r.lines = lines_;
    r.quantityField = QStringLiteral("MOD");
    // The totals are read from the grid's footers, so the commit above must come first or a
    // quantity just typed would be missing from them.
    r.volume = grid_->footerValue(QStringLiteral("meas1"));
    r.gross = grid_->footerValue(QStringLiteral("gross"));
    r.net = grid_->footerValue(QStringLiteral("net"));
    r.readHeader(*price_);
    if (TfrmCheckPrice::run(this, r) && kind_.costForecast)
        CalculateCost();
}

void TfrmPriceEdit::priceCalculator()
{
    grid_->commitEdit();
    CalculatorRequest r{.spec = &quotationCalculator(), .header = price_, .lines = lines_, .viewScope = rights().viewScope,
                        .purchase = hasRight(Right::caigou), .sales = hasRight(Right::xiaoshou)};
    TfrmCalculatePrice::run(this, r);
    // The calculator's outcome is not looked at: the forecast is recalculated after each run,
    // which does no harm if nothing changed.
    if (kind_.costForecast)
        CalculateCost();
}

void TfrmPriceEdit::refreshFromCatalogue()
{
    grid_->commitEdit();
    TfrmRefreshcom::run(this, {.lines = lines_, .moduleCode = kind_.moduleCode, .documentNo = number()});
    reloadPictures();
    if (kind_.costForecast)
        CalculateCost();
}

LineSums TfrmPriceEdit::sums() const { return lineSums(*lineSums_); }

void TfrmPriceEdit::CalculateCost()
{
    // The qualified name selects the free function; an unqualified call would find this member,
    // which takes no arguments.
    quotations::CalculateCost(*price_, sums());
}

void TfrmPriceEdit::showCost()
{
    commitControls();
    // The callback runs this editor's calculation, so each press of the button uses the line sums
    // of that moment.
    TfrmPriceCost dlg(this, price_, [this] { CalculateCost(); }, isReadOnly());
    dlg.exec();
    // The cost window edits the same header through a form of its own, so this form must be
    // refreshed to show the new values.
    form_->refresh();
    activate();
}

// The header's pickers check the command's rule; their buttons follow the read-only state.
void TfrmPriceEdit::pickCustomer()
{
    pickThrough(int(Command::PickCustomer), QStringLiteral("TfrmCustlist"), dict::partnerTarget(kind_.moduleCode), {}, false);
}

void TfrmPriceEdit::pickPort(bool loading)
{
    // `loading` chooses which header port the pick fills: true the port of loading (装运港), false
    // the destination (目的港).
    pickThrough(int(Command::PickPort), QStringLiteral("TfrmPort"),
                dict::portTarget(kind_.moduleCode, loading ? QStringLiteral("装运港") : QStringLiteral("目的港")), {}, false);
}

void TfrmPriceEdit::pickClause(const QString &category)
{
    pickThrough(int(Command::PickClause), QStringLiteral("TfrmTerms"), dict::clauseTarget(kind_.moduleCode, category), {}, false);
}

void TfrmPriceEdit::pickFollowUp()
{
    pickThrough(int(Command::FollowUpPhrase), QStringLiteral("TfrmScope"), phrases::joinedFieldTarget(price_, QStringLiteral("zxsm")),
                {{QStringLiteral("category"), QStringLiteral("执行")}}, false);
}

void TfrmPriceEdit::pickInquirySource()
{
    // No target is passed, so the picker writes nothing to the quotation; it is opened for the
    // list itself. The dataset is requeried before the lookup reloads, otherwise the box would
    // offer the old entries.
    forms::openPicker(QStringLiteral("TfrmSampleFrom"), this, nullptr, {{QStringLiteral("sources"), int(phrases::SourceList::Inquiry)}});
    sources_->requery();
    form_->reloadLookup(QStringLiteral("inquiryfrom"));
}

void TfrmPriceEdit::pickHsCode()
{
    pickThrough(int(Command::HsCode), QStringLiteral("TfrmHsCode"), dict::hsTarget(kind_.moduleCode));
}

linesources::LineTargetPtr TfrmPriceEdit::lineTarget(Command command)
{
    auto target = linesources::headerLineTarget(kind_.moduleCode, price_, lines_);
    // The guard is called later, when something is to be written, and so judges the quotation as
    // it is then. The command's own refusal comes before the read-only text; no text means the
    // write may go on.
    target->setGuard([this, command]() -> std::optional<QString> {
        if (auto refusal = commandRefusal(int(command)))
            return refusal;
        if (isReadOnly())
            return readOnlyText();
        return std::nullopt;
    });
    target->setOwner(this);
    return target;
}

void TfrmPriceEdit::importFromCatalogue()
{
    grid_->commitEdit();
    // The commodity search with the library picker beside it writes through the editor's
    // line target, after the same check.
    forms::openPicker(QStringLiteral("TfrmMyCommodity"), this, lineTarget(Command::ImportFromCatalogue));
    if (photos_->isOpen())
        photos_->requery();
    activate();
}

void TfrmPriceEdit::updateCatalogue()
{
    grid_->commitEdit();
    linesources::openCatalogueUpdate(this, linesources::headerLineTarget(kind_.moduleCode, price_, lines_));
}

void TfrmPriceEdit::openBarcode()
{
    if (!mayChange(int(Command::Barcode)))
        return;
    grid_->commitEdit();
    // A single line without an item number is only a blank start and is removed, so it does not
    // remain beside the scanned ones. With two lines, one of them blank, both stay. If the removal
    // fails, scanning does not begin.
    if (lines_->recordCount() == 1 && lines_->first() && lines_->str(QStringLiteral("gsitem")).isEmpty()) {
        DbError err;
        if (!quotations::deleteLine(*lines_, number(), &err)) {
            showWriteError(err);
            return;
        }
    }
    linesources::TfrmBarcode::scan(this, lineTarget(Command::Barcode));
    reloadPictures();
    activate();
}

void TfrmPriceEdit::pickCategory()
{
    // The top level, whatever level another window opened last; no commodity is written.
    forms::openPicker(QStringLiteral("TfrmCommodityCategory"), this, nullptr, {{QStringLiteral("level"), QStringLiteral("大类")}});
    categories_->requery();
    form_->reloadLookup(QStringLiteral("comcategory"));
}

void TfrmPriceEdit::insertPictures()
{
    pictures::TfrmFindPicture::open(this, rights());
}

void TfrmPriceEdit::showCustomer()
{
    const QString customer = price_->str(QStringLiteral("cust_id"));
    if (customer.isEmpty())
        return;
    partners::TfrmCustomerEdit::open(this, customer, partners::TfrmCustomerEdit::Mode::View);
}

void TfrmPriceEdit::mailCustomer()
{
    // The address is read from the partner card's dataset, not from the quotation; the message
    // passed along is for a customer without one.
    mailRecordAddress(this, messageTitle(), card_->str(QStringLiteral("email")), QStringLiteral("该客户没有电子邮件地址。"), mailSubject(number()));
}

// ---- layout box and Excel output ----------------------------------------------------------------

QWidget *TfrmPriceEdit::buildLayoutBox(QWidget *parent)
{
    // The layout is a choice of the window, not of the record: a row of its own, never written.
    layout_ = new Dataset(price_->db(), QStringLiteral("outputLayout"), this);
    // Selecting a parameter gives a dataset of one row with no table behind it, so the form can
    // bind to it like a record. The cast limits a caption to 20 characters; a longer one would no
    // longer match in layoutIndex().
    layout_->setSql(QStringLiteral("select cast(:layout as varchar(20)) as layout"));
    layout_->setParam(QStringLiteral("layout"), kind_.layouts.value(0).caption);
    layout_->open();
    QStringList captions;
    for (const OutputLayout &l : kind_.layouts)
        captions << l.caption;
    layoutForm_ = new forms::Form(layout_, this);
    // Never read-only, because the layout must remain selectable on a quotation that cannot be
    // edited.
    QWidget *box = layoutForm_->build({{.caption = QStringLiteral("%1格式").arg(kind_.title), .field = QStringLiteral("layout"),
                                        .control = forms::Control::Combo, .items = captions, .readOnly = forms::Never,
                                        .objectName = QStringLiteral("ComboBox1"), .toolTip = kind_.layoutHint}},
                                      1, parent);
    // As wide as its captions, not the rest of the tool bar.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    box->setMaximumWidth(box->sizeHint().width() + 120);
    return box;
}

// Finds the chosen caption's position in the kind's list: the third caption gives 2. An unknown
// caption, or a call before the box is built, gives 0, the first layout.
int TfrmPriceEdit::layoutIndex() const
{
    const QString chosen = layout_ ? layout_->str(QStringLiteral("layout")) : QString();
    for (int i = 0; i < kind_.layouts.size(); ++i)
        if (kind_.layouts.at(i).caption == chosen)
            return i;
    return 0;
}

void TfrmPriceEdit::excelCommand(ExcelCommand command)
{
    ExcelCommandContext c;
    c.parent = this;
    c.kind = &kind_;
    c.header = price_;
    c.layout = layoutIndex();
    // The first flag needs both the price right and the sales flag; the second depends on the
    // purchase flag alone.
    c.visibility = {rights().price && hasRight(Right::xiaoshou), hasRight(Right::caigou)};
    c.refusal = [this] { return excelExportRefusal(kind_, guardContext(), recordFacts()); };
    c.saveFirst = [this] {
        grid_->commitEdit();
        commitControls();
        // A read-only quotation has nothing to save and counts as saved; otherwise a failed save
        // is reported to the export as false.
        return isReadOnly() || save();
    };
    runExcelCommand(command, c);
}

// ---- output through the print hub -------------------------------------------------------------------

bool TfrmPriceEdit::outputCommand(Command command)
{
    // The cell and the controls are committed before the facts below are taken, so the checks see
    // what the user last typed.
    grid_->commitEdit();
    commitControls();
    OutputContext c;
    c.parent = this;
    c.kind = &kind_;
    c.header = price_;
    c.layout = outputLayout();
    c.guard = guardContext();
    c.facts = recordFacts();
    // The hooks outlive a deleted editor (an inquiry opened while the designer is shown
    // deletes a hidden quotation editor): each asks whether the editor is still there.
    const QPointer<TfrmPriceEdit> self(this);
    // Once the editor is gone this answers false, so the output code does not take the record as
    // saved.
    c.save = [self] { return self && (self->isReadOnly() || self->save()); };
    c.closeForPrint = [self] { if (self) self->closeWithoutSaving(); };
    // Number and list are read now and copied, because reopening happens after the editor may have
    // closed. The reopen hook therefore uses neither `this` nor the guarded pointer.
    const lists::RecordRequest again{.moduleCode = kind_.moduleCode, .key = number(), .list = list()};
    const KindSpec *kind = &kind_;
    c.reopen = [again, kind] { TfrmPriceEdit::open(again, *kind); };
    c.hide = [self] { if (self) self->hide(); };
    c.show = [self] { if (self) self->show(); };
    return runOutputCommand(command, c);
}

} // namespace kv::quotations
