/*
 * Opens, fills, saves and closes the one editor window for a shipping document. open() takes a
 * document key, settles the window already open, loads the rows and then builds the pages; loading
 * must come before building because the pages and lists read the header row. The header, line,
 * cost, quota and assortment datasets belong to the data module, while the purchase records and
 * choice lists are owned by the window. A save runs through prepareSave, which settles edits and
 * totals in memory, then recordWrites, which supplies the ordered database steps, then afterSave,
 * which clears the queues and reads the lines again.
 */
#include "shipping/document/documentedit.h"

#include "data/databusiness.h"
#include "data/rules/catalogue.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/logincontext.h"
#include "data/session.h"
#include "data/rights.h"
#include "data/rules/purchaseviewrules.h"
#include "data/rules/shippingline.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "linesources/linetarget.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/partners/shipagentedit.h"
#include "quotations/followup/followuppage.h"
#include "shipping/document/documentfigures.h"
#include "shipping/document/documentlogic.h"
#include "shipping/document/kind.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

// A QPointer turns null when the window is destroyed, so instance() gives null after a close
// instead of a dangling pointer.
QPointer<TfrmDocument1> theEditor;

// Null while the data module does not exist. The constructor dereferences the results, so the
// module must be there before an editor is made.
Dataset *documentSet(const char *name)
{
    return dtmdlDocument ? dtmdlDocument->dataset(QString::fromLatin1(name)) : nullptr;
}

// Built at the first call and kept for the life of the program, so the reference handed out by
// documentKind() stays valid.
const lists::DocumentKind &shippingKind()
{
    static const lists::DocumentKind k = shippingDocumentKind(18);
    return k;
}

} // namespace

// ---- opening ------------------------------------------------------------------------------------

TfrmDocument1 *TfrmDocument1::instance() { return theEditor; }

// The result need not be an editor on r.key. An empty key gives back whatever is open, possibly
// null; a failed save gives the editor still on its old document; a failed load gives null.
// Callers that depend on the document must compare number().
TfrmDocument1 *TfrmDocument1::open(const lists::RecordRequest &r)
{
    const QString key = r.key.trimmed();
    if (key.isEmpty()) {
        showMessage(r.parent, QStringLiteral("单证处理"), QStringLiteral("请先选择单证。"));
        return theEditor;
    }
    // Another document open: it is saved and closed first; a failed save keeps it open.
    if (theEditor && theEditor->number().compare(key, Qt::CaseInsensitive) != 0) {
        // The tests run left to right: a read-only or unchanged document skips SaveData and goes
        // straight to the close, and SaveData runs just for an editable one with changes.
        if (!theEditor->isReadOnly() && theEditor->isDirty() && !theEditor->SaveData()) {
            theEditor->raise();
            return theEditor;
        }
        // What had to be kept is written by now. The old window must go before the next load,
        // because both windows would work on the same module datasets.
        theEditor->closeWithoutSaving();
        theEditor = nullptr;
    }
    // The same number reuses the window without loading again, whatever its letter case: "inv-7"
    // finds the editor on "INV-7".
    if (!theEditor) {
        auto *e = new TfrmDocument1(r.parent, r.list);
        // theEditor is set after the load and build succeed, so a document that cannot be read
        // never becomes the shared instance.
        if (!e->loadRecord(key)) {
            e->closeWithoutSaving();
            return nullptr;
        }
        e->build();
        theEditor = e;
    }
    if (r.list)
        theEditor->setList(r.list, QStringLiteral("invoice_id"));
    theEditor->show();
    theEditor->raise();
    theEditor->activateWindow();
    theEditor->activate();
    return theEditor;
}

// A load can run without error and still find no header row, so the two cases are told apart and
// each has its own message. The caller closes the window on false.
bool TfrmDocument1::loadRecord(const QString &key)
{
    const QString title = QStringLiteral("单证处理");
    DbError err;
    if (!lists::runLoads(documentKind().loads(key), &err)) {
        showMessage(parentWidget(), title, err.message);
        return false;
    }
    if (document_->isEmpty()) {
        showMessage(parentWidget(), title, QStringLiteral("找不到单证“%1”。").arg(key));
        return false;
    }
    return true;
}

