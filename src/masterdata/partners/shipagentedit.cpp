/*
 * Builds the modeless window that edits one service provider, on top of the record handling of
 * `PartnerEditor`. The constructor makes two datasets of its own, freight rates and served
 * customers, and hands them to the base with `addPart`; only then does it build the tool bar, the
 * main form and the tab pages whose grids bind to them. Row commands start from the current tab
 * index, which `rowDataset` turns into a dataset, so the tabs must be added in the order of the
 * `Page` enum. Adding a row and editing a served customer pass `guard()` first, while the dialogs
 * they open receive `refusal()` to ask for themselves.
 */
#include "masterdata/partners/shipagentedit.h"

#include "forms/picktarget.h"
#include "masterdata/partners/partnerdialogs.h"
#include "forms/messages.h"

#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::partners {

namespace {

// A QPointer turns null by itself when the window is destroyed, so `instance()` gives nullptr
// afterwards, not a dangling pointer.
QPointer<TfrmShipAgent> theEditor;


} // namespace

TfrmShipAgent *TfrmShipAgent::instance() { return theEditor; }

TfrmShipAgent *TfrmShipAgent::open(QWidget *parent, const QString &custId, Dataset *list)
{
    // The factory lambda holds `parent` and `list` by reference, so it may run only during this
    // call and must not be stored.
    return openSingle(theEditor, parent, custId, QStringLiteral("服务商信息编辑"), [&] { return new TfrmShipAgent(parent, list); });
}

TfrmShipAgent::TfrmShipAgent(QWidget *parent, Dataset *list)
    : PartnerEditor(PartnerKind::Provider, QStringLiteral("服务商"), QStringLiteral("服务商信息编辑"), QStringLiteral("服务商管理"), parent, list)
{
    setObjectName(QStringLiteral("TfrmShipAgent"));
    // The provider's key is bound as a parameter, not pasted into the SQL text. `order by id`
    // gives the rates a fixed order.
    freight_ = ownPart("adodtstFreight",
                       {QStringLiteral("select * from freight where cust_id=:cust_id order by id"), {{QStringLiteral("cust_id"), loadedKey_}}},
                       QStringLiteral("freight"));
    for (const char *f : {"freight", "baoganfee", "tuoxiangfee", "portfee", "custfee", "qtfee"})
        freight_->setFieldFormat(QString::fromLatin1(f), QStringLiteral("#,0.00"));
    served_ = ownPart("adodtstCustAgent", servedCustomers(loadedKey_), QStringLiteral("custagent"));
    // A customer typed or picked shows its short name and name at once.
    served_->onChange(QStringLiteral("cust_id"), [](Dataset &d) {
        const PartnerNames n = partnerNames(d.db(), d.str(QStringLiteral("cust_id")));
        d.setCalc(QStringLiteral("brief"), n.brief);
        d.setCalc(QStringLiteral("customer"), n.customer);
    });
    addPart(freight_, QStringLiteral("运价资料"));
    addPart(served_, QStringLiteral("指定客户"));

    buildToolBar(QStringLiteral("删除服务商"), QStringLiteral("删除当前服务商资料"), QStringLiteral("显示/隐藏服务商资料"));
    buildLayout([this](QWidget *host) { buildMainPanel(host); });
    buildPages();
    // Connected only after the pages exist: adding the first tab already emits `currentChanged`,
    // and the handler would then run on a half-built window. That early signal is therefore
    // missed, and the explicit `pageChanged(0)` stands in for it.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });
    pageChanged(0);
    resize(1000, 680);
}

void TfrmShipAgent::buildMainPanel(QWidget *host)
{
    QList<forms::FieldSpec> fields = identityFields({QStringLiteral("服务商")}, {QStringLiteral("货代船代"), QStringLiteral("运输公司"), QStringLiteral("快件公司")}, true);
    fields << forms::FieldSpec{.caption = QStringLiteral("中文名称"), .field = QStringLiteral("customer_c"), .span = 2};
    fields << placeFields() << contactFields(true) << businessFields(false);
    buildMainForm(host, fields)->addStretch(1);
}

