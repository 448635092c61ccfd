#include "masterdata/partners/partnereditor.h"

#include "data/databusiness.h"
#include "data/globals.h"
#include "forms/picktarget.h"
#include "masterdata/partners/partnerdialogs.h"
#include "shell/dosmove.h"
#include "shell/messages.h"
#include "shell/openaddress.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::partners {

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
}

// ---- opening --------------------------------------------------------------------------------------

bool PartnerEditor::closeOtherPartnerEditors(QWidget *except)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *other = qobject_cast<PartnerEditor *>(w);
        if (other && other != except && other->isVisible() && !other->close())
            return false;
    }
    return true;
}

bool PartnerEditor::loadPartner(QWidget *parent, const QString &custId, const QString &title)
{
    Dataset *customer = dtmdlBusiness ? dtmdlBusiness->dataset(u("adodtstCustomer")) : nullptr;
    if (!customer)
        return false;
    if (!customer->isOpen() || customer->str(u("cust_id")).compare(custId.trimmed(), Qt::CaseInsensitive) != 0) {
        customer->cancelBatch();
        customer->setSql(u("select * from customer where cust_id=:cust_id"));
        customer->setParam(u("cust_id"), custId.trimmed());
        DbError err;
        if (!customer->open(&err)) {
            showMessage(parent, title, err.message);
            return false;
        }
    }
    if (customer->isEmpty()) {
        showMessage(parent, title, u("找不到“%1”。").arg(custId.trimmed()));
        return false;
    }
    return true;
}

PartnerEditor::PartnerEditor(PartnerKind kind, const QString &rightsItem, const QString &title, const QString &stateTitle,
                             QWidget *parent, Dataset *list)
    : EditorBase(rightsItem, parent), kind_(kind), stateTitle_(stateTitle), list_(list)
{
    setWindowTitle(title);
    auto ds = [](const char *name) { return dtmdlBusiness->dataset(QString::fromLatin1(name)); };
    customer_ = ds("adodtstCustomer");
    activity_ = ds("adodtstActivity");
    finished_ = ds("adodtstFinish");
    opportunity_ = ds("adodtstOpportunity");
    contactor_ = ds("adodtstContactor");
    bank_ = ds("adodtstCustbank");
    complaint_ = ds("adodtstComplaint");
    loadedKey_ = customer_->str(u("cust_id"));

    setMaster(customer_, kind == PartnerKind::Customer ? u("客户资料") : partnerWord(kind) + u("资料"));
    addPart(activity_, u("联系活动"));
    addPart(opportunity_, u("机会信息"));
    addPart(contactor_, u("联系人"));
    addPart(bank_, u("银行资料"));
    addPart(complaint_, u("投诉记录"));
    setCloseMode(CloseMode::Save);
    takeRights();

    // The satellites follow the partner; each opens on this partner now.
    for (Dataset *d : {activity_, finished_, opportunity_, contactor_, bank_, complaint_})
        if (d && !d->isOpen())
            d->open();

    countries_ = ownQuery("countries", {});
    types_ = ownQuery("types", u("select mc from leixing order by mc"));
    sources_ = ownQuery("sources", u("select item from samplefrom order by item"));
    types_->open();
    sources_->open();
    loadCountries(true);
}

Dataset *PartnerEditor::ownQuery(const char *name, const QString &sql)
{
    auto *d = new Dataset(customer_->db(), QString::fromLatin1(name), this);
    d->setSql(sql);
    d->setReadOnly(true);
    return d;
}

Dataset *PartnerEditor::ownPart(const char *name, const BoundSql &query, const QString &table)
{
    auto *d = new Dataset(customer_->db(), QString::fromLatin1(name), this);
    d->setSql(query.sql);
    for (auto it = query.params.cbegin(); it != query.params.cend(); ++it)
        d->setParam(it.key(), it.value());
    d->setBatch(true);
    d->setUpdateTable(table);
    d->open();
    return d;
}