TfrmDocument1::TfrmDocument1(QWidget *parent, Dataset *list) : DocumentEditor(QStringLiteral("已托运单证"), parent)
{
    setObjectName(QStringLiteral("frmDocument1"));
    setWindowTitle(QStringLiteral("单证处理"));
    setList(list, QStringLiteral("invoice_id"));
    document_ = documentSet("adodtstDocument");
    lines_ = documentSet("adodtstDetails");
    // Takes the dataset by reference, so lines_ must be bound first.
    linePositions_ = new LinePositions(*lines_, this);
    cost_ = documentSet("adodtstCost");
    quota_ = documentSet("adodtstMidname");
    assorts_ = documentSet("adodtstAssort");
    // The editor's own purchase records, forecast rates and payees.
    purchases_ = new Dataset(document_->db(), QStringLiteral("adodtstPurchaseQty"), this);
    purchases_->setReadOnly(true);
    rules::installPurchaseViewRules(*purchases_);
    // The assortment, inspection and claims rows are not registered as parts. isDirty,
    // discardRecord and recordWrites therefore handle them by hand, and another dataset left out
    // here needs the same three places.
    setMaster(document_, QStringLiteral("单证"));
    addPart(lines_, QStringLiteral("商品明细"));
    addPart(cost_, QStringLiteral("费用及盈亏"));
    addPart(quota_, QStringLiteral("MID资料"));
    // Closing saves without asking; a failed save keeps the window open.
    setCloseMode(CloseMode::Save);
    takeRights();
}

// Empty when there is no open header row, so it can be asked at any stage of opening or closing.
QString TfrmDocument1::number() const
{
    return document_ && document_->isOpen() && !document_->isEmpty() ? document_->str(QStringLiteral("invoice_id")).trimmed() : QString();
}

// Runs once per window, after loadRecord. The order of the tabs fixes their page numbers, which
// pageChanged and the deferred builds rely on.
void TfrmDocument1::build()
{
    loadOwnLists();
    buildCommands();
    buildMenuBar();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    form_ = new forms::Form(document_, this);
    pages_->addTab(buildMainPage(pages_), QStringLiteral("主要信息"));
    pages_->addTab(buildGoodsPage(pages_), QStringLiteral("商品信息"));
    // The pages the window does not show when it opens are built when they first show.
    pageBuilds_.add(pages_, QStringLiteral("报关及船务"), [this](QWidget *host) { return buildShippingPage(host); });
    pages_->addTab(buildPurchasePage(pages_), QStringLiteral("购货记录"));
    pages_->addTab(buildPaymentsPage(pages_), QStringLiteral("实际收付登记"));
    makeAttachmentRows(0);
    makeAttachmentRows(1);
    const int inspectionPage = pageBuilds_.add(pages_, QStringLiteral("验货记录"), [this](QWidget *host) { return buildAttachmentPage(host, 0); });
    const int claimsPage = pageBuilds_.add(pages_, QStringLiteral("索赔记录"), [this](QWidget *host) { return buildAttachmentPage(host, 1); });
    pageBuilds_.add(pages_, QStringLiteral("费用及盈亏情况"), [this](QWidget *host) { return buildCostPage(host); });
    deferAttachments(inspectionPage, claimsPage);
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    buildLineMenu();
    // The line commands are for the goods page; deleting the document for the others.
    auto pageChanged = [this](int page) {
        // Page 1 is the second tab added above, the goods page. A tab inserted before it would
        // move the line commands to the wrong page.
        const bool goods = page == 1;
        for (Command c : {Command::AddLine, Command::InsertLine, Command::CopyLine, Command::DeleteLine, Command::ImportFromCatalogue})
            if (QAction *a = commandAction(int(c)))
                a->setVisible(goods);
        if (QAction *a = commandAction(int(Command::DeleteDocument)))
            a->setVisible(!goods);
    };
    connect(pages_, &QTabWidget::currentChanged, this, pageChanged);
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) { pageShown(page); });
    // Adding the first tab made it current before the signal was connected, so the command
    // visibility for page 0 is set by hand.
    pageChanged(0);
    connect(document_, &Dataset::rowChanged, this, [this](int) { headerChanged(); });
    // Records the metric of the loaded header as the starting point, so that a later change can be
    // recognised as a switch.
    headerChanged();
    {
        DbError err;
        reorderLines(*lines_, number(), document_->str(QStringLiteral("paixv")), &err);
    }
    // A document without its cost row gets one now, written with the document's save.
    if (cost_->isOpen() && cost_->isEmpty())
        dtmdlDocument->appendCostRow();
    // The purchase records are read when their page shows (or a command needs them).
    purchasesChanged();
    resize(1240, 820);
}

