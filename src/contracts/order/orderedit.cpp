/*
 * Edits one factory order: the contract row and its lines come from the shared data module, the
 * production side rows from a LineSideRows object that the window owns. open() and showRecord()
 * read a record, loaded() then resets what belongs to the previous one, and build() makes the
 * controls once. For a save, prepareSave() brings the header's amount up to date, recordWrites()
 * puts contract, lines and side rows into one ordered list, and afterSave() clears what was
 * pending; discardRecord() drops it instead. removedLines_ carries the ids of deleted lines from
 * deleteLine() to the save, where their side rows are deleted too.
 */
#include "contracts/order/orderedit.h"

#include "contracts/contractcommon.h"
#include "contracts/contracteditors.h"
#include "contracts/order/orderdetails.h"
#include "contracts/order/orderlogic.h"
#include "data/databusiness.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "data/rules/shippingline.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "linesources/linetarget.h"
#include "lists/doccopy.h"
#include "lists/pageroutines.h"
#include "lists/editoropen.h"
#include "lists/recordcommands.h"
#include "quotations/quotation/quotationlogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// A QPointer turns null by itself when the window is destroyed, so instance() does not hand out a
// dangling pointer after a close.
QPointer<TfrmOurorderEdit> theEditor;
using C = OrderCommand;
const QString kTitle = QStringLiteral("订单处理");
// The order's lines go by their numbers.
const QString kLineOrder = QStringLiteral("序号");

// Gives null while there is no data module. The constructor uses the contract and line datasets
// without a test, so the module has to exist before an editor is made.
Dataset *moduleDataset(const char *name) { return dtmdlBusiness ? dtmdlBusiness->dataset(QString::fromLatin1(name)) : nullptr; }

// Used by both open() and showRecord(), so a new window and a changed record read the contract and
// its lines in the same way.
bool loadOrder(QWidget *parent, const QString &key)
{
    // The lines are read once, in their order.
    return lists::loadRecordOrSay(parent, kTitle, QStringLiteral("订单"), key, factoryOrderSpec().loads(key), moduleDataset("adodtstCdetails"),
                                  [] { return lineOrderSql(kLineOrder); }, moduleDataset("adodtstContract"));
}

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmOurorderEdit *TfrmOurorderEdit::instance() { return theEditor; }

// The order inside the loader matters: when another contract editor refuses to close, loadOrder()
// is not reached and that editor's record stays in the shared datasets. `r` is captured by
// reference, so the loader may run only during this call.
TfrmOurorderEdit *TfrmOurorderEdit::open(const lists::RecordRequest &r)
{
    return lists::openRecordEditor<TfrmOurorderEdit>(
        theEditor, r, {kTitle, QStringLiteral("请先选择订单。"), QStringLiteral("cntr_id")}, [&r](const QString &key) {
            // The contract editors share the data module's contract: one open elsewhere settles
            // its changes first (or keeps its record when the user stays there).
            return closeOtherContractEditors(nullptr) && loadOrder(r.parent, key);
        });
}

// Moves an open window to another order, as after a copy. If the load fails, loaded() is not run
// and false goes back, so the window's own state is not reset for a record that did not come.
bool TfrmOurorderEdit::showRecord(const QString &key)
{
    if (!loadOrder(this, key))
        return false;
    loaded();
    return true;
}

