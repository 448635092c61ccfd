/*
 * Runs the window in which one commodity is viewed and edited, keeping a single such window at a
 * time. It works on the datasets of dtmdlBusiness: loadRecord points them at a key, showRecord
 * refreshes what is drawn from them, and EditorBase writes the registered parts on save. Rights,
 * lock state and price visibility decide what can be seen and changed. The pages behind the first
 * one are built when they are first needed, so their widgets can be null, and a new page takes
 * over the present record and state. Pickers that fill a field get a target that asks commandGuard
 * before it accepts a choice.
 */
#include "masterdata/commodity/commodityedit.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/pricehistory.h"
#include "data/session.h"
#include "data/rules/commodityrules.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "lists/doccopy.h"
#include "lists/recordcommands.h"
#include "masterdata/commodity/commodityfields.h"
#include "masterdata/commodity/comprint.h"
#include "masterdata/commodity/costpage.h"
#include "masterdata/commodity/historypage.h"
#include "masterdata/commodity/kind.h"
#include "masterdata/commodity/othersupplier.h"
#include "masterdata/dictionaries/picktargets.h"
#include "platform/rtf/richtexteditor.h"
#include "data/logincontext.h"
#include "forms/messages.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace kv::commodity {

namespace {

// A QPointer becomes null by itself when the window is destroyed, so instance() never returns a
// dangling pointer.
QPointer<TfrmCommodityEdit> theEditor;

// The index is the category level and runs in step with kCategoryFields: pickCategory uses the
// same level for both.
const char *const kCategoryLevels[4] = {"大类", "小类", "子类", "细类"};

} // namespace

TfrmCommodityEdit *TfrmCommodityEdit::instance() { return theEditor; }

// Returns the window for the key, or null when there is no data module, the key is blank or the
// record cannot be loaded. If the user refuses to close a window that shows another commodity,
// that window is returned, so a caller that depends on the key has to check code().
TfrmCommodityEdit *TfrmCommodityEdit::open(QWidget *parent, const QString &code, Dataset *list, bool modal)
{
    const QString key = code.trimmed();
    if (theEditor) {
        // Codes are compared without regard to case, so "ab1" finds the window that shows "AB1".
        if (theEditor->code().compare(key, Qt::CaseInsensitive) == 0) {
            theEditor->show();
            theEditor->raise();
            theEditor->activateWindow();
            return theEditor;
        }
        if (!theEditor->close())
            return theEditor;
        // A closed window may exist until the event loop deletes it, so the pointer is dropped
        // here and not left to QPointer.
        theEditor = nullptr;
    }
    // Has to be tested before the constructor runs, because that uses dtmdlBusiness unchecked.
    if (!dtmdlBusiness || key.isEmpty())
        return nullptr;
    auto *editor = new TfrmCommodityEdit(parent, list);
    // loadRecord has already told the user why. theEditor is not set yet, so a window that failed
    // to load never becomes the current one.
    if (!editor->loadRecord(key)) {
        editor->deleteLater();
        return nullptr;
    }
    // Brings the list to the opened record, so that the position shown and the navigation buttons
    // start from it.
    if (list && list->isOpen() && list->str(QStringLiteral("bianhao")).compare(key, Qt::CaseInsensitive) != 0)
        list->locate(QStringLiteral("bianhao"), key);
    theEditor = editor;
    // Qt applies a change of modality only when the window is next shown, so this must come before
    // show().
    if (modal)
        editor->setWindowModality(Qt::ApplicationModal);
    editor->show();
    editor->refreshState();
    editor->updateNavigation();
    return editor;
}