void TfrmDocument1::loadOwnLists()
{
    const Db db = document_->db();
    // Makes a read-only query owned by the window but does not open it; the caller opens it at
    // once or leaves it for later.
    auto own = [this, &db](const char *name, const char *sql) {
        auto *d = new Dataset(db, QString::fromLatin1(name), this);
        d->setReadOnly(true);
        d->setSql(QString::fromUtf8(sql));
        return d;
    };
    // The document's own customer is added to the foreign customers, so its code is in the list
    // even if that customer has since been put in another category.
    customers_ = own("customers", "select cust_id, brief, customer from customer where (fenlei='客户' and catrgory='国外客户')"
                                  " or cust_id=:current order by cust_id");
    customers_->setParam(QStringLiteral("current"), document_->str(QStringLiteral("cust_id")));
    customers_->open();
    forwarders_ = own("forwarders", "select cust_id, brief, customer from customer where fenlei='服务商' order by cust_id");
    forwarders_->open();
    // The same dataset under a second name: a sort, filter or close through one pointer affects
    // the other.
    payees_ = forwarders_;
    // Read when their pages are built (the cost page, the shipping page).
    rates_ = own("adoYqrate", "select * from yqrate order by nian, yue");
    countries_ = own("countries", "select gjmc_e, gjmc from statename order by gjmc_e");
}

void TfrmDocument1::buildPage(int page)
{
    // A page already built returns here, so its controls are not set up twice; the state below is
    // applied just after need() has succeeded.
    if (pageBuilds_.built(page) || !pageBuilds_.need(page))
        return;
    // The new controls follow the window's read-only state and the person's sight.
    applyReadOnly(isReadOnly());
    hideCostFigures();
}

// ---- state ------------------------------------------------------------------------------------------

const lists::DocumentKind &TfrmDocument1::documentKind() const { return shippingKind(); }

bool TfrmDocument1::reviewSwitchOn() const { return settingOn(documentKind().reviewSwitch); }

bool TfrmDocument1::approvalSwitch() const { return reviewSwitchOn(); }

bool TfrmDocument1::mayApprove() const { return hasRight(Right::dzsp); }

forms::RecordFacts TfrmDocument1::recordFacts() const
{
    return guardFacts(forms::RecordFacts::of(*document_), reviewSwitchOn());
}

QString TfrmDocument1::readOnlyText() const { return QStringLiteral("当前单证是只读的，不能修改。"); }

// Uses the same inputs as applyReadOnly, so the decision agrees with the caption and the review
// fields shown there.
bool TfrmDocument1::decideReadOnly() const
{
    return documentState(guardContext(), forms::RecordFacts::of(*document_), reviewSwitchOn(), number()).readOnly;
}

// Runs both before and after deferred pages exist, hence the null checks and the lookups by name.
// buildPage calls it again so that controls made later catch up.
void TfrmDocument1::applyReadOnly(bool readOnly)
{
    const DocumentState s = documentState(guardContext(), forms::RecordFacts::of(*document_), reviewSwitchOn(), number());
    setWindowTitle(s.caption);
    if (form_)
        form_->setReadOnly(readOnly);
    if (grid_)
        grid_->setReadOnly(readOnly);
    if (costForm_)
        costForm_->setReadOnly(readOnly);
    if (auto *headerOnCost = findChild<forms::Form *>(QStringLiteral("costHeaderForm")))
        headerOnCost->setReadOnly(readOnly);
    for (quotations::FollowUpPage *page : {inspectionPage_, claimsPage_})
        if (page)
            page->setReadOnly(readOnly);
    for (const char *name : {"PaymentAdd", "PaymentEdit"})
        if (auto *a = findChild<QAction *>(QString::fromLatin1(name)))
            a->setEnabled(!readOnly);
    if (form_)
        for (const char *f : {"zt", "shr"})
            form_->setFieldVisible(QString::fromLatin1(f), s.reviewVisible);
}

void TfrmDocument1::onActivate()
{
    // Set at each activation from the header's amount: shje of 0 gives ShippingA, 1250.5 gives
    // ShippingB. It comes before the steps below so that they run under this document's code.
    session().ModuleCode = document_->num(QStringLiteral("shje")) != 0 ? rules::DocKind::ShippingB : rules::DocKind::ShippingA;
    applyPriceFormats();
    applyColumns();
    reloadPayments();
    // The switch shows the settings row's value.
    const Dataset *settings = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    if (remakeAction_ && settings && settings->isOpen() && !settings->isEmpty() && settings->hasField(QStringLiteral("remake")))
        remakeAction_->setChecked(settings->flag(QStringLiteral("remake")));
}

