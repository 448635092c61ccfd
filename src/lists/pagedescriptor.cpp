#include "lists/pagedescriptor.h"

#include <QHash>

namespace kv::lists {

namespace {

using R = ColumnRule;

QString s(const char *text) { return QString::fromUtf8(text); }

PartnerList list(const char *dataset, const char *select, QStringList conditions = {}, const char *tail = "")
{
    PartnerList l;
    l.dataset = s(dataset);
    l.select = s(select);
    l.conditions = std::move(conditions);
    l.tail = s(tail);
    return l;
}

PartnerList refList(const char *dataset, QStringList conditions, const char *item, const char *category)
{
    PartnerList l = list(dataset, "select * from customer", std::move(conditions));
    l.refItem = s(item);
    l.refCategory = s(category);
    return l;
}

QHash<QString, bool> commands(const char *off, const char *on = "")
{
    QHash<QString, bool> c;
    for (const QString &k : s(off).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        c.insert(k, false);
    for (const QString &k : s(on).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        c.insert(k, true);
    return c;
}

void setRule(PageDescriptor &d, const char *field, ColumnRule rule)
{
    for (ColumnSpec &c : d.columns)
        if (c.field.compare(s(field), Qt::CaseInsensitive) == 0)
            c.rule = rule;
}

PageDescriptor page(int code, const char *caption, const char *title, const char *dataset, const char *grid,
                    const char *key, const char *sql)
{
    PageDescriptor d;
    d.code = code;
    d.caption = s(caption);
    d.item = s(caption);
    d.title = s(title);
    d.dataset = s(dataset);
    d.grid = s(grid);
    d.keyField = s(key);
    d.sql = s(sql);
    return d;
}

// ---- commodity catalogue (1) ---------------------------------------------------------------
PageDescriptor commodity(bool pictures)
{
    const char *cols = "material,weight,id,metric,bianhao,\"mod\",grsctn,netctn,description,description_c,commodity,"
                       "commodity_c,curency,hscode,usdprice,wdate,rmbprice,category,khitem,gcitem,cust_id,buyer_id,"
                       "length,width,height,qtyctn,cnterqty,unit,package,laiyuan,updatedate,codebar1,\"inner\","
                       "\"outer\",型号,remark,color";
    PageDescriptor d;
    if (pictures) {
        QString aliased;
        for (const QString &c : s(cols).split(QLatin1Char(',')))
            aliased += (aliased.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("a.") + c;
        d = page(1, "商品资料", "当前功能：商品资料处理", "TdtmdlBusiness.adodtstCommodity1", "dxDBGrid18", "bianhao", "");
        d.sql = QStringLiteral("select ") + aliased + QStringLiteral(" from commodity a{where} order by a.bianhao");
        d.scopeColumn = QStringLiteral("a.");
        d.thumbnails = true;
    } else {
        d = page(1, "商品资料", "当前功能：商品资料处理", "TdtmdlBusiness.adodtstCommodity2", "dxDBGrid33", "bianhao", "");
        d.sql = QStringLiteral("select ") + s(cols) + QStringLiteral(" from commodity{where} order by bianhao");
    }
    d.dateColumn = d.scopeColumn + QStringLiteral("wdate");
    d.categoryFilter = true;
    d.lists = {refList("TdtmdlBusiness.adodtstSupplier", {s("fenlei='供应商'")}, "供货商", "商品资料"),
               refList("TdtmdlBusiness.adodtstShipagent", {s("fenlei='客户'")}, "客户", "商品资料"),
               list("TdtmdlBusiness.adodtstMaterial", "select * from material"),
               list("TdtmdlBusiness.adodtstSampleFrom", "select * from samplefrom", {s("category='商品'")}, " order by item")};
    d.lists[0].first = d.lists[1].first = true;
    d.lists[2].onlyWhenClosed = true;
    d.columns = {{s("bianhao"), s("公司货号")},       {s("description"), s("英文品名描述")},
                 {s("description_c"), s("中文品名描述")}, {s("commodity"), s("品名")},
                 {s("型号"), s("型号")},               {s("category"), s("类别")},
                 {s("khitem"), s("客户货号")},          {s("buyer"), s("客户简称"), R::Sales},
                 {s("gcitem"), s("工厂货号"), R::Purchase}, {s("customer"), s("工厂简称"), R::Purchase},
                 {s("rmbprice"), s("工厂价格"), R::Purchase}, {s("usdprice"), s("出口单价"), R::Sales},
                 {s("curency"), s("币种"), R::Sales},   {s("unit"), s("单位")},
                 {s("qtyctn"), s("装箱数")},            {s("length"), s("长")},
                 {s("width"), s("宽")},                 {s("height"), s("高")},
                 {s("grsctn"), s("毛重")},              {s("netctn"), s("净重")},
                 {s("hscode"), s("海关编码")},          {s("material"), s("材质")},
                 {s("color"), s("颜色")},               {s("wdate"), s("建立日期")},
                 {s("updatedate"), s("更新日期")}};
    d.commands = commands("履约");
    return d;
}

// ---- quotations (2) and inquiries (20) ----------------------------------------------------
PageDescriptor quotation(bool inquiry)
{
    PageDescriptor d = inquiry
        ? page(20, "询价单", "当前功能：询价单处理", "TdtmdlBusiness.adodtstPrice1", "dxDBGrid3", "pricelist_id", "")
        : page(2, "报价单", "当前功能：报价单处理", "TdtmdlBusiness.adodtstPrice1", "dxDBGrid3", "pricelist_id", "");
    // Each quotation once, with the note of its latest attachment row ("跟进中说明") and that
    // row's date; of rows that share the latest date the one entered last counts.
    d.sql = s("select a.*, (select t.checkresult from priceatch t where t.pricelist_id=a.pricelist_id"
              " and t.wdate is not null order by t.wdate desc, t.id desc limit 1) as trace,"
              " (select max(t.wdate) from priceatch t where t.pricelist_id=a.pricelist_id) as tracedate"
              " from (select id,yjamt,yccost,yjusdrate,company_id,pricelist_id,wdate,cust_id,salesman,depart,zt,spr,sprq,"
              "zx,zxsm,expiry,inquiryfrom,comcategory from price{where}) a order by a.wdate desc, a.pricelist_id");
    d.dateColumn = s("wdate");
    d.conditions = {inquiry ? s("category='询价'") : s("category='报价'")};
    d.lists = {inquiry ? refList("TdtmdlBusiness.adodtstCustomer", {s("fenlei='供应商'")}, "供货商", "询价单")
                       : refList("TdtmdlBusiness.adodtstCustomer", {s("fenlei='客户'")}, "客户", "报价单"),
               list("TdtmdlBusiness.adodtstSampleFrom", "select * from samplefrom", {s("category='报价'")}, " order by item"),
               list("TdtmdlBusiness.adodtstComCategory", "select * from commoditycategory", {}, " order by item")};
    d.lists[0].first = true;
    const char *p = inquiry ? "工厂" : "客户";
    const QString party = s(p);
    d.columns = {{s("pricelist_id"), inquiry ? s("询价单号") : s("报价单号")},
                 {s("wdate"), inquiry ? s("询价日期") : s("报价日期")},
                 {s("custbrief"), party + s("简称")},
                 {s("custtel"), party + s("电话")},
                 {s("custfax"), party + s("传真")},
                 {s("custemail"), party + s("电子邮件")},
                 {s("custweb"), party + s("网站")},
                 {s("客户来源"), party + s("来源")},
                 {s("客户建立日期"), s("建立关系日期")},
                 {s("客户类型"), s("客户类型"), inquiry ? R::Hide : R::Keep},
                 {s("comcategory"), s("商品类别")},
                 {s("inquiryfrom"), s("询价来源")},
                 {s("yccost"), s("预测每美元成本"), inquiry ? R::Hide : R::Yingkui},
                 {s("预计盈亏"), s("预测每美元盈亏"), inquiry ? R::Hide : R::Yingkui},
                 {s("expiry"), s("有效期")},
                 {s("zt"), s("状态")},
                 {s("spr"), s("审批人")},
                 {s("sprq"), s("审批日期")},
                 {s("zx"), s("执行")},
                 {s("zxsm"), s("执行说明")},
                 {s("trace"), s("跟进中说明")},
                 {s("tracedate"), s("最近跟进日期")},
                 {s("salesman"), s("业务员")},
                 {s("depart"), s("部门")}};
    d.dateFields = {s("tracedate")};
    d.commands = commands("履约");
    return d;
}

// ---- samples sent (40) ---------------------------------------------------------------------
PageDescriptor samples()
{
    PageDescriptor d = page(40, "寄样管理", "当前功能：寄样管理", "TdtmdlBusiness.adodtstSample", "dxDBGrid2", "bianhao",
                            "select * from sample{where} order by bianhao desc");
    d.dateColumn = s("requestdate");
    PartnerList customers = list("TdtmdlBusiness.adodtstCustomer", "select * from customer");
    customers.refItem = s("客户");
    customers.refCategory = s("寄样管理");
    d.lists = {list("TdtmdlBusiness.adodtstShipagent", "select * from customer", {s("fenlei='服务商'")}),
               list("TdtmdlBusiness.adodtstSampleFrom", "select * from samplefrom", {s("category='样品'")}, " order by item"),
               customers,
               list("TdtmdlBusiness.adodtstSupplier", "select * from customer", {s("fenlei='供应商'")})};
    d.opens = {s("TdtmdlBusiness.adodtstSampleDetails"), s("TdtmdlBusiness.adodtstDayang")};
    d.columns = {{s("bianhao"), s("寄样单号")},   {s("wdate"), s("寄样日期")},  {s("requestdate"), s("要求日期")},
                 {s("custbrief"), s("客户简称")}, {s("supplierbrief"), s("工厂简称")}, {s("commodity"), s("样品名称")},
                 {s("shipagent"), s("快递公司")}, {s("ems_id"), s("快递单号")}, {s("cntr_id"), s("合同号")},
                 {s("pricelist_id"), s("报价单号")}, {s("zt"), s("状态")},     {s("spr"), s("审批人")},
                 {s("salesman"), s("业务员")},    {s("depart"), s("部门")}};
    d.commands = commands("履约 打印 邮件 WORD PDF");
    return d;
}

// ---- contracts (4, 5, 6, 7, 13), loaded through ChoiceDataAll ------------------------------
PageDescriptor contract(int code)
{
    struct Kind {
        int code;
        const char *caption, *title, *type, *partner;
    };
    static const Kind kinds[] = {
        {4, "出口合同", "当前功能：出口合同处理", "出口合同", "客户简称"},
        {5, "购货合同", "当前功能：购货合同处理", "购货合同", "工厂简称"},
        {6, "进口合同", "当前功能：进口合同处理", "进口合同", "供货商简称"},
        {7, "销售合同", "当前功能：销售合同处理", "销售合同", "客户简称"},
        {13, "委托加工合同", "当前功能：委托加工合同处理", "委托加工", "工厂简称"},
    };
    const Kind *k = nullptr;
    for (const Kind &x : kinds)
        if (x.code == code)
            k = &x;
    PageDescriptor d = page(code, k->caption, k->title, "TdtmdlBusiness.adodtstContract1", "dxDBGrid5", "cntr_id",
                            "select id,yjusdrate,yjtax,ghtax,gnfee,feerate,cost,frtcurency,othcurency,commission,yjrate,"
                            "frtrmb,othrmb,yccost,cntr_id,sdate,buyer_id,salesman,company_id,cust_id,depart,payment,"
                            "delivery,zt,spr,sprq,shr,shyj,curency,amount,zx,zxsm,order_id,wxht,yjamt,ghamt,ckcurency,"
                            "ckamt,yjckrate,cntr_type,预计盈亏总计,实际盈亏总计 from contract{where} order by cntr_id desc");
    d.contractType = s(k->type);
    d.dateColumn = s("sdate");
    d.conditions = {s("cntr_type=:cntr_type")};
    d.conditionParams = {{s("cntr_type"), d.contractType}};
    switch (code) {
    case 4:
        d.lists = {refList("TdtmdlBusiness.adodtstCustomer", {s("fenlei='客户'"), s("catrgory='国外客户'")}, "客户", "出口合同")};
        break;
    case 5:
        d.lists = {refList("TdtmdlBusiness.adodtstSupplier", {s("(fenlei='供应商' or fenlei='材料供应商')"), s("catrgory='国内客户'")},
                           "供货商", "购货合同"),
                   list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {s("(fenlei='供应商' or fenlei='材料供应商')")}),
                   list("TdtmdlBusiness.adodtstShipagent", "select * from customer", {s("fenlei='客户'")})};
        break;
    case 6:
        d.lists = {refList("TdtmdlBusiness.adodtstCustomer", {s("fenlei='供应商'"), s("catrgory='国外客户'")}, "供货商", "进口合同")};
        break;
    case 7:
        d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer"),
                   refList("TdtmdlBusiness.adodtstSupplier", {s("catrgory='国内客户'"), s("fenlei='客户'")}, "客户", "销售合同")};
        break;
    default:
        d.lists = {refList("TdtmdlBusiness.adodtstSupplier", {s("(fenlei='供应商' or fenlei='材料供应商')"), s("catrgory='国内客户'")},
                           "供货商", "加工合同"),
                   list("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
        break;
    }
    d.columns = {{s("cntr_id"), s("合同号")},
                 {s("sdate"), s("签约日期")},
                 {s("custbrief"), s(k->partner)},
                 {s("buyer"), s("客户简称")},
                 {s("客户类型"), s("客户类型")},
                 {s("客户来源"), s("客户来源")},
                 {s("wxht"), s("外销合同")},
                 {s("order_id"), s("客户总订单")},
                 {s("curency"), s("货币"), R::Price},
                 {s("amount"), s("金额"), R::Price},
                 {s("usdamt"), s("折美元")},
                 {s("cost"), s("实际购货每美元成本"), R::Price},
                 {s("yccost"), s("预测购货每美元成本"), R::Price},
                 {s("预计盈亏"), s("预测购货每美元盈亏")},
                 {s("实际盈亏"), s("实际购货每美元盈亏")},
                 {s("预计盈亏总计"), s("预计盈亏总计")},
                 {s("实际盈亏总计"), s("实际盈亏总计")},
                 {s("delivery"), s("交货日期")},
                 {s("zt"), s("状态")},
                 {s("spr"), s("审批人")},
                 {s("sprq"), s("审批日期")},
                 {s("zx"), s("执行")},
                 {s("zxsm"), s("执行说明")},
                 {s("salesman"), s("业务员")},
                 {s("depart"), s("部门")}};
    const char *costs[] = {"cost", "yccost", "预计盈亏", "实际盈亏", "预计盈亏总计", "实际盈亏总计"};
    switch (code) {
    case 4:
        setRule(d, "wxht", R::Hide);
        setRule(d, "order_id", R::Show);
        setRule(d, "客户类型", R::Show);
        setRule(d, "客户来源", R::Show);
        setRule(d, "buyer", R::Hide);
        for (const char *c : costs)
            setRule(d, c, R::Profit);
        for (const char *c : {"curency", "amount", "usdamt"})
            setRule(d, c, R::Sales);
        d.commands = commands("", "履约 打印");
        break;
    case 5:
        setRule(d, "wxht", R::Show);
        for (const char *c : {"order_id", "yccost", "预计盈亏", "预计盈亏总计", "客户类型", "客户来源"})
            setRule(d, c, R::Hide);
        for (const char *c : {"cost", "buyer", "实际盈亏总计"})
            setRule(d, c, R::Profit);
        for (const char *c : {"curency", "amount", "usdamt"})
            setRule(d, c, R::Purchase);
        d.commands = commands("", "履约 打印");
        break;
    case 6:
    case 7:
        for (const char *c : {"wxht", "order_id", "buyer"})
            setRule(d, c, R::Hide);
        for (const char *c : costs)
            setRule(d, c, R::Hide);
        if (code == 7) {
            setRule(d, "客户类型", R::Show);
            setRule(d, "客户来源", R::Show);
            d.commands = commands("履约");
        } else {
            d.commands = commands("履约", "打印");
        }
        break;
    default:
        setRule(d, "wxht", R::Show);
        for (const char *c : {"order_id", "buyer", "客户类型", "客户来源"})
            setRule(d, c, R::Hide);
        for (const char *c : costs)
            setRule(d, c, R::Hide);
        d.commands = commands("履约", "打印");
        break;
    }
    d.sums = {s("amount")};
    return d;
}

// ---- agency agreements (8) -----------------------------------------------------------------
PageDescriptor agreements()
{
    PageDescriptor d = page(8, "代理协议", "当前功能：代理协议书处理", "TdtmdlBusiness.adodtstAgreement", "dxDBGrid8", "cntr_id",
                            "select * from agreement{where} order by cntr_id desc");
    d.dateColumn = s("sdate");
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
    d.columns = {{s("cntr_id"), s("协议号")},  {s("sdate"), s("签约日期")}, {s("customer"), s("委托方")},
                 {s("topic"), s("主题")},      {s("place"), s("签约地点")}, {s("company_id"), s("公司")},
                 {s("salesman"), s("业务员")}, {s("depart"), s("部门")}};
    d.commands = commands("履约", "打印");
    return d;
}

// ---- shipped (18) and settled (19) documents -----------------------------------------------
QList<PartnerList> documentLists()
{
    return {refList("TdtmdlBusiness.adodtstCustomer", {s("fenlei='客户'"), s("catrgory='国外客户'")}, "客户", "单证处理"),
            list("TdtmdlBusiness.adodtstSupplier", "select * from customer"),
            list("TdtmdlBusiness.adodtstShipagent", "select * from customer", {s("fenlei='服务商'")})};
}

PageDescriptor shippedDocuments()
{
    PageDescriptor d = page(18, "已托运单证", "当前功能：已托运单证处理", "TdtmdlDocument.adodtstDocument1", "dxDBGrid9",
                            "invoice_id",
                            "select process,invoice_id,shrq,usdamt,company_id,invoicedate,doc_id,cntr_id,curency,zt,"
                            "commodity,unit,totalvol,etd,salesman,depart,vessel,voyage,blno,checkout,cust_id,shipagent_id,"
                            "cost,profit,预测盈亏,实际盈亏,cmethod,commission,totalamt,报关金额总计,扣减费用,yj"
                            " from document{where} order by invoice_id desc");
    d.dateColumn = s("invoicedate");
    d.lists = documentLists();
    d.columns = {{s("invoice_id"), s("发票号")},    {s("invoicedate"), s("发票日期")}, {s("cntr_id"), s("合同号")},
                 {s("custbrief"), s("客户简称")},   {s("shipagent"), s("货代")},      {s("commodity"), s("品名")},
                 {s("curency"), s("货币"), R::PriceAndSales},
                 {s("totalamt"), s("发票金额")},
                 {s("报关金额总计"), s("报关金额"), R::PriceAndSales},
                 {s("usdamt"), s("结汇金额"), R::PriceSalesSettled},
                 {s("commission"), s("佣金")},      {s("扣减费用"), s("扣减费用")},
                 {s("profit"), s("实际购货盈亏"), R::Profit},
                 {s("预测盈亏"), s("预测购货盈亏"), R::Profit},
                 {s("cost"), s("实际购货每美元成本"), R::Profit},
                 {s("实际盈亏"), s("实际购货每美元赢利"), R::Profit},
                 {s("etd"), s("开船日期")},         {s("vessel"), s("船名")},         {s("voyage"), s("航次")},
                 {s("blno"), s("提单号")},          {s("checkout"), s("核销单号")},   {s("totalvol"), s("总体积")},
                 {s("shrq"), s("收汇日期")},        {s("process"), s("进程")},        {s("zt"), s("状态")},
                 {s("salesman"), s("业务员")},      {s("depart"), s("部门")}};
    d.commands = commands("履约", "打印");
    d.sums = {s("totalamt")};
    return d;
}

PageDescriptor settledDocuments()
{
    // Listed through the shipped documents' list dataset, not through adodtstDocument: Edit
    // loads the document it opens into adodtstDocument, and the list must stay whole.
    PageDescriptor d = page(19, "已结汇单证", "当前功能：已结汇单证处理", "TdtmdlDocument.adodtstDocument1", "dxDBGrid10",
                            "invoice_id",
                            "select id,invoice_id,invoicedate,cntr_id,cust_id,curency,totalamt,shje,shrq,usdamt,"
                            "commodity,etd,vessel,blno,checkout,salesman,depart,zt,company_id,shipagent_id"
                            " from document{where} order by invoice_id desc");
    d.dateColumn = s("invoicedate");
    d.conditions = {s("shje<>0")};
    d.lists = {documentLists().first()};
    d.columns = {{s("invoice_id"), s("发票号")},  {s("invoicedate"), s("发票日期")}, {s("cntr_id"), s("合同号")},
                 {s("custbrief"), s("客户简称")}, {s("commodity"), s("品名")},      {s("curency"), s("货币")},
                 {s("totalamt"), s("发票金额")},  {s("shje"), s("结汇金额")},       {s("shrq"), s("结汇日期")},
                 {s("etd"), s("开船日期")},       {s("vessel"), s("船名")},         {s("blno"), s("提单号")},
                 {s("checkout"), s("核销单号")},  {s("zt"), s("状态")},             {s("salesman"), s("业务员")},
                 {s("depart"), s("部门")}};
    d.commands = commands("履约", "打印");
    d.sums = {s("totalamt"), s("shje")};
    return d;
}

// ---- warehouse slips (16) ------------------------------------------------------------------
PageDescriptor warehouse()
{
    PageDescriptor d = page(16, "进出仓单", "当前功能： 进出仓单", "TdtmdlDocument.adodtstWarehouse", "dxDBGrid13", "bianhao",
                            "select * from warehouse{where} order by bianhao desc");
    d.dateColumn = s("wdate");
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {s("fenlei='供应商'"), s("catrgory='国内客户'")})};
    // The pick lists of the warehouse editor: read when it opens, not with every page load.
    d.editorLists = {list("TdtmdlBusiness.adodtstContract", "select * from contract", {s("cntr_type='购货合同'")}),
                     list("TdtmdlDocument.adodtstDocument", "select * from document", {}, " order by invoice_id")};
    d.opens = {s("TdtmdlDocument.adodtstWhdetails")};
    d.columns = {{s("bianhao"), s("进出仓单号")}, {s("wdate"), s("日期")},      {s("categroy"), s("类别")},
                 {s("cntr_id"), s("购货合同")},   {s("wxht"), s("外销合同")},   {s("invoice_id"), s("发票号")},
                 {s("customer"), s("工厂名称")},  {s("commodity"), s("品名")},  {s("warehouse_id"), s("仓库")},
                 {s("place"), s("地点")},         {s("amount"), s("金额")},     {s("salesman"), s("业务员")},
                 {s("depart"), s("部门")}};
    d.commands = commands("履约", "打印");
    d.sums = {s("amount")};
    return d;
}

// ---- receipts and payments (14) ------------------------------------------------------------
PageDescriptor payments()
{
    PageDescriptor d = page(14, "收付款登记", "当前功能： 收付款登记", "TdtmdlDocument.adodtstPayment1", "dxDBGrid11", "id",
                            "select wdate,invoice_id,wxht_id,item,descriptio,curency,amount,id,rate,rmb1,addtaxno,remark,"
                            "cust_id,salesman,depart,commodity from sfmx{where} order by wdate");
    d.dateColumn = s("wdate");
    d.lists = {list("TdtmdlBusiness.adodtstSupplier", "select * from customer", {s("catrgory='国内客户'")}, " order by cust_id"),
               list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {}, " order by cust_id"),
               list("TdtmdlBusiness.adodtstShipagent", "select * from customer", {s("catrgory='国内客户'")}, " order by cust_id")};
    d.columns = {{s("wdate"), s("日期")},        {s("item"), s("收支")},         {s("descriptio"), s("款项")},
                 {s("invoice_id"), s("发票号")}, {s("wxht_id"), s("合同号")},    {s("supplier"), s("单位名称")},
                 {s("curency"), s("货币")},      {s("amount"), s("金额")},       {s("rate"), s("汇率")},
                 {s("rmb1"), s("折人民币")},     {s("addtaxno"), s("增值税发票号")}, {s("commodity"), s("品名")},
                 {s("remark"), s("备注")},       {s("salesman"), s("业务员")},   {s("depart"), s("部门")}};
    d.commands = commands("履约 邮件 WORD PDF", "打印");
    d.sums = {s("rmb1")};
    return d;
}

// ---- cost sheets (15) ----------------------------------------------------------------------
PageDescriptor costs()
{
    PageDescriptor d = page(15, "成本测算", "当前功能： 成本测算", "TdtmdlDocument.adodtstCost", "dxDBGrid12", "bianhao",
                            "select * from cost{where} order by bianhao desc");
    d.dateColumn = s("wdate");
    PartnerList customers = list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {s("fenlei='客户'")}, " order by cust_id");
    PartnerList suppliers = list("TdtmdlBusiness.adodtstSupplier", "select * from customer",
                                 {s("fenlei='供应商'"), s("catrgory='国内客户'")}, " order by cust_id");
    customers.viewScope = suppliers.viewScope = true;
    d.lists = {customers, suppliers};
    d.columns = {{s("bianhao"), s("编号")},       {s("wdate"), s("日期")},       {s("invoice_id"), s("发票号")},
                 {s("cntr_id"), s("合同号")},     {s("customer"), s("客户名称")}, {s("supplier"), s("工厂名称")},
                 {s("ckfs"), s("出口方式")},      {s("curency"), s("币种")},
                 {s("amount"), s("成交金额"), R::Price},
                 {s("netamount"), s("净收汇"), R::Price},
                 {s("cost"), s("货款"), R::Price},
                 {s("totalcost"), s("总支出"), R::Price},
                 {s("usdcost"), s("换汇成本"), R::Price},
                 {s("profit"), s("退税后利润"), R::Price},
                 {s("yjtax"), s("预计退税"), R::Hide},
                 {s("wtf_profit"), s("委托方利润"), R::Hide},
                 {s("salesman"), s("业务员")},    {s("depart"), s("部门")}};
    d.commands = commands("履约");
    // Sums of stored columns only: the calculated ones would be worked out for every row.
    d.sums = {s("amount"), s("cost")};
    return d;
}

// ---- faxes (80), payment applications (81), memos (82) -------------------------------------
PageDescriptor faxes()
{
    PageDescriptor d = page(80, "传真", "当前功能： 传真", "TdtmdlDocument.adodtstFax1", "dxDBGrid4", "ref",
                            "select id,wdate,company_id,ref,salesman,depart,topic,attn,cust_id from fax{where} order by ref");
    d.dateColumn = s("wdate");
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {}, " order by cust_id")};
    d.columns = {{s("ref"), s("传真编号")}, {s("wdate"), s("日期")},       {s("customer"), s("客户名称")},
                 {s("attn"), s("收件人")},  {s("topic"), s("主题")},       {s("company_id"), s("公司")},
                 {s("salesman"), s("业务员")}, {s("depart"), s("部门")}};
    d.commands = commands("履约 邮件 WORD PDF");
    return d;
}

