// The pages of TfrmDocument1: the header fields of "主要信息" and "报关及船务", and "商品信息"
// with its fields and the line grid, declared as data.
#include "shipping/document/documentedit.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/rules/shippingline.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "shipping/document/documentfigures.h"
#include "shipping/document/documentparts.h"
#include "shipping/document/kind.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

using forms::Control;
using forms::FieldSpec;

// The literals are decoded as UTF-8 because many of the choices are Chinese; a Latin-1 conversion
// would garble them. The order given is kept, so it is also the order of the choices in a combo or
// pick list.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}

// A button that runs an editor command and follows its enabled state and text.
QToolButton *commandButton(QWidget *parent, QAction *action, const char *objectName)
{
    // The default action gives the button its text and enabled state and runs on a click, so no
    // separate connection is made. The action must exist already, since its text is read here.
    auto *b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setObjectName(QString::fromLatin1(objectName));
    // This copies the text once. The button's visible text follows later changes of the action,
    // the accessible name does not.
    b->setAccessibleName(action->text());
    return b;
}

} // namespace

// ---- the declarations the view shares -------------------------------------------------------------

namespace {

// A button whose command the window did not hand is left out.
QList<FieldSpec> hooked(QList<FieldSpec> fields)
{
    // The list is taken by value, so the caller's declarations stay as they were. An empty
    // callback loses only the button caption: without `pickTerms`, "价格条款" is still an editable
    // field but has no "..." beside it. Fields that never had a button pass through unchanged.
    for (FieldSpec &f : fields)
        if (!f.onButton)
            f.button.clear();
    return fields;
}

} // namespace

