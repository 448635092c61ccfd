#include "printing/fax/kind.h"

#include "lists/documentkind.h"

namespace kv::printing {

void installFaxKind()
{
    lists::DocumentKind k;
    k.moduleCode = 80;
    k.rightsItem = k.title = QStringLiteral("传真");
    k.record.rule = QStringLiteral("传真编码规则");
    k.record.proposes = true;
    k.record.table = QStringLiteral("fax");
    k.record.keyColumn = QStringLiteral("ref");
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("wdate", d.today());
        d.put("company_id", d.companyId());
        d.seq();
    };
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlDocument.adodtstFax"), QStringLiteral("fax"), QStringLiteral("ref"), key)};
    };
    lists::registerKind(std::move(k));
}

} // namespace kv::printing
