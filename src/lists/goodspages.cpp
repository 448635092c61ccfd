/*
 * Describes the pages that list goods, deliveries and follow-up notes, from samples and quotations
 * through contracts to shipments. Each function starts from makePage and adds the select, columns
 * with their rules, partner lists and commands, and goodsPages gathers the results. `{where}`
 * stands for the whole filter clause, so a fixed condition either goes into `conditions` or stays
 * inside a derived table, apart from the marker. The line number xvhao ties export, purchase and
 * shipping lines together. The order pages exist with and without purchase lines;
 * orderSummaryQuery supplies the select for both variants.
 */
#include "lists/goodspages.h"

namespace kv::lists {

namespace {

using R = ColumnRule;

// Columns "field caption" with the rules of some of them ("field:rule" pairs).
QList<ColumnSpec> cols(std::initializer_list<std::pair<const char *, const char *>> fields,
                       std::initializer_list<std::pair<const char *, ColumnRule>> rules = {})
{
    QList<ColumnSpec> out;
    for (const auto &[field, caption] : fields) {
        ColumnSpec c{QString::fromUtf8(field), QString::fromUtf8(caption)};
        // A column without an entry keeps the default rule of ColumnSpec. The loop does not stop
        // at a hit, so of two entries for one field the last wins. An entry whose field is not
        // among the columns has no effect and gives no sign, so a renamed field must be changed in
        // both lists.
        for (const auto &[f, rule] : rules)
            if (c.field == QString::fromUtf8(f))
                c.rule = rule;
        out.append(c);
    }
    return out;
}

// The two lists belong together by position: `keys` are columns of the picture table, `fields` the
// names under which the page's select returns the matching values. In sampledGoods `bianhao` pairs
// with 编号 and `gsitem` with 产品编号, so both lists need the same length and order.
ThumbnailSource thumbs(const char *table, QStringList keys, QStringList fields)
{
    ThumbnailSource s;
    s.table = QString::fromUtf8(table);
    s.keys = std::move(keys);
    s.fields = std::move(fields);
    return s;
}

// Five pages share this list, so a change to its conditions shows in sampled goods, shipped goods,
// the shipment summary, deliveries and sample tracking alike.
PartnerList foreignCustomers()
{
    return makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer",
                    {QStringLiteral("fenlei='客户'"), QStringLiteral("catrgory='国外客户'")});
}

// ---- sampled goods (101) ---------------------------------------------------------------------
PageDescriptor sampledGoods()
{
    // One row per sample line. The inner join leaves out a sample that has no lines yet, and the
    // header fields repeat on each line of a sample, so they must not be added up.
    PageDescriptor d = makePage(101, "寄样商品列表", "当前功能：寄样商品列表", "TdtmdlBusiness.adodtstSamplelist", "dxDBGrid19", "id",
        "select a.bianhao as 编号, a.wdate as 寄样日期, a.cust_id, a.supplier_id, a.requestdate as 送样日期, b.id,"
        " b.gsitem as 产品编号, b.khitem as 客户货号, b.order_id as 客户订单, b.工厂货号 as 工厂货号,"
        " b.description as 英文商品描述, b.quantity as 数量, b.unitprice as 单价, b.unit as 单位,"
        " b.description_c as 中文商品描述, b.amount as 金额, b.commodity as 英文商品名称, b.category as 样品类型,"
        " a.sampleto as 样品去向, a.samplefrom as 样品来源, b.commodity_c as 中文商品名称, a.salesman, a.depart,"
        " b.receiver as 客户样品联系人 from sample a inner join sampledetails b on a.bianhao=b.bianhao{where}");
    d.scopeColumn = QStringLiteral("a.");
    // The period runs over the date shown as 送样日期, not over a.wdate, which is shown as 寄样日期. The
    // alias cannot be used here, because a WHERE clause does not know the names given in its own
    // select list.
    d.dateColumn = QStringLiteral("a.requestdate");
    d.thumbnails = true;
    d.thumbnailSource = thumbs("dayang", {QStringLiteral("bianhao"), QStringLiteral("gsitem")}, {QStringLiteral("编号"), QStringLiteral("产品编号")});
    d.lists = {foreignCustomers(), makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("xifeng='产品供应商'")})};
    // 客户简称 and 工厂简称 are not returned by the select, which has just cust_id and supplier_id for the
    // two partners; those ids must stay in the text even though no column shows them.
    d.columns = cols({{"编号", "编号"}, {"寄样日期", "寄样日期"}, {"送样日期", "送样日期"}, {"客户简称", "客户简称"}, {"工厂简称", "工厂简称"},
                      {"产品编号", "产品编号"}, {"客户货号", "客户货号"}, {"工厂货号", "工厂货号"}, {"客户订单", "客户订单"},
                      {"英文商品名称", "英文商品名称"}, {"中文商品名称", "中文商品名称"}, {"英文商品描述", "英文商品描述"},
                      {"中文商品描述", "中文商品描述"}, {"数量", "数量"}, {"单位", "单位"}, {"单价", "单价"}, {"金额", "金额"},
                      {"样品类型", "样品类型"}, {"样品来源", "样品来源"}, {"样品去向", "样品去向"}, {"客户样品联系人", "客户样品联系人"},
                      {"salesman", "业务员"}, {"depart", "部门"}},
                     {{"单价", R::Sales}, {"金额", R::Sales}, {"客户简称", R::Sales}, {"客户样品联系人", R::Sales}, {"工厂简称", R::Purchase}});
    d.dateFields = {QStringLiteral("寄样日期"), QStringLiteral("送样日期")};
    d.commands = fixedCommands("新建 编辑 履约 邮件 WORD 备货 PDF", "查找 打印");
    return d;
}

