/*
 * Edits one purchase-side contract in a tabbed window: header, lines, materials and follow-ups,
 * with the contract's type deciding captions, columns and which partners are offered. The
 * constructor gathers the datasets and registers the parts to be saved, build() makes the toolbars
 * and pages, and loaded() brings the datasets in step with the contract shown. From then on
 * headerChanged() reacts to edits, onActivate() applies the kind again and recalculates the cost,
 * and applyReadOnly() spreads the approval state. Widgets of the later tabs do not exist until
 * their page first shows, so shared routines test for them. A save goes through prepareSave(),
 * validate() and recordWrites().
 */
#include "contracts/purchase/purchaseedit.h"

#include "contracts/contracteditors.h"
#include "contracts/purchase/purchasecost.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rights.h"
#include "data/rules/contractrules.h"
#include "data/rules/shippingline.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "contracts/exportlinks.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "forms/picktarget.h"
#include "lists/doccopy.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/phrases/phrases.h"
#include "quotations/followup/followuppage.h"
#include "quotations/followup/gendan.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// A QPointer, so it turns null by itself when the window is destroyed and instance() cannot return
// a dangling pointer.
QPointer<TfrmPurchaseEdit> theEditor;
using P = PurchaseCommand;

// Called while the constructor's base arguments are evaluated, when contract_ and kind() cannot be
// used yet; the rights item therefore comes from the type of the contract already loaded.
QString rightsItemOfLoaded() { return purchaseSpecFor(loadedContractType()).rightsItem; }

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmPurchaseEdit *TfrmPurchaseEdit::instance() { return theEditor; }

// Passes theEditor to openContract, the same pointer that instance() hands out. The loads are
// those of the purchase contract spec for every kind, and the constructor must name the same ones.
TfrmPurchaseEdit *TfrmPurchaseEdit::open(const lists::RecordRequest &r)
{
    return openContract(theEditor, r, QStringLiteral("合同编辑"), purchaseContractSpec().loads);
}

// Prepares data and rights but no widgets; form_, grid_ and the pages come in build(). The order
// matters in one respect: the follow-up rows need contract_'s database, so the base class must
// have set contract_ before the body runs.
TfrmPurchaseEdit::TfrmPurchaseEdit(QWidget *parent, Dataset *list)
    : ContractEditor(rightsItemOfLoaded(), parent, list, purchaseContractSpec().loads, QStringLiteral("合同编辑"))
{
    setObjectName(QStringLiteral("frmPurchaseEdit"));
    setWindowTitle(QStringLiteral("合同编辑"));
    // The materials become a part of the record below and are listed again in recordWrites(). The
    // export lines are in neither place: they are held beside the contract and are not among its
    // own datasets to save.
    materials_ = moduleDataset("adodtstJiagong");
    exportLines_ = moduleDataset("adoCkPrice");
    // The owner is worked out whenever it is asked for, not fixed here. Until loaded() sets
    // shownKey_ there is no contract to attach to, and the answer is nullopt instead of an owner
    // with an empty number.
    followUps_ = quotations::makeFollowUpRows(contract_->db(), this, [this]() -> std::optional<rules::AttachmentOwner> {
        if (shownKey_.isEmpty())
            return std::nullopt;
        return rules::AttachmentOwner{kind().moduleCode, shownKey_, {}};
    });
    // These titles are repeated by recordWrites() as the names of the writes; a part renamed here
    // should be renamed there as well.
    setMaster(contract_, QStringLiteral("合同"));
    addPart(lines_, QStringLiteral("商品明细"));
    addPart(materials_, QStringLiteral("进口料件"));
    addPart(followUps_, QStringLiteral("跟单及附加信息"));
    setCloseMode(CloseMode::Save);
    takeRights();
}

// Decided afresh on each call from cntr_type, because the window can go on to another contract,
// for instance after a copy. With no contract open it asks for the spec of an empty type, so
// callers get a kind even before loading.
const lists::DocumentKind &TfrmPurchaseEdit::kind() const
{
    return purchaseSpecFor(contract_ && contract_->isOpen() ? contract_->str(QStringLiteral("cntr_type")) : QString());
}

// Builds in a fixed order: the partner datasets first, since the header's lookup lists them; then
// the toolbars, since the header's mark settings button borrows a command's action; then the
// pages; and loaded() last, when the form and the connections it relies on exist.
void TfrmPurchaseEdit::build()
{
    const Db db = contract_->db();
    partners_ = new Dataset(db, QStringLiteral("purchasePartners"), this);
    partners_->setReadOnly(true);
    card_ = new Dataset(db, QStringLiteral("purchasePartnerCard"), this);
    card_->setReadOnly(true);
    // The statement is set once here; loadPartner() changes just the cust_id parameter and opens
    // the card again.
    card_->setSql(QStringLiteral("select cust_id, customer, tel, fax, email, state, address from customer where cust_id=:cust_id"));
    // At this point form_ and cardForm_ are still null, so this call fills the datasets and skips
    // the refresh of the controls, which are then built on loaded data.
    loadPartner();

    buildToolBar();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildHeader(pages_), QStringLiteral("合同概况"));
    // The lines, the materials and the follow-ups are built when their page first shows; they
    // take the window's read-only state then.
    addLinesPage(QStringLiteral("商品名细"), [this](QWidget *page) { return buildLines(page); });
    // The page index is kept because the page can be named before its content exists.
    // applyReadOnly() passes over a grid not built yet, which is why the builder has to set the
    // state itself.
    materialsPage_ = pageBuilds_.add(pages_, QStringLiteral("进口料件"), [this](QWidget *page) {
        QWidget *grid = buildMaterials(page);
        materialGrid_->setReadOnly(isReadOnly());
        return grid;
    });
    pages_->setTabToolTip(materialsPage_, QStringLiteral("委托加工合同专用"));
    // Read-only here means that adding a follow-up is refused, not that the contract is read-only:
    // an approved contract can still take notes. applyReadOnly() uses the same test, and the two
    // must stay alike.
    followUpsPage_ = pageBuilds_.add(pages_, QStringLiteral("跟单及附加信息"), [this](QWidget *page) {
        followUpPage_ = new quotations::FollowUpPage(followUps_, followUpOwner(), followUpOpener(), page);
        followUpPage_->setObjectName(QStringLiteral("TabSheet4"));
        followUpPage_->setNoteWindow([this](bool append) { openFollowUpNotes(append); });
        followUpPage_->setReadOnly(commandRefusal(int(P::AddFollowUp)).has_value());
        return followUpPage_;
    });
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Connected after the tabs are added, because QTabWidget emits currentChanged for the first
    // tab it receives and pageChanged() would then run on a half-built window.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });
    // The header's figures follow the lines held.
    connect(lines_, &Dataset::rowRemoved, this, [this](int) { linesShownChanged(); });

    // Edits, moves to another row and reloads all end in headerChanged(). It can run very often,
    // so it compares with the values last shown before it queries or repaints anything.
    connect(contract_, &Dataset::rowChanged, this, [this](int) { headerChanged(); });
    connect(contract_, &Dataset::currentChanged, this, [this](int) { headerChanged(); });
    connect(contract_, &Dataset::rowsReset, this, [this] { headerChanged(); });
    loaded();
    resize(1180, 780);
}

