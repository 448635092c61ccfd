// The datasets of TdtmdlBusiness: their text, write mode, links, lookups, calculated fields and
// rule hooks, grouped as the pages and editors use them.
#include "data/databusiness.h"
#include "data/rulehooks.h"

namespace kv {

// Links and lookups name their datasets as text, and some names belong to a later group:
// adodtstCommodity looks up adodtstCustomer, which declarePartners creates after it, and
// adodtstPrice1 even names a dataset of another module. The order of the groups therefore does not
// promise that a source exists when it is named, and finishDeclarations has to stay behind the
// last group.
void TdtmdlBusiness::declareDatasets()
{
    declarePersons();
    declareCodeTables();
    declareCatalogue();
    declarePartners();
    declareQuotations();
    declareContracts();
    declareExchange();
    declareGeneral();
    finishDeclarations();
}

// Persons, rights and settings.
void TdtmdlBusiness::declarePersons()
{
    // `d` is reused for one dataset after another. The follow, lookup, calc and ruleHook calls
    // belong to the dataset assigned last, so a new make with an assignment must not be put
    // between a dataset and its own calls, or they land on the wrong one. A make without
    // assignment needs nothing further.
    Dataset *d = nullptr;
    // Batch keeps edits in memory until updateBatch writes them, as saveRecord does for the
    // datasets it is given. Immediate writes a row when it is posted, outside such a batch.
    // Changing the mode of a dataset therefore changes what a cancel can still undo.
    d = make(QStringLiteral("adodtstPerson"), QStringLiteral("select * from person order by person_id"), Batch);
    // The arguments are the field shown, the key field of this row, the source dataset and the
    // source field to show. A person with depart_id 3 shows the depart of the adodtstDepart row
    // whose depart_id is 3. When the key has another name in the source, that name follows as a
    // last argument.
    lookup(d, QStringLiteral("depart"), QStringLiteral("depart_id"), QStringLiteral("adodtstDepart"), QStringLiteral("depart"));
    calc(d, {QStringLiteral("permit")});
    ruleHook(d, {}, hooks::business::adodtstPerson);
    make(QStringLiteral("adodtstDepart"), QStringLiteral("select * from depart order by depart_id"), Batch);
    // The parameter has the name of the master's field. With person 7 current in adodtstPerson,
    // :person_id becomes 7 and only the rights of person 7 are read; the order by k_id gives them
    // a fixed sequence.
    d = make(QStringLiteral("adodtstPermit"), QStringLiteral("select * from permit where person_id=:person_id order by k_id"), Immediate);
    follow(d, QStringLiteral("adodtstPerson"), {QStringLiteral("person_id")});
    calc(d, {QStringLiteral("permit")});
    ruleHook(d, {}, hooks::business::adodtstPermit);
    // Reads the rights of all persons and follows no master, unlike adodtstPermit. Moving to
    // another person does not change its rows, so a check must itself pick out the person it is
    // about.
    d = make(QStringLiteral("adoQryCheckPermit"), QStringLiteral("select * from permit"), Immediate);
    calc(d, {QStringLiteral("permit")});
    ruleHook(d, {}, hooks::business::adoQryCheckPermit);
    // Linked by person_id like the rights, but sorted by its own id. Rows are written as they are
    // posted, independently of the batch of adodtstPerson.
    d = make(QStringLiteral("adodtstReference"), QStringLiteral("select * from reference where person_id=:person_id order by id"), Immediate);
    follow(d, QStringLiteral("adodtstPerson"), {QStringLiteral("person_id")});
    make(QStringLiteral("adodtstBianma"), QStringLiteral("select * from bianma"), Batch);
    make(QStringLiteral("adodtstCompany"), QStringLiteral("select * from company"), Batch);
}

// Code tables and dictionaries; the category levels follow the level above by parent = item.
void TdtmdlBusiness::declareCodeTables()
{
    Dataset *d = nullptr;
    // Only currencies marked '常用' (in common use) are read. The contract's usdrate is looked up
    // here, so a contract in a currency without that mark finds no matching row and no rate, even
    // though the currency stands in the table.
    make(QStringLiteral("adodtstCurency"), QStringLiteral("select * from curency where cyhb='常用' order by curency"), Batch);
    make(QStringLiteral("adodtstUnit"), QStringLiteral("select * from gunit"), Batch);
    // The same restriction to rows in common use, through a column of another name (cybz rather
    // than cyhb). A row whose mark is NULL is left out as well, because a comparison with NULL is
    // not true.
    make(QStringLiteral("adodtstStatename"), QStringLiteral("select * from statename where cybz='常用' order by gjmc_e"), Batch);
    make(QStringLiteral("adodtstPackage"), QStringLiteral("select * from package"), Batch);
    make(QStringLiteral("adoprice_unit"), QStringLiteral("select * from price_unit"), Immediate);
    d = make(QStringLiteral("adodtstMaterial"), QStringLiteral("select * from material"), Batch);
    // Source key and shown field are the same column, so the material's `unit` holds the Chinese
    // unit name itself. The lookup returns that name when adodtstUnit has it and finds nothing for
    // a name that was removed from the unit table. Contract lines differ: their `unit` is matched
    // with unit_e.
    lookup(d, QStringLiteral("unit_c"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_c"), QStringLiteral("unit_c"));
    make(QStringLiteral("adodtstColor"), QStringLiteral("select * from color order by colorno"), Immediate);
    make(QStringLiteral("adodtstLeixing"), QStringLiteral("select * from leixing"), Batch);
    make(QStringLiteral("adodtstScope"), QStringLiteral("select * from scope"), Batch);
    make(QStringLiteral("adodtstCust_notes"), QStringLiteral("select * from cust_notes"), Batch);
    make(QStringLiteral("adodtstSampleFrom"), QStringLiteral("select * from sampleFrom"), Batch);
    make(QStringLiteral("adoSampleTo"), QStringLiteral("select * from SampleTo order by item"), Immediate);
    make(QStringLiteral("adoInspectResult"), QStringLiteral("select * from inspectresult"), Batch);
    // The top of the category tree: rows of category '大类' (main category). The three datasets
    // after it each show the children of the row current one level up.
    make(QStringLiteral("adodtstComCategory"), QStringLiteral("select * from CommodityCategory where category='大类'"), Batch);
    // With 'A' current in adodtstComCategory, the rows whose parent is 'A' are read here. If 'B'
    // is then current, the next level reads the rows whose parent is 'B', and so on. A move on one
    // level thus changes each level below it. Renaming an item without changing the parent of its
    // children would cut them off from the tree.
    d = make(QStringLiteral("adoCommodityCategory1"), QStringLiteral("select * from commoditycategory where parent=:item"), Immediate);
    follow(d, QStringLiteral("adodtstComCategory"), {QStringLiteral("item")});
    d = make(QStringLiteral("adoCommodityCategory2"), QStringLiteral("select * from commoditycategory where parent=:item"), Immediate);
    follow(d, QStringLiteral("adoCommodityCategory1"), {QStringLiteral("item")});
    // The lowest linked level is the one with batched edits; the two levels above write each row
    // when it is posted.
    d = make(QStringLiteral("adoCommodityCategory3"), QStringLiteral("select * from commoditycategory where parent=:item"), Batch);
    follow(d, QStringLiteral("adoCommodityCategory2"), {QStringLiteral("item")});
    // Despite its number not a fourth level of the chain: it has no master and reads the whole
    // category table, whatever is current in the others.
    make(QStringLiteral("adoCommodityCategory4"), QStringLiteral("select * from commoditycategory"), Batch);
    make(QStringLiteral("adodtstMima"), QStringLiteral("select * from mima order by id"), Batch);
    make(QStringLiteral("adodtstMimaSet"), QStringLiteral("select * from mimaset"), Batch);
    make(QStringLiteral("adoZM"), QStringLiteral("select * from zm"), Immediate);
    // Sorted by year first and then by month, so the rates of one year stand together.
    make(QStringLiteral("adoYqrate"), QStringLiteral("select * from yqrate order by nian,yue"), Batch);
}

// The commodity catalogue with its satellites, pickers, list datasets and price history.
void TdtmdlBusiness::declareCatalogue()
{
    Dataset *d = nullptr;
    // The master of the catalogue: the goods, costs, photo and minimum quantities declared below
    // follow its current bianhao. Other datasets on the same table, such as adodtstMyCommodity,
    // have a current row of their own and do not move with it.
    d = make(QStringLiteral("adodtstCommodity"), QStringLiteral("select * from commodity"), Batch);
    // The row's buyer_id is matched with cust_id in the source, as buyers, suppliers and service
    // providers share the table customer. An item with buyer_id 'C01' shows the brief of partner
    // 'C01'.
    lookup(d, QStringLiteral("buyer"), QStringLiteral("buyer_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    // No last argument: the supplier stands in the item's own cust_id, which has the same name in
    // adodtstSupplier. On a commodity, cust_id is thus the supplier and buyer_id the customer.
    lookup(d, QStringLiteral("Customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("brief"));
    // The names are used as text by whoever reads the fields, so the mixture of English and
    // Chinese names, and one that starts with a digit, has to stay exactly as it is.
    calc(d, {QStringLiteral("meas"), QStringLiteral("qtyctner"), QStringLiteral("LengthUnit"), QStringLiteral("WidthUnit"), QStringLiteral("HeightUnit"), QStringLiteral("VolUnit"), QStringLiteral("密码价格"), QStringLiteral("20cnterqty")});
    // The list names the price, packing, size and container columns this hook set is attached to,
    // unlike the {} used for datasets whose hooks name no field. A renamed table column has to be
    // renamed here as well.
    ruleHook(d, {QStringLiteral("description_c"), QStringLiteral("rmbprice"), QStringLiteral("salesman"), QStringLiteral("qtyctn"), QStringLiteral("grsctn"), QStringLiteral("rate"), QStringLiteral("metric"), QStringLiteral("length"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("commodity"), QStringLiteral("inner"), QStringLiteral("outer"), QStringLiteral("prcsize"), QStringLiteral("c20"), QStringLiteral("c40"), QStringLiteral("c40hq"), QStringLiteral("c20wt"), QStringLiteral("c40wt"), QStringLiteral("c40hqwt")}, hooks::business::adodtstCommodity);
    // The parts of the current item, in the order of xh. Both quantity and unitprice are named to
    // the hook set below, so a change to either one concerns the rules.
    d = make(QStringLiteral("adodtstGoods"), QStringLiteral("select * from goods where bianhao=:bianhao order by xh"), Batch);
    follow(d, QStringLiteral("adodtstCommodity"), {QStringLiteral("bianhao")});
    // Matched by material name, not by a number: the goods row's item1 is compared with item in
    // adodtstMaterial, and dm is shown. Renaming a material leaves older goods rows without a
    // match.
    lookup(d, QStringLiteral("item1"), QStringLiteral("dm"), QStringLiteral("adodtstMaterial"), QStringLiteral("item"));
    lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    ruleHook(d, {QStringLiteral("quantity"), QStringLiteral("unitprice")}, hooks::business::adodtstGoods);
    d = make(QStringLiteral("adodtstGoodsCost"), QStringLiteral("select * from goodscost where bianhao=:bianhao"), Batch);
    follow(d, QStringLiteral("adodtstCommodity"), {QStringLiteral("bianhao")});
    d = make(QStringLiteral("adodtstPhoto"), QStringLiteral("select * from photo where bianhao=:bianhao"), Batch);
    follow(d, QStringLiteral("adodtstCommodity"), {QStringLiteral("bianhao")});
    // Not linked to adodtstCommodity, so it keeps its place while the user's item and its
    // adodtstPhoto stay as they are. The text as declared reads every photo row, pictures
    // included; a narrower text spares that.
    make(QStringLiteral("adodtstPhotoCopy"), QStringLiteral("select * from photo"), Immediate);
    make(QStringLiteral("adoComCopy"), QStringLiteral("select * from commodity"), Batch);
    // A second, independent view of the commodity table with its own photo dataset below. Both
    // partner names come from adodtstShipagent, which reads the customer table without a filter,
    // so the partner's kind does not matter to the match.
    d = make(QStringLiteral("adodtstMyCommodity"), QStringLiteral("select * from commodity"), Batch);
    lookup(d, QStringLiteral("buyer"), QStringLiteral("buyer_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"));
    d = make(QStringLiteral("adodtstMyPhoto"), QStringLiteral("select * from photo where bianhao=:bianhao"), Immediate);
    follow(d, QStringLiteral("adodtstMyCommodity"), {QStringLiteral("bianhao")});
    // The outer join keeps items without a photo, with smallphoto NULL; an inner join would drop
    // them from the list. The join is by bianhao, so an item with two photo rows would appear
    // twice. Only smallphoto is taken from the photo table, which leaves bianhao and the other
    // fields of the item unambiguous.
    d = make(QStringLiteral("adodtstCommodity1"), QStringLiteral("select a.*, b.smallphoto from commodity a left outer join photo b on a.bianhao=b.bianhao"), Batch);
    lookup(d, QStringLiteral("buyer"), QStringLiteral("buyer_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("brief"));
    calc(d, {QStringLiteral("LengthUnit"), QStringLiteral("WidthUnit"), QStringLiteral("HeightUnit"), QStringLiteral("VolUnit"), QStringLiteral("meas")});
    ruleHook(d, {}, hooks::business::adodtstCommodity1);
    // Only the listed columns reach the row. The two partner lookups need cust_id and buyer_id, so
    // these must stay in the list even where no page shows them, and a column that a hook starts
    // to read must be added here.
    d = make(QStringLiteral("adodtstCommodity2"), QStringLiteral("select id,bianhao,hscode,description,description_c,category,unit,rmbprice,usdprice,curency,salesman,depart,qtyctn,grsctn,netctn,cust_id,buyer_id,khitem,gcitem,rate,metric,length,width,height,measctn,prcsize,commodity,commodity_c,packunit,punit,updatedate from commodity"), Batch);
    lookup(d, QStringLiteral("buyer"), QStringLiteral("buyer_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("brief"));
    calc(d, {QStringLiteral("LengthUnit"), QStringLiteral("WidthUnit"), QStringLiteral("HeightUnit"), QStringLiteral("VolUnit"), QStringLiteral("Meas")});
    ruleHook(d, {}, hooks::business::adodtstCommodity2);
    d = make(QStringLiteral("adoMinqty"), QStringLiteral("select * from minqty where bianhao=:bianhao"), Batch);
    follow(d, QStringLiteral("adodtstCommodity"), {QStringLiteral("bianhao")});
    // Reads the other suppliers of all items; no link narrows it to the current one. The five
    // lookups share one key: the row's supplier_id finds one partner by cust_id, and name, email,
    // tel, fax and webadd are read from that same partner.
    d = make(QStringLiteral("adoOtherSupplier"), QStringLiteral("select * from othersupplier"), Batch);
    lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("email"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("email"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("tel"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("tel"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("fax"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("fax"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("webadd"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("webadd"), QStringLiteral("cust_id"));
    // Only rows with the flag bz set; a row where it is NULL is not among them.
    d = make(QStringLiteral("adoMainSupplier"), QStringLiteral("select * from othersupplier where bz=true"), Immediate);
    // A lookup of a lookup. supplier_id finds a row in adoOtherSupplier, whose `supplier` is
    // itself looked up in adodtstSupplier. Several items may have the same supplier there, but
    // that does no harm: each row with that supplier_id shows the same name.
    lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adoOtherSupplier"), QStringLiteral("supplier"));
    // Rows of a report table rather than the catalogue itself; adoComPhoto below follows this
    // dataset, so a report gets its picture for each row without touching the current item of
    // adodtstCommodity.
    d = make(QStringLiteral("adoComReport"), QStringLiteral("select * from comreport"), Immediate);
    calc(d, {QStringLiteral("密码价格")});
    ruleHook(d, {}, hooks::business::adoComReport);
    d = make(QStringLiteral("adoComPhoto"), QStringLiteral("select * from photo where bianhao=:bianhao"), Immediate);
    follow(d, QStringLiteral("adoComReport"), {QStringLiteral("bianhao")});
    // Has no text of its own, so a caller must set one before opening it. That text has to deliver
    // a column lihao, because the lookup matches it with sz in adoZM to show zm.
    d = make(QStringLiteral("adoComExcel"), {}, Immediate);
    lookup(d, QStringLiteral("xh"), QStringLiteral("lihao"), QStringLiteral("adoZM"), QStringLiteral("sz"), QStringLiteral("zm"));
    make(QStringLiteral("adoAvgprice"), {}, Immediate);
    // Newest first and cut to one row, so the first row is the latest price. The text as declared
    // looks at the whole price history; for the latest price of one item the condition must be
    // added before the order by and the limit, or the row found may belong to another item.
    make(QStringLiteral("adoNewprice"), QStringLiteral("select unitprice from avgprice order by wdate desc limit 1"), Immediate);
    d = make(QStringLiteral("adoHisPrice"), QStringLiteral("select * from avgprice"), Immediate);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    // A narrow source for lookups: the quotation list finds an item's category here by bianhao,
    // without loading the wide commodity rows. The key bianhao must stay among the columns. The
    // dataset after it does the same for the update date and the current prices.
    make(QStringLiteral("adoComCat"), QStringLiteral("select bianhao, category from commodity"), Immediate);
    make(QStringLiteral("adoPriceCommodity"), QStringLiteral("select bianhao,updatedate,rmbprice,usdprice from commodity"), Immediate);
}

// Partners (customers, suppliers, service providers) and their satellites.
void TdtmdlBusiness::declarePartners()
{
    Dataset *d = nullptr;
    // The master of the partner pages. The satellites linked to it below take :cust_id from its
    // current row, so they change together when the user moves to another partner.
    d = make(QStringLiteral("adodtstCustomer"), QStringLiteral("select * from customer"), Batch);
    ruleHook(d, {QStringLiteral("state"), QStringLiteral("salesman")}, hooks::business::adodtstCustomer);
    make(QStringLiteral("adodtstCustomer1"), QStringLiteral("select cust_id,webadd,customer,brief,state,scope ,xifeng,leixing,fax,tel,email ,zip,notes,wdate,salesman,contactor,msn,skype,mobile,laiyuan from customer"), Batch);
    // Reads the same table as adodtstCustomer, without a condition on the kind of partner, and so
    // finds any partner by cust_id. Being a dataset of its own, it can serve lookups while
    // adodtstCustomer is narrowed or moved. adodtstShipagent is a third one of the same sort.
    make(QStringLiteral("adodtstSupplier"), QStringLiteral("select * from customer"), Immediate);
    make(QStringLiteral("adodtstShipagent"), QStringLiteral("select * from customer"), Immediate);
    d = make(QStringLiteral("adodtstContactor"), QStringLiteral("select * from contactor where cust_id=:cust_id"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    // Open activities only. adodtstFinish holds the others by the opposite test: finish = false
    // belongs here, true belongs there. A row where finish is NULL shows in neither, since both
    // comparisons with NULL fail, so new activities need an explicit value.
    d = make(QStringLiteral("adodtstActivity"), QStringLiteral("select * from activity where cust_id=:cust_id and finish=false"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    d = make(QStringLiteral("adodtstFinish"), QStringLiteral("select * from activity where cust_id=:cust_id and finish<>false"), Immediate);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    d = make(QStringLiteral("adodtstCustbank"), QStringLiteral("select * from custbank where cust_id=:cust_id"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    d = make(QStringLiteral("adodtstOpportunity"), QStringLiteral("select * from opportunity where cust_id=:cust_id"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    calc(d, {QStringLiteral("amount")});
    ruleHook(d, {}, hooks::business::adodtstOpportunity);
    // Two partners stand in a complaint: cust_id is the customer it is linked to, and supplier_id,
    // matched with cust_id in adodtstSupplier, gives the supplier's name.
    d = make(QStringLiteral("adodtstComplaint"), QStringLiteral("select * from complaint where cust_id=:cust_id"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    d = make(QStringLiteral("adoEquip"), QStringLiteral("select * from equipment where cust_id=:cust_id"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    // One table holds four sets of marks, told apart by leibie 1 to 4, with a dataset for each. A
    // new row needs both the cust_id of the partner and the leibie of its set; with leibie 2 it
    // would come back in adoMark2 after a reload. Within a set, xh gives the order.
    d = make(QStringLiteral("adoMark1"), QStringLiteral("select * from custmark where cust_id=:cust_id and leibie=1 order by xh"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    d = make(QStringLiteral("adoMark2"), QStringLiteral("select * from custmark where cust_id=:cust_id and leibie=2 order by xh"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    d = make(QStringLiteral("adoMark3"), QStringLiteral("select * from custmark where cust_id=:cust_id and leibie=3 order by xh"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    d = make(QStringLiteral("adoMark4"), QStringLiteral("select * from custmark where cust_id=:cust_id and leibie=4 order by xh"), Batch);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    // One row per contract line, so a contract with three lines appears three times with the same
    // head fields, and a contract without lines does not appear. Sums over the list must use the
    // line amount, the only amount it selects.
    d = make(QStringLiteral("adodtstCust_contract"), QStringLiteral("select a.cntr_id,a.cntr_type,a.sdate,a.curency,a.salesman,a.cust_id,b.gsitem,b.khitem,b.description,b.quantity,b.unit,b.unitprice,b.amount from contract a inner join cdetails b on a.cntr_id=b.cntr_id where a.cust_id=:cust_id order by a.cntr_id,b.item"), Immediate);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    // Receipts are added up per invoice before the join. An invoice with receipts of 300 and 200
    // thus stays one row with 已收金额 500, where a direct join would give two rows and double its
    // 应收金额. Only '结汇款' (settlement) entries count. Without any, 已收金额 is NULL, not 0, and the
    // calculation of 欠收金额 (still owed) meets that NULL.
    d = make(QStringLiteral("adodtstShipment"), QStringLiteral("SELECT a.invoice_id AS 外销发票, a.cntr_id AS 出口合同, a.shipment AS 装运日期, a.term,a.salesman as 业务员, a.cust_id, a.curency AS 货币, a.totalamt AS 应收金额, b.已收金额 FROM document a LEFT OUTER JOIN (SELECT invoice_id, SUM(amount) AS 已收金额 FROM sfmx WHERE descriptio = '结汇款' GROUP BY invoice_id) b ON a.invoice_id = b.invoice_id where a.cust_id=:cust_id ORDER BY a.invoice_id"), Immediate);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    calc(d, {QStringLiteral("欠收金额")});
    ruleHook(d, {}, hooks::business::adodtstShipment);
    // The inner part adds up the lines of each warehouse receipt; the outer part joins the '货款'
    // (goods payment) entries, added up per invoice. Payments are matched by 外销发票 (export
    // invoice), not by receipt: with 1000 paid on an invoice that has two receipts, both rows show
    // 1000, so 已付金额 must not be added up over the rows. Receipts without payments stay, with NULL.
    d = make(QStringLiteral("adodtstPurchase"), QStringLiteral("SELECT a.*, b.AMT AS 已付金额 FROM (SELECT a.bianhao AS 进仓单号, a.wxht AS 外销发票, a.cntr_id AS 购货合同, a.salesman ,a.depart, a.wdate AS 进仓日期, a.cust_id, b.amt AS 进仓金额 FROM warehouse a LEFT OUTER JOIN (SELECT bianhao, SUM(amount) AS amt FROM whdetails GROUP BY bianhao) b ON a.bianhao = b.bianhao) a LEFT OUTER JOIN (SELECT invoice_id, SUM(amount) AS AMT FROM sfmx WHERE descriptio = '货款' GROUP BY invoice_id) b ON a.外销发票 = b.invoice_id where a.cust_id=:cust_id"), Immediate);
    follow(d, QStringLiteral("adodtstCustomer"), {QStringLiteral("cust_id")});
    calc(d, {QStringLiteral("欠付金额")});
    ruleHook(d, {}, hooks::business::adodtstPurchase);
    // Without a text until a caller sets one; being a Batch dataset, it holds edits until its
    // batch is written.
    make(QStringLiteral("adoCustPic"), {}, Batch);
}

// Quotations, inquiries and samples.
void TdtmdlBusiness::declareQuotations()
{
    Dataset *d = nullptr;
    // The seven partner fields below are read through the one key cust_id and are not part of the
    // price row. A change in the partner's record therefore shows in old quotations as well.
    d = make(QStringLiteral("adodtstPrice"), QStringLiteral("select * from price"), Batch);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    lookup(d, QStringLiteral("contactor"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("contactor"));
    lookup(d, QStringLiteral("tel"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("tel"));
    lookup(d, QStringLiteral("fax"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("fax"));
    lookup(d, QStringLiteral("email"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("email"));
    lookup(d, QStringLiteral("custbrief"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    lookup(d, QStringLiteral("客户类型"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("leixing"));
    calc(d, {QStringLiteral("长度单位"), QStringLiteral("重量单位"), QStringLiteral("体积单位"), QStringLiteral("佣金"), QStringLiteral("管理费"), QStringLiteral("佣金人民币"), QStringLiteral("折人民币"), QStringLiteral("预计折美元"), QStringLiteral("预计支出"), QStringLiteral("预计盈亏"), QStringLiteral("预计人民币"), QStringLiteral("盈亏合计")});
    ruleHook(d, {QStringLiteral("salesman"), QStringLiteral("curency"), QStringLiteral("frate"), QStringLiteral("prcsize"), QStringLiteral("metric"), QStringLiteral("rate"), QStringLiteral("irate"), QStringLiteral("usdrate1"), QStringLiteral("frtway"), QStringLiteral("feerate"), QStringLiteral("lrrate"), QStringLiteral("crate"), QStringLiteral("delivery")}, hooks::business::adodtstPrice);
    d = make(QStringLiteral("adodtstPricelst"), QStringLiteral("select * from pricelst where pricelist_id=:pricelist_id order by item"), Immediate);
    d->setGroupedWrites(true); // the editor's lines, posted one by one, commit together
    // The lines belong to the quotation by pricelist_id and are sorted by item. Taking the key
    // from adodtstPrice means that the number of the quotation has to be set before lines can be
    // read for it.
    follow(d, QStringLiteral("adodtstPrice"), {QStringLiteral("pricelist_id")});
    // `unit` holds the English unit name: key and shown field are both unit_e, so the lookup gives
    // back the stored name if the unit table knows it. The packing unit below works the same way
    // with package_e.
    lookup(d, QStringLiteral("unit_e"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_e"), QStringLiteral("unit_e"));
    lookup(d, QStringLiteral("package_e"), QStringLiteral("packunit"), QStringLiteral("adodtstPackage"), QStringLiteral("package_e"), QStringLiteral("package_e"));
    calc(d, {QStringLiteral("gross"), QStringLiteral("net"), QStringLiteral("meas1"), QStringLiteral("meas"), QStringLiteral("freight"), QStringLiteral("fob"), QStringLiteral("premium"), QStringLiteral("price"), QStringLiteral("fee"), QStringLiteral("commission"), QStringLiteral("profit"), QStringLiteral("tax"), QStringLiteral("yjghamt")});
    ruleHook(d, {QStringLiteral("description_c"), QStringLiteral("unitprice"), QStringLiteral("qtyctn"), QStringLiteral("gsitem"), QStringLiteral("inner"), QStringLiteral("outer"), QStringLiteral("commodity"), QStringLiteral("usdprice"), QStringLiteral("MOD"), QStringLiteral("punit")}, hooks::business::adodtstPricelst);
    // Linked by two fields. Item 'A5' in quotation 'Q1' has its own picture, apart from that of
    // 'A5' in 'Q2' and from the catalogue photo. Two lines with the same gsitem in one quotation
    // share the picture, as nothing else tells them apart.
    d = make(QStringLiteral("adodtstPricePhoto"), QStringLiteral("select * from pricephoto where pricelist_id=:pricelist_id and gsitem=:gsitem"), Batch);
    follow(d, QStringLiteral("adodtstPricelst"), {QStringLiteral("pricelist_id"), QStringLiteral("gsitem")});
    // The three copy datasets have no master. Reading or writing a copy through them leaves the
    // current quotation, its line and its picture where they are, but the keys must be set by the
    // caller, since no link supplies them.
    make(QStringLiteral("adodtstPriceCopy"), QStringLiteral("select * from price"), Immediate);
    make(QStringLiteral("adodtstPricelstCopy"), QStringLiteral("select * from pricelst"), Immediate);
    make(QStringLiteral("adodtstPhotoPriceCopy"), QStringLiteral("select * from pricephoto"), Immediate);
    // The date is selected twice, once as wdate and once as tracedate, so that both field names
    // exist on the list. `trace` is a separate column.
    d = make(QStringLiteral("adodtstPrice1"), QStringLiteral("select id,pricelist_id,comcategory,company_id,wdate,cust_id,salesman,depart,zt,spr,sprq,zx,zxsm,expiry,yccost,yjusdrate,yjamt,inquiryfrom,trace ,wdate as tracedate from Price"), Immediate);
    // lookupIn takes its source from another module, here TdtmdlDocument, while the plain lookups
    // below stay in this one. The brief name thus depends on that module's adoLookupCustomer, the
    // other partner fields on adodtstCustomer.
    lookupIn(QStringLiteral("TdtmdlDocument"), d, QStringLiteral("custbrief"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    lookup(d, QStringLiteral("custtel"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("tel"));
    lookup(d, QStringLiteral("custfax"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("fax"));
    lookup(d, QStringLiteral("custemail"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("email"));
    lookup(d, QStringLiteral("custweb"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("webadd"));
    lookup(d, QStringLiteral("客户类型"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("leixing"));
    lookup(d, QStringLiteral("客户来源"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("laiyuan"));
    lookup(d, QStringLiteral("客户建立日期"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("wdate"));
    calc(d, {QStringLiteral("预计盈亏")});
    ruleHook(d, {}, hooks::business::adodtstPrice1);
    // Past prices come from rows of category '报价' (quotation) only; other categories in the same
    // table do not count as quoted prices. Each line is one row, with currency, terms and date
    // from its head, without which a unit price says little.
    d = make(QStringLiteral("adoHisPrice1"), QStringLiteral("select a.pricelist_id,a.wdate,a.salesman,a.depart,a.curency,a.terms,a.cust_id,b.mod,b.unitprice,b.unit,b.description ,b.gsitem,b.khitem,b.id from price a inner join pricelst b on a.pricelist_id=b.pricelist_id where a.category='报价' order by a.cust_id,a.pricelist_id"), Immediate);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    make(QStringLiteral("adoCheckPrice"), QStringLiteral("select * from checkprice"), Immediate);
    // Unlike adodtstPricePhoto, neither this dataset nor adoViewPic follows a quotation line, so
    // the caller has to say which picture it wants.
    make(QStringLiteral("adoPricePhoto1"), QStringLiteral("select * from pricephoto"), Batch);
    make(QStringLiteral("adoViewPic"), QStringLiteral("select * from pricephoto"), Batch);
    // The table priceatch is not confined to quotations: its pricelist_id is joined with the
    // sample number in adoSampleTrace and with the contract number in adoGendan. Numbers of the
    // three kinds must therefore not coincide, or entries would show under the wrong record. No
    // condition is set here, so the caller selects the record.
    d = make(QStringLiteral("adodtstPriceattch"), QStringLiteral("select * from priceatch"), Batch);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    ruleHook(d, {QStringLiteral("subject"), QStringLiteral("filename"), QStringLiteral("wdate")}, hooks::business::adodtstPriceattch);
    // The aliases are the real field names of this dataset; gsitem, for one, exists only as 公司货号.
    // The lookups below use that name as their key, so a changed alias must be changed there too.
    // The picture is joined by quotation and item together, and lines without one are kept.
    d = make(QStringLiteral("adodtstQuotationlist"), QStringLiteral("select a.pricelist_id as 报价单号,a.wdate as 报价日期,a.cust_id,a.curency as 货币,a.salesman,a.depart,a.category,b.gsitem as 公司货号,b.khitem as 客户货号,b.description as 英文品名描述,b.unitprice as 单价,b.id,c.smallphoto from price a inner join pricelst b on a.pricelist_id=b.pricelist_id left outer join pricephoto c on b.pricelist_id=c.pricelist_id and b.gsitem=c.gsitem"), Immediate);
    lookup(d, QStringLiteral("客户简称"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    lookup(d, QStringLiteral("custtel"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("tel"));
    lookup(d, QStringLiteral("custfax"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("fax"));
    lookup(d, QStringLiteral("custemail"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("email"));
    lookup(d, QStringLiteral("custweb"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("webadd"));
    // The item number under its alias is matched with bianhao in the catalogue. An item that was
    // typed into the quotation but never entered in the catalogue finds no category there.
    lookup(d, QStringLiteral("comcat"), QStringLiteral("公司货号"), QStringLiteral("adoComCat"), QStringLiteral("category"), QStringLiteral("bianhao"));
    lookup(d, QStringLiteral("客户类型"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("leixing"));
    lookup(d, QStringLiteral("客户来源"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("laiyuan"));
    lookup(d, QStringLiteral("客户建立日期"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("wdate"));
    // 单价 is the price as quoted; the fields looked up here come from the catalogue as it is now.
    // An item quoted at 2.50 whose usdprice has since become 2.80 shows both, which makes the
    // difference visible.
    lookup(d, QStringLiteral("updatedate"), QStringLiteral("公司货号"), QStringLiteral("adoPriceCommodity"), QStringLiteral("updatedate"), QStringLiteral("bianhao"));
    lookup(d, QStringLiteral("最新出口价"), QStringLiteral("公司货号"), QStringLiteral("adoPriceCommodity"), QStringLiteral("usdprice"), QStringLiteral("bianhao"));
    lookup(d, QStringLiteral("最新工厂价"), QStringLiteral("公司货号"), QStringLiteral("adoPriceCommodity"), QStringLiteral("rmbprice"), QStringLiteral("bianhao"));
    // The sample editor's record and the samples page's list (kept apart: opening a sample
    // loads it by its number into the editor's dataset, and the list must stay whole) show
    // the same partner columns.
    const auto samplePartners = [&](Dataset *d) {
        // The parameter `d` hides the outer `d`, so the lookups go to the dataset passed in and
        // the outer variable is not changed. post_id, supplier_id and cust_id all hold partner
        // numbers; the first two need the source key cust_id as last argument.
        lookup(d, QStringLiteral("shipagent"), QStringLiteral("post_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("customer"), QStringLiteral("cust_id"));
        lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
        lookup(d, QStringLiteral("custemail"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("email"));
        lookup(d, QStringLiteral("supplieremail"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("email"), QStringLiteral("cust_id"));
        lookup(d, QStringLiteral("custbrief"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
        lookup(d, QStringLiteral("supplierbrief"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("brief"), QStringLiteral("cust_id"));
        lookup(d, QStringLiteral("supplier_tel"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("tel"), QStringLiteral("cust_id"));
        lookup(d, QStringLiteral("supplier_fax"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("fax"), QStringLiteral("cust_id"));
        lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    };
    // Reads the view vw_sample, while the list dataset below reads the table sample.
    // samplePartners is applied to both, so post_id, supplier_id and cust_id must exist in the
    // view as well as in the table.
    d = make(QStringLiteral("adodtstSample"), QStringLiteral("select * from vw_sample"), Batch);
    samplePartners(d);
    ruleHook(d, {QStringLiteral("cust_id"), QStringLiteral("salesman")}, hooks::business::adodtstSample);
    // The result of make goes straight into samplePartners; `d` still means adodtstSample until
    // the next assignment. A rule hook added after this line through `d` would therefore reach the
    // editor's dataset, not the list.
    samplePartners(make(QStringLiteral("adodtstSample1"), QStringLiteral("select * from sample"), Immediate));
    d = make(QStringLiteral("adodtstSampleDetails"), QStringLiteral("select * from sampledetails where bianhao=:bianhao"), Batch);
    follow(d, QStringLiteral("adodtstSample"), {QStringLiteral("bianhao")});
    lookup(d, QStringLiteral("unit_e"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_e"), QStringLiteral("unit_e"));
    calc(d, {QStringLiteral("amount_c")});
    ruleHook(d, {QStringLiteral("gsitem"), QStringLiteral("quantity"), QStringLiteral("unitprice")}, hooks::business::adodtstSampleDetails);
    // Follows the sample line, not the sample: gsitem and bianhao together choose the row. With
    // line 'A5' of sample 'S1' current, only the row for that pair is read, and an item that also
    // occurs in sample 'S2' keeps the two apart.
    d = make(QStringLiteral("adodtstDayang"), QStringLiteral("select * from dayang where gsitem=:gsitem and bianhao=:bianhao"), Batch);
    follow(d, QStringLiteral("adodtstSampleDetails"), {QStringLiteral("gsitem"), QStringLiteral("bianhao")});
    // A sample without lines is left out by the inner join, while a line without a dayang row is
    // kept with senddate NULL. Two dayang rows for one line would show the line twice, with its
    // quantity and amount repeated.
    d = make(QStringLiteral("adodtstSamplelist"), QStringLiteral("select a.bianhao,a.wdate,a.cust_id,a.supplier_id,a.salesman,a.depart,b.gsitem,b.description,b.quantity,b.unit,b.unitprice,b.amount,c.senddate from sample a inner join sampledetails b on a.bianhao=b.bianhao left outer join dayang c on b.bianhao=c.bianhao and b.gsitem=c.gsitem"), Immediate);
    lookup(d, QStringLiteral("客户简称"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    lookup(d, QStringLiteral("工厂简称"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    // Follow-up entries of samples: the sample number is looked for in pricelist_id of the shared
    // table priceatch. tracedate is the date of the entry and wdate that of the sample; without
    // the alias the two would have the same name.
    d = make(QStringLiteral("adoSampleTrace"), QStringLiteral("select a.bianhao,a.wdate,a.cust_id,a.supplier_id,a.salesman,a.depart,b.subject,b.wdate as tracedate,b.context from sample a inner join priceatch b on a.bianhao=b.pricelist_id"), Immediate);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
}

// Contracts, orders and follow-up.
void TdtmdlBusiness::declareContracts()
{
    Dataset *d = nullptr;
    // The head of the contract editor. Lines, processing rows and the four sets of marks follow
    // its cntr_id, and recordWrites uses the cntr_id of its current row to keep the numbers of new
    // lines unique.
    d = make(QStringLiteral("adodtstContract"), QStringLiteral("select * from contract"), Batch);
    lookup(d, QStringLiteral("fax"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("fax"));
    lookup(d, QStringLiteral("tel"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("tel"));
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    lookup(d, QStringLiteral("address"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("address"));
    lookup(d, QStringLiteral("email"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("email"));
    // The rate comes from the currency table at the time of reading and is not stored by this
    // lookup, so a changed rate in the table also changes what older contracts show in usdrate.
    lookup(d, QStringLiteral("usdrate"), QStringLiteral("curency"), QStringLiteral("adodtstCurency"), QStringLiteral("usdrate"));
    lookup(d, QStringLiteral("state"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("state"));
    lookup(d, QStringLiteral("custbief"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    calc(d, {QStringLiteral("usdamt"), QStringLiteral("长度单位"), QStringLiteral("重量单位"), QStringLiteral("体积单位"), QStringLiteral("总金额"), QStringLiteral("折人民币"), QStringLiteral("预计人民币"), QStringLiteral("实际人民币"), QStringLiteral("预计折美元"), QStringLiteral("实际折美元"), QStringLiteral("佣金"), QStringLiteral("佣金人民币"), QStringLiteral("预计支出"), QStringLiteral("实际支出"), QStringLiteral("管理费"), QStringLiteral("预计盈亏"), QStringLiteral("实际盈亏"), QStringLiteral("预计盈亏合计"), QStringLiteral("实际盈亏合计"), QStringLiteral("购货人民币")});
    ruleHook(d, {QStringLiteral("cust_id"), QStringLiteral("salesman"), QStringLiteral("curency"), QStringLiteral("prcsize"), QStringLiteral("metric"), QStringLiteral("usdrate1"), QStringLiteral("feerate"), QStringLiteral("discount"), QStringLiteral("delivery"), QStringLiteral("rate"), QStringLiteral("frate"), QStringLiteral("irate"), QStringLiteral("frtway"), QStringLiteral("lrrate")}, hooks::business::adodtstContract);
    // The list of contracts, with a current row apart from the editor's. Only the named columns
    // are present, among them the rate, cost and tax columns beside the calculated fields. A
    // column that a hook or lookup needs has to be in the text, even if no page shows it.
    d = make(QStringLiteral("adodtstContract1"), QStringLiteral("select id,cost,cntr_type,yjusdrate,yccost,ghtax,gnfee,feerate,yjtax,frtcurency,othcurency,commission,yjrate,frtrmb,othrmb,cntr_id,company_id,sdate,buyer_id,salesman,cust_id,depart,payment,delivery,zt,spr,sprq,shr,shyj,curency,amount,zx,zxsm,order_id,wxht,yjamt,ghamt,预计盈亏总计,实际盈亏总计,ckcurency,ckamt,yjckrate,shipment,usdamt1,discount,rate,frate,irate,frtway,lrrate from contract"), Batch);
    lookupIn(QStringLiteral("TdtmdlDocument"), d, QStringLiteral("custbrief"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    lookup(d, QStringLiteral("buyer"), QStringLiteral("buyer_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("客户类型"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("leixing"));
    lookup(d, QStringLiteral("客户来源"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("laiyuan"));
    lookup(d, QStringLiteral("客户建立日期"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("wdate"));
    calc(d, {QStringLiteral("预计盈亏"), QStringLiteral("实际盈亏"), QStringLiteral("折人民币"), QStringLiteral("佣金"), QStringLiteral("实际折美元"), QStringLiteral("实际支出"), QStringLiteral("佣金人民币"), QStringLiteral("管理费"), QStringLiteral("预计支出"), QStringLiteral("购货人民币"), QStringLiteral("usdamt")});
    ruleHook(d, {QStringLiteral("cust_id"), QStringLiteral("salesman"), QStringLiteral("curency")}, hooks::business::adodtstContract1);
    // Lines of the current contract in the order of item. They are held in memory and go out with
    // the contract: recordWrites first gives new lines free numbers where another save took
    // theirs, then writes the batch.
    d = make(QStringLiteral("adodtstCdetails"), QStringLiteral("select * from cdetails where cntr_id=:cntr_id order by item"), Batch);
    follow(d, QStringLiteral("adodtstContract"), {QStringLiteral("cntr_id")});
    lookup(d, QStringLiteral("unit_e"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_e"), QStringLiteral("unit_e"));
    // `unit` holds the English name and is matched with unit_e to show the Chinese one: 'PCS'
    // finds the row whose unit_e is 'PCS' and shows its unit_c. Using unit_c as the key, as
    // materials do, would find nothing. The two packing lookups follow the same scheme.
    lookup(d, QStringLiteral("unit_c"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_c"), QStringLiteral("unit_e"));
    lookup(d, QStringLiteral("package_c"), QStringLiteral("packunit"), QStringLiteral("adodtstPackage"), QStringLiteral("package_c"), QStringLiteral("package_e"));
    lookup(d, QStringLiteral("package_e"), QStringLiteral("packunit"), QStringLiteral("adodtstPackage"), QStringLiteral("package_e"), QStringLiteral("package_e"));
    // A purchase line's xvhao is the id of the export line it serves.
    lookup(d, QStringLiteral("ckprice"), QStringLiteral("xvhao"), QStringLiteral("adoCkPrice"), QStringLiteral("unitprice"), QStringLiteral("id"));
    lookup(d, QStringLiteral("ckpunit"), QStringLiteral("xvhao"), QStringLiteral("adoCkPrice"), QStringLiteral("punit"), QStringLiteral("id"));
    // Each line names its own supplier in supplier_id, independent of the partner in the
    // contract's head, so one export contract can show several suppliers.
    lookup(d, QStringLiteral("供货厂商"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    calc(d, {QStringLiteral("measctn"), QStringLiteral("gross"), QStringLiteral("net"), QStringLiteral("ckamt"), QStringLiteral("gcamt"), QStringLiteral("fob"), QStringLiteral("freight"), QStringLiteral("premium"), QStringLiteral("price"), QStringLiteral("fee"), QStringLiteral("profit"), QStringLiteral("commission"), QStringLiteral("yjghamt"), QStringLiteral("tax"), QStringLiteral("ghtax"), QStringLiteral("报关金额"), QStringLiteral("disCountPrice")});
    ruleHook(d, {QStringLiteral("description_c"), QStringLiteral("quantity"), QStringLiteral("unitprice"), QStringLiteral("amount"), QStringLiteral("packnum"), QStringLiteral("gsitem"), QStringLiteral("length"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("inner"), QStringLiteral("outer"), QStringLiteral("qtyctn"), QStringLiteral("commodity"), QStringLiteral("rate"), QStringLiteral("punit"), QStringLiteral("报关单价"), QStringLiteral("ghrmb")}, hooks::business::adodtstCdetails);
    // Like the quotation copies, these two have no master: they can be placed on another contract
    // and its lines while the editor keeps its own record.
    make(QStringLiteral("adodtstDocCopy"), QStringLiteral("select * from contract"), Immediate);
    make(QStringLiteral("adodtstDetailsCopy"), QStringLiteral("select * from cdetails"), Immediate);
    d = make(QStringLiteral("adodtstMyContract"), QStringLiteral("select * from contract"), Immediate);
    // Both modules have a dataset called adodtstSupplier. lookupIn chooses the one in
    // TdtmdlDocument; a plain lookup would use this module's.
    lookupIn(QStringLiteral("TdtmdlDocument"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"));
    lookup(d, QStringLiteral("state"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("state"));
    lookup(d, QStringLiteral("CompanyName"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("name_c"));
    lookup(d, QStringLiteral("name_e"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("name_e"));
    lookup(d, QStringLiteral("addr_e"), QStringLiteral("company_id"), QStringLiteral("adodtstCompany"), QStringLiteral("addr_e"));
    // Adds to each line the quantity already in shipping lines, whose xvhao is the id of the
    // contract line. A line of 100 pieces with shipping lines of 30 and 20 gets qty3 = 50, and one
    // with none gets 0 through coalesce. Adding up before the join keeps one row per contract
    // line; joining the shipping lines directly would repeat it.
    d = make(QStringLiteral("adodtstMycdetails"), QStringLiteral("select a.*,coalesce(s.qty3,0) as qty3 from cdetails a left outer join (select xvhao,sum(quantity) as qty3 from details group by xvhao) s on a.id=s.xvhao where a.cntr_id=:cntr_id order by a.item"), Batch);
    lookup(d, QStringLiteral("unit_c"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_c"), QStringLiteral("unit_e"));
    follow(d, QStringLiteral("adodtstMyContract"), {QStringLiteral("cntr_id")});
    lookup(d, QStringLiteral("ckprice"), QStringLiteral("xvhao"), QStringLiteral("adoCkPrice1"), QStringLiteral("unitprice"));
    lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    // Here xvhao is matched with the id of a line in any contract, because adoCkhtprice has no
    // condition. The quantity of the export line is thus found although that line belongs to
    // another contract than the one being read.
    lookup(d, QStringLiteral("ckqty"), QStringLiteral("xvhao"), QStringLiteral("adoCkhtprice"), QStringLiteral("quantity"), QStringLiteral("id"));
    calc(d, {QStringLiteral("qtybalance"), QStringLiteral("discountprice")});
    ruleHook(d, {}, hooks::business::adodtstMycdetails);
    // Delivers the single amounts and no total, and those of all contracts; the caller has to set
    // the contract and do the adding.
    make(QStringLiteral("adodtstAmountSum"), QStringLiteral("select amount from cdetails"), Immediate);
    d = make(QStringLiteral("adodtstOrderDetails"), QStringLiteral("select * from orderdetails"), Batch);
    ruleHook(d, {QStringLiteral("material")}, hooks::business::adodtstOrderDetails);
    make(QStringLiteral("adodtstSizeSet"), QStringLiteral("select * from size1"), Batch);
    // Follows the order line by id. As adodtstOrderDetails itself has no master, the caller first
    // has to bring that dataset to the right contract.
    d = make(QStringLiteral("adodtstAssort1"), QStringLiteral("select * from assort1 where id=:id"), Batch);
    follow(d, QStringLiteral("adodtstOrderDetails"), {QStringLiteral("id")});
    lookup(d, QStringLiteral("colorname"), QStringLiteral("colorno"), QStringLiteral("adodtstColor"), QStringLiteral("color_c"), QStringLiteral("color_c"));
    d = make(QStringLiteral("adodtstAgreement"), QStringLiteral("select * from agreement"), Batch);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    // Processing rows of the current contract. Their `unit` holds the Chinese name and is matched
    // with unit_c, unlike that of the contract lines, so a unit copied from one to the other would
    // not be found.
    d = make(QStringLiteral("adodtstJiagong"), QStringLiteral("select * from jiagong where cntr_id=:cntr_id"), Batch);
    follow(d, QStringLiteral("adodtstContract"), {QStringLiteral("cntr_id")});
    lookup(d, QStringLiteral("unit_c"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_c"), QStringLiteral("unit_c"));
    calc(d, {QStringLiteral("amount")});
    ruleHook(d, {}, hooks::business::adodtstJiagong);
    d = make(QStringLiteral("adodtstJiagongCopy"), QStringLiteral("select * from jiagong"), Immediate);
    lookup(d, QStringLiteral("unit_c"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_c"), QStringLiteral("unit_c"));
    calc(d, {QStringLiteral("amount")});
    // :cntr_id is not supplied by a link here, so the caller must set it before opening. The
    // contract is compared with order_id of the shipping line, not with a number in the document's
    // head: one document can ship lines of several contracts, and each line counts for its own.
    make(QStringLiteral("adodtstCntrExecute"), QStringLiteral("select b.order_id as cntr_id,b.invoice_id, b.description,b.commodity,a.shipment,b.gsitem,b.quantity,b.amount from document a inner join details b on a.invoice_id=b.invoice_id where b.order_id=:cntr_id"), Immediate);
    // The counterpart for warehouse receipts. It takes :cntr_id from the contract list, and so
    // changes with the row selected there; the contract stands in the head of the receipt, so all
    // its lines belong to that contract.
    d = make(QStringLiteral("adodtstCntrExecute1"), QStringLiteral("select a.cust_id,a.wdate,a.warehouse_id,a.bianhao,a.cntr_id,b.gsitem,b.description,b.quantity,b.unit,b.amount from warehouse a inner join whdetails b on a.bianhao=b.bianhao where a.cntr_id=:cntr_id"), Immediate);
    follow(d, QStringLiteral("adodtstContract1"), {QStringLiteral("cntr_id")});
    // Linked by the id of the contract line. Rows can only be found again if they carry the id of
    // their line, so a line needs its id before rows of this kind are added to it.
    d = make(QStringLiteral("adodtstPkdetails"), QStringLiteral("select * from pkdetails where id=:id"), Batch);
    follow(d, QStringLiteral("adodtstCdetails"), {QStringLiteral("id")});
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    calc(d, {QStringLiteral("amount")});
    ruleHook(d, {}, hooks::business::adodtstPkdetails);
    // The same scheme as the partner marks: one table, four sets told apart by leibie and sorted
    // by xh. Rows copied from custmark need cntr_id in place of cust_id and must keep their leibie
    // to appear in the same set.
    d = make(QStringLiteral("adoCntrmark1"), QStringLiteral("select * from cntrmark where cntr_id=:cntr_id and leibie=1 order by xh"), Batch);
    follow(d, QStringLiteral("adodtstContract"), {QStringLiteral("cntr_id")});
    d = make(QStringLiteral("adoCntrMark2"), QStringLiteral("select * from cntrmark where cntr_id=:cntr_id and leibie=2 order by xh"), Batch);
    follow(d, QStringLiteral("adodtstContract"), {QStringLiteral("cntr_id")});
    d = make(QStringLiteral("adoCntrMark3"), QStringLiteral("select * from cntrmark where cntr_id=:cntr_id and leibie=3 order by xh"), Batch);
    follow(d, QStringLiteral("adodtstContract"), {QStringLiteral("cntr_id")});
    d = make(QStringLiteral("adoCntrMark4"), QStringLiteral("select * from cntrmark where cntr_id=:cntr_id and leibie=4 order by xh"), Batch);
    follow(d, QStringLiteral("adodtstContract"), {QStringLiteral("cntr_id")});
    // The delivery batches of the current contract line, by its id.
    d = make(QStringLiteral("adodtstCntrdelivery"), QStringLiteral("select * from cntrdelivery where line_id=:id order by delivery"), Batch);
    // The name given here is the master's field, which is also the parameter's name (:id); the
    // column it is compared with is line_id. The id of the batch row itself is something else and
    // must not be used for the link.
    follow(d, QStringLiteral("adodtstCdetails"), {QStringLiteral("id")});
    ruleHook(d, {}, hooks::business::adodtstCntrdelivery);
    d = make(QStringLiteral("adodtstAstPlan"), QStringLiteral("select * from astplan"), Batch);
    ruleHook(d, {QStringLiteral("quantity")}, hooks::business::adodtstAstPlan);
    d = make(QStringLiteral("adodtstHisComPrice"), QStringLiteral("select cntr_id,cntr_type,cust_id,buyer_id,sdate,curency,salesman,depart from contract"), Immediate);
    lookupIn(QStringLiteral("TdtmdlDocument"), d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    lookupIn(QStringLiteral("TdtmdlDocument"), d, QStringLiteral("buyer"), QStringLiteral("cust_id"), QStringLiteral("adoLookupCustomer"), QStringLiteral("brief"));
    // An outer join, unlike the other contract lists: a contract without lines stays, with the
    // line fields, b.id included, NULL. Code that goes by `id` has to expect that.
    d = make(QStringLiteral("adodtstBeihuo"), QStringLiteral("select a.cntr_id,a.cust_id,a.sdate,a.delivery,b.gsitem,b.id,b.khitem,b.gcitem,b.description,b.quantity,b.unit,b.unitprice,b.amount from contract a left outer join cdetails b on a.cntr_id=b.cntr_id"), Immediate);
    lookup(d, QStringLiteral("custmer"), QStringLiteral("cust_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"));
    // Takes cntr_id from a list with one row per line, so moving between two lines of the same
    // contract selects the same set of lines here.
    d = make(QStringLiteral("adodtstBHDetails"), QStringLiteral("select * from cdetails where cntr_id=:cntr_id"), Immediate);
    follow(d, QStringLiteral("adodtstBeihuo"), {QStringLiteral("cntr_id")});
    d = make(QStringLiteral("adoCkPrice"), QStringLiteral("select * from cdetails where cntr_id=:wxht"), Immediate);
    follow(d, QStringLiteral("adodtstContract"), {QStringLiteral("wxht")});
    d = make(QStringLiteral("adoCkPrice1"), QStringLiteral("select * from cdetails where cntr_id=:cntr_id"), Immediate);
    follow(d, QStringLiteral("adodtstMyContract"), {QStringLiteral("cntr_id")});
    // The opposite direction to adoCkPrice: lines whose own wxht is the contract selected in the
    // list. With 'E1' selected, it shows what was bought for 'E1' from any contract. Sorting by
    // supplier_id first keeps the lines of one supplier together.
    d = make(QStringLiteral("adoGouhuo"), QStringLiteral("select * from cdetails where wxht=:cntr_id order by supplier_id,item"), Immediate);
    follow(d, QStringLiteral("adodtstContract1"), {QStringLiteral("cntr_id")});
    lookup(d, QStringLiteral("unit_c"), QStringLiteral("unit"), QStringLiteral("adodtstUnit"), QStringLiteral("unit_c"), QStringLiteral("unit_e"));
    lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    // Quantities of all contract lines with their id, the source for ckqty in adodtstMycdetails. A
    // condition on cntr_id would break that lookup for lines of other contracts.
    make(QStringLiteral("adoCkhtprice"), QStringLiteral("select id,quantity,cntr_id from cdetails"), Immediate);
    // qtyused adds up the shipping lines per contract line as qty3 does in adodtstMycdetails, but
    // without coalesce: a line that was never shipped has NULL here, not 0, and the calculation of
    // qtybalance meets that NULL.
    d = make(QStringLiteral("adodtstContractList"), QStringLiteral("select a.cntr_id,a.cntr_type,a.sdate,a.cust_id,a.salesman,a.depart,b.id,b.gsitem,b.khitem,b.description,b.quantity,b.unit,b.unitprice,b.amount,s.qtyused from contract a inner join cdetails b on a.cntr_id=b.cntr_id left outer join (select xvhao,sum(quantity) as qtyused from details group by xvhao) s on s.xvhao=b.id"), Immediate);
    lookup(d, QStringLiteral("客户简称"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    lookup(d, QStringLiteral("state"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("state"));
    calc(d, {QStringLiteral("qtybalance")});
    ruleHook(d, {}, hooks::business::adodtstContractList);
    // One row per export-contract line: what was shipped against it (shipping lines whose
    // xvhao is the line's id), the date and supplier of the purchase contract bought for it
    // (the export contract's date while none is), and the line's own export price.
    d = make(QStringLiteral("adoOrderSumary"), QStringLiteral("select a.cntr_id,a.cntr_type,a.sdate,a.cust_id,a.salesman,a.depart,a.curency,b.id,b.xvhao,b.gsitem,b.khitem,b.gcitem,b.description,b.quantity,b.unit,b.unitprice,b.punit,b.amount,b.packnum,b.length,b.width,b.height,b.delivery,p.supplier_id,p.ps_id,coalesce(p.sdate1,a.sdate) as sdate1,s.chqty,s.submeas,ph.smallphoto from contract a inner join cdetails b on a.cntr_id=b.cntr_id left outer join (select d.xvhao,min(c.sdate) as sdate1,max(c.cust_id) as supplier_id,max(c.cntr_id) as ps_id from contract c inner join cdetails d on c.cntr_id=d.cntr_id where c.cntr_type='购货合同' group by d.xvhao) p on p.xvhao=b.id left outer join (select xvhao,sum(quantity) as chqty,sum(meas) as submeas from details group by xvhao) s on s.xvhao=b.id left outer join photo ph on b.gsitem=ph.bianhao where a.cntr_type='出口合同'"), Immediate);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    lookup(d, QStringLiteral("supplier"), QStringLiteral("supplier_id"), QStringLiteral("adodtstSupplier"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    lookup(d, QStringLiteral("客户类型"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("leixing"));
    lookup(d, QStringLiteral("客户来源"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("laiyuan"));
    lookup(d, QStringLiteral("客户建立日期"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("wdate"));
    // sdate1 is the result of an expression (coalesce over min), and SQLite gives such a column no
    // declared type to go by. The type is therefore stated, so that the field is treated as a date
    // like sdate.
    d->setFieldType(QStringLiteral("sdate1"), FieldType::DateTime);
    // chqty and submeas are NULL for a line with nothing shipped, so the quantity still open
    // (未出数量) has to be worked out from quantity with that case in mind.
    calc(d, {QStringLiteral("zt"), QStringLiteral("未出数量"), QStringLiteral("meas0"), QStringLiteral("meas1"), QStringLiteral("htamt"), QStringLiteral("库存天数")});
    ruleHook(d, {}, hooks::business::adoOrderSumary);
    // In a contract of type '购货合同' (purchase contract) the partner in cust_id is the supplier, so
    // the supplier lookup below uses cust_id and not supplier_id. The catalogue photo is joined by
    // item number, and lines without a photo are kept.
    d = make(QStringLiteral("adoPurchaseList"), QStringLiteral("select a.cntr_id,a.sdate,a.cust_id,a.salesman,a.depart,b.id,b.gsitem,b.gcitem,b.description,b.quantity,b.unit,b.unitprice,b.amount,p.smallphoto from contract a inner join cdetails b on a.cntr_id=b.cntr_id left outer join photo p on b.gsitem=p.bianhao where a.cntr_type='购货合同'"), Immediate);
    lookup(d, QStringLiteral("supplier"), QStringLiteral("cust_id"), QStringLiteral("adodtstShipagent"), QStringLiteral("brief"));
    // The contract's cust_id is renamed to cst_id because b.* already brings a cust_id from
    // priceatch, which adodtstPriceattch uses. Wrapped as a subquery, the columns have plain names
    // without a or b, so a condition added outside can name them directly. The supplier is looked
    // up by cst_id, the partner of the purchase contract.
    d = make(QStringLiteral("adoGendan"), QStringLiteral("select * from (select a.cntr_id,a.cust_id as cst_id,a.sdate,a.depart,a.salesman,b.* from contract a inner join priceatch b on a.cntr_id=b.pricelist_id where a.cntr_type='购货合同') deprivedtbl"), Immediate);
    lookup(d, QStringLiteral("supplier"), QStringLiteral("cst_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"), QStringLiteral("cust_id"));
    // The figures are read through a view and are not meant for a batch; edits of the trace go
    // through adoYwtrace below, which opens the table itself. After such an edit the view has to
    // be read again to show it.
    d = make(QStringLiteral("adoVw_ywtrace"), QStringLiteral("select * from vw_ywtrace"), Immediate);
    lookup(d, QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    calc(d, {QStringLiteral("yssbalance"), QStringLiteral("yffbalance"), QStringLiteral("margin"), QStringLiteral("marginrate"), QStringLiteral("profit")});
    ruleHook(d, {}, hooks::business::adoVw_ywtrace);
    make(QStringLiteral("adoYwtrace"), QStringLiteral("select * from ywtrace"), Batch);
    // One row per shipping line, with the document's date, customer and currency. Amounts in
    // different currencies stand side by side, so a total has to be made per curency.
    d = make(QStringLiteral("adodtstShiplist"), QStringLiteral("select a.invoice_id,a.shipment,a.cust_id,a.curency,a.salesman,a.depart,b.id,b.gsitem,b.description,b.quantity,b.unit,b.unitprice,b.amount,p.smallphoto from document a inner join details b on a.invoice_id=b.invoice_id left outer join photo p on b.gsitem=p.bianhao"), Immediate);
    lookup(d, QStringLiteral("客户简称"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("brief"));
    // Receipts are added up per contract and item: two receipts of 30 and 20 pieces of 'A5' for
    // contract 'E1' give one row with 进仓数量 50, while 'A5' received for 'E2' is a row of its own.
    // The aliases are the field names, hence the key 产品货号 in the lookups below.
    d = make(QStringLiteral("adodtstKucun"), QStringLiteral("select a.cntr_id as 外销合同,b.gsitem as 产品货号,sum(b.quantity) as 进仓数量,0 as 出仓数量 from warehouse a inner join whdetails b on a.bianhao=b.bianhao group by a.cntr_id,b.gsitem"), Immediate);
    lookup(d, QStringLiteral("英文品名描述"), QStringLiteral("产品货号"), QStringLiteral("adodtstCommodity"), QStringLiteral("description"), QStringLiteral("bianhao"));
    lookup(d, QStringLiteral("中文品名描述"), QStringLiteral("产品货号"), QStringLiteral("adodtstCommodity"), QStringLiteral("commodity_c"), QStringLiteral("bianhao"));
    calc(d, {QStringLiteral("库存数量")});
    ruleHook(d, {}, hooks::business::adodtstKucun);
}

// Exchange copies: "...Out" read and write the export file, "...In" the import copy.
void TdtmdlBusiness::declareExchange()
{
    // exchange() assigns a dataset to an exchange connection instead of the business database: 2
    // is the export file, 3 the import file. connectExchange opens the file and binds the
    // datasets, so it must come before they are used. The table names are the same as in the
    // business database, and a missing exchange() call would direct the dataset there.
    Dataset *d = nullptr;
    d = make(QStringLiteral("adoCommodityOut"), QStringLiteral("select * from commodity"), Immediate);
    exchange(d, 2);
    // Master and photo are on the same file, so the link reads the pictures from the export, not
    // from the business database. A link between connections would mix the two sets of numbers.
    d = make(QStringLiteral("adoPhotoOut"), QStringLiteral("select * from photo where bianhao=:bianhao"), Immediate);
    exchange(d, 2);
    follow(d, QStringLiteral("adoCommodityOut"), {QStringLiteral("bianhao")});
    // For statements a caller supplies. Being assigned to connection 2, they act on the export
    // file and leave the business tables of the same name alone.
    d = make(QStringLiteral("adoDeleteOut"), {}, Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoPriceOut"), QStringLiteral("select * from price"), Immediate);
    exchange(d, 2);
    // Follows the exported quotation, so the current row of adoPriceOut has to be the right one
    // before its lines are read.
    d = make(QStringLiteral("adoPricelstOut"), QStringLiteral("select * from pricelst where pricelist_id=:pricelist_id"), Immediate);
    exchange(d, 2);
    follow(d, QStringLiteral("adoPriceOut"), {QStringLiteral("pricelist_id")});
    d = make(QStringLiteral("adoPricePhotoOut"), QStringLiteral("select * from pricephoto"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoContractOut"), QStringLiteral("select * from contract"), Immediate);
    exchange(d, 2);
    // Has no link to adoContractOut, so its rows are not limited to the contract current there,
    // and new rows must be given their cntr_id. The import side differs: adoCdetailsIn follows its
    // contract.
    d = make(QStringLiteral("adoCdetailsOut"), QStringLiteral("select * from cdetails"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoGoodsOut"), QStringLiteral("select * from goods"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoGoodsCostOut"), QStringLiteral("select * from goodscost"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoSizeSetOut"), QStringLiteral("select * from size1"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoAstPlanOut"), QStringLiteral("select * from astplan"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoOrderDetailsOut"), QStringLiteral("select * from orderdetails"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoSampleOut"), QStringLiteral("select * from sample"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoSampleDetailsOut"), QStringLiteral("select * from sampledetails"), Immediate);
    exchange(d, 2);
    d = make(QStringLiteral("adoDayangOut"), QStringLiteral("select * from dayang"), Immediate);
    exchange(d, 2);
    // From here on the same tables on connection 3. As export and import have separate connections
    // and datasets, opening one file does not disturb the other.
    d = make(QStringLiteral("adoCommodityIn"), QStringLiteral("select * from commodity"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoPhotoIn"), QStringLiteral("select * from photo where bianhao=:bianhao"), Immediate);
    exchange(d, 3);
    follow(d, QStringLiteral("adoCommodityIn"), {QStringLiteral("bianhao")});
    d = make(QStringLiteral("adoPriceIn"), QStringLiteral("select * from price"), Immediate);
    exchange(d, 3);
    // Goes through the file quotation by quotation: each move in adoPriceIn brings the lines of
    // that pricelist_id. The pictures below are not linked and have to be matched by quotation and
    // item.
    d = make(QStringLiteral("adoPricelstIn"), QStringLiteral("select * from pricelst where pricelist_id=:pricelist_id"), Immediate);
    exchange(d, 3);
    follow(d, QStringLiteral("adoPriceIn"), {QStringLiteral("pricelist_id")});
    d = make(QStringLiteral("adoPricePhotoIn"), QStringLiteral("select * from pricephoto"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoContractIn"), QStringLiteral("select * from contract"), Immediate);
    exchange(d, 3);
    // With contract 'E1' current in adoContractIn, only the lines of 'E1' are read, so a contract
    // can be taken over together with its own lines. The goods, order, size and sample datasets
    // below have no such link and deliver the whole table.
    d = make(QStringLiteral("adoCdetailsIn"), QStringLiteral("select * from cdetails where cntr_id=:cntr_id"), Immediate);
    exchange(d, 3);
    follow(d, QStringLiteral("adoContractIn"), {QStringLiteral("cntr_id")});
    d = make(QStringLiteral("adoGoodsIn"), QStringLiteral("select * from goods"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoGoodsCostIn"), QStringLiteral("select * from goodscost"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoSizeSetIn"), QStringLiteral("select * from size1"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoAstPlanIn"), QStringLiteral("select * from astplan"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoOrderDetailsIn"), QStringLiteral("select * from orderdetails"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoSampleIn"), QStringLiteral("select * from sample"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoSampleDetailsIn"), QStringLiteral("select * from sampledetails"), Immediate);
    exchange(d, 3);
    d = make(QStringLiteral("adoDayangIn"), QStringLiteral("select * from dayang"), Immediate);
    exchange(d, 3);
}

// General-purpose queries whose text each caller sets before use.
void TdtmdlBusiness::declareGeneral()
{
    // These datasets are shared by name throughout the program. A caller must set its own text
    // each time and take what it needs from the result at once, since the next user of the same
    // dataset replaces both text and rows.
    Dataset *d = nullptr;
    make(QStringLiteral("adodtstLocate"), {}, Immediate);
    make(QStringLiteral("adodtstLocate1"), {}, Immediate);
    make(QStringLiteral("adoqryLocate"), {}, Immediate);
    make(QStringLiteral("adoqryDelete"), {}, Immediate);
    make(QStringLiteral("adoqrySearch"), {}, Immediate);
    make(QStringLiteral("adoqrySearch2"), {}, Immediate);
    // Comes with a text, but a caller may replace it. The lookup below needs the column cust_id,
    // so a new text has to select it under that name, even when only the factory's name is shown.
    d = make(QStringLiteral("adoqrySearch5"), QStringLiteral("select cust_id , wdate as 付款日期,rmb1 as 金额,cntr_id as 购货合同 from sfmx"), Immediate);
    lookup(d, QStringLiteral("工厂名称"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    // The customer is not taken from the receipt but from the document with the same invoice_id.
    // The outer join keeps receipts without such a document; their cust_id is NULL, so no customer
    // name is found for them, but their amounts still count.
    d = make(QStringLiteral("adoqrySearch6"), QStringLiteral("select a.wdate as 收汇日期,a.curency as 币钟 ,a.amount as 金额,a.rmb1 as 折人民币 ,a.wxht_id as 出口合同,b.cust_id from sfmx a left outer join document b on a.invoice_id=b.invoice_id"), Immediate);
    lookup(d, QStringLiteral("客户名称"), QStringLiteral("cust_id"), QStringLiteral("adodtstCustomer"), QStringLiteral("customer"));
    // Declared for completeness; nothing opens them.
    make(QStringLiteral("adoXlsTemplate"), {}, Immediate);
    make(QStringLiteral("adoqryAmount"), {}, Immediate);
    make(QStringLiteral("adoAvgCost"), {}, Immediate);
    make(QStringLiteral("adoWxht"), {}, Immediate);
    make(QStringLiteral("adodtstTaxRefund"), {}, Immediate);
    make(QStringLiteral("adodtstZhichu"), {}, Immediate);
    make(QStringLiteral("adodtstShouru"), {}, Immediate);
    make(QStringLiteral("adoqrySearch1"), {}, Immediate);
    make(QStringLiteral("adoQrySearch4"), {}, Immediate);
}

} // namespace kv
