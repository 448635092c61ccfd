// The export side of `contract`: export contracts (4), import contracts (6) and proforma
// invoices (11).
#include "contracts/contractkind.h"

namespace kv::contracts {

lists::DocumentKind exportContractKind()
{
    lists::DocumentKind k = contractKind(4, "出口合同", "出口合同编码规则", "请输入出口合同编号:", "sp");
    k.rightsItem = QStringLiteral("出口合同");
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
    // "履约": the contract's execution rows, then the contract itself.
    k.executionLoads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{{QStringLiteral("TdtmdlBusiness.adodtstCntrExecute"), {}, {{QStringLiteral("cntr_id"), key}}},
                                       lists::keyedLoad(QStringLiteral("TdtmdlBusiness.adodtstContract"), QStringLiteral("contract"),
                                                        QStringLiteral("cntr_id"), key)};
    };
    return k;
}

lists::DocumentKind importContractKind()
{
    lists::DocumentKind k = contractKind(6, "进口合同", "进口合同编码规则", "请输入进口合同编号:", "jksp");
    k.rightsItem = QStringLiteral("进口合同");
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
    // Edit loads the import contract without reopening its lines.
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{lists::keyedLoad(QStringLiteral("TdtmdlBusiness.adodtstContract"), QStringLiteral("contract"),
                                                        QStringLiteral("cntr_id"), key)};
    };
    return k;
}

lists::DocumentKind proformaKind()
{
    // A proforma invoice has no rights item of its own: it takes the export contract's.
    lists::DocumentKind k = contractKind(11, "形式发票", "", "请输入形式发票编号:", "sp");
    k.rightsItem = QStringLiteral("出口合同");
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
    return k;
}

} // namespace kv::contracts