// The order of the steps matters: datasets first, then rights and the price visibility drawn from
// them, then the lookup lists, and the pages last because their builders use all of these.
TfrmCommodityEdit::TfrmCommodityEdit(QWidget *parent, Dataset *list)
    : EditorBase(kRightsItem, parent)
{
    setList(list, QStringLiteral("bianhao"));
    setObjectName(QStringLiteral("TfrmCommodityEdit"));
    setWindowTitle(QStringLiteral("商品资料编辑"));
    auto ds = [](const char *name) { return dtmdlBusiness->dataset(QString::fromLatin1(name)); };
    commodity_ = ds("adodtstCommodity");
    // Not registered as a part below. The text kept with it is written by recordWrites and its
    // pending changes are dropped by discardRecord.
    photo_ = ds("adodtstPhoto");
    tiers_ = ds("adoMinqty");
    suppliers_ = ds("adoOtherSupplier");
    goods_ = ds("adodtstGoods");
    costs_ = ds("adodtstGoodsCost");

    // The record buffer, written in this order by one transaction. The material lines and the
    // cost sheet take part once their page opens them.
    setMaster(commodity_, QStringLiteral("商品资料"));
    addPart(tiers_, QStringLiteral("数量价格"));
    addPart(suppliers_, QStringLiteral("供货商价格"));
    addPart(goods_, QStringLiteral("材料清单"));
    addPart(costs_, QStringLiteral("成本核算"));
    // Closing asks "确认退出吗？" and then writes the record.
    setCloseMode(CloseMode::Confirm);
    // rights() is read in the next line, so the rights have to be taken first.
    takeRights();
    prices_ = priceVisibility(rights().price, hasRight(Right::caigou), hasRight(Right::xiaoshou));

    // The window's own lists.
    const Db db = commodity_->db();
    // The lambda holds db by reference and is used only within this constructor. The datasets are
    // children of the window and go with it.
    auto own = [this, &db](const char *name, const QString &sql) {
        auto *d = new Dataset(db, QString::fromLatin1(name), this);
        d->setSql(sql);
        d->setReadOnly(true);
        return d;
    };
    // Limits the customers to those the person may refer to. Its condition is appended to the
    // fixed one and its parameters travel along in the lookup source.
    const BoundQuery buyerScope = referenceFilter(CheckRefrence(db, QStringLiteral("客户"), kRightsItem), QStringLiteral("c."));
    // The customers in scope, typed and looked up: never read as a whole list.
    buyers_ = forms::LookupSource{db, QStringLiteral("customer c"), QStringLiteral("c.fenlei='客户'") + buyerScope.sql,
                                  buyerScope.params, QStringLiteral("c.cust_id"),
                                  {QStringLiteral("c.brief"), QStringLiteral("c.customer")}, QStringLiteral("所属客户")};
    sources_ = own("sources", QStringLiteral("select item from samplefrom where category='商品' order by item"));
    sources_->open();
    // The top level has a fixed parameter and can be opened at once. The three lists below depend
    // on the category chosen above them, so reloadCategoryLists opens them once a record is there.
    categories_[0] = own("categories0", QStringLiteral("select item from commoditycategory where category=:level order by item"));
    categories_[0]->setParam(QStringLiteral("level"), QStringLiteral("大类"));
    categories_[0]->open();
    for (int i = 1; i < 4; ++i)
        categories_[i] = own(qPrintable(QStringLiteral("categories%1").arg(i)),
                             QStringLiteral("select item from commoditycategory where parent=:parent order by item"));

    // The supplier rows are missing from this list because loadRecord gives them their statement
    // and key and opens them.
    for (Dataset *d : {tiers_, photo_, goods_, costs_})
        if (d && !d->isOpen())
            d->open();

    buildToolBar();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildMainPage(), QStringLiteral("商品资料"));
    addLatePages();
    setCentralWidget(pages_);
    positionLabel_ = new QLabel(this);
    statusBar()->addWidget(positionLabel_, 1);
    // Connected only now because a tab widget reports a change of page when its first tab is
    // added, and pageChanged needs the position label created just above.
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmCommodityEdit::pageChanged);
    // The category lists follow the record's category of the level above; the main-supplier
    // list follows the supplier rows, saved or not, and the record's supplier.
    connect(commodity_, &Dataset::rowChanged, this, [this] {
        reloadCategoryLists();
        const QString supplier = commodity_->str(QStringLiteral("cust_id"));
        // This runs at every change of the record, so the list is rebuilt only when the supplier
        // is not in it yet.
        if (QComboBox *box = mainSupplierBox(); box && !supplier.isEmpty()
            && box->findData(supplier, Qt::UserRole, Qt::MatchFixedString) < 0)
            reloadMainSupplierList();
    });
    for (auto signal : {&Dataset::rowChanged, &Dataset::rowInserted, &Dataset::rowRemoved})
        connect(suppliers_, signal, this, [this] { reloadMainSupplierList(); });
    connect(suppliers_, &Dataset::rowsReset, this, [this] { reloadMainSupplierList(); });
    applyPriceVisibility();
    resize(1180, 860);
}