void TfrmDocument1::applyPriceFormats()
{
    const QString fmt = documentPriceFormat(*document_);
    if (fmt.isEmpty())
        return;
    lines_->setFieldFormat(QStringLiteral("unitprice"), fmt);
    lines_->setFieldFormat(QStringLiteral("bg_price"), fmt);
    // Repaints the cells already on screen so that they take the new format.
    if (grid_)
        grid_->view()->viewport()->update();
}

void TfrmDocument1::applyColumns()
{
    if (grid_) {
        // The columns after the listed ones show; the listed ones as the installation's
        // settings say.
        for (const forms::LineColumn &c : grid_->columns())
            grid_->setColumnVisible(c.field, true);
        columns_.read(QStringLiteral("单证"));
        columns_.apply(*grid_);
    }
    // Comes last, after the column settings, so that a setting cannot bring back a price column
    // the person has no right to see.
    hidePrices();
}

void TfrmDocument1::hidePrices()
{
    // The payments show only with the price right and both person flags; nothing shows them
    // again but the next activation.
    showPayments(rights().price && hasRight(Right::xiaoshou) && hasRight(Right::caigou));
    if (!grid_)
        return;
    grid_->applySight(sight()); // the price columns by their declarations
    hideCostFigures();
}

// Runs on every header row change but acts only when metric differs from the last one seen. The
// first value is merely recorded, so opening does not remeasure the lines. An empty metric at
// opening equals the null string, so the first one chosen afterwards is also just recorded.
void TfrmDocument1::headerChanged()
{
    const QString metric = document_->str(QStringLiteral("metric"));
    if (metric != shownMetric_) {
        const bool switched = !shownMetric_.isNull();
        shownMetric_ = metric;
        if (switched && !isReadOnly())
            remeasureLines(*lines_, metric);
    }
}

// ---- save and close ---------------------------------------------------------------------------------

bool TfrmDocument1::SaveData() { return save(); }

void TfrmDocument1::prepareSave()
{
    // A cell still being typed in must reach the dataset before the deletes and sums below read
    // the lines.
    if (grid_)
        grid_->commitEdit();
    // Hidden lines are really deleted here, ahead of the totals. The ids are appended, not
    // replaced, so those from an earlier failed save still have their assortments removed at the
    // next try.
    deletedLines_ << applyLineDeletes(*lines_, hiddenLines_);
    // The cost row: one that another user stored meanwhile is taken instead of a second one;
    // a document that lost its pending row (a discard) gets it again.
    if (cost_->isOpen() && cost_->rowStatus() == RowStatus::Inserted) {
        DbError err;
        const QVariant stored = document_->db().scalar(QStringLiteral("select count(*) from cost where lower(bianhao)=lower(:n)"),
                                                      {{QStringLiteral("n"), number()}}, &err);
        // If the count query fails, the value converts to 0 and the pending row stays. Otherwise
        // the pending row is dropped and the stored one read, which also keeps the append below
        // from adding a second.
        if (stored.toInt() > 0) {
            cost_->cancelBatch();
            cost_->requery();
            saveNote_ = QStringLiteral("成本测算表已由其他用户建立，本次保存使用该记录。");
        }
    }
    if (cost_->isOpen() && cost_->isEmpty())
        dtmdlDocument->appendCostRow();
    // The header's totals, then the lines' figures that use its customs total; the cost and
    // profit figures follow inside the save, after the transfer (recordWrites).
    saveSums_ = documentSums(*lines_);
    // No cost row is passed yet, since its figures are not settled; the cost step in recordWrites
    // repeats this call with cost_.
    applySaveFigures(*document_, saveSums_, nullptr);
    applyLineFigures(*lines_, *document_, cost_);
}

