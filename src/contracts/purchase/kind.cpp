// The purchase side of `contract`: purchase (5), sales (7) and processing (13) contracts.
#include "contracts/contractkind.h"

namespace kv::contracts {

lists::DocumentKind purchaseContractKind()
{
    lists::DocumentKind k = contractKind(5, "购货合同", "购货合同编码规则", "请输入购货合同编号:", "ghsp");
    k.rightsItem = QStringLiteral("购货合同");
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
