// The datasets of TdtmdlDocument: their text, write mode, links, lookups, calculated fields and
// rule hooks, grouped as the pages and editors use them.
#include "data/documentdata.h"
#include "data/shippedlines.h"
#include "data/rulehooks.h"
#include "data/rules/purchaseviewrules.h"

namespace kv {

// Runs from the constructor, before the module has a connection, so the groups here only describe
// datasets. Lookups and links name their source by text and may point forward: adodtstDocument1 in
// the first group uses adoLookupCustomer, which declareFaxes() makes in the sixth.
// finishDeclarations() comes after the last group, when the sources in this module have been made;
// a new group has to be called above it.
void TdtmdlDocument::declareDatasets()
{
    declareDocuments();
    declareCosts();
    declarePayments();
    declareVerification();
    declareWarehouse();
    declareFaxes();
    declareSettings();
    declareExchange();
    declareGeneral();
    finishDeclarations();
}

// Shipping documents and their lines.

QString shippedPurchaseLinesSql()
{
    // Both sides are derived tables, so the outer join and the pages' filters see the names given
    // here. Aliases keep the sides apart: kh_id is the document's customer and cust_id the
    // contract's party; quantity is shipped and 合同数量 contracted. A new column present on both
    // sides needs an alias too. The join is inner on five columns: a shipping line with a null or
    // unmatched one is absent, and two matching contract lines give two rows. coalesce is needed
    // in 运保费 because null plus a number is null: no freight and a premium of 80 give 80.
    return QStringLiteral(
        "select * from (select a.invoicedate,a.invoice_id,a.cust_id as kh_id,a.shipment,a.salesman,a.depart,a.process,a.fileno,a.checkout,"
        "b.kgprice,b.usdfobamt,b.jinhuono,b.addtaxrate,b.quantity,b.supplier_id,b.gsitem,b.ps_id,b.amount as amt,b.description,b.order_id,"
        "b.pcs as 折只数,b.unit,b.qtyctn,b.packnum,b.length,b.width,b.height,b.gross,b.commodity_c as 开票中文品名,b.grsctn,b.netctn,"
        "b.unit1 as 中文单位,b.kprq,b.tzkprq,b.net,b.报关数量 as 开票数量,b.客户货号,b.客户订单,b.分单号,b.xvhao,b.item,b.taxrate,"
        "b.taxinvoice,b.taxinvcode,b.customno,b.hscode,"
        "b.报关金额 as 报关金额,a.报关金额总计 as 报关金额总计,coalesce(a.freight,0)+coalesce(a.premium,0) as 运保费 "
        "from document a inner join details b on a.invoice_id=b.invoice_id) a "
        "inner join (select a.cntr_id,a.delivery,a.cust_id,a.wxht,a.inspector,b.id,b.quantity as 合同数量,b.unitprice,b.gcitem as 工厂货号,"
        "b.punit,b.gsitem as gsitem1,b.xvhao as xvhao1,b.djrmb,a.curency as ghcurency "
        "from contract a inner join cdetails b on a.cntr_id=b.cntr_id where a.cntr_type='购货合同') b "
        "on a.xvhao=b.xvhao1 and a.supplier_id=b.cust_id and a.ps_id=b.cntr_id and a.order_id=b.wxht and a.gsitem=b.gsitem1");
}

// The arguments of lookup() and lookupIn() are the new field, the row's own key column, the source
// dataset and the column to fetch. A last argument names the key column in the source when it
// differs from the row's: dealCountry is matched with GJMC_E, while curency is matched with
// curency. lookupIn() takes the source from the module named first, lookup() from this one.
void TdtmdlDocument::declareDocuments()
{
    // d is reused through the method, so lookup(), calc(), ruleHook() and follow() apply to the
    // dataset last stored in it. After a make() whose result is not kept, such as
    // adodtstDetailsCopy, d still points at adodtstAssort; to add a lookup to the copy, keep its
    // result first.
    Dataset *d = nullptr;
    // Immediate rows go to the database with post(), Batch rows gather until updateBatch().
    // documentWrites() and cancelDocument() call the matching methods, so a change of mode here,
    // on adodtstDetails or on adodtstCost has to be followed there.
    d = make(QStringLiteral("adodtstDocument"), QStringLiteral("select * from document"), Immediate);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("hbxh"), QStringLiteral("curency"), QStringLiteral("adodtstCurency"), QStringLiteral("HBXH"));
    // The document stores names, and the codes are found from them: dealCountry through GJMC_E,
    // payment through SHFSMC_E, tradeManner through MYFSMC. Changing a name in one of those tables
    // therefore breaks the match for documents saved with the old wording.
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("gjdm"), QStringLiteral("dealCountry"), QStringLiteral("adodtstStatename"), QStringLiteral("GJDM"), QStringLiteral("GJMC_E"));
    lookup(d, QStringLiteral("shfsdm"), QStringLiteral("payment"), QStringLiteral("adodtstPay"), QStringLiteral("SHFSDM"), QStringLiteral("SHFSMC_E"));
    lookup(d, QStringLiteral("myfsdm"), QStringLiteral("tradeManner"), QStringLiteral("adodtstTrade"), QStringLiteral("MYFSDM"), QStringLiteral("MYFSMC"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("custbrief"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    // calc() only names the fields; the function given to ruleHook() works them out. The two
    // belong together wherever they follow each other below, and a name added to one needs its
    // counterpart in the other.
    calc(d, {QStringLiteral("totalnetamt"), QStringLiteral("报关金额净价")});
    ruleHook(d, {QStringLiteral("cust_id"), QStringLiteral("consigneer"), QStringLiteral("curency"), QStringLiteral("loadport"), QStringLiteral("destport"), QStringLiteral("transport"), QStringLiteral("transManner"), QStringLiteral("salesman"), QStringLiteral("checkout"), QStringLiteral("process"), QStringLiteral("companyName"), QStringLiteral("totalamt"), QStringLiteral("shrq"), QStringLiteral("prcsize")}, hooks::document::adodtstDocument);
    // Reads a fixed set of columns of document instead of "*". A lookup key or a column that the
    // calculated fields use has to be in this text: the three lookups below depend on cust_id,
    // shipagent_id and company_id being listed.
    d = make(QStringLiteral("adodtstDocument1"), QStringLiteral("select id,invoice_id,cntr_id,cust_id,shipagent_id,company_id,invoicedate,shipment,curency,totalamt,commission,cmethod,报关金额总计,yj,扣减费用,usdamt,cost,makecost,salesman,depart,zt,shr,destport,loadport from document"), Batch);
    lookup(d, QStringLiteral("custbrief"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("shipagent"), QStringLiteral("shipagent_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("company"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("brief"));
    calc(d, {QStringLiteral("报关金额净价"), QStringLiteral("TotalNetamt"), QStringLiteral("totalcost")});
    ruleHook(d, {}, hooks::document::adodtstDocument1);
    // The text needs :invoice_id and no follow() supplies it, so the rows depend on a key given at
    // loading, as the editor does with loadByKey(). adodtstMidname below takes the same key from
    // the current row of adodtstDocument instead.
    d = make(QStringLiteral("adodtstDetails"), QStringLiteral("select * from details where invoice_id=:invoice_id"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("package_e"), QStringLiteral("package"), QStringLiteral("adodtstPackage"), QStringLiteral("package_e"), QStringLiteral("package_e"));
    lookup(d, QStringLiteral("报价单位"), QStringLiteral("punit"), QStringLiteral("adoPrice_unit"), QStringLiteral("punit_e"), QStringLiteral("punit_e"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("供货厂商"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("unit_c"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_c"), QStringLiteral("unit_e"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("unit_e"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_e"), QStringLiteral("unit_e"));
    ruleHook(d, {QStringLiteral("gsitem"), QStringLiteral("quantity"), QStringLiteral("unit"), QStringLiteral("unitprice"), QStringLiteral("packnum"), QStringLiteral("grsctn"), QStringLiteral("netctn"), QStringLiteral("length"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("qtyctn"), QStringLiteral("commodity"), QStringLiteral("bg_price"), QStringLiteral("punit"), QStringLiteral("pcrate"), QStringLiteral("报关数量"), QStringLiteral("taxinvoice"), QStringLiteral("taxinvcode")}, hooks::document::adodtstDetails);
    // The extra columns start as copies: gsitem1 of gsitem, unit_c of unit, ghdj of unitprice.
    // unit_c therefore carries the stored unit here, not the looked-up name it is in
    // adodtstDetails; the looked-up one is called unit2.
    d = make(QStringLiteral("adodtstMyDetails"), QStringLiteral("select *,gsitem as gsitem1,unit as unit_c,unitprice as ghdj from details where invoice_id=:invoice_id"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("unit2"), QStringLiteral("unit_c"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_c"), QStringLiteral("unit_e"));
    d = make(QStringLiteral("adodtstMidname"), QStringLiteral("select * from midname where invoice_id=:invoice_id"), Batch);
    follow(d, QStringLiteral("adodtstDocument"), {QStringLiteral("invoice_id")});
    d = make(QStringLiteral("adodtstAssort"), QStringLiteral("select * from assort"), Batch);
    calc(d, {QStringLiteral("quantity"), QStringLiteral("gross"), QStringLiteral("meas"), QStringLiteral("subttl"), QStringLiteral("net")});
    ruleHook(d, {QStringLiteral("colorno")}, hooks::document::adodtstAssort);
    make(QStringLiteral("adodtstDocCopy"), QStringLiteral("select * from document"), Immediate);
    make(QStringLiteral("adodtstDetailsCopy"), QStringLiteral("select * from details"), Immediate);
    d = make(QStringLiteral("adoYjcgdj"), QStringLiteral("select yjcgdj,xvhao,taxrate from cdetails where xvhao=:xvhao"), Immediate);
    follow(d, QStringLiteral("adodtstDetails"), {QStringLiteral("xvhao")});
    d = make(QStringLiteral("adodtstShipmentTip"), QStringLiteral("select a.invoice_id,a.cust_id,a.shipment,a.etd,a.salesman,a.depart,b.gsitem,b.description,b.quantity,b.unit from document a inner join details b on a.invoice_id=b.invoice_id"), Immediate);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("cust_id"));
    // Each shipping line with the purchase-contract line of the same export line, supplier,
    // purchase contract, export contract and item; the pages put their own filters on it.
    // ckamt (the declared amount less its share of freight and insurance) is worked out by
    // the calculation rule, rounded half to even like every other figure.
    d = make(QStringLiteral("adodtstPurchaseQty"), shippedPurchaseLinesSql(), Immediate);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("supplier"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("客户简称"), QStringLiteral("kh_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("英文商品名称"), QStringLiteral("gsitem"), QStringLiteral("adodtstMyCommodity"), QStringLiteral("commodity"), QStringLiteral("bianhao"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("中文商品名称"), QStringLiteral("gsitem"), QStringLiteral("adodtstMyCommodity"), QStringLiteral("description_c"), QStringLiteral("bianhao"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("工厂传真"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("fax"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("工厂电话"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("tel"));
    lookup(d, QStringLiteral("yjcgdj"), QStringLiteral("xvhao"), QStringLiteral("adoYjcgdj"), QStringLiteral("yjcgdj"));
    calc(d, {QStringLiteral("amount"), QStringLiteral("换汇成本"), QStringLiteral("剩余数量"), QStringLiteral("tax"), QStringLiteral("预测购货金额"), QStringLiteral("yjtax"), QStringLiteral("ghrmb"), QStringLiteral("kgunit"), QStringLiteral("taxamt"), QStringLiteral("kgrmb"), QStringLiteral("addtaxamt"), QStringLiteral("ckamt")});
    ruleHook(d, {}, hooks::document::adodtstPurchaseQty);
    // The contract is reached from the shipping line through xvhao alone. cust_id is the
    // contract's party and cust_id1 the document's customer, so the two lookups below must not
    // swap them. The inner joins leave out lines without a contract line; photo is joined outer,
    // so an item without a picture keeps its row with smallphoto null.
    d = make(QStringLiteral("adoYanhuo"), QStringLiteral("select a.invoice_id,a.cust_id as cust_id1,a.shipment,b.gsitem,b.description,b.quantity,b.unit,c.cntr_id,c.cust_id,p.smallphoto from document a inner join details b on a.invoice_id=b.invoice_id inner join cdetails d on b.xvhao=d.xvhao inner join contract c on d.cntr_id=c.cntr_id left outer join photo p on b.gsitem=p.bianhao"), Immediate);
    lookup(d, QStringLiteral("supplier"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("custbrief"), QStringLiteral("cust_id1"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"), QStringLiteral("cust_id"));
}

// Cost sheets, delivery and inspection.
void TdtmdlDocument::declareCosts()
{
    Dataset *d = nullptr;
    d = make(QStringLiteral("adodtstCost"), QStringLiteral("select * from cost"), Batch);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("customer"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("supplier"), QStringLiteral("supply_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("trust"), QStringLiteral("trust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    calc(d, {QStringLiteral("rmbinterest"), QStringLiteral("taxinterest"), QStringLiteral("managefee"), QStringLiteral("netamount"), QStringLiteral("totalcost"), QStringLiteral("totalincome"), QStringLiteral("profit"), QStringLiteral("usdcost"), QStringLiteral("usdprofit"), QStringLiteral("wtf_profit"), QStringLiteral("ttlqt"), QStringLiteral("ttlusdqt"), QStringLiteral("usdamount"), QStringLiteral("net_shouhui"), QStringLiteral("rmb_yj"), QStringLiteral("rmb_bxf"), QStringLiteral("rmb_yhfy"), QStringLiteral("rmb_lx"), QStringLiteral("rmb_pef"), QStringLiteral("rmb_jsh"), QStringLiteral("rmb_cjzj"), QStringLiteral("totalincome0"), QStringLiteral("profit0"), QStringLiteral("usdcost0"), QStringLiteral("usdprofit0"), QStringLiteral("rmb_hyf"), QStringLiteral("yunbaofee"), QStringLiteral("yctotalcost"), QStringLiteral("yctotalincome"), QStringLiteral("ycprofit")});
    ruleHook(d, {QStringLiteral("curency"), QStringLiteral("rmbrate"), QStringLiteral("usdfreight"), QStringLiteral("usdinsur"), QStringLiteral("rmbusdrate")}, hooks::document::adodtstCost);
    d = make(QStringLiteral("adoYWCost"), QStringLiteral("select totalamt as usd,totalamt as rmb from document"), Immediate);
    calc(d, {QStringLiteral("cost")});
    ruleHook(d, {}, hooks::document::adoYWCost);
    // Shipments are summed per contract and item before the join, so part shipments do not
    // multiply the contract line: 1000 ordered and shipped as 400 and 350 give one row with 出货数量
    // 750. The outer join keeps a line that has not shipped, and coalesce shows it as 0 instead of
    // null.
    d = make(QStringLiteral("adodtstJincheng"), QStringLiteral("select a.cntr_id,a.cust_id,a.sdate,a.delivery,a.salesman,a.depart,b.gsitem,b.description,b.quantity as 合同数量,coalesce(s.shipped,0) as 出货数量 from contract a inner join cdetails b on a.cntr_id=b.cntr_id left outer join (select d.order_id,d.gsitem,sum(d.quantity) as shipped from document h inner join details d on h.invoice_id=d.invoice_id group by d.order_id,d.gsitem) s on b.cntr_id=s.order_id and b.gsitem=s.gsitem"), Immediate);
    lookup(d, QStringLiteral("客户简称"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    calc(d, {QStringLiteral("备货进度"), QStringLiteral("出货进度"), QStringLiteral("成本测算")});
    ruleHook(d, {}, hooks::document::adodtstJincheng);
    // One row per cntrdelivery record, found through line_id: a contract line split into two
    // deliveries appears twice, and one without deliveries is absent. The partner codes are
    // renamed 客户 and 厂商, so the lookups below have to name cust_id as the source's key.
    d = make(QStringLiteral("adodtstDelivery"), QStringLiteral("select a.cntr_id,a.cust_id as 客户,b.supplier_id as 厂商,b.gsitem,b.description,c.quantity,c.delivery,c.inspectdate,c.inspectresult from contract a inner join cdetails b on a.cntr_id=b.cntr_id inner join cntrdelivery c on c.line_id=b.id"), Immediate);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("客户简称"), QStringLiteral("客户"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("厂商简称"), QStringLiteral("厂商"), QStringLiteral("adodtstSupplier"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    make(QStringLiteral("adodtstInspect"), QStringLiteral("select * from cntrdelivery"), Batch);
    make(QStringLiteral("adodtstInspectWay"), QStringLiteral("select * from inspectway"), Batch);
}

// Receipts, payments and payables.
void TdtmdlDocument::declarePayments()
{
    Dataset *d = nullptr;
    // sfmx holds receipts and payments side by side, told apart by the text in descriptio: queries
    // below pick "结汇款", "退税款", "海运费" and others by exact comparison. Storing a different wording
    // for one of these would drop its rows from the sums.
    d = make(QStringLiteral("adodtstPayment"), QStringLiteral("select * from sfmx"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("supplier"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"));
    // rmbrate comes from the currency table and reflects the rate held there, while rate is the
    // payment row's own stored column.
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("rmbrate"), QStringLiteral("curency"), QStringLiteral("adodtstCurency"), QStringLiteral("rmbrate"));
    calc(d, {QStringLiteral("rmb"), QStringLiteral("usdamt"), QStringLiteral("fusd"), QStringLiteral("amount2"), QStringLiteral("rmb2")});
    // setGoodsPaymentMode() passes this dataset to the same hook function again, so the hook has
    // to bear being applied more than once.
    ruleHook(d, {QStringLiteral("curency"), QStringLiteral("amount"), QStringLiteral("rate"), QStringLiteral("addtax"), QStringLiteral("taxrate")}, hooks::document::adodtstPayment);
    // A fixed list of sfmx columns. A calculated field that needs another one has to have it added
    // here; addtax and taxrate, which are named for the rules of adodtstPayment, are not in the
    // list.
    d = make(QStringLiteral("adodtstPayment1"), QStringLiteral("select wdate,invoice_id,wxht_id,item,descriptio,curency,amount,id,rate,rmb1,addtaxno,remark,cust_id ,salesman,depart,commodity from sfmx"), Batch);
    lookup(d, QStringLiteral("supplier"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("customer"));
    calc(d, {QStringLiteral("amount2"), QStringLiteral("rmb"), QStringLiteral("rmb2")});
    ruleHook(d, {}, hooks::document::adodtstPayment1);
    d = make(QStringLiteral("adodtstShipment"), rules::shipmentSummarySql(), Immediate);
    lookup(d, QStringLiteral("客户"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    calc(d, {QStringLiteral("退税前利润"), QStringLiteral("退税后利润"), QStringLiteral("应收汇"), QStringLiteral("应付货款"), QStringLiteral("总金额")});
    ruleHook(d, {}, hooks::document::adodtstShipment);
    // One row per contract line and shipping line of it. 合同金额 is the whole amount of the contract
    // line, repeated each time: a line of 5000 shipped on two documents gives two rows of 5000, so
    // adding the column up across documents counts it twice. Lines that have not shipped are
    // absent.
    d = make(QStringLiteral("adodtstFukuanMX"), QStringLiteral("select a.cntr_id,a.cust_id,a.sdate,a.salesman,a.depart,b.gsitem,b.amount as 合同金额,h.invoice_id,h.shipment from contract a inner join cdetails b on a.cntr_id=b.cntr_id inner join details d on b.xvhao=d.xvhao inner join document h on d.invoice_id=h.invoice_id"), Immediate);
    lookup(d, QStringLiteral("supplier"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    calc(d, {QStringLiteral("payamount"), QStringLiteral("yfkrq"), QStringLiteral("yqts")});
    ruleHook(d, {}, hooks::document::adodtstFukuanMX);
    // Each document with the proceeds received on it (amount: the sum of its "结汇款" rows).
    d = make(QStringLiteral("adoYingShouhui"), QStringLiteral(
        "select a.invoice_id,a.cust_id,a.cntr_id,a.payment,a.invoicedate,a.shipment,a.shrq,a.cmethod,a.curency,a.totalamt,"
        "a.commission,a.扣减费用,a.salesman,a.depart,b.amount,b.rate,b.rmb1,b.wdate,b.remark,b.amount as 已收金额 "
        "from document a left outer join (select invoice_id,sum(amount) as amount,avg(rate) as rate,sum(rmb1) as rmb1,"
        "max(wdate) as wdate,max(remark) as remark from sfmx where descriptio='结汇款' group by invoice_id) b "
        "on a.invoice_id=b.invoice_id"), Immediate);
    // The query above groups sfmx by document before joining, so several receipts give one row.
    // rate is a plain average that ignores the amounts: 100 at 6.8 and 900 at 7.0 give 6.9, not
    // 6.98, so the RMB value has to come from the summed rmb1. wdate is the latest date, while
    // remark is merely the highest text in sort order.
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    // amount and 已收金额 are the same figure under two names. The outer join leaves both null, not 0,
    // for a document without a "结汇款" row, so the calculation has to expect null there.
    calc(d, {QStringLiteral("totalnetamt"), QStringLiteral("amtbalance"), QStringLiteral("delaydays")});
    ruleHook(d, {}, hooks::document::adoYingShouhui);
    // Each document's freight, insurance and other fees from its cost sheet, with what has
    // been paid of each kind in the figure's own currency: sea freight and insurance in US
    // dollars (payments in another currency through their RMB value at the sheet's dollar
    // rate; empty when that rate is missing), inland freight and the other fees in RMB.
    d = make(QStringLiteral("adoYingfuyunbaofei"), QStringLiteral(
        "select a.invoice_id,a.cust_id,a.shipment,a.salesman,a.depart,b.yfdw1,b.yfdw2,b.yfdw3,b.rmbusdrate,"
        "b.usdfreight,b.rmbfreight,b.usdinsur,b.portfee,b.customfee,b.inspectfee,b.baoganfee,b.xunzhengfee,b.jjfee,"
        "coalesce(b.usdfreight,0) as 海运费,coalesce(b.rmbfreight,0) as 国内运费,coalesce(b.usdinsur,0) as 保险费,"
        "case when coalesce(s.hyf_rmb,0)=0 then coalesce(s.hyf_usd,0) when b.rmbusdrate<>0 then coalesce(s.hyf_usd,0)+s.hyf_rmb/b.rmbusdrate end as 已付海运费,"
        "case when coalesce(s.bxf_rmb,0)=0 then coalesce(s.bxf_usd,0) when b.rmbusdrate<>0 then coalesce(s.bxf_usd,0)+s.bxf_rmb/b.rmbusdrate end as 已付保险费,"
        "coalesce(s.gnf,0) as 已付国内运费,coalesce(s.qtf,0) as 已付其他费用,coalesce(s.paid,0) as 已付金额 "
        "from document a inner join cost b on a.invoice_id=b.invoice_id left outer join (select invoice_id,"
        "sum(case when descriptio='海运费' and upper(curency)='USD' then amount else 0 end) as hyf_usd,"
        "sum(case when descriptio='海运费' and upper(coalesce(curency,''))<>'USD' then amount*rate else 0 end) as hyf_rmb,"
        "sum(case when descriptio='保险费' and upper(curency)='USD' then amount else 0 end) as bxf_usd,"
        "sum(case when descriptio='保险费' and upper(coalesce(curency,''))<>'USD' then amount*rate else 0 end) as bxf_rmb,"
        "sum(case when descriptio='国内运杂费' then case when upper(curency) in ('RMB','CNY') then amount else amount*rate end else 0 end) as gnf,"
        "sum(case when descriptio in ('港口费','报关费','检验检疫费','包干费','熏蒸费','其它费用') then case when upper(curency) in ('RMB','CNY') then amount else amount*rate end else 0 end) as qtf,"
        "sum(rmb1) as paid from sfmx group by invoice_id) s on a.invoice_id=s.invoice_id"), Immediate);
    // The inner join to cost means that a document without a cost sheet has no row here, while one
    // without payments keeps its row through the outer join. yfdw1, yfdw2 and yfdw3 are partner
    // codes from the cost sheet, matched with cust_id.
    lookup(d, QStringLiteral("DW1"), QStringLiteral("yfdw1"), QStringLiteral("adoLookupCustomer"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("DW2"), QStringLiteral("yfdw2"), QStringLiteral("adoLookupCustomer"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("DW3"), QStringLiteral("yfdw3"), QStringLiteral("adoLookupCustomer"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    // The paid columns above first keep dollars and other money in separate sums. With 300 paid in
    // dollars, 1420 in RMB value and rmbusdrate 7.1, 已付海运费 is 300 + 1420 / 7.1 = 500. Without
    // other currencies the first branch returns the dollars and needs no rate; with them, a rate
    // of 0 or null matches no branch and gives null. coalesce(curency,'') sends a payment without
    // a currency to the RMB sum, since a bare comparison with null would leave it out of both.
    calc(d, {QStringLiteral("其他费用"), QStringLiteral("应付海运费"), QStringLiteral("应付国内运费"), QStringLiteral("应付其他费用"), QStringLiteral("应付保险费")});
    // Inland freight and the other fees take RMB and CNY amounts as they stand and multiply the
    // rest by the row's rate; where that rate is null the row adds nothing, because sum() skips
    // null. 已付其他费用 counts the six descriptions in its list, so a new kind of fee has to be added
    // there to be counted.
    ruleHook(d, {}, hooks::document::adoYingfuyunbaofei);
    // YingFuYunbaofei() rebuilds the table for one invoice and reloads this dataset with its own
    // text and key; the text here has neither the invoice filter nor the order by id. FindFee()
    // then works on the open rows.
    d = make(QStringLiteral("adodtstFee"), QStringLiteral("select * from fee"), Immediate);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("customer"));
    calc(d, {QStringLiteral("amount2"), QStringLiteral("yifurmb"), QStringLiteral("yingfurmb")});
    ruleHook(d, {}, hooks::document::adodtstFee);
    d = make(QStringLiteral("adodtstPaymentApply"), QStringLiteral("select * from paymentapply"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("bank"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustbank"), QStringLiteral("bank"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("account"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustbank"), QStringLiteral("account"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"));
    // The application editor's own row: the page's list stays as the page read it.
    make(QStringLiteral("adodtstPaymentApplyEdit"), QStringLiteral("select * from paymentapply"), Batch);
    // The document's number is matched with the form's bgdbh, so a document without a form is left
    // out. Refunds are summed per invoice first: "退税款" rows of 300 and 200 show as 500 on one row,
    // and a document without a refund shows 0.
    make(QStringLiteral("adoTuishui"), QStringLiteral("select a.invoice_id,a.shipment,a.cust_id,a.salesman,a.depart,h.hxdbh,h.bgdbh,h.hgfxrq,coalesce(s.tuishui,0) as 退税金额 from document a inner join hxdb h on a.invoice_id=h.bgdbh left outer join (select invoice_id,sum(amount) as tuishui from sfmx where descriptio='退税款' group by invoice_id) s on a.invoice_id=s.invoice_id"), Immediate);
}

// Verification forms, tax refund and the dBase output of the shipping documents.
void TdtmdlDocument::declareVerification()
{
    Dataset *d = nullptr;
    d = make(QStringLiteral("adodtstHxdb"), QStringLiteral("select * from Hxdb"), Batch);
    // The forms store codes and look up names, the reverse of adodtstDocument, which stores names
    // and looks up codes. A name changed in one of these tables therefore shows on old forms too.
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("HBMC"), QStringLiteral("HBXH"), QStringLiteral("adodtstCurency"), QStringLiteral("curency"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("GJMC"), QStringLiteral("GJDM"), QStringLiteral("adodtstStatename"), QStringLiteral("GJMC"));
    lookup(d, QStringLiteral("MYFS"), QStringLiteral("MYFSDM"), QStringLiteral("adodtstTrade"), QStringLiteral("MYFSMC"));
    lookup(d, QStringLiteral("SHFS"), QStringLiteral("SHFSDM"), QStringLiteral("adodtstPay"), QStringLiteral("SHFSMC"));
    ruleHook(d, {QStringLiteral("HGFXRQ")}, hooks::document::adodtstHxdb);
    d = make(QStringLiteral("adodtstTaxSB"), QStringLiteral("select * from vw_taxsb"), Batch);
    calc(d, {QStringLiteral("taxamt"), QStringLiteral("kgrmb"), QStringLiteral("ghrmb"), QStringLiteral("kgunit"), QStringLiteral("tax"), QStringLiteral("addtaxamt"), QStringLiteral("netpc")});
    // The tax-declaration pages show the purchase amount, VAT, refund and weights per row.
    ruleHook(d, {}, hooks::document::adodtstTaxSB);
    // These three are made with empty text, so whoever uses one has to set its text before opening
    // it. connectDbase() checks the folder but opens none of them.
    make(QStringLiteral("adoDBF"), {}, Immediate);
    make(QStringLiteral("adoDBF1"), {}, Immediate);
    make(QStringLiteral("adoTotal"), {}, Immediate);
}

// Warehouse slips.
void TdtmdlDocument::declareWarehouse()
{
    Dataset *d = nullptr;
    d = make(QStringLiteral("adodtstWarehouse"), QStringLiteral("select * from warehouse"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    d = make(QStringLiteral("adodtstWhdetails"), QStringLiteral("select * from whdetails where bianhao=:bianhao"), Batch);
    follow(d, QStringLiteral("adodtstWarehouse"), {QStringLiteral("bianhao")});
    calc(d, {QStringLiteral("成本单价"), QStringLiteral("增值税"), QStringLiteral("退税额"), QStringLiteral("税差"), QStringLiteral("进货成本")});
    // adodtstWhdetailsEdit below uses the same hook, so its calculated fields and the fields named
    // for the hook have to stay identical to these; otherwise the page and the editor would treat
    // the same slip line differently.
    ruleHook(d, {QStringLiteral("quantity"), QStringLiteral("unitprice")}, hooks::document::adodtstWhdetails);
    // The slip editor's own rows: the page's list stays as the page read it.
    make(QStringLiteral("adodtstWarehouseEdit"), QStringLiteral("select * from warehouse"), Batch);
    d = make(QStringLiteral("adodtstWhdetailsEdit"), QStringLiteral("select * from whdetails where bianhao=:bianhao"), Batch);
    // Linked to the editor's own slip. Following adodtstWarehouse instead would load the lines of
    // whichever slip is current on the page.
    follow(d, QStringLiteral("adodtstWarehouseEdit"), {QStringLiteral("bianhao")});
    calc(d, {QStringLiteral("成本单价"), QStringLiteral("增值税"), QStringLiteral("退税额"), QStringLiteral("税差"), QStringLiteral("进货成本")});
    ruleHook(d, {QStringLiteral("quantity"), QStringLiteral("unitprice")}, hooks::document::adodtstWhdetails);
    make(QStringLiteral("adodtstWarehouseCopy"), QStringLiteral("select * from warehouse"), Immediate);
    make(QStringLiteral("adodtstWhDetailsCopy"), QStringLiteral("select * from whdetails"), Immediate);
}

// Faxes, memos and service providers.
void TdtmdlDocument::declareFaxes()
{
    Dataset *d = nullptr;
    // A fax row leads to its parties through two codes: cust_id gives the partner's name and fax
    // number, company_id the company's names, addresses and numbers. The field fax is thus the
    // partner's number and companyFax the company's.
    d = make(QStringLiteral("adodtstFax"), QStringLiteral("select * from fax"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("fax"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("fax"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("company_c"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("name_c"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("company_e"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("name_e"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("companyFax"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("fax"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("companyTel"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("tel"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("companyemail"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("email"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("addr_c"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("addr_c"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("addr_e"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("addr_e"));
    d = make(QStringLiteral("adodtstFax1"), QStringLiteral("select id,wdate,ref,company_id,salesman,depart,topic,attn,cust_id from fax"), Batch);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("customer"));
    make(QStringLiteral("adodtstFaxImage"), QStringLiteral("select * from FaxImage"), Immediate);
    // The agreement window's own row: the page's list adodtstAgreement is never narrowed to it.
    d = make(QStringLiteral("adodtstAgreementEdit"), QStringLiteral("select * from agreement"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    d = make(QStringLiteral("adodtstTask"), QStringLiteral("select * from task"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    ruleHook(d, {QStringLiteral("salesman")}, hooks::document::adodtstTask);
    // The parameter is called cust_id but is compared with shipagent_id: its value is an agent's
    // code, and the rows are the partners linked to that agent. adoAppointAgent reads the same
    // table the other way round, from a partner to its agents.
    d = make(QStringLiteral("adodtstCustAgent"), QStringLiteral("select * from custagent where shipagent_id=:cust_id"), Batch);
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("brief"), QStringLiteral("cust_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("customer"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("custid"), QStringLiteral("cust_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("cust_id"));
    make(QStringLiteral("adodtstFreight"), QStringLiteral("select * from freight where cust_id=:cust_id"), Batch);
    d = make(QStringLiteral("adoAppointAgent"), QStringLiteral("select * from custagent where cust_id=:cust_id"), Immediate);
    // The agent's code is called shipagent_id in custagent but cust_id in adodtstShipagent, which
    // the last argument has to say in each of these lookups; left out, the key would be sought
    // under the row's own column name.
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("brief"), QStringLiteral("shipagent_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("customer"), QStringLiteral("shipagent_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("contactor"), QStringLiteral("shipagent_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("contactor"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("tel"), QStringLiteral("shipagent_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("tel"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("fax"), QStringLiteral("shipagent_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("fax"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("email"), QStringLiteral("shipagent_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("email"), QStringLiteral("cust_id"));
    lookupIn(QStringLiteral("TdtmdlBusiness"), d, QStringLiteral("address"), QStringLiteral("shipagent_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("address"), QStringLiteral("cust_id"));
    // Despite the name there is no condition on suppliers: the text reads the whole customer table
    // with all its columns. adoYanhuo uses it as a lookup source.
    make(QStringLiteral("adodtstSupplier"), QStringLiteral("select * from customer"), Immediate);
    // Opened at start-up and only ever a lookup source of partner names and short names:
    // it reads those columns alone, so the login stays fast on a large partner table.
    make(QStringLiteral("adoLookupCustomer"), QStringLiteral("select cust_id, customer, brief from customer"), Immediate);
}

// Settings, code tables and the navigation queries.
void TdtmdlDocument::declareSettings()
{
    // adodtstYuqi, adodtstPay, adodtstTrade, adodtstBank, adoPrice_unit and adoYsfs are in
    // lookupOrder(), so they are opened as soon as the module connects. connectWith() returns the
    // result of that opening, so these texts have to work without parameters or a caller's filter.
    make(QStringLiteral("adodtstYuqi"), QStringLiteral("select * from yuqi"), Batch);
    make(QStringLiteral("adodtstPay"), QStringLiteral("select * from pay"), Batch);
    make(QStringLiteral("adodtstTrade"), QStringLiteral("select * from trade"), Batch);
    make(QStringLiteral("adodtstBank"), QStringLiteral("select * from bank"), Immediate);
    make(QStringLiteral("adoPrice_unit"), QStringLiteral("select * from price_unit"), Batch);
    make(QStringLiteral("adoYsfs"), QStringLiteral("select * from ysfs"), Immediate);
    make(QStringLiteral("adodtstReport"), QStringLiteral("select * from report order by item"), Batch);
    make(QStringLiteral("adodtstCol"), QStringLiteral("select * from col"), Batch);
    make(QStringLiteral("adoQryTreeView"), {}, Immediate);
    make(QStringLiteral("adoTreeViewFilter"), {}, Batch);
    make(QStringLiteral("adoQryComtree"), {}, Immediate);
}

// Exchange copies: "...Out" read and write the export file, "...In" the import copy.
void TdtmdlDocument::declareExchange()
{
    // The number given to exchange() picks the connection that connectWith() later binds through
    // bindExchange(): 2 is ADOConnection2 of the main module, 3 its ADOConnection3. The texts name
    // the same tables as the business datasets, so this call is what sets exchange rows apart from
    // live ones; a new dataset here must not go without it.
    Dataset *d = nullptr;
    d = make(QStringLiteral("adoDocumentOut"), QStringLiteral("select * from document"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoDetailsOut"), QStringLiteral("select * from details"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoCostOut"), QStringLiteral("select * from cost"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoPriceAtchOut"), QStringLiteral("select * from priceatch"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoAssortOut"), QStringLiteral("select * from assort"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoDocumentIn"), QStringLiteral("select * from document"), Immediate);
    exchange(d, 3);
    // The import side steps through documents: :invoice_id comes from the current row of
    // adoDocumentIn, so the lines seen belong to that document. Both datasets need the same
    // connection number, or the key from one file would select lines in another.
    d = make(QStringLiteral("adoDetailsIn"), QStringLiteral("select * from details where invoice_id=:invoice_id"), Immediate);
    exchange(d, 3);
    follow(d, QStringLiteral("adoDocumentIn"), {QStringLiteral("invoice_id")});
    // adoCostIn, adoPriceAtchIn and adoAssortIn are not linked to adoDocumentIn and read their
    // whole tables; a caller has to pick the rows of its document itself.
    d = make(QStringLiteral("adoCostIn"), QStringLiteral("select * from cost"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoPriceAtchIn"), QStringLiteral("select * from priceatch"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoAssortIn"), QStringLiteral("select * from assort"), Immediate);
    exchange(d, 3);
}

// General-purpose queries whose text each caller sets before use.
void TdtmdlDocument::declareGeneral()
{
    // One dataset shared by its callers, so it may still carry the text of the last use; set the
    // text and its parameters again before each run.
    make(QStringLiteral("adoqryDelete"), {}, Immediate);
    // Declared for completeness; nothing opens them.
    make(QStringLiteral("adodtstTaxSB1"), {}, Immediate);
    make(QStringLiteral("adoYanhuoDic"), {}, Immediate);
    make(QStringLiteral("adodtstProfit"), {}, Immediate);
    make(QStringLiteral("adoQryChart"), {}, Immediate);
    make(QStringLiteral("adodtstHuokuan"), {}, Immediate);
    make(QStringLiteral("adodtstYunfei"), {}, Immediate);
    make(QStringLiteral("adodtstShouhui"), {}, Immediate);
    make(QStringLiteral("adoYc_profit"), {}, Immediate);
    make(QStringLiteral("adoQrySubTreeView"), {}, Immediate);
    make(QStringLiteral("adoChildNode"), {}, Immediate);
}

} // namespace kv
