// The purchase side of `contract`: purchase (5), sales (7) and processing (13) contracts.
#include "contracts/purchase/kind.h"

#include "contracts/contractkind.h"
#include "contracts/purchase/purchaseedit.h"

namespace kv::contracts {

namespace {

using forms::ApprovalCheck;
using forms::CommandRule;
using forms::RightsCheck;
using P = PurchaseCommand;

// Tests the approval only while the switch is on and leaves the rights out, so a command with this
// rule is not refused for lack of a right.
CommandRule lockOnly(const QString &message) { return {ApprovalCheck::Switched, message, RightsCheck::None}; }

// What every purchase-side kind loads by the key: the contract, its lines (reopened in the
// contract's order by the editor) and its processing materials; the editor reads its own
// follow-up rows.
QList<lists::KeyedLoad> purchaseSideLoads(const QVariant &key)
{
    // The shared contract loads come first and the materials are appended, so a change to
    // contractLoads reaches these three kinds as well.
    QList<lists::KeyedLoad> loads = contractLoads(key);
    loads.append(lists::reopenLoad(QStringLiteral("TdtmdlBusiness.adodtstJiagong")));
    return loads;
}

// The change guard and the rules of the editor's commands, the same for the three kinds.
void declareEditor(lists::DocumentKind &k)
{
    // Fills the partner only when the kind has not chosen one: the sales kind sets Customer before
    // calling this and keeps it, while purchase and processing arrive with None and become
    // Supplier. A partner set after this call would replace the default without passing this test.
    if (k.partner == lists::DocumentKind::Partner::None)
        k.partner = lists::DocumentKind::Partner::Supplier; // the factory
    // Copies the title as it stands now, so a kind that changes its title must do so before
    // declareEditor.
    k.columnSection = k.title;
    setContractGuardTexts(k);
    // Read after setContractGuardTexts, because the texts are copied into the rules below; a later
    // change to k.texts would not reach them.
    const QString modify = k.texts.approvedModify, remove = k.texts.approvedDelete;
    const CommandRule output = contractOutputRule();
    // Keyed by the enum's integer value. The commands that delete carry the approvedDelete text,
    // the other switched ones approvedModify, UndoDelete included since it puts lines back. Save,
    // Close and the four approval and review commands have no entry here; a new command that
    // checks something needs one.
    k.commandRules = {
        {int(P::AddLine), switchedRule(modify)},
        {int(P::InsertLine), switchedRule(modify)},
        {int(P::CopyLine), switchedRule(modify)},
        {int(P::DeleteLine), switchedRule(remove)},
        {int(P::UndoDelete), switchedRule(modify)},
        {int(P::DeleteContract), switchedRule(remove)},
        {int(P::LineEditor), switchedRule(modify)},
        {int(P::DataChoice), switchedRule(modify)},
        {int(P::ImportFromCatalogue), switchedRule(modify)},
        {int(P::RefreshFromCatalogue), switchedRule(modify)},
        {int(P::HsCode), switchedRule(modify)},
        {int(P::PickPartner), switchedRule(modify)},
        {int(P::PickClause), switchedRule(modify)},
        {int(P::LinkExportLines), switchedRule(modify)},
        // The rate box says "您没有修改本单数据的权限。" for another person's contract
        // (purchaseCommandRefusal).
        {int(P::RateBox), switchedRule(modify)},
        {int(P::AddMaterial), switchedRule(modify)},
        {int(P::DeleteMaterial), switchedRule(remove)},
        // The cost window's figures change on an approved contract only while the switch is off
        // (else the window opens read-only).
        {int(P::CostForecast), lockOnly(modify)},
        {int(P::ExecutionPhrase), rightsOnlyRule()},
        // Follow-up notes may be added to an approved contract, by who may change it.
        {int(P::AddFollowUp), rightsOnlyRule()},
        {int(P::EditFollowUp), rightsOnlyRule()},
        {int(P::CopyContract), rightOnlyRule()},
        {int(P::SortLines), uncheckedRule()},
        {int(P::Delivery), uncheckedRule()},
        {int(P::Requirements), uncheckedRule()},
        {int(P::Marks), uncheckedRule()},
        {int(P::MarkSettings), uncheckedRule()},
        {int(P::Packings), uncheckedRule()},
        {int(P::Standard), uncheckedRule()},
        {int(P::UpdateCatalogue), uncheckedRule()},
        {int(P::Columns), uncheckedRule()},
        {int(P::DuplicatePictures), uncheckedRule()},
        {int(P::CostPerDollar), uncheckedRule()},
        {int(P::ShowAttachment), uncheckedRule()},
        {int(P::Print), output},
        {int(P::ExcelExport), output},
        {int(P::Word), output},
        {int(P::Pdf), output},
        {int(P::Email), output},
        {int(P::Preview), uncheckedRule()},
        {int(P::TemplateDesign), uncheckedRule()},
    };
    // The key-based loads are declared together with editorLoads, which leaves the reading to the
    // editor instead of having it done before the editor opens.
    k.loads = purchaseSideLoads;
    k.editorLoads = true;
    k.editor = [](const lists::RecordRequest &r) { TfrmPurchaseEdit::open(r); };
}

using R = lists::ColumnRule;

// The purchase contracts' page: their factories, the actual cost and profit per dollar by the
// profit flag, amounts by the purchase flag, the execution view.
lists::PageDescriptor purchaseContractPage(const lists::DocumentKind &k)
{
    // Starts from the page shared by the contract kinds; the rules set below adjust single columns
    // of it, so they must follow this call.
    lists::PageDescriptor d = contractPage(k, "工厂简称");
    // The second and third lists read the same customer table and differ by fenlei: suppliers and
    // material suppliers in the second, 客户 in the third. Go by the filter, not by the dataset
    // name.
    d.lists = {lists::makeRefList("TdtmdlBusiness.adodtstSupplier", {QStringLiteral("(fenlei='供应商' or fenlei='材料供应商')"), QStringLiteral("catrgory='国内客户'")},
                                  "供货商", "购货合同"),
               lists::makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer", {QStringLiteral("(fenlei='供应商' or fenlei='材料供应商')")}),
               lists::makeList("TdtmdlBusiness.adodtstShipagent", "select * from customer", {QStringLiteral("fenlei='客户'")})};
    d.contractCosts = true;
    // Takes the key field that the page already has, so it must come after contractPage.
    d.executionKey = d.keyField;
    lists::setColumnRule(d, "wxht", R::Show);
    for (const char *c : {"order_id", "yccost", "预计盈亏", "预计盈亏总计", "客户类型", "客户来源"})
        lists::setColumnRule(d, c, R::Hide);
    // These columns depend on the profit flag, and the next group on the purchase flag, instead of
    // being shown or hidden outright.
    for (const char *c : {"cost", "buyer", "实际盈亏总计"})
        lists::setColumnRule(d, c, R::Profit);
    for (const char *c : {"curency", "amount", "usdamt"})
        lists::setColumnRule(d, c, R::Purchase);
    d.commands = lists::fixedCommands("", "履约 打印");
    return d;
}

// The sales contracts' page: their buyers with type and source, no cost figures, no printing.
lists::PageDescriptor salesContractPage(const lists::DocumentKind &k)
{
    lists::PageDescriptor d = contractPage(k, "客户简称");
    d.lists = {lists::makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer"),
               lists::makeRefList("TdtmdlBusiness.adodtstSupplier", {QStringLiteral("catrgory='国内客户'"), QStringLiteral("fenlei='客户'")}, "客户", "销售合同")};
    for (const char *c : {"wxht", "order_id", "buyer"})
        lists::setColumnRule(d, c, R::Hide);
    // The cost columns are hidden outright here, not tied to the profit flag as some are on the
    // purchase page, so holding that flag does not bring them back.
    for (const char *c : kContractCostColumns)
        lists::setColumnRule(d, c, R::Hide);
    // The purchase and processing pages hide these two columns; only the buyers' page shows them.
    lists::setColumnRule(d, "客户类型", R::Show);
    lists::setColumnRule(d, "客户来源", R::Show);
    d.commands = lists::fixedCommands("履约");
    return d;
}

// The processing contracts' page: their factories, the export contract served, no cost figures.
lists::PageDescriptor processingContractPage(const lists::DocumentKind &k)
{
    // Uses the same partner caption as the purchase page, since the partner is a factory here too.
    lists::PageDescriptor d = contractPage(k, "工厂简称");
    d.lists = {lists::makeRefList("TdtmdlBusiness.adodtstSupplier", {QStringLiteral("(fenlei='供应商' or fenlei='材料供应商')"), QStringLiteral("catrgory='国内客户'")},
                                  "供货商", "加工合同"),
               lists::makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
    // Shows the export contract number that the processing work belongs to; the sales page hides
    // this column.
    lists::setColumnRule(d, "wxht", R::Show);
    for (const char *c : {"order_id", "buyer", "客户类型", "客户来源"})
        lists::setColumnRule(d, c, R::Hide);
    for (const char *c : kContractCostColumns)
        lists::setColumnRule(d, c, R::Hide);
    d.commands = lists::fixedCommands("履约", "打印");
    return d;
}

// The order of the steps counts: contractKind gives the base, the assignments after it replace
// single values, the page is built from the result, and declareEditor comes last because it reads
// the title and the partner.
lists::DocumentKind makePurchaseContract()
{
    lists::DocumentKind k = contractKind(5, "购货合同", "购货合同编码规则", "请输入购货合同编号:", "ghsp");
    k.rightsItem = QStringLiteral("购货合同");
    // The purchase editor offers layouts 1 to 7; an eighth has no template.
    k.print = contractPrint("打印购货合同:", {"purchase1.xml|purchase1a.xml", "purchase2.xml|purchase2a.xml", "purchase3.xml|purchase3a.xml",
                                          "purchase4.xml|purchase4a.xml", "*", "orderdetails1.xml", "standard.xml", ""});
    // A purchase contract's number can be the invoice it serves + "1" … "9".
    k.record.link = numbering::NumberLink::InvoicePurchase;
    // Runs for a new record, not when the kind is declared, so the date, the company and the fee
    // rate are those in force at that moment. Unlike the other two kinds it also sets inspector,
    // fkqx, mkcategory and feerate; the cost window later edits feerate.
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cntr_type", "购货合同");
        d.put("company_id", d.companyId());
        d.text("curency", "RMB");
        d.put("prcsize", 2);
        d.text("zt", "未审批");
        d.seq();
        d.text("inspector", "公司验收");
        d.put("sdate", d.today());
        d.put("fkqx", 10);
        d.put("mkcategory", true);
        d.put("freight", 0);
        d.text("paixv", "序号");
        d.text("metric", "公制");
        d.put("feerate", d.in.settings.feerate);
    };
    k.approverFlag = Right::ghsp;
    k.reviewerFlag = Right::ghsh;
    k.costTest = lists::DocumentKind::CostTest::Actual; // it has no forecast figures of its own
    k.readOnlyCaption = QStringLiteral("购货合同(只读)");
    k.editableCaption = QStringLiteral("购货合同--%1");
    // Set for the two kinds whose partner is a supplier, purchase and processing; the sales kind
    // leaves it unset.
    k.paidByUs = true;
    // Built before declareEditor runs, so the page cannot rely on the default partner, the loads
    // or the command rules being in k yet.
    k.pages = {purchaseContractPage(k)};
    declareEditor(k);
    return k;
}

lists::DocumentKind makeSalesContract()
{
    lists::DocumentKind k = contractKind(7, "销售合同", "销售合同编码规则", "请输入销售合同编号:", "xssp");
    // The position in the list is the layout number, so salesgs2.xml is repeated to keep the later
    // entries in place: layouts 2, 3, 4, 7 and 8 all use it, while 6 is orderdetails1.xml.
    k.print = contractPrint("打印销售合同:", {"sales.xml", "salesgs2.xml", "salesgs2.xml", "salesgs2.xml", "*", "orderdetails1.xml",
                                          "salesgs2.xml", "salesgs2.xml"});
    k.rightsItem = QStringLiteral("销售合同");
    // The cntr_type written here is the text by which purchaseSpecFor finds this kind again when a
    // stored contract is opened, so the two must stay equal.
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cntr_type", "销售合同");
        d.put("company_id", d.companyId());
        d.text("curency", "RMB");
        d.put("prcsize", 2);
        d.text("zt", "未审批");
        d.put("freight", 0);
        d.put("sdate", d.today());
        d.seq();
        d.text("paixv", "序号");
        d.text("metric", "公制");
    };
    k.approverFlag = Right::xssp;
    k.reviewerFlag = Right::xssh;
    k.readOnlyCaption = QStringLiteral("销售合同(只读)");
    k.editableCaption = QStringLiteral("销售合同--%1");
    // Sold at home to a buyer, from an import contract.
    k.partner = lists::DocumentKind::Partner::Customer;
    // Only the captions change: the fields stay wxht, cust_id, customer and address, so the one
    // editor window serves a buyer without separate columns.
    k.headerCaptions = {{QStringLiteral("wxht"), QStringLiteral("进口合同编    号")}, {QStringLiteral("cust_id"), QStringLiteral("买方编号")},
                        {QStringLiteral("customer"), QStringLiteral("买方名称")}, {QStringLiteral("address"), QStringLiteral("买方地址")}};
    k.pages = {salesContractPage(k)};
    declareEditor(k);
    return k;
}

lists::DocumentKind makeProcessingContract()
{
    lists::DocumentKind k = contractKind(13, "委托加工", "加工合同编码规则", "请输入加工合同编号:", "wtsp");
    k.print = contractPrint("打印加工合同:", {"jiagong.xml", "jiagong.xml", "jiagong.xml", "jiagong.xml", "*", "orderdetails1.xml",
                                          "jiagong.xml", "jiagong.xml"});
    k.rightsItem = QStringLiteral("委托加工合同");
    // The title and the rights item carry the longer 委托加工合同, while the stored cntr_type below
    // stays 委托加工. Searching by the title would therefore not find the kind. It is set before
    // declareEditor, which copies it into columnSection.
    k.title = QStringLiteral("委托加工合同");
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cntr_type", "委托加工");
        d.put("company_id", d.companyId());
        d.text("curency", "RMB");
        d.put("prcsize", 2);
        d.text("zt", "未审批");
        d.put("sdate", d.today());
        d.put("freight", 0);
        d.seq();
        d.text("paixv", "序号");
        d.text("metric", "公制");
    };
    k.approverFlag = Right::wtsp;
    k.reviewerFlag = Right::wtsh;
    k.readOnlyCaption = QStringLiteral("加工合同(只读)");
    k.editableCaption = QStringLiteral("加工合同--%1");
    k.paidByUs = true;
    k.pages = {processingContractPage(k)};
    // The materials to be processed go with a copy.
    k.record.copy.satellites << copying::CopySatellite{.table = QStringLiteral("jiagong"), .recordColumn = QStringLiteral("cntr_id")};
    // Comes after the title is replaced; no partner has been set, so the kind receives Supplier
    // here.
    declareEditor(k);
    return k;
}

} // namespace