PageDescriptor paymentApplications()
{
    PageDescriptor d = page(81, "用款单", "当前功能： 用款单", "TdtmdlDocument.adodtstPaymentApply", "dxDBGrid14", "bianhao",
                            "select * from paymentapply{where} order by bianhao");
    d.dateColumn = s("wdate");
    d.lists = {list("TdtmdlBusiness.adodtstSupplier", "select * from customer", {}, " order by cust_id"),
               list("TdtmdlBusiness.adodtstCustbank", "select * from custbank", {}, " order by cust_id")};
    d.columns = {{s("bianhao"), s("用款单号")}, {s("wdate"), s("日期")},       {s("cntr_id"), s("合同号")},
                 {s("invoice_id"), s("发票号")}, {s("customer"), s("收款单位")}, {s("bank"), s("开户银行")},
                 {s("account"), s("帐号")},     {s("curency"), s("币种")},
                 {s("amount"), s("金额"), R::Price},
                 {s("remark"), s("用途")},      {s("zt"), s("状态")},         {s("spr"), s("审批人")},
                 {s("shr"), s("审核人")},       {s("salesman"), s("业务员")}, {s("depart"), s("部门")}};
    d.commands = commands("履约 邮件 WORD PDF");
    return d;
}

PageDescriptor memos()
{
    PageDescriptor d = page(82, "备忘录", "当前功能： 备忘录", "TdtmdlDocument.adodtstTask", "dxDBGrid1", "id",
                            "select * from task{where} order by starttime");
    d.onDay = true;
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {}, " order by cust_id")};
    d.columns = {{s("StartTime"), s("开始时间")}, {s("EndTime"), s("结束时间")}, {s("topic"), s("主题")},
                 {s("customer"), s("客户")},      {s("remark"), s("内容")},      {s("zt"), s("完成")},
                 {s("tixin"), s("提醒")},         {s("salesman"), s("业务员")},  {s("depart"), s("部门")}};
    d.commands = commands("履约 邮件 WORD 备货 查找 打印 PDF");
    return d;
}

