/*
 * Builds the modeless window that edits one supplier and shows its inquiry, contract and payment
 * histories. The editable parts are bound to grids at once, whereas the three history queries
 * start empty and get a loader each in `deferHistories`, which `history()` sets off when a list is
 * first needed. Commands look at the current tab index, so the order in which `buildPages` adds
 * tabs must equal the `Page` enum. The picture commands share `lastPictureList_`, which keeps the
 * browser on a history list after the user has moved to another page.
 */
#include "masterdata/partners/supplieredit.h"
#include "data/engine/datasetutil.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/rules/paymentrules.h"
#include "forms/picktarget.h"
#include "masterdata/partners/partnerdialogs.h"
#include "masterdata/pictures/picturebrowser.h"
#include "forms/commands.h"
#include "forms/messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::partners {

namespace {

// Cleared by Qt when the window is destroyed, which lets `open` and `instance` share it without
// any reset on close.
QPointer<TfrmSupplier> theEditor;


} // namespace

TfrmSupplier *TfrmSupplier::instance() { return theEditor; }

TfrmSupplier *TfrmSupplier::open(QWidget *parent, const QString &custId, Dataset *list)
{
    return openSingle(theEditor, parent, custId, QStringLiteral("供应商信息编辑"), [&] { return new TfrmSupplier(parent, list); });
}

TfrmSupplier::TfrmSupplier(QWidget *parent, Dataset *list)
    : PartnerEditor(PartnerKind::Supplier, QStringLiteral("供货商"), QStringLiteral("供应商信息编辑"), QStringLiteral("供货商管理"), parent, list)
{
    setObjectName(QStringLiteral("TfrmSupplier"));
    // Unlike the history queries, this dataset is looked up by name in the business data module.
    // The module must exist before the window is made, since its pointer is used here directly.
    equipment_ = dtmdlBusiness->dataset(QStringLiteral("adoEquip"));
    addPart(equipment_, QStringLiteral("设备"));
    readAgain(equipment_);

    // These start without a query text, but the objects must exist now because `buildPages` binds
    // grids to them. Their SQL is supplied by the loaders in `deferHistories`.
    inquiries_ = ownQuery("adoHisPrice", {});
    contracts_ = ownQuery("adodtstCust_contract", {});
    payables_ = ownQuery("adodtstFukuanMX", {});

    using forms::CommandUse;
    // `when` is a test, not a value, so the picture command's state can be worked out anew as the
    // page changes. Printing carries no such test.
    buildToolBar(QStringLiteral("删除供应商"), QStringLiteral("删除当前供应商资料"), QStringLiteral("显示/隐藏供应商资料"), {
        // The picture browser follows the inquiry or contract history shown.
        {.id = int(PartnerCommand::ShowPicture), .caption = QStringLiteral("显示图片"), .toolTip = QStringLiteral("显示所选商品的图片"),
         .run = [this] { showPicture(); }, .use = CommandUse::Always,
         .when = [this] { return currentPage() == Inquiries || currentPage() == Contracts; }},
        {.id = int(PartnerCommand::Print), .caption = QStringLiteral("打印"), .run = [this] { print(); }, .use = CommandUse::Always},
    });
    buildLayout([this](QWidget *host) { buildMainPanel(host); });
    buildPages();
    // The loaders are registered before the tab signal is connected, so the first visit to a
    // history page finds its loader in place.
    deferHistories();
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });
    // The signal for the first tab was emitted while the pages were being built, before the
    // connection, so page 0 is announced by hand.
    pageChanged(0);
    resize(1000, 720);
}

void TfrmSupplier::buildMainPanel(QWidget *host)
{
    QList<forms::FieldSpec> fields = identityFields({QStringLiteral("供应商")}, {QStringLiteral("产品供应商"), QStringLiteral("材料供应商")}, false);
    fields << placeFields() << contactFields(false) << businessFields(true)
           << notesField(QStringLiteral("厂商说明"), forms::Control::Text, 3);
    buildMainForm(host, fields)->addStretch(1);
}