// ---- quoted goods (102): quotations and inquiries alike ---------------------------------------
PageDescriptor quotedGoods()
{
    // One row per quoted line. The key field is the item number, so an item on two price lists
    // appears twice under the same key; the line's own b.id is selected as well.
    PageDescriptor d = makePage(102, "报价商品列表", "当前功能：报(询)价商品列表", "TdtmdlBusiness.adodtstQuotationlist", "dxDBGrid20", "公司货号",
        "select a.pricelist_id as 报价单号, a.comcategory as 产品类别, a.cust_id, a.terms as 价格条款, a.payment as 付款方式,"
        " a.wdate as 报价日期, a.curency as 货币, b.taxrate, a.inquiryfrom, b.description as 英文品名描述, b.punit, b.qtyctn,"
        " b.unit as 单位, b.description_c as 中文品名描述, b.unitprice as 单价, b.gcprice as 采购单价, b.gsitem as 公司货号,"
        " b.khitem as 客户货号, b.rmbprice, b.gcitem as 工厂货号, b.commodity_c as 中文商品名称, b.length, b.width, b.height,"
        " b.grsctn, b.netctn, b.packnum, b.color, b.hscode, b.packunit, b.package, b.commodity as 英文商品名称, a.salesman,"
        " a.depart, a.category, b.id from price a inner join pricelst b on a.pricelist_id=b.pricelist_id{where}");
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.wdate");
    d.thumbnails = true;
    // These pictures are found by quotation and item together, so the same item can look different
    // on two price lists. The pages that read `photo` go by the item alone.
    d.thumbnailSource = thumbs("pricephoto", {QStringLiteral("pricelist_id"), QStringLiteral("gsitem")}, {QStringLiteral("报价单号"), QStringLiteral("公司货号")});
    PartnerList categories = makeList("TdtmdlBusiness.adoComCat", "select bianhao, category from commodity");
    PartnerList prices = makeList("TdtmdlBusiness.adoPriceCommodity", "select bianhao,updatedate,rmbprice,usdprice from commodity");
    // Has to be set before the lists go into d.lists, which takes copies; set afterwards it would
    // not reach the page.
    categories.onlyWhenClosed = prices.onlyWhenClosed = true;
    d.lists = {categories, makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer"), prices};
    d.columns = cols({{"报价单号", "报价单号"}, {"报价日期", "报价日期"}, {"category", "类别"}, {"客户简称", "客户简称"},
                      {"公司货号", "公司货号"}, {"客户货号", "客户货号"}, {"工厂货号", "工厂货号"}, {"英文商品名称", "英文商品名称"},
                      {"中文商品名称", "中文商品名称"}, {"英文品名描述", "英文品名描述"}, {"中文品名描述", "中文品名描述"},
                      {"单位", "单位"}, {"货币", "货币"}, {"单价", "报价单价"}, {"采购单价", "采购单价"}, {"价格条款", "价格条款"},
                      {"付款方式", "付款方式"}, {"产品类别", "产品类别"}, {"hscode", "海关编码"}, {"salesman", "业务员"}, {"depart", "部门"}},
                     {{"货币", R::Price}, {"单价", R::Sales}, {"采购单价", R::Purchase}, {"客户简称", R::Purchase}});
    d.dateFields = {QStringLiteral("报价日期")};
    d.commands = fixedCommands("新建 履约 邮件 WORD 备货 PDF", "编辑 查找 打印");
    return d;
}

// ---- shipped goods (103) ----------------------------------------------------------------------
PageDescriptor shippedGoods()
{
    // One row per shipping line, so an item shipped three times appears three times under the same
    // key field. b.order_id is returned twice, as 出口合同 for the grid and under its own name.
    PageDescriptor d = makePage(103, "出运商品列表", "当前功能：出运商品列表", "TdtmdlBusiness.adodtstShiplist", "dxDBGrid21", "产品货号",
        "select a.invoice_id as 发票号码, a.cust_id, b.order_id as 出口合同, a.invoicedate as 发票日期, b.gsitem as 产品货号,"
        " b.description as 英文品名描述, b.description_c as 中文商品名称, b.unit as 单位, b.客户订单, b.quantity as 数量,"
        " b.unitprice as 单价, b.分单号, b.ps_id, a.curency as 货币, b.amount as 金额, b.meas, b.ctnno, b.net,"
        " b.commodity as 英文商品名称, a.salesman, a.depart, b.order_id, b.grsctn, b.netctn, b.length, b.width, b.height,"
        " b.qtyctn, b.gross, b.packnum, b.package, b.punit, b.客户货号, b.hscode, b.id"
        " from document a inner join details b on a.invoice_id=b.invoice_id{where}");
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.invoicedate");
    d.thumbnails = true;
    // Found by item number alone, so all shipping lines of an item share its picture.
    d.thumbnailSource = thumbs("photo", {QStringLiteral("bianhao")}, {QStringLiteral("产品货号")});
    d.lists = {foreignCustomers()};
    d.columns = cols({{"发票号码", "发票号码"}, {"发票日期", "发票日期"}, {"出口合同", "出口合同"}, {"客户简称", "客户简称"},
                      {"产品货号", "产品货号"}, {"客户货号", "客户货号"}, {"客户订单", "客户订单"}, {"英文商品名称", "英文商品名称"},
                      {"中文商品名称", "中文商品名称"}, {"英文品名描述", "英文品名描述"}, {"数量", "数量"}, {"单位", "单位"},
                      {"货币", "货币"}, {"单价", "单价"}, {"金额", "金额"}, {"packnum", "箱数"}, {"gross", "毛重"}, {"net", "净重"},
                      {"meas", "体积"}, {"ps_id", "购货合同"}, {"分单号", "分单号"}, {"salesman", "业务员"}, {"depart", "部门"}},
                     {{"货币", R::Price}, {"单价", R::Sales}, {"金额", R::Sales}, {"客户简称", R::Sales}});
    d.dateFields = {QStringLiteral("发票日期")};
    d.commands = fixedCommands("新建 履约 邮件 WORD 备货 PDF", "查找 打印");
    return d;
}

// ---- export-contract goods (104) and the order summary (600) ---------------------------------
// Shipped per line number (xvhao: the export line's number, which its purchase lines and
// shipping lines carry) and, per purchase line, per line number and purchase contract.
PageDescriptor orderPage(int code, bool perPurchase)
{
    // Any code but 600 ends up as page 104, so only these two should be passed.
    const bool summary = code == 600;
    PageDescriptor d = summary ? makePage(600, "订单汇总", "当前功能：订单汇总处理", "TdtmdlBusiness.adoOrderSumary", "dxDBGrid31", "gsitem", "")
                               : makePage(104, "出口合同商品列表", "当前功能：出口商品列表", "TdtmdlBusiness.adoOrderSumary", "dxDBGrid36", "gsitem", "");
    d.sql = orderSummaryQuery(perPurchase);
    d.variantSetting = QStringLiteral("showgh");
    // Both variants carry the same page code and the same setting name, and this flag tells them
    // apart. It must come from the value that chose the select above; otherwise the page would
    // announce purchase lines and list export lines, or the reverse.
    d.variantOn = perPurchase;
    // Both selects wrap everything in one derived table and put the marker behind it, so the
    // filter uses plain field names without an alias.
    d.dateColumn = QStringLiteral("sdate");
    d.thumbnails = true;
    d.thumbnailSource = thumbs("photo", {QStringLiteral("bianhao")}, {QStringLiteral("gsitem")});
    PartnerList customers = makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer", {QStringLiteral("fenlei='客户'")});
    // Set before the list is copied into d.lists; a later change to `customers` would not reach
    // the page.
    customers.first = true;
    d.lists = {customers};
    if (summary) {
        // Without purchase lines, sdate1 and delivery1 only repeat the export contract's own
        // dates, and ps_id is merely the greatest contract number among the shipping lines. The
        // columns are therefore hidden in that variant but stay in the list, so both variants keep
        // the same column order.
        const ColumnRule purchaseView = perPurchase ? R::Show : R::Hide;
        // 合同数量 depends on the variant: with purchase lines it is the quantity of the purchase
        // line, without them that of the export line. The export price is the export line's in
        // both, while gcprice follows the same switch as the quantity.
        d.columns = cols({{"cntr_id", "合同编号"}, {"sdate", "签约日期"}, {"customer", "客户简称"}, {"mainorder_id", "客户订单"},
                          {"gsitem", "公司货号"}, {"khitem", "客户货号"}, {"gcitem", "工厂货号"}, {"commodity", "英文商品名称"},
                          {"description_c", "中文商品名称"}, {"quantity", "合同数量"}, {"unit", "单位"}, {"curency", "币种"},
                          {"gcprice", "采购单价"}, {"unitprice", "出口单价"}, {"htamt", "合同金额"}, {"chqty", "出货数量"},
                          {"未出数量", "未出数量"}, {"chamt", "出货金额"}, {"bgamt", "报关金额"}, {"zt", "出货状态"},
                          {"delivery", "交货日期"}, {"supplier", "供货厂商"}, {"ps_id", "购货合同"}, {"sdate1", "购货合同日期"},
                          {"delivery1", "工厂交货日期"}, {"库存天数", "库存天数"}, {"salesman", "业务员"}, {"depart", "部门"}},
                         {{"curency", R::Price}, {"gcprice", R::Price}, {"bgamt", R::Sales}, {"customer", R::Sales},
                          {"supplier", R::Purchase}, {"unitprice", R::Settled}, {"htamt", R::Settled}, {"chamt", R::Settled},
                          {"ps_id", purchaseView}, {"sdate1", purchaseView}, {"delivery1", purchaseView}, {"库存天数", purchaseView}});
        d.commands = fixedCommands("新建 邮件 WORD 备货 PDF", "编辑 查找 履约 打印");
        d.executionKey = QStringLiteral("cntr_id"); // the row's export contract
    } else {
        // This page has no column for the purchase contract. With purchase lines on, an export
        // line bought on two contracts still gives two rows, each with the quantity of its
        // purchase line.
        d.columns = cols({{"cntr_id", "合同编号"}, {"sdate", "签约日期"}, {"customer", "客户"}, {"gsitem", "公司货号"},
                          {"khitem", "客户货号"}, {"commodity", "英文商品名称"}, {"description_c", "中文商品名称"},
                          {"quantity", "数量"}, {"unit", "单位"}, {"unitprice", "单价"}, {"delivery", "交货日期"},
                          {"chqty", "出货数量"}, {"zt", "出货状态"}, {"salesman", "业务员"}, {"depart", "部门"}},
                         {{"unitprice", R::Sales}, {"customer", R::Sales}});
        d.commands = fixedCommands("新建 履约 邮件 WORD 备货 PDF", "编辑 查找 图片 打印");
        // Goes with 图片 in the second command list, as in purchasedGoods; page 600 has neither.
        d.pictureCommand = true;
    }
    // Both variants of the select return these four names, although page 104 has no column for
    // sdate1 and delivery1.
    d.dateFields = {QStringLiteral("sdate"), QStringLiteral("sdate1"), QStringLiteral("delivery"), QStringLiteral("delivery1")};
    return d;
}

// ---- purchase-contract goods (105) -----------------------------------------------------------
PageDescriptor purchasedGoods()
{
    // One row per contract line, with the contract's dates and people repeated on each. The key
    // field is the item number, so an item bought on several contracts shares one key.
    PageDescriptor d = makePage(105, "购货合同商品列表", "当前功能：购货合同商品列表", "TdtmdlBusiness.adoPurchaseList", "dxDBGrid37", "gsitem",
        "select a.cntr_id, a.sdate, a.depart, a.salesman, a.cust_id, a.delivery, b.quantity, b.unitprice, b.unit, b.id, b.gsitem,"
        " b.commodity_c, b.description_c, b.qtyctn, b.length, b.width, b.height, b.grsctn, b.netctn, b.gcitem, b.khitem,"
        " b.commodity, b.description, b.ypcfm, b.ypggcfm, b.fycfm, a.curency"
        " from contract a inner join cdetails b on a.cntr_id=b.cntr_id{where}");
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.sdate");
    // `contract` also holds export and other contracts, and their lines lie in `cdetails` as well,
    // so without this condition they would be listed too. It is kept out of the select text
    // because the marker there already stands for the whole WHERE clause.
    d.conditions = {QStringLiteral("a.cntr_type='购货合同'")};
    d.thumbnails = true;
    d.thumbnailSource = thumbs("photo", {QStringLiteral("bianhao")}, {QStringLiteral("gsitem")});
    d.lists = {makeList("TdtmdlBusiness.adodtstShipagent", "select * from customer", {QStringLiteral("fenlei='供应商'")})};
    d.columns = cols({{"cntr_id", "购货合同"}, {"sdate", "签约日期"}, {"supplier", "工厂"}, {"delivery", "交货日期"},
                      {"gsitem", "公司货号"}, {"gcitem", "工厂货号"}, {"khitem", "客户货号"}, {"commodity", "英文商品名称"},
                      {"description_c", "中文商品名称"}, {"quantity", "数量"}, {"unit", "单位"}, {"curency", "币种"},
                      {"unitprice", "单价"}, {"ypcfm", "产前样确认"}, {"ypggcfm", "规格确认"}, {"fycfm", "封样确认"},
                      {"salesman", "业务员"}, {"depart", "部门"}});
    d.dateFields = {QStringLiteral("sdate"), QStringLiteral("delivery")};
    d.commands = fixedCommands("新建 履约 邮件 WORD PDF", "编辑 打印 图片 查找");
    d.pictureCommand = true;
    return d;
}

// ---- shipment summary (300) ------------------------------------------------------------------
// Shipping lines summed per purchase contract, item, export contract, line number and
// supplier, each with the purchase-contract line they were bought on (matched by all five
// keys): a line of another supplier is no part of the purchase line's sum.
PageDescriptor shipmentSummary()
{
    // The grouping does not include the invoice, so one purchase line shipped on several invoices
    // becomes one row under the greatest invoice number. With 100 pieces on A01 and 50 on A02 the
    // row shows 150 and A02, and date, salesman and freight are those of A02. Quantities, amounts
    // and weights are summed, sizes and the tax rate averaged, texts taken by MAX. The coalesce
    // calls keep a missing freight or premium from turning 运保费 into NULL: NULL and 30 give 30.
    PageDescriptor d = makePage(300, "出运汇总", "当前功能：出运汇总", "TdtmdlDocument.adodtstPurchaseQty", "dxDBGrid23", "invoice_id",
        "select a.*, b.* from (select b.kprq as invoicedate, a.invoice_id, a.invoice_id as fileno, a.invoice_id as process,"
        " a.invoice_id as checkout, a.invoice_id as customno, a.invoice_id as jinhuono, a.invoice_id as hscode,"
        " a.cust_id as kh_id, a.shipment, a.salesman, a.depart, b.开票数量, b.客户货号, b.客户订单, b.分单号, b.quantity,"
        " b.item, b.pcs as 折只数, b.ps_id, b.kprq, b.tzkprq, b.unit1 as 中文单位, b.gsitem, b.amount as amt, b.description,"
        " b.supplier_id, b.order_id, b.unit, b.grsctn, b.netctn, b.net, b.qtyctn, b.length, b.width, b.height, b.gross,"
        " b.packnum, b.commodity_c as 开票中文品名, b.taxrate, b.taxinvoice, b.taxinvcode, b.taxrate as usdfobamt,"
        " b.taxrate as kgprice, b.taxrate as addtaxrate, b.xvhao, b.报关金额, a.报关金额总计,"
        " coalesce(a.freight,0)+coalesce(a.premium,0) as 运保费"
        " from document a inner join (select max(invoice_id) as invoice_id, max(kprq) as kprq, max(tzkprq) as tzkprq,"
        " sum(quantity) as quantity, max(pcs) as pcs, ps_id, max(unit1) as unit1, gsitem, sum(amount) as amount,"
        " max(客户订单) as 客户订单, max(分单号) as 分单号, max(description) as description, order_id, max(unit) as unit,"
        " supplier_id, avg(grsctn) as grsctn, max(报关数量) as 开票数量, max(客户货号) as 客户货号,"
        " avg(netctn) as netctn, sum(net) as net, avg(length) as length, avg(width) as width, avg(height) as height,"
        " avg(qtyctn) as qtyctn, max(item) as item, avg(taxrate) as taxrate, sum(gross) as gross, sum(packnum) as packnum,"
        " max(commodity_c) as commodity_c, xvhao, max(taxinvoice) as taxinvoice, max(taxinvcode) as taxinvcode,"
        " sum(报关金额) as 报关金额 from details group by ps_id, gsitem, order_id, xvhao, supplier_id) b on a.invoice_id=b.invoice_id{where}) a"
        " inner join (select a.cntr_id, a.delivery, a.curency as ghcurency, a.cust_id, a.wxht, a.inspector, b.id,"
        " b.quantity as 合同数量, b.unitprice, b.gcitem as 工厂货号, b.gsitem as gsitem1, b.punit, b.xvhao as xvhao1, b.djrmb"
        " from contract a inner join cdetails b on a.cntr_id=b.cntr_id where a.cntr_type='购货合同') b"
        " on a.order_id=b.wxht and a.gsitem=b.gsitem1 and a.supplier_id=b.cust_id and a.ps_id=b.cntr_id and a.xvhao=b.xvhao1");
    // The marker stands inside the first derived table, where `a` is `document`, so a filter
    // cannot reach the purchase contract joined further out. That outer join is an inner one: a
    // shipping group without a purchase line equal in all five keys, or with NULL in one of them,
    // is not listed. Two purchase lines with the same keys would list the group twice.
    d.scopeColumn = QStringLiteral("a.");
    // The period tests the shipment date of the one document the group was attached to. A group is
    // taken or left as a whole, so its sums can include lines of invoices dated outside the
    // period.
    d.dateColumn = QStringLiteral("a.shipment");
    d.lists = {foreignCustomers(), makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("catrgory='国内客户'")})};
    // The shipped sum comes back as `amt`. The `amount` column, headed 应付金额, is no field of the
    // select, and neither are tax, 剩余数量 and 换汇成本, so editing the sums above does not by itself
    // change what these columns are called or where they are filled.
    d.columns = cols({{"invoice_id", "外销发票"}, {"shipment", "出运日期"}, {"客户简称", "客户简称"}, {"order_id", "出口合同"},
                      {"cntr_id", "购货合同"}, {"supplier", "供货厂商"}, {"gsitem", "公司货号"}, {"工厂货号", "工厂货号"},
                      {"中文商品名称", "中文商品名称"}, {"quantity", "出货数量"}, {"合同数量", "合同数量"}, {"剩余数量", "剩余数量"},
                      {"unit", "单位"}, {"unitprice", "购货单价"}, {"amount", "应付金额"}, {"taxrate", "退税率"},
                      {"tax", "退税额"}, {"换汇成本", "换汇成本"}, {"kprq", "开票日期"}, {"taxinvoice", "增值税发票号"},
                      {"salesman", "业务员"}, {"depart", "部门"}},
                     {{"unitprice", R::Purchase}, {"amount", R::Purchase}, {"supplier", R::Purchase}});
    d.dateFields = {QStringLiteral("shipment"), QStringLiteral("kprq")};
    d.commands = fixedCommands("新建 编辑 查找 履约 WORD 邮件 备货 PDF", "打印");
    // Paired with 查找 in the first command list, as on the other pages of this kind; where
    // searchable keeps its default, 查找 stands in the second list.
    d.searchable = false;
    return d;
}