void PartnerEditor::openQuery(Dataset *d, const BoundSql &q)
{
    d->setSql(q.sql);
    for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
        d->setParam(it.key(), it.value());
    DbError err;
    if (!d->open(&err))
        showMessage(this, messageTitle(), err.message);
}

void PartnerEditor::formatMoney(Dataset *d)
{
    for (const QString &f : d->fieldNames())
        if (f.contains(u("金额")) || f == u("单价") || f == u("ghprice") || f == u("unitprice") || f == u("amount")
            || f == u("amount1") || f == u("payamount"))
            d->setFieldFormat(f, u("#,0.00"));
}

QAction *PartnerEditor::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

QAction *PartnerEditor::addTool(QToolBar *bar, const QString &text, const QString &tip, const char *name,
                                std::function<void()> fn)
{
    QAction *a = bar->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(tip);
    connect(a, &QAction::triggered, this, std::move(fn));
    return a;
}

void PartnerEditor::buildToolBar(const QString &deleteText, const QString &deleteTip, const QString &panelText,
                                 const std::function<void(QToolBar *)> &extra)
{
    auto *bar = addToolBar(u("工具栏"));
    bar->setObjectName(u("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addTool(bar, deleteText, deleteTip, "btnDeletePartner", [this] { deletePartner(); });
    bar->addSeparator();
    addTool(bar, u("增加一行"), u("增加一行记录"), "btnAddRow", [this] { addRow(); })->setShortcut(QKeySequence(u("Ctrl+A")));
    addTool(bar, u("删除一行"), u("删除一行记录"), "btnDeleteRow", [this] { deleteRow(); })->setShortcut(QKeySequence(u("Ctrl+L")));
    addTool(bar, panelText, panelText, "btnPanel", [this] { dataPanel_->setVisible(!dataPanel_->isVisible()); });
    // "编辑记录" lives in the grid menus; its shortcut works in the whole window.
    auto *edit = new QAction(u("编辑记录"), this);
    edit->setObjectName(u("actEditRecord"));
    edit->setShortcut(QKeySequence(u("Ctrl+E")));
    addAction(edit);
    connect(edit, &QAction::triggered, this, [this] { editRecord(); });
    if (extra) {
        bar->addSeparator();
        extra(bar);
    }
    QAction *closeAct = bar->addAction(u("关闭"));
    closeAct->setObjectName(u("btnClose"));
    closeAct->setToolTip(u("关闭%1信息窗口").arg(partnerWord(kind_)));
    connect(closeAct, &QAction::triggered, this, &QWidget::close);
}

void PartnerEditor::buildLayout(const std::function<void(QWidget *)> &buildPanel)
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *split = new QSplitter(Qt::Vertical, central);
    dataPanel_ = new QWidget(split);
    dataPanel_->setObjectName(u("Panel1"));
    buildPanel(dataPanel_);
    // The address takes three lines, so that the pages keep their room.
    if (QWidget *address = form_ ? form_->control(u("address")) : nullptr)
        address->setMaximumHeight(address->fontMetrics().lineSpacing() * 3 + 12);
    pages_ = new QTabWidget(split);
    pages_->setObjectName(u("PageControl1"));
    split->addWidget(dataPanel_);
    split->addWidget(pages_);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    setCentralWidget(central);
    DosMove::install(dataPanel_);
}

QWidget *PartnerEditor::countryChoice(QWidget *host)
{
    auto *box = new QWidget(host);
    auto *radios = new QHBoxLayout(box);
    radios->setContentsMargins(0, 0, 0, 0);
    commonCountries_ = new QRadioButton(u("常用国家"), box);
    allCountries_ = new QRadioButton(u("全部国家"), box);
    allCountries_->setChecked(true);
    connect(commonCountries_, &QRadioButton::toggled, this, [this](bool on) { if (on) loadCountries(false); });
    connect(allCountries_, &QRadioButton::toggled, this, [this](bool on) { if (on) loadCountries(true); });
    radios->addWidget(commonCountries_);
    radios->addWidget(allCountries_);
    return box;
}

void PartnerEditor::loadCountries(bool all)
{
    countries_->setSql(all ? u("select * from statename order by gjmc_e") : u("select * from statename where cybz='常用' order by gjmc_e"));
    countries_->open();
    if (form_)
        form_->reloadLookup(u("state"));
}

forms::Form *PartnerEditor::switchedForm(Dataset *ds)
{
    auto *f = new forms::Form(ds, this);
    switchedForms_ << f;
    return f;
}

forms::LineGrid *PartnerEditor::addGridPage(const QString &caption, const QString &name, Dataset *ds,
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

void PartnerEditor::addRowMenu(forms::LineGrid *grid, bool withEdit)
{
    QTableView *view = grid->view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The shortcuts belong to the tool bar's commands; the menu names them.
    auto *add = new QAction(u("增加记录\tCtrl+A"), view);
    connect(add, &QAction::triggered, this, [this] { addRow(); });
    auto *del = new QAction(u("删除记录\tCtrl+L"), view);
    connect(del, &QAction::triggered, this, [this] { deleteRow(); });
    view->addAction(add);
    view->addAction(del);
    if (withEdit)
        if (QAction *edit = action(u("actEditRecord")))
            view->addAction(edit);
}

QWidget *PartnerEditor::buildBankPage(bool vat)
{
    auto *page = new QWidget(pages_);
    auto *layout = new QVBoxLayout(page);
    bankForm_ = switchedForm(bank_);
    QList<forms::FieldSpec> fields{
        {.caption = u("开户银行"), .field = u("bank"), .span = 2},
        {.caption = u("银行帐号"), .field = u("account")},
        {.caption = u("地址"), .field = u("addr"), .span = 2},
        {.caption = u("电传"), .field = u("telex")},
        {.caption = u("SWFIT CODE"), .field = u("swift")},
    };
    if (vat) {
        fields << forms::FieldSpec{.caption = u("增值税开户银行"), .field = u("taxbank"), .span = 2}
               << forms::FieldSpec{.caption = u("增值税银行帐号"), .field = u("taxaccount")}
               << forms::FieldSpec{.caption = u("增值税开户地址"), .field = u("taxaddr"), .span = 2}
               << forms::FieldSpec{.caption = u("增值税开户电话"), .field = u("taxtel")}
               << forms::FieldSpec{.caption = u("增值税纳税编号"), .field = u("taxno")};
    } else {
        fields << forms::FieldSpec{.caption = u("提单通知人"), .field = u("notify"), .control = forms::Control::Memo, .span = 3}
               << forms::FieldSpec{.caption = u("提单抬头人"), .field = u("orderer"), .control = forms::Control::Memo, .span = 3};
    }
    layout->addWidget(bankForm_->build(fields, 3, page));
    if (!vat) {
        forms::Form *terms = switchedForm(customer_);
        layout->addWidget(terms->build({{.caption = u("特殊要求"), .field = u("specialterms"), .control = forms::Control::Memo}},
                                       1, page), 1);
    } else {
        layout->addStretch(1);
    }
    return page;
}

// ---- shared field specs -----------------------------------------------------------------------------

QVBoxLayout *PartnerEditor::buildMainForm(QWidget *host, const QList<forms::FieldSpec> &fields)
{
    auto *h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    form_ = new forms::Form(customer_, this);
    h->addWidget(form_->build(fields, 3, host), 1);
    auto *side = new QVBoxLayout;
    side->addWidget(countryChoice(host));
    h->addLayout(side);
    return side;
}

QList<forms::FieldSpec> PartnerEditor::identityFields(const QStringList &fenlei, const QStringList &xifeng, bool fixedKind)
{
    using forms::Control;
    const forms::ReadOnlyRule kindRule = fixedKind ? forms::Always : forms::Switched;
    return {
        {.caption = u("编    号"), .field = u("cust_id"), .readOnly = forms::Always, .objectName = u("DBEdit1")},
        {.caption = u("性    质"), .field = u("catrgory"), .control = Control::Combo, .items = {u("国外客户"), u("国内客户")},
         .readOnly = kindRule},
        {.caption = u("分    类"), .field = u("fenlei"), .control = Control::Combo, .items = fenlei, .readOnly = kindRule},
        {.caption = u("名    称"), .field = u("customer"), .span = 2},
        {.caption = u("细 分 类"), .field = u("xifeng"), .control = Control::Combo, .items = xifeng},
    };
}

QList<forms::FieldSpec> PartnerEditor::placeFields()
{
    using forms::Control;
    return {
        {.caption = u("简    称"), .field = u("brief")},
        {.caption = u("地    址"), .field = u("address"), .control = Control::Memo, .span = 3},
        {.caption = u("国    家"), .field = u("state"), .control = Control::Lookup, .list = countries_,
         .listKey = u("GJMC_E"), .listShow = u("GJMC")},
        {.caption = u("国家中文名"), .field = u("state_c"), .readOnly = forms::Always},
        {.caption = u("邮政编码"), .field = u("zip")},
        {.caption = u("我方联系人"), .field = u("salesman"), .control = Control::Lookup,
         .list = dtmdlBusiness->adodtstPerson, .listKey = u("name")},
        {.caption = u("部    门"), .field = u("depart"), .readOnly = forms::Always},
        {.caption = u("状    态"), .field = u("zt"), .control = Control::Combo, .items = {u("活跃"), u("停顿"), u("流失")}},
    };
}

QList<forms::FieldSpec> PartnerEditor::contactFields(bool withPosition)
{
    QList<forms::FieldSpec> f{{.caption = u("负 责 人"), .field = u("contactor")}};
    if (withPosition)
        f << forms::FieldSpec{.caption = u("职    务"), .field = u("position")};
    f << forms::FieldSpec{.caption = u("电    话"), .field = u("tel")}
      << forms::FieldSpec{.caption = u("传    真"), .field = u("fax")}
      << forms::FieldSpec{.caption = u("移动电话"), .field = u("mobile")}
      << forms::FieldSpec{.caption = u("MSN "), .field = u("msn")}
      << forms::FieldSpec{.caption = u("SKYPE"), .field = u("skype")}
      << forms::FieldSpec{.caption = u("电子邮件"), .field = u("email"),
                          .onDoubleClick = [this] { openAddress(this, customer_->str(u("email")), AddressKind::Mail); },
                          .toolTip = u("双击鼠标左键，可以给%1发电子邮件").arg(partnerWord(kind_))}
      << forms::FieldSpec{.caption = u("网    址"), .field = u("webadd"),
                          .onDoubleClick = [this] { openAddress(this, customer_->str(u("webadd")), AddressKind::Web); },
                          .toolTip = u("双击鼠标左键，可以访问%1的网站").arg(partnerWord(kind_))}
      << forms::FieldSpec{.caption = u("经营商品"), .field = u("scope"), .button = u("..."),
                          .onButton = [this] { pickPhrase(u("TfrmScope"), u("scope"), {{u("category"), u("范围")}, {u("join"), true}}); },
                          .buttonObjectName = u("btnScope")};
    return f;
}

QList<forms::FieldSpec> PartnerEditor::businessFields(bool withTypeAndSource)
{
    using forms::Control;
    QList<forms::FieldSpec> f;
    if (withTypeAndSource) {
        // The source list of the kind: customers' (客户来源) or suppliers' (供应商来源).
        const int module = kind_ == PartnerKind::Supplier ? 35 : 3;
        f << forms::FieldSpec{.caption = u("类    型"), .field = u("leixing"), .control = Control::Lookup, .list = types_,
                              .listKey = u("mc"), .button = u("..."),
                              .onButton = [this] {
                                  pickPhrase(u("TfrmLeixing"), u("leixing"), {});
                                  types_->requery();
                                  form_->reloadLookup(u("leixing"));
                              },
                              .buttonObjectName = u("btnLeixing")}
          << forms::FieldSpec{.caption = u("来    源"), .field = u("laiyuan"), .control = Control::Lookup, .list = sources_,
                              .listKey = u("item"), .button = u("..."),
                              .onButton = [this, module] {
                                  pickPhrase(u("TfrmSampleFrom"), u("laiyuan"), {{u("column"), u("item")}, {u("module"), module}});
                                  sources_->requery();
                                  form_->reloadLookup(u("laiyuan"));
                              },
                              .buttonObjectName = u("btnSource")};
    }
    f << forms::FieldSpec{.caption = u("年营业额(万  元)"), .field = u("turnover"), .control = Control::Number}
      << forms::FieldSpec{.caption = u("建立日期"), .field = u("wdate"), .control = Control::Date,
                          .toolTip = u("与%1建立业务关系的日期").arg(partnerWord(kind_))};
    return f;
}

forms::FieldSpec PartnerEditor::notesField(const QString &caption, forms::Control control, int span)
{
    return {.caption = caption, .field = u("notes"), .control = control, .button = u("..."),
            .onButton = [this] { pickPhrase(u("TfrmCust_notes"), u("notes"), {{u("join"), true}}); },
            .span = span, .buttonObjectName = u("btnNotes")};
}

// ---- shared satellite columns --------------------------------------------------------------------

QList<forms::LineColumn> PartnerEditor::activityColumns()
{
    return {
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
}

QList<forms::LineColumn> PartnerEditor::finishedColumns()
{
    QList<forms::LineColumn> c = activityColumns();
    c.removeAt(10); // the reminder
    c.removeLast(); // the finish flag
    return c;
}

QList<forms::LineColumn> PartnerEditor::opportunityColumns()
{
    return {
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
    };
}

QList<forms::LineColumn> PartnerEditor::contactColumns()
{
    return {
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
    };
}

QList<forms::LineColumn> PartnerEditor::priceHistoryColumns(bool inquiry)
{
    const QString kind = inquiry ? u("询价") : u("报价");
    QList<forms::LineColumn> c{
        {.field = u("pricelist_id"), .caption = kind + u("单号")},
        {.field = u("wdate"), .caption = kind + u("日期")},
        {.field = u("salesman"), .caption = u("业务员")},
        {.field = u("terms"), .caption = u("价格条款")},
        {.field = u("gsitem"), .caption = u("公司货号")},
    };
    if (inquiry)
        c << forms::LineColumn{.field = u("gcitem"), .caption = u("工厂货号")};
    c << forms::LineColumn{.field = u("khitem"), .caption = u("客户货号")}
      << forms::LineColumn{.field = u("commodity"), .caption = u("英文商品名称")};
    if (inquiry)
        c << forms::LineColumn{.field = u("commodity_c"), .caption = u("中文商品描述"), .width = 160};
    c << forms::LineColumn{.field = u("description"), .caption = u("英文品名描述"), .width = 200}
      << forms::LineColumn{.field = u("unitprice"), .caption = u("单价")}
      << forms::LineColumn{.field = u("punit"), .caption = u("报价单位")}
      << forms::LineColumn{.field = u("unit"), .caption = u("单位")};
    return c;
}

QList<forms::LineColumn> PartnerEditor::contractHistoryColumns(bool supplier)
{
    using forms::Footer;
    QList<forms::LineColumn> c{
        {.field = u("合同编号"), .caption = u("合同编号"), .footer = Footer::Count},
        {.field = u("成交日期"), .caption = u("成交日期")},
        {.field = u("合同类型"), .caption = u("合同类型")},
        {.field = u("业务员"), .caption = u("业务员")},
        {.field = u("gsitem"), .caption = u("公司货号")},
        supplier ? forms::LineColumn{.field = u("gcitem"), .caption = u("工厂货号")}
                 : forms::LineColumn{.field = u("khitem"), .caption = u("客户货号")},
        {.field = u("商品名称"), .caption = u("商品名称"), .width = 200},
        {.field = u("中文品名"), .caption = u("中文品名")},
        {.field = u("数量"), .caption = u("数量")},
        {.field = u("单位"), .caption = u("单位")},
        {.field = u("货币"), .caption = u("货币")},
        {.field = u("单价"), .caption = u("单价")},
    };
    if (!supplier)
        c << forms::LineColumn{.field = u("ghprice"), .caption = u("购货单价")};
    c << forms::LineColumn{.field = u("金额"), .caption = u("金额"), .footer = Footer::Sum, .footerFormat = u("#,0.00")};
    return c;
}

QList<forms::LineColumn> PartnerEditor::complaintColumns(const QString &partyCaption, const QString &partyKind)
{
    return {
        {.field = u("wdate"), .caption = u("投诉日期")},
        {.field = u("description"), .caption = u("投诉内容"), .width = 220, .memo = true},
        {.field = u("supplier_id"), .caption = partyCaption, .onButton = [this, partyKind](int) {
             auto target = std::make_shared<forms::FieldPickTarget>(complaint_, u("supplier_id"), u("cust_id"));
             target->setGuard([this] { return refusal(); });
             forms::openPicker(u("TfrmCustlist"), this, target, {{u("kind"), partyKind}, {u("module"), partnerWord(kind_)}});
         }},
        {.field = u("finalresult"), .caption = u("处理结果"), .width = 160},
        {.field = u("feedback"), .caption = u("反馈"), .width = 160},
    };
}

// ---- commands ---------------------------------------------------------------------------------------

void PartnerEditor::showPage(int index) { pages_->setCurrentIndex(index); }

void PartnerEditor::printGrids(const QString &dialogName, const QList<QPair<QString, QString>> &grids, int initial)
{
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), u("您没有打印的权限。"));
        return;
    }
    QList<PartnerPrintChoice> choices;
    for (const auto &g : grids)
        choices << PartnerPrintChoice{g.first, grids_.value(g.second)};
    TfrmPartnerPrint dlg(this, dialogName, choices, initial);
    dlg.exec();
}

