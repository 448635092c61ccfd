// Agency agreements (8): rows of `agreement`.
#include "contracts/agreement/kind.h"

#include "contracts/agreement/agreementedit.h"
#include "printing/letter/letterkind.h"

namespace kv::contracts {

namespace {

lists::DocumentKind makeAgreementKind()
{
    lists::DocumentKind k;
    k.moduleCode = 8;
    // One text serves both as the window title of the kind and as its item in the rights, so
    // changing it here changes both.
    k.rightsItem = k.title = QStringLiteral("代理协议");
    k.record.rule = QStringLiteral("协议书编码规则");
    k.record.label = QStringLiteral("请输入协议书编号:");
    k.record.proposes = true;
    k.record.table = QStringLiteral("agreement");
    k.record.keyColumn = QStringLiteral("cntr_id");
    k.print.caption = QStringLiteral("打印协议书:");
    k.print.data = lists::PrintData::Agreement;
    k.print.templates = {{.layout = lists::TemplateRow::AnyLayout, .file = QStringLiteral("agreement.xml")}};
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("sdate", d.today());
        d.put("company_id", d.companyId());
        d.seq();
    };
    // The dataset name ends in the same adodtstAgreementEdit that agreementSetup() gives the
    // letter window, and table and key column repeat those of the record above. Rename them
    // together.
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlDocument.adodtstAgreementEdit"), QStringLiteral("agreement"), QStringLiteral("cntr_id"), key)};
    };
    k.editor = [](const lists::RecordRequest &r) { TfrmAgreement::open(r); };
    k.readOnlyCaption = QStringLiteral("协议书(只读)");
    k.editableCaption = QStringLiteral("协议书");
    // Runs last, on a kind that already has its table, key and editor.
    printing::declareLetterRules(k);
    return k;
}

} // namespace

const lists::DocumentKind &agreementSpec()
{
    // Built on the first call and kept, so every caller gets the same object and may hold its
    // address, as the letter setup does.
    static const lists::DocumentKind k = makeAgreementKind();
    return k;
}

lists::DocumentKind agreementKind() { return agreementSpec(); }

} // namespace kv::contracts
