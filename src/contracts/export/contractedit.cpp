/*
 * Runs the editor window of an export-side contract: a header form, a line grid, an attachments
 * page and two purchase-side pages over datasets that they share. build() makes the header at once
 * and leaves the other pages until they are needed; loaded() then does the part that belongs to a
 * record. The kind is read from the contract's own type each time, and onActivate(),
 * applyReadOnly() and applyColumns() fit captions, columns and fields to that kind, the approval
 * state and the rights. Saving is split between prepareSave(), which settles lines and cost, and
 * recordWrites(), which lists the writes in order.
 */
#include "contracts/export/contractedit.h"

#include "contracts/contracteditors.h"
#include "contracts/duplicatepictures.h"
#include "contracts/exportlinks.h"
#include "contracts/export/contractoutput.h"
#include "contracts/export/contractpages.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rights.h"
#include "data/rules/contractrules.h"
#include "data/rules/shippingline.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "forms/picktarget.h"
#include "linesources/linetarget.h"
#include "lists/doccopy.h"
#include "lists/pageroutines.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/phrases/phrases.h"
#include "quotations/memos/memowindow.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/quotation/quotationlogic.h"
#include "quotations/viewpic/viewpictures.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include "contracts/export/cntrcost.h"
#include "quotations/pricecalc/calculatepricewindow.h"
#include "quotations/pricecheck/checkpricewindow.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// A QPointer turns null by itself when the window is destroyed, so instance() then returns null
// and not a dangling address.
QPointer<TfrmContractEdit> theEditor;
using C = ContractCommand;

QString rightsItemOfLoaded() { return contractSpecFor(loadedContractType()).rightsItem; }

// The rights item of the contract in `rows` (a view's copies), else of the module's.
QString rightsItemIn(const DataModule *rows)
{
    // A null `rows` and a module whose contract dataset is missing or closed end the same way,
    // with the loaded contract's item. The isOpen() test stands before the type is read, since a
    // closed dataset has no row to read it from.
    const Dataset *contract = rows ? rows->dataset(QStringLiteral("adodtstContract")) : nullptr;
    return contract && contract->isOpen() ? contractSpecFor(contract->str(QStringLiteral("cntr_type"))).rightsItem : rightsItemOfLoaded();
}

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmContractEdit *TfrmContractEdit::instance() { return theEditor; }

TfrmContractEdit *TfrmContractEdit::open(const lists::RecordRequest &r)
{
    return openContract(theEditor, r, QStringLiteral("合同管理"), exportContractSpec().loads);
}

// Without a module of its own rows the window works on the shared ones; a view comes in through
// the other constructor with its copies.
TfrmContractEdit::TfrmContractEdit(QWidget *parent, Dataset *list) : TfrmContractEdit(parent, list, nullptr) {}

// The rights item is needed by the base constructor, before this window can ask its own contract_,
// so it is derived from `rows` and not through kind().
TfrmContractEdit::TfrmContractEdit(QWidget *parent, Dataset *list, DataModule *rows)
    : ContractEditor(rightsItemIn(rows), parent, list, exportContractSpec().loads, QStringLiteral("合同管理"), rows)
{
    setObjectName(QStringLiteral("frmContractEdit"));
    setWindowTitle(QStringLiteral("合同管理"));
    attachments_ = rowsDataset("adodtstPriceattch");
    // recordWrites() puts these same three captions on the writes of the same datasets, so a
    // change of wording belongs in both places.
    setMaster(contract_, QStringLiteral("合同"));
    addPart(lines_, QStringLiteral("商品明细"));
    addPart(attachments_, QStringLiteral("附加信息"));
    setCloseMode(CloseMode::Save);
    takeRights();
}

const lists::DocumentKind &TfrmContractEdit::kind() const
{
    // Nothing is cached: each call looks at the row now held, so after a copy or a change of
    // record the captions, module code and column section follow the new type. Before a contract
    // is open the empty type is looked up, and callers still get a valid reference.
    return contractSpecFor(contract_ && contract_->isOpen() ? contract_->str(QStringLiteral("cntr_type")) : QString());
}

// Builds the window once, in an order that matters. The customer datasets come first because the
// header's lookup and the card form are bound to them, the pages come before the signals, and
// loaded() runs last because it asks pages_ for the current tab.
void TfrmContractEdit::build()
{
    const Db db = contract_->db();
    customers_ = new Dataset(db, QStringLiteral("contractPartners"), this);
    customers_->setReadOnly(true);
    card_ = new Dataset(db, QStringLiteral("contractPartnerCard"), this);
    card_->setReadOnly(true);
    // One customer by key; loadCustomer() sets the parameter and opens the query again whenever
    // the customer changes.
    card_->setSql(QStringLiteral("select cust_id, customer, tel, fax, email, state, address from customer where cust_id=:cust_id"));
    // The forms do not exist yet at this point, which is why loadCustomer() tests both of them
    // before refreshing.
    loadCustomer();

    buildToolBar();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildHeader(pages_), QStringLiteral("概况"));
    // The pages behind the header are built when they first show.
    addLinesPage(QStringLiteral("商品名细"), [this](QWidget *page) { return buildLines(page); });
    // The index is kept because the add and delete commands compare it with the current tab to
    // choose between an attachment and a contract line.
    attachmentTab_ = pageBuilds_.add(pages_, QStringLiteral("附加信息"), [this](QWidget *page) { return buildAttachments(page); });
    // Both purchase-side datasets exist from the start although their pages are built later:
    // loaded() registers their reads for every record, whether or not the page has been shown.
    stocking_ = new Dataset(db, QStringLiteral("adoBeihuo"), this);
    prepareStocking(*stocking_);
    supplierLines_ = new Dataset(db, QStringLiteral("adoGouhuo"), this);
    prepareSupplierLines(*supplierLines_);
    stockingPage_ = pageBuilds_.add(pages_, QStringLiteral("备货数量"), [this](QWidget *page) { return buildStockingPage(page, stocking_); });
    supplierPage_ = pageBuilds_.add(pages_, QStringLiteral("供货厂商"), [this](QWidget *page) {
        // The grid is stored before hidePrices() runs, since that method skips a null
        // supplierGrid_. This page appears after the rights were first applied, so without the
        // call its supplier column would stay visible to a person who may not see it.
        supplierGrid_ = buildSupplierPage(page, supplierLines_);
        hidePrices();
        return supplierGrid_;
    });
    // The purchase side of the contract is read when its page shows.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        // The page is built before its rows are read, so the grid is already there when the
        // dataset opens.
        pageBuilds_.need(page);
        pageReads_.pageShown(page);
    });
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // An edited field, a move to another row and a reset of the rows can each change the customer.
    // All three lead to one check, which compares with what is already shown, so extra signals
    // cost no query.
    connect(contract_, &Dataset::rowChanged, this, [this](int) { headerChanged(); });
    connect(contract_, &Dataset::currentChanged, this, [this](int) { headerChanged(); });
    connect(contract_, &Dataset::rowsReset, this, [this] { headerChanged(); });
    loaded();
    resize(1180, 780);
}