void PartnerEditor::pickPhrase(const QString &picker, const QString &field, const QVariantMap &options)
{
    auto target = std::make_shared<forms::FieldPickTarget>(customer_, field, options.value(u("column"), u("mc")).toString(),
                                                           options.value(u("join")).toBool() ? forms::JoinMode::AppendComma
                                                                                             : forms::JoinMode::Replace);
    target->setGuard([this]() { return isReadOnly() ? std::optional<QString>(u("您没有修改数据的权限。")) : refusal(); });
    forms::openPicker(picker, this, target, options);
    form_->refresh();
}

void PartnerEditor::appendSatellite(Dataset *d)
{
    appendLinked(d, {{u("cust_id"), u("cust_id")}});
    if (d == activity_) {
        d->setValue(u("tixin"), false);
        d->setValue(u("finish"), false);
    } else if (d == opportunity_) {
        d->setValue(u("finish"), false);
    }
}

void PartnerEditor::addRow()
{
    Dataset *d = rowDataset(pages_->currentIndex());
    if (!d || !guard())
        return;
    appendSatellite(d);
    if (d == contactor_) {
        TfrmContactorEdit::edit(this, contactor_, [this] { return refusal(); });
        return;
    }
    d->post();
}

void PartnerEditor::deleteCurrent(Dataset *d, const QString &question)
{
    if (!d || !guard())
        return;
    if (d->isEmpty()) {
        showMessage(this, messageTitle(), u("没有数据可以删除。"));
        return;
    }
    if (!question.isEmpty() && !askYesNo(this, messageTitle(), question))
        return;
    if (!d->remove())
        showMessage(this, messageTitle(), u("没有数据可以删除。"));
}

