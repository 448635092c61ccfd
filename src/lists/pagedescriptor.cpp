/*
 * Describes list pages as data and turns a description into the SQL of one page load. The builder
 * functions state a page's query, partner lists, grid columns and fixed commands; they run once,
 * and their results are merged with the pages of the document kinds into a list sorted by code.
 * Callers look a descriptor up by caption or code and pass it, with the state of the load, to
 * pageQuery(), which fills the {where} mark and gathers the parameters. partnerListQuery() builds
 * the query of a list that goes with a page. Descriptors are shared and read-only, so values of
 * one load go into copies.
 */
#include "lists/pagedescriptor.h"

#include "lists/documentkind.h"
#include "lists/financepages.h"
#include "lists/goodspages.h"

#include <algorithm>

#include <QHash>

namespace kv::lists {

// The literals hold Chinese text, hence the UTF-8 decoding. partnerListQuery() joins select,
// filter and tail without a separator, so a tail has to start with its own blank, as " order by
// item" does.
PartnerList makeList(const char *dataset, const char *select, QStringList conditions, const char *tail)
{
    PartnerList l;
    l.dataset = QString::fromUtf8(dataset);
    l.select = QString::fromUtf8(select);
    l.conditions = std::move(conditions);
    l.tail = QString::fromUtf8(tail);
    return l;
}

// A list of customer rows that is also narrowed by the reference filter. partnerListQuery() adds
// that filter when refItem is not empty, so an empty item would make this an ordinary list.
PartnerList makeRefList(const char *dataset, QStringList conditions, const char *item, const char *category)
{
    PartnerList l = makeList(dataset, "select * from customer", std::move(conditions));
    l.refItem = QString::fromUtf8(item);
    l.refCategory = QString::fromUtf8(category);
    return l;
}

// Builds the table of commands whose state a page fixes: false for the names in off, true for
// those in on. A name in neither gets no entry, which is different from false. on is read last, so
// a name in both ends up true. For example, off "履约" and on "打印" give 履约 false, 打印 true and
// nothing for 查找.
QHash<QString, bool> fixedCommands(const char *off, const char *on)
{
    QHash<QString, bool> c;
    // Skipping empty parts keeps an empty string from adding an entry with an empty name.
    for (const QString &k : QString::fromUtf8(off).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        c.insert(k, false);
    for (const QString &k : QString::fromUtf8(on).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        c.insert(k, true);
    return c;
}

// Changes the rule of columns already in the descriptor, so it has to run after they are filled.
// Case is ignored, every column with the field is changed, and an unknown field is passed over
// silently.
void setColumnRule(PageDescriptor &d, const char *field, ColumnRule rule)
{
    for (ColumnSpec &c : d.columns)
        if (c.field.compare(QString::fromUtf8(field), Qt::CaseInsensitive) == 0)
            c.rule = rule;
}

// Fills the fields that the pages here share. The caption is stored twice, as caption and as item,
// so a page whose item differs has to set it afterwards. The SQL needs the {where} mark where the
// filter belongs, before the order by.
PageDescriptor makePage(int code, const char *caption, const char *title, const char *dataset, const char *grid,
                        const char *key, const char *sql)
{
    PageDescriptor d;
    d.code = code;
    d.caption = QString::fromUtf8(caption);
    d.item = QString::fromUtf8(caption);
    d.title = QString::fromUtf8(title);
    d.dataset = QString::fromUtf8(dataset);
    d.grid = QString::fromUtf8(grid);
    d.keyField = QString::fromUtf8(key);
    d.sql = QString::fromUtf8(sql);
    return d;
}

namespace {

using R = ColumnRule;

// These four wrappers shorten the page tables below; the default arguments let a list without
// conditions or tail, and a command set with nothing fixed on, be written briefly.
PartnerList list(const char *dataset, const char *select, QStringList conditions = {}, const char *tail = "")
{
    return makeList(dataset, select, std::move(conditions), tail);
}
PartnerList refList(const char *dataset, QStringList conditions, const char *item, const char *category)
{
    return makeRefList(dataset, std::move(conditions), item, category);
}
QHash<QString, bool> commands(const char *off, const char *on = "") { return fixedCommands(off, on); }
PageDescriptor page(int code, const char *caption, const char *title, const char *dataset, const char *grid,
                    const char *key, const char *sql)
{
    return makePage(code, caption, title, dataset, grid, key, sql);
}

// ---- commodity catalogue (1) ---------------------------------------------------------------
PageDescriptor commodity(bool pictures)
{
    // inner and outer are SQL keywords, so they stay in double quotes as column names. The
    // pictures variant splits this text at commas, so an entry must not contain a comma itself.
    const char *cols = "material,weight,id,metric,bianhao,\"mod\",grsctn,netctn,description,description_c,commodity,"
                       "commodity_c,curency,hscode,usdprice,wdate,rmbprice,category,khitem,gcitem,cust_id,buyer_id,"
                       "length,width,height,qtyctn,cnterqty,unit,package,laiyuan,updatedate,codebar1,\"inner\","
                       "\"outer\",型号,remark,color";
    PageDescriptor d;
    if (pictures) {
        QString aliased;
        // Puts the alias before each column: "material,weight" becomes "a.material,a.weight". The
        // comma is added from the second column on.
        for (const QString &c : QString::fromUtf8(cols).split(QLatin1Char(',')))
            aliased += (aliased.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("a.") + c;
        d = page(1, "商品资料", "当前功能：商品资料处理", "TdtmdlBusiness.adodtstCommodity1", "dxDBGrid18", "bianhao", "");
        d.sql = QStringLiteral("select ") + aliased + QStringLiteral(" from commodity a{where} order by a.bianhao");
        // pageQuery() puts this prefix before the column names it makes, so the category condition
        // names a.category and matches the alias in the query.
        d.scopeColumn = QStringLiteral("a.");
        d.thumbnails = true;
    } else {
        d = page(1, "商品资料", "当前功能：商品资料处理", "TdtmdlBusiness.adodtstCommodity2", "dxDBGrid33", "bianhao", "");
        d.sql = QStringLiteral("select ") + QString::fromUtf8(cols) + QStringLiteral(" from commodity{where} order by bianhao");
    }
    // Has to follow the branches, which decide the prefix: the result is a.wdate with pictures and
    // wdate without.
    d.dateColumn = d.scopeColumn + QStringLiteral("wdate");
    d.categoryFilter = true;
    // Both variants share caption and code; with this flag set, descriptorFor() and
    // descriptorForCode() tell them apart by thumbnails.
    d.hasThumbnailVariant = true;
    d.pictureCommand = true;
    d.lists = {refList("TdtmdlBusiness.adodtstSupplier", {QStringLiteral("fenlei='供应商'")}, "供货商", "商品资料"),
               refList("TdtmdlBusiness.adodtstShipagent", {QStringLiteral("fenlei='客户'")}, "客户", "商品资料"),
               list("TdtmdlBusiness.adodtstMaterial", "select * from material"),
               list("TdtmdlBusiness.adodtstSampleFrom", "select * from samplefrom", {QStringLiteral("category='商品'")}, " order by item")};
    // The indexes follow the order of the lists above: 0 and 1 are the supplier and customer
    // lists, 2 is the materials. Inserting a list before them would move these flags to the wrong
    // one.
    d.lists[0].first = d.lists[1].first = true;
    d.lists[2].onlyWhenClosed = true;
    // Purchase marks the factory side (its item number, name and price), Sales the customer side
    // (name, export price, currency). buyer and customer are not among the selected columns, which
    // carry buyer_id and cust_id.
    d.columns = {{QStringLiteral("bianhao"), QStringLiteral("公司货号")},       {QStringLiteral("description"), QStringLiteral("英文品名描述")},
                 {QStringLiteral("description_c"), QStringLiteral("中文品名描述")}, {QStringLiteral("commodity"), QStringLiteral("品名")},
                 {QStringLiteral("型号"), QStringLiteral("型号")},               {QStringLiteral("category"), QStringLiteral("类别")},
                 {QStringLiteral("khitem"), QStringLiteral("客户货号")},          {QStringLiteral("buyer"), QStringLiteral("客户简称"), R::Sales},
                 {QStringLiteral("gcitem"), QStringLiteral("工厂货号"), R::Purchase}, {QStringLiteral("customer"), QStringLiteral("工厂简称"), R::Purchase},
                 {QStringLiteral("rmbprice"), QStringLiteral("工厂价格"), R::Purchase}, {QStringLiteral("usdprice"), QStringLiteral("出口单价"), R::Sales},
                 {QStringLiteral("curency"), QStringLiteral("币种"), R::Sales},   {QStringLiteral("unit"), QStringLiteral("单位")},
                 {QStringLiteral("qtyctn"), QStringLiteral("装箱数")},            {QStringLiteral("length"), QStringLiteral("长")},
                 {QStringLiteral("width"), QStringLiteral("宽")},                 {QStringLiteral("height"), QStringLiteral("高")},
                 {QStringLiteral("grsctn"), QStringLiteral("毛重")},              {QStringLiteral("netctn"), QStringLiteral("净重")},
                 {QStringLiteral("hscode"), QStringLiteral("海关编码")},          {QStringLiteral("material"), QStringLiteral("材质")},
                 {QStringLiteral("color"), QStringLiteral("颜色")},               {QStringLiteral("wdate"), QStringLiteral("建立日期")},
                 {QStringLiteral("updatedate"), QStringLiteral("更新日期")}};
    d.commands = commands("履约");
    return d;
}

// ---- samples sent (40) ---------------------------------------------------------------------
PageDescriptor samples()
{
    // Listed through its own dataset: Edit loads the sample it opens into adodtstSample.
    PageDescriptor d = page(40, "寄样管理", "当前功能：寄样管理", "TdtmdlBusiness.adodtstSample1", "dxDBGrid2", "bianhao",
                            "select * from sample{where} order by bianhao desc");
    // The period applies to the requested date, not to wdate, the sending date shown beside it.
    d.dateColumn = QStringLiteral("requestdate");
    // Gives the same as refList() with no conditions: setting refItem by hand turns on the
    // reference filter for this list.
    PartnerList customers = list("TdtmdlBusiness.adodtstCustomer", "select * from customer");
    customers.refItem = QStringLiteral("客户");
    customers.refCategory = QStringLiteral("寄样管理");
    d.lists = {list("TdtmdlBusiness.adodtstShipagent", "select * from customer", {QStringLiteral("fenlei='服务商'")}),
               list("TdtmdlBusiness.adodtstSampleFrom", "select * from samplefrom", {QStringLiteral("category='样品'")}, " order by item"),
               customers,
               list("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("fenlei='供应商'")})};
    d.columns = {{QStringLiteral("bianhao"), QStringLiteral("寄样单号")},   {QStringLiteral("wdate"), QStringLiteral("寄样日期")},  {QStringLiteral("requestdate"), QStringLiteral("要求日期")},
                 {QStringLiteral("custbrief"), QStringLiteral("客户简称")}, {QStringLiteral("supplierbrief"), QStringLiteral("工厂简称")}, {QStringLiteral("commodity"), QStringLiteral("样品名称")},
                 {QStringLiteral("shipagent"), QStringLiteral("快递公司")}, {QStringLiteral("ems_id"), QStringLiteral("快递单号")}, {QStringLiteral("cntr_id"), QStringLiteral("合同号")},
                 {QStringLiteral("pricelist_id"), QStringLiteral("报价单号")}, {QStringLiteral("zt"), QStringLiteral("状态")},     {QStringLiteral("spr"), QStringLiteral("审批人")},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")},    {QStringLiteral("depart"), QStringLiteral("部门")}};
    // These five are fixed off; 新建, 编辑 and 查找 get no entry, so their state is not decided here.
    d.commands = commands("履约 打印 邮件 WORD PDF");
    return d;
}

// ---- agency agreements (8) -----------------------------------------------------------------
PageDescriptor agreements()
{
    PageDescriptor d = page(8, "代理协议", "当前功能：代理协议书处理", "TdtmdlBusiness.adodtstAgreement", "dxDBGrid8", "cntr_id",
                            "select * from agreement{where} order by cntr_id desc");
    d.dateColumn = QStringLiteral("sdate");
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
    d.columns = {{QStringLiteral("cntr_id"), QStringLiteral("协议号")},  {QStringLiteral("sdate"), QStringLiteral("签约日期")}, {QStringLiteral("customer"), QStringLiteral("委托方")},
                 {QStringLiteral("topic"), QStringLiteral("主题")},      {QStringLiteral("place"), QStringLiteral("签约地点")}, {QStringLiteral("company_id"), QStringLiteral("公司")},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")}, {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约", "打印");
    return d;
}

// ---- shipped (18) and settled (19) documents -----------------------------------------------
QList<PartnerList> documentLists()
{
    // The customer list has to stay first, because settledDocuments() takes it with first().
    return {refList("TdtmdlBusiness.adodtstCustomer", {QStringLiteral("fenlei='客户'"), QStringLiteral("catrgory='国外客户'")}, "客户", "单证处理"),
            list("TdtmdlBusiness.adodtstSupplier", "select * from customer"),
            list("TdtmdlBusiness.adodtstShipagent", "select * from customer", {QStringLiteral("fenlei='服务商'")})};
}

PageDescriptor shippedDocuments()
{
    // The columns are named one by one, so a further stored column for the grid or the sums has to
    // be added to this select as well.
    PageDescriptor d = page(18, "已托运单证", "当前功能：已托运单证处理", "TdtmdlDocument.adodtstDocument1", "dxDBGrid9",
                            "invoice_id",
                            "select process,invoice_id,shrq,usdamt,company_id,invoicedate,doc_id,cntr_id,curency,zt,"
                            "commodity,unit,totalvol,etd,salesman,depart,vessel,voyage,blno,checkout,cust_id,shipagent_id,"
                            "cost,profit,预测盈亏,实际盈亏,cmethod,commission,totalamt,报关金额总计,扣减费用,yj"
                            " from document{where} order by invoice_id desc");
    d.dateColumn = QStringLiteral("invoicedate");
    d.lists = documentLists();
    // Some captions differ from what the field name suggests: 实际盈亏 is headed as the gain per
    // dollar, while the actual gain comes from profit. The amounts also differ in their rules:
    // 发票金额 has none set here, 报关金额 has PriceAndSales and 结汇金额 has PriceSalesSettled.
    d.columns = {{QStringLiteral("invoice_id"), QStringLiteral("发票号")},    {QStringLiteral("invoicedate"), QStringLiteral("发票日期")}, {QStringLiteral("cntr_id"), QStringLiteral("合同号")},
                 {QStringLiteral("custbrief"), QStringLiteral("客户简称")},   {QStringLiteral("shipagent"), QStringLiteral("货代")},      {QStringLiteral("commodity"), QStringLiteral("品名")},
                 {QStringLiteral("curency"), QStringLiteral("货币"), R::PriceAndSales},
                 {QStringLiteral("totalamt"), QStringLiteral("发票金额")},
                 {QStringLiteral("报关金额总计"), QStringLiteral("报关金额"), R::PriceAndSales},
                 {QStringLiteral("usdamt"), QStringLiteral("结汇金额"), R::PriceSalesSettled},
                 {QStringLiteral("commission"), QStringLiteral("佣金")},      {QStringLiteral("扣减费用"), QStringLiteral("扣减费用")},
                 {QStringLiteral("profit"), QStringLiteral("实际购货盈亏"), R::Profit},
                 {QStringLiteral("预测盈亏"), QStringLiteral("预测购货盈亏"), R::Profit},
                 {QStringLiteral("cost"), QStringLiteral("实际购货每美元成本"), R::Profit},
                 {QStringLiteral("实际盈亏"), QStringLiteral("实际购货每美元赢利"), R::Profit},
                 {QStringLiteral("etd"), QStringLiteral("开船日期")},         {QStringLiteral("vessel"), QStringLiteral("船名")},         {QStringLiteral("voyage"), QStringLiteral("航次")},
                 {QStringLiteral("blno"), QStringLiteral("提单号")},          {QStringLiteral("checkout"), QStringLiteral("核销单号")},   {QStringLiteral("totalvol"), QStringLiteral("总体积")},
                 {QStringLiteral("shrq"), QStringLiteral("收汇日期")},        {QStringLiteral("process"), QStringLiteral("进程")},        {QStringLiteral("zt"), QStringLiteral("状态")},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")},      {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约", "打印");
    d.sums = {QStringLiteral("totalamt")};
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
    d.dateColumn = QStringLiteral("invoicedate");
    // Keeps the invoices with a settled amount. In SQL a null shje fails this comparison just as a
    // zero does, so invoices without an entry stay out too.
    d.conditions = {QStringLiteral("shje<>0")};
    d.lists = {documentLists().first()};
    d.columns = {{QStringLiteral("invoice_id"), QStringLiteral("发票号")},  {QStringLiteral("invoicedate"), QStringLiteral("发票日期")}, {QStringLiteral("cntr_id"), QStringLiteral("合同号")},
                 {QStringLiteral("custbrief"), QStringLiteral("客户简称")}, {QStringLiteral("commodity"), QStringLiteral("品名")},      {QStringLiteral("curency"), QStringLiteral("货币")},
                 {QStringLiteral("totalamt"), QStringLiteral("发票金额")},  {QStringLiteral("shje"), QStringLiteral("结汇金额")},       {QStringLiteral("shrq"), QStringLiteral("结汇日期")},
                 {QStringLiteral("etd"), QStringLiteral("开船日期")},       {QStringLiteral("vessel"), QStringLiteral("船名")},         {QStringLiteral("blno"), QStringLiteral("提单号")},
                 {QStringLiteral("checkout"), QStringLiteral("核销单号")},  {QStringLiteral("zt"), QStringLiteral("状态")},             {QStringLiteral("salesman"), QStringLiteral("业务员")},
                 {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约", "打印");
    d.sums = {QStringLiteral("totalamt"), QStringLiteral("shje")};
    return d;
}

// ---- warehouse slips (16) ------------------------------------------------------------------
PageDescriptor warehouse()
{
    PageDescriptor d = page(16, "进出仓单", "当前功能： 进出仓单", "TdtmdlDocument.adodtstWarehouse", "dxDBGrid13", "bianhao",
                            "select * from warehouse{where} order by bianhao desc");
    d.dateColumn = QStringLiteral("wdate");
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {QStringLiteral("fenlei='供应商'"), QStringLiteral("catrgory='国内客户'")})};
    // The pick lists of the warehouse editor: read when it opens, not with every page load.
    d.editorLists = {list("TdtmdlBusiness.adodtstContract", "select * from contract", {QStringLiteral("cntr_type='购货合同'")}),
                     list("TdtmdlDocument.adodtstDocument", "select * from document", {}, " order by invoice_id")};
    // An entry here is a dataset name without a query, unlike the lists above, which carry their
    // own SQL.
    d.opens = {QStringLiteral("TdtmdlDocument.adodtstWhdetails")};
    d.columns = {{QStringLiteral("bianhao"), QStringLiteral("进出仓单号")}, {QStringLiteral("wdate"), QStringLiteral("日期")},      {QStringLiteral("categroy"), QStringLiteral("类别")},
                 {QStringLiteral("cntr_id"), QStringLiteral("购货合同")},   {QStringLiteral("wxht"), QStringLiteral("外销合同")},   {QStringLiteral("invoice_id"), QStringLiteral("发票号")},
                 {QStringLiteral("customer"), QStringLiteral("工厂名称")},  {QStringLiteral("commodity"), QStringLiteral("品名")},  {QStringLiteral("warehouse_id"), QStringLiteral("仓库")},
                 {QStringLiteral("place"), QStringLiteral("地点")},         {QStringLiteral("amount"), QStringLiteral("金额")},     {QStringLiteral("salesman"), QStringLiteral("业务员")},
                 {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约", "打印");
    d.sums = {QStringLiteral("amount")};
    return d;
}

// ---- receipts and payments (14) ------------------------------------------------------------
PageDescriptor payments()
{
    // id is the key but not a grid column, so it has to stay in the select although nothing shows
    // it.
    PageDescriptor d = page(14, "收付款登记", "当前功能： 收付款登记", "TdtmdlDocument.adodtstPayment1", "dxDBGrid11", "id",
                            "select wdate,invoice_id,wxht_id,item,descriptio,curency,amount,id,rate,rmb1,addtaxno,remark,"
                            "cust_id,salesman,depart,commodity from sfmx{where} order by wdate");
    d.dateColumn = QStringLiteral("wdate");
    d.lists = {list("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("catrgory='国内客户'")}, " order by cust_id"),
               list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {}, " order by cust_id"),
               list("TdtmdlBusiness.adodtstShipagent", "select * from customer", {QStringLiteral("catrgory='国内客户'")}, " order by cust_id")};
    // The select returns cust_id and no supplier field, so the name under 单位名称 does not come from
    // this query.
    d.columns = {{QStringLiteral("wdate"), QStringLiteral("日期")},        {QStringLiteral("item"), QStringLiteral("收支")},         {QStringLiteral("descriptio"), QStringLiteral("款项")},
                 {QStringLiteral("invoice_id"), QStringLiteral("发票号")}, {QStringLiteral("wxht_id"), QStringLiteral("合同号")},    {QStringLiteral("supplier"), QStringLiteral("单位名称")},
                 {QStringLiteral("curency"), QStringLiteral("货币")},      {QStringLiteral("amount"), QStringLiteral("金额")},       {QStringLiteral("rate"), QStringLiteral("汇率")},
                 {QStringLiteral("rmb1"), QStringLiteral("折人民币")},     {QStringLiteral("addtaxno"), QStringLiteral("增值税发票号")}, {QStringLiteral("commodity"), QStringLiteral("品名")},
                 {QStringLiteral("remark"), QStringLiteral("备注")},       {QStringLiteral("salesman"), QStringLiteral("业务员")},   {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约 邮件 WORD PDF", "打印");
    // The total is taken from rmb1, headed 折人民币, and not from amount, whose rows carry their own
    // currency and rate and could not be added up sensibly.
    d.sums = {QStringLiteral("rmb1")};
    return d;
}

// ---- cost sheets (15) ----------------------------------------------------------------------
PageDescriptor costs()
{
    PageDescriptor d = page(15, "成本测算", "当前功能： 成本测算", "TdtmdlDocument.adodtstCost", "dxDBGrid12", "bianhao",
                            "select * from cost{where} order by bianhao desc");
    d.dateColumn = QStringLiteral("wdate");
    PartnerList customers = list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {QStringLiteral("fenlei='客户'")}, " order by cust_id");
    PartnerList suppliers = list("TdtmdlBusiness.adodtstSupplier", "select * from customer",
                                 {QStringLiteral("fenlei='供应商'"), QStringLiteral("catrgory='国内客户'")}, " order by cust_id");
    // Makes partnerListQuery() add the view scope filter to both lists. It has to come before the
    // next line, which stores copies; a later change to these variables would not reach the page.
    customers.viewScope = suppliers.viewScope = true;
    d.lists = {customers, suppliers};
    // Price stands on the six money columns from 成交金额 to 退税后利润. The two after them carry Hide but
    // keep their entries, so setColumnRule() can still find them.
    d.columns = {{QStringLiteral("bianhao"), QStringLiteral("编号")},       {QStringLiteral("wdate"), QStringLiteral("日期")},       {QStringLiteral("invoice_id"), QStringLiteral("发票号")},
                 {QStringLiteral("cntr_id"), QStringLiteral("合同号")},     {QStringLiteral("customer"), QStringLiteral("客户名称")}, {QStringLiteral("supplier"), QStringLiteral("工厂名称")},
                 {QStringLiteral("ckfs"), QStringLiteral("出口方式")},      {QStringLiteral("curency"), QStringLiteral("币种")},
                 {QStringLiteral("amount"), QStringLiteral("成交金额"), R::Price},
                 {QStringLiteral("netamount"), QStringLiteral("净收汇"), R::Price},
                 {QStringLiteral("cost"), QStringLiteral("货款"), R::Price},
                 {QStringLiteral("totalcost"), QStringLiteral("总支出"), R::Price},
                 {QStringLiteral("usdcost"), QStringLiteral("换汇成本"), R::Price},
                 {QStringLiteral("profit"), QStringLiteral("退税后利润"), R::Price},
                 {QStringLiteral("yjtax"), QStringLiteral("预计退税"), R::Hide},
                 {QStringLiteral("wtf_profit"), QStringLiteral("委托方利润"), R::Hide},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")},    {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约");
    // Sums of stored columns only: the calculated ones would be worked out for every row.
    d.sums = {QStringLiteral("amount"), QStringLiteral("cost")};
    d.exchangeCostFooter = true;
    d.executionKey = QStringLiteral("invoice_id"); // the shipping document of its invoice
    return d;
}

// ---- faxes (80), payment applications (81), memos (82) -------------------------------------
PageDescriptor faxes()
{
    PageDescriptor d = page(80, "传真", "当前功能： 传真", "TdtmdlDocument.adodtstFax1", "dxDBGrid4", "ref",
                            "select id,wdate,company_id,ref,salesman,depart,topic,attn,cust_id from fax{where} order by ref");
    d.dateColumn = QStringLiteral("wdate");
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {}, " order by cust_id")};
    d.columns = {{QStringLiteral("ref"), QStringLiteral("传真编号")}, {QStringLiteral("wdate"), QStringLiteral("日期")},       {QStringLiteral("customer"), QStringLiteral("客户名称")},
                 {QStringLiteral("attn"), QStringLiteral("收件人")},  {QStringLiteral("topic"), QStringLiteral("主题")},       {QStringLiteral("company_id"), QStringLiteral("公司")},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")}, {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约 邮件 WORD PDF");
    return d;
}

PageDescriptor paymentApplications()
{
    PageDescriptor d = page(81, "用款单", "当前功能： 用款单", "TdtmdlDocument.adodtstPaymentApply", "dxDBGrid14", "bianhao",
                            "select * from paymentapply{where} order by bianhao");
    d.dateColumn = QStringLiteral("wdate");
    d.lists = {list("TdtmdlBusiness.adodtstSupplier", "select * from customer", {}, " order by cust_id"),
               list("TdtmdlBusiness.adodtstCustbank", "select * from custbank", {}, " order by cust_id")};
    d.columns = {{QStringLiteral("bianhao"), QStringLiteral("用款单号")}, {QStringLiteral("wdate"), QStringLiteral("日期")},       {QStringLiteral("cntr_id"), QStringLiteral("合同号")},
                 {QStringLiteral("invoice_id"), QStringLiteral("发票号")}, {QStringLiteral("customer"), QStringLiteral("收款单位")}, {QStringLiteral("bank"), QStringLiteral("开户银行")},
                 {QStringLiteral("account"), QStringLiteral("帐号")},     {QStringLiteral("curency"), QStringLiteral("币种")},
                 {QStringLiteral("amount"), QStringLiteral("金额"), R::Price},
                 {QStringLiteral("remark"), QStringLiteral("用途")},      {QStringLiteral("zt"), QStringLiteral("状态")},         {QStringLiteral("spr"), QStringLiteral("审批人")},
                 {QStringLiteral("shr"), QStringLiteral("审核人")},       {QStringLiteral("salesman"), QStringLiteral("业务员")}, {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约 邮件 WORD PDF");
    return d;
}

PageDescriptor memos()
{
    PageDescriptor d = page(82, "备忘录", "当前功能： 备忘录", "TdtmdlDocument.adodtstTask", "dxDBGrid1", "id",
                            "select * from task{where} order by starttime");
    // The page shows a single day: pageQuery() adds wdate=:d with the day of the load. No
    // dateColumn is set here.
    d.onDay = true;
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer", {}, " order by cust_id")};
    d.columns = {{QStringLiteral("StartTime"), QStringLiteral("开始时间")}, {QStringLiteral("EndTime"), QStringLiteral("结束时间")}, {QStringLiteral("topic"), QStringLiteral("主题")},
                 {QStringLiteral("customer"), QStringLiteral("客户")},      {QStringLiteral("remark"), QStringLiteral("内容")},      {QStringLiteral("zt"), QStringLiteral("完成")},
                 {QStringLiteral("tixin"), QStringLiteral("提醒")},         {QStringLiteral("salesman"), QStringLiteral("业务员")},  {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = commands("履约 邮件 WORD 备货 查找 打印 PDF");
    d.searchable = false;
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
    // In the query above, detail lines are summed per contract before the joins, so one export
    // contract stays one row: purchase contracts of 300 and 200 show 500 under 备货数量. An order
    // shipped on two invoices with 100 and 50 shows 150 under 出货数量, with the higher invoice number
    // and that invoice's shipment. The shipped figures are reached through the purchase side, so
    // both groups are empty for a contract without purchase contracts. An export contract without
    // detail lines is not listed, because of the inner join.
    d.scopeColumn = QStringLiteral("a.");
    // The filter stands after the outer join and has to name a, the contract side; a comparison on
    // b would drop contracts whose b columns are null. 合同日期 is an output name, which a where
    // clause cannot use in standard SQL, hence a.sdate.
    d.dateColumn = QStringLiteral("a.sdate");
    d.lists = {list("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
    // The select returns neither 客户简称 nor the two progress columns 备货进度 and 出货进度, so their values
    // do not come from the query itself.
    d.columns = {{QStringLiteral("出口合同"), QStringLiteral("出口合同")}, {QStringLiteral("客户简称"), QStringLiteral("客户简称")}, {QStringLiteral("合同日期"), QStringLiteral("合同日期")},
                 {QStringLiteral("业务员"), QStringLiteral("业务员")},     {QStringLiteral("depart"), QStringLiteral("部门")},       {QStringLiteral("合同数量"), QStringLiteral("合同数量")},
                 {QStringLiteral("合同金额"), QStringLiteral("合同金额"), R::Settled},
                 {QStringLiteral("备货数量"), QStringLiteral("备货数量")},
                 {QStringLiteral("备货金额"), QStringLiteral("备货金额"), R::Price},
                 {QStringLiteral("备货进度"), QStringLiteral("备货进度")},
                 {QStringLiteral("出货数量"), QStringLiteral("出货数量")},
                 {QStringLiteral("出货金额"), QStringLiteral("出货金额"), R::Settled},
                 {QStringLiteral("出货进度"), QStringLiteral("出货进度")},
                 {QStringLiteral("外销发票"), QStringLiteral("外销发票")}, {QStringLiteral("装运日期"), QStringLiteral("装运日期")}, {QStringLiteral("执行说明"), QStringLiteral("执行说明")}};
    d.dateFields = {QStringLiteral("合同日期"), QStringLiteral("装运日期")};
    d.commands = commands("新建 邮件 WORD PDF", "编辑 履约 备货 查找 打印");
    // The key itself serves here, whereas costs() names invoice_id beside its key bianhao.
    d.executionKey = d.keyField;
    d.stockUpCommand = true;
    return d;
}


QList<PageDescriptor> build()
{
    QList<PageDescriptor> all;
    // The variant without pictures goes in first. Both have code 1 and the sort in
    // pageDescriptors() is stable, so a search by code meets them in this order.
    all << commodity(false) << commodity(true) << samples();
    all << agreements() << shippedDocuments() << settledDocuments() << warehouse() << payments() << costs()
        << faxes() << paymentApplications() << memos() << progress();
    all << financePages();
    all << goodsPages();
    return all;
}

const QList<PageDescriptor> &builtInPages()
{
    // Built once on first use and const from then on, so the addresses of its elements stay valid
    // and pageDescriptors() can hand them out.
    static const QList<PageDescriptor> all = build();
    return all;
}

} // namespace

// Collects pointers, not copies, into a new list on each call. The descriptors still belong to the
// document kinds and to builtInPages(), so callers must not delete them.
QList<const PageDescriptor *> pageDescriptors()
{
    QList<const PageDescriptor *> out;
    // The kinds go in first, so with equal codes their pages stay ahead of the built-in ones, and
    // lookups that take the first match prefer them.
    for (const DocumentKind *k : kinds())
        for (const PageDescriptor &d : k->pages)
            out.append(&d);
    for (const PageDescriptor &d : builtInPages())
        out.append(&d);
    // An unstable sort could swap entries with equal codes, such as the two commodity variants,
    // and change what the first-match lookups return.
    std::stable_sort(out.begin(), out.end(), [](const PageDescriptor *a, const PageDescriptor *b) { return a->code < b->code; });
    return out;
}

// Finds the page of a caption. pictures counts just for pages with a thumbnail variant: 商品资料 with
// true returns the entry with thumbnails, while a page without that flag matches for both values.
// If several fit, the first in code order wins. Null means that no page fits, and callers have to
// check for it.
const PageDescriptor *descriptorFor(const QString &caption, bool pictures)
{
    for (const PageDescriptor *d : pageDescriptors())
        if (d->caption == caption && (!d->hasThumbnailVariant || d->thumbnails == pictures))
            return d;
    return nullptr;
}

// Follows the rule of descriptorFor(), but by code. Where pages with one code differ by a variant
// setting, descriptorVariant() is the lookup that heeds it.
const PageDescriptor *descriptorForCode(int code, bool pictures)
{
    for (const PageDescriptor *d : pageDescriptors())
        if (d->code == code && (!d->hasThumbnailVariant || d->thumbnails == pictures))
            return d;
    return nullptr;
}

// Chooses among pages that share a code and differ by a setting. A page without a variant setting
// matches at once; otherwise its variantOn has to equal on. Thumbnails are not looked at.
const PageDescriptor *descriptorVariant(int code, bool on)
{
    const PageDescriptor *first = nullptr;
    for (const PageDescriptor *d : pageDescriptors())
        if (d->code == code) {
            if (d->variantSetting.isEmpty() || d->variantOn == on)
                return d;
            // Remembers the first page of the code as a fallback: if just the variant for true
            // exists and false is asked for, that page is returned. Null is left for an unknown
            // code.
            if (!first)
                first = d;
        }
    return first;
}

QStringList pageCaptions()
{
    QStringList out;
    // Variants repeat a caption, so duplicates are skipped: the two commodity pages give one 商品资料.
    // The order is that of the first occurrence by code.
    for (const PageDescriptor *d : pageDescriptors())
        if (!out.contains(d->caption))
            out << d->caption;
    return out;
}

// Builds the statement and parameters of one load in three steps: it copies the values of
// descriptor and load into the filter input, adds the day and category conditions, then puts the
// finished filter into the SQL.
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
    // Copied because conditions are appended below for this load; the shared descriptor has to
    // stay as it was built.
    f.conditions = d.conditions;
    f.conditionParams = d.conditionParams;
    if (d.onDay) {
        // With an empty prefix this gives wdate=:d, with the prefix a. it gives a.wdate=:d.
        f.conditions << QStringLiteral("%1wdate=:d").arg(d.scopeColumn);
        f.conditionParams.insert(QStringLiteral("d"), in.day);
    }
    // The level picks the column at index level - 1: 1 gives category, 2 gives category1, 4 gives
    // category3. The range check guards the array access; at another level, such as 0, the
    // category does not filter.
    if (d.categoryFilter && in.categoryLevel >= 1 && in.categoryLevel <= 4) {
        static const char *columns[] = {"category", "category1", "category2", "category3"};
        // One column is compared, not those of the levels above it. The text is bound as a
        // parameter, so quotes in a category name need no escaping.
        f.conditions << QStringLiteral("%1%2=:category").arg(d.scopeColumn, QLatin1String(columns[in.categoryLevel - 1]));
        f.conditionParams.insert(QStringLiteral("category"), in.categoryText);
    }
    PageQuery q;
    q.filter = pageFilter(f);
    // Works on a copy, as replace() changes the string in place. The filter goes in exactly where
    // the mark stands, with no blank added, so it has to bring its own. A query without the mark
    // would run unfiltered.
    q.sql = QString(d.sql).replace(QStringLiteral("{where}"), q.filter.sql);
    q.params = q.filter.params;
    // The page's fixed parameters join those of the filter under one set of names, so a page
    // should not reuse names taken above, such as d and category.
    for (auto it = d.sqlParams.cbegin(); it != d.sqlParams.cend(); ++it)
        q.params.insert(it.key(), it.value());
    return q;
}

// Builds the query of one list from up to three sources in turn: the view scope, the list's own
// conditions and the reference filter. The list's viewScope and refItem decide whether scopeLevel
// and referenceScope count at all.
PageQuery partnerListQuery(const PartnerList &l, const QString &referenceScope, int scopeLevel)
{
    WhereBuilder w;
    if (l.viewScope)
        w.add(viewScopeFilter(scopeLevel));
    for (const QString &c : l.conditions)
        w.add(c);
    // refItem serves here as a switch; the filter itself is made from referenceScope alone.
    if (!l.refItem.isEmpty())
        w.add(referenceFilter(referenceScope));
    PageQuery q;
    q.filter = w.result();
    // The tail comes last because order by has to follow where. For the customer list of costs()
    // that is "select * from customer", the filter, then " order by cust_id".
    q.sql = l.select + q.filter.sql + l.tail;
    q.params = q.filter.params;
    return q;
}

} // namespace kv::lists