void TfrmSupplier::buildPages()
{
    using forms::Footer;
    // Production capacity and equipment.
    auto *capacity = new QWidget(pages_);
    // This page joins a form and a grid with its own buttons, so it is put together by hand. What
    // the other pages get through `addGridPage`, such as the entry in `grids_`, has to be done
    // here explicitly.
    auto *capacityLayout = new QVBoxLayout(capacity);
    // The form is bound to `customer_`, so the capacity fields belong to the supplier's main
    // record; only the equipment below has a dataset with rows.
    forms::Form *capacityForm = switchedForm(customer_);
    capacityLayout->addWidget(capacityForm->build({
        {.caption = QStringLiteral("厂房情况"), .field = QStringLiteral("factory"), .span = 3},
        {.caption = QStringLiteral("管理人员"), .field = QStringLiteral("engineer"), .control = forms::Control::Integer},
        {.caption = QStringLiteral("工人数量"), .field = QStringLiteral("worker"), .control = forms::Control::Integer},
        {.caption = QStringLiteral("生产能力"), .field = QStringLiteral("ablity")},
    }, 3, capacity));
    auto *equipButtons = new QHBoxLayout;
    // Takes a member function pointer so that both buttons share one set-up. `kvChanges` is a
    // dynamic property, found by its name at run time: a misspelling compiles and simply goes
    // unnoticed.
    auto equipButton = [this, capacity, equipButtons](const QString &text, const char *name, void (TfrmSupplier::*fn)()) {
        auto *b = new QToolButton(capacity);
        b->setText(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("kvChanges", true);
        connect(b, &QToolButton::clicked, this, fn);
        equipButtons->addWidget(b);
    };
    equipButton(QStringLiteral("增加一行"), "btnAddEquipment", &TfrmSupplier::addEquipment);
    equipButton(QStringLiteral("删除一行"), "btnDeleteEquipment", &TfrmSupplier::deleteEquipment);
    equipButtons->addStretch(1);
    capacityLayout->addLayout(equipButtons);
    auto *equipGrid = new forms::LineGrid(capacity);
    equipGrid->setObjectName(QStringLiteral("equipment"));
    equipGrid->setAccessibleCaption(QStringLiteral("设备"));
    equipGrid->setColumns(equipment_, {
        {.field = QStringLiteral("equipment"), .caption = QStringLiteral("设备名称"), .width = 200},
        {.field = QStringLiteral("quatity"), .caption = QStringLiteral("数量和单位"), .width = 120},
        {.field = QStringLiteral("newold"), .caption = QStringLiteral("新旧程度"), .pickList = {QStringLiteral("新设备"), QStringLiteral("旧设备"), QStringLiteral("半新设备")}},
        {.field = QStringLiteral("origin"), .caption = QStringLiteral("原产国"), .width = 120},
    });
    equipGrid->setProperty("kvEditable", true);
    // The key is the object name, so `setObjectName` must have run before; otherwise the grid
    // would be filed under an empty name.
    grids_.insert(equipGrid->objectName(), equipGrid);
    // With this policy Qt shows the view's own actions as its context menu, so adding the actions
    // below is enough. They are children of the view and are deleted with it.
    equipGrid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto &[text, fn] : {std::pair{QStringLiteral("增加一行"), &TfrmSupplier::addEquipment},
                                   std::pair{QStringLiteral("删除一行"), &TfrmSupplier::deleteEquipment}}) {
        auto *a = new QAction(text, equipGrid->view());
        connect(a, &QAction::triggered, this, fn);
        equipGrid->view()->addAction(a);
    }
    capacityLayout->addWidget(equipGrid, 1);
    // Must stay the first tab: `Capacity` is 0, and the pages that follow take 1 (`Activities`) to
    // 9 (`Complaints`) in the order they are added.
    pages_->addTab(capacity, QStringLiteral("生产能力"));

    addGridPage(QStringLiteral("联系活动"), QStringLiteral("activities"), activity_, activityColumns(), true, [this](forms::LineGrid *g) { addRowMenu(g, false); });
    addGridPage(QStringLiteral("历史信息"), QStringLiteral("finished"), finished_, finishedColumns(), false);
    addGridPage(QStringLiteral("机会信息"), QStringLiteral("opportunities"), opportunity_, opportunityColumns(), true, [this](forms::LineGrid *g) { addRowMenu(g, false); });

    // The history grids' menus; a click moves an open picture browser to the clicked line.
    auto pictureAction = [this](QTableView *view) {
        auto *a = new QAction(QStringLiteral("显示图片"), view);
        connect(a, &QAction::triggered, this, [this] { showPicture(); });
        view->addAction(a);
        connect(view, &QTableView::clicked, this, [this] { followPicture(); });
    };
    // This page has no dataset in `rowDataset`, because inquiries are made in a dialog and not
    // typed in the grid. Its menu is therefore built here, with an add action that leads to
    // `quickInquiry`.
    addGridPage(QStringLiteral("询价记录"), QStringLiteral("inquiryHistory"), inquiries_, priceHistoryColumns(true), false,
                [this, pictureAction](forms::LineGrid *inquiryGrid) {
                    inquiryGrid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
                    auto *addInquiry = new QAction(QStringLiteral("增加一行"), inquiryGrid->view());
                    connect(addInquiry, &QAction::triggered, this, [this] { quickInquiry(); });
                    inquiryGrid->view()->addAction(addInquiry);
                    pictureAction(inquiryGrid->view());
                });
    addGridPage(QStringLiteral("成交记录"), QStringLiteral("contractHistory"), contracts_, contractHistoryColumns(true), false,
                [pictureAction](forms::LineGrid *contractGrid) {
                    contractGrid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
                    pictureAction(contractGrid->view());
                });

    // The footer counts the lines under the invoice column and sums the three amount columns.
    // `payamount` and `yqts` rely on the payable rules that the loader installs before it opens
    // the query.
    addGridPage(QStringLiteral("付款记录"), QStringLiteral("payables"), payables_, {
        {.field = QStringLiteral("invoice_id"), .caption = QStringLiteral("外销发票"), .footer = Footer::Count},
        {.field = QStringLiteral("wxht"), .caption = QStringLiteral("出口合同")},
        {.field = QStringLiteral("购货合同"), .caption = QStringLiteral("购货合同")},
        {.field = QStringLiteral("curency"), .caption = QStringLiteral("货币")},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("进仓金额"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.00")},
        {.field = QStringLiteral("amount1"), .caption = QStringLiteral("已付金额"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.00")},
        {.field = QStringLiteral("payamount"), .caption = QStringLiteral("应付金额"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.00")},
        {.field = QStringLiteral("shipment"), .caption = QStringLiteral("装船日期"), .width = 90},
        {.field = QStringLiteral("yfkrq"), .caption = QStringLiteral("付款期限"), .width = 90},
        {.field = QStringLiteral("yqts"), .caption = QStringLiteral("逾期天数")},
        {.field = QStringLiteral("salesman"), .caption = QStringLiteral("业务员")},
    }, false);

    bankPage_ = pages_->addTab(buildBankPage(true), QStringLiteral("银行资料"));
    addGridPage(QStringLiteral("联系人"), QStringLiteral("contacts"), contactor_, contactColumns(), false, [this](forms::LineGrid *contacts) {
        addRowMenu(contacts, true);
        connect(contacts, &forms::LineGrid::rowActivated, this, [this](int) { editContact(); });
    });
    addGridPage(QStringLiteral("投诉记录"), QStringLiteral("complaints"), complaint_, complaintColumns(QStringLiteral("投诉人"), QStringLiteral("客户")), true, [this](forms::LineGrid *g) { addRowMenu(g, false); });
}

void TfrmSupplier::deferHistories()
{
    // The connection is copied into each loader, while `loadedKey_` is read through `this` when
    // the loader runs. `CheckRefrence` is also called only then, so the scope is the one in force
    // when the history is read, not when the window opened.
    const Db db = customer_->db();
    deferHistory(Inquiries, inquiries_, [this, db] {
        openQuery(inquiries_, supplierInquiryHistory(loadedKey_, CheckRefrence(db, QStringLiteral("询价记录"), QStringLiteral("供货商"))));
        formatMoney(inquiries_);
    });
    deferHistory(Contracts, contracts_, [this, db] {
        openQuery(contracts_, supplierContractHistory(loadedKey_, CheckRefrence(db, QStringLiteral("成交记录"), QStringLiteral("供货商"))));
        formatMoney(contracts_);
    });
    // The payable goods with the rules of the payment window: what is still to pay, the due
    // date and the days overdue by the data module's clock.
    deferHistory(Payables, payables_, [this, db] {
        // The order matters: field types, then the rules, then the query. The rows thus arrive in
        // a dataset that already knows which fields are dates or numbers and how to compute the
        // rest.
        for (const char *f : {"shipment", "etd", "kprq", "tzkprq"})
            payables_->setFieldType(QString::fromLatin1(f), FieldType::DateTime);
        for (const char *f : {"amount", "amount1", "fkqx"})
            payables_->setFieldType(QString::fromLatin1(f), FieldType::Double);
        payables_->setFieldType(QStringLiteral("扣款"), FieldType::Double);
        // The document module may be absent; the rules then work with a default context.
        rules::installGoodsPayableRules(*payables_, dtmdlDocument ? dtmdlDocument->rules() : rules::RuleContext{});
        // The scope asked for is that of "购货记录", although the page is titled "付款记录".
        openQuery(payables_, supplierPayableGoods(loadedKey_, CheckRefrence(db, QStringLiteral("购货记录"), QStringLiteral("供货商"))));
        formatMoney(payables_);
    });
}

Dataset *TfrmSupplier::rowDataset(int page) const
{
    // The finished, inquiry, contract, payment and bank pages fall to the default: none of them
    // offers rows to edit directly.
    switch (page) {
    case Capacity: return equipment_;
    case Activities: return activity_;
    case Opportunities: return opportunity_;
    case Contacts: return contactor_;
    case Complaints: return complaint_;
    default: return nullptr;
    }
}

// Inquiries is the exception, as its rows are added through a dialog. So page 4 gives true without
// a row dataset, while page 5, the contracts, gives false.
bool TfrmSupplier::addsOn(int page) const { return page == Inquiries || rowDataset(page) != nullptr; }

void TfrmSupplier::addRow()
{
    // Capacity and inquiries need their own way of adding; the remaining pages use the general one
    // of the base class.
    switch (pages_->currentIndex()) {
    case Capacity: addEquipment(); return;
    case Inquiries: quickInquiry(); return;
    default: PartnerEditor::addRow();
    }
}

void TfrmSupplier::deleteRow()
{
    // Equipment goes its own way so that the question names the equipment record and the page's
    // button, menu and this command behave alike.
    if (pages_->currentIndex() == Capacity)
        deleteEquipment();
    else
        PartnerEditor::deleteRow();
}

void TfrmSupplier::addEquipment()
{
    if (!guard())
        return;
    // The new row takes the supplier's `cust_id` and is posted straight away, so it stands in the
    // list with its other columns still to be typed.
    appendLinked(equipment_, {{QStringLiteral("cust_id"), QStringLiteral("cust_id")}});
    equipment_->post();
}

void TfrmSupplier::deleteEquipment() { deleteCurrent(equipment_, QStringLiteral("删除当前设备记录？")); }

void TfrmSupplier::quickInquiry()
{
    if (!guard())
        return;
    // The right passed on is the one for "询价单", separate from the check on the supplier made by
    // `guard()`. The dialog lives on the stack and blocks until it is closed.
    TfrmXunjia dlg(this, loadedKey_, permitFor(customer_->db(), QStringLiteral("询价单")));
    dlg.exec();
    // The result of `exec()` is not used: a non-empty `created()` is the sign that an inquiry was
    // made. The history is then read again before `locate`, since the new row is not in the rows
    // read earlier.
    if (!dlg.created().isEmpty()) {
        history(inquiries_)->requery();
        inquiries_->locate(QStringLiteral("pricelist_id"), dlg.created());
    }
}

Dataset *TfrmSupplier::pictureList(int page) const
{
    // Goes through `history()` and not the bare pointer, so that the list is read before the
    // browser uses it.
    if (page == Inquiries)
        return history(inquiries_);
    if (page == Contracts)
        return history(contracts_);
    return nullptr;
}

std::optional<pictures::PictureSource> TfrmSupplier::pictureSource() const
{
    // Other pages leave the browser on the history list it showed last.
    Dataset *list = pictureList(pages_->currentIndex());
    // Say the browser was opened on the contracts and the user turns to the contacts: the current
    // page gives no list, so the contracts stay the source. If no list was remembered, or it has
    // been destroyed, the inquiries are used.
    if (!list)
        list = lastPictureList_ ? lastPictureList_.data() : history(inquiries_);
    return pictures::catalogueSource(list, QStringLiteral("gsitem"));
}

void TfrmSupplier::showPicture()
{
    if (!pictureList(pages_->currentIndex())) {
        showMessage(this, messageTitle(), QStringLiteral("请在“询价记录”或“成交记录”中选择商品。"));
        return;
    }
    // Remembered for later, when the user is on a page without a picture list; `pictureSource`
    // then falls back on it.
    lastPictureList_ = pictureList(pages_->currentIndex());
    if (!pictures::openBrowser(this, kPictureCode, pictures::BrowserKind::One))
        showMessage(this, messageTitle(), commandMissingText());
}

void TfrmSupplier::followPicture()
{
    // A click only moves a browser that already exists. Without this test, each click on a history
    // line would open one.
    if (!pictureList(pages_->currentIndex()) || !pictures::TfrmPic::existing())
        return;
    lastPictureList_ = pictureList(pages_->currentIndex());
    // The result is ignored on purpose of a quiet click: only the explicit command in
    // `showPicture` reports a failure.
    pictures::openBrowser(this, kPictureCode, pictures::BrowserKind::One);
}

void TfrmSupplier::print()
{
    // Each pair is a printed title and the object name of a grid, which must match the name given
    // in `buildPages`. The equipment grid and the bank form are not in the list.
    printGrids(QStringLiteral("TfrmSupplierPrint"), {{QStringLiteral("联系活动"), QStringLiteral("activities")}, {QStringLiteral("历史信息"), QStringLiteral("finished")},
                                       {QStringLiteral("机会信息"), QStringLiteral("opportunities")}, {QStringLiteral("询价记录"), QStringLiteral("inquiryHistory")},
                                       {QStringLiteral("成交记录"), QStringLiteral("contractHistory")}, {QStringLiteral("付款记录"), QStringLiteral("payables")},
                                       {QStringLiteral("联系人"), QStringLiteral("contacts")}, {QStringLiteral("投诉记录"), QStringLiteral("complaints")}}, 4);
}

} // namespace kv::partners

#include "moc_supplieredit.cpp"