// ---- business progress (83) ----------------------------------------------------------------
PageDescriptor progress()
{
    // One row per export contract: its quantity and amount, what its purchase contracts have
    // ordered (备货) and what has shipped (出货), with the highest invoice and its shipment.
    PageDescriptor d = page(83, "业务进程", "当前功能： 业务进程", "TdtmdlDocument.adodtstJincheng", "dxDBGrid17", "出口合同",
        "select a.gnfee as gnfee, a.cntr_id as 出口合同, a.cust_id, a.sdate as 合同日期, a.salesman as 业务员, a.depart,"
        " a.qty as 合同数量, a.amt as 合同金额, a.commission as commission, b.qty1 as 备货数量, b.amt1 as 备货金额,"
        " b.qty2 as 出货数量, b.amt2 as 出货金额, b.invoice_id as 外销发票, b.shipment as 装运日期, a.zxsm as 执行说明"
        " from (select a.cntr_id, a.gnfee, a.cust_id, a.sdate, a.salesman, a.depart, a.freight, b.qty, b.amt,"
        " a.commission, a.zxsm from contract a inner join (select cntr_id, sum(quantity) as qty, sum(amount) as amt"
        " from cdetails group by cntr_id) b on a.cntr_id=b.cntr_id where a.cntr_type='出口合同') a"
        " left outer join (select a.wxht, a.quantity as qty1, a.amount as amt1, b.quantity as qty2,"
        " b.shipment as shipment, b.amount as amt2, b.invoice_id as invoice_id from (select a.wxht,"
        " sum(b.quantity) as quantity, sum(b.amount) as amount from contract a inner join (select cntr_id,"
        " sum(quantity) as quantity, sum(amount) as amount from cdetails group by cntr_id) b on a.cntr_id=b.cntr_id"
        " where a.cntr_type='购货合同' group by a.wxht) a left outer join (select a.shipment, b.* from document a"
        " inner join (select order_id, max(invoice_id) as invoice_id, sum(quantity) as quantity, sum(amount) as amount"
        " from details group by order_id) b on a.invoice_id=b.invoice_id) b on a.wxht=b.order_id) b"
        " on a.cntr_id=b.wxht{where}");
    d.scopeColumn = s("a.");
    d.dateColumn = s("a.sdate");
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
    d.columns = {{s("出口合同"), s("出口合同")}, {s("客户简称"), s("客户简称")}, {s("合同日期"), s("合同日期")},
                 {s("业务员"), s("业务员")},     {s("depart"), s("部门")},       {s("合同数量"), s("合同数量")},
                 {s("合同金额"), s("合同金额"), R::Settled},
                 {s("备货数量"), s("备货数量")},
                 {s("备货金额"), s("备货金额"), R::Price},
                 {s("备货进度"), s("备货进度")},
                 {s("出货数量"), s("出货数量")},
                 {s("出货金额"), s("出货金额"), R::Settled},
                 {s("出货进度"), s("出货进度")},
                 {s("外销发票"), s("外销发票")}, {s("装运日期"), s("装运日期")}, {s("执行说明"), s("执行说明")}};
    d.dateFields = {s("合同日期"), s("装运日期")};
    d.commands = commands("新建 邮件 WORD PDF", "编辑 履约 备货 查找 打印");
    return d;
}