// Each add returns the index of its tab. pageChanged compares the current page with the indexes of
// the history and cost pages.
void TfrmCommodityEdit::addLatePages()
{
    // The pages behind "商品资料" are built when they first show (or code asks for them).
    packingPage_ = pageBuilds_.add(pages_, QStringLiteral("包装及供货商价格"), [this](QWidget *page) {
        QWidget *content = buildPackingPage(page);
        newPageBuilt();
        return content;
    });
    techPage_ = pageBuilds_.add(pages_, QStringLiteral("技术标准"), [this](QWidget *page) {
        QWidget *content = buildTechPage(page);
        // showRecord ran loadTech for this record before the page existed, so the new pane has to
        // be filled here.
        loadTech();
        newPageBuilt();
        return content;
    });
    historyPage_ = pageBuilds_.add(pages_, QStringLiteral("以往价格情况"), [this](QWidget *page) {
        // The page takes the commodity that is loaded now; later records reach it through
        // showRecord. applyReadOnly and applyPriceVisibility do not touch this page, so
        // newPageBuilt is not called.
        histories_ = new HistoryPages(commodity_->db(), {rights().price, hasRight(Right::caigou), hasRight(Right::xiaoshou)}, page);
        histories_->setCommodity(loadedKey_);
        return histories_;
    });
    // The tab is added and then hidden instead of left out, so the index of the cost page after it
    // is the same for every person.
    pages_->setTabVisible(historyPage_, prices_.history);
    // The commands are made before their page and belong to no toolbar. The page later takes them
    // by position, the first two for the materials, then price and print, so their order must stay
    // as it is.
    costCommands_ = addCommands(nullptr, costCommands(), {
        {int(Command::AddMaterial), [this] { addMaterial(); }},
        {int(Command::DeleteMaterial), [this] { deleteMaterial(); }},
        {int(Command::CostPrice), [this] { costPage()->calculatePrice(); }},
        {int(Command::CostPrint), [this] { showCostSheet(this, goods_, costs_, commodity_); }},
    });
    costPageIndex_ = pageBuilds_.add(pages_, QStringLiteral("商品成本核算"), [this](QWidget *page) {
        costPage_ = new CostPage(goods_, costs_, [this] { pickMaterial(); }, page);
        costPage_->addCommands(costCommands_.mid(0, 2), costCommands_.at(2), costCommands_.at(3));
        costPage_->setPricesVisible(prices_.costPanels);
        costPage_->refresh();
        newPageBuilt();
        return costPage_;
    });
}

// A page built late has missed the earlier calls of both methods. Without this its fields could be
// edited in a locked record, and prices the person may not see would show.
void TfrmCommodityEdit::newPageBuilt()
{
    applyReadOnly(isReadOnly());
    applyPriceVisibility();
}

// Slots count from 1 and the array from 0: slot 5 is pictures_[4], while 0 and 6 give null.
picture::PicturePane *TfrmCommodityEdit::picturePane(int slot) const
{
    return slot >= 1 && slot <= 5 ? pictures_[slot - 1] : nullptr;
}

QComboBox *TfrmCommodityEdit::mainSupplierBox() const { return form_->controlAs<QComboBox>(QStringLiteral("cust_id")); }

// One field stands for its group: grsctn for weight, height for length, and c20 for any other
// word.
QString TfrmCommodityEdit::unitCaption(const QString &which) const
{
    const QString field = which == QStringLiteral("weight") ? QStringLiteral("grsctn") : which == QStringLiteral("length") ? QStringLiteral("height") : QStringLiteral("c20");
    return packingForm()->unitCaption(field);
}

// ---- building -------------------------------------------------------------------------------

void TfrmCommodityEdit::buildToolBar()
{
    auto *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto output = [this](DataSheetOutput o) { return [this, o] { runDataSheetOutput(o, outputContext()); }; };
    QList<forms::CommandSpec> commands = toolBarCommands();
    // The id is copied into the lambda, because c refers to an entry of the loop while the test is
    // asked again at each refresh of the commands.
    for (forms::CommandSpec &c : commands)
        c.when = [this, id = Command(c.id)] { return commandOn(id); };
    addCommands(bar, commands, {
        {int(Command::First), [this] { navigate(Move::First); }},
        {int(Command::Prior), [this] { navigate(Move::Prior); }},
        {int(Command::Next), [this] { navigate(Move::Next); }},
        {int(Command::Last), [this] { navigate(Move::Last); }},
        {int(Command::Save), [this] { save(); }},
        {int(Command::Lock), [this] { lockRecord(); }},
        {int(Command::Unlock), [this] { unlockRecord(); }},
        {int(Command::Delete), [this] { deleteCommodity(); }},
        {int(Command::Copy), [this] {
             // No value means that no copy was made, and the editor then stays on the present
             // record.
             if (const auto copied = lists::runCopyCommand(*this, 1, loadedKey_)) // the editor goes on with the copy
                 loadRecord(*copied);
         }},
        {int(Command::Print), [this] {
             // A missing right is told before the dialog opens, not after the choices in it have
             // been made.
             if (const auto refused = dataSheetRefusal(DataSheetOutput::Preview, rights()))
                 return showMessage(this, messageTitle(), *refused);
             TfrmComPrint dialog(outputContext(), historyPages(), {rights().price, hasRight(Right::caigou), hasRight(Right::xiaoshou)}, this);
             dialog.exec();
         }},
        {int(Command::TemplateDesign), output(DataSheetOutput::Design)},
        {int(Command::Email), output(DataSheetOutput::Mail)},
        {int(Command::Word), output(DataSheetOutput::Word)},
        {int(Command::Pdf), output(DataSheetOutput::Pdf)},
        {int(Command::Close), [this] { close(); }},
    });
}

// Only navigation and locking are greyed out. The other commands stay enabled and refuse with a
// reason when they are called, as deleteCommodity does through commandAllowed.
bool TfrmCommodityEdit::commandOn(Command command) const
{
    const NavigationButtons b = navigation();
    switch (command) {
    case Command::First: return b.first;
    case Command::Prior: return b.prior;
    case Command::Next: return b.next;
    case Command::Last: return b.last;
    case Command::Lock: return state().lockEnabled;
    case Command::Unlock: return state().unlockEnabled;
    default: return true;
    }
}