void TfrmContractEdit::loaded()
{
    // Deletions remembered from the record before would otherwise carry over to this one.
    forgetDeletions();
    DbError err;
    orderLoadedLines(*lines_, contract_->str(QStringLiteral("paixv")), &err);
    // Null until build() has made the datasets; without them there is nothing to defer.
    if (stocking_) {
        // Each record's purchase side when its page first shows (at once when it is shown).
        const auto read = [this](bool (*open)(Dataset &, const QString &, DbError *), Dataset *rows) {
            // Makes the deferred read for one dataset. The contract number is asked for when the
            // read runs and not when it is registered. A failed read shows its message in the
            // status bar for five seconds (5000 ms) and leaves the rest of the window usable.
            return [this, open, rows] {
                DbError e;
                if (!open(*rows, number(), &e))
                    statusBar()->showMessage(e.message, 5000);
            };
        };
        pageReads_.defer(stockingPage_, stocking_, read(openStocking, stocking_));
        pageReads_.defer(supplierPage_, supplierLines_, read(openSupplierLines, supplierLines_));
        // When another record loads while a purchase page is in front, the tab does not change and
        // currentChanged is not emitted, so the current page has to be announced here or it would
        // keep the rows of the record before.
        pageReads_.pageShown(pages_->currentIndex());
    }
    // On the first load this finds the number and customer that loadCustomer() stored during
    // build() and does nothing; on a later record it reloads the customer list and the card.
    headerChanged();
    refreshState();
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmContractEdit::buildToolBar()
{
    using forms::CommandUse;
    QToolBar *bar = addToolBar(QStringLiteral("合同"));
    bar->setMovable(false);
    // The commands that must also work on a read-only contract, such as copying here and printing
    // in the second bar, carry CommandUse::Always with `guarded` false. Approval and its
    // withdrawal have uses of their own and are unguarded as well, since the change guard speaks
    // about edits to the contract's data.
    addCommands(bar, {
        {.id = int(C::Save), .caption = QStringLiteral("保存"), .toolTip = QStringLiteral("保存数据"), .shortcut = QKeySequence::Save,
         .run = [this] { save(); }},
        {.id = int(C::DeleteContract), .caption = QStringLiteral("删除合同"), .toolTip = QStringLiteral("删除当前合同"),
         .run = [this] { deleteContract(); }},
        {.id = int(C::CopyContract), .caption = QStringLiteral("转抄"), .toolTip = QStringLiteral("合同转抄"), .run = [this] {
             // The window goes on with the copy, its state decided again.
             if (const auto copied = lists::runCopyCommand(*this, kind().moduleCode, number()))
                 showRecord(*copied);
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::AddLine), .caption = QStringLiteral("增加一行"), .toolTip = QStringLiteral("增加一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+A")), .run = [this] {
             // On the attachments page the command adds an attachment row.
             if (pages_->currentIndex() == attachmentTab_)
                 attachmentPage()->addNote();
             else
                 addLine();
         }, .separatorBefore = true},
        {.id = int(C::InsertLine), .caption = QStringLiteral("插入一行"), .shortcut = QKeySequence(QStringLiteral("Ctrl+I")),
         .run = [this] { insertLine(); }},
        {.id = int(C::CopyLine), .caption = QStringLiteral("复制一行"), .toolTip = QStringLiteral("复制一行明细"),
         .shortcut = QKeySequence(Qt::Key_F2), .run = [this] { copyLine(); }},
        {.id = int(C::DeleteLine), .caption = QStringLiteral("删除一行"), .toolTip = QStringLiteral("删除一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+L")), .run = [this] {
             // The counterpart of the add command: the same key removes the current attachment on
             // the attachments page and the current contract line everywhere else.
             if (pages_->currentIndex() == attachmentTab_)
                 attachmentPage()->deleteNote(quotations::FollowUpPage::Ask::Yes);
             else
                 deleteLine();
         }},
        {.id = int(C::UndoDelete), .caption = QStringLiteral("撤消删除"), .run = [this] { undoDelete(); }},
        {.id = int(C::ImportFromCatalogue), .caption = QStringLiteral("商品库导入"), .toolTip = QStringLiteral("从商品库中批量导入商品"),
         .run = [this] { importFromCatalogue(); }},
        {.id = int(C::Approve), .caption = QStringLiteral("审批"), .run = [this] { approveContract(); }, .use = CommandUse::Approve,
         .guarded = false, .separatorBefore = true},
        {.id = int(C::Withdraw), .caption = QStringLiteral("撤消审批"), .run = [this] { withdraw(); }, .use = CommandUse::Withdraw,
         .guarded = false},
        {.id = int(C::Close), .caption = QStringLiteral("返回"), .toolTip = QStringLiteral("关闭合同编辑窗口"), .run = [this] { close(); },
         .use = CommandUse::Always, .separatorBefore = true},
    });
    // Starts empty; applyReadOnly() fills it from the `zt` field and shows or hides it by the
    // approval state.
    stateLabel_ = new QLabel(bar);
    stateLabel_->setObjectName(QStringLiteral("DBText1"));
    stateLabel_->setAccessibleName(QStringLiteral("审批状态"));
    bar->addWidget(stateLabel_);
    addToolBarBreak();
    QToolBar *more = addToolBar(QStringLiteral("输出及其他"));
    more->setMovable(false);
    // outputCommand() passes the position chosen here on as the format index, read at the moment
    // an output command runs.
    formatBox_ = makeFormatBox(more);
    more->addWidget(formatBox_);
    addCommands(more, {
        {.id = int(C::Print), .caption = QStringLiteral("打印"), .toolTip = QStringLiteral("打印当前合同"),
         .run = [this] { outputCommand(ContractOutput::Print); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Preview), .caption = QStringLiteral("预览"), .run = [this] { outputCommand(ContractOutput::Preview); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::TemplateDesign), .caption = QStringLiteral("修改模版"), .run = [this] { outputCommand(ContractOutput::TemplateDesign); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Word), .caption = QStringLiteral("Word"), .toolTip = QStringLiteral("将当前资料保存为WORD文档"),
         .run = [this] { outputCommand(ContractOutput::Word); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Pdf), .caption = QStringLiteral("PDF"), .toolTip = QStringLiteral("输出为PDF文件"),
         .run = [this] { outputCommand(ContractOutput::Pdf); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Email), .caption = QStringLiteral("邮件"), .toolTip = QStringLiteral("将当前资料作为附件发送电子邮件给客户"),
         .run = [this] { outputCommand(ContractOutput::Email); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::PriceCalculator), .caption = QStringLiteral("计算出口单价"), .run = [this] { priceCalculator(); },
         .separatorBefore = true},
        {.id = int(C::PriceCheck), .caption = QStringLiteral("调整出口价格"), .run = [this] { priceCheck(); }},
        {.id = int(C::DataChoice), .caption = QStringLiteral("其他资料导入"), .toolTip = QStringLiteral("从其他资料中导入数据。"),
         .run = [this] { openDataChoice(int(C::DataChoice)); }},
        {.id = int(C::RefreshFromCatalogue), .caption = QStringLiteral("从商品资料里取数据"), .run = [this] { refreshFromCatalogue(); }},
        {.id = int(C::UpdateCatalogue), .caption = QStringLiteral("更新商品库"), .toolTip = QStringLiteral("将所显示的商品资料更新到商品库中"),
         .run = [this] { updateCatalogue(); }},
        {.id = int(C::Columns), .caption = QStringLiteral("自定义设置列"), .run = [this] {
             // The dialog can switch on a price column the person has no right to see, so the
             // rights are laid over its result again.
             if (forms::runColumnDialog(this, columns_, *lineGrid()))
                 hidePrices();
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::SortLines), .caption = QStringLiteral("商品排序"), .run = [this] { sortLines(); }, .use = CommandUse::Always},
        {.id = int(C::CostForecast), .caption = QStringLiteral("成本测算"), .run = [this] { openCostForecast(); }},
    });
    addExcelOutput(more);
    // Commands of the grid's own menu only.
    addCommands(nullptr, {
        // The line window opens on a read-only contract too, its fields read-only.
        {.id = int(C::LineEditor), .caption = QStringLiteral("打开编辑窗口"), .run = [this] { showLineWindow(true); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Delivery), .caption = QStringLiteral("输入交货日期"), .run = [this] { showDelivery(); },
         .use = isView() ? CommandUse::Always : CommandUse::Writable, .guarded = !isView()},
        {.id = int(C::Requirements), .caption = QStringLiteral("制作要求"), .run = [this] { showRequirements(); },
         .use = isView() ? CommandUse::Always : CommandUse::Writable, .guarded = !isView()},
        // The description window shows on a read-only contract too, its text read-only.
        {.id = int(C::Description), .caption = QStringLiteral("英文品名描述"), .toolTip = QStringLiteral("在单独的窗口中编辑英文品名描述"),
         .run = [this] { showDescription(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::ViewPictures), .caption = QStringLiteral("查看图片"), .toolTip = QStringLiteral("查看当前报价单图片"),
         .run = [this] { viewQuotationPictures(); }, .use = CommandUse::Always, .guarded = false},
    });
    // A view does not get this command at all. What it deletes belongs to the catalogue and not to
    // the contract, so the right that counts is tested inside runDeleteDuplicatePictures().
    if (!isView())
        addCommands(nullptr, {{.id = int(C::DuplicatePictures), .caption = QStringLiteral("删除打印重复资料"),
                               .run = [this] { runDeleteDuplicatePictures(this, messageTitle(), *lines_); }, .use = CommandUse::Always}});
    // The attachment page is given the refusal of the first of these two commands as its own (see
    // buildAttachments()), so its id matters beyond the menu.
    addCommands(nullptr, {
        {.id = int(C::AddAttachment), .caption = QStringLiteral("增加附加信息"), .run = [this] { attachmentPage()->addNote(); }},
        {.id = int(C::DeleteAttachment), .caption = QStringLiteral("删除附加信息"),
         .run = [this] { attachmentPage()->deleteNote(quotations::FollowUpPage::Ask::Yes); }},
    });
}