quotations::OwnerFn TfrmPurchaseEdit::followUpOwner()
{
    // Reads the number at the time of the call, so a page built for one contract gives the right
    // owner after the window has gone on to another.
    return [this]() -> std::optional<rules::AttachmentOwner> { return rules::AttachmentOwner{kind().moduleCode, number(), {}}; };
}

quotations::AttachmentOpener TfrmPurchaseEdit::followUpOpener()
{
    // Shared by the follow-up page and the notes window, so that both ask the same refusal and
    // report to the same status bar. The functions hold this window's pointer and must not outlive
    // it.
    return {.parent = this,
            .refusal = [this]() -> std::optional<QString> { return commandRefusal(int(P::AddFollowUp)); },
            .status = [this](const QString &text) { statusBar()->showMessage(text); }};
}

// Shows the notes window over the same follow-up rows as the page. With append, or when there are
// no rows yet, a note is added first, and if that does not succeed the window is not shown. With
// rows present and append false it opens directly on them.
void TfrmPurchaseEdit::openFollowUpNotes(bool append)
{
    if (!followUpPage())
        return;
    // A value still being typed in the grid has to reach the dataset first, since the notes window
    // works on the dataset and not on the grid.
    followUpPage_->grid()->commitEdit();
    quotations::TfrmGendan notes(followUps_, followUpOwner(), followUpOpener());
    if ((append || followUps_->isEmpty()) && !notes.addNote())
        return;
    notes.exec();
    activate();
}

// Reads the follow-ups of the contract now shown. A failure is reported here and returned as
// false; loaded() does not stop on it, so the header and the lines stay usable.
bool TfrmPurchaseEdit::loadFollowUps()
{
    DbError err;
    if (!quotations::loadFollowUpRows(*followUps_, number(), QStringLiteral("合同"), &err)) {
        showMessage(this, messageTitle(), err.message);
        return false;
    }
    return true;
}