// ---- loading a record -----------------------------------------------------------------------

bool TfrmCommodityEdit::loadRecord(const QString &code)
{
    // Unsaved changes in all six datasets are dropped without a question, first the row being
    // edited and then the pending batch. A caller has to settle them beforehand, as navigate does
    // with settleChanges.
    for (Dataset *d : {commodity_, tiers_, suppliers_, photo_, goods_, costs_}) {
        if (!d->isOpen())
            continue;
        d->cancel();
        d->cancelBatch();
    }
    commodity_->setSql(QStringLiteral("select * from commodity where bianhao=:bianhao"));
    commodity_->setParam(QStringLiteral("bianhao"), code.trimmed());
    DbError err;
    if (!commodity_->open(&err)) {
        showMessage(this, messageTitle(), err.message);
        return false;
    }
    if (commodity_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("商品库里没有该产品."));
        return false;
    }
    // Taken from the stored row and not from the argument, so the key has the spelling of the
    // database. It changes only once the record has been found.
    loadedKey_ = commodity_->str(QStringLiteral("bianhao"));
    for (Dataset *d : {tiers_, photo_, goods_, costs_})
        if (!d->isOpen())
            d->open();
    // The supplier rows are bound to the key by hand and opened again for each record, unlike the
    // four datasets above, which are opened only if they are closed.
    suppliers_->setSql(QStringLiteral("select * from othersupplier where gsitem=:gsitem order by item"));
    suppliers_->setParam(QStringLiteral("gsitem"), loadedKey_);
    // Failing to read the suppliers is reported but does not stop the record from opening.
    if (!suppliers_->open(&err))
        showMessage(this, messageTitle(), err.message);
    showRecord();
    return true;
}

// Redraws everything that depends on the record and is not bound to it directly. The history and
// cost pages are refreshed if they exist; otherwise they take the record when they are built.
void TfrmCommodityEdit::showRecord()
{
    shownMetric_ = commodity_->value(QStringLiteral("metric")).toString();
    reloadCategoryLists();
    reloadMainSupplierList();
    loadPictures();
    loadTech();
    loadSummary();
    if (histories_)
        histories_->setCommodity(loadedKey_);
    if (costPage_)
        costPage_->refresh();
    refreshState();
    updateNavigation();
}

// Called at every change of the record, so it reads a level again only if the category above it
// has changed. A new value in the first field reloads the second list; the third follows when the
// second field itself changes.
void TfrmCommodityEdit::reloadCategoryLists()
{
    if (!commodity_->isOpen() || commodity_->isEmpty())
        return;
    for (int level = 1; level < 4; ++level) {
        const QString parent = commodity_->str(QString::fromUtf8(kCategoryFields[level - 1]));
        // The test for an open list matters on the first run: an empty category equals the initial
        // empty entry, and without the test that list would never be opened.
        if (parent == categoryParents_[level - 1] && categories_[level]->isOpen())
            continue;
        categoryParents_[level - 1] = parent;
        categories_[level]->setParam(QStringLiteral("parent"), parent);
        categories_[level]->open();
        form_->reloadLookup(QString::fromUtf8(kCategoryFields[level]));
    }
}

void TfrmCommodityEdit::reloadOwnList(Dataset *list, const QString &field, forms::Form *form)
{
    // The rows must be read again before the lookup is refilled from them.
    list->requery();
    form->reloadLookup(field);
}

void TfrmCommodityEdit::reloadMainSupplierList()
{
    // The commodity's main suppliers as its rows hold them now, saved or not.
    QComboBox *box = mainSupplierBox();
    if (!box)
        return;
    // Clearing and refilling the box would otherwise send change signals that could be taken for a
    // choice by the user.
    const QSignalBlocker block(box);
    box->clear();
    const QString current = commodity_->str(QStringLiteral("cust_id"));
    for (const auto &[id, shown] : mainSupplierItems(*suppliers_, current))
        box->addItem(shown, id);
    // Compared without regard to case. A supplier that is not in the list gives -1, and the box
    // then shows nothing.
    box->setCurrentIndex(current.isEmpty() ? -1 : box->findData(current, Qt::UserRole, Qt::MatchFixedString));
}

