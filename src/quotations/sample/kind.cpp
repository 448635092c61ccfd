#include "quotations/sample/kind.h"

#include "data/rules/samplerules.h"
#include "lists/documentkind.h"

namespace kv::quotations {

void installSampleKind()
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
    lists::registerKind(std::move(k));
}

} // namespace kv::quotations