// ---- delivery management (301) ---------------------------------------------------------------
// One row per delivery row of a purchase-contract line (by the line's id), with the export
// contract it serves.
PageDescriptor deliveries()
{
    // The inner joins need a delivery row, its contract line and the export contract named in
    // wxht; if one is absent nothing is listed. A line of 100 pieces delivered as 60 and 40 gives
    // two rows, each with 合同数量 100, so only 交货数量 can be added up. The key `id` is that of the
    // delivery row, not of the contract line.
    PageDescriptor d = makePage(301, "交货管理", "当前功能：交货管理", "TdtmdlDocument.adodtstDelivery", "dxDBGrid24", "id",
        "select a.depart, a.salesman, a.cust_id as 客户, b.wxht as 出口合同, b.cust_id as 厂商, b.delivery as 交货日期,"
        " b.inspectresult as 验货结果, b.cntr_id as 购货合同, b.quantity as 合同数量, b.deliveryqty as 交货数量, b.unit as 单位,"
        " b.id, b.gsitem as 公司货号, b.inspectdate as 验货日期, b.inspectway as 验货方法, b.description_c as 中文商品名称,"
        " b.commodity as 英文商品名称 from contract a inner join (select p.wxht, p.cust_id, l.quantity, l.gsitem, l.unit,"
        " l.commodity, l.description_c, l.cntr_id, d.inspectway, d.inspectdate, d.inspectresult, d.delivery,"
        " d.quantity as deliveryqty, d.id from contract p inner join cdetails l on p.cntr_id=l.cntr_id"
        " inner join cntrdelivery d on d.line_id=l.id) b on a.cntr_id=b.wxht{where}");
    d.scopeColumn = QStringLiteral("a.");
    // Scope and period look at different tables: the scope goes by the export contract in `a`, the
    // period by the delivery row in `b`. Both aliases are visible because the marker follows the
    // outer join.
    d.dateColumn = QStringLiteral("b.delivery");
    d.lists = {foreignCustomers(), makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("catrgory='国内客户'")})};
    d.columns = cols({{"出口合同", "出口合同"}, {"客户简称", "客户"}, {"购货合同", "购货合同"}, {"厂商简称", "厂商"},
                      {"公司货号", "公司货号"}, {"中文商品名称", "中文商品名称"}, {"英文商品名称", "英文商品名称"},
                      {"合同数量", "合同数量"}, {"单位", "单位"}, {"交货日期", "交货日期"}, {"交货数量", "交货数量"},
                      {"验货日期", "验货日期"}, {"验货方法", "验货方法"}, {"验货结果", "验货结果"}, {"salesman", "业务员"},
                      {"depart", "部门"}});
    d.dateFields = {QStringLiteral("交货日期"), QStringLiteral("验货日期")};
    d.commands = fixedCommands("新建 查找 履约 WORD 邮件 备货 PDF", "编辑 打印");
    d.searchable = false;
    return d;
}