// contract_ and lines_ belong to the data module and are only borrowed; the factory datasets and
// the side rows are children of the window. Controls are left to build(), so the members for the
// forms, grid and state label are not usable yet when this returns.
TfrmOurorderEdit::TfrmOurorderEdit(QWidget *parent, Dataset *list) : DocumentEditor(factoryOrderSpec().rightsItem, parent)
{
    setObjectName(QStringLiteral("frmOurorderEdit"));
    setWindowTitle(orderCaption(false));
    setList(list, QStringLiteral("cntr_id"));
    contract_ = moduleDataset("adodtstContract");
    // The module's datasets outlast the window, so the button field below may be there already
    // from an earlier editor; it is added only when missing.
    lines_ = moduleDataset("adodtstCdetails");
    // The lines' button column "制作要求" stands on a field of its own, empty.
    if (!lines_->hasField(QStringLiteral("制作要求")))
        lines_->addCalculatedField(QStringLiteral("制作要求"), FieldType::String);
    setMaster(contract_, QStringLiteral("订单"));
    addPart(lines_, QStringLiteral("商品明细"));
    setCloseMode(CloseMode::Save);
    takeRights();
    // Takes the contract's connection, so contract_ must be set by now. As a child of the window
    // it goes away together with the editor.
    sides_ = new LineSideRows(moduleDataset("adodtstOrderDetails"), moduleDataset("adodtstAstPlan"), moduleDataset("adodtstSizeSet"),
                              contract_->db(), this);
}

// Empty text stands for no contract, a closed dataset or one without rows; deleteOrder() tests for
// it before doing anything.
QString TfrmOurorderEdit::number() const
{
    return contract_ && contract_->isOpen() && !contract_->isEmpty() ? contract_->str(QStringLiteral("cntr_id")) : QString();
}

// The factory datasets come first, because buildHeader() hands them to its lookup and card form.
// The toolbar precedes the lines page, whose menu takes actions from it. loaded() follows when the
// controls exist, since it ends by refreshing their state.
void TfrmOurorderEdit::build()
{
    const Db db = contract_->db();
    factories_ = new Dataset(db, QStringLiteral("orderFactories"), this);
    factories_->setReadOnly(true);
    // The `or cust_id=:own` part keeps the order's present factory in the list even when its
    // `fenlei` is neither of the two kinds; without it the lookup would have no entry for such an
    // order.
    factories_->setSql(QStringLiteral("select cust_id, customer from customer where fenlei in ('供应商', '材料供应商') or cust_id=:own"
                                      " order by cust_id"));
    card_ = new Dataset(db, QStringLiteral("orderFactoryCard"), this);
    card_->setReadOnly(true);
    card_->setSql(QStringLiteral("select cust_id, customer, address, tel, fax, email from customer where cust_id=:cust_id"));
    loadFactory();

    buildToolBar();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildHeader(pages_), QStringLiteral("概况"));
    pages_->addTab(buildLines(pages_), QStringLiteral("商品明细"));
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // These fire for a change of any field, not just the factory; loadFactory() compares the id
    // first and returns at once when it is the same.
    connect(contract_, &Dataset::rowChanged, this, [this](int) { loadFactory(); });
    connect(contract_, &Dataset::rowsReset, this, [this] { loadFactory(); });
    loaded();
    resize(1080, 720);
}

// Runs after each load, first from build() and later from showRecord(). Whatever is tied to the
// previous order has to be reset here, or its removed line ids and held side rows would be carried
// into the next save.
void TfrmOurorderEdit::loaded()
{
    removedLines_.clear();
    // The new order's side rows are not read here; openLineRequirements() loads them when a line's
    // requirements are first opened.
    sides_->reset();
    // Lines that a contract editor hid as deleted show again (without such a filter the view
    // stays: clearing it reads every row).
    LineDeletions().forget(*lines_);
    DbError err;
    orderLoadedLines(*lines_, kLineOrder, &err);
    // A control character rather than empty text: an order without a factory has an empty
    // `cust_id`, which would compare equal to an empty value and leave the previous factory's card
    // on show.
    shownFactory_ = QStringLiteral("\x01"); // the card is read again
    loadFactory();
    refreshState();
}