void TfrmCommodityEdit::applyPriceVisibility()
{
    // The price fields by their declarations; the pieces around them by the rule of the window.
    form_->applySight(sight());
    // The box also stays when only the coded price is allowed. Its fields and labels are then
    // hidden one by one, so that no summary figure shows.
    summaryBox_->setVisible(prices_.summary || prices_.codedPrice);
    for (QLineEdit *e : summaryBox_->findChildren<QLineEdit *>())
        e->setVisible(prices_.summary);
    for (QLabel *l : summaryBox_->findChildren<QLabel *>())
        l->setVisible(prices_.summary);
    if (auto *coded = findChild<QToolButton *>(QStringLiteral("SpeedButton4")))
        coded->setVisible(prices_.codedPrice);
    tiersBox_->setVisible(prices_.tiers);
    // The grid and its button are null until the packing page is built; newPageBuilt then calls
    // this method again.
    if (suppliersGrid_) { // the packing page, once built
        suppliersGrid_->setVisible(prices_.supplierGrid);
        suppliersGrid_->setColumnVisible(QStringLiteral("unitprice"), prices_.supplierPrices);
        supplierPricesButton_->setVisible(prices_.supplierPrices);
    }
}

// Rows count from 0. Without an open list the row is -1 and the count 0, and the buttons are
// decided from those values.
NavigationButtons TfrmCommodityEdit::navigation(int *row, int *count, bool *more) const
{
    // The page's rows are read only as far as needed: a list with rows still to read has one
    // after the current row at least.
    Dataset *l = list();
    const bool haveList = l && l->isOpen();
    *row = haveList ? l->recNo() : -1;
    *more = haveList && l->canFetchMore();
    // With more rows to fetch, the count is raised to at least row + 2, so that a next record
    // exists. On row 49 with 50 rows read it becomes max(50, 51) = 51; with everything read it
    // stays 50.
    const int read = haveList ? l->fetchedCount() : 0;
    *count = *more ? std::max(read, *row + 2) : read;
    // The toolbar is built before the pages and its commands ask for this state, hence the test of
    // pages_.
    return navigationButtons(*row, *count, pages_ && pages_->currentIndex() == 0);
}

NavigationButtons TfrmCommodityEdit::navigation() const
{
    int row = 0, count = 0;
    bool more = false;
    return navigation(&row, &count, &more);
}

void TfrmCommodityEdit::updateNavigation()
{
    int row = 0, count = 0;
    bool more = false;
    navigation(&row, &count, &more);
    // Makes the commands ask commandOn again, which depends on the list position and on the page
    // shown.
    refreshCommands();
    QString text = QStringLiteral("公司货号：") + loadedKey_;
    // Shown counting from 1. The total appears only when the whole list has been read: on row 4
    // with rows still to fetch the text says record 5 and names no total.
    if (row >= 0)
        text += more ? QStringLiteral("    第 %1 条").arg(row + 1) : QStringLiteral("    第 %1 条，共 %2 条").arg(row + 1).arg(count);
    positionLabel_->setText(text);
}

void TfrmCommodityEdit::pageChanged(int index)
{
    // Has to come first, because histories_ and costPage_ used below are null until their page is
    // built.
    pageBuilds_.need(index); // a page's widgets the first time it shows
    updateNavigation();
    if (index == historyPage_) {
        histories_->loadCurrent();
    } else if (index == costPageIndex_) {
        // A commodity without a cost sheet gets its defaults, written with the next save.
        if (!isReadOnly())
            ensureCostRow(*costs_, loadedKey_);
        costPage_->refresh();
    }
}

void TfrmCommodityEdit::loadSummary()
{
    // A person who may not see the summary does not read it either.
    const PriceSummary s = prices_.summary ? priceSummary(commodity_->db(), loadedKey_) : PriceSummary{};
    // A figure that does not exist leaves its field blank and is not shown as zero. 1234.5 appears
    // as "1,234.5000".
    const std::optional<double> values[4] = {s.highest, s.lowest, s.average, s.latest};
    for (int i = 0; i < 4; ++i)
        summaryEdits_[i]->setText(values[i] ? QLocale(QLocale::English).toString(*values[i], 'f', 4) : QString());
}

QString TfrmCommodityEdit::summaryText(int index) const
{
    return index >= 0 && index < 4 ? summaryEdits_[index]->text() : QString();
}

// ---- state -------------------------------------------------------------------------------------

EditorState TfrmCommodityEdit::state() const
{
    // Worked out from the dataset at every call and stored nowhere, so a lock that has just been
    // written counts at the next refresh.
    const bool locked = commodity_->isOpen() && commodity_->str(QStringLiteral("zt")) == kLocked;
    return editorState(guardContext(), recordFacts(), locked, loadedKey_);
}

// No value means the command may go ahead; a text is the reason why it may not. It shows nothing
// itself, so pick targets and dialogs can use it too.
std::optional<QString> TfrmCommodityEdit::commandGuard() const
{
    const bool locked = commodity_->isOpen() && commodity_->str(QStringLiteral("zt")) == kLocked;
    return commodity::commandRefusal(guardContext(), recordFacts(), locked);
}

// The form of the check for direct commands: it has told the user the reason, so the caller simply
// returns.
bool TfrmCommodityEdit::commandAllowed()
{
    if (const auto r = commandGuard()) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    return true;
}