void TfrmContractEdit::showDescription()
{
    // Text still standing in a cell editor is not in lines_ yet, and the memo window works from
    // lines_.
    commitLineEdit();
    // The command itself is unguarded so that the text can be read at any time; changes are
    // refused through this callback instead. It is asked when needed, so a contract approved while
    // the window is open is judged by its state at that time.
    quotations::MemoWindow::showFor(this, lines_, quotations::descriptionMemo(),
                                    [this] { return refusalToChange(int(C::Description)); });
}

void TfrmContractEdit::viewQuotationPictures()
{
    // The quotation held by the quotation (or inquiry) editor, which checks its own deletions;
    // without one the list is empty.
    if (auto *quotation = quotations::TfrmPriceEdit::instance(); quotation && !quotation->number().isEmpty()) {
        // An open quotation editor without a number holds no record, so both conditions are needed
        // before its pictures are asked for.
        quotation->viewPictures(this);
        return;
    }
    // The empty number gives the dialog no pictures to find, and its callback returns no refusal
    // because there is nothing to protect.
    quotations::TfrmViewPic dialog(this, contract_->db(), QString(), [] { return std::optional<QString>(); });
    dialog.exec();
}

void TfrmContractEdit::openCostForecast()
{
    // The window gets contract_ itself and not a copy, so what is entered there is in the header
    // when it closes and goes out with the contract's own save. It is modal and local, so the
    // callback holding `this` cannot outlive the editor's call. Whether it is read-only is settled
    // once, on opening.
    TfrmCntrCost dialog(this, contract_, [this] { CalculateCost(); }, isReadOnly());
    dialog.exec();
}