// Refreshes the lookup list and the address card when the contract's factory has changed. build()
// calls it before the forms exist, hence the tests of form_ and cardForm_.
void TfrmOurorderEdit::loadFactory()
{
    if (!card_ || !contract_->isOpen() || contract_->isEmpty())
        return;
    const QString factory = contract_->str(QStringLiteral("cust_id"));
    // Case is ignored, so a change from "f01" to "F01" does not read the card again.
    if (factory.compare(shownFactory_, Qt::CaseInsensitive) == 0)
        return;
    shownFactory_ = factory;
    factories_->setParam(QStringLiteral("own"), factory);
    factories_->open();
    if (form_)
        form_->reloadLookup(QStringLiteral("cust_id"));
    card_->setParam(QStringLiteral("cust_id"), factory);
    card_->open();
    if (cardForm_)
        cardForm_->refresh();
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmOurorderEdit::buildToolBar()
{
    using forms::CommandUse;
    QToolBar *bar = addToolBar(QStringLiteral("订单"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    // Each entry joins a command's id, texts and action, and the ids let buildLines() fetch the
    // same actions for its menu. Deleting, approving and withdrawing are entered with `guarded`
    // off; their own methods ask for the refusal and show its text.
    addCommands(bar, {
        {.id = int(C::CopyOrder), .caption = QStringLiteral("转抄"), .toolTip = QStringLiteral("转抄订单"), .run = [this] {
             // The window goes on with the copy, its state decided again.
             if (const auto copied = lists::runCopyCommand(*this, factoryOrderSpec().moduleCode, number()))
                 showRecord(*copied);
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Save), .caption = QStringLiteral("保存"), .toolTip = QStringLiteral("保存数据"), .shortcut = QKeySequence::Save,
         .run = [this] { save(); }},
        {.id = int(C::AddLine), .caption = QStringLiteral("增加一行"), .toolTip = QStringLiteral("增加一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+A")), .run = [this] { addLine(); }, .separatorBefore = true},
        {.id = int(C::DeleteLine), .caption = QStringLiteral("删除一行"), .toolTip = QStringLiteral("删除一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+L")), .run = [this] { deleteLine(); }},
        {.id = int(C::DeleteOrder), .caption = QStringLiteral("删除订单"), .toolTip = QStringLiteral("删除当前订单"),
         .run = [this] { deleteOrder(); }, .guarded = false},
        {.id = int(C::TemplateDesign), .caption = QStringLiteral("修改模版"), .toolTip = QStringLiteral("修改报表模版"),
         .run = [this] { designTemplate(); }, .use = CommandUse::Always, .guarded = false, .separatorBefore = true},
        {.id = int(C::Print), .caption = QStringLiteral("打印"), .toolTip = QStringLiteral("打印当前订单"), .run = [this] { printOrder(); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Email), .caption = QStringLiteral("邮件"), .toolTip = QStringLiteral("将订单已选定格式作为电子邮件的附件发给厂商"),
         .run = [this] { mailOrder(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Word), .caption = QStringLiteral("WORD"), .toolTip = QStringLiteral("将订单保存为WORD格式"), .run = [this] { exportWord(); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Approve), .caption = QStringLiteral("审批"), .run = [this] { approveOrder(); }, .use = CommandUse::Approve,
         .guarded = false, .separatorBefore = true},
        {.id = int(C::Withdraw), .caption = QStringLiteral("撤消审批"), .run = [this] { withdrawOrder(); }, .use = CommandUse::Withdraw,
         .guarded = false},
        {.id = int(C::Close), .caption = QStringLiteral("退出"), .toolTip = QStringLiteral("关闭订单窗口"), .run = [this] { close(); },
         .use = CommandUse::Always, .separatorBefore = true},
    });
    // Made empty here; applyReadOnly() fills it from `zt` and shows it only while approval is
    // switched on.
    stateLabel_ = new QLabel(bar);
    stateLabel_->setObjectName(QStringLiteral("DBText1"));
    stateLabel_->setAccessibleName(QStringLiteral("审批状态"));
    bar->addWidget(stateLabel_);
    // The grid's own commands.
    addCommands(nullptr, {
        {.id = int(C::Requirements), .caption = QStringLiteral("制作要求"), .shortcut = QKeySequence(QStringLiteral("Ctrl+R")),
         .run = [this] { openRequirements(); }, .use = CommandUse::Always},
        {.id = int(C::ImportFromCatalogue), .caption = QStringLiteral("商品库查找"), .toolTip = QStringLiteral("从商品库中查找商品"),
         .run = [this] { importFromCatalogue(); }},
    });
}

// Two forms share the page: form_ edits the contract and cardForm_ shows the chosen factory. form_
// is built in two parts, above and below the card, yet stays one object, so applyReadOnly() needs
// a single call for the contract's fields.
QWidget *TfrmOurorderEdit::buildHeader(QWidget *parent)
{
    using forms::Control;
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("TabSheet1"));
    scroll->setWidgetResizable(true);
    auto *host = new QWidget(scroll);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(4, 4, 4, 4);
    form_ = new forms::Form(contract_, this);
    cardForm_ = new forms::Form(card_, this);
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("订单编号"), .field = QStringLiteral("cntr_id"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("订单日期"), .field = QStringLiteral("sdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh1")},
        {.caption = QStringLiteral("客户定单"), .field = QStringLiteral("custorder_id"), .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("出口合同"), .field = QStringLiteral("wxht"), .objectName = QStringLiteral("DBEdit3"),
         .toolTip = QStringLiteral("输入出口合同编号或形式发票")},
        {.caption = QStringLiteral("业务员"), .field = QStringLiteral("salesman"), .readOnly = forms::Always, .objectName = QStringLiteral("Edit1")},
        {.caption = QStringLiteral("公司名称"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c"), .objectName = QStringLiteral("DBLookupComboBox1")},
        {.caption = QStringLiteral("供货厂商编    号"), .field = QStringLiteral("cust_id"), .control = Control::Lookup, .list = factories_,
         .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("customer"), .span = 3, .objectName = QStringLiteral("DBLookupComboBox2")},
    }, 3, host));
    // These fields come from the `customer` table, not from the contract, so they are read-only
    // throughout; loadFactory() replaces them when `cust_id` changes.
    layout->addWidget(cardForm_->build({
        {.caption = QStringLiteral("供货厂商"), .field = QStringLiteral("customer"), .readOnly = forms::Always, .span = 3, .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("厂商地址"), .field = QStringLiteral("address"), .readOnly = forms::Always, .span = 3, .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("厂商电话"), .field = QStringLiteral("tel"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit6")},
        {.caption = QStringLiteral("厂商传真"), .field = QStringLiteral("fax"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit7")},
        {.caption = QStringLiteral("电子邮件"), .field = QStringLiteral("email"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit8")},
    }, 3, host));
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("包装要求"), .field = QStringLiteral("packing"), .control = Control::Memo, .span = 3, .objectName = QStringLiteral("DBMemo1")},
        {.caption = QStringLiteral("唛头要求"), .field = QStringLiteral("shipmark"), .control = Control::Memo, .span = 3, .objectName = QStringLiteral("DBMemo2")},
        {.caption = QStringLiteral("总体要求"), .field = QStringLiteral("otherterm"), .control = Control::Memo, .span = 3, .objectName = QStringLiteral("DBMemo3")},
        {.caption = QStringLiteral("交货日期"), .field = QStringLiteral("shipment"), .objectName = QStringLiteral("DBEdit9")},
        {.caption = QStringLiteral("货    币"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCurency,
         .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox3")},
        {.caption = QStringLiteral("单价小数位数"), .field = QStringLiteral("prcsize"), .control = Control::Integer, .objectName = QStringLiteral("RzDBSpinEdit1"),
         .toolTip = QStringLiteral("请选0--4")},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark"), .control = Control::Memo, .span = 3, .objectName = QStringLiteral("DBMemo4")},
        {.caption = QStringLiteral("审批人"), .field = QStringLiteral("spr"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit10")},
        {.caption = QStringLiteral("审批日期"), .field = QStringLiteral("sprq"), .control = Control::Date, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBDateTimeEditEh2")},
    }, 3, host));
    // Limits the four memos to 72 pixels so that they do not take up the page; a field without a
    // control is passed over.
    for (const char *f : {"packing", "shipmark", "otherterm", "remark"})
        if (auto *w = form_->control(QString::fromLatin1(f)))
            w->setMaximumHeight(72);
    layout->addStretch(1);
    DosMove::install(host);
    scroll->setWidget(host);
    return scroll;
}

QWidget *TfrmOurorderEdit::buildLines(QWidget *parent)
{
    using forms::Footer;
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    // The units are read once while the page is built, so a unit added later appears in the pick
    // list of the next window, not of this one.
    const QStringList units = quotations::columnValues(dtmdlBusiness->adodtstUnit, QStringLiteral("unit_e"));
    grid_ = new forms::LineGrid(host);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setColumns(lines_, {
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 48, .footer = Footer::Text, .footerText = QStringLiteral("合计：")},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110,
         .onButton = [this](int) { importFromCatalogue(); }},
        {.field = QStringLiteral("gcitem"), .caption = QStringLiteral("厂商货号"), .width = 100},
        {.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号"), .width = 100},
        {.field = QStringLiteral("description_c"), .caption = QStringLiteral("品名规格(中文)"), .width = 180, .memo = true},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("品名规格(英文)"), .width = 200, .memo = true},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.##")},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 60, .pickList = units},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价")},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 100, .footer = Footer::Sum,
         .footerFormat = QStringLiteral("#,0.00"), .readOnly = true},
        {.field = QStringLiteral("shipment"), .caption = QStringLiteral("交货期"), .width = 90},
        {.field = QStringLiteral("制作要求"), .caption = QStringLiteral("制作要求"), .width = 70, .readOnly = true,
         .onButton = [this](int) { openRequirements(); }},
    });
    // `item` and `gsitem` stay in place while the other columns scroll, so a wide line can still
    // be told apart.
    grid_->setFrozenColumns(2);
    grid_->setAccessibleCaption(QStringLiteral("商品明细"));
    grid_->setLayoutKey(QStringLiteral("orderLines"));
    connect(grid_, &forms::LineGrid::rowActivated, this, [this](int) { openRequirements(); });
    v->addWidget(grid_, 1);

    auto *menu = new QMenu(grid_);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    // The last two commands have no toolbar button, but buildToolBar() has registered them; it
    // must therefore run before this page is built.
    for (C c : {C::AddLine, C::DeleteLine, C::Requirements, C::ImportFromCatalogue})
        menu->addAction(commandAction(int(c)));
    // The frozen columns pass their right clicks on to the grid's view.
    QTableView *view = grid_->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [menu, view](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
    // Requirements has no button on the toolbar, so the grid's view carries the action and with it
    // Ctrl+R.
    view->addAction(commandAction(int(C::Requirements)));
    return host;
}

// ---- state ------------------------------------------------------------------------------------------

bool TfrmOurorderEdit::decideReadOnly() const
{
    // The rule sits in orderState() and depends on nothing but the context, the record's facts and
    // the right to approve; this method changes nothing, so it may be asked at any time.
    return orderState(guardContext(), recordFacts(), mayApprove()).readOnly;
}

// Puts the decision into title, form, grid and state label. The requirements window is not
// switched here: openLineRequirements() asks isReadOnly() when it opens.
void TfrmOurorderEdit::applyReadOnly(bool readOnly)
{
    setWindowTitle(orderCaption(readOnly));
    form_->setReadOnly(readOnly);
    grid_->setReadOnly(readOnly);
    stateLabel_->setText(contract_->str(QStringLiteral("zt")));
    stateLabel_->setVisible(approvalSwitch());
}

void TfrmOurorderEdit::onActivate()
{
    // The session's module code is shared by the windows, so it is set again each time this one
    // becomes active, or code that reads it would still see the module of the window used before.
    session().ModuleCode = factoryOrderSpec().moduleCode;
    // The unit price shows the order's decimals (0 to 4); another value keeps the format.
    const int decimals = int(contract_->num(QStringLiteral("prcsize")));
    // The null test stands beside the range test because 0 is itself a valid number of decimals. A
    // `prcsize` of 2 sets the format for two decimals, while 5 or a missing value leaves the
    // format as it was.
    if (!contract_->isNull(QStringLiteral("prcsize")) && decimals >= 0 && decimals <= 4)
        lines_->setFieldFormat(QStringLiteral("unitprice"), rules::unitPriceFormat(decimals));
    grid_->view()->viewport()->update();
}

// ---- lines ------------------------------------------------------------------------------------------

void TfrmOurorderEdit::addLine()
{
    // The open cell is committed first, so its text lands in its own line and not in the new one.
    grid_->commitEdit();
    DbError err;
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function that adds the row.
    if (!contracts::addLine(*lines_, *contract_, &err)) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    grid_->view()->setCurrentIndex(grid_->model()->index(lines_->recNo(), grid_->columnIndex(QStringLiteral("gsitem"))));
    grid_->view()->setFocus();
}

// A row still being inserted is simply cancelled. Any other row is removed from the dataset at
// once, while the deletion of its side rows waits in removedLines_ for the save.
void TfrmOurorderEdit::deleteLine()
{
    grid_->cancelEdit();
    if (lines_->isEmpty())
        return;
    if (lines_->state() == DsState::Insert) {
        lines_->cancel(); // never written: nothing of it is stored
        return;
    }
    // A stored line goes with the save, and its side rows with it, found by its id.
    const QVariant id = lines_->value(QStringLiteral("id"));
    DbError err;
    if (!lines_->remove(&err)) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    // The id was read before remove(), since another row is current afterwards, and it is kept
    // only once the removal has succeeded. A posted line that was never saved has no id and leaves
    // no entry here.
    if (id.isValid() && !id.isNull())
        removedLines_.append(id);
}

void TfrmOurorderEdit::importFromCatalogue()
{
    // The grid's cell button calls this method directly and not through the command, so the right
    // to change is asked here as well.
    if (!mayChange(int(C::ImportFromCatalogue)))
        return;
    grid_->commitEdit();
    auto target = linesources::headerLineTarget(factoryOrderSpec().moduleCode, contract_, lines_);
    // The target asks again through this guard, so a refusal that arises after the picker was
    // opened, such as an order turned read-only, is still found.
    target->setGuard([this] { return commandRefusal(int(C::ImportFromCatalogue)); });
    target->setOwner(this);
    forms::openPicker(QStringLiteral("TfrmMyCommodity"), this, target);
    activate();
}

// Reached from the cell button, the row activation, the menu and Ctrl+R. Committing the cell first
// matters because the requirements window copies the line's item numbers, unit and quantity when
// it opens.
void TfrmOurorderEdit::openRequirements()
{
    grid_->commitEdit();
    openLineRequirements(this, sides_, lines_, number());
}

// ---- approval ---------------------------------------------------------------------------------------

bool TfrmOurorderEdit::approveOrder()
{
    // Controls are committed first, so the facts that the refusal is decided on include what was
    // just typed.
    commitControls();
    if (const auto r = orderApproveRefusal(approvalSwitch(), mayApprove(), recordFacts(), rights().viewScope, session().CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    return approve();
}

bool TfrmOurorderEdit::withdrawOrder()
{
    commitControls();
    // Unlike approval, this also takes the approver's name from `spr`, so the rule can set it
    // against the current user. An empty result means no refusal, and withdraw() goes ahead.
    if (const auto r = orderWithdrawRefusal(approvalSwitch(), mayApprove(), recordFacts(), contract_->str(QStringLiteral("spr")),
                                            session().CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    return withdraw();
}

// ---- the order as a whole ---------------------------------------------------------------------------

void TfrmOurorderEdit::deleteOrder()
{
    // Taken before the deletion and captured by value, so the delete step keeps its key whatever
    // happens to the current contract row.
    const QString key = number();
    if (key.isEmpty())
        return;
    if (const auto r = orderCommandRefusal(C::DeleteOrder, guardContext(), recordFacts())) {
        showMessage(this, messageTitle(), *r);
        return;
    }
    if (isReadOnly()) {
        showMessage(this, messageTitle(), readOnlyText());
        return;
    }
    // Held in a QPointer because the list belongs to another window and may be gone by the time
    // the question is answered and the rows are deleted.
    QPointer<Dataset> list = this->list();
    grid_->cancelEdit();
    if (deleteRecord(QStringLiteral("删除当前订单？"), [key](const Db &db, DbError *e) { return deleteContractRows(db, key, e); })) {
        // The shared contract dataset is read again so that it no longer holds the deleted order,
        // and the list so that its row disappears.
        if (contract_)
            contract_->requery();
        if (list)
            list->requery();
    }
}

// ---- save ---------------------------------------------------------------------------------------------

bool TfrmOurorderEdit::isDirty() const
{
    // The base class does not know the side rows or the removed ids. An order in which only a
    // plan's quantity was edited would count as unchanged without the second test.
    return EditorBase::isDirty() || sides_->hasChanges() || !removedLines_.isEmpty();
}

void TfrmOurorderEdit::prepareSave()
{
    // The header's amount is the sum of the lines held.
    const double amount = lines_->columnSum(QStringLiteral("amount"));
    // Lines of 100 and 50.5 give 150.5, which is written only if the header holds another value,
    // so an unchanged order is not put into edit. The null test covers an order without amounts:
    // its sum of 0 would otherwise match and leave the field empty.
    if (contract_->num(QStringLiteral("amount")) != amount || contract_->isNull(QStringLiteral("amount")))
        contract_->setValue(QStringLiteral("amount"), amount);
}

// Builds the save as an ordered list: the contract and its lines, the held side rows inserted
// among them by insertWrites(), then the two closing steps made here. Moving those two forward
// would let them run before the side rows they work on are written.
QList<GroupWrite> TfrmOurorderEdit::recordWrites()
{
    QList<GroupWrite> writes = dtmdlBusiness->recordWrites(TdtmdlBusiness::Record::Contract, {contract_, lines_});
    // Dataset names are replaced by words the user knows; entries without a name stay unnamed.
    for (GroupWrite &w : writes)
        if (!w.name.isEmpty())
            w.name = w.name == lines_->name() ? QStringLiteral("商品明细") : QStringLiteral("订单");
    QList<GroupWrite> side;
    const Db db = contract_->db();
    // The step runs later than this method, so it gets its own copy of the ids and does not depend
    // on removedLines_ staying filled. With no ids it does nothing and succeeds; the first id that
    // fails ends it with false.
    const QList<QVariant> deleted = removedLines_;
    side.append({QStringLiteral("删除明细的附属资料"), [db, deleted](DbError *e) {
        for (const QVariant &id : deleted)
            if (!deleteLineSideRows(db, id, e))
                return false;
        return true;
    }});
    const QString key = number();
    side.append({QStringLiteral("商品明细的附属资料"), [db, key](DbError *e) { return alignSideRowsWithLines(db, key, e); }});
    sides_->insertWrites(writes);
    // After the lines' side rows: those of deleted lines, and those that follow their line.
    writes.append(side);
    return writes;
}

void TfrmOurorderEdit::discardRecord()
{
    // The ids go first, since the lines they stand for come back with the discard; an id left here
    // would delete the side rows of a line that still exists at the next save.
    removedLines_.clear();
    sides_->cancel();
    EditorBase::discardRecord();
    dtmdlBusiness->cancelRecord(TdtmdlBusiness::Record::Contract, {});
}

void TfrmOurorderEdit::afterSave()
{
    // The side rows of these lines are deleted by now. Ids left in the list would keep isDirty()
    // true and be deleted again by the next save.
    removedLines_.clear();
    // The save's own rules may have written figures into the stored rows, so the held copies are
    // read again before they are shown or edited further.
    sides_->refresh();
    statusBar()->showMessage(QStringLiteral("数据已保存。"), 3000);
}

} // namespace kv::contracts

#include "moc_orderedit.cpp"