forms::PickTargetPtr TfrmCommodityEdit::guardedTarget(forms::PickTargetPtr target)
{
    // The target may be asked after the editor has gone, so it holds a QPointer and answers with a
    // text in that case. The check runs when the choice arrives, because the record's state can
    // have changed since the picker was opened.
    QPointer<TfrmCommodityEdit> self(this);
    target->setGuard([self]() -> std::optional<QString> {
        if (!self)
            return QStringLiteral("商品资料编辑窗口已关闭。");
        return self->commandGuard();
    });
    return target;
}

bool TfrmCommodityEdit::decideReadOnly() const { return state().readOnly; }

void TfrmCommodityEdit::applyReadOnly(bool readOnly)
{
    const EditorState s = state();
    setWindowTitle(s.caption);
    // The pages not built yet take the state when they are.
    for (forms::Form *f : {form_, packingForm_, textForm_})
        if (f)
            f->setReadOnly(readOnly);
    tiersGrid_->setReadOnly(readOnly);
    if (techPane_)
        techPane_->setReadOnly(readOnly);
    if (costPage_)
        costPage_->setReadOnly(readOnly);
    for (QToolButton *b : std::as_const(pictureButtons_))
        b->setEnabled(!readOnly);
    // Both buttons are tested because their page may not be built yet.
    for (QToolButton *b : {containerButton_, supplierPricesButton_})
        if (b)
            b->setEnabled(!readOnly);
    if (auto *b = findChild<QToolButton *>(QStringLiteral("SpeedButton3")))
        b->setEnabled(!readOnly);
}

void TfrmCommodityEdit::changeEvent(QEvent *event)
{
    // This event also comes when the window loses the focus, so isActiveWindow() picks out the
    // gain. ModuleCode belongs to the whole session and is therefore set at each activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        session().ModuleCode = 1;
    EditorBase::changeEvent(event);
}

// ---- unsaved changes, save, discard ----------------------------------------------------------

bool TfrmCommodityEdit::isDirty() const
{
    // The technical text stays in its editor pane until the save stages it, so no dataset reports
    // it as changed.
    return EditorBase::isDirty() || (techPane_ && techPane_->isModified());
}

std::optional<QString> TfrmCommodityEdit::validate() const
{
    if (!commodity_->isOpen() || commodity_->isEmpty() || commodity_->str(QStringLiteral("bianhao")).isEmpty())
        return emptyCodeText();
    return std::nullopt;
}

QList<GroupWrite> TfrmCommodityEdit::recordWrites()
{
    QList<GroupWrite> writes = EditorBase::recordWrites();
    // Appended behind the writes of the registered parts and only when the text was changed. If
    // staging the text fails, photo_ is not written and e holds the reason.
    if (techPane_ && techPane_->isModified())
        writes.append({QStringLiteral("技术标准"), [this](DbError *e) { return stageTech(e) && photo_->updateBatch(e); }});
    return writes;
}

void TfrmCommodityEdit::discardRecord()
{
    EditorBase::discardRecord();
    // The base class does not know photo_ as a part, so its pending changes are dropped here. The
    // lines after this bring the lists and the text pane back to the restored record.
    if (photo_->isOpen()) {
        photo_->cancel();
        photo_->cancelBatch();
    }
    shownMetric_ = commodity_->value(QStringLiteral("metric")).toString();
    reloadCategoryLists();
    reloadMainSupplierList();
    loadTech();
}

bool TfrmCommodityEdit::reloadRecord()
{
    if (!loadRecord(loadedKey_)) // says so when the commodity is gone
        return false;
    // loadRecord opens these datasets only if they were closed. Those already open would keep
    // their old rows without this requery.
    for (Dataset *d : {tiers_, photo_, goods_, costs_})
        if (d->isOpen())
            d->requery();
    // loadRecord has shown the pictures and the text already, but from the rows held before the
    // requery.
    loadPictures();
    loadTech();
    return true;
}

bool TfrmCommodityEdit::mendConflict()
{
    // The refund rate that the HS codes spread meanwhile, keeping every edit of the user (a
    // rate the user typed too).
    return takeStoredRate(*commodity_);
}

void TfrmCommodityEdit::onActivate()
{
    // Only a stored commodity has a rate to take; the user's edits stay (a rate typed too).
    if (commodity_ && commodity_->isOpen() && !commodity_->isEmpty() && commodity_->state() != DsState::Insert
        && !loadedKey_.isEmpty())
        takeStoredRate(*commodity_);
}

QString TfrmCommodityEdit::saveErrorText(const QString &failedPart, const DbError &err) const
{
    // The commodity's own wording, then what failed and why.
    return QStringLiteral("数据保存出错，你所做的修改未被保存.\n") + EditorBase::saveErrorText(failedPart, err);
}

void TfrmCommodityEdit::prepareSave()
{
    // The cost sheet is stored with figures that follow the material lines as saved: a line
    // changed without "计算价格" never leaves a stale price.
    ensureCostRow(*costs_, loadedKey_);
    // Works on the cost row that the line above makes sure of, so the two must stay in this order.
    recalculateCost(*costs_, *goods_, true);
}