void TfrmContractEdit::priceCheck()
{
    // The sales right is required here before anything opens, while priceCalculator() opens its
    // window regardless and hands over the purchase and sales rights as flags.
    if (!hasRight(Right::xiaoshou)) {
        showMessage(this, messageTitle(), QStringLiteral("你没有计算价格的权限，请与系统管理员联系."));
        return;
    }
    commitLineEdit();
    quotations::CheckPriceRequest r;
    r.heading = QStringLiteral("当前出口合同:");
    r.number = number();
    r.lines = lines_;
    r.quantityField = QStringLiteral("quantity");
    const forms::LineGrid *grid = lineGrid();
    // Volume and weights are taken from the grid's footer, so the check works with the same totals
    // the person sees under the lines and adds nothing up a second time.
    r.volume = grid->footerValue(QStringLiteral("meas"));
    r.gross = grid->footerValue(QStringLiteral("gross"));
    r.net = grid->footerValue(QStringLiteral("net"));
    r.readHeader(*contract_);
    // True means the cost has to follow the new prices; when the window is left without a result
    // the figures stay as they were.
    if (quotations::TfrmCheckPrice::run(this, r))
        CalculateCost();
}

void TfrmContractEdit::priceCalculator()
{
    // A price or quantity still being typed has to reach lines_ first, as the calculator is given
    // that dataset directly.
    commitLineEdit();
    quotations::CalculatorRequest r{.spec = &quotations::contractCalculator(), .header = contract_, .lines = lines_,
                                    .viewScope = rights().viewScope, .purchase = hasRight(Right::caigou),
                                    .sales = hasRight(Right::xiaoshou)};
    if (quotations::TfrmCalculatePrice::run(this, r))
        CalculateCost();
}

