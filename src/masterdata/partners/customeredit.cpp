#include "masterdata/partners/customeredit.h"

#include "data/databusiness.h"
#include "data/dataset.h"
#include "data/documentdata.h"
#include "data/globals.h"
#include "forms/form.h"
#include "forms/picktarget.h"
#include "lists/recordcommands.h"
#include "masterdata/partners/partnerdialogs.h"
#include "platform/picture/picture.h"
#include "shell/dosmove.h"
#include "shell/messages.h"
#include "shell/openaddress.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::partners {

namespace {

QPointer<TfrmCustomerEdit> theEditor;

QString u(const char *s) { return QString::fromUtf8(s); }

// The fourteen data items a shipping-mark line may stand for.
const QStringList &markItems()
{
    static const QStringList items{u("无"), u("客户订单"), u("公司货号"), u("客户货号"), u("英文商品名称"),
                                   u("英文品名描述"), u("每箱毛重"), u("每箱净重"), u("长X宽X高"), u("内盒数量"),
                                   u("每箱数量"), u("件数"), u("颜色"), u("条形码")};
    return items;
}

const char *const kMarkCaptions[4] = {"外箱主唛", "外箱侧唛", "内盒主唛", "内盒侧唛"};

} // namespace

TfrmCustomerEdit *TfrmCustomerEdit::instance() { return theEditor; }

TfrmCustomerEdit *TfrmCustomerEdit::open(QWidget *parent, const QString &custId, Mode mode, Dataset *list)
{
    if (theEditor) {
        if (theEditor->custId().compare(custId.trimmed(), Qt::CaseInsensitive) == 0 && theEditor->mode() == mode) {
            theEditor->show();
            theEditor->raise();
            theEditor->activateWindow();
            return theEditor;
        }
        if (!theEditor->close())
            return theEditor;
    }
    Dataset *customer = dtmdlBusiness ? dtmdlBusiness->dataset(u("adodtstCustomer")) : nullptr;
    if (!customer)
        return nullptr;
    if (!customer->isOpen() || customer->str(u("cust_id")).compare(custId.trimmed(), Qt::CaseInsensitive) != 0) {
        customer->cancelBatch();
        customer->setSql(u("select * from customer where cust_id=:cust_id"));
        customer->setParam(u("cust_id"), custId.trimmed());
        DbError err;
        if (!customer->open(&err)) {
            showMessage(parent, u("客户信息编辑"), err.message);
            return nullptr;
        }
    }
    if (customer->isEmpty()) {
        showMessage(parent, u("客户信息编辑"), u("找不到客户“%1”。").arg(custId.trimmed()));
        return nullptr;
    }
    theEditor = new TfrmCustomerEdit(parent, mode, list);
    theEditor->show();
    theEditor->refreshState();
    return theEditor;
}

TfrmCustomerEdit::TfrmCustomerEdit(QWidget *parent, Mode mode, Dataset *list)
    : EditorBase(u("客户"), parent), mode_(mode), list_(list)
{
    setObjectName(u("TfrmCustomerEdit"));
    setWindowTitle(u("客户信息编辑"));
    if (parent)
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
    auto ds = [](const char *name) { return dtmdlBusiness->dataset(QString::fromLatin1(name)); };
    customer_ = ds("adodtstCustomer");
    activity_ = ds("adodtstActivity");
    finished_ = ds("adodtstFinish");
    opportunity_ = ds("adodtstOpportunity");
    contactor_ = ds("adodtstContactor");
    bank_ = ds("adodtstCustbank");
    complaint_ = ds("adodtstComplaint");
    for (int k = 0; k < 4; ++k)
        marks_[k] = ds(qPrintable(QStringLiteral("adoMark%1").arg(k + 1)));
    loadedKey_ = customer_->str(u("cust_id"));

    setMaster(customer_, u("客户资料"));
    addPart(activity_, u("联系活动"));
    addPart(opportunity_, u("机会信息"));
    addPart(contactor_, u("联系人"));
    addPart(bank_, u("银行资料"));
    addPart(complaint_, u("投诉记录"));
    for (int k = 0; k < 4; ++k)
        addPart(marks_[k], u(kMarkCaptions[k]));
    setCloseMode(mode_ == Mode::Edit ? CloseMode::Save : CloseMode::Ask);
    takeRights();

    // The satellites follow the customer; each opens on this customer now.
    for (Dataset *d : {activity_, finished_, opportunity_, contactor_, bank_, complaint_, marks_[0], marks_[1], marks_[2], marks_[3]})
        if (d && !d->isOpen())
            d->open();

    const Db db = customer_->db();
    auto own = [this, &db](const char *name, const QString &sql) {
        auto *d = new Dataset(db, QString::fromLatin1(name), this);
        d->setSql(sql);
        d->setReadOnly(true);
        return d;
    };
    countries_ = own("countries", {});
    types_ = own("types", u("select mc from leixing order by mc"));
    sources_ = own("sources", u("select item from samplefrom order by item"));
    types_->open();
    sources_->open();
    loadCountries(true);
    quoteHistory_ = own("adoHisPrice", {});
    contractHistory_ = own("adodtstCust_contract", {});
    shipmentHistory_ = own("adodtstShipment", {});
    agents_ = own("adoAppointAgent", u("select a.shipagent_id, b.brief, b.customer, b.contactor, b.tel, b.fax, b.email, b.address "
                                       "from custagent a left join customer b on a.shipagent_id = b.cust_id "
                                       "where a.cust_id = :cust_id order by a.id"));
    agents_->setParam(u("cust_id"), loadedKey_);
    agents_->open();
    picture_ = new Dataset(db, u("adoCustPic"), this);
    picture_->setSql(u("select * from custpicture where cust_id=:cust_id"));
    picture_->setParam(u("cust_id"), loadedKey_);
    picture_->open();

    buildToolBar();
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *split = new QSplitter(Qt::Vertical, central);
    dataPanel_ = new QWidget(split);
    dataPanel_->setObjectName(u("Panel1"));
    buildMainPanel(dataPanel_);
    pages_ = new QTabWidget(split);
    pages_->setObjectName(u("PageControl1"));
    split->addWidget(dataPanel_);
    split->addWidget(pages_);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    setCentralWidget(central);
    buildPages();
    openHistories();
    loadPicture();
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmCustomerEdit::pageChanged);
    pageChanged(0);
    DosMove::install(dataPanel_);
    resize(1000, 720);
}