// ---- inspected goods (106) -------------------------------------------------------------------
// Shipping lines with their inspection state, each with the purchase-contract line it was
// bought on (matched by all five keys) and that line's delivery date.
PageDescriptor inspectedGoods()
{
    // Works line by line and sums nothing, unlike shipmentSummary. The outer join keeps a shipping
    // line that matches no purchase line; its contract number, delivery date and 合同数量 are then
    // NULL. All five keys are compared, so a line with the right contract but another supplier
    // counts as unmatched. An inner join would make such lines vanish from the inspection list.
    PageDescriptor d = makePage(106, "验货商品列表", "当前功能：验货商品列表", "TdtmdlDocument.adoYanhuo", "dxDBGrid38", "gsitem",
        "select a.*, b.* from (select a.invoice_id, a.invoicedate, a.salesman, a.depart, b.客户货号, b.客户订单, b.quantity,"
        " b.item, b.ps_id, b.unit1 as 中文单位, b.gsitem, b.description, b.supplier_id, b.order_id, b.unit, b.grsctn,"
        " b.netctn, b.net, b.qtyctn, b.length, b.width, b.height, b.gross, b.packnum, b.description_c as 中文品名,"
        " a.cust_id as cust_id1, b.xvhao, b.yhzt, b.yhremark, b.报关数量, b.id"
        " from document a inner join details b on a.invoice_id=b.invoice_id{where}) a left outer join"
        " (select a.cntr_id, a.delivery, a.cust_id, a.wxht, b.quantity as 合同数量, b.gcitem as 工厂货号, b.gsitem as gsitem1,"
        " b.punit, b.xvhao as xvhao1 from contract a inner join cdetails b on a.cntr_id=b.cntr_id"
        " where a.cntr_type='购货合同') b on a.order_id=b.wxht and a.gsitem=b.gsitem1 and a.supplier_id=b.cust_id"
        " and a.ps_id=b.cntr_id and a.xvhao=b.xvhao1");
    // At the marker `a` is `document`, as the filter sits inside the first derived table.
    // Conditions on the purchase contract, such as its delivery date, are not possible there.
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.invoicedate");
    d.thumbnails = true;
    d.thumbnailSource = thumbs("photo", {QStringLiteral("bianhao")}, {QStringLiteral("gsitem")});
    d.lists = {makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("fenlei='供应商'")}),
               makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer", {QStringLiteral("fenlei='客户'")})};
    d.columns = cols({{"invoice_id", "发票号"}, {"invoicedate", "发票日期"}, {"custbrief", "客户"}, {"order_id", "出口合同"},
                      {"cntr_id", "购货合同"}, {"supplier", "工厂"}, {"gsitem", "公司货号"}, {"工厂货号", "工厂货号"},
                      {"客户货号", "客户货号"}, {"中文品名", "中文品名"}, {"quantity", "出货数量"}, {"合同数量", "合同数量"},
                      {"unit", "单位"}, {"delivery", "交货日期"}, {"yhzt", "验货状态"}, {"yhremark", "验货备注"},
                      {"salesman", "业务员"}, {"depart", "部门"}});
    d.dateFields = {QStringLiteral("invoicedate"), QStringLiteral("delivery")};
    d.commands = fixedCommands("新建 履约 WORD 邮件 备货 PDF", "编辑 查找 打印");
    return d;
}