// Builds the header page in three blocks, with the customer's card between two blocks of contract
// fields. form_ is built twice on purpose: both blocks belong to one form, so setReadOnly(),
// applySight() and control() reach all the contract fields together.
QWidget *TfrmContractEdit::buildHeader(QWidget *parent)
{
    using forms::Control;
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("TabSheet1"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(4, 4, 4, 4);

    form_ = new forms::Form(contract_, this);
    cardForm_ = new forms::Form(card_, this);
    // Returns the click handler for one category of clauses. It keeps just the pointer to the
    // name, which holds because the callers pass string literals, and those live as long as the
    // program.
    auto clause = [this](const char *category) { return [this, category] { pickClause(QString::fromUtf8(category)); }; };
    const QString portTip = QStringLiteral("%1代码维护");
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("编    号"), .field = QStringLiteral("cntr_id"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("签约时间"), .field = QStringLiteral("sdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh1")},
        {.caption = QStringLiteral("签约地点"), .field = QStringLiteral("splace"), .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("签 约 人"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstPerson,
         .listKey = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox1")},
        {.caption = QStringLiteral("签约公司"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c"), .objectName = QStringLiteral("DBLookupComboBox2")},
        {.caption = QStringLiteral("客户编号"), .field = QStringLiteral("cust_id"), .control = Control::Lookup, .list = customers_,
         .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("customer"), .button = QStringLiteral("..."),
         .onButton = [this] { pickCustomer(); }, .objectName = QStringLiteral("DBLookupComboBox3"), .buttonObjectName = QStringLiteral("SpeedButton1")},
    }, 3, host));
    // These fields show the customer's row and not the contract's, so they are read-only in every
    // state. The mail button is released from that with buttonFollowsReadOnly, or it could never
    // be pressed.
    layout->addWidget(cardForm_->build({
        {.caption = QStringLiteral("客户名称"), .field = QStringLiteral("customer"), .onDoubleClick = [this] { showCustomer(); },
         .readOnly = forms::Always, .span = 3, .objectName = QStringLiteral("DBEdit3"), .toolTip = QStringLiteral("双击显示详细资料")},
        {.caption = QStringLiteral("电    话"), .field = QStringLiteral("tel"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("传    真"), .field = QStringLiteral("fax"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("E-mail"), .field = QStringLiteral("email"), .button = QStringLiteral("发邮件"), .onButton = [this] { mailCustomer(); },
         .readOnly = forms::Always, .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBEdit6"),
         .toolTip = QStringLiteral("单击发电子邮件"), .buttonObjectName = QStringLiteral("btnMail")},
        {.caption = QStringLiteral("国家地区"), .field = QStringLiteral("state"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit7")},
        {.caption = QStringLiteral("地    址"), .field = QStringLiteral("address"), .readOnly = forms::Always, .span = 3, .objectName = QStringLiteral("DBEdit8")},
    }, 3, host));
    // The text given to clause() is a category in the data and not a caption: the field 付款方法 asks
    // for 付款方式. The cost buttons go through runCommand(), so they meet the same checks as the
    // toolbar command, and they too are kept usable beside read-only fields. The fields marked
    // Sees::Profit disappear through hidePrices() for a person without that sight.
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("币    种"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCurency,
         .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox4")},
        {.caption = QStringLiteral("部    门"), .field = QStringLiteral("depart"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit9")},
        {.caption = QStringLiteral("客户订单"), .field = QStringLiteral("order_id"), .objectName = QStringLiteral("DBEdit10")},
        {.caption = QStringLiteral("价格条款"), .field = QStringLiteral("terms"), .button = QStringLiteral("..."), .onButton = clause("价格条款"),
         .objectName = QStringLiteral("DBEdit11"), .toolTip = QStringLiteral("价格条款代码维护"), .buttonObjectName = QStringLiteral("SpeedButton6")},
        {.caption = QStringLiteral("装运港口"), .field = QStringLiteral("loadport"), .button = QStringLiteral("..."), .onButton = [this] { pickPort(true); },
         .objectName = QStringLiteral("DBEdit12"), .toolTip = portTip.arg(QStringLiteral("装运港口")), .buttonObjectName = QStringLiteral("SpeedButton3")},
        {.caption = QStringLiteral("目的港口"), .field = QStringLiteral("destport"), .button = QStringLiteral("..."), .onButton = [this] { pickPort(false); },
         .objectName = QStringLiteral("DBEdit13"), .toolTip = portTip.arg(QStringLiteral("目的港口")), .buttonObjectName = QStringLiteral("SpeedButton4")},
        {.caption = QStringLiteral("付款方法"), .field = QStringLiteral("payment"), .control = Control::Memo, .button = QStringLiteral("..."),
         .onButton = clause("付款方式"), .span = 3, .objectName = QStringLiteral("DBEdit14"), .toolTip = QStringLiteral("付款方法代码维护"),
         .buttonObjectName = QStringLiteral("SpeedButton5")},
        {.caption = QStringLiteral("装运期限"), .field = QStringLiteral("shipment"), .button = QStringLiteral("..."), .onButton = clause("装运期限"),
         .objectName = QStringLiteral("DBEdit15"), .buttonObjectName = QStringLiteral("SpeedButton7")},
        {.caption = QStringLiteral("佣金率(%)"), .field = QStringLiteral("commission"), .control = Control::Number, .objectName = QStringLiteral("DBEdit16")},
        {.caption = QStringLiteral("溢短装%"), .field = QStringLiteral("moreless"), .objectName = QStringLiteral("DBEdit17")},
        {.caption = QStringLiteral("执行"), .field = QStringLiteral("zx"), .control = Control::Check, .objectName = QStringLiteral("DBCheckBox1"),
         .toolTip = QStringLiteral("落实付款方式后，将执行打钩")},
        {.caption = QStringLiteral("执行说明"), .field = QStringLiteral("zxsm"), .button = QStringLiteral("..."), .onButton = [this] { pickExecution(); },
         .span = 3, .objectName = QStringLiteral("DBEdit18"), .buttonObjectName = QStringLiteral("SpeedButton2")},
        {.caption = QStringLiteral("默认交货日期"), .field = QStringLiteral("delivery"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh2")},
        {.caption = QStringLiteral("度量制度"), .field = QStringLiteral("metric"), .control = Control::Combo, .items = {QStringLiteral("公制"), QStringLiteral("英制")},
         .objectName = QStringLiteral("DBComboBox1")},
        {.caption = QStringLiteral("商品总称"), .field = QStringLiteral("commodity"), .objectName = QStringLiteral("DBEdit19")},
        {.caption = QStringLiteral("包    装"), .field = QStringLiteral("packing"), .control = Control::Memo, .span = 3, .objectName = QStringLiteral("DBMemo1")},
        {.caption = QStringLiteral("外箱正唛"), .field = QStringLiteral("mark"), .control = Control::Memo, .objectName = QStringLiteral("DBMemo2")},
        {.caption = QStringLiteral("外箱侧唛"), .field = QStringLiteral("shipmark"), .control = Control::Memo, .objectName = QStringLiteral("DBMemo3")},
        {.caption = QStringLiteral("保险条款"), .field = QStringLiteral("insurance"), .control = Control::Memo, .button = QStringLiteral("..."),
         .onButton = clause("保险条款"), .objectName = QStringLiteral("DBMemo4"), .toolTip = QStringLiteral("保险条款维护"),
         .buttonObjectName = QStringLiteral("SpeedButton8")},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark"), .control = Control::Memo, .span = 3, .objectName = QStringLiteral("DBMemo5")},
        {.caption = QStringLiteral("实际购货每美元成本"), .field = QStringLiteral("cost"), .button = QStringLiteral("..."),
         .onButton = [this] { runCommand(int(C::CostForecast)); }, .readOnly = forms::Always, .buttonFollowsReadOnly = false,
         .objectName = QStringLiteral("dxDBButtonEdit1"), .buttonObjectName = QStringLiteral("btnCost"), .seenWith = forms::Sees::Profit},
        {.caption = QStringLiteral("实际购货每美元盈亏"), .field = QStringLiteral("实际盈亏"), .button = QStringLiteral("..."),
         .onButton = [this] { runCommand(int(C::CostForecast)); }, .readOnly = forms::Always, .buttonFollowsReadOnly = false,
         .objectName = QStringLiteral("DBEdit20"), .seenWith = forms::Sees::Profit},
        {.caption = QStringLiteral("预测购货每美元成本"), .field = QStringLiteral("yccost"), .button = QStringLiteral("..."),
         .onButton = [this] { runCommand(int(C::CostForecast)); }, .readOnly = forms::Always, .buttonFollowsReadOnly = false,
         .objectName = QStringLiteral("DBEdit21"), .seenWith = forms::Sees::Profit},
        {.caption = QStringLiteral("预测购货每美元盈亏"), .field = QStringLiteral("预计盈亏"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit22"),
         .seenWith = forms::Sees::Profit},
        {.caption = QStringLiteral("审 批 人"), .field = QStringLiteral("spr"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit23")},
        {.caption = QStringLiteral("审批日期"), .field = QStringLiteral("sprq"), .control = Control::Date, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBDateTimeEditEh3")},
        {.caption = QStringLiteral("审 核 人"), .field = QStringLiteral("shr"), .readOnly = forms::Always, .objectName = QStringLiteral("dxDBButtonEdit3")},
        {.caption = QStringLiteral("审核意见"), .field = QStringLiteral("shyj"), .span = 3, .objectName = QStringLiteral("DBEdit5")},
    }, 3, host));
    // Limits the height in pixels so that the multi-line fields do not take the space of the rows
    // below; the memos that follow get 64. A field name the form does not have is passed over.
    if (auto *payment = form_->control(QStringLiteral("payment")))
        payment->setMaximumHeight(56);
    for (const char *f : {"packing", "mark", "shipmark", "insurance", "remark"})
        if (auto *w = form_->control(QString::fromLatin1(f)))
            w->setMaximumHeight(64);
    if (auto *mail = cardForm_->control(QStringLiteral("email")))
        mail->setCursor(Qt::PointingHandCursor);

    // Review and its withdrawal beside the reviewer.
    auto *reviewRow = new QHBoxLayout;
    reviewRow->addStretch(1);
    addReviewButtons(reviewRow, host);
    layout->addLayout(reviewRow);
    layout->addStretch(1);
    DosMove::install(host);
    // The scroll area takes ownership of the host here. Qt wants the layout to be in place before
    // this call, so it stays at the end of the method.
    scroll->setWidget(host);
    return scroll;
}

// The attached files: the same page as the other editors' attachments, the file only through
// its picker and opener, never as text.
QWidget *TfrmContractEdit::buildAttachments(QWidget *parent)
{
    // Asked for each time, so attachments go to the contract now shown. Without a number there is
    // nothing to tie an attachment to, and the page is told so with an empty result.
    const auto owner = [this]() -> std::optional<rules::AttachmentOwner> {
        if (number().isEmpty())
            return std::nullopt;
        return rules::AttachmentOwner{kind().moduleCode, number(), {}};
    };
    quotations::AttachmentColumns columns{
        .title = QStringLiteral("附加信息"),
        .columns = {{.field = QStringLiteral("wdate"), .caption = QStringLiteral("日期"), .width = 96},
                    {.field = QStringLiteral("subject"), .caption = QStringLiteral("主题"), .width = 240},
                    {.field = QStringLiteral("filename"), .caption = QStringLiteral("文件名"), .width = 300, .readOnly = true},
                    {.field = QStringLiteral("filetype"), .caption = QStringLiteral("文件类型"), .width = 70, .readOnly = true}},
    };
    // The page receives callbacks in place of the window's rules: whose attachments these are,
    // whether a change is refused, and where status text goes. The refusal is that of the add
    // command, whatever change the page is asking about.
    attachmentPage_ = new quotations::FollowUpPage(
        attachments_, owner,
        {.parent = this,
         .refusal = [this]() -> std::optional<QString> { return commandRefusal(int(C::AddAttachment)); },
         .status = [this](const QString &text) { statusBar()->showMessage(text); }},
        std::move(columns), parent);
    attachmentPage_->setObjectName(QStringLiteral("TabSheet3"));
    attachmentPage_->grid()->setObjectName(QStringLiteral("DBGridEh1"));
    // applyReadOnly() passes over a page that is not built yet, so the page takes the present
    // state itself when it comes into being.
    attachmentPage_->setReadOnly(isReadOnly());
    return attachmentPage_;
}

quotations::FollowUpPage *TfrmContractEdit::attachmentPage()
{
    // A menu command can reach the attachments before their tab was ever shown. Building the page
    // here means the commands get a real page to call; code that must not cause it to be built,
    // such as applyReadOnly(), tests attachmentPage_ directly.
    pageBuilds_.need(attachmentTab_);
    return attachmentPage_;
}

// ---- state ------------------------------------------------------------------------------------------

QString TfrmContractEdit::readOnlyText() const { return QStringLiteral("当前合同是只读的，不能修改。"); }

// Carries the decided state into the window. The card form is left out because all its fields are
// read-only by declaration. The line grid and the attachment page may not exist yet; each takes
// the state when it is built.
void TfrmContractEdit::applyReadOnly(bool readOnly)
{
    const forms::ApprovalState s = approvalStateNow();
    // The caption comes from the kind, with the number and the read-only state worked in, so it is
    // set again whenever either may have changed.
    setWindowTitle(kind().windowCaption(readOnly, number()));
    form_->setReadOnly(readOnly);
    if (grid_)
        grid_->setReadOnly(readOnly);
    if (attachmentPage_)
        attachmentPage_->setReadOnly(readOnly);
    stateLabel_->setText(contract_->str(QStringLiteral("zt")));
    stateLabel_->setVisible(s.visible);
    applyReview();
}

// Fits the window to the contract now held. It sets the format of the unit price before the
// columns, then the cost, and repaints last so that cells already on screen show the new format.
void TfrmContractEdit::onActivate()
{
    const lists::DocumentKind &k = kind();
    // The module code lives in the session and is shared with other windows, so it is put back to
    // this contract's kind on every activation.
    session().ModuleCode = k.moduleCode;
    form_->applyCaptions(k.headerCaptions);
    cardForm_->applyCaptions(k.headerCaptions);
    const int decimals = int(contract_->num(QStringLiteral("prcsize")));
    // A null `prcsize`, or one outside 0 to 6, leaves the unit price's format as it is. The value
    // is cut to a whole number first: 4 passes and leads to unitPriceFormat(4), while 7 and -1 are
    // ignored.
    if (!contract_->isNull(QStringLiteral("prcsize")) && decimals >= 0 && decimals <= 6)
        lines_->setFieldFormat(QStringLiteral("unitprice"), rules::unitPriceFormat(decimals));
    applyColumns();
    CalculateCost();
    if (grid_)
        grid_->view()->viewport()->update();
}

void TfrmContractEdit::linesPageBuilt()
{
    // The grid takes the window's state of now: read-only, the kind's columns, the rights.
    grid_->setReadOnly(isReadOnly());
    // Needed here because an earlier applyColumns() found no grid and could set nothing but the
    // header's sight.
    applyColumns();
}

void TfrmContractEdit::applyColumns()
{
    // The columns after the listed ones keep what they were declared with; the listed ones
    // show as the section of the contract's own kind says; then the rights. A grid not built
    // yet takes them when it is.
    if (grid_) {
        // Back to the declared visibility first. Otherwise a column hidden by the section of one
        // kind would stay hidden after a record of another kind whose section does not list it.
        for (const forms::LineColumn &c : grid_->columns())
            grid_->setColumnVisible(c.field, !c.hidden);
        columns_.read(kind().columnSection);
        columns_.apply(*grid_);
    }
    // Last, so that a stored column setting cannot bring back a price column against the person's
    // rights. It stands outside the test because the header's profit fields need it even without a
    // grid.
    hidePrices();
}

void TfrmContractEdit::hidePrices()
{
    // The price columns and profit figures by their declarations; the supplier page's
    // supplier as the lines' 供货厂商.
    if (grid_)
        grid_->applySight(sight());
    // The header's cost and profit fields go by the same sight as the grid, so a figure hidden in
    // the one place does not show in the other.
    form_->applySight(sight());
    if (supplierGrid_)
        supplierGrid_->setColumnVisible(QStringLiteral("supplier"), forms::sees(sight(), priceColumnSights().value(QStringLiteral("供货厂商"))));
}

// Keeps the customer list and the card in step with the header. It is called for any change to the
// contract row, so it has to be cheap when neither number nor customer changed.
void TfrmContractEdit::headerChanged()
{
    if (!contract_->isOpen() || contract_->isEmpty() || !form_)
        return;
    const QString key = number();
    const QString customer = contract_->str(QStringLiteral("cust_id"));
    // Letter case does not count as a change. Editing the payment terms leaves both values equal
    // and reads nothing; another customer, or another contract with the same customer, leads to a
    // reload.
    if (key.compare(shownKey_, Qt::CaseInsensitive) != 0 || customer.compare(shownCustomer_, Qt::CaseInsensitive) != 0)
        loadCustomer();
    shownKey_ = key;
    shownCustomer_ = customer;
}

// Reads the partner list and then the one customer's card, refreshing each form after its dataset
// is open. Without an open contract the key is empty.
void TfrmContractEdit::loadCustomer()
{
    const QString customer = contract_->isOpen() ? contract_->str(QStringLiteral("cust_id")) : QString();
    // The partners the header offers: foreign customers in the person's reference scope for
    // the kind, and the contract's own partner whatever its scope.
    quotations::openCustomerList(*customers_, CheckRefrence(contract_->db(), QStringLiteral("客户"), rights().item), customer);
    // The lookup was filled from the list before, so it has to take the new rows, or the
    // contract's own partner could be missing from its choices.
    if (form_)
        form_->reloadLookup(QStringLiteral("cust_id"));
    card_->setParam(QStringLiteral("cust_id"), customer);
    card_->open();
    if (cardForm_)
        cardForm_->refresh();
    // Remembering what was loaded is what keeps headerChanged() from loading the same customer
    // again.
    shownKey_ = number();
    shownCustomer_ = customer;
}

// ---- header commands -------------------------------------------------------------------------------

void TfrmContractEdit::deleteContract()
{
    const QString key = number();
    if (key.isEmpty())
        return;
    DbError err;
    // The refusal and the error are separate answers. A check that failed gives no refusal, so
    // `err` is looked at next; without that, a failed query would pass for permission to delete.
    if (const auto refusal = deleteRefusal(contract_->db(), key, &err)) {
        showMessage(this, messageTitle(), *refusal);
        return;
    }
    if (err.isSet()) {
        showMessage(this, messageTitle(), err.message);
        return;
    }
    // The number is captured by value, so the deletion goes to the contract that was checked even
    // if the window's current row changes in between.
    deleteContractWith(QStringLiteral("删除当前资料？"), [key](const Db &db, DbError *e) { return deleteContractRows(db, key, e); });
}

void TfrmContractEdit::pickCustomer()
{
    // Nothing is reloaded here: once `cust_id` changes, the dataset's signals bring
    // headerChanged(), which reads the new customer's card.
    pickThrough(int(C::PickCustomer), QStringLiteral("TfrmCustlist"), dict::partnerTarget(kind().moduleCode));
}

// The category follows from comparing the two flags. With loadsAtHome true, the loading port is
// picked from 装运港 and the destination from 目的港. With it false the two change places: `loading`
// true gives 目的港, and false equals false, which gives 装运港.
void TfrmContractEdit::pickPort(bool loading)
{
    // An export contract loads at home; an import contract's loading port is abroad.
    const QString category = loading == kind().loadsAtHome ? QStringLiteral("装运港") : QStringLiteral("目的港");
    pickThrough(int(C::PickPort), QStringLiteral("TfrmPort"), dict::portTarget(kind().moduleCode, category));
}

void TfrmContractEdit::pickClause(const QString &category)
{
    pickThrough(int(C::PickClause), QStringLiteral("TfrmTerms"), dict::clauseTarget(kind().moduleCode, category));
}

// Unlike the port and clause picks, the target is made directly from the contract's `zxsm` field,
// and the phrase window is narrowed to the category 执行.
void TfrmContractEdit::pickExecution()
{
    pickThrough(int(C::ExecutionPhrase), QStringLiteral("TfrmScope"), phrases::joinedFieldTarget(contract_, QStringLiteral("zxsm")),
                {{QStringLiteral("category"), QStringLiteral("执行")}});
}

void TfrmContractEdit::showCustomer()
{
    const QString customer = contract_->str(QStringLiteral("cust_id"));
    // A contract without a customer has nothing to show, so a double click then does nothing.
    // Otherwise the customer opens for viewing, not for editing.
    if (!customer.isEmpty())
        partners::TfrmCustomerEdit::open(this, customer, partners::TfrmCustomerEdit::Mode::View);
}

void TfrmContractEdit::mailCustomer()
{
    // The address is that of the card, which loadCustomer() keeps in step with the contract's
    // customer; the subject is made from the contract number.
    mailRecordAddress(this, messageTitle(), card_->str(QStringLiteral("email")), QStringLiteral("该客户没有电子邮件地址。"), mailSubject(number()));
}

// Works out the contract's cost figures from the sums over its lines and hands them to the header
// row. Activation, saving, and the price and cost windows all come through here, so the header
// follows the lines by one rule. While no line sums exist it changes nothing.
void TfrmContractEdit::CalculateCost()
{
    if (lineSums_)
        rules::calculateContractCost(*contract_, lineSums_->lineSums());
}

// ---- output through the print hub -------------------------------------------------------------------

bool TfrmContractEdit::outputCommand(ContractOutput command)
{
    // Both the cell being edited and the header control with the focus are written to their
    // datasets first, or the output would miss the last thing typed.
    commitLineEdit();
    commitControls();
    ContractOutputContext c;
    c.kind = &kind();
    c.header = contract_;
    c.formatIndex = formatBox_->currentIndex();
    c.guard = guardContext();
    c.facts = recordFacts();
    c.editor.parent = this;
    // Printing can close this window and open it again while the output is still running. The
    // callbacks therefore hold a guarded pointer and test it before use, and not a bare `this`.
    const QPointer<TfrmContractEdit> self(this);
    // A read-only contract counts as saved, as it has nothing to write. An editable one must
    // really save, and a window that is gone answers false.
    c.editor.save = [self] { return self && (self->isReadOnly() || self->save()); };
    c.editor.closeForPrint = [self] { if (self) self->closeWithoutSaving(); };
    // Put together now, while the window exists: the number, parent and list are copied into the
    // request, so the reopening callback needs nothing from the editor that was closed.
    const lists::RecordRequest again{.moduleCode = kind().moduleCode, .key = number(), .parent = parentWidget(), .list = list()};
    c.editor.reopen = [again] { TfrmContractEdit::open(again); };
    c.editor.hide = [self] { if (self) self->hide(); };
    c.editor.show = [self] { if (self) self->show(); };
    return runContractOutput(command, c);
}

// ---- save and close ---------------------------------------------------------------------------------

void TfrmContractEdit::prepareSave()
{
    // Goes before the cost, so that the figures are taken once the deleted lines are out of the
    // dataset.
    removeDeletedLines();
    CalculateCost();
}

// Lists what a save writes, in the order it is to happen: first the contract with its lines,
// attachments and side sets, then the statements that depend on those rows being stored.
QList<GroupWrite> TfrmContractEdit::recordWrites()
{
    QList<GroupWrite> writes = dtmdlBusiness->recordWrites(TdtmdlBusiness::Record::Contract,
                                                           QList<Dataset *>{contract_, lines_, attachments_} + lineSideSets());
    nameSideWrites(writes);
    addRequirementWrites(writes);
    // Puts readable captions in place of dataset names. A write without any name is counted as the
    // contract's own, and names that match none of the three stay as they are, including those
    // given just above.
    for (GroupWrite &w : writes)
        if (w.name == lines_->name())
            w.name = QStringLiteral("商品明细");
        else if (w.name == attachments_->name())
            w.name = QStringLiteral("附加信息");
        else if (w.name == contract_->name() || w.name.isEmpty())
            w.name = QStringLiteral("合同");
    const Db db = contract_->db();
    writes.append(deletedLineSideRows());
    const QString key = number();
    // The deleted lines are no longer in lines_, so the list is copied for the step that unlinks
    // their purchases. The closures run after this method has returned, so they hold the
    // connection, number and list by value.
    const QList<DeletedLine> deleted = removedLines_;
    writes.append({QStringLiteral("购货合同关联"), [db, key, deleted](DbError *e) { return unlinkPurchasesOfDeletedLines(db, key, deleted, e); }});
    // Renumbering is listed after the line writes and deletions, so that it counts the rows as the
    // save leaves them and no gap remains where a line was removed.
    writes.append({QStringLiteral("调整序号"), [db, key](DbError *e) { return numberOwnLines(db, key, e); }});
    writes.append(lineDeliveryWrite());
    return writes;
}

} // namespace kv::contracts

#include "moc_contractedit.cpp"