QString TfrmCustomerEdit::custId() const { return loadedKey_; }

QAction *TfrmCustomerEdit::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TfrmCustomerEdit::buildToolBar()
{
    auto *bar = addToolBar(u("工具栏"));
    bar->setObjectName(u("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add = [this, bar](const QString &text, const QString &tip, const char *name, void (TfrmCustomerEdit::*fn)()) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    add(u("删除客户"), u("删除当前客户资料"), "btnDeleteCustomer", &TfrmCustomerEdit::deleteCustomer);
    bar->addSeparator();
    add(u("增加一行"), u("增加一行记录"), "btnAddRow", &TfrmCustomerEdit::addRow)->setShortcut(QKeySequence(u("Ctrl+A")));
    add(u("删除一行"), u("删除一行记录"), "btnDeleteRow", &TfrmCustomerEdit::deleteRow)->setShortcut(QKeySequence(u("Ctrl+L")));
    QAction *panel = bar->addAction(u("显示/隐藏客户资料"));
    panel->setObjectName(u("btnPanel"));
    connect(panel, &QAction::triggered, this, [this] { dataPanel_->setVisible(!dataPanel_->isVisible()); });
    bar->addSeparator();
    add(u("锁定"), u("锁定记录"), "tlbtSP", &TfrmCustomerEdit::lockRecord);
    add(u("解锁"), u("解除锁定"), "tlbtUnSP", &TfrmCustomerEdit::unlockRecord);
    bar->addSeparator();
    add(u("打印"), u("打印"), "btnPrint", &TfrmCustomerEdit::print);
    QAction *saveAct = bar->addAction(u("保存"));
    saveAct->setObjectName(u("btnSave"));
    saveAct->setShortcut(QKeySequence::Save);
    connect(saveAct, &QAction::triggered, this, [this] { save(); });
    QAction *closeAct = bar->addAction(u("关闭"));
    closeAct->setObjectName(u("btnClose"));
    closeAct->setToolTip(u("关闭客户信息窗口"));
    connect(closeAct, &QAction::triggered, this, &QWidget::close);
}

void TfrmCustomerEdit::pickPhrase(const QString &picker, const QString &field, const QVariantMap &options)
{
    auto target = std::make_shared<forms::FieldPickTarget>(customer_, field, options.value(u("column"), u("mc")).toString(),
                                                           options.value(u("join")).toBool() ? forms::JoinMode::AppendComma
                                                                                             : forms::JoinMode::Replace);
    target->setGuard([this]() { return isReadOnly() ? std::optional<QString>(u("您没有修改数据的权限。")) : refusal(); });
    forms::openPicker(picker, this, target, options);
    form_->refresh();
}

void TfrmCustomerEdit::buildMainPanel(QWidget *host)
{
    using forms::Control;
    using forms::FieldSpec;
    auto *h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    form_ = new forms::Form(customer_, this);
    Dataset *persons = dtmdlBusiness->adodtstPerson;
    const QList<FieldSpec> fields{
        {.caption = u("编    号"), .field = u("cust_id"), .readOnly = forms::Always, .objectName = u("DBEdit1")},
        {.caption = u("性    质"), .field = u("catrgory"), .control = Control::Combo, .items = {u("国外客户"), u("国内客户")}},
        {.caption = u("分    类"), .field = u("fenlei"), .control = Control::Combo, .items = {u("客户")}},
        {.caption = u("名    称"), .field = u("customer"), .span = 2},
        {.caption = u("细 分 类"), .field = u("xifeng"), .control = Control::Combo,
         .items = {u("大客户"), u("重要客户"), u("特殊客户"), u("潜在客户")}},
        {.caption = u("中文名称"), .field = u("customer_c"), .span = 2},
        {.caption = u("简    称"), .field = u("brief")},
        {.caption = u("地    址"), .field = u("address"), .control = Control::Memo, .span = 3},
        {.caption = u("国    家"), .field = u("state"), .control = Control::Lookup, .list = countries_,
         .listKey = u("GJMC_E"), .listShow = u("GJMC")},
        {.caption = u("国家中文名"), .field = u("state_c"), .readOnly = forms::Always},
        {.caption = u("邮政编码"), .field = u("zip")},
        {.caption = u("我方联系人"), .field = u("salesman"), .control = Control::Lookup, .list = persons,
         .listKey = u("name")},
        {.caption = u("部    门"), .field = u("depart"), .readOnly = forms::Always},
        {.caption = u("状    态"), .field = u("zt"), .control = Control::Combo, .items = {u("活跃"), u("停顿"), u("流失")}},
        {.caption = u("负 责 人"), .field = u("contactor")},
        {.caption = u("职    务"), .field = u("position")},
        {.caption = u("电    话"), .field = u("tel")},
        {.caption = u("传    真"), .field = u("fax")},
        {.caption = u("移动电话"), .field = u("mobile")},
        {.caption = u("MSN "), .field = u("msn")},
        {.caption = u("SKYPE"), .field = u("skype")},
        {.caption = u("电子邮件"), .field = u("email"),
         .onDoubleClick = [this] { openAddress(this, customer_->str(u("email")), AddressKind::Mail); },
         .toolTip = u("双击鼠标左键，可以给客户发电子邮件")},
        {.caption = u("网    址"), .field = u("webadd"),
         .onDoubleClick = [this] { openAddress(this, customer_->str(u("webadd")), AddressKind::Web); },
         .toolTip = u("双击鼠标左键，可以访问客户的网站")},
        {.caption = u("经营商品"), .field = u("scope"), .button = u("..."),
         .onButton = [this] { pickPhrase(u("TfrmScope"), u("scope"), {{u("category"), u("范围")}, {u("join"), true}}); },
         .buttonObjectName = u("btnScope")},
        {.caption = u("类    型"), .field = u("leixing"), .control = Control::Lookup, .list = types_, .listKey = u("mc"),
         .button = u("..."), .onButton = [this] { pickPhrase(u("TfrmLeixing"), u("leixing"), {}); types_->requery(); form_->reloadLookup(u("leixing")); },
         .buttonObjectName = u("btnLeixing")},
        {.caption = u("来    源"), .field = u("laiyuan"), .control = Control::Lookup, .list = sources_, .listKey = u("item"),
         .button = u("..."), .onButton = [this] { pickPhrase(u("TfrmSampleFrom"), u("laiyuan"), {{u("column"), u("item")}, {u("category"), u("客户")}}); sources_->requery(); form_->reloadLookup(u("laiyuan")); },
         .buttonObjectName = u("btnSource")},
        {.caption = u("年营业额(万  元)"), .field = u("turnover"), .control = Control::Number},
        {.caption = u("建立日期"), .field = u("wdate"), .control = Control::Date, .toolTip = u("与客户建立业务关系的日期")},
        {.caption = u("客户说明"), .field = u("notes"), .control = Control::Memo, .button = u("..."),
         .onButton = [this] { pickPhrase(u("TfrmCust_notes"), u("notes"), {{u("join"), true}}); }, .span = 3,
         .buttonObjectName = u("btnNotes")},
    };
    QWidget *formWidget = form_->build(fields, 3, host);
    h->addWidget(formWidget, 1);

    auto *side = new QVBoxLayout;
    auto *radios = new QHBoxLayout;
    commonCountries_ = new QRadioButton(u("常用国家"), host);
    allCountries_ = new QRadioButton(u("全部国家"), host);
    allCountries_->setChecked(true);
    connect(commonCountries_, &QRadioButton::toggled, this, [this](bool on) { if (on) loadCountries(false); });
    connect(allCountries_, &QRadioButton::toggled, this, [this](bool on) { if (on) loadCountries(true); });
    radios->addWidget(commonCountries_);
    radios->addWidget(allCountries_);
    side->addLayout(radios);
    auto *caption = new QLabel(u("图片资料"), host);
    side->addWidget(caption);
    pictureView_ = new QLabel(host);
    pictureView_->setObjectName(u("custpic"));
    pictureView_->setAccessibleName(u("图片资料"));
    pictureView_->setFixedSize(240, 160);
    pictureView_->setAlignment(Qt::AlignCenter);
    pictureView_->setFrameShape(QFrame::StyledPanel);
    side->addWidget(pictureView_);
    auto *picButtons = new QHBoxLayout;
    auto picButton = [this, host, picButtons](const QString &text, const char *name, std::function<void()> fn) {
        auto *b = new QToolButton(host);
        b->setText(text);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QToolButton::clicked, this, std::move(fn));
        picButtons->addWidget(b);
    };
    picButton(u("插入图片"), "btnInsertPicture", [this] {
        if (!guard())
            return;
        const QString file = QFileDialog::getOpenFileName(this, u("插入图片"), QString(),
            u("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.ico *.jp2 *.j2k);;所有文件 (*.*)"));
        if (!file.isEmpty())
            insertPicture(file);
    });
    picButton(u("删除图片"), "btnDeletePicture", [this] { deletePicture(); });
    picButton(u("放大"), "btnZoomPicture", [this] {
        if (!picture_->isEmpty())
            TfrmCustPic::showPicture(this, picture_->value(u("custpic")).toByteArray());
    });
    side->addLayout(picButtons);
    side->addStretch(1);
    h->addLayout(side);
}

forms::LineGrid *TfrmCustomerEdit::addGridPage(const QString &caption, const QString &name, Dataset *ds,
                                               const QList<forms::LineColumn> &columns, bool editable)
{
    auto *grid = new forms::LineGrid(pages_);
    grid->setObjectName(name);
    grid->setColumns(ds, columns);
    grid->setProperty("kvEditable", editable);
    if (!editable)
        grid->setReadOnly(true);
    grids_.insert(name, grid);
    pages_->addTab(grid, caption);
    return grid;
}

void TfrmCustomerEdit::buildPages()
{
    using forms::Footer;
    using forms::LineColumn;
    const QList<LineColumn> activityColumns{
        {.field = u("subject"), .caption = u("活动主题")},
        {.field = u("category"), .caption = u("活动类型"), .pickList = {u("电话"), u("上门展示"), u("产品推介")}},
        {.field = u("grade"), .caption = u("优先级"), .pickList = {u("高"), u("中"), u("低")}},
        {.field = u("contactor"), .caption = u("联系人")},
        {.field = u("chance"), .caption = u("机会")},
        {.field = u("startdate"), .caption = u("开始日期")},
        {.field = u("starttime"), .caption = u("开始时间")},
        {.field = u("enddate"), .caption = u("结束日期")},
        {.field = u("endtime"), .caption = u("结束时间")},
        {.field = u("description"), .caption = u("活动描述"), .width = 220, .memo = true},
        {.field = u("tixin"), .caption = u("提醒"), .hidden = true},
        {.field = u("finish"), .caption = u("结束")},
    };
    addGridPage(u("联系活动"), u("activities"), activity_, activityColumns, true);
    QList<LineColumn> finishedColumns = activityColumns;
    finishedColumns.removeAt(10);
    finishedColumns.removeLast();
    addGridPage(u("历史信息"), u("finished"), finished_, finishedColumns, false);
    addGridPage(u("机会信息"), u("opportunities"), opportunity_, {
        {.field = u("contactorv"), .caption = u("联系人")},
        {.field = u("commodity"), .caption = u("商品")},
        {.field = u("duishou"), .caption = u("竞争对手")},
        {.field = u("quantity"), .caption = u("数量")},
        {.field = u("price"), .caption = u("价格")},
        {.field = u("amount"), .caption = u("金额"), .readOnly = true},
        {.field = u("zt"), .caption = u("流程状态"), .pickList = {u("已报价"), u("对方还价"), u("价格谈妥"), u("等待签约"), u("已成交")}},
        {.field = u("ganlv"), .caption = u("机会概率")},
        {.field = u("yqrq"), .caption = u("预期完成日期")},
        {.field = u("finish"), .caption = u("结束标志")},
    }, true);
    addGridPage(u("报价记录"), u("quoteHistory"), quoteHistory_, {
        {.field = u("pricelist_id"), .caption = u("报价单号")},
        {.field = u("wdate"), .caption = u("报价日期")},
        {.field = u("salesman"), .caption = u("业务员")},
        {.field = u("terms"), .caption = u("价格条款")},
        {.field = u("gsitem"), .caption = u("公司货号")},
        {.field = u("khitem"), .caption = u("客户货号")},
        {.field = u("commodity"), .caption = u("英文商品名称")},
        {.field = u("description"), .caption = u("英文品名描述"), .width = 200},
        {.field = u("unitprice"), .caption = u("单价")},
        {.field = u("punit"), .caption = u("报价单位")},
        {.field = u("unit"), .caption = u("单位")},
    }, false);
    addGridPage(u("成交记录"), u("contractHistory"), contractHistory_, {
        {.field = u("合同编号"), .caption = u("合同编号"), .footer = Footer::Count},
        {.field = u("成交日期"), .caption = u("成交日期")},
        {.field = u("合同类型"), .caption = u("合同类型")},
        {.field = u("业务员"), .caption = u("业务员")},
        {.field = u("gsitem"), .caption = u("公司货号")},
        {.field = u("khitem"), .caption = u("客户货号")},
        {.field = u("商品名称"), .caption = u("商品名称"), .width = 200},
        {.field = u("中文品名"), .caption = u("中文品名")},
        {.field = u("数量"), .caption = u("数量")},
        {.field = u("单位"), .caption = u("单位")},
        {.field = u("货币"), .caption = u("货币")},
        {.field = u("单价"), .caption = u("单价")},
        {.field = u("ghprice"), .caption = u("购货单价")},
        {.field = u("金额"), .caption = u("金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00")},
    }, false);
    addGridPage(u("出货记录"), u("shipmentHistory"), shipmentHistory_, {
        {.field = u("外销发票"), .caption = u("外销发票"), .footer = Footer::Count},
        {.field = u("出口合同"), .caption = u("出口合同")},
        {.field = u("装运日期"), .caption = u("装运日期")},
        {.field = u("业务员"), .caption = u("业务员")},
        {.field = u("term"), .caption = u("价格条款")},
        {.field = u("货币"), .caption = u("货币")},
        {.field = u("应收金额"), .caption = u("应收金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00")},
        {.field = u("已收金额"), .caption = u("已收金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00")},
        {.field = u("欠收金额"), .caption = u("欠收金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00")},
    }, false);

    // Bank data and special requirements.
    auto *bankPage = new QWidget(pages_);
    auto *bankLayout = new QVBoxLayout(bankPage);
    bankForm_ = new forms::Form(bank_, this);
    bankLayout->addWidget(bankForm_->build({
        {.caption = u("开户银行"), .field = u("bank"), .span = 2},
        {.caption = u("银行帐号"), .field = u("account")},
        {.caption = u("地址"), .field = u("addr"), .span = 2},
        {.caption = u("电传"), .field = u("telex")},
        {.caption = u("SWFIT CODE"), .field = u("swift")},
        {.caption = u("提单通知人"), .field = u("notify"), .control = forms::Control::Memo, .span = 3},
        {.caption = u("提单抬头人"), .field = u("orderer"), .control = forms::Control::Memo, .span = 3},
    }, 3, bankPage));
    termsForm_ = new forms::Form(customer_, this);
    bankLayout->addWidget(termsForm_->build({
        {.caption = u("特殊要求"), .field = u("specialterms"), .control = forms::Control::Memo},
    }, 1, bankPage), 1);
    pages_->addTab(bankPage, u("银行资料及特殊要求"));

    auto *contacts = addGridPage(u("联系人"), u("contacts"), contactor_, {
        {.field = u("name"), .caption = u("姓名")},
        {.field = u("sex"), .caption = u("称谓")},
        {.field = u("main"), .caption = u("主联系人")},
        {.field = u("depart"), .caption = u("部门")},
        {.field = u("title"), .caption = u("职务")},
        {.field = u("nation"), .caption = u("国家")},
        {.field = u("state"), .caption = u("省")},
        {.field = u("city"), .caption = u("市")},
        {.field = u("zip"), .caption = u("邮编")},
        {.field = u("addr"), .caption = u("地址")},
        {.field = u("otel"), .caption = u("公司电话")},
        {.field = u("htel"), .caption = u("家庭电话")},
        {.field = u("mobile"), .caption = u("移动电话")},
        {.field = u("email"), .caption = u("电子邮件")},
        {.field = u("msn"), .caption = u("MSN")},
        {.field = u("skype"), .caption = u("SKYPE")},
        {.field = u("fax"), .caption = u("传真")},
        {.field = u("hobby"), .caption = u("个人爱好")},
        {.field = u("birthday"), .caption = u("特别纪念日")},
    }, false);
    connect(contacts, &forms::LineGrid::rowActivated, this, [this](int) { editContact(); });

    addGridPage(u("投诉记录"), u("complaints"), complaint_, {
        {.field = u("wdate"), .caption = u("投诉日期")},
        {.field = u("description"), .caption = u("投诉内容"), .width = 220, .memo = true},
        {.field = u("supplier_id"), .caption = u("相关供货厂商"), .onButton = [this](int) {
             auto target = std::make_shared<forms::FieldPickTarget>(complaint_, u("supplier_id"), u("cust_id"));
             target->setGuard([this] { return refusal(); });
             forms::openPicker(u("TfrmCustlist"), this, target, {{u("kind"), u("供应商")}, {u("module"), u("客户")}});
         }},
        {.field = u("finalresult"), .caption = u("处理结果"), .width = 160},
        {.field = u("feedback"), .caption = u("客户反馈"), .width = 160},
    }, true);

    // Default shipping marks, one sub-page per kind.
    auto *markPage = new QWidget(pages_);
    auto *markLayout = new QVBoxLayout(markPage);
    markPages_ = new QTabWidget(markPage);
    for (int k = 0; k < 4; ++k) {
        auto *page = new QWidget(markPages_);
        auto *v = new QVBoxLayout(page);
        auto *buttons = new QHBoxLayout;
        auto *add = new QToolButton(page);
        add->setText(u("增加一行"));
        add->setObjectName(QStringLiteral("btnAddMark%1").arg(k + 1));
        auto *del = new QToolButton(page);
        del->setText(u("删除一行"));
        del->setObjectName(QStringLiteral("btnDeleteMark%1").arg(k + 1));
        buttons->addWidget(add);
        buttons->addWidget(del);
        buttons->addStretch(1);
        markButtons_ << add << del;
        v->addLayout(buttons);
        auto *grid = new forms::LineGrid(page);
        grid->setObjectName(QStringLiteral("marks%1").arg(k + 1));
        grid->setColumns(marks_[k], {
            {.field = u("xh"), .caption = u("行号"), .width = 60},
            {.field = u("description"), .caption = u("文字描述"), .width = 320, .memo = true},
            {.field = u("category"), .caption = u("对应数据"), .width = 140, .pickList = markItems()},
        });
        grid->setProperty("kvEditable", true);
        grids_.insert(grid->objectName(), grid);
        v->addWidget(grid, 1);
        Dataset *marks = marks_[k];
        connect(add, &QToolButton::clicked, this, [this, marks, k] {
            if (!guard())
                return;
            appendLinked(marks, {{u("cust_id"), u("cust_id")}});
            marks->setValue(u("leibie"), k + 1);
            marks->setValue(u("xh"), QString::number(marks->recordCount()));
            marks->post();
        });
        connect(del, &QToolButton::clicked, this, [this, marks] {
            if (!guard())
                return;
            if (marks->isEmpty() || !marks->remove())
                showMessage(this, messageTitle(), u("没有数据可以删除。"));
        });
        markPages_->addTab(page, u(kMarkCaptions[k]));
    }
    markLayout->addWidget(markPages_);
    pages_->addTab(markPage, u("常用唛头设置"));

    addGridPage(u("指定货代"), u("agents"), agents_, {
        {.field = u("shipagent_id"), .caption = u("货代编号")},
        {.field = u("brief"), .caption = u("简称")},
        {.field = u("customer"), .caption = u("名称"), .width = 200},
        {.field = u("contactor"), .caption = u("联系人")},
        {.field = u("tel"), .caption = u("电话")},
        {.field = u("fax"), .caption = u("传真")},
        {.field = u("email"), .caption = u("电子邮件")},
        {.field = u("address"), .caption = u("地址"), .width = 200},
    }, false);
}

void TfrmCustomerEdit::openHistories()
{
    const Db db = customer_->db();
    auto load = [&db, this](Dataset *d, const BoundSql &q) {
        d->setSql(q.sql);
        for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
            d->setParam(it.key(), it.value());
        DbError err;
        if (!d->open(&err))
            showMessage(this, messageTitle(), err.message);
    };
    load(quoteHistory_, customerQuotationHistory(loadedKey_, CheckRefrence(db, u("报价记录"), u("客户"))));
    load(contractHistory_, customerContractHistory(loadedKey_, CheckRefrence(db, u("成交记录"), u("客户"))));
    shipmentHistory_->addCalculatedField(u("欠收金额"));
    shipmentHistory_->setCalcRule([](Dataset &d) { d.setCalc(u("欠收金额"), d.num(u("应收金额")) - d.num(u("已收金额"))); });
    load(shipmentHistory_, customerShipmentHistory(loadedKey_, CheckRefrence(db, u("出货记录"), u("客户"))));
    for (Dataset *d : {quoteHistory_, contractHistory_, shipmentHistory_}) {
        for (const QString &f : d->fieldNames())
            if (d->hasField(f) && (f.contains(u("金额")) || f == u("单价") || f == u("ghprice") || f == u("unitprice")))
                d->setFieldFormat(f, u("#,0.00"));
    }
}

Dataset *TfrmCustomerEdit::historyDataset(int page) const
{
    switch (page) {
    case 3: return quoteHistory_;
    case 4: return contractHistory_;
    case 5: return shipmentHistory_;
    default: return nullptr;
    }
}

forms::LineGrid *TfrmCustomerEdit::grid(const QString &name) const { return grids_.value(name); }

void TfrmCustomerEdit::loadCountries(bool all)
{
    countries_->setSql(all ? u("select * from statename order by gjmc_e") : u("select * from statename where cybz='常用' order by gjmc_e"));
    countries_->open();
    if (form_)
        form_->reloadLookup(u("state"));
}

void TfrmCustomerEdit::loadPicture()
{
    QImage img;
    if (picture_->isOpen() && !picture_->isEmpty())
        img = picture::decode(picture_->value(u("custpic")).toByteArray());
    if (img.isNull()) {
        pictureView_->setPixmap({});
        pictureView_->setText(u("无图片"));
        return;
    }
    pictureView_->setPixmap(QPixmap::fromImage(img.scaled(pictureView_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmCustomerEdit::insertPicture(const QString &file)
{
    if (!guard())
        return;
    const picture::FittedPicture fitted = picture::fittedPicture(file, QSize(600, 400));
    if (!fitted.error.isEmpty()) {
        showMessage(this, messageTitle(), fitted.error);
        return;
    }
    if (picture_->isEmpty()) {
        picture_->append();
        picture_->setValue(u("cust_id"), loadedKey_);
    }
    picture_->setValue(u("custpic"), fitted.picture);
    DbError err;
    if (!picture_->post(&err)) {
        picture_->cancel();
        showMessage(this, messageTitle(), err.message);
        picture_->requery();
    }
    loadPicture();
}

void TfrmCustomerEdit::deletePicture()
{
    if (!guard() || picture_->isEmpty())
        return;
    if (!askYesNo(this, messageTitle(), u("删除当前图片资料？")))
        return;
    DbError err;
    if (!picture_->remove(&err))
        showMessage(this, messageTitle(), err.message);
    loadPicture();
}

void TfrmCustomerEdit::showPage(int index) { pages_->setCurrentIndex(index); }

void TfrmCustomerEdit::pageChanged(int index)
{
    // The bank page of a customer without a bank row gets an empty one to type into; it is
    // written only when something was typed (writeRecord).
    if (index == 6 && bank_->isOpen() && bank_->isEmpty() && !isReadOnly()) {
        appendLinked(bank_, {{u("cust_id"), u("cust_id")}});
        bankForm_->refresh();
    }
    const bool rowPage = index == 0 || index == 2 || index == 7 || index == 8;
    if (QAction *a = action(u("btnAddRow")))
        a->setEnabled(rowPage && !isReadOnly());
    if (QAction *a = action(u("btnDeleteRow")))
        a->setEnabled(rowPage && !isReadOnly());
}

static Dataset *pageDataset(int index, Dataset *activity, Dataset *opportunity, Dataset *contactor, Dataset *complaint)
{
    switch (index) {
    case 0: return activity;
    case 2: return opportunity;
    case 7: return contactor;
    case 8: return complaint;
    default: return nullptr;
    }
}

void TfrmCustomerEdit::addRow()
{
    Dataset *d = pageDataset(pages_->currentIndex(), activity_, opportunity_, contactor_, complaint_);
    if (!d || !guard())
        return;
    appendLinked(d, {{u("cust_id"), u("cust_id")}});
    if (d == activity_) {
        d->setValue(u("tixin"), false);
        d->setValue(u("finish"), false);
    } else if (d == opportunity_) {
        d->setValue(u("finish"), false);
    }
    if (d == contactor_) {
        TfrmContactorEdit::edit(this, contactor_, [this] { return refusal(); });
        return;
    }
    d->post();
}

void TfrmCustomerEdit::deleteRow()
{
    Dataset *d = pageDataset(pages_->currentIndex(), activity_, opportunity_, contactor_, complaint_);
    if (!d || !guard())
        return;
    if (d->isEmpty() || !d->remove())
        showMessage(this, messageTitle(), u("没有数据可以删除。"));
}

void TfrmCustomerEdit::editContact()
{
    if (contactor_->isEmpty() || !guard())
        return;
    TfrmContactorEdit::edit(this, contactor_, [this] { return refusal(); });
}

void TfrmCustomerEdit::deleteCustomer()
{
    const QString key = loadedKey_.trimmed();
    if (key.isEmpty() || !guard(forms::GuardAction::Delete))
        return;
    DbError err;
    const auto kinds = documentsNaming(customer_->db(), key, &err);
    if (!kinds) {
        showMessage(this, messageTitle(), err.message);
        return;
    }
    if (!kinds->isEmpty()) {
        showMessage(this, messageTitle(), stillNamedText(*kinds));
        return;
    }
    QPointer<Dataset> list = list_;
    if (deleteRecord(u("删除当前客户资料和相关活动记录？"),
                     [key](const Db &db, DbError *e) { return deletePartnerRows(db, key, e); })) {
        if (list)
            list->requery();
    }
}

void TfrmCustomerEdit::lockRecord()
{
    if (!guard())
        return;
    customer_->setValue(u("lock"), kLocked);
    refreshState();
}

void TfrmCustomerEdit::unlockRecord()
{
    if (!mayUnlock(CurrentUserLevel)) {
        showMessage(this, messageTitle(), unlockRefusedText());
        return;
    }
    customer_->setValue(u("lock"), QString());
    refreshState();
}

void TfrmCustomerEdit::print()
{
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), u("您没有打印的权限。"));
        return;
    }
    QList<PartnerPrintChoice> choices;
    auto add = [&](const QString &caption, const QString &grid) {
        choices << PartnerPrintChoice{caption, grids_.value(grid)};
    };
    add(u("联系活动"), u("activities"));
    add(u("历史信息"), u("finished"));
    add(u("机会信息"), u("opportunities"));
    add(u("报价记录"), u("quoteHistory"));
    add(u("成交记录"), u("contractHistory"));
    add(u("出货记录"), u("shipmentHistory"));
    add(u("联系人"), u("contacts"));
    add(u("投诉记录"), u("complaints"));
    TfrmPartnerPrint dlg(this, u("TfrmCustPrint"), choices, 4);
    dlg.exec();
}

EditorState TfrmCustomerEdit::state() const
{
    return editorState(guardContext(), recordFacts(), customer_->str(u("lock")) == kLocked, mode_ == Mode::View, u("客户管理"));
}

std::optional<bool> TfrmCustomerEdit::readOnlyOverride() const
{
    if (mode_ == Mode::View)
        return true;
    return std::nullopt;
}

bool TfrmCustomerEdit::decideReadOnly() const { return state().readOnly; }

void TfrmCustomerEdit::applyReadOnly(bool readOnly)
{
    const EditorState s = state();
    setWindowTitle(s.caption);
    form_->setReadOnly(readOnly);
    bankForm_->setReadOnly(readOnly);
    termsForm_->setReadOnly(readOnly);
    for (forms::LineGrid *g : std::as_const(grids_))
        g->setReadOnly(readOnly || !g->property("kvEditable").toBool());
    for (QToolButton *b : std::as_const(markButtons_))
        b->setEnabled(!readOnly);
    for (const char *name : {"btnInsertPicture", "btnDeletePicture"})
        if (auto *b = findChild<QToolButton *>(QString::fromLatin1(name)))
            b->setEnabled(!readOnly);
    if (QAction *a = action(u("tlbtSP")))
        a->setEnabled(s.lockEnabled);
    if (QAction *a = action(u("tlbtUnSP")))
        a->setEnabled(s.unlockEnabled);
    if (QAction *a = action(u("btnDeleteCustomer")))
        a->setEnabled(!readOnly);
    if (QAction *a = action(u("btnSave")))
        a->setEnabled(mode_ == Mode::Edit);
    pageChanged(pages_ ? pages_->currentIndex() : 0);
}

std::optional<QString> TfrmCustomerEdit::closeChecks() const
{
    if (mode_ == Mode::View || isReadOnly() || !customer_->isOpen() || customer_->isEmpty())
        return std::nullopt;
    const QStringList missing = customerCloseChecks(customer_->str(u("catrgory")), customer_->str(u("fenlei")),
                                                    customer_->str(u("xifeng")));
    if (missing.isEmpty())
        return std::nullopt;
    return missing.join(u("\n"));
}

bool TfrmCustomerEdit::writeRecord(DbError *err, QString *failedPart)
{
    // A bank row that was never filled in is not written.
    if (bank_->isOpen() && bank_->recordCount() == 1 && bank_->rowStatus() == RowStatus::Inserted) {
        bool empty = true;
        for (const QString &f : bank_->fieldNames())
            if (f.compare(u("cust_id"), Qt::CaseInsensitive) != 0 && bank_->hasField(f) && !bank_->str(f).isEmpty())
                empty = false;
        if (empty)
            bank_->cancelBatch();
    }
    return EditorBase::writeRecord(err, failedPart);
}

void TfrmCustomerEdit::afterSave() { refreshList(); }

void TfrmCustomerEdit::beforeClose()
{
    if (mode_ == Mode::Edit)
        refreshList();
}

void TfrmCustomerEdit::refreshList()
{
    if (!list_ || !list_->isOpen())
        return;
    list_->requery();
    list_->locate(u("cust_id"), loadedKey_);
}

void installCustomerEditor()
{
    for (int code : {3, 31, 32, 33, 34})
        lists::registerEditor(code, [](const lists::RecordRequest &r) {
            TfrmCustomerEdit::open(r.parent, r.key, TfrmCustomerEdit::Mode::Edit, r.list);
        });
}

} // namespace kv::partners
