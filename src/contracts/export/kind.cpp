// The export side of `contract`: export contracts (4), import contracts (6) and proforma
// invoices (11).
#include "contracts/export/kind.h"

#include "contracts/contractkind.h"
#include "contracts/export/contractedit.h"

namespace kv::contracts {

namespace {

using forms::ApprovalCheck;
using forms::CommandRule;
using forms::RightsCheck;
using C = ContractCommand;

// What every export-side kind loads by the key: the contract, its lines (reopened in the
// contract's order by the editor) and its attachments.
QList<lists::KeyedLoad> exportSideLoads(const QVariant &key)
{
    QList<lists::KeyedLoad> loads = contractLoads(key);
    loads.append({QStringLiteral("TdtmdlBusiness.adodtstPriceattch"),
                  QStringLiteral("select * from priceatch where pricelist_id=:key and category='合同'"), {{QStringLiteral("key"), key}}});
    return loads;
}

// The change guard and the rules of the editor's commands, the same for the three kinds;
// a kind without an approval switch is never locked by approval.
void declareEditor(lists::DocumentKind &k)
{
    k.exportSide = true;
    if (k.partner == lists::DocumentKind::Partner::None)
        k.partner = lists::DocumentKind::Partner::Customer;
    k.columnSection = k.category;
    setContractGuardTexts(k);
    const QString modify = k.texts.approvedModify, remove = k.texts.approvedDelete;
    const CommandRule output = contractOutputRule();
    k.commandRules = {
        {int(C::AddLine), switchedRule(modify)},
        {int(C::InsertLine), switchedRule(modify)},
        {int(C::CopyLine), switchedRule(modify)},
        {int(C::DeleteLine), switchedRule(remove)},
        {int(C::UndoDelete), switchedRule(modify)},
        {int(C::DeleteContract), switchedRule(remove)},
        {int(C::LineEditor), switchedRule(modify)},
        {int(C::PriceCalculator), switchedRule(modify)},
        {int(C::PriceCheck), switchedRule(modify)},
        {int(C::DataChoice), switchedRule(modify)},
        {int(C::RefreshFromCatalogue), switchedRule(modify)},
        {int(C::HsCode), switchedRule(modify)},
        {int(C::CostForecast), switchedRule(modify)},
        {int(C::PickCustomer), switchedRule(modify)},
        {int(C::PickPort), switchedRule(modify)},
        {int(C::PickClause), switchedRule(modify)},
        {int(C::AddAttachment), switchedRule(modify)},
        {int(C::DeleteAttachment), switchedRule(remove)},
        // The commodity search and the phrases pass an approved contract while the switch is
        // off; the read-only state still refuses them.
        {int(C::ImportFromCatalogue), rightsOnlyRule()},
        {int(C::ExecutionPhrase), rightsOnlyRule()},
        {int(C::CopyContract), rightOnlyRule()},
        {int(C::Delivery), uncheckedRule()},
        {int(C::Requirements), uncheckedRule()},
        {int(C::UpdateCatalogue), uncheckedRule()},
        {int(C::Columns), uncheckedRule()},
        {int(C::SortLines), uncheckedRule()},
        {int(C::DuplicatePictures), uncheckedRule()},
        {int(C::Description), switchedRule(modify)},
        {int(C::ViewPictures), uncheckedRule()},
        {int(C::Print), output},
        {int(C::Preview), output},
        {int(C::ExcelExport), output},
    };
    k.loads = exportSideLoads;
    k.editorLoads = true;
    k.editor = [](const lists::RecordRequest &r) { TfrmContractEdit::open(r); };
}

using R = lists::ColumnRule;

// The export contracts' page: their customers, the cost and profit per dollar by the profit
// flag, the execution view and the stock-up command.
lists::PageDescriptor exportContractPage(const lists::DocumentKind &k)
{
    lists::PageDescriptor d = contractPage(k, "客户简称");
    d.lists = {lists::makeRefList("TdtmdlBusiness.adodtstCustomer", {QStringLiteral("fenlei='客户'"), QStringLiteral("catrgory='国外客户'")}, "客户", "出口合同")};
    d.contractCosts = true;
    d.executionKey = d.keyField;
    d.stockUpCommand = true;
    lists::setColumnRule(d, "wxht", R::Hide);
    lists::setColumnRule(d, "order_id", R::Show);
    lists::setColumnRule(d, "客户类型", R::Show);
    lists::setColumnRule(d, "客户来源", R::Show);
    lists::setColumnRule(d, "buyer", R::Hide);
    for (const char *c : kContractCostColumns)
        lists::setColumnRule(d, c, R::Profit);
    for (const char *c : {"curency", "amount", "usdamt"})
        lists::setColumnRule(d, c, R::Sales);
    d.commands = lists::fixedCommands("", "履约 打印");
    return d;
}

// The import contracts' page: their foreign suppliers, no cost figures.
lists::PageDescriptor importContractPage(const lists::DocumentKind &k)
{
    lists::PageDescriptor d = contractPage(k, "供货商简称");
    d.lists = {lists::makeRefList("TdtmdlBusiness.adodtstCustomer", {QStringLiteral("fenlei='供应商'"), QStringLiteral("catrgory='国外客户'")}, "供货商", "进口合同")};
    for (const char *c : {"wxht", "order_id", "buyer"})
        lists::setColumnRule(d, c, R::Hide);
    for (const char *c : kContractCostColumns)
        lists::setColumnRule(d, c, R::Hide);
    d.commands = lists::fixedCommands("履约", "打印");
    return d;
}

lists::DocumentKind makeExportContract()
{
    lists::DocumentKind k = contractKind(4, "出口合同", "出口合同编码规则", "请输入出口合同编号:", "sp");
    k.rightsItem = QStringLiteral("出口合同");
    k.print = contractPrint("打印出口合同:", {"salescfm1.xml|salescfm1a.xml", "salescfm2.xml|salescfm2a.xml", "salescfm3.xml|salescfm3a.xml",
                                          "salescfm4.xml|salescfm4a.xml", "*", "orderdetails1_e.xml", "proforma1.xml", "proformags2.xml"});
    k.print.mailSubject = QStringLiteral("Sales Confirmation");
    k.lineCopyFields = {QStringLiteral("yjcgdj")}; // a copied line keeps its estimated purchase price
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cntr_type", "出口合同");
        d.put("company_id", d.companyId());
        d.text("curency", "USD");
        d.put("commission", 0);
        d.put("prcsize", 2);
        d.text("zt", "未审批");
        d.seq();
        d.put("zx", false);
        d.put("freight", 0);
        d.put("sdate", d.today());
        d.text("paixv", "序号");
        d.text("metric", "公制");
        d.put("usdrate1", 1);
        d.text("frtway", "体积");
        d.text("insurance", "FOR FOB OR C&F TO BE EFFECTED BY THE BUYERS;FOR CIF OR CIP TO BE EFFECTED BY THE SELLER "
                            "AT 110% OF INVOICE VALUE COVERING ALL RISK AND WAR RISK AS PER C.I.C. ");
        d.put("feerate", d.in.settings.feerate);
    };
    // "履约" and "备货" open the fulfilment windows, which read the contract themselves
    // (contracts/fulfilment/).
    k.approverFlag = Right::sp;
    k.reviewerFlag = Right::cksh;
    k.costTest = lists::DocumentKind::CostTest::Forecast;
    k.readOnlyCaption = QStringLiteral("出口合同(只读)--%1");
    k.editableCaption = QStringLiteral("出口合同--%1");
    k.loadsAtHome = true;
    k.pages = {exportContractPage(k)};
    declareEditor(k);
    return k;
}

lists::DocumentKind makeImportContract()
{
    lists::DocumentKind k = contractKind(6, "进口合同", "进口合同编码规则", "请输入进口合同编号:", "jksp");
    k.rightsItem = QStringLiteral("进口合同");
    k.print = contractPrint("打印进口合同:", {"contract1.xml", "contractgs2.xml", "contractgs2.xml", "contractgs2.xml", "*",
                                          "orderdetails1_e.xml", "contractgs2.xml", "contractgs2.xml"});
    k.print.mailSubject = QStringLiteral("Contract");
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cntr_type", "进口合同");
        d.put("company_id", d.companyId());
        d.text("curency", "USD");
        d.put("prcsize", 2);
        d.put("zx", false);
        d.text("zt", "未审批");
        d.put("freight", 0);
        d.put("sdate", d.today());
        d.seq();
        d.text("paixv", "序号");
        d.text("metric", "公制");
    };
    k.approverFlag = Right::jksp;
    k.reviewerFlag = Right::jksh;
    k.readOnlyCaption = QStringLiteral("进口合同(只读)--%1");
    k.editableCaption = QStringLiteral("进口合同--%1");
    // The partner is the foreign supplier.
    k.partner = lists::DocumentKind::Partner::Supplier;
    k.headerCaptions = {{QStringLiteral("cust_id"), QStringLiteral("供 货 商编    号")}, {QStringLiteral("customer"), QStringLiteral("供 货 商")}};
    k.pages = {importContractPage(k)};
    declareEditor(k);
    return k;
}