// ---- the twelve partner pages (3, 30 to 39, 41) --------------------------------------------
PageDescriptor partner(int code)
{
    struct Kind {
        int code;
        const char *caption, *item, *title, *kindCondition, *number, *brief, *name;
    };
    static const Kind kinds[] = {
        {3, "客户信息", "客户", "当前功能：客户资料处理", "fenlei='客户'", "客户编号", "客户简称", "客户名称"},
        {31, "大客户", "客户", "当前功能：大客户资料处理", "xifeng='大客户'", "客户编号", "客户简称", "客户名称"},
        {32, "重要客户", "客户", "当前功能：重要客户资料处理", "xifeng='重要客户'", "客户编号", "客户简称", "客户名称"},
        {33, "特殊客户", "客户", "当前功能：特殊客户资料处理", "xifeng='特殊客户'", "客户编号", "客户简称", "客户名称"},
        {34, "潜在客户", "客户", "当前功能：潜在客户资料处理", "xifeng='潜在客户'", "客户编号", "客户简称", "客户名称"},
        {35, "供应商信息", "供货商", "当前功能：供应商资料处理", "fenlei='供应商'", "供应商编号", "供应商简称", "供应商名称"},
        {36, "产品供应商", "供货商", "当前功能：产品供应商资料处理", "xifeng='产品供应商'", "供应商编号", "供应商简称", "供应商名称"},
        {37, "材料供应商", "供货商", "当前功能：材料供应商资料处理", "xifeng='材料供应商'", "供应商编号", "供应商简称", "供应商名称"},
        {38, "服务商信息", "服务商", "当前功能：服务商资料处理", "fenlei='服务商'", "服务商编号", "服务商简称", "服务商名称"},
        {39, "货代船代", "服务商", "当前功能：货代船代资料处理", "xifeng='货代船代'", "货代编号", "货代简称", "货代名称"},
        {30, "运输公司", "服务商", "当前功能：运输公司资料处理", "xifeng='运输公司'", "运输公司编号", "运输公司简称", "运输公司名称"},
        {41, "快件公司", "服务商", "当前功能：快件公司资料处理", "xifeng='快件公司'", "快件公司编号", "快件公司简称", "快件公司名称"},
    };
    const Kind *k = nullptr;
    for (const Kind &x : kinds)
        if (x.code == code)
            k = &x;
    PageDescriptor d = page(code, k->caption, k->title, "TdtmdlBusiness.adodtstCustomer1", "dxDBGrid16", "cust_id",
                            "select webadd,cust_id,customer,brief,state,scope,xifeng,leixing,fax,tel,email,notes,wdate,"
                            "salesman,contactor,zip,msn,skype,mobile,laiyuan from customer{where}");
    d.item = s(k->item);
    d.conditions = {s(k->kindCondition)};
    d.lists = {list("TdtmdlBusiness.adodtstSupplier", "select * from customer", {s("fenlei='供应商'")}),
               list("TdtmdlBusiness.adodtstShipagent", "select * from customer", {s("fenlei='服务商'")}),
               list("TdtmdlBusiness.adodtstSampleFrom", "select * from samplefrom", {s("category='客户'")}, " order by item")};
    if (code == 35 || code == 37)
        d.opens = {s("TdtmdlBusiness.adodtstCust_contract")};
    const bool customers = code == 3 || (code >= 31 && code <= 34);
    const bool suppliers = code >= 35 && code <= 37;
    d.columns = {{s("cust_id"), s(k->number)},
                 {s("brief"), s(k->brief)},
                 {s("customer"), s(k->name)},
                 {s("webadd"), s("网址")},
                 {s("state"), s("国家")},
                 {s("scope"), s("经营范围")},
                 {s("contactor"), s("负责人")},
                 {s("xifeng"), s("细分")},
                 {s("leixing"), s("类型")},
                 {s("tel"), s("电话")},
                 {s("mobile"), s("手机")},
                 {s("fax"), s("传真")},
                 {s("email"), s("电子邮件")},
                 {s("msn"), s("MSN")},
                 {s("skype"), s("SKYPE")},
                 {s("wdate"), s("建立日期")},
                 {s("notes"), customers ? s("客户说明") : suppliers ? s("厂商说明") : s("说明"),
                  customers || suppliers ? R::Show : R::Hide},
                 {s("laiyuan"), s("来源")},
                 {s("salesman"), s("业务员")}};
    d.commands = commands("履约 邮件");
    return d;
}

