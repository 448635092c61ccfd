// TfrmDocument1's review, its cost page ("费用及盈亏情况"), the purchase records ("购货记录")
// and the inspection and claims pages ("验货记录", "索赔记录").
#include "shipping/document/documentedit.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "data/rules/purchaseviewrules.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "masterdata/dictionaries/picktargets.h"
#include "quotations/followup/followuppage.h"
#include "shipping/cost/costsheet.h"
#include "shipping/document/documentfigures.h"
#include "shipping/document/documentparts.h"
#include "shipping/document/kind.h"
#include "shipping/document/kprqdialog.h"
#include "shipping/windowparts.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace kv::shipping {

namespace {

using forms::Control;
using forms::FieldSpec;
using forms::Sees;

// These are tab positions: they go to buildPage(), and purchasesChanged() compares one with
// pages_->currentIndex(). Inserting or moving a tab in front of them means changing these numbers
// too, or the wrong page is built and refreshed.
constexpr int kPurchasePage = 3;
constexpr int kInspectionPage = 5;
constexpr int kClaimsPage = 6;
constexpr int kCostPage = 7;

} // namespace

// ---- review -------------------------------------------------------------------------------------------

void TfrmDocument1::review()
{
    // Committed first, so that the status read for the check below and the write that follows both
    // work on what the user has just entered.
    commitControls();
    // The refusal comes back as an optional text. A value is the reason to show and ends the
    // review here with nothing written; an empty optional lets it go on.
    if (const auto r = reviewRefusal(reviewSwitchOn(), hasRight(Right::dzsp), document_->str(QStringLiteral("zt")))) {
        showMessage(this, messageTitle(), *r);
        return;
    }
    // Written at once with everything pending; a failed write leaves the document unreviewed.
    if (writeMasterValues(reviewValues(session().CurrentUserName)))
        activate();
}

