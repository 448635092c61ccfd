#include "quotations/sample/kind.h"

#include "data/databusiness.h"
#include "data/rules/samplerules.h"
#include "lists/documentkind.h"
#include "quotations/sample/sampleedit.h"
#include "quotations/sample/samplelogic.h"
#include "quotations/sample/sampleprint.h"

namespace kv::quotations {

namespace {

using forms::ApprovalCheck;
using forms::CommandRule;
using forms::RightsCheck;
using C = SampleCommand;

lists::DocumentKind makeSampleKind()
{
    lists::DocumentKind k;
    k.moduleCode = 40;
    k.rightsItem = k.title = QStringLiteral("寄样管理");
    k.record.table = QStringLiteral("sample");
    k.record.keyColumn = QStringLiteral("bianhao");
    k.record.defaults = [](numbering::Defaults &d) { d.put("requestdate", d.today()); };
    k.record.installRules = [](Dataset &header, Dataset &, const rules::RuleContext &ctx) {
        rules::installSampleRules(header, ctx);
    };
    // A copy is a new request of the copier, dated today, with the addressee, the lines and
    // the sample-making sheets; dispatch, fees and state stay with the old one.
    k.record.copy = {
        .table = QStringLiteral("sample"),
        .keyColumn = QStringLiteral("bianhao"),
        .omit = copying::columnNames("ems_id prepaid state cat cntr_id pricelist_id invoice_id smplfee_s smplfee_f postfee_s "
                                     "postfee_f sampleto zt spr"),
        .today = {QStringLiteral("wdate"), QStringLiteral("requestdate")},
        .ownerAlways = true,
        .lines = copying::CopyLines{.table = QStringLiteral("sampledetails"), .omit = {QStringLiteral("update_new")}},
        .satellites = {{.table = QStringLiteral("dayang"), .recordColumn = QStringLiteral("bianhao"),
                        .omit = copying::columnNames("wdate senddate")}},
        .sourceCaption = QStringLiteral("原样品单号"),
        .targetCaption = QStringLiteral("新样品单号"),
        .takenText = QStringLiteral("样品单号重复，请更换。")};
    k.lineKind = rules::LineKind::Sample;

    // The editor reads the header through the view and its lines by the key; the sheets and
    // follow-up rows are its own queries.
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlBusiness.adodtstSample"), QStringLiteral("vw_sample"), QStringLiteral("bianhao"), key),
            lists::reopenLoad(QStringLiteral("TdtmdlBusiness.adodtstSampleDetails"))};
    };
    k.editorLoads = true;
    k.editor = [](const lists::RecordRequest &r) { TfrmSample::open(r); };
    k.readOnlyCaption = QStringLiteral("寄样管理--(只读)");
    k.editableCaption = QStringLiteral("寄样管理");

    // An approved sample reads only for everybody (whatever the settings); approving needs
    // the person's flag `ypsp`.
    k.approverFlag = Right::ypsp;
    const QString approved = QStringLiteral("已审批过的资料不能修改。");
    k.texts.approvedModify = approved;
    k.texts.approvedDelete = approved;
    k.texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
    const CommandRule change{ApprovalCheck::Always, approved};
    const CommandRule free{ApprovalCheck::None, {}, RightsCheck::None};
    k.commandRules = {
        {int(C::Save), change},
        {int(C::Delete), change},
        {int(C::Import), change},
        {int(C::AddLine), change},
        {int(C::DeleteLine), change},
        {int(C::ItemSearch), change},
        {int(C::References), change},
        {int(C::PickParty), change},
        // A copy is a new sample: the approval of this one does not matter.
        {int(C::Copy), free},
        {int(C::Sheet), free},
        {int(C::Close), free},
        {int(C::PrintEnvelope), free},
        {int(C::Preview), free},
        {int(C::Email), free},
        {int(C::Word), free},
        {int(C::TemplateDesign), free},
        {int(C::UpdateCatalogue), free},
        {int(C::SampleFrom), free},
        {int(C::SampleTo), free},
    };

    // The eleven print options are the layouts of one print entry: option → template file.
    k.print.caption = QStringLiteral("打印寄样单:");
    k.print.data = lists::PrintData::Own;
    for (int option = 0; option < sampleOptions().size(); ++option)
        k.print.templates << lists::TemplateRow{.layout = option, .file = sampleTemplateFile(option)};
    k.print.mailSubject = sampleMailSubject(0);
    k.print.fill = [](const lists::PrintRequest &r, lists::ReportLinks *links, QString *error) {
        return fillSampleReport(dtmdlBusiness->connection(), r, links, error);
    };
    return k;
}

} // namespace

const lists::DocumentKind &sampleSpec()
{
    static const lists::DocumentKind k = makeSampleKind();
    return k;
}

void installSampleKind() { lists::registerKind(sampleSpec()); }

} // namespace kv::quotations