QList<PageDescriptor> build()
{
    QList<PageDescriptor> all;
    all << commodity(false) << commodity(true) << quotation(false) << quotation(true) << samples();
    for (int code : {4, 5, 6, 7, 13})
        all << contract(code);
    all << agreements() << shippedDocuments() << settledDocuments() << warehouse() << payments() << costs()
        << faxes() << paymentApplications() << memos() << progress();
    for (int code : {3, 31, 32, 33, 34, 35, 36, 37, 38, 39, 30, 41})
        all << partner(code);
    return all;
}

} // namespace

const QList<PageDescriptor> &pageDescriptors()
{
    static const QList<PageDescriptor> all = build();
    return all;
}

const PageDescriptor *descriptorFor(const QString &caption, bool pictures)
{
    for (const PageDescriptor &d : pageDescriptors())
        if (d.caption == caption && (d.code != 1 || d.thumbnails == pictures))
            return &d;
    return nullptr;
}

const PageDescriptor *descriptorForCode(int code, bool pictures)
{
    for (const PageDescriptor &d : pageDescriptors())
        if (d.code == code && (d.code != 1 || d.thumbnails == pictures))
            return &d;
    return nullptr;
}

QStringList pageCaptions()
{
    QStringList out;
    for (const PageDescriptor &d : pageDescriptors())
        if (!out.contains(d.caption))
            out << d.caption;
    return out;
}

