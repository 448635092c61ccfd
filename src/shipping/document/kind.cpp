// Shipping documents: shipped (18) and settled (19), rows of `document` with their lines in
// `details`.
#include "data/rules/shippingdocrules.h"
#include "data/rules/shippinglinerules.h"
#include "lists/documentkind.h"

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
    k.record.installRules = [](Dataset &header, Dataset &lines, const rules::RuleContext &ctx) {
        rules::installShippingLineRules(lines, &header, ctx);
        rules::installDocumentRules(header, rules::DocumentRuleLinks{&lines, nullptr, nullptr}, ctx);
    };
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlDocument.adodtstDocument"), QStringLiteral("document"), QStringLiteral("invoice_id"), key),
            {QStringLiteral("TdtmdlDocument.adodtstDetails"), QStringLiteral("select * from details where invoice_id=:key order by item"),
             {{QStringLiteral("key"), key}}}};
    };
    k.lineKind = rules::LineKind::Shipping;
    // Shipping documents are reviewed, not approved.
    k.reviewSwitch = QStringLiteral("dzsp");
    k.texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
    return k;
}

} // namespace kv::shipping
