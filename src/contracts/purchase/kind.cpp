// The purchase side of `contract`: purchase (5), sales (7) and processing (13) contracts.
#include "contracts/contractkind.h"

namespace kv::contracts {

lists::DocumentKind purchaseContractKind()
{
    lists::DocumentKind k = contractKind(5, "购货合同", "购货合同编码规则", "请输入购货合同编号:", "ghsp");
    k.rightsItem = QStringLiteral("购货合同");
    // The purchase editor offers layouts 1 to 7; an eighth has no template.
    k.print = contractPrint("打印购货合同:", {"purchase1.xml|purchase1a.xml", "purchase2.xml|purchase2a.xml", "purchase3.xml|purchase3a.xml",
                                          "purchase4.xml|purchase4a.xml", "*", "orderdetails1.xml", "standard.xml", ""});
    // A purchase contract's number can be the invoice it serves + "1" … "9".
    k.record.link = numbering::NumberLink::InvoicePurchase;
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
    return k;
}

lists::DocumentKind salesContractKind()
{
    lists::DocumentKind k = contractKind(7, "销售合同", "销售合同编码规则", "请输入销售合同编号:", "xssp");
    k.print = contractPrint("打印销售合同:", {"sales.xml", "salesgs2.xml", "salesgs2.xml", "salesgs2.xml", "*", "orderdetails1.xml",
                                          "salesgs2.xml", "salesgs2.xml"});
    k.rightsItem = QStringLiteral("销售合同");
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
    return k;
}

lists::DocumentKind processingContractKind()
{
    lists::DocumentKind k = contractKind(13, "委托加工", "加工合同编码规则", "请输入加工合同编号:", "wtsp");
    k.print = contractPrint("打印加工合同:", {"jiagong.xml", "jiagong.xml", "jiagong.xml", "jiagong.xml", "*", "orderdetails1.xml",
                                          "jiagong.xml", "jiagong.xml"});
    k.rightsItem = QStringLiteral("委托加工合同");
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
    return k;
}

} // namespace kv::contracts
