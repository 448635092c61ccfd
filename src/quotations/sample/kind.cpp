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
    k.lineKind = rules::LineKind::Sample;
    lists::registerKind(std::move(k));
}

} // namespace kv::quotations