const lists::DocumentKind &purchaseContractSpec()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference or its address. Rights or settings that can change must not be read while building
    // it.
    static const lists::DocumentKind k = makePurchaseContract();
    return k;
}

const lists::DocumentKind &salesContractSpec()
{
    static const lists::DocumentKind k = makeSalesContract();
    return k;
}

const lists::DocumentKind &processingContractSpec()
{
    static const lists::DocumentKind k = makeProcessingContract();
    return k;
}

const lists::DocumentKind &purchaseSpecFor(const QString &cntrType)
{
    // Passes the addresses of the static kinds, so the reference returned outlives the call.
    return kindOfType(cntrType, {&purchaseContractSpec(), &salesContractSpec(), &processingContractSpec()});
}

const lists::DocumentKind &purchaseSpecFor(int moduleCode)
{
    // Only 7 and 13 are tested; 5 needs no test because it is also the fallback. Thus 13 gives
    // processing, and both 5 and an unknown 99 give purchase, so a caller cannot tell an unknown
    // code from the result.
    for (const lists::DocumentKind *k : {&salesContractSpec(), &processingContractSpec()})
        if (k->moduleCode == moduleCode)
            return *k;
    return purchaseContractSpec();
}

// These three return copies, so a change to a returned kind does not reach the shared static one.
lists::DocumentKind purchaseContractKind() { return purchaseContractSpec(); }
lists::DocumentKind salesContractKind() { return salesContractSpec(); }
lists::DocumentKind processingContractKind() { return processingContractSpec(); }

} // namespace kv::contracts