void PartnerEditor::deleteRow()
{
    deleteCurrent(rowDataset(pages_->currentIndex()));
}

void PartnerEditor::editContact()
{
    if (contactor_->isEmpty() || !guard())
        return;
    TfrmContactorEdit::edit(this, contactor_, [this] { return refusal(); });
}

void PartnerEditor::editRecord()
{
    if (rowDataset(pages_->currentIndex()) == contactor_)
        editContact();
}

bool PartnerEditor::editsOn(int page) const { return rowDataset(page) == contactor_; }

void PartnerEditor::deletePartner()
{
    const QString key = loadedKey_.trimmed();
    if (key.isEmpty() || !guard(forms::GuardAction::Delete))
        return;
    DbError err;
    const auto kinds = documentsNaming(customer_->db(), key, &err, kind_);
    if (!kinds) {
        showMessage(this, messageTitle(), err.message);
        return;
    }
    if (!kinds->isEmpty()) {
        showMessage(this, messageTitle(), stillNamedText(*kinds, kind_));
        return;
    }
    QPointer<Dataset> list = list_;
    if (deleteRecord(u("删除当前客户资料和相关活动记录？"),
                     [key](const Db &db, DbError *e) { return deletePartnerRows(db, key, e); })) {
        if (list)
            list->requery();
    }
}