// The proforma invoices' page "形式发票" under "我的合同": their customers, no cost figures,
// listed and made with the export contract's rights. It has a page code of its own
// (kProformaPage): 11 is the follow-up page's code on the main window as well as the proforma
// kind's inside the editor.
lists::PageDescriptor proformaPage(const lists::DocumentKind &k)
{
    lists::PageDescriptor d = contractPage(k, "客户简称");
    d.caption = QStringLiteral("形式发票");
    d.title = QStringLiteral("当前功能：形式发票处理");
    d.lists = {lists::makeRefList("TdtmdlBusiness.adodtstCustomer", {QStringLiteral("fenlei='客户'"), QStringLiteral("catrgory='国外客户'")}, "客户", "出口合同")};
    for (lists::ColumnSpec &c : d.columns) {
        if (c.field == QStringLiteral("cntr_id"))
            c.caption = QStringLiteral("发票编号");
        else if (c.field == QStringLiteral("sdate"))
            c.caption = QStringLiteral("发票日期");
    }
    for (const char *c : {"wxht", "buyer", "spr", "sprq", "zt"})
        lists::setColumnRule(d, c, R::Hide);
    for (const char *c : kContractCostColumns)
        lists::setColumnRule(d, c, R::Hide);
    d.commands = lists::fixedCommands("履约", "打印");
    return d;
}