// ---- claims (304) and inspections (305): every row whatever the person's scope ---------------
PageDescriptor attachmentSummary(int code)
{
    // Any code but 304 gives the inspection page. Both pages read the same table with the same
    // select and differ in the category condition below, the claim column and the PDF command.
    const bool claims = code == 304;
    PageDescriptor d = claims ? makePage(304, "索赔汇总", "当前功能：索赔汇总", "TdtmdlBusiness.adodtstPriceattch", "dxDBGrid25", "id", "")
                              : makePage(305, "验货汇总", "当前功能：验货汇总", "TdtmdlBusiness.adodtstPriceattch", "dxDBGrid26", "id", "");
    // The file itself (`context`) is read when it is shown, not with the list.
    d.sql = QStringLiteral("select id, pricelist_id, subject, filetype, filename, wdate, category, claim, checkresult, cust_id,"
                           " txdate, tx from priceatch{where}");
    // With the view scope off no scopeColumn is needed; the single table has no alias either, so
    // the date and the conditions use plain names.
    d.viewScope = false;
    d.dateColumn = QStringLiteral("wdate");
    d.conditions = {claims ? QStringLiteral("category='索赔'") : QStringLiteral("category='单证'")};
    d.lists = {makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer", {QStringLiteral("fenlei='客户'")}),
               makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("fenlei='供应商'")})};
    d.columns = cols({{"pricelist_id", "单号"}, {"wdate", "日期"}, {"customer", "客户"}, {"subject", "事由"},
                      {"claim", "索赔金额"}, {"checkresult", "处理结果"}, {"filename", "附加文件"}});
    // Index 4 is `claim`, counted from 0 in the list above. A column put in front of it shifts the
    // index, and the inspection page would then lose the wrong one.
    if (!claims)
        d.columns.removeAt(4);
    d.dateFields = {QStringLiteral("wdate")};
    d.commands = fixedCommands(claims ? "查找 履约 WORD 邮件 备货" : "查找 履约 WORD 邮件 备货 PDF", "新建 编辑 打印");
    d.searchable = false;
    return d;
}

