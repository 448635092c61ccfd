/*
 * Builds the print request and the print data of a cost sheet, and decides which layout and fields
 * its export mode calls for. costPrintRequest() reads the mode and picks the layout, and
 * fillCostSheetReport() turns the request's key into one report row. Both ask the function
 * registered through setHeldSheet() first and query the database only when it yields no sheet, so
 * unsaved edits in an open window take precedence over the stored row.
 */
#include "shipping/cost/costlogic.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/costsheet.h"
#include "data/rules/costsheetrules.h"
#include "platform/report/reportdata.h"

namespace kv::shipping {

namespace {

HeldSheet &heldSheet()
{
    // Empty until setHeldSheet() runs, so callers test it before the call; calling an empty
    // std::function throws.
    static HeldSheet held;
    return held;
}

const QString kSheetSql = QStringLiteral("select * from cost where upper(bianhao)=upper(:key)");

// The current row of a sheet with its calculated figures, as one report row.
std::shared_ptr<report::DataSource> rowSource(const Dataset &sheet)
{
    const QStringList fields = sheet.fieldNames();
    auto source = std::make_shared<report::MemoryDataSource>(fields);
    // Without a row the source still carries its column names but no values.
    if (sheet.isOpen() && !sheet.isEmpty()) {
        QVariantList values;
        values.reserve(fields.size());
        for (const QString &f : fields)
            values << sheet.value(f);
        source->addRow(values);
    }
    return source;
}

} // namespace

QStringList agencyFields()
{
    return {QStringLiteral("trust_id"), QStringLiteral("wtf_profit"), QStringLiteral("jsfs"), QStringLiteral("jurate")};
}

bool agencyFieldsShown(const QString &ckfs) { return ckfs.trimmed() == rules::kAgencyExport; }

CostLayout printLayout(const QString &ckfs, bool word)
{
    return !word && agencyFieldsShown(ckfs) ? AgencyLayout : OwnExportLayout;
}

lists::PrintRequest costPrintRequest(const Db &db, const QString &number, const ItemRights &rights, bool word)
{
    lists::PrintRequest r;
    r.moduleCode = 15;
    r.key = number.trimmed();
    r.takeRights(rights);
    QString ckfs;
    // A failed query or an unknown number leaves ckfs empty, which gives OwnExportLayout. A held
    // sheet just switched to agency export gives AgencyLayout even before it is saved, unless
    // `word` is set.
    if (Dataset *held = heldSheet() ? heldSheet()(r.key) : nullptr)
        ckfs = held->str(QStringLiteral("ckfs"));
    else if (auto q = db.exec(QStringLiteral("select ckfs from cost where upper(bianhao)=upper(:key)"), {{QStringLiteral("key"), r.key}});
             q && q->next())
        ckfs = q->value(0).toString();
    r.layout = printLayout(ckfs, word);
    return r;
}

bool fillCostSheetReport(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error)
{
    const QString key = request.key.trimmed();
    if (Dataset *held = heldSheet() ? heldSheet()(key) : nullptr) {
        links->append({QStringLiteral("frDBCost"), rowSource(*held)});
        return true;
    }
    Dataset sheet(db, QStringLiteral("adodtstCost"));
    sheet.setSql(kSheetSql);
    sheet.setParam(QStringLiteral("key"), key);
    rules::installCostSheetRules(sheet, {});
    DbError err;
    if (!sheet.open(&err)) {
        if (error)
            *error = err.message;
        return false;
    }
    if (sheet.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到成本测算表“%1”。").arg(key);
        return false;
    }
    links->append({QStringLiteral("frDBCost"), rowSource(sheet)});
    return true;
}

void setHeldSheet(HeldSheet held) { heldSheet() = std::move(held); }

QString noPrintRightText() { return QStringLiteral("您没有打印的权限。"); }

} // namespace kv::shipping