lists::DocumentKind makeProforma()
{
    // A proforma invoice has no rights item of its own: it takes the export contract's. It
    // has no approval: never locked, no approval buttons.
    lists::DocumentKind k = contractKind(11, "形式发票", "", "请输入形式发票编号:", "");
    k.rightsItem = QStringLiteral("出口合同");
    // No third or fourth layout: "没有该格式".
    k.print = contractPrint("打印形式发票:", {"proforma1.xml", "proformags2.xml", "", "", "*", "orderdetails1_e.xml", "proforma1.xml",
                                          "proformags2.xml"});
    k.print.mailSubject = QStringLiteral("Pro Invoice");
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cntr_type", "形式发票");
        d.put("company_id", d.companyId());
        d.text("curency", "USD");
        d.put("prcsize", 2);
        d.put("zx", false);
        d.text("zt", "未审批");
        d.put("sdate", d.today());
        d.put("freight", 0);
    };
    k.record.copy.sourceCaption = QStringLiteral("原发票号");
    k.record.copy.targetCaption = QStringLiteral("新发票号");
    k.readOnlyCaption = k.editableCaption = QStringLiteral("合同管理");
    declareEditor(k);
    return k;
}

} // namespace

const lists::DocumentKind &exportContractSpec()
{
    static const lists::DocumentKind k = makeExportContract();
    return k;
}

const lists::DocumentKind &importContractSpec()
{
    static const lists::DocumentKind k = makeImportContract();
    return k;
}

const lists::DocumentKind &proformaSpec()
{
    static const lists::DocumentKind k = makeProforma();
    return k;
}

// The proforma kind under the page's code: New on the page asks its number and makes a
// proforma invoice, Edit opens it in the contract editor, which works on kind 11 by its
// `cntr_type`; Find and print are the proforma invoices'.
lists::DocumentKind proformaPageKind()
{
    lists::DocumentKind k = proformaSpec();
    k.moduleCode = kProformaPage;
    k.record.moduleCode = kProformaPage;
    k.pages = {proformaPage(k)};
    return k;
}

const lists::DocumentKind &contractSpecFor(const QString &cntrType)
{
    return kindOfType(cntrType, {&exportContractSpec(), &importContractSpec(), &proformaSpec()});
}

const lists::DocumentKind &contractSpecFor(int moduleCode)
{
    for (const lists::DocumentKind *k : {&importContractSpec(), &proformaSpec()})
        if (k->moduleCode == moduleCode)
            return *k;
    return exportContractSpec();
}

lists::DocumentKind exportContractKind() { return exportContractSpec(); }
lists::DocumentKind importContractKind() { return importContractSpec(); }
lists::DocumentKind proformaKind() { return proformaSpec(); }

} // namespace kv::contracts