void TfrmShipAgent::buildPages()
{
    // Tab positions serve as `Page` values: activities 0, freight 1, bank 2, contacts 3,
    // complaints 4, served customers 5. A page inserted or moved here needs the same change in the
    // enum, or the row commands act on another page's dataset.
    addGridPage(QStringLiteral("联系活动"), QStringLiteral("activities"), activity_, activityColumns(), true, [this](forms::LineGrid *g) { addRowMenu(g, false); });
    addGridPage(QStringLiteral("运价资料"), QStringLiteral("freight"), freight_, {
        {.field = QStringLiteral("wdate"), .caption = QStringLiteral("日期")},
        {.field = QStringLiteral("loadport"), .caption = QStringLiteral("装运港"), .width = 140, .onButton = [this](int) { pickPort(QStringLiteral("装运港")); }},
        {.field = QStringLiteral("destport"), .caption = QStringLiteral("目的港"), .width = 140, .onButton = [this](int) { pickPort(QStringLiteral("目的港")); }},
        {.field = QStringLiteral("category"), .caption = QStringLiteral("货柜类别"), .pickList = {QStringLiteral("20尺"), QStringLiteral("40尺"), QStringLiteral("40尺HQ"), QStringLiteral("拼箱")}},
        {.field = QStringLiteral("freight"), .caption = QStringLiteral("海运费(USD)")},
        {.field = QStringLiteral("baoganfee"), .caption = QStringLiteral("报关费")},
        {.field = QStringLiteral("tuoxiangfee"), .caption = QStringLiteral("拖箱费")},
        {.field = QStringLiteral("portfee"), .caption = QStringLiteral("港口费")},
        {.field = QStringLiteral("custfee"), .caption = QStringLiteral("海关费")},
        {.field = QStringLiteral("qtfee"), .caption = QStringLiteral("其它费用")},
    }, true, [this](forms::LineGrid *g) { addRowMenu(g, false); });
    // The bank page is a form, not a grid, so it is added directly and its index is kept in
    // `bankPage_`.
    bankPage_ = pages_->addTab(buildBankPage(true), QStringLiteral("银行资料"));
    addGridPage(QStringLiteral("联系人"), QStringLiteral("contacts"), contactor_, contactColumns(), false, [this](forms::LineGrid *contacts) {
        addRowMenu(contacts, true);
        connect(contacts, &forms::LineGrid::rowActivated, this, [this](int) { editContact(); });
    });
    addGridPage(QStringLiteral("投诉记录"), QStringLiteral("complaints"), complaint_, complaintColumns(QStringLiteral("相关供货厂商"), QStringLiteral("供应商")), true, [this](forms::LineGrid *g) { addRowMenu(g, false); });
    // The customer's number and names are read-only in the grid, which leaves `account` as the one
    // column without that flag. The customer itself is chosen in the dialog that `editServed`
    // opens.
    addGridPage(QStringLiteral("指定客户"), QStringLiteral("served"), served_, {
        {.field = QStringLiteral("cust_id"), .caption = QStringLiteral("客户编号"), .readOnly = true},
        {.field = QStringLiteral("brief"), .caption = QStringLiteral("客户简称"), .readOnly = true},
        {.field = QStringLiteral("customer"), .caption = QStringLiteral("客户名称"), .width = 220, .readOnly = true},
        {.field = QStringLiteral("account"), .caption = QStringLiteral("到付帐号"), .width = 140},
    }, true, [this](forms::LineGrid *served) {
        addRowMenu(served, true);
        connect(served, &forms::LineGrid::rowActivated, this, [this](int) { editServed(); });
    });
}

Dataset *TfrmShipAgent::rowDataset(int page) const
{
    // The bank page has no rows of its own and falls to the default, as does index -1 when no tab
    // is current.
    switch (page) {
    case Activities: return activity_;
    case Freight: return freight_;
    case Contacts: return contactor_;
    case Complaints: return complaint_;
    case Served: return served_;
    default: return nullptr;
    }
}

// These are the same two pages whose row menus are built with `true` in `buildPages`; keep both
// places in step.
bool TfrmShipAgent::editsOn(int page) const { return page == Contacts || page == Served; }

void TfrmShipAgent::addRow()
{
    const int page = pages_->currentIndex();
    if (page == Freight) {
        // The check comes before the append, so a refused user does not leave an empty row behind.
        if (!guard())
            return;
        // A new rate is a 20-foot container rate of this provider.
        appendLinked(freight_, {{QStringLiteral("cust_id"), QStringLiteral("cust_id")}});
        freight_->setValue(QStringLiteral("category"), QStringLiteral("20尺"));
        freight_->post();
    } else if (page == Served) {
        if (!guard())
            return;
        // In this table `cust_id` is the served customer, so the provider's key goes into
        // `shipagent_id`. The freight rows above carry the provider in `cust_id` itself.
        appendLinked(served_, {{QStringLiteral("shipagent_id"), QStringLiteral("cust_id")}});
        // The row is posted first, so the dialog opens on a row that already stands in the
        // dataset. The lambda lets the dialog ask for the refusal when it needs it, instead of
        // getting an answer fixed now.
        served_->post();
        TfrmCustAgent::edit(this, served_, [this] { return refusal(); });
    } else {
        PartnerEditor::addRow();
    }
}

void TfrmShipAgent::deleteRow()
{
    deleteCurrent(rowDataset(pages_->currentIndex()), QStringLiteral("删除资料？"));
}

void TfrmShipAgent::editRecord()
{
    if (pages_->currentIndex() == Served)
        editServed();
    else
        PartnerEditor::editRecord();
}

void TfrmShipAgent::editServed()
{
    // The empty test comes first: with no served customer there is nothing to edit, and the modify
    // check is not even made.
    if (served_->isEmpty() || !guard())
        return;
    TfrmCustAgent::edit(this, served_, [this] { return refusal(); });
}

void TfrmShipAgent::pickPort(const QString &portList)
{
    if (freight_->isEmpty())
        return;
    // Only "装运港" selects `loadport`; any other text selects `destport`. The caption doubles as the
    // key here, so a reworded caption in `buildPages` must not be passed on without changing this
    // test.
    auto target = std::make_shared<forms::FieldPickTarget>(freight_, portList == QStringLiteral("装运港") ? QStringLiteral("loadport") : QStringLiteral("destport"),
                                                           QStringLiteral("portname_e"));
    // No `guard()` is called before the dictionary opens; the check travels with the target as a
    // callback instead.
    target->setGuard([this] { return refusal(); });
    forms::openPicker(QStringLiteral("TfrmPort"), this, target, {{QStringLiteral("category"), portList}, {QStringLiteral("port"), portList}});
}

} // namespace kv::partners

#include "moc_shipagentedit.cpp"