void PartnerEditor::pageChanged(int index)
{
    // The bank page of a partner without a bank row gets an empty one to type into; it is
    // written only when something was typed (writeRecord).
    if (index == bankPage_ && bank_->isOpen() && bank_->isEmpty() && !isReadOnly()) {
        appendLinked(bank_, {{u("cust_id"), u("cust_id")}});
        bankForm_->refresh();
    }
    updateRowCommands();
}

void PartnerEditor::updateRowCommands()
{
    const int page = pages_ ? pages_->currentIndex() : -1;
    if (QAction *a = action(u("btnAddRow")))
        a->setEnabled(addsOn(page) && !isReadOnly());
    if (QAction *a = action(u("btnDeleteRow")))
        a->setEnabled(deletesOn(page) && !isReadOnly());
    if (QAction *a = action(u("actEditRecord")))
        a->setVisible(editsOn(page));
}

// ---- state ----------------------------------------------------------------------------------------

EditorState PartnerEditor::state() const
{
    return editorState(guardContext(), recordFacts(), locked(), viewMode(), stateTitle_);
}

std::optional<bool> PartnerEditor::readOnlyOverride() const
{
    if (viewMode())
        return true;
    return std::nullopt;
}

bool PartnerEditor::decideReadOnly() const { return state().readOnly; }