// ---- follow-up summary (601) -----------------------------------------------------------------
PageDescriptor followUpSummary()
{
    // The inner select already has a WHERE for the contract types, so it is wrapped and the marker
    // follows the wrapper. Notes on export contracts (出口合同) are not among the three types, and a
    // contract without notes gives no row. The contract's partner leaves the wrapper as cst_id, so
    // a filter on cust_id would find no such field.
    PageDescriptor d = makePage(601, "跟单汇总", "当前功能：跟单汇总处理", "TdtmdlBusiness.adoGendan", "dxDBGrid32", "id",
        "select * from (select a.cntr_id, a.salesman, a.depart, a.cust_id as cst_id, a.sdate, b.wdate, b.subject, b.txdate,"
        " b.tx, b.checkresult, b.filename, b.id, b.filetype from contract a inner join priceatch b on a.cntr_id=b.pricelist_id"
        " where a.cntr_type in ('购货合同','销售合同','委托加工')) deprivedtbl{where}");
    // Plain name, since the filter works on the wrapper's fields; `wdate` is the date of the note,
    // `sdate` that of the contract.
    d.dateColumn = QStringLiteral("wdate");
    PartnerList customers = makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer");
    // Must be set before the copy into d.lists on the next line.
    customers.first = true;
    d.lists = {customers};
    d.columns = cols({{"cntr_id", "合同号"}, {"sdate", "签约日期"}, {"supplier", "单位"}, {"wdate", "日期"}, {"subject", "事由"},
                      {"checkresult", "处理结果"}, {"txdate", "提醒日期"}, {"tx", "提醒"}, {"filename", "附加文件"},
                      {"salesman", "业务员"}, {"depart", "部门"}});
    d.dateFields = {QStringLiteral("sdate"), QStringLiteral("wdate"), QStringLiteral("txdate")};
    d.commands = fixedCommands("新建 编辑 查找 邮件 WORD 备货 履约 PDF", "打印");
    d.searchable = false;
    return d;
}