// Besides the customer list that comes with the hooks, the lookups take their lists from the data
// modules `dtmdlBusiness` and `dtmdlDocument`, so both must have been created before this is
// called. The fields marked `forms::Always` (invoice number, department, review state and
// reviewer) stay read-only even in a document that may be edited.
QList<FieldSpec> mainPageFields(const HeaderHooks &h)
{
    // These are only suggestions: the payment term is an editable combo, so a term outside this
    // list can be typed. The fixed lists of the other pages use the plain `Combo` control instead.
    const QStringList creditTypes = texts({"AT SIGHT", "30 DAYS", "45 DAYS", "60 DAYS", "90 DAYS", "120 DAYS", "150 DAYS", "180 DAYS", "360 DAYS"});
    // Designated initialisers must follow the order in which `FieldSpec` declares its members, so
    // an option added to an entry has to go in its proper place or the list does not compile. For
    // the customer, `cust_id` is the key in both the header and the list, while `brief` is the
    // column shown.
    return hooked({
        {.caption = QStringLiteral("发票号码"), .field = QStringLiteral("invoice_id"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("发票日期"), .field = QStringLiteral("invoiceDate"), .control = Control::Date},
        {.caption = QStringLiteral("海运编号"), .field = QStringLiteral("doc_id")},
        {.caption = QStringLiteral("合同编号"), .field = QStringLiteral("cntr_id")},
        {.caption = QStringLiteral("客户简称"), .field = QStringLiteral("cust_id"), .control = Control::Lookup, .list = h.customers,
         .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("brief"), .button = QStringLiteral("..."),
         .onButton = h.pickCustomer, .objectName = QStringLiteral("DBLookupComboBox1"),
         .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("出口公司"), .field = QStringLiteral("companyName"), .control = Control::Lookup,
         .list = dtmdlBusiness->adodtstCompany, .listKey = QStringLiteral("name_c")},
        {.caption = QStringLiteral("付款期限"), .field = QStringLiteral("creditType"), .control = Control::EditableCombo, .items = creditTypes},
        {.caption = QStringLiteral("付款方式"), .field = QStringLiteral("payment"), .control = Control::Lookup, .list = dtmdlDocument->adodtstPay,
         .listKey = QStringLiteral("SHFSMC_E")},
        {.caption = QStringLiteral("币    种"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCurency,
         .listKey = QStringLiteral("curency")},
        {.caption = QStringLiteral("价格条款"), .field = QStringLiteral("term"), .button = QStringLiteral("..."),
         .onButton = h.pickTerms, .buttonObjectName = QStringLiteral("SpeedButton2")},
        {.caption = QStringLiteral("银行编号"), .field = QStringLiteral("bank_id")},
        {.caption = QStringLiteral("信用证号"), .field = QStringLiteral("credit_id")},
        {.caption = QStringLiteral("开证金额"), .field = QStringLiteral("creditAmount"), .control = Control::Number},
        {.caption = QStringLiteral("开证日期"), .field = QStringLiteral("opendate"), .control = Control::Date},
        {.caption = QStringLiteral("开证银行"), .field = QStringLiteral("bank"), .span = 3},
        {.caption = QStringLiteral("开 证 人"), .field = QStringLiteral("applicant"), .span = 3},
        {.caption = QStringLiteral("客户名称"), .field = QStringLiteral("consigneer"), .span = 3},
        {.caption = QStringLiteral("装 船 人"), .field = QStringLiteral("shipper"), .span = 3},
        {.caption = QStringLiteral("提单抬头人"), .field = QStringLiteral("orderer"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("提单通知人"), .field = QStringLiteral("notify"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("发票抬头人"), .field = QStringLiteral("invoiceName"), .span = 3},
        {.caption = QStringLiteral("发票出票人"), .field = QStringLiteral("issuer"), .span = 3},
        {.caption = QStringLiteral("出票人地址"), .field = QStringLiteral("issuerAddr"), .span = 3},
        {.caption = QStringLiteral("产地证收货人"), .field = QStringLiteral("orgConsigneer"), .span = 3,
         .toolTip = QStringLiteral("FORMA 或产地证收货人")},
        {.caption = QStringLiteral("业务员"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstPerson,
         .listKey = QStringLiteral("name")},
        {.caption = QStringLiteral("部门"), .field = QStringLiteral("depart"), .readOnly = forms::Always},
        {.caption = QStringLiteral("预计收汇日期"), .field = QStringLiteral("shrq"), .control = Control::Date},
        {.caption = QStringLiteral("审核状态"), .field = QStringLiteral("zt"), .readOnly = forms::Always},
        {.caption = QStringLiteral("审核人"), .field = QStringLiteral("shr"), .readOnly = forms::Always},
    });
}

// Both country fields look into the same dataset, `h.countries`, so the choice between common and
// all countries made in `buildShippingPage` changes the list of both at once. The port fields are
// plain text with a button, so a port can also be typed without picking it.
QList<FieldSpec> shippingPageFields(const HeaderHooks &h)
{
    const QStringList allowed = texts({"ALLOWED", "NOT ALLOWED"});
    // The "详细" button of the forwarder sets `buttonFollowsReadOnly` to false because it only
    // displays the forwarder's details: it stays usable when the document is read-only, unlike the
    // buttons that pick a customer, terms or a port and so change the header.
    return hooked({
        {.caption = QStringLiteral("贸易国别"), .field = QStringLiteral("dealCountry"), .control = Control::Lookup, .list = h.countries,
         .listKey = QStringLiteral("gjmc_e")},
        {.caption = QStringLiteral("运 抵 国"), .field = QStringLiteral("destCountry"), .control = Control::Lookup, .list = h.countries,
         .listKey = QStringLiteral("gjmc_e")},
        {.caption = QStringLiteral("贸易方式"), .field = QStringLiteral("tradeManner"), .control = Control::Lookup, .list = dtmdlDocument->adodtstTrade,
         .listKey = QStringLiteral("MYFSMC")},
        {.caption = QStringLiteral("运输方式"), .field = QStringLiteral("transManner"), .control = Control::Lookup, .list = dtmdlDocument->adoYsfs,
         .listKey = QStringLiteral("ysfs_e")},
        {.caption = QStringLiteral("许可证号"), .field = QStringLiteral("licence")},
        {.caption = QStringLiteral("核销单号"), .field = QStringLiteral("checkout")},
        {.caption = QStringLiteral("关 联 号"), .field = QStringLiteral("fileno")},
        {.caption = QStringLiteral("报关单号"), .field = QStringLiteral("process")},
        {.caption = QStringLiteral("运    费"), .field = QStringLiteral("freight"), .control = Control::Number},
        {.caption = QStringLiteral("保费"), .field = QStringLiteral("premium"), .control = Control::Number},
        {.caption = QStringLiteral("货 源 地"), .field = QStringLiteral("goodsOrigin")},
        {.caption = QStringLiteral("加工单位"), .field = QStringLiteral("productPlace")},
        {.caption = QStringLiteral("产地证号"), .field = QStringLiteral("originNo")},
        {.caption = QStringLiteral("签发日期"), .field = QStringLiteral("issueDate"), .control = Control::Date},
        {.caption = QStringLiteral("签发地点"), .field = QStringLiteral("issuePlace")},
        {.caption = QStringLiteral("FORMA第九栏选项"), .field = QStringLiteral("PW"), .control = Control::Combo, .items = texts({"'P'", "'W'"})},
        {.caption = QStringLiteral("第九栏内容"), .field = QStringLiteral("qtyChoice"), .control = Control::Combo, .items = texts({"数量", "毛重"})},
        {.caption = QStringLiteral("分批装船"), .field = QStringLiteral("partial"), .control = Control::Combo, .items = allowed},
        {.caption = QStringLiteral("转    船"), .field = QStringLiteral("tranship"), .control = Control::Combo, .items = allowed},
        {.caption = QStringLiteral("装 船 期"), .field = QStringLiteral("shipment"), .control = Control::Date},
        {.caption = QStringLiteral("有 效 期"), .field = QStringLiteral("expiry"), .control = Control::Date},
        {.caption = QStringLiteral("装 运 港"), .field = QStringLiteral("loadport"), .button = QStringLiteral("..."),
         .onButton = h.pickLoadPort, .buttonObjectName = QStringLiteral("SpeedButton3")},
        {.caption = QStringLiteral("目的港"), .field = QStringLiteral("destport"), .button = QStringLiteral("..."),
         .onButton = h.pickDestPort, .buttonObjectName = QStringLiteral("SpeedButton4")},
        {.caption = QStringLiteral("转 运 港"), .field = QStringLiteral("transport")},
        {.caption = QStringLiteral("运输线路"), .field = QStringLiteral("transRoute"), .span = 3},
        {.caption = QStringLiteral("订舱说明"), .field = QStringLiteral("remark"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("装箱地点"), .field = QStringLiteral("loadplace")},
        {.caption = QStringLiteral("提单编号"), .field = QStringLiteral("blno")},
        {.caption = QStringLiteral("封 箱 号"), .field = QStringLiteral("sealno")},
        {.caption = QStringLiteral("集装箱号"), .field = QStringLiteral("containerno")},
        {.caption = QStringLiteral("船    名"), .field = QStringLiteral("vessel")},
        {.caption = QStringLiteral("航    次"), .field = QStringLiteral("voyage")},
        {.caption = QStringLiteral("ETD"), .field = QStringLiteral("etd"), .control = Control::Date},
        {.caption = QStringLiteral("ETA"), .field = QStringLiteral("eta"), .control = Control::Date},
        {.caption = QStringLiteral("运费方式"), .field = QStringLiteral("prepaid"), .control = Control::Combo, .items = texts({"PREPAID", "COLLECT"})},
        {.caption = QStringLiteral("货代船代"), .field = QStringLiteral("shipagent_id"), .control = Control::Lookup, .list = h.forwarders,
         .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("brief"), .button = QStringLiteral("详细"),
         .onButton = h.showForwarder, .buttonFollowsReadOnly = false, .toolTip = QStringLiteral("显示该货代详细情况"),
         .buttonObjectName = QStringLiteral("btnShipAgent")},
    });
}

// Several of these fields steer other code: `metric` sets the unit captions of the grid and the
// volume rule, `prcsize` the price format of `documentPriceFormat`, and `paixv` the line order.
// The texts of `metric` and `paixv` are therefore values that code compares, not mere labels;
// renaming "公制" here alone would make `documentUnits` give no captions for it.
QList<FieldSpec> goodsPageFields(const HeaderHooks &h)
{
    // Used for the settlement packing list only. The invoice field `fphz` offers the same six
    // texts but in another order, starting with the grouping by company item number, and the
    // customs field `hzfs` has a set of its own, so the three lists cannot simply share one
    // constant.
    const QStringList summaries = texts({"不汇总", "英文品名描述", "公司货号与英文品名描述与出口合同", "英文商品名称", "序号整数", "分单号与序号整数"});
    // The total quantity is read-only because the save composes it from the lines, as in
    // "1200PCS+30SETS". The total of packages can be typed, but `applySaveFigures` replaces it at
    // the save when the lines count any cartons; a typed value lasts only when none are counted.
    // The sort button stays usable in a read-only document, since it rereads the lines in another
    // order.
    return hooked({
        {.caption = QStringLiteral("商品名称"), .field = QStringLiteral("commodity")},
        {.caption = QStringLiteral("商品编码"), .field = QStringLiteral("hscode")},
        {.caption = QStringLiteral("总数量"), .field = QStringLiteral("unit"), .readOnly = forms::Always},
        {.caption = QStringLiteral("总件数"), .field = QStringLiteral("totalpackage"), .control = Control::Integer},
        {.caption = QStringLiteral("包装单位"), .field = QStringLiteral("package")},
        {.caption = QStringLiteral("度量制"), .field = QStringLiteral("metric"), .control = Control::Combo, .items = texts({"公制", "英制"}),
         .objectName = QStringLiteral("DBComboBox3")},
        {.caption = QStringLiteral("单价小数位数"), .field = QStringLiteral("prcsize"), .control = Control::Integer, .toolTip = QStringLiteral("请选0--6")},
        {.caption = QStringLiteral("排序方式"), .field = QStringLiteral("paixv"), .control = Control::Combo,
         .items = texts({"序号", "公司货号", "客户订单", "分单号", "分单号和客户订单", "出口合同", "分单号和出口合同", "供货厂商", "分单号和供货厂商"}),
         .button = QStringLiteral("商品排序"), .onButton = h.sortLines, .buttonFollowsReadOnly = false},
        {.caption = QStringLiteral("佣金或折扣"), .field = QStringLiteral("cmethod"), .control = Control::Combo, .items = texts({"按百分比", "直接输入"})},
        {.caption = QStringLiteral("佣金/折扣"), .field = QStringLiteral("cchoice"), .control = Control::Combo, .items = texts({"佣金", "折扣"})},
        {.caption = QStringLiteral("佣金"), .field = QStringLiteral("commission"), .control = Control::Number},
        {.caption = QStringLiteral("Ref."), .field = QStringLiteral("ref")},
        {.caption = QStringLiteral("报关数量"), .field = QStringLiteral("bgfs"), .control = Control::Combo, .items = texts({"正常数量", "折算成PCS"})},
        {.caption = QStringLiteral("报关资料显示佣金"), .field = QStringLiteral("yj"), .control = Control::Check},
        {.caption = QStringLiteral("发票汇总方式"), .field = QStringLiteral("fphz"), .control = Control::Combo,
         .items = texts({"公司货号与英文品名描述与出口合同", "不汇总", "英文品名描述", "英文商品名称", "序号整数", "分单号与序号整数"})},
        {.caption = QStringLiteral("结汇装箱单汇总方式"), .field = QStringLiteral("zxdhz"), .control = Control::Combo, .items = summaries},
        {.caption = QStringLiteral("报关汇总方式"), .field = QStringLiteral("hzfs"), .control = Control::Combo,
         .items = texts({"HS编码", "序号整数", "英文报关品名", "中文报关品名", "英文商品名称", "英文商品名称与HS编码", "分单号", "分单号与序号整数"})},
        {.caption = QStringLiteral("其他增减费用名称"), .field = QStringLiteral("扣减费用名称")},
        {.caption = QStringLiteral("增减费用"), .field = QStringLiteral("扣减费用"), .control = Control::Number,
         .toolTip = QStringLiteral("输入需要增加或扣减的费用，扣减为负数")},
        {.caption = QStringLiteral("发票特殊条款"), .field = QStringLiteral("specialterm"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("装箱单特殊条款"), .field = QStringLiteral("specialterm1"), .control = Control::Memo, .span = 3},
    });
}

// Each column names its dataset field, and other code finds columns by that name:
// `priceColumnSights` for the rights, `selectColumns` for a subset, and the goods page when a cell
// is left. A renamed field must be changed in those places too. The position matters as well,
// because the goods page freezes the first two columns.
QList<forms::LineColumn> documentLineColumns(const LineHooks &h)
{
    // The pick lists serve the Chinese unit and the price unit. The price units are multiples: a
    // price quoted per "百" is a price for a hundred pieces.
    const QStringList chineseUnits = texts({"只", "个", "条", "件", "套", "双", "把", "打", "罗", "克", "公斤", "吨", "卷", "千克", "米", "平方米", "立方米"});
    const QStringList priceUnits = texts({"一", "十", "百", "千", "万", "十万", "百万"});
    using forms::Footer;
    using enum forms::Measure;
    // Two decimals are always shown, so 1234.5 appears as 1,234.50.
    const QString money = QStringLiteral("#,0.00");
    // Up to four decimals are shown and trailing zeros dropped, so 1234.5 appears as 1,234.5. Four
    // matches the precision that `documentSums` keeps for packages and weights. The volume footer
    // has its own format with three decimals, so it can show fewer digits than the header stores.
    const QString four = QStringLiteral("#,0.####");
    // Where a column has a `unit`, the `%1` of its `unitCaption` stands for the caption of the
    // measure system: with "公制" the volume title becomes "体积小计(CBM)", with "英制" "体积小计(CUFT)". The
    // plain `caption` is the title without a unit. The text before the "|" is the same for
    // neighbouring columns, such as the four carton dimensions, and must stay identical among
    // them. "配色配码" and "自定箱单" are read-only cells whose contents are reached through their
    // buttons.
    return {
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 56, .footer = Footer::Text, .footerText = QStringLiteral("合计：")},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110,
         .onButton = h.catalogue},
        {.field = QStringLiteral("客户货号"), .caption = QStringLiteral("客户货号"), .width = 100},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("英文商品名称"), .width = 150},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("英文品名描述"), .width = 220, .memo = true, .objectName = QStringLiteral("DBMemo1")},
        {.field = QStringLiteral("color"), .caption = QStringLiteral("颜色"), .hidden = true},
        {.field = QStringLiteral("hscode"), .caption = QStringLiteral("HS编码"), .width = 100, .onButton = h.hsCode},
        {.field = QStringLiteral("description_c"), .caption = QStringLiteral("中文报关品名"), .width = 120},
        {.field = QStringLiteral("英文报关品名"), .caption = QStringLiteral("英文报关品名"), .width = 120},
        {.field = QStringLiteral("中文品名描述"), .caption = QStringLiteral("中文品名描述"), .width = 180, .memo = true, .objectName = QStringLiteral("DBMemo2")},
        {.field = QStringLiteral("commodity_c"), .caption = QStringLiteral("开票中文品名"), .width = 120},
        {.field = QStringLiteral("报关数量"), .caption = QStringLiteral("报关数量")},
        {.field = QStringLiteral("pcrate"), .caption = QStringLiteral("数量系数")},
        {.field = QStringLiteral("pcs"), .caption = QStringLiteral("折PCS")},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("出货数量")},
        {.field = QStringLiteral("unit_e"), .caption = QStringLiteral("单位"), .width = 60},
        {.field = QStringLiteral("unit1"), .caption = QStringLiteral("中文单位"), .width = 60, .pickList = chineseUnits},
        {.field = QStringLiteral("punit"), .caption = QStringLiteral("报价单位"), .width = 60, .pickList = priceUnits},
        {.field = QStringLiteral("bg_price"), .caption = QStringLiteral("报关单价")},
        {.field = QStringLiteral("报关金额"), .caption = QStringLiteral("报关金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("结汇单价")},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("结汇金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("packnum"), .caption = QStringLiteral("件数"), .footer = Footer::Sum, .footerFormat = four},
        {.field = QStringLiteral("package_e"), .caption = QStringLiteral("包装"), .width = 70},
        {.field = QStringLiteral("qtyctn"), .caption = QStringLiteral("每箱数量")},
        {.field = QStringLiteral("grsctn"), .caption = QStringLiteral("每件重量|毛重"), .unit = Weight, .unitCaption = QStringLiteral("每件重量(%1)|G.W.")},
        {.field = QStringLiteral("netctn"), .caption = QStringLiteral("每件重量|净重"), .unit = Weight, .unitCaption = QStringLiteral("每件重量(%1)|N.W.")},
        {.field = QStringLiteral("length"), .caption = QStringLiteral("外包装尺码|长"), .unit = Length, .unitCaption = QStringLiteral("外箱尺码(%1)|长")},
        {.field = QStringLiteral("width"), .caption = QStringLiteral("外包装尺码|宽"), .unit = Length, .unitCaption = QStringLiteral("外箱尺码(%1)|宽")},
        {.field = QStringLiteral("height"), .caption = QStringLiteral("外包装尺码|高"), .unit = Length, .unitCaption = QStringLiteral("外箱尺码(%1)|高")},
        {.field = QStringLiteral("diameter"), .caption = QStringLiteral("外包装尺码|直径"), .unit = Length,
         .unitCaption = QStringLiteral("外箱尺码(%1)|直径")},
        {.field = QStringLiteral("gross"), .caption = QStringLiteral("毛重小计"), .footer = Footer::Sum, .footerFormat = four, .unit = Weight,
         .unitCaption = QStringLiteral("毛重小计(%1)")},
        {.field = QStringLiteral("net"), .caption = QStringLiteral("净重小计"), .footer = Footer::Sum, .footerFormat = four, .unit = Weight,
         .unitCaption = QStringLiteral("净重小计(%1)")},
        {.field = QStringLiteral("meas"), .caption = QStringLiteral("体积小计"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.000"),
         .unit = Volume, .unitCaption = QStringLiteral("体积小计(%1)")},
        {.field = QStringLiteral("ctnno"), .caption = QStringLiteral("箱号")},
        {.field = QStringLiteral("配色配码"), .caption = QStringLiteral("配色配码"), .readOnly = true,
         .onButton = h.assortment},
        {.field = QStringLiteral("自定箱单"), .caption = QStringLiteral("自定箱单"), .readOnly = true,
         .onButton = h.packingList},
        {.field = QStringLiteral("order_id"), .caption = QStringLiteral("出口合同"), .width = 100},
        {.field = QStringLiteral("供货厂商"), .caption = QStringLiteral("供货厂商"), .width = 120, .readOnly = true},
        {.field = QStringLiteral("ps_id"), .caption = QStringLiteral("购货合同"), .width = 100},
        {.field = QStringLiteral("客户订单"), .caption = QStringLiteral("客户订单"), .width = 90},
        {.field = QStringLiteral("分单号"), .caption = QStringLiteral("分单号"), .width = 80},
        {.field = QStringLiteral("客户条形码"), .caption = QStringLiteral("客户条形码"), .width = 100},
        {.field = QStringLiteral("xvhao"), .caption = QStringLiteral("对应出口合同行号")},
    };
}

// Takes over a finished page: `content` must already have its layout, because a `QScrollArea` does
// not show a widget whose layout is added after `setWidget`. The scroll area then owns `content`,
// so the callers create it without a parent and must not delete it.
QScrollArea *scrollPage(QWidget *parent, QWidget *content)
{
    auto *scroll = new QScrollArea(parent);
    // Without this the page would keep its preferred size and the fields would not widen with the
    // window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    DosMove::install(content);
    return scroll;
}

// Both output pointers are written without a check, so neither may be null. The buttons belong to
// the returned box; the caller's pointers only refer to them and become invalid when the box is
// destroyed. Sharing that parent also makes the two exclusive, so checking one clears the other.
// The system templates are chosen before the caller can connect anything, so this first choice
// sends it no signal.
QWidget *templateSourceBox(QWidget *parent, QRadioButton **system, QRadioButton **custom)
{
    auto *box = new QGroupBox(QStringLiteral("单证模版"), parent);
    auto *h = new QHBoxLayout(box);
    *system = new QRadioButton(QStringLiteral("系统默认单证摸版"), box);
    (*system)->setObjectName(QStringLiteral("RadioButton1"));
    *custom = new QRadioButton(QStringLiteral("用户自定义单证摸版"), box);
    (*custom)->setObjectName(QStringLiteral("RadioButton2"));
    (*system)->setChecked(true);
    h->addWidget(*system);
    h->addWidget(*custom);
    return box;
}

QString documentPriceFormat(const Dataset &header)
{
    // An unset number of decimals gives an empty string, which keeps it apart from a chosen 0, for
    // which `rules::unitPriceFormat` supplies a format.
    if (header.isNull(QStringLiteral("prcsize")))
        return QString();
    return rules::unitPriceFormat(int(header.num(QStringLiteral("prcsize"))));
}

// The result follows the order of `fields`, not that of `all`. With `all` holding a, b, c and
// `fields` asking for c, x, a, the result is c, a: an unknown name is skipped silently, and the
// comparison is case-sensitive, so a misspelt name simply leaves its field out. A name asked for
// twice appears twice.
QList<FieldSpec> selectFields(const QList<FieldSpec> &all, const QStringList &fields)
{
    QList<FieldSpec> out;
    for (const QString &name : fields)
        for (const FieldSpec &f : all)
            if (f.field == name)
                out << f;
    return out;
}

// Works like `selectFields`: the caller's order decides and unknown names are skipped. Each column
// is copied whole, with its footer, unit caption and button callback, so a subset behaves as the
// full grid does.
QList<forms::LineColumn> selectColumns(const QList<forms::LineColumn> &all, const QStringList &fields)
{
    QList<forms::LineColumn> out;
    for (const QString &name : fields)
        for (const forms::LineColumn &c : all)
            if (c.field == name)
                out << c;
    return out;
}

// Each page builder calls this for a fresh set of hooks. The callbacks capture `this`, so no field
// built from them may outlive the window. The datasets are passed as they are at the moment of the
// call and must be set up before a page is built.
HeaderHooks TfrmDocument1::headerHooks()
{
    // The initialisers must keep the declaration order of `HeaderHooks`. The two port buttons
    // share `pickPort`, whose argument tells them apart: true for the port of loading, false for
    // the port of destination.
    return {.customers = customers_,
            .forwarders = forwarders_,
            .countries = countries_,
            .pickCustomer = [this] { runCommand(int(Command::PickCustomer)); },
            .pickTerms = [this] { runCommand(int(Command::PickTerms)); },
            .pickLoadPort = [this] { pickPort(true); },
            .pickDestPort = [this] { pickPort(false); },
            .showForwarder = [this] { showForwarder(); },
            .sortLines = [this] { sortLines(); }};
}

// The main, shipping and goods pages all build their fields through the same `form_`, which must
// therefore exist before the first of them, as must the actions that the command buttons take. The
// host has no parent until `scrollPage` hands it to the scroll area at the end.
QWidget *TfrmDocument1::buildMainPage(QWidget *parent)
{
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("TabSheet1"));
    auto *v = new QVBoxLayout(host);
    v->addWidget(form_->build(mainPageFields(headerHooks()), 2, host));
    auto *row = new QHBoxLayout;
    row->addWidget(commandButton(host, commandAction(int(Command::NewCustomer)), "btnNewCustomer"));
    row->addWidget(commandButton(host, commandAction(int(Command::ImportFromModules)), "btnImport"));
    row->addStretch(1);
    row->addWidget(buildTemplateSource(host));
    v->addLayout(row);
    // The stretch takes the spare height, so the fields and the button row stay together at the
    // top of a tall window.
    v->addStretch(1);
    return scrollPage(parent, host);
}

// Fills the members `systemTemplateButton` and `customTemplateButton`. `buildMainPage` calls this,
// so code that reads the choice of template must run after that page has been built.
QWidget *TfrmDocument1::buildTemplateSource(QWidget *parent)
{
    return templateSourceBox(parent, &systemTemplateButton, &customTemplateButton);
}

QWidget *TfrmDocument1::buildShippingPage(QWidget *parent)
{
    // The country dataset is opened before the fields are built, so the two country lookups have
    // their rows from the start.
    countries_->open();
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("TabSheet3"));
    auto *v = new QVBoxLayout(host);
    // The country lists: the common countries or all ("全部国家" at first).
    auto *countryChoice = new QHBoxLayout;
    auto *common = new QRadioButton(QStringLiteral("常用国家"), host);
    common->setObjectName(QStringLiteral("rbCommonCountries"));
    auto *all = new QRadioButton(QStringLiteral("全部国家"), host);
    all->setObjectName(QStringLiteral("rbAllCountries"));
    // Set before the connection below, so the initial choice does not run the query a second time.
    all->setChecked(true);
    countryChoice->addWidget(common);
    countryChoice->addWidget(all);
    countryChoice->addStretch(1);
    v->addLayout(countryChoice);
    // One connection is enough: the two buttons share a parent and exclude each other, so `common`
    // toggles on every switch, with true when it is chosen and false when "全部国家" takes over.
    connect(common, &QRadioButton::toggled, this, [this](bool commonOnly) {
        countries_->setSql(commonOnly ? QStringLiteral("select gjmc_e, gjmc from statename where cybz='常用' order by gjmc_e")
                                      : QStringLiteral("select gjmc_e, gjmc from statename order by gjmc_e"));
        // Changing the statement is followed by opening the dataset again, so that the lookups get
        // the rows of the new query. Both statements select the same two columns; `gjmc_e` has to
        // stay among them because it is the key of both country lookups.
        countries_->open();
    });
    v->addWidget(form_->build(shippingPageFields(headerHooks()), 2, host));
    v->addStretch(1);
    return scrollPage(parent, host);
}

// Unlike the other two pages, this one is not wrapped in a scroll area: the grid needs the
// remaining height and is given the stretch at the end. The page therefore takes its parent
// directly.
QWidget *TfrmDocument1::buildGoodsPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    QWidget *fields = form_->build(goodsPageFields(headerHooks()), 4, page);
    // The two memos for special terms are capped at 44 pixels so that they do not take height from
    // the grid. The form is asked by field name, and a control it does not have is passed over.
    for (const char *memo : {"specialterm", "specialterm1"})
        if (QWidget *w = form_->control(QString::fromLatin1(memo)))
            w->setMaximumHeight(44);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(commandButton(page, commandAction(int(Command::Refresh)), "btnRefresh"));
    buttons->addWidget(commandButton(page, commandAction(int(Command::ContractLineNumbers)), "btnXvhao"));
    buttons->addWidget(commandButton(page, commandAction(int(Command::Marks)), "btnMark"));
    buttons->addWidget(commandButton(page, commandAction(int(Command::SizeNames)), "btnSize"));
    buttons->addWidget(commandButton(page, commandAction(int(Command::Quota)), "btnMid"));
    buttons->addStretch(1);

    grid_ = new forms::LineGrid(page);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    // Leaving a line's commodity or HS code gives the header that value while its own is empty.
    const auto leaving = [this](const QModelIndex &now, const QModelIndex &before) {
        // Nothing is copied when there was no cell before, when the move stays in the same column,
        // or when the document is read-only. Going from the commodity of one row to that of the
        // next therefore does nothing, while going on to the HS code counts as leaving the
        // commodity. Losing the current cell altogether, with `now` invalid, counts as leaving
        // too.
        if (!before.isValid() || (now.isValid() && now.column() == before.column()) || isReadOnly())
            return;
        // The columns are found by field name, so they may be rearranged without touching this.
        // The form is refreshed only when `copyLineToEmptyHeader` reports a change, so that the
        // header field on this page shows its new value.
        for (const QString &field : {QStringLiteral("commodity"), QStringLiteral("hscode")})
            if (grid_->columnIndex(field) == before.column() && copyLineToEmptyHeader(*document_, *lines_, field))
                form_->refresh();
    };
    // The sights are laid over the declared columns here, so the price columns follow the user's
    // rights without `documentLineColumns` knowing of them. The callbacks ignore the number the
    // grid passes.
    grid_->setColumns(lines_, forms::withSights(priceColumnSights(), documentLineColumns({
        .catalogue = [this](int) { runCommand(int(Command::ImportFromCatalogue)); },
        .hsCode = [this](int) { pickHsCode(); },
        .assortment = [this](int) { runCommand(int(Command::Assortment)); },
        .packingList = [this](int) { runCommand(int(Command::PackingList)); }})));
    // These are the line number and the company item number, the first two entries of
    // `documentLineColumns`; they stay in view while the rest scrolls sideways.
    grid_->setFrozenColumns(2);
    // Connected after the columns are set, because a Qt view gets a new selection model whenever
    // its model is replaced and a connection to the former one no longer reports anything. Code
    // that gives the view another model later has to connect again.
    connect(grid_->view()->selectionModel(), &QItemSelectionModel::currentChanged, this, leaving);
    // Ties the titles to the header's `metric`, with `documentUnits` supplying the unit names. For
    // a value other than "公制" or "英制" it returns nullopt and the titles stay as they are.
    grid_->followMeasure(document_, QStringLiteral("metric"), documentUnits);
    grid_->view()->setAccessibleName(QStringLiteral("商品明细"));
    auto *top = new QHBoxLayout;
    top->addWidget(fields, 1);
    v->addLayout(top);
    v->addLayout(buttons);
    v->addWidget(grid_, 1);
    return page;
}

} // namespace kv::shipping
