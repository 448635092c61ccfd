// Shipping documents: shipped (18) and settled (19), rows of `document` with their lines in
// `details`.
#include "shipping/document/kind.h"

#include "data/rules/shippingdocrules.h"
#include "data/rules/shippinglinerules.h"
#include "data/rules/catalogue.h"
#include "data/session.h"
#include "shipping/document/documentedit.h"

namespace kv::shipping {

lists::DocumentKind shippingDocumentKind(int code)
{
    lists::DocumentKind k;
    k.moduleCode = code;
    k.rightsItem = code == 18 ? QStringLiteral("已托运单证") : QStringLiteral("已结汇单证");
    k.title = QStringLiteral("单证");
    // Only new shipments are numbered by the rule; both pages can link to the export contract.
    if (code == 18) {
        k.record.rule = QStringLiteral("外销发票编码规则");
        k.record.proposes = true;
    }
    k.record.label = QStringLiteral("请输入外销发票编号:");
    k.record.link = numbering::NumberLink::ContractInvoice;
    k.record.table = QStringLiteral("document");
    k.record.keyColumn = QStringLiteral("invoice_id");
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cchoice", "佣金");
        d.text("cmethod", "按百分比");
        d.text("payment", "L/C");
        d.text("tradeManner", "一般贸易");
        d.seq();
        d.text("creditType", "AT SIGHT");
        d.text("partial", "NOT ALLOWED");
        d.text("tranship", "ALLOWED");
        d.text("curency", "USD");
        d.text("unit", "PCS");
        d.put("yj", true);
        d.put("prcsize", 2);
        d.put("shje", 0);
        d.text("package", "CTNS");
        d.text("prepaid", "PREPAID");
        d.put("companyName", d.in.company.nameC);
        d.put("issuer", d.in.company.nameE);
        d.put("issuerAddr", d.in.company.addrE);
        d.text("transManner", "BY SEA");
        d.text("qtyChoice", "毛重");
        d.text("metric", "公制");
        d.text("PW", "'P'");
        d.put("invoiceDate", d.today());
        d.put("commission", 0);
        d.text("zt", "未审核");
        d.text("hzfs", "HS编码");
        d.text("bgfs", "正常数量");
        d.text("paixv", "序号");
        d.text("fphz", "公司货号与英文品名描述与出口合同");
        d.text("zxdhz", "不汇总");
        d.put("makecost", true);
        d.put("shrq", d.today().addDays(30));
        // The first line.
        d.plan.lineTable = QStringLiteral("details");
        d.plan.line = {{QStringLiteral("invoice_id"), d.in.number},  {QStringLiteral("item"), 1},
                       {QStringLiteral("unit"), QStringLiteral("PCS")},     {QStringLiteral("punit"), QStringLiteral("一")},
                       {QStringLiteral("package"), QStringLiteral("CTNS")}, {QStringLiteral("update_new"), true},
                       {QStringLiteral("yhzt"), QStringLiteral("待验")}};
    };
    // A copy is a new, unreviewed document of today that makes its own cost row, without the
    // export contract, tax, costing and assortment figures of the old one; its lines are free of
    // purchase links, tax invoices and inspection.
    k.record.copy = {
        .table = QStringLiteral("document"),
        .keyColumn = QStringLiteral("invoice_id"),
        .omit = copying::columnNames("shr cntr_id zt taxdate taxamt bianma thisyear 扣减费用名称 扣减费用 cost profit 预测盈亏 实际盈亏 "
                                     "s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 s11 s12 usdamt1"),
        .set = {{QStringLiteral("makecost"), true}, {QStringLiteral("zt"), QStringLiteral("未审核")}},
        .today = {QStringLiteral("invoicedate")},
        .lines = copying::CopyLines{.table = QStringLiteral("details"),
                                    .omit = copying::columnNames("taxrate order_id supplier_id ps_id kprq xvhao yjcgdj tzkprq yhzt yhremark "
                                                                 "taxinvoice taxamt taxinvcode customno jinhuono kgamt kgrmb kgprice "
                                                                 "addtaxrate taxinvitemno usdfobamt update_new")},
        .sourceCaption = QStringLiteral("原发票号"),
        .targetCaption = QStringLiteral("新发票号"),
        .takenText = QStringLiteral("发票号重复，请更换。")};
    k.record.installRules = [](Dataset &header, Dataset &lines, const rules::RuleContext &ctx) {
        rules::installShippingLineRules(lines, &header, ctx);
        rules::installDocumentRules(header, rules::DocumentRuleLinks{&lines, nullptr, nullptr}, ctx);
    };
    // The editor loads the document itself, by the bound number: header, lines in position
    // order, cost row and payments, dropping what another document left unsaved (the quota rows
    // follow the header).
    k.loads = [](const QVariant &key) {
        const QVariantMap p{{QStringLiteral("key"), key}};
        auto load = [&p](const char *dataset, const char *sql) {
            return lists::KeyedLoad{QStringLiteral("TdtmdlDocument.") + QString::fromLatin1(dataset), QString::fromUtf8(sql), p, true};
        };
        return QList<lists::KeyedLoad>{
            load("adodtstDocument", "select * from document where invoice_id=:key"),
            load("adodtstDetails", "select * from details where invoice_id=:key order by item"),
            load("adodtstCost", "select * from cost where invoice_id=:key"),
            load("adodtstPayment", "select * from sfmx where invoice_id=:key")};
    };
    k.editorLoads = true;
    // Printed through the template chooser: the template is the file of the row chosen there.
    k.print.caption = QStringLiteral("打印单证:");
    k.print.data = lists::PrintData::ShippingDocument;
    k.print.templates = {{.layout = lists::TemplateRow::AnyLayout, .custom = true}};
    k.print.mailSubject = QStringLiteral("Documents");
    k.editor = [](const lists::RecordRequest &r) { TfrmDocument1::open(r); };
    k.lineKind = rules::LineKind::Shipping;
    // Shipping documents are reviewed, not approved.
    k.reviewSwitch = QStringLiteral("dzsp");
    const QString reviewed = QStringLiteral("该单证已审核，不能修改");
    k.texts.approvedModify = reviewed;
    k.texts.approvedDelete = reviewed;
    k.texts.otherDepart = QStringLiteral("您没有修改本单证数据的权限。");
    k.texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
    // The modify guard: the review lock (the editor reads a reviewed document as locked while
    // `dzsp` is on), the modify right, the modify scope.
    const forms::CommandRule guarded{forms::ApprovalCheck::Switched, reviewed, forms::RightsCheck::Scope};
    for (Command c : {Command::ImportFromModules, Command::PickCustomer, Command::PickTerms, Command::PickPort, Command::Marks,
                      Command::SizeNames, Command::Quota, Command::Assortment, Command::PackingList, Command::ImportFromCatalogue,
                      Command::HsCode, Command::AddLine, Command::InsertLine, Command::CopyLine, Command::DeleteLine,
                      Command::UndoLineDelete, Command::LineEditor, Command::DeleteDocument, Command::ContractLineNumbers})
        k.commandRules.insert(int(c), guarded);
    // A new customer needs the modify right only; the purchase records the right and scope.
    k.commandRules.insert(int(Command::NewCustomer), {forms::ApprovalCheck::None, {}, forms::RightsCheck::Right});
    k.commandRules.insert(int(Command::PurchaseRecords), {forms::ApprovalCheck::None, {}, forms::RightsCheck::Scope});
    // The cost sheet decides its own state by the rights of "成本测算".
    k.commandRules.insert(int(Command::CostDetails), {forms::ApprovalCheck::None, {}, forms::RightsCheck::None});
    return k;
}

int shippingPageCode()
{
    return session().ModuleCode == rules::DocKind::ShippingB ? rules::DocKind::ShippingB : rules::DocKind::ShippingA;
}

} // namespace kv::shipping