// Brings the window in step with a contract whose rows have arrived. Deletions remembered from the
// contract before are dropped first, so that they cannot be written against this one.
void TfrmPurchaseEdit::loaded()
{
    forgetDeletions();
    DbError err;
    // The lines are put in the order named by the contract's own paixv field, before the grid is
    // refreshed.
    orderLoadedLines(*lines_, contract_->str(QStringLiteral("paixv")), &err);
    for (Dataset *m : marks_)
        if (m && !m->isOpen())
            m->open();
    if (materials_ && !materials_->isOpen())
        materials_->open();
    if (exportLines_ && !exportLines_->isOpen())
        exportLines_->open();
    // Has to come before the follow-ups are used, whose owner is built from shownKey_. It also
    // makes the key compare equal in headerChanged() below, so the partner is queried again there
    // only if it differs from the one last shown.
    shownKey_ = number();
    loadFollowUps();
    headerChanged();
    refreshState();
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmPurchaseEdit::buildToolBar()
{
    using forms::CommandUse;
    QToolBar *bar = addToolBar(QStringLiteral("合同"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    // The id ties each entry to its rule: commandRefusal() and commandAction() are asked with the
    // same number elsewhere. Copying replaces the contract in this window by passing the copy to
    // showRecord(), and nothing happens when no copy comes back.
    addCommands(bar, {
        {.id = int(P::Save), .caption = QStringLiteral("保存"), .toolTip = QStringLiteral("保存数据"), .shortcut = QKeySequence::Save,
         .run = [this] { save(); }},
        {.id = int(P::DeleteContract), .caption = QStringLiteral("删除合同"), .toolTip = QStringLiteral("删除当前合同"),
         .run = [this] { deleteContract(); }},
        {.id = int(P::CopyContract), .caption = QStringLiteral("转抄"), .toolTip = QStringLiteral("合同转抄"), .run = [this] {
             // The window goes on with the copy, its state decided again.
             if (const auto copied = lists::runCopyCommand(*this, kind().moduleCode, number()))
                 showRecord(*copied);
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(P::AddLine), .caption = QStringLiteral("增加一行"), .toolTip = QStringLiteral("增加一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+A")), .run = [this] { addRow(); }, .separatorBefore = true},
        {.id = int(P::InsertLine), .caption = QStringLiteral("插入一行"), .shortcut = QKeySequence(QStringLiteral("Ctrl+I")),
         .run = [this] { insertLine(); }},
        {.id = int(P::CopyLine), .caption = QStringLiteral("复制一行"), .toolTip = QStringLiteral("复制一行明细"),
         .shortcut = QKeySequence(Qt::Key_F2), .run = [this] { copyLine(); }},
        {.id = int(P::DeleteLine), .caption = QStringLiteral("删除一行"), .toolTip = QStringLiteral("删除一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+L")), .run = [this] { deleteRow(); }},
        {.id = int(P::ImportFromCatalogue), .caption = QStringLiteral("商品库导入"), .toolTip = QStringLiteral("从商品库中批量导入商品"),
         .run = [this] { importFromCatalogue(); }},
        {.id = int(P::DataChoice), .caption = QStringLiteral("其他资料导入"), .toolTip = QStringLiteral("从其他资料中导入数据"),
         .run = [this] { openDataChoice(int(P::DataChoice)); }},
        {.id = int(P::Approve), .caption = QStringLiteral("审批"), .run = [this] { approveContract(); }, .use = CommandUse::Approve,
         .guarded = false, .separatorBefore = true},
        {.id = int(P::Withdraw), .caption = QStringLiteral("撤消审批"), .run = [this] { withdraw(); }, .use = CommandUse::Withdraw,
         .guarded = false},
        {.id = int(P::Close), .caption = QStringLiteral("返回"), .toolTip = QStringLiteral("关闭合同编辑窗口"), .run = [this] { close(); },
         .use = CommandUse::Always, .separatorBefore = true},
    });
    // The text and the visibility of this label are set in applyReadOnly(), so it stays empty
    // until the state has been decided once.
    stateLabel_ = new QLabel(bar);
    stateLabel_->setObjectName(QStringLiteral("DBText1"));
    stateLabel_->setAccessibleName(QStringLiteral("审批状态"));
    bar->addWidget(stateLabel_);
    addToolBarBreak();
    QToolBar *more = addToolBar(QStringLiteral("输出及其他"));
    more->setObjectName(QStringLiteral("ToolBar2"));
    more->setMovable(false);
    addOutputCommands(more);
    // The cost forecast is left unguarded because openCostForecast() asks the refusal itself and
    // turns it into a read-only window instead of blocking the command.
    addCommands(more, {
        {.id = int(P::RefreshFromCatalogue), .caption = QStringLiteral("刷新商品信息"), .run = [this] { refreshFromCatalogue(); },
         .separatorBefore = true},
        {.id = int(P::UpdateCatalogue), .caption = QStringLiteral("更新商品库"), .toolTip = QStringLiteral("将所显示的商品资料更新到商品库中"),
         .run = [this] { updateCatalogue(); }},
        {.id = int(P::Columns), .caption = QStringLiteral("自定义设置列"), .run = [this] {
             // A column choice can bring a price column into view, so the rights are applied again
             // after a confirmed dialog. Without this the dialog would be a way round the sights.
             if (forms::runColumnDialog(this, columns_, *lineGrid()))
                 hidePrices();
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(P::ShowAttachment), .caption = QStringLiteral("显示附加信息"), .run = [this] { followUpPage()->openFile(); },
         .use = CommandUse::Always},
        {.id = int(P::SortLines), .caption = QStringLiteral("商品排序"), .run = [this] { sortLines(); }, .use = CommandUse::Always},
        {.id = int(P::CostForecast), .caption = QStringLiteral("成本测算"), .run = [this] { openCostForecast(); }, .use = CommandUse::Always,
         .guarded = false},
    });
    // Commands of the grids' own menus and of buttons only.
    addCommands(nullptr, {
        {.id = int(P::UndoDelete), .caption = QStringLiteral("撤消删除"), .run = [this] { undoDelete(); }},
        // The line window and the mark rows open on a read-only contract too, read-only.
        {.id = int(P::LineEditor), .caption = QStringLiteral("打开编辑窗口"), .run = [this] { showLineWindow(true); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(P::Delivery), .caption = QStringLiteral("输入交货日期"), .shortcut = QKeySequence(QStringLiteral("Ctrl+D")),
         .run = [this] { showDelivery(); }, .use = CommandUse::Writable},
        {.id = int(P::Packings), .caption = QStringLiteral("内包装材料"), .run = [this] { showPackings(); }, .use = CommandUse::Writable},
        {.id = int(P::Requirements), .caption = QStringLiteral("制作要求"), .shortcut = QKeySequence(QStringLiteral("Ctrl+R")),
         .run = [this] { showRequirements(); }, .use = CommandUse::Writable},
        {.id = int(P::Marks), .caption = QStringLiteral("输入唛头"), .shortcut = QKeySequence(QStringLiteral("Ctrl+M")),
         .run = [this] { showMarks(); }, .use = CommandUse::Writable},
        {.id = int(P::MarkSettings), .caption = QStringLiteral("唛头设置"), .run = [this] { showMarkRows(); }, .use = CommandUse::Always,
         .guarded = false},
        {.id = int(P::Standard), .caption = QStringLiteral("技术标准"), .run = [this] { showStandard(); }, .use = CommandUse::Always},
        {.id = int(P::HsCode), .caption = QStringLiteral("HS编码"), .run = [this] { pickHsCode(); }},
        {.id = int(P::DuplicatePictures), .caption = QStringLiteral("删除打印重复资料"), .run = [this] { deleteDuplicatePictures(); },
         .use = CommandUse::Always},
        {.id = int(P::LinkExportLines), .caption = QStringLiteral("获取对应出口合同关联行号"), .run = [this] { linkExportLines(); }},
        {.id = int(P::RateBox), .caption = QStringLiteral("汇率"), .toolTip = QStringLiteral("输入汇率可调整单价=汇率X出口报价"),
         .run = [this] { applyRateBox(); }, .guarded = false},
        {.id = int(P::CostPerDollar), .caption = QStringLiteral("每美元成本"), .toolTip = QStringLiteral("刷新"),
         .run = [this] { CalculateCost(); }, .use = CommandUse::Always},
        {.id = int(P::AddMaterial), .caption = QStringLiteral("增加一行"), .run = [this] { addRow(); }},
        {.id = int(P::DeleteMaterial), .caption = QStringLiteral("删除一行"), .run = [this] { deleteRow(); }},
        {.id = int(P::AddFollowUp), .caption = QStringLiteral("增加一行"), .run = [this] { openFollowUpNotes(true); },
         .use = CommandUse::Always},
    });
}

// Lays out three blocks from two forms. The first and the third are both built by form_ on the
// contract, so one refresh or read-only call reaches both; the middle one shows the partner's card
// from its own query. The whole is put in a scroll area, and buildToolBar() must have run before.
QWidget *TfrmPurchaseEdit::buildHeader(QWidget *parent)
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
    // Makes the handler for a clause button. It keeps the raw pointers, which works because the
    // callers pass string literals that live as long as the program; a temporary string's data
    // would be gone by the time of the click. The category is Chinese and needs UTF-8, the field
    // name is plain ASCII.
    auto clause = [this](const char *category, const char *field) {
        return [this, category, field] { pickClause(QString::fromUtf8(category), QString::fromLatin1(field)); };
    };
    const QString dictionary = QStringLiteral("其他条款数据字典");
    // The partner lookup stores cust_id and shows the customer's name from partners_, so a partner
    // missing from that list would have no name to show. loadPartner() therefore includes the
    // contract's own partner in it.
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("合同编号"), .field = QStringLiteral("cntr_id"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("签约时间"), .field = QStringLiteral("sdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh1")},
        {.caption = QStringLiteral("签约地点"), .field = QStringLiteral("splace"), .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("签 约 人"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstPerson,
         .listKey = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox1")},
        {.caption = QStringLiteral("签约公司"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c"), .objectName = QStringLiteral("DBLookupComboBox2")},
        {.caption = QStringLiteral("出口合同编    号"), .field = QStringLiteral("wxht"), .objectName = QStringLiteral("DBEdit3"),
         .toolTip = QStringLiteral("输入出口合同编号或形式发票编号")},
        {.caption = QStringLiteral("客户订单"), .field = QStringLiteral("order_id"), .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("工厂编号"), .field = QStringLiteral("cust_id"), .control = Control::Lookup, .list = partners_,
         .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("customer"), .button = QStringLiteral("..."),
         .onButton = [this] { pickPartner(); }, .span = 3, .objectName = QStringLiteral("DBLookupComboBox3"),
         .buttonObjectName = QStringLiteral("SpeedButton1")},
    }, 3, host));
    // These fields belong to the customer table and are read-only in every state; changing the
    // partner means changing cust_id above. The mail button does not follow the read-only state,
    // since writing to the factory does not alter the contract.
    layout->addWidget(cardForm_->build({
        {.caption = QStringLiteral("工厂名称"), .field = QStringLiteral("customer"), .readOnly = forms::Always, .span = 3, .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("电    话"), .field = QStringLiteral("tel"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit6")},
        {.caption = QStringLiteral("传    真"), .field = QStringLiteral("fax"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit7")},
        {.caption = QStringLiteral("E-mail"), .field = QStringLiteral("email"), .button = QStringLiteral("发邮件"), .onButton = [this] { mailPartner(); },
         .readOnly = forms::Always, .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBEdit9"),
         .toolTip = QStringLiteral("发送电子邮件"), .buttonObjectName = QStringLiteral("btnMail")},
        {.caption = QStringLiteral("国家地区"), .field = QStringLiteral("state"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit10")},
        {.caption = QStringLiteral("工厂地址"), .field = QStringLiteral("address"), .readOnly = forms::Always, .span = 3, .objectName = QStringLiteral("DBEdit11")},
    }, 3, host));
    // Both profit figures open the cost forecast through runCommand(), not by a direct call, so
    // the button goes the same way as the toolbar entry. They are calculated values and read-only,
    // and their seenWith need is enforced later by applySight().
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("有效期限"), .field = QStringLiteral("expiry"), .objectName = QStringLiteral("DBEdit12")},
        {.caption = QStringLiteral("货    币"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCurency,
         .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox4")},
        {.caption = QStringLiteral("部    门"), .field = QStringLiteral("depart"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstDepart,
         .listKey = QStringLiteral("depart"), .objectName = QStringLiteral("DBLookupComboBox5")},
        {.caption = QStringLiteral("交货时间"), .field = QStringLiteral("shipment"), .control = Control::Memo, .button = QStringLiteral("..."),
         .onButton = clause("交货时间", "shipment"), .span = 3, .objectName = QStringLiteral("DBMemo1"), .toolTip = dictionary,
         .buttonObjectName = QStringLiteral("SpeedButton3")},
        {.caption = QStringLiteral("结算方式"), .field = QStringLiteral("payment"), .control = Control::Memo, .button = QStringLiteral("..."),
         .onButton = clause("结算方式", "payment"), .span = 3, .objectName = QStringLiteral("DBMemo2"), .toolTip = dictionary,
         .buttonObjectName = QStringLiteral("SpeedButton4")},
        {.caption = QStringLiteral("质量要求"), .field = QStringLiteral("quality"), .control = Control::Memo, .button = QStringLiteral("..."),
         .onButton = clause("质量要求", "quality"), .span = 3, .objectName = QStringLiteral("DBMemo3"), .toolTip = dictionary,
         .buttonObjectName = QStringLiteral("SpeedButton5")},
        {.caption = QStringLiteral("验收标准"), .field = QStringLiteral("inspect"), .control = Control::Memo, .button = QStringLiteral("..."),
         .onButton = clause("验收标准", "inspect"), .span = 3, .objectName = QStringLiteral("DBMemo4"), .toolTip = dictionary,
         .buttonObjectName = QStringLiteral("SpeedButton6")},
        {.caption = QStringLiteral("包装要求"), .field = QStringLiteral("packing"), .control = Control::Memo, .button = QStringLiteral("..."),
         .onButton = clause("包装要求", "packing"), .span = 3, .objectName = QStringLiteral("DBMemo5"), .toolTip = dictionary,
         .buttonObjectName = QStringLiteral("SpeedButton7")},
        {.caption = QStringLiteral("溢短装 %"), .field = QStringLiteral("moreless"), .control = Control::Number, .objectName = QStringLiteral("DBEdit13")},
        {.caption = QStringLiteral("违约金 %"), .field = QStringLiteral("penalty"), .control = Control::Number, .objectName = QStringLiteral("DBEdit14")},
        {.caption = QStringLiteral("异议期限(月)"), .field = QStringLiteral("qixian"), .control = Control::Number, .objectName = QStringLiteral("DBEdit15")},
        {.caption = QStringLiteral("其他条款"), .field = QStringLiteral("remark"), .control = Control::Memo, .button = QStringLiteral("..."),
         .onButton = clause("其他条款", "remark"), .span = 3, .objectName = QStringLiteral("DBMemo6"), .toolTip = dictionary,
         .buttonObjectName = QStringLiteral("SpeedButton8")},
        {.caption = QStringLiteral("默认交货日期"), .field = QStringLiteral("delivery"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh2")},
        {.caption = QStringLiteral("验收方式"), .field = QStringLiteral("inspector"), .control = Control::Combo,
         .items = {QStringLiteral("客户验收"), QStringLiteral("公司验收"), QStringLiteral("工厂自验")}, .objectName = QStringLiteral("DBComboBox1")},
        {.caption = QStringLiteral("付款期限(天)"), .field = QStringLiteral("fkqx"), .control = Control::Integer, .objectName = QStringLiteral("DBEdit16"),
         .toolTip = QStringLiteral("货物出口n天后付款")},
        {.caption = QStringLiteral("度量制度"), .field = QStringLiteral("metric"), .control = Control::Combo, .items = {QStringLiteral("公制"), QStringLiteral("英制")},
         .objectName = QStringLiteral("DBComboBox3")},
        {.caption = QStringLiteral("唛头自动生成"), .field = QStringLiteral("mkcategory"), .control = Control::Check, .objectName = QStringLiteral("DBCheckBox2")},
        {.caption = QStringLiteral("执行"), .field = QStringLiteral("zx"), .control = Control::Check, .objectName = QStringLiteral("DBCheckBox1")},
        {.caption = QStringLiteral("执行说明"), .field = QStringLiteral("zxsm"), .button = QStringLiteral("..."), .onButton = [this] { pickExecution(); },
         .span = 3, .objectName = QStringLiteral("DBEdit17"), .buttonObjectName = QStringLiteral("SpeedButton2")},
        {.caption = QStringLiteral("正    唛"), .field = QStringLiteral("mark"), .control = Control::Memo, .objectName = QStringLiteral("DBMemo7")},
        {.caption = QStringLiteral("侧    唛"), .field = QStringLiteral("shipmark"), .control = Control::Memo, .objectName = QStringLiteral("DBMemo8")},
        {.caption = QStringLiteral("每美元盈亏"), .field = QStringLiteral("实际盈亏"), .button = QStringLiteral("..."),
         .onButton = [this] { runCommand(int(P::CostForecast)); }, .readOnly = forms::Always, .buttonFollowsReadOnly = false,
         .objectName = QStringLiteral("dxDBButtonEdit1"), .buttonObjectName = QStringLiteral("btnProfit"), .seenWith = forms::Sees::ProfitOrManager},
        {.caption = QStringLiteral("每美元成本"), .field = QStringLiteral("cost"), .button = QStringLiteral("..."),
         .onButton = [this] { runCommand(int(P::CostForecast)); }, .readOnly = forms::Always, .buttonFollowsReadOnly = false,
         .objectName = QStringLiteral("dxDBButtonEdit2"), .buttonObjectName = QStringLiteral("btnCost"), .seenWith = forms::Sees::ProfitOrManager},
        {.caption = QStringLiteral("审 批 人"), .field = QStringLiteral("spr"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit18")},
        {.caption = QStringLiteral("审批日期"), .field = QStringLiteral("sprq"), .control = Control::Date, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBDateTimeEditEh3")},
        {.caption = QStringLiteral("审 核 人"), .field = QStringLiteral("shr"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit19")},
        {.caption = QStringLiteral("审核意见"), .field = QStringLiteral("shyj"), .span = 3, .objectName = QStringLiteral("DBEdit20")},
    }, 3, host));
    // Keeps the long text fields low so that the form stays compact. The control is looked up by
    // field name and tested, so a name without a control is passed over.
    for (const char *f : {"shipment", "payment", "quality", "inspect", "packing", "remark", "mark", "shipmark"})
        if (auto *w = form_->control(QString::fromLatin1(f)))
            w->setMaximumHeight(56);
    // The two figures are yellow, as the cost window that their buttons open.
    for (const char *f : {"实际盈亏", "cost"})
        if (auto *w = form_->control(QString::fromUtf8(f)))
            w->setStyleSheet(QStringLiteral("background-color: #ffff99;"));
    if (auto *mail = cardForm_->control(QStringLiteral("email")))
        mail->setCursor(Qt::PointingHandCursor);

    // Review and its withdrawal beside the reviewer.
    auto *reviewRow = new QHBoxLayout;
    auto *markSettings = new QToolButton(host);
    markSettings->setObjectName(QStringLiteral("Button1"));
    // The button takes over the command's action, including its text and enabled state, so
    // refreshState() needs no separate handling for it. The action must already have been added by
    // buildToolBar().
    markSettings->setDefaultAction(commandAction(int(P::MarkSettings)));
    reviewRow->addWidget(markSettings);
    reviewRow->addStretch(1);
    addReviewButtons(reviewRow, host);
    layout->addLayout(reviewRow);
    layout->addStretch(1);
    DosMove::install(host);
    scroll->setWidget(host);
    return scroll;
}

// ---- state ------------------------------------------------------------------------------------------

QString TfrmPurchaseEdit::readOnlyText() const { return QStringLiteral("当前合同是只读的，不能修改。"); }

// Spreads one decision over the header, the grids, the follow-ups and the state label. It may run
// before the later pages exist: lineTop_ and rateBox_ are made with the lines page, so the test of
// grid_ covers them too, and linesPageBuilt() sets the same three when the page appears.
void TfrmPurchaseEdit::applyReadOnly(bool readOnly)
{
    const forms::ApprovalState s = approvalStateNow();
    setWindowTitle(kind().windowCaption(readOnly, number()));
    form_->setReadOnly(readOnly);
    if (grid_) {
        lineTop_->setReadOnly(readOnly);
        grid_->setReadOnly(readOnly);
        rateBox_->setReadOnly(readOnly);
    }
    if (materialGrid_)
        materialGrid_->setReadOnly(readOnly);
    // Follow-up notes may be added to an approved contract by who may change it.
    if (followUpPage_)
        followUpPage_->setReadOnly(commandRefusal(int(P::AddFollowUp)).has_value());
    stateLabel_->setText(contract_->str(QStringLiteral("zt")));
    stateLabel_->setVisible(s.visible);
    applyReview();
}

// Runs when the window becomes the active one. The session's module code is shared with other
// windows, so it is claimed again here, and the kind, the columns and the cost are redone because
// the data may have changed in between.
void TfrmPurchaseEdit::onActivate()
{
    session().ModuleCode = kind().moduleCode;
    // The contract's own number of price decimals counts only if it is set and lies within 0 to 4.
    // With prcsize 3 the unit price gets the format for three decimals; with 7, -1 or null the
    // present format stays.
    const int decimals = int(contract_->num(QStringLiteral("prcsize")));
    if (!contract_->isNull(QStringLiteral("prcsize")) && decimals >= 0 && decimals <= 4)
        lines_->setFieldFormat(QStringLiteral("unitprice"), rules::unitPriceFormat(decimals));
    applyKind();
    applyColumns();
    CalculateCost();
    if (grid_)
        grid_->view()->viewport()->update();
}

// Catches up on what applyReadOnly() and applyColumns() skipped while grid_ was null. Any new
// state they give to a widget of this page has to be given here too.
void TfrmPurchaseEdit::linesPageBuilt()
{
    // The page takes the window's state of now: read-only, the kind's columns, the rights.
    const bool readOnly = isReadOnly();
    lineTop_->setReadOnly(readOnly);
    grid_->setReadOnly(readOnly);
    rateBox_->setReadOnly(readOnly);
    applyColumns();
}

// The header is split over two forms, and a kind may rename fields in either, so both receive the
// same caption list.
void TfrmPurchaseEdit::applyKind()
{
    form_->applyCaptions(kind().headerCaptions);
    cardForm_->applyCaptions(kind().headerCaptions);
}

// Three layers in a fixed order: the declared visibility, the saved section of the kind, then the
// rights. The rights come last so that a saved section listing a price column cannot show it to
// someone who may not see it.
void TfrmPurchaseEdit::applyColumns()
{
    // The columns after the listed ones keep what they were declared with; the listed ones
    // show as the section of the contract's own kind says; then the rights.
    // A grid not built yet takes them when it is.
    if (grid_) {
        // Goes back to the declared columns first; otherwise a column hidden for the kind shown
        // before would stay hidden for this one if its section does not mention it.
        for (const forms::LineColumn &c : grid_->columns())
            grid_->setColumnVisible(c.field, !c.hidden);
        columns_.read(kind().columnSection);
        columns_.apply(*grid_);
    }
    hidePrices();
}

// Applies what the person may see. The header is handled before the grid test because its profit
// figures exist even when the lines page has never been opened. The cost label lies on the lines
// page and so comes after it.
void TfrmPurchaseEdit::hidePrices()
{
    // The price columns by the needs of the contract's kind, the profit figures by theirs.
    form_->applySight(sight());
    if (!grid_)
        return;
    grid_->setSights(purchaseColumnSights(kind()));
    grid_->applySight(sight());
    // The link refreshes the profit figures: it shows with them.
    costLabel_->setVisible(forms::sees(sight(), forms::Sees::ProfitOrManager));
}

// Needs both the kind and the showckprice setting. The namespace is written out because the plain
// name would find this member and not the free function of the same name.
bool TfrmPurchaseEdit::exportPricesShown() const
{
    return contracts::exportPricesShown(kind(), settingOn(QStringLiteral("showckprice")));
}

// Builds the page on its first showing, then decides the commands. The order of the last two steps
// matters: refreshState() settles every action by its own rule, and the line commands are then
// switched off on the other pages.
void TfrmPurchaseEdit::pageChanged(int index)
{
    pageBuilds_.need(index); // a page's widgets the first time it shows
    // The line commands act on the lines and the materials only.
    const bool onRows = pages_->currentIndex() == 1 || pages_->currentIndex() == 2;
    // Also brings the line commands back: going from the follow-ups (page 3) to the lines (page
    // 1), this call alone sets their state again, as nothing is switched off afterwards.
    refreshState();
    if (!onRows)
        for (P c : {P::DeleteLine, P::ImportFromCatalogue, P::CopyLine, P::InsertLine})
            if (QAction *a = commandAction(int(c)))
                a->setEnabled(false);
}

// Does the costly work only for a real difference. Key and partner are compared without regard to
// case, as in the partner query, while the export link is compared exactly: changing f01 to F01 in
// cust_id reloads nothing, but the same change in wxht repaints the grid.
void TfrmPurchaseEdit::headerChanged()
{
    if (!contract_->isOpen() || contract_->isEmpty() || !form_)
        return;
    const QString key = number();
    const QString partner = contract_->str(QStringLiteral("cust_id"));
    const QString link = contract_->str(QStringLiteral("wxht"));
    if (key.compare(shownKey_, Qt::CaseInsensitive) != 0 || partner.compare(shownPartner_, Qt::CaseInsensitive) != 0)
        loadPartner();
    // The export prices follow the export contract named in the header.
    if (link != shownLink_ && grid_)
        grid_->view()->viewport()->update();
    // Remembered even when nothing was reloaded, so that the next signal is measured against the
    // values of now.
    shownPartner_ = partner;
    shownLink_ = link;
}

// Loads the partner list and the card for the contract's cust_id, then refreshes the controls if
// they exist. Without an open contract the id is empty and the list holds the partners of the
// kind's class.
void TfrmPurchaseEdit::loadPartner()
{
    const QString partner = contract_->isOpen() ? contract_->str(QStringLiteral("cust_id")) : QString();
    // The partners the header offers: the factories (buyers for a sales contract), and the
    // contract's own partner whatever it is.
    const QString fenlei = kind().partner == lists::DocumentKind::Partner::Customer ? QStringLiteral("客户") : QStringLiteral("供应商");
    // The second condition adds the contract's own partner even if it is filed under the other
    // class. If a factory contract names F01 and F01 is filed as 客户, it still appears and the
    // lookup can show its name.
    partners_->setSql(QStringLiteral("select cust_id, brief, customer from customer where fenlei=:f or lower(cust_id)=lower(:c) order by cust_id"));
    partners_->setParam(QStringLiteral("f"), fenlei);
    partners_->setParam(QStringLiteral("c"), partner);
    partners_->open();
    if (form_)
        form_->reloadLookup(QStringLiteral("cust_id"));
    card_->setParam(QStringLiteral("cust_id"), partner);
    card_->open();
    if (cardForm_)
        cardForm_->refresh();
    // Recorded here as well, so a headerChanged() that follows does not query the same partner
    // again.
    shownPartner_ = partner;
}

// ---- header commands -------------------------------------------------------------------------------

void TfrmPurchaseEdit::deleteContract()
{
    // The number and the factory are copied before the question is asked, and the function below
    // holds these copies, so the deletion does not depend on the header row still being there.
    // Without a number nothing is asked or deleted.
    const QString key = number();
    if (key.isEmpty())
        return;
    const QString factory = contract_->str(QStringLiteral("cust_id"));
    deleteContractWith(QStringLiteral("删除当前合同？"),
                       [key, factory](const Db &db, DbError *e) { return deletePurchaseContractRows(db, key, factory, e); });
}

// The target is made for the module code of the contract's kind, which is read at the click, so
// the same button serves every kind.
void TfrmPurchaseEdit::pickPartner()
{
    pickThrough(int(P::PickPartner), QStringLiteral("TfrmCustlist"), dict::partnerTarget(kind().moduleCode));
}

// One handler for all clause buttons: the category selects both the phrases and, through the
// target, the header field that receives the text.
void TfrmPurchaseEdit::pickClause(const QString &category, const QString &field)
{
    Q_UNUSED(field) // the clause target knows the field of each category
    pickThrough(int(P::PickClause), QStringLiteral("TfrmTerms"), dict::clauseTarget(kind().moduleCode, category));
}

// Opens the phrase window on the category 执行 and gives it a target on the contract's zxsm field.
void TfrmPurchaseEdit::pickExecution()
{
    pickThrough(int(P::ExecutionPhrase), QStringLiteral("TfrmScope"), phrases::joinedFieldTarget(contract_, QStringLiteral("zxsm")),
                {{QStringLiteral("category"), QStringLiteral("执行")}});
}

// The address comes from the partner's card, which loadPartner() keeps in step with cust_id, and
// not from the contract. The subject is made from the contract number.
void TfrmPurchaseEdit::mailPartner()
{
    mailRecordAddress(this, messageTitle(), card_->str(QStringLiteral("email")), QStringLiteral("该厂商没有电子邮件地址。"), purchaseMailSubject(number()));
}

// Recalculates the header's cost figures from the line sums. It runs on activation, before a save
// and from the cost window, so an error goes to the status bar for five seconds instead of a
// message box, and the caller carries on. Without line sums the calculation is skipped and the
// form is just refreshed.
void TfrmPurchaseEdit::CalculateCost()
{
    // The value being typed in a line must be in the dataset before the sums are taken, or the
    // cost would lag one edit behind.
    commitLineEdit();
    DbError err;
    if (lineSums_ && !contracts::CalculateCost(*contract_, purchaseSums(*lineSums_), &err))
        statusBar()->showMessage(QStringLiteral("读取出口合同出错：") + err.message, 5000);
    if (form_)
        form_->refresh();
}

// The cost window opens on every contract: read-only where the contract is read-only or its
// rule refuses a change (an approved contract while the switch is on), so that it can be read.
void TfrmPurchaseEdit::openCostForecast()
{
    // The dialog works on the same contract_ dataset, so header values still in the controls have
    // to be written to it before it opens.
    commitControls();
    const bool readOnly = isReadOnly() || commandRefusal(int(P::CostForecast)).has_value();
    // The dialog gets the calculation as a function and so reuses this window's line sums without
    // knowing the lines.
    TfrmPurchaseCost dialog(this, contract_, [this] { CalculateCost(); }, readOnly);
    dialog.exec();
    activate();
}

// ---- save and close ---------------------------------------------------------------------------------

MarkSets TfrmPurchaseEdit::markSets() const
{
    // A mark dataset that is missing leaves its entry empty, so the position of a set in rows
    // matches its position in marks_.
    MarkSets sets;
    for (int i = 0; i < 4; ++i)
        if (marks_[i])
            sets.rows[i] = markRowsOf(*marks_[i]);
    return sets;
}

// Completes the data before it is checked and written. Deleted lines go first, so that neither the
// cost nor the stamping counts them; this step also runs for a read-only contract, unlike those
// after it.
void TfrmPurchaseEdit::prepareSave()
{
    removeDeletedLines();
    // A read-only contract (a withdrawal writes it) keeps what it has.
    if (isReadOnly())
        return;
    // Comes before the stamping, so the lines are completed against a header whose figures are
    // current.
    CalculateCost();
    const MarkSets sets = markSets();
    // The mark sets are passed only when mkcategory is on; a null pointer tells stampLines that no
    // marks are to be generated.
    stampLines(*lines_, *contract_, contract_->flag(QStringLiteral("mkcategory")) ? &sets : nullptr);
    giveHeldLinesDelivery();
}

// Returns nullopt when the save may go on. It is const, yet agreeing to an unlink changes the held
// lines, and that stays even if the save is refused afterwards: with two dead links, yes to the
// first and no to the second leaves the first line unlinked and nothing saved.
std::optional<QString> TfrmPurchaseEdit::validate() const
{
    // A line bought for an export line that someone deleted meanwhile: refused, naming the
    // line, with the offer to unlink it (the save then goes on without the link).
    if (isReadOnly())
        return std::nullopt;
    const QString wxht = contract_->str(QStringLiteral("wxht"));
    // The number of links at the start bounds the loop, so it ends even if an unlink should leave
    // a link pending. With three links of which two are dead, it asks twice, finds no dead one on
    // the third turn and stops.
    QList<ExportLink> links = pendingExportLinks(*lines_, wxht);
    for (qsizetype left = links.size(); left > 0; --left, links = pendingExportLinks(*lines_, wxht)) {
        const auto dead = firstDeadExportLink(lines_->db(), links, nullptr);
        if (!dead)
            break;
        // The cast is needed because the message box wants a non-const parent. A no returns an
        // empty text: the save is refused, and the person has already read the reason in the
        // question.
        if (!askYesNo(const_cast<TfrmPurchaseEdit *>(this), messageTitle(),
                      deadExportLinkText(*dead) + QStringLiteral("，不能保存。\n是否解除该行与出口合同明细的对应关系后保存？")))
            return QString();
        unlinkExportLine(*lines_, dead->row);
    }
    return std::nullopt;
}

// Collects the writes of one save in order: the check of the export links in front, then the
// record's datasets, the side rows of deleted lines, the unlinking of those lines and last the
// delivery dates. The functions hold copies of what they need, so they do not depend on the
// current row when they run.
QList<GroupWrite> TfrmPurchaseEdit::recordWrites()
{
    QList<GroupWrite> writes = dtmdlBusiness->recordWrites(TdtmdlBusiness::Record::Contract,
                                                           QList<Dataset *>{contract_, lines_, materials_, followUps_} + lineSideSets());
    nameSideWrites(writes);
    addRequirementWrites(writes);
    // Replaces the datasets' internal names with the titles given in the constructor. This comes
    // after nameSideWrites(), and a write that matches none of the four keeps its name.
    for (GroupWrite &w : writes) {
        if (w.name == lines_->name())
            w.name = QStringLiteral("商品明细");
        else if (w.name == materials_->name())
            w.name = QStringLiteral("进口料件");
        else if (w.name == followUps_->name())
            w.name = QStringLiteral("跟单及附加信息");
        else if (w.name == contract_->name())
            w.name = QStringLiteral("合同");
    }
    const Db db = contract_->db();
    // No line is written with a link to an export line deleted after the check above.
    if (!isReadOnly()) {
        // The links are taken again here because validate() may have removed some. The check is
        // put in front of the list so that it precedes the write of the lines.
        const QList<ExportLink> links = pendingExportLinks(*lines_, contract_->str(QStringLiteral("wxht")));
        writes.prepend({QStringLiteral("出口合同明细"), [db, links](DbError *e) { return checkExportLinks(db, links, e); }});
    }
    // Copied, because loaded() clears the remembered deletions through forgetDeletions() and the
    // function below needs them on its own.
    const QList<DeletedLine> deleted = removedLines_;
    writes.append(deletedLineSideRows());
    const QString key = number(), factory = contract_->str(QStringLiteral("cust_id")), wxht = contract_->str(QStringLiteral("wxht"));
    // Added for a read-only contract too, since prepareSave() removes deleted lines in that case
    // as well. With no deleted lines the list passed is empty.
    writes.append({QStringLiteral("出口合同关联"), [db, key, factory, wxht, deleted](DbError *e) {
        return unlinkDeletedLines(db, key, factory, wxht, deleted, e);
    }});
    // A read-only contract (a withdrawal writes it) keeps what it has.
    if (!isReadOnly())
        writes.append(lineDeliveryWrite());
    return writes;
}

} // namespace kv::contracts

#include "moc_purchaseedit.cpp"