void TfrmCommodityEdit::afterSave()
{
    // Cleared here and not in recordWrites, because a save that fails after the text was staged
    // must leave it marked as unsaved.
    if (techPane_)
        techPane_->setModified(false);
    reloadMainSupplierList();
    refreshState();
}

// ---- commands ---------------------------------------------------------------------------------

bool TfrmCommodityEdit::navigate(Move move)
{
    Dataset *l = list();
    // The list is tested before the user is asked about changes. If the changes are not settled,
    // the list keeps its row and the record stays on screen.
    if (!l || !l->isOpen() || l->isEmpty() || !settleChanges())
        return false;
    switch (move) {
    case Move::First: l->first(); break;
    case Move::Prior: l->prior(); break;
    case Move::Next: l->next(); break;
    case Move::Last: l->last(); break;
    }
    // At either end of the list the row does not move, so Next on the last record finds the same
    // key and loads nothing.
    const QString key = l->str(QStringLiteral("bianhao"));
    if (key.compare(loadedKey_, Qt::CaseInsensitive) != 0 && !key.isEmpty())
        loadRecord(key);
    updateNavigation();
    return true;
}

void TfrmCommodityEdit::lockRecord()
{
    // Tested again here because the method can be reached without the toolbar button that is
    // greyed out.
    if (!state().lockEnabled)
        return;
    // The lock is written at once, with what the record holds.
    writeMasterValues({{QStringLiteral("zt"), kLocked}});
    // The stored flag changes state(), and this passes the change on to the caption, the fields
    // and the buttons.
    refreshState();
}

void TfrmCommodityEdit::unlockRecord()
{
    if (!state().unlockEnabled)
        return;
    // An unlocked record holds null in this field; any value other than kLocked counts as
    // unlocked.
    writeMasterValues({{QStringLiteral("zt"), QVariant()}});
    refreshState();
}

void TfrmCommodityEdit::deleteCommodity()
{
    if (!commandAllowed())
        return;
    // The deletion gets its own copy of the key and does not depend on loadedKey_ while it runs.
    const QString key = loadedKey_;
    deleteRecord(QStringLiteral("删除当前资料？"), [key](const Db &db, DbError *e) { return deleteCommodityRows(db, key, e); });
}

void TfrmCommodityEdit::pickCategory(int level)
{
    if (level < 0 || level > 3 || !commandAllowed())
        return;
    // The picker gets the name of the level and, below the top, the record's category one level
    // up. For level 2 that is "子类" with the value of kCategoryFields[1] as parent.
    QVariantMap options{{QStringLiteral("level"), QString::fromUtf8(kCategoryLevels[level])}};
    if (level > 0)
        options.insert(QStringLiteral("parent"), commodity_->str(QString::fromUtf8(kCategoryFields[level - 1])));
    forms::openPicker(QStringLiteral("TfrmCommodityCategory"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(commodity_, QString::fromUtf8(kCategoryFields[level]), QStringLiteral("item"))),
                      options);
    // The window maintains the categories: every level is read again.
    categories_[0]->requery();
    form_->reloadLookup(QStringLiteral("category"));
    // This value matches no category, so reloadCategoryLists reads every lower list again even if
    // the record itself did not change. An empty text would not do, since a record without a
    // category would match it.
    for (QString &p : categoryParents_)
        p = QStringLiteral("\x01");
    reloadCategoryLists();
}

void TfrmCommodityEdit::pickHsCode()
{
    if (!commandAllowed())
        return;
    // One choice fills two fields, so the refund rate comes from the same row as the code.
    forms::openPicker(QStringLiteral("TfrmHsCode"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(
                          commodity_, QList<forms::FieldPickTarget::Mapping>{{QStringLiteral("hscode"), QStringLiteral("hscode")}, {QStringLiteral("taxrate"), QStringLiteral("taxrate")}})));
}

// Opens without asking commandAllowed, so the colours can be looked at in a record that cannot be
// edited; the guard of the target then refuses the choice.
void TfrmCommodityEdit::pickColour()
{
    // The commodity picks its colour by a double click; "选取颜色" stays hidden.
    forms::openPicker(QStringLiteral("TfrmColorset"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(commodity_, QStringLiteral("color"), QStringLiteral("color_e"))),
                      {{QStringLiteral("pickButton"), false}});
}

void TfrmCommodityEdit::pickSource()
{
    forms::openPicker(QStringLiteral("TfrmSampleFrom"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(commodity_, QStringLiteral("laiyuan"), QStringLiteral("item"))),
                      {{QStringLiteral("category"), QStringLiteral("商品")}});
    // Entries may have been added or changed in the window, whether or not one was chosen, so the
    // list is read again in any case.
    reloadOwnList(sources_, QStringLiteral("laiyuan"), form_);
}