PageQuery pageQuery(const PageDescriptor &d, const PageLoad &in)
{
    PageFilterInput f;
    f.viewScope = d.viewScope;
    f.scopeLevel = in.scopeLevel;
    f.column = d.scopeColumn;
    f.periodOn = in.periodOn;
    f.dateColumn = d.dateColumn;
    f.periodStart = in.periodStart;
    f.periodEnd = in.periodEnd;
    f.conditions = d.conditions;
    f.conditionParams = d.conditionParams;
    if (d.onDay) {
        f.conditions << QStringLiteral("%1wdate=:d").arg(d.scopeColumn);
        f.conditionParams.insert(QStringLiteral("d"), in.day);
    }
    if (d.categoryFilter && in.categoryLevel >= 1 && in.categoryLevel <= 4) {
        static const char *columns[] = {"category", "category1", "category2", "category3"};
        f.conditions << QStringLiteral("%1%2=:category").arg(d.scopeColumn, QLatin1String(columns[in.categoryLevel - 1]));
        f.conditionParams.insert(QStringLiteral("category"), in.categoryText);
    }
    PageQuery q;
    q.filter = pageFilter(f);
    q.sql = QString(d.sql).replace(QStringLiteral("{where}"), q.filter.sql);
    q.params = q.filter.params;
    return q;
}

PageQuery partnerListQuery(const PartnerList &l, const QString &referenceScope, int scopeLevel)
{
    WhereBuilder w;
    if (l.viewScope)
        w.add(viewScopeFilter(scopeLevel));
    for (const QString &c : l.conditions)
        w.add(c);
    if (!l.refItem.isEmpty())
        w.add(referenceFilter(referenceScope));
    PageQuery q;
    q.filter = w.result();
    q.sql = l.select + q.filter.sql + l.tail;
    q.params = q.filter.params;
    return q;
}

} // namespace kv::lists