// Returns the steps in the order they must run; a step that returns false fails the save.
QList<GroupWrite> TfrmDocument1::recordWrites()
{
    QList<GroupWrite> writes = dtmdlDocument->documentWrites();
    // The assortment rows of the lines deleted since the last save go with them.
    const Db db = document_->db();
    const QVariantList deleted = deletedLines_;
    // Both inserts use the same position, so the later one ends up in front. With writes W0, W1,
    // W2 the result is W0, edited assortments, deleted assortments, W1, W2; with one write or none
    // they go at the end.
    const int at = writes.size() > 1 ? 1 : writes.size();
    writes.insert(at, {QStringLiteral("配色配码"), [deleted, db](DbError *e) { return deleteAssortmentsOf(db, deleted, e); }});
    // The assortments edited since, before the rows of deleted lines go.
    Dataset *assorts = assorts_;
    writes.insert(at, {QStringLiteral("配色配码"), [assorts](DbError *e) { return !assorts->isOpen() || assorts->updateBatch(e); }});
    Dataset *quota = quota_;
    writes.append({QStringLiteral("MID资料"), [quota](DbError *e) { return !quota->isOpen() || quota->updateBatch(e); }});
    for (Dataset *rows : {inspections_, claims_})
        if (rows)
            writes.append({rows == inspections_ ? QStringLiteral("验货记录") : QStringLiteral("索赔记录"),
                           [rows](DbError *e) { return !rows->isOpen() || rows->updateBatch(e); }});
    // After the lines and before the cost row: the purchase sums as this save leaves them,
    // the transfer, and the header's figures from the fresh cost row.
    int costAt = 0;
    // Finds the cost write by its name, which must match the one used by documentWrites. Without a
    // match the loop stops at the end and the step follows everything gathered so far.
    while (costAt < writes.size() && writes.at(costAt).name != QStringLiteral("费用及盈亏"))
        ++costAt;
    writes.insert(costAt, {QStringLiteral("成本测算"), [this](DbError *e) {
                               PurchaseSums sums;
                               if (!readPurchaseSums(document_->db(), number(), &sums, e))
                                   return false;
                               if (document_->flag(QStringLiteral("makecost")) && cost_->isOpen() && !cost_->isEmpty()) {
                                   const auto &rules = dtmdlDocument->rules();
                                   // The settings reader may be unset; addtax is then an invalid
                                   // value passed on to the transfer.
                                   const QVariant addtax = rules.setting ? rules.setting(QStringLiteral("addtax")) : QVariant();
                                   applyCostTransfer(*cost_, saveToCost(transferInput(*document_, *lines_, *cost_, sums, addtax)));
                                   // Posts just a row that is being edited or inserted; in another
                                   // state there is nothing to post and the header figures still
                                   // follow.
                                   if ((cost_->state() == DsState::Edit || cost_->state() == DsState::Insert) && !cost_->post(e))
                                       return false;
                               }
                               applySaveFigures(*document_, saveSums_, cost_);
                               return document_->post(e);
                           }});
    writes += sourceWrites_;
    return writes;
}

// Adds what the base class does not know of: hidden lines awaiting deletion, ids left from a
// failed save, and the datasets that are not registered parts.
bool TfrmDocument1::isDirty() const
{
    const auto pending = [](const Dataset *d) { return d && d->isOpen() && d->hasPendingChanges(); };
    return EditorBase::isDirty() || !hiddenLines_.isEmpty() || !deletedLines_.isEmpty() || pending(assorts_)
        || pending(inspections_) || pending(claims_);
}

// Undoes this class's own queues and rows first, then lets the base class and the data module drop
// theirs.
void TfrmDocument1::discardRecord()
{
    sourceWrites_.clear();
    restoreDeletedLines(*lines_, hiddenLines_);
    deletedLines_.clear();
    for (Dataset *d : {assorts_, inspections_, claims_})
        if (d && d->isOpen())
            d->cancelBatch();
    EditorBase::discardRecord();
    dtmdlDocument->cancelDocument();
}

void TfrmDocument1::readLinesAgain()
{
    // The requery loses the current line, so its id is kept and looked up again once the sort is
    // in place. With no current line the id is invalid and the lookup is skipped.
    const QVariant id = lines_->value(QStringLiteral("id"));
    lines_->requery();
    lines_->setSort(lineOrder(document_->str(QStringLiteral("paixv"))));
    if (id.isValid())
        lines_->locate(QStringLiteral("id"), id);
}

// Reads the purchase records at once, whereas afterSave may leave them until they are needed.
void TfrmDocument1::reloadLines()
{
    readLinesAgain();
    CalculatePurchaseQty();
}

void TfrmDocument1::afterSave()
{
    // The queues are emptied here and not while the writes are gathered, so a failed save keeps
    // them for the next try.
    sourceWrites_.clear();
    deletedLines_.clear();
    readLinesAgain();
    purchasesChanged();
    if (costForm_)
        costForm_->refresh();
    statusBar()->showMessage(QStringLiteral("数据已保存。") + saveNote_, 5000);
    // Cleared once shown, so the note does not appear again after a later save.
    saveNote_.clear();
}

} // namespace kv::shipping

#include "moc_documentedit.cpp"