// ---- sample tracking (999): each sample with its tracking rows; the period is theirs --------
PageDescriptor sampleTracking()
{
    // The category test belongs inside the derived table: in the outer filter it would reject the
    // NULL row of a sample without notes and so undo the outer join. A sample with three notes
    // appears three times under the same key `bianhao`.
    PageDescriptor d = makePage(999, "样品跟踪汇总", "当前功能：样品跟踪汇总", "TdtmdlBusiness.adoSampleTrace", "dxDBGrid35", "bianhao",
        "select a.*, b.* from (select salesman, depart, bianhao, cust_id, supplier_id, requestdate from sample) a"
        " left outer join (select id, pricelist_id, wdate, subject, checkresult, filename, filetype from priceatch"
        " where category='样品') b on a.bianhao=b.pricelist_id{where}");
    d.scopeColumn = QStringLiteral("a.");
    // A sample without notes has NULL here and satisfies no date comparison, so it is listed only
    // while no period is applied. Testing a.requestdate instead would select samples by their own
    // date and not by their tracking.
    d.dateColumn = QStringLiteral("b.wdate");
    d.lists = {foreignCustomers(), makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("xifeng='产品供应商'")})};
    d.columns = cols({{"bianhao", "样品单号"}, {"requestdate", "送样日期"}, {"customer", "客户"}, {"supplier", "打样工厂"},
                      {"wdate", "日期"}, {"subject", "事由"}, {"checkresult", "处理结果"}, {"filename", "附加文件"},
                      {"salesman", "业务员"}, {"depart", "部门"}});
    d.dateFields = {QStringLiteral("requestdate"), QStringLiteral("wdate")};
    d.commands = fixedCommands("新建 履约 邮件 WORD 备货 PDF", "编辑 查找 打印");
    return d;
}

} // namespace

