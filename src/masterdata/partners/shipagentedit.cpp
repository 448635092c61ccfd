#include "masterdata/partners/shipagentedit.h"

#include "forms/picktarget.h"
#include "masterdata/partners/partnerdialogs.h"
#include "shell/messages.h"

#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::partners {

namespace {

QPointer<TfrmShipAgent> theEditor;

QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

TfrmShipAgent *TfrmShipAgent::instance() { return theEditor; }

TfrmShipAgent *TfrmShipAgent::open(QWidget *parent, const QString &custId, Dataset *list)
{
    return openSingle(theEditor, parent, custId, u("服务商信息编辑"), [&] { return new TfrmShipAgent(parent, list); });
}

TfrmShipAgent::TfrmShipAgent(QWidget *parent, Dataset *list)
    : PartnerEditor(PartnerKind::Provider, u("服务商"), u("服务商信息编辑"), u("服务商管理"), parent, list)
{
    setObjectName(u("TfrmShipAgent"));
    freight_ = ownPart("adodtstFreight",
                       {u("select * from freight where cust_id=:cust_id order by id"), {{u("cust_id"), loadedKey_}}},
                       u("freight"));
    for (const char *f : {"freight", "baoganfee", "tuoxiangfee", "portfee", "custfee", "qtfee"})
        freight_->setFieldFormat(QString::fromLatin1(f), u("#,0.00"));
    served_ = ownPart("adodtstCustAgent", servedCustomers(loadedKey_), u("custagent"));
    // A customer typed or picked shows its short name and name at once.
    served_->onChange(u("cust_id"), [](Dataset &d) {
        const PartnerNames n = partnerNames(d.db(), d.str(u("cust_id")));
        d.setCalc(u("brief"), n.brief);
        d.setCalc(u("customer"), n.customer);
    });
    addPart(freight_, u("运价资料"));
    addPart(served_, u("指定客户"));

    buildToolBar(u("删除服务商"), u("删除当前服务商资料"), u("显示/隐藏服务商资料"));
    buildLayout([this](QWidget *host) { buildMainPanel(host); });
    buildPages();
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });
    pageChanged(0);
    resize(1000, 680);
}

void TfrmShipAgent::buildMainPanel(QWidget *host)
{
    QList<forms::FieldSpec> fields = identityFields({u("服务商")}, {u("货代船代"), u("运输公司"), u("快件公司")}, true);
    fields << forms::FieldSpec{.caption = u("中文名称"), .field = u("customer_c"), .span = 2};
    fields << placeFields() << contactFields(true) << businessFields(false);
    buildMainForm(host, fields)->addStretch(1);
}

void TfrmShipAgent::buildPages()
{
    addRowMenu(addGridPage(u("联系活动"), u("activities"), activity_, activityColumns(), true), false);
    addRowMenu(addGridPage(u("运价资料"), u("freight"), freight_, {
        {.field = u("wdate"), .caption = u("日期")},
        {.field = u("loadport"), .caption = u("装运港"), .width = 140, .onButton = [this](int) { pickPort(u("装运港")); }},
        {.field = u("destport"), .caption = u("目的港"), .width = 140, .onButton = [this](int) { pickPort(u("目的港")); }},
        {.field = u("category"), .caption = u("货柜类别"), .pickList = {u("20尺"), u("40尺"), u("40尺HQ"), u("拼箱")}},
        {.field = u("freight"), .caption = u("海运费(USD)")},
        {.field = u("baoganfee"), .caption = u("报关费")},
        {.field = u("tuoxiangfee"), .caption = u("拖箱费")},
        {.field = u("portfee"), .caption = u("港口费")},
        {.field = u("custfee"), .caption = u("海关费")},
        {.field = u("qtfee"), .caption = u("其它费用")},
    }, true), false);
    bankPage_ = pages_->addTab(buildBankPage(true), u("银行资料"));
    auto *contacts = addGridPage(u("联系人"), u("contacts"), contactor_, contactColumns(), false);
    addRowMenu(contacts, true);
    connect(contacts, &forms::LineGrid::rowActivated, this, [this](int) { editContact(); });
    addRowMenu(addGridPage(u("投诉记录"), u("complaints"), complaint_, complaintColumns(u("相关供货厂商"), u("供应商")), true), false);
    auto *served = addGridPage(u("指定客户"), u("served"), served_, {
        {.field = u("cust_id"), .caption = u("客户编号"), .readOnly = true},
        {.field = u("brief"), .caption = u("客户简称"), .readOnly = true},
        {.field = u("customer"), .caption = u("客户名称"), .width = 220, .readOnly = true},
        {.field = u("account"), .caption = u("到付帐号"), .width = 140},
    }, true);
    addRowMenu(served, true);
    connect(served, &forms::LineGrid::rowActivated, this, [this](int) { editServed(); });
}

Dataset *TfrmShipAgent::rowDataset(int page) const
{
    switch (page) {
    case Activities: return activity_;
    case Freight: return freight_;
    case Contacts: return contactor_;
    case Complaints: return complaint_;
    case Served: return served_;
    default: return nullptr;
    }
}

bool TfrmShipAgent::editsOn(int page) const { return page == Contacts || page == Served; }

void TfrmShipAgent::addRow()
{
    const int page = pages_->currentIndex();
    if (page == Freight) {
        if (!guard())
            return;
        // A new rate is a 20-foot container rate of this provider.
        appendLinked(freight_, {{u("cust_id"), u("cust_id")}});
        freight_->setValue(u("category"), u("20尺"));
        freight_->post();
    } else if (page == Served) {
        if (!guard())
            return;
        appendLinked(served_, {{u("shipagent_id"), u("cust_id")}});
        served_->post();
        TfrmCustAgent::edit(this, served_, [this] { return refusal(); });
    } else {
        PartnerEditor::addRow();
    }
}

void TfrmShipAgent::deleteRow()
{
    deleteCurrent(rowDataset(pages_->currentIndex()), u("删除资料？"));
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
    if (served_->isEmpty() || !guard())
        return;
    TfrmCustAgent::edit(this, served_, [this] { return refusal(); });
}

void TfrmShipAgent::pickPort(const QString &portList)
{
    if (freight_->isEmpty())
        return;
    auto target = std::make_shared<forms::FieldPickTarget>(freight_, portList == u("装运港") ? u("loadport") : u("destport"),
                                                           u("portname_e"));
    target->setGuard([this] { return refusal(); });
    forms::openPicker(u("TfrmPort"), this, target, {{u("category"), portList}, {u("port"), portList}});
}

} // namespace kv::partners