void TfrmCommodityEdit::findSupplier()
{
    if (!commandAllowed())
        return;
    // The chosen supplier becomes the commodity's only main supplier; the rows go with the
    // record's save.
    const forms::PickTargetPtr target = dict::mainSupplierTarget(commodity_, suppliers_);
    forms::openPicker(QStringLiteral("TfrmCustlist"), this, guardedTarget(target), {{QStringLiteral("kind"), QStringLiteral("供应商")}, {QStringLiteral("module"), kRightsItem}});
}

void TfrmCommodityEdit::showSupplier()
{
    if (!commandAllowed())
        return;
    const QString supplier = commodity_->str(QStringLiteral("cust_id"));
    if (supplier.isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("该商品没有主供货商。"));
        return;
    }
    constexpr int kSupplierPage = 35;
    // Asked before the request is built, so that a missing supplier editor gives a message and not
    // a failed opening.
    if (!lists::hasRecordView(lists::RecordView::Editor, kSupplierPage)) {
        showMessage(this, messageTitle(), lists::noEditorText());
        return;
    }
    lists::RecordRequest r;
    r.moduleCode = kSupplierPage;
    r.key = supplier;
    r.parent = this;
    // The permit is looked up for the supplier module; the rights on commodities do not carry
    // over.
    r.rights = permitFor(commodity_->db(), QStringLiteral("供应商信息"));
    lists::runLoads(lists::editLoads(kSupplierPage, supplier));
    lists::openRecordView(lists::RecordView::Editor, r);
}

void TfrmCommodityEdit::clearBuyer()
{
    if (!commandAllowed())
        return;
    // Stores null, not an empty text, so the record refers to no customer at all.
    commodity_->setValue(QStringLiteral("buyer_id"), QVariant());
}

void TfrmCommodityEdit::pickPacking()
{
    if (!commandAllowed())
        return;
    forms::openPicker(QStringLiteral("TfrmTerms"), this,
                      guardedTarget(std::make_shared<forms::FieldPickTarget>(commodity_, QStringLiteral("package"), QStringLiteral("terms"))),
                      {{QStringLiteral("category"), QStringLiteral("包装要求")}});
}

void TfrmCommodityEdit::setPriceCodes()
{
    if (!commandAllowed())
        return;
    // No target is passed, so nothing chosen there goes into this record.
    forms::openPicker(QStringLiteral("TfrmMima"), this, nullptr);
}

void TfrmCommodityEdit::enterSupplierPrices()
{
    if (!commandAllowed())
        return;
    // The dialog works on the same supplier rows, so a cell still being edited has to be written
    // to the dataset first.
    if (suppliersGrid_)
        suppliersGrid_->commitEdit();
    // The guard is passed as a function, so the dialog gets the answer for the moment it asks and
    // not for the moment it was opened.
    TfrmOtherSupplier dlg(commodity_, suppliers_, rights(), [this] { return commandGuard(); }, this);
    dlg.exec();
    reloadMainSupplierList();
}

void TfrmCommodityEdit::addMaterial()
{
    if (!commandAllowed())
        return;
    // Closes the cell being edited before the new row becomes the current one, so that the input
    // stays with its own row.
    if (costPage_)
        costPage_->materialsGrid()->commitEdit();
    appendLinked(goods_, {{QStringLiteral("bianhao"), QStringLiteral("bianhao")}});
    // Ends the insert at once, so the line is a complete row in the buffer. It reaches the
    // database with the record's next save.
    goods_->post();
}

void TfrmCommodityEdit::deleteMaterial()
{
    if (!commandAllowed() || goods_->isEmpty())
        return;
    // Cancelled and not committed: the input belongs to the row that is about to be removed.
    if (costPage_)
        costPage_->materialsGrid()->cancelEdit();
    goods_->remove();
}

void TfrmCommodityEdit::pickMaterial()
{
    // With no material line there is nothing to fill, so this returns without a message; the order
    // keeps commandAllowed from showing one.
    if (goods_->isEmpty() || !commandAllowed())
        return;
    forms::openPicker(QStringLiteral("TfrmMaterial"), this, guardedTarget(materialTarget(goods_, loadedKey_)));
}

DataSheetContext TfrmCommodityEdit::outputContext()
{
    DataSheetContext c;
    c.parent = this;
    // Code and rights are copies taken now, while the hooks below ask the window itself when they
    // are called.
    c.code = loadedKey_;
    c.rights = rights();
    // A read-only editor writes nothing; otherwise what is shown is saved first.
    const QPointer<TfrmCommodityEdit> self(this); // the hooks may outlive the editor
    // False when the editor has gone or the save did not succeed, which tells the output that the
    // record on screen is not stored.
    c.save = [self] { return self && (self->isReadOnly() || self->save()); };
    c.hide = [self] { if (self) self->hide(); };
    c.show = [self] { if (self) self->show(); };
    return c;
}

} // namespace kv::commodity

#include "moc_commodityedit.cpp"