// Returns the select of pages 104 and 600 with the marker behind a derived table, since the
// contract types need a WHERE of their own inside. Both variants must return every field name that
// orderPage uses from the select, because the columns and date fields are written once for both.
// They count on xvhao being unique among export lines; two lines sharing a number would each show
// the full shipped sum.
QString orderSummaryQuery(bool perPurchase)
{
    // Item, quantity and `id` come from the purchase line here, so an export line not yet bought
    // stays in the list with these empty. Take an export line bought as 60 on P1 and 40 on P2,
    // with 50 and 10 shipped: the rows show 60 with 50 and 40 with 10. Joining the shipped sums by
    // xvhao alone would put 60 shipped on both rows. Shipping lines without a purchase contract
    // match no row and are not counted.
    if (perPurchase)
        return QStringLiteral(
            "select * from (select a.xvhao, a.cntr_id, a.salesman, a.depart, a.sdate, a.cust_id, a.delivery, a.curency, a.unit,"
            " a.mainorder_id, a.unitprice, a.punit, b.xh1, b.supplier_id, b.wxht, b.ps_id, b.delivery1, b.gsitem, b.sdate1,"
            " b.ps_id1, b.supplier_id1, b.quantity, b.gcprice, b.amount, b.commodity, b.description, b.qtyctn, b.packnum,"
            " b.length, b.width, b.height, b.commodity_c, b.description_c, b.id, b.order_id, b.khitem, b.gcitem, b.grsctn,"
            " b.netctn, s.chqty, s.submeas, s.chamt, s.bgamt, s.chpacknum"
            " from (select b.xvhao, a.cntr_id, a.salesman, a.depart, a.sdate, a.cust_id, b.delivery, a.curency, b.unit,"
            " a.order_id as mainorder_id, b.unitprice, b.punit from contract a inner join cdetails b on a.cntr_id=b.cntr_id"
            " where a.cntr_type='出口合同') a left outer join (select b.xvhao as xh1, a.cust_id as supplier_id, a.wxht,"
            " a.cntr_id as ps_id, b.delivery as delivery1, b.gsitem, a.sdate as sdate1, a.cntr_id as ps_id1,"
            " a.cust_id as supplier_id1, b.quantity, b.unitprice as gcprice, b.amount, b.commodity, b.description, b.qtyctn,"
            " b.packnum, b.length, b.width, b.height, b.commodity_c, b.description_c, b.id, b.order_id, b.khitem, b.gcitem,"
            " b.grsctn, b.netctn from contract a inner join cdetails b on a.cntr_id=b.cntr_id where a.cntr_type='购货合同') b"
            " on a.xvhao=b.xh1 left outer join (select xvhao as xvhao1, ps_id as ps_id2, sum(quantity) as chqty,"
            " sum(meas) as submeas, sum(amount) as chamt, sum(报关金额) as bgamt, sum(packnum) as chpacknum from details"
            " group by xvhao, ps_id) s on a.xvhao=s.xvhao1 and b.ps_id=s.ps_id2) deprivedtbl{where}");
    // One row per export line, with its own quantity and `id`. In the same example it shows 100
    // ordered, if that is the export line's quantity, and 60 shipped, since all its shipping lines
    // are summed whatever their purchase contract. ps_id and supplier_id are each a MAX, here P2,
    // and do not mean that there was just one. Lines not yet shipped remain, with NULL sums.
    return QStringLiteral(
        "select * from (select a.order_id as mainorder_id, a.cntr_id, b.gcprice, a.salesman, a.depart, a.cust_id, a.sdate,"
        " b.delivery, b.delivery as delivery1, b.gsitem, b.commodity, a.sdate as sdate1, b.description, b.gcitem, b.order_id,"
        " b.commodity_c, b.description_c, b.unit, b.khitem, a.curency, b.id, b.xvhao, b.length, b.width, b.height, b.grsctn,"
        " b.netctn, b.qtyctn, b.quantity, b.packnum, b.unitprice, b.punit, s.order_id1, s.gsitem1, s.ps_id1,"
        " s.ps_id1 as ps_id, s.supplier_id, s.supplier_id1, s.chqty, s.submeas, s.chamt, s.bgamt, s.chpacknum"
        " from contract a inner join cdetails b on a.cntr_id=b.cntr_id left outer join (select xvhao as xvhao1,"
        " max(order_id) as order_id1, max(gsitem) as gsitem1, max(ps_id) as ps_id1, max(supplier_id) as supplier_id,"
        " max(supplier_id) as supplier_id1, sum(quantity) as chqty, sum(meas) as submeas, sum(amount) as chamt,"
        " sum(报关金额) as bgamt, sum(packnum) as chpacknum from details group by xvhao) s on b.xvhao=s.xvhao1"
        " where a.cntr_type='出口合同') deprivedtbl{where} order by cntr_id, id");
}

QList<PageDescriptor> goodsPages()
{
    // Pages 104 and 600 are entered twice, once per variant, so a lookup needs variantOn besides
    // the code. A new variant must be added here as well, since a descriptor reaches callers only
    // through this list.
    return {sampledGoods(),        quotedGoods(),         shippedGoods(),  orderPage(104, true), orderPage(104, false),
            purchasedGoods(),      inspectedGoods(),      shipmentSummary(), deliveries(),      attachmentSummary(304),
            attachmentSummary(305), orderPage(600, true),  orderPage(600, false), followUpSummary(), sampleTracking()};
}

} // namespace kv::lists