void PartnerEditor::applyReadOnly(bool readOnly)
{
    setWindowTitle(state().caption);
    if (form_)
        form_->setReadOnly(readOnly);
    for (forms::Form *f : std::as_const(switchedForms_))
        f->setReadOnly(readOnly);
    for (forms::LineGrid *g : std::as_const(grids_))
        g->setReadOnly(readOnly || !g->property("kvEditable").toBool());
    if (QAction *a = action(u("btnDeletePartner")))
        a->setEnabled(!readOnly);
    // Buttons of a page that change the record (the equipment's "增加一行", say).
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property("kvChanges").toBool())
            w->setEnabled(!readOnly);
    updateRowCommands();
}

std::optional<QString> PartnerEditor::closeChecks() const
{
    if (viewMode() || isReadOnly() || !customer_->isOpen() || customer_->isEmpty())
        return std::nullopt;
    const QStringList missing = customerCloseChecks(customer_->str(u("catrgory")), customer_->str(u("fenlei")),
                                                    customer_->str(u("xifeng")));
    if (missing.isEmpty())
        return std::nullopt;
    return missing.join(u("\n"));
}

bool PartnerEditor::writeRecord(DbError *err, QString *failedPart)
{
    // A bank row that was never filled in is not written.
    if (bank_->isOpen() && bank_->recordCount() == 1 && bank_->rowStatus() == RowStatus::Inserted) {
        bool empty = true;
        for (const QString &f : bank_->fieldNames())
            if (f.compare(u("cust_id"), Qt::CaseInsensitive) != 0 && bank_->hasField(f) && !bank_->str(f).isEmpty())
                empty = false;
        if (empty)
            bank_->remove(); // a row never written is dropped, nothing to delete
    }
    return EditorBase::writeRecord(err, failedPart);
}

void PartnerEditor::afterSave() { refreshList(); }

void PartnerEditor::beforeClose()
{
    if (!viewMode())
        refreshList();
}

void PartnerEditor::refreshList()
{
    if (!list_ || !list_->isOpen())
        return;
    list_->requery();
    list_->locate(u("cust_id"), loadedKey_);
}

} // namespace kv::partners
