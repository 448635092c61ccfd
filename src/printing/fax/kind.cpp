/*
 * Describes the fax document to the generic list, numbering, editing and printing code as one
 * DocumentKind, mostly through callbacks. faxSpec() builds it on first use, and installFaxKind
 * registers that same object.
 */
#include "printing/fax/kind.h"

#include "data/databusiness.h"
#include "lists/documentkind.h"
#include "printing/fax/faxedit.h"
#include "printing/fax/faxprint.h"
#include "printing/letter/letterkind.h"

namespace kv::printing {

namespace {

lists::DocumentKind makeFaxKind()
{
    lists::DocumentKind k;
    k.moduleCode = 80;
    k.rightsItem = k.title = QStringLiteral("传真");
    k.record.rule = QStringLiteral("传真编码规则");
    k.record.proposes = true;
    k.record.table = QStringLiteral("fax");
    k.record.keyColumn = QStringLiteral("ref");
    // Values for a new letter: today's date and the current company. Both can still be changed in
    // the header form.
    k.record.defaults = [](numbering::Defaults &d) {
        d.put("wdate", d.today());
        d.put("company_id", d.companyId());
        d.seq();
    };
    // Names the dataset that LetterEditor takes as its header, so loading by key fills what the
    // window shows.
    k.loads = [](const QVariant &key) {
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlDocument.adodtstFax"), QStringLiteral("fax"), QStringLiteral("ref"), key)};
    };
    k.editor = [](const lists::RecordRequest &r) { TfrmFax::open(r); };
    k.readOnlyCaption = QStringLiteral("传真编辑(只读)");
    k.editableCaption = QStringLiteral("传真编辑");
    declareLetterRules(k);
    // PrintFax: in full (fax.xml) or over the form (faxa.xml).
    k.print.caption = QStringLiteral("打印传真:");
    k.print.data = lists::PrintData::Own;
    k.print.templates = {{.layout = kFaxFullPrint, .file = QStringLiteral("fax.xml")},
                         {.layout = kFaxOverlay, .file = QStringLiteral("faxa.xml")}};
    // The connection is looked up when a print runs, not when the kind is built, so registration
    // does not depend on dtmdlBusiness being ready.
    k.print.fill = [](const lists::PrintRequest &r, lists::ReportLinks *links, QString *error) {
        return PrintFax(dtmdlBusiness->connection(), r, links, error);
    };
    return k;
}

} // namespace

// The function-local static keeps one address for the whole run; LetterSetup::kind and the reopen
// step in LetterEditor hold plain pointers to it.
const lists::DocumentKind &faxSpec()
{
    static const lists::DocumentKind k = makeFaxKind();
    return k;
}

void installFaxKind() { lists::registerKind(faxSpec()); }

} // namespace kv::printing