// Takes the same path as review() with two differences. The refusal also weighs the recorded
// reviewer (shr) against the current user, and a refusal calls activate() as well, so the window
// is brought up to date even though nothing was written.
void TfrmDocument1::withdrawReview()
{
    commitControls();
    if (const auto r = withdrawReviewRefusal(reviewSwitchOn(), document_->str(QStringLiteral("zt")),
                                             document_->str(QStringLiteral("shr")), session().CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        activate();
        return;
    }
    // As in review(), activate() follows only a write that succeeded; after a failed one the
    // window keeps what it shows.
    if (writeMasterValues(withdrawReviewValues()))
        activate();
}

// ---- the cost page ------------------------------------------------------------------------------------

QWidget *TfrmDocument1::buildCostPage(QWidget *parent)
{
    // The rates grid at the foot of this page shows this dataset, so it is opened as part of
    // building the page.
    rates_->open();
    // Made without a parent on purpose: setWidget() at the end hands it to the scroll area, which
    // owns it from then on.
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("TabSheet8"));
    auto *v = new QVBoxLayout(host);
    // Two forms share the page because its fields come from two datasets: costForm_ edits the cost
    // row, the second form edits the document's header. Only costForm_ is kept in a member, since
    // SaveToCost(), rereadCost() and hideCostFigures() have to reach it later. Until this page is
    // built it is null, and those three test for that.
    costForm_ = new forms::Form(cost_, this);
    auto *headerOnPage = new forms::Form(document_, this);
    headerOnPage->setObjectName(QStringLiteral("costHeaderForm"));
    const auto ro = forms::Always;
    // Makes the lookup for one payee column: the field stores the partner's cust_id while the list
    // shows the customer name. The columns are not numbered in screen order: yfdw1 goes with sea
    // freight and yfdw3 with insurance in the income group, while yfdw2 and yfdw4 to yfdw9 belong
    // to the RMB charges. Check the pairing before moving or adding a charge.
    const auto payee = [this](const char *field) {
        return FieldSpec{.caption = QStringLiteral("应付单位"), .field = QString::fromLatin1(field), .control = Control::Lookup,
                         .list = payees_, .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("customer")};
    };
    // Top: the terms, the figures per dollar, the rate and the header's switches.
    auto *top = new QHBoxLayout;
    top->addWidget(headerOnPage->build({
        {.caption = QStringLiteral("价格条款"), .field = QStringLiteral("term"), .readOnly = ro},
        {.caption = QStringLiteral("原币币种"), .field = QStringLiteral("curency"), .control = Control::Lookup,
         .list = dtmdlBusiness->adodtstCurency, .listKey = QStringLiteral("curency")},
        {.caption = QStringLiteral("预计收汇日期"), .field = QStringLiteral("shrq"), .control = Control::Date},
        {.caption = QStringLiteral("自动生成成本测算表"), .field = QStringLiteral("makecost"), .control = Control::Check},
    }, 2, host), 1);
    // The rate is the one field here the user can type. The other four are results, so they are
    // read-only, and they carry a sight that hideCostFigures() applies to the form.
    top->addWidget(costForm_->build({
        {.caption = QStringLiteral("美元兑人民币汇率"), .field = QStringLiteral("rmbusdrate"), .control = Control::Number},
        {.caption = QStringLiteral("换汇成本"), .field = QStringLiteral("usdcost"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::ProfitOrManager},
        {.caption = QStringLiteral("每美元盈利"), .field = QStringLiteral("usdprofit"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::ProfitOrManager},
        {.caption = QStringLiteral("实际盈亏"), .field = QStringLiteral("profit"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::ProfitOrManager},
        {.caption = QStringLiteral("预测盈亏"), .field = QStringLiteral("ycprofit"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::ProfitOrManager},
    }, 2, host), 1);
    v->addLayout(top);
    // The order of the field list is the layout. The income group has fifteen fields at three to a
    // row, which gives five full rows, such as usdfreight, frmb and payee yfdw1 side by side. One
    // field added in the middle shifts the rest and breaks these rows, so add or remove in threes.
    auto *groups = new QHBoxLayout;
    // Three to a row: each charge with its RMB value and its payee.
    groups->addWidget(groupBox(QStringLiteral("销售净收入"), costForm_->build({
        {.caption = QStringLiteral("发票金额"), .field = QStringLiteral("amount"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Amounts},
        {.caption = QStringLiteral("折人民币"), .field = QStringLiteral("rmb_cjzj"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Amounts},
        {.caption = QStringLiteral("原币汇率"), .field = QStringLiteral("rmbrate"), .control = Control::Number, .seenWith = Sees::Amounts},
        {.caption = QStringLiteral("减佣金及其他"), .field = QStringLiteral("commission"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Amounts},
        {.caption = QStringLiteral("折人民币"), .field = QStringLiteral("rmb_yj"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Amounts},
        {.caption = QStringLiteral("加退税金额"), .field = QStringLiteral("tax"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Amounts},
        {.caption = QStringLiteral("减海运费(美元)"), .field = QStringLiteral("usdfreight"), .control = Control::Number},
        {.caption = QStringLiteral("折人民币"), .field = QStringLiteral("frmb"), .control = Control::Number, .readOnly = ro},
        payee("yfdw1"),
        {.caption = QStringLiteral("减保险费(美元)"), .field = QStringLiteral("usdinsur"), .control = Control::Number},
        {.caption = QStringLiteral("折人民币"), .field = QStringLiteral("inrmb"), .control = Control::Number, .readOnly = ro},
        payee("yfdw3"),
        {.caption = QStringLiteral("净收入折人民币"), .field = QStringLiteral("rmb_jsh"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Amounts},
        {.caption = QStringLiteral("净收入折美元"), .field = QStringLiteral("netamount"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Amounts},
        {.caption = QStringLiteral("收入合计"), .field = QStringLiteral("totalincome"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Amounts},
    }, 3, host), host), 3);
    // Two to a row: seven charges, each followed by its payee, then cost beside totalcost and
    // managefeerate beside managefee, nine rows in all. The charges can be typed; cost, totalcost
    // and managefee are read-only results.
    groups->addWidget(groupBox(QStringLiteral("人民币支出"), costForm_->build({
        {.caption = QStringLiteral("国内运费"), .field = QStringLiteral("rmbfreight"), .control = Control::Number}, payee("yfdw2"),
        {.caption = QStringLiteral("报 关 费"), .field = QStringLiteral("customfee"), .control = Control::Number}, payee("yfdw4"),
        {.caption = QStringLiteral("包 干 费"), .field = QStringLiteral("baoganfee"), .control = Control::Number}, payee("yfdw5"),
        {.caption = QStringLiteral("检验检疫"), .field = QStringLiteral("inspectfee"), .control = Control::Number}, payee("yfdw6"),
        {.caption = QStringLiteral("港 口 费"), .field = QStringLiteral("portfee"), .control = Control::Number}, payee("yfdw7"),
        {.caption = QStringLiteral("熏 蒸 费"), .field = QStringLiteral("xunzhengfee"), .control = Control::Number}, payee("yfdw8"),
        {.caption = QStringLiteral("其他费用"), .field = QStringLiteral("jjfee"), .control = Control::Number}, payee("yfdw9"),
        {.caption = QStringLiteral("货    款"), .field = QStringLiteral("cost"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Purchase},
        {.caption = QStringLiteral("支出合计"), .field = QStringLiteral("totalcost"), .control = Control::Number, .readOnly = ro, .seenWith = Sees::Purchase},
        {.caption = QStringLiteral("管理费率%"), .field = QStringLiteral("managefeerate"), .control = Control::Number},
        {.caption = QStringLiteral("管理费"), .field = QStringLiteral("managefee"), .control = Control::Number, .readOnly = ro},
    }, 2, host), host), 2);
    v->addLayout(groups);
    auto *ratesGrid = new forms::LineGrid(host);
    ratesGrid->setObjectName(QStringLiteral("DBGridEh5"));
    ratesGrid->setColumns(rates_, {{.field = QStringLiteral("nian"), .caption = QStringLiteral("年"), .width = 60},
                                   {.field = QStringLiteral("yue"), .caption = QStringLiteral("月"), .width = 40},
                                   {.field = QStringLiteral("usd"), .caption = QStringLiteral("美元"), .width = 80},
                                   {.field = QStringLiteral("jpy"), .caption = QStringLiteral("日元"), .width = 80},
                                   {.field = QStringLiteral("eur"), .caption = QStringLiteral("欧元"), .width = 80},
                                   {.field = QStringLiteral("gbp"), .caption = QStringLiteral("英镑"), .width = 80},
                                   {.field = QStringLiteral("hkd"), .caption = QStringLiteral("港元"), .width = 80},
                                   {.field = QStringLiteral("aud"), .caption = QStringLiteral("澳元"), .width = 80}});
    // The rates are here for reference while the user fills in the rate above. They cannot be
    // edited from a document, and a footer would have nothing to add up.
    ratesGrid->setReadOnly(true);
    ratesGrid->setFooterVisible(false);
    ratesGrid->setAccessibleCaption(QStringLiteral("人民币汇率预测表"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(groupBox(QStringLiteral("人民币汇率预测表"), ratesGrid, host), 1);
    // Kept in a member as well, because hideCostFigures() shows or hides the button according to
    // the user's sight.
    auto *details = costDetailsButton_ = new QToolButton(host);
    // The default action has to be set before the text: QToolButton takes its text from the action
    // at this point, which would overwrite a caption set earlier.
    details->setDefaultAction(commandAction(int(Command::CostDetails)));
    details->setText(QStringLiteral("查看成本测算详细情况"));
    details->setToolButtonStyle(Qt::ToolButtonTextOnly);
    details->setObjectName(QStringLiteral("btnCostDetails"));
    details->setAccessibleName(QStringLiteral("查看成本测算详细情况"));
    bottom->addWidget(details, 0, Qt::AlignTop);
    v->addLayout(bottom, 1);
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(host);
    return scroll;
}

// The page is built on demand, so asking for the form builds it first; otherwise a caller could
// get null before the tab was ever shown. The const_cast is there because that late building
// happens behind a const accessor. pageShown() calls buildPage() on each showing too, so
// buildPage() has to accept a page that already exists.
forms::Form *TfrmDocument1::costForm() const
{
    const_cast<TfrmDocument1 *>(this)->buildPage(kCostPage);
    return costForm_;
}

// Brings the cost row up to date with the document. transferInput() gathers the header, the lines,
// the present cost row and the purchase totals, saveToCost() works out the results, and
// applyCostTransfer() puts them into cost_. The row is thus read in full before it is changed. A
// document without a cost row is left alone; none is created here.
void TfrmDocument1::SaveToCost()
{
    if (!cost_->isOpen() || cost_->isEmpty())
        return;
    // The settings hook may be unset. An invalid QVariant then stands for "no setting" and goes on
    // to transferInput() like a value that was read.
    const QVariant addtax = dtmdlDocument->rules().setting ? dtmdlDocument->rules().setting(QStringLiteral("addtax")) : QVariant();
    // neededPurchases() is what makes the totals available when the purchase page was never
    // opened: it runs the query first if the records are not loaded, so this line can cost a
    // database read.
    applyCostTransfer(*cost_, saveToCost(transferInput(*document_, *lines_, *cost_, sumPurchaseRecords(*neededPurchases()), addtax)));
    // The figures are in cost_ whether or not the page exists; the form only needs a refresh once
    // it has been built.
    if (costForm_)
        costForm_->refresh();
}

// Opens the cost sheet that belongs to this document. A read-only document skips the save and goes
// straight to the sheet, and a save that fails or is refused ends the call, so the sheet is not
// opened on figures older than those on screen.
void TfrmDocument1::showCostSheet()
{
    // The sheet reads the stored row: what the document holds unsaved is written first.
    if (!isReadOnly() && isDirty() && !save())
        return;
    // An empty number covers three cases alike: the dataset is closed, it has no row, or the row
    // has no bianhao yet. They all lead to the same message.
    const QString number = cost_->isOpen() && !cost_->isEmpty() ? cost_->str(QStringLiteral("bianhao")) : QString();
    if (number.isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("该单证还没有成本测算表。"));
        return;
    }
    // The connection below is unique, so if the same sheet is handed back on a later call, one
    // save in it still causes one reread rather than two.
    TfrmCost *sheet = TfrmCost::openSheet(number, this);
    if (!sheet)
        return;
    // What the sheet writes becomes the document's cost row, unless the document holds edits
    // of its own there (its save then reports the other change).
    connect(sheet, &forms::EditorBase::saved, this, &TfrmDocument1::rereadCost, Qt::UniqueConnection);
}

void TfrmDocument1::rereadCost()
{
    // The order of the tests matters. Pending edits stop the chain before requery() could discard
    // them, and costForm_ comes last so that the row is reread even when the cost page has not
    // been built. The form is refreshed only after a requery that succeeded.
    if (cost_->isOpen() && !cost_->hasPendingChanges() && cost_->requery() && costForm_)
        costForm_->refresh();
}

// The cost page's figures and the purchase records' columns by their declared needs (the hidden
// columns come back only with the next activation).
void TfrmDocument1::hideCostFigures()
{
    // The cost form, the button and the purchase grid come into being with their pages, so each is
    // tested on its own: this may run when one page is built and the other is not.
    if (costForm_)
        costForm_->applySight(sight());
    if (costDetailsButton_)
        costDetailsButton_->setVisible(forms::sees(sight(), costDetailsSight()));
    if (!purchaseGrid_)
        return;
    // Showing every column first makes the outcome depend on the present sight alone and not on
    // what an earlier call had hidden. It also means that a column hidden in some other way comes
    // back here.
    for (const forms::LineColumn &c : purchaseGrid_->columns())
        purchaseGrid_->setColumnVisible(c.field, true);
    purchaseGrid_->applySight(sight());
}

// ---- purchase records ---------------------------------------------------------------------------------

QList<forms::LineColumn> purchaseRecordColumns()
{
    using forms::Footer;
    // Used for the footers of weights as well as of money; packnum has its own format without
    // decimals because it counts packages. The cells take no format from here.
    const QString money = QStringLiteral("#,0.00");
    // Each field once: the weight column is "净重小计", the refund column "退税金额".
    return {
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 50, .footer = Footer::Text, .footerText = QStringLiteral("合计：")},
        {.field = QStringLiteral("购货合同行"), .caption = QStringLiteral("对应购货合同行"), .width = 100, .color = QColor(Qt::red)},
        {.field = QStringLiteral("fileno"), .caption = QStringLiteral("关联号"), .width = 80},
        {.field = QStringLiteral("jinhuono"), .caption = QStringLiteral("进货凭证号码"), .width = 110},
        {.field = QStringLiteral("supplier"), .caption = QStringLiteral("供货厂商"), .width = 140},
        {.field = QStringLiteral("cntr_id"), .caption = QStringLiteral("购货合同"), .width = 100},
        {.field = QStringLiteral("tzkprq"), .caption = QStringLiteral("通知开票日期"), .width = 90},
        {.field = QStringLiteral("kprq"), .caption = QStringLiteral("工厂开票日期"), .width = 90},
        {.field = QStringLiteral("taxinvoice"), .caption = QStringLiteral("增值税发票号"), .width = 100},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 100},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 50},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("出货数量")},
        {.field = QStringLiteral("开票数量"), .caption = QStringLiteral("开票数量")},
        {.field = QStringLiteral("中文商品名称"), .caption = QStringLiteral("中文商品名称"), .width = 120},
        {.field = QStringLiteral("开票中文品名"), .caption = QStringLiteral("开票中文品名"), .width = 120},
        {.field = QStringLiteral("中文单位"), .caption = QStringLiteral("中文单位"), .width = 60},
        {.field = QStringLiteral("punit"), .caption = QStringLiteral("报价单位"), .width = 60},
        {.field = QStringLiteral("ghcurency"), .caption = QStringLiteral("货币"), .width = 50},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("含税单价")},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("含税金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("ghrmb"), .caption = QStringLiteral("折人民币"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("kgrmb"), .caption = QStringLiteral("单价( 元/千克)")},
        {.field = QStringLiteral("taxamt"), .caption = QStringLiteral("应税金额"), .width = 100},
        {.field = QStringLiteral("addtaxrate"), .caption = QStringLiteral("增值税率%")},
        {.field = QStringLiteral("addtaxamt"), .caption = QStringLiteral("应征税额")},
        {.field = QStringLiteral("taxrate"), .caption = QStringLiteral("退税率(%)")},
        {.field = QStringLiteral("tax"), .caption = QStringLiteral("退税金额"), .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("order_id"), .caption = QStringLiteral("出口合同"), .width = 100},
        {.field = QStringLiteral("customno"), .caption = QStringLiteral("报关单序号"), .width = 100},
        {.field = QStringLiteral("checkout"), .caption = QStringLiteral("核销单号"), .width = 90},
        {.field = QStringLiteral("shipment"), .caption = QStringLiteral("出口日期"), .width = 90},
        {.field = QStringLiteral("usdfobamt"), .caption = QStringLiteral("美元离岸价")},
        {.field = QStringLiteral("hscode"), .caption = QStringLiteral("商品代码"), .width = 90},
        {.field = QStringLiteral("gross"), .caption = QStringLiteral("毛重小计"), .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("qtyctn"), .caption = QStringLiteral("每箱数量")},
        {.field = QStringLiteral("packnum"), .caption = QStringLiteral("件数"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0")},
        {.field = QStringLiteral("length"), .caption = QStringLiteral("外箱长")},
        {.field = QStringLiteral("width"), .caption = QStringLiteral("外箱宽")},
        {.field = QStringLiteral("height"), .caption = QStringLiteral("外箱高")},
        {.field = QStringLiteral("grsctn"), .caption = QStringLiteral("每箱毛重")},
        {.field = QStringLiteral("netctn"), .caption = QStringLiteral("每箱净重")},
        {.field = QStringLiteral("net"), .caption = QStringLiteral("净重小计"), .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("inspector"), .caption = QStringLiteral("验货方式"), .width = 80},
        {.field = QStringLiteral("delivery"), .caption = QStringLiteral("交货日期"), .width = 90},
        {.field = QStringLiteral("预测购货金额"), .caption = QStringLiteral("预测购货金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("yjtax"), .caption = QStringLiteral("预测购货退税"), .footer = Footer::Sum, .footerFormat = money},
    };
}

QWidget *TfrmDocument1::buildPurchasePage(QWidget *parent)
{
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("TabSheet4"));
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    purchaseGrid_ = new forms::LineGrid(host);
    purchaseGrid_->setObjectName(QStringLiteral("DBGridEh3"));
    // The columns are declared without their sights, and withSights() joins the two. Without this
    // step applySight() in hideCostFigures() would have no needs to go by for this grid.
    purchaseGrid_->setColumns(purchases_, forms::withSights(purchaseRecordSights(), purchaseRecordColumns()));
    // Freezes the first two entries of purchaseRecordColumns(), the item number and the purchase
    // contract line. Reordering that list changes which columns stay in place while scrolling.
    purchaseGrid_->setFrozenColumns(2);
    purchaseGrid_->setReadOnly(true);
    purchaseGrid_->setAccessibleCaption(QStringLiteral("购货记录"));
    auto *menu = new QMenu(purchaseGrid_);
    menu->setObjectName(QStringLiteral("PopupMenu3"));
    menu->addAction(commandAction(int(Command::PurchaseRecords)));
    // The frozen columns pass their right clicks on to the grid's view.
    QTableView *view = purchaseGrid_->view();
    // Qt emits customContextMenuRequested only under this policy. For a scroll area such as
    // QTableView the position arrives in viewport coordinates, which is why it is mapped through
    // viewport() and not through the view; otherwise the menu would open off by the size of the
    // headers.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [menu, view](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
    // Activating a row does the same as the menu entry, through the same command.
    connect(purchaseGrid_, &forms::LineGrid::rowActivated, this, [this](int) { runCommand(int(Command::PurchaseRecords)); });
    v->addWidget(purchaseGrid_, 1);
    return host;
}

// Reloads the purchase records of this document, then counts them; despite the name no quantity is
// worked out here. It serves as first load and as refresh: pageShown() and neededPurchases() call
// it when the dataset is closed, purchasesChanged() when the page is in view.
void TfrmDocument1::CalculatePurchaseQty()
{
    if (!purchases_)
        return;
    // The current record is remembered by id because reopening loses the position. On a first load
    // there is none, the QVariant stays invalid, and the search further down is skipped.
    const QVariant id = purchases_->isOpen() && !purchases_->isEmpty() ? purchases_->value(QStringLiteral("id")) : QVariant();
    // The statement is set anew on each load, since it depends on the document's sort field paixv
    // and on the kind of database. The invoice parameter belongs to this statement and so is set
    // after it.
    purchases_->setSql(purchaseRecordsSql(document_->str(QStringLiteral("paixv")), purchases_->db().isServer()));
    purchases_->setParam(QStringLiteral("invoice"), number());
    DbError err;
    // A failed read is reported in the status bar for five seconds and not in a dialog, as this
    // also runs in the background of other work such as SaveToCost().
    if (!purchases_->open(&err)) {
        statusBar()->showMessage(QStringLiteral("购货记录不能读取：") + err.message, 5000);
        return;
    }
    // The result is not looked at: a record that has gone since the last load is no error.
    if (id.isValid())
        purchases_->locate(QStringLiteral("id"), id);
    // Speaks up only if some lines are unmatched. With 12 records of which 2 have no purchase
    // contract line, the text gives 12 and 2; with 0 unmatched nothing is shown. No timeout is
    // given, so the notice stays until another message replaces it.
    const PurchaseCount s = countPurchaseRecords(*purchases_);
    if (s.unmatched > 0)
        statusBar()->showMessage(QStringLiteral("购货记录 %1 条，其中 %2 行出货明细没有对应的购货合同行（未计入货款）。")
                                     .arg(s.records).arg(s.unmatched));
}

// Called when the loaded records no longer hold. If the user is looking at them they are read
// again at once. Otherwise the dataset is just closed, and that closed state is the mark by which
// pageShown() and neededPurchases() know to run the query on next use. This saves a read for
// records nobody is looking at.
void TfrmDocument1::purchasesChanged()
{
    if (pages_ && pages_->currentIndex() == kPurchasePage)
        CalculatePurchaseQty();
    else
        purchases_->close();
}

// Loads the records on first need and returns the dataset. Getting it back does not prove that the
// query worked, which is why editInvoiceDates() tests isOpen() after calling this.
Dataset *TfrmDocument1::neededPurchases()
{
    if (!purchases_->isOpen())
        CalculatePurchaseQty();
    return purchases_;
}

// Const for its callers, although it may run the query: loading late is treated as an inner
// matter, as in costForm().
Dataset *TfrmDocument1::purchaseRecords() const { return const_cast<TfrmDocument1 *>(this)->neededPurchases(); }

void TfrmDocument1::editInvoiceDates()
{
    neededPurchases();
    if (!purchases_ || !purchases_->isOpen() || purchases_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有购货记录。"));
        return;
    }
    // A purchase record carries the id of the shipment line it stands for, so this one value is
    // used to find the line in lines_ and to tell the dialog which line to edit.
    const QVariant lineId = purchases_->value(QStringLiteral("id"));
    // What is pending in the lines reaches the dialog's line before it opens.
    grid_->commitEdit();
    // Besides testing that the line exists, this makes it the current row of lines_. It can be
    // missing when the records were loaded before the line was removed.
    if (!lines_->locate(QStringLiteral("id"), lineId)) {
        showMessage(this, messageTitle(), QStringLiteral("找不到该购货记录的出货明细。"));
        return;
    }
    TfrmKprq dialog(this, lineId);
    dialog.exec();
}

// ---- inspection and claims ----------------------------------------------------------------------------

namespace {

// The rows belong to the document the editor shows (a shipping document's attachment key).
quotations::OwnerFn attachmentOwner(const TfrmDocument1 *editor, const Dataset *header)
{
    // The owner is worked out when the function is called, not when it is made, so the same
    // function follows the editor to whatever document it shows. It holds plain pointers, so the
    // editor and the header dataset must outlive it.
    return [editor, header]() -> std::optional<rules::AttachmentOwner> {
        // A document without a number cannot own rows yet; the empty optional tells the caller so.
        if (editor->number().isEmpty())
            return std::nullopt;
        return rules::AttachmentOwner{18, editor->number(), header->str(QStringLiteral("cust_id"))};
    };
}

} // namespace

// Both pages use the same fields under different captions: subject is the inspected factory for 0
// and the supplier claimed against otherwise. Claims add the claim amount. File name and type
// cannot be typed in either.
QList<forms::LineColumn> attachmentColumns(int which)
{
    if (which == 0)
        return {{.field = QStringLiteral("wdate"), .caption = QStringLiteral("验货时间"), .width = 96},
            {.field = QStringLiteral("subject"), .caption = QStringLiteral("验货工厂"), .width = 200},
            {.field = QStringLiteral("checkresult"), .caption = QStringLiteral("验货结果"), .width = 300},
            {.field = QStringLiteral("filename"), .caption = QStringLiteral("验货文件"), .width = 260, .readOnly = true},
            {.field = QStringLiteral("filetype"), .caption = QStringLiteral("文件类型"), .width = 70, .readOnly = true}};
    return {{.field = QStringLiteral("wdate"), .caption = QStringLiteral("日期"), .width = 96},
            {.field = QStringLiteral("subject"), .caption = QStringLiteral("被索赔供货商"), .width = 200},
            {.field = QStringLiteral("checkresult"), .caption = QStringLiteral("索赔内容"), .width = 260},
            {.field = QStringLiteral("claim"), .caption = QStringLiteral("索赔金额"), .width = 100},
            {.field = QStringLiteral("filename"), .caption = QStringLiteral("索赔文件"), .width = 240, .readOnly = true},
            {.field = QStringLiteral("filetype"), .caption = QStringLiteral("文件类型"), .width = 70, .readOnly = true}};
}

// Must run before buildAttachmentPage() and deferAttachments(): both copy the pointer stored here
// into closures, so a dataset made later would not reach them. 0 stands for inspections, other
// values for claims.
void TfrmDocument1::makeAttachmentRows(int which)
{
    const bool inspection = which == 0;
    Dataset *rows = quotations::makeFollowUpRows(document_->db(), this, attachmentOwner(this, document_));
    rows->setObjectName(inspection ? QStringLiteral("inspections") : QStringLiteral("claims"));
    (inspection ? inspections_ : claims_) = rows;
}

QWidget *TfrmDocument1::buildAttachmentPage(QWidget *parent, int which)
{
    const bool inspection = which == 0;
    const quotations::OwnerFn owner = attachmentOwner(this, document_);
    Dataset *rows = inspection ? inspections_ : claims_;
    const QString title = inspection ? QStringLiteral("验货记录") : QStringLiteral("索赔记录");
    // The subject: a supplier's name from the partner picker, into this page's current row.
    auto pickSupplier = [this, rows] {
        // No picker without a row to write to, nor in a read-only document.
        if (isReadOnly() || rows->isEmpty())
            return;
        // The picker may still be open when the dataset is destroyed. The QPointer then turns
        // null, and the writer refuses instead of touching a dead object.
        QPointer<Dataset> target(rows);
        auto writer = std::make_shared<forms::FunctionPickTarget>(
            [target](const forms::PickRow &row, QString *) {
                // The row is the one current at the moment of the pick, not the one current when
                // the picker opened. A negative record number means there is none, and false
                // reports that nothing was written.
                if (!target || target->recNo() < 0)
                    return false;
                target->setValue(QStringLiteral("subject"), row.value(QStringLiteral("customer")).toString());
                return true;
            },
            [target] { return bool(target); });
        auto pick = std::make_shared<dict::PartnerPickTarget>(writer, dict::PartnerKind::Suppliers, QStringLiteral("供货厂商列表"),
                                                             QStringLiteral("单证处理"));
        // The read-only state is asked for again here, since it can change while the picker is
        // open; the returned text is the reason for refusing.
        pick->setGuard([this] { return isReadOnly() ? std::optional<QString>(readOnlyText()) : std::nullopt; });
        forms::openPicker(QStringLiteral("TfrmCustlist"), this, pick);
    };
    const QList<forms::LineColumn> columns = attachmentColumns(which);
    quotations::AttachmentOpener opener{
        .parent = this,
        .refusal = [this]() -> std::optional<QString> { return isReadOnly() ? std::optional<QString>(readOnlyText()) : std::nullopt; },
        .status = [this](const QString &t) { statusBar()->showMessage(t, 3000); }};
    // The default category must be the same word that deferAttachments() loads this page's rows
    // by, "单证" or "索赔". If the two differed, a newly entered row would be missing the next time
    // the page was read.
    auto *page = new quotations::FollowUpPage(
        rows, owner, opener,
        {.title = title, .columns = columns,
         .defaults = {{QStringLiteral("category"), inspection ? QStringLiteral("单证") : QStringLiteral("索赔")}},
         .pickSubject = pickSupplier,
         .showCaption = inspection ? QStringLiteral("显示验货文件") : QStringLiteral("显示索赔文件")},
        parent);
    page->setObjectName(inspection ? QStringLiteral("TabSheet6") : QStringLiteral("TabSheet7"));
    (inspection ? inspectionPage_ : claimsPage_) = page;
    return page;
}

void TfrmDocument1::deferAttachments(int inspectionPage, int claimsPage)
{
    // Read when their page first shows or their rows are asked for; a page not read has
    // nothing to save (recordWrites writes open rows only).
    for (const auto &[rows, page, category] : {std::tuple{inspections_, inspectionPage, "单证"}, std::tuple{claims_, claimsPage, "索赔"}})
        pageReads_.defer(page, rows, [this, rows = rows, category = QString::fromUtf8(category)] {
            // number() is asked when the read runs, not when it is deferred, so the rows fit the
            // document shown at that time. A failure shows for five seconds in the status bar.
            DbError err;
            if (!quotations::loadFollowUpRows(*rows, number(), category, &err))
                statusBar()->showMessage(err.message, 5000);
        });
}

quotations::FollowUpPage *TfrmDocument1::attachmentPage(int which) const
{
    // Building a page changes nothing a caller sees but its widgets being there.
    const_cast<TfrmDocument1 *>(this)->buildPage(which == 0 ? kInspectionPage : kClaimsPage);
    // Called for its effect: it carries out the deferred read, so the page is handed over with its
    // rows loaded even if its tab was never shown.
    attachmentRows(which);
    return which == 0 ? inspectionPage_ : claimsPage_;
}

// The way to reach these rows from code: need() sees to a read still deferred before returning
// them, which using the members directly would not.
Dataset *TfrmDocument1::attachmentRows(int which) const { return pageReads_.need(which == 0 ? inspections_ : claims_); }

// ---- pages --------------------------------------------------------------------------------------------

void TfrmDocument1::pageShown(int page)
{
    // Building comes first, because the steps after it fill and refresh widgets that exist only
    // then.
    buildPage(page);
    pageReads_.pageShown(page);
    // Recalculated at each showing, so changes made to the header or the lines on other tabs are
    // in the figures when the user looks at them.
    if (page == kCostPage)
        SaveToCost();
    // Records still open are shown as they are; purchasesChanged() closes them when they are out
    // of date, which leads to a fresh read here.
    if (page == kPurchasePage && purchases_ && !purchases_->isOpen())
        CalculatePurchaseQty();
}

} // namespace kv::shipping
