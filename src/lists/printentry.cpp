/*
 * Fills print requests and settles which template file a request prints with. The request and the
 * record's category first give a variant, then the first template row that fits layout and variant
 * leads to either an existing file or a message for the user. Binding report data is forwarded to
 * one process-wide function, which has to be installed before bindRecordReport() can succeed.
 */
#include "lists/printentry.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/logincontext.h"

#include <QDir>
#include <QFileInfo>

namespace kv::lists {

void PrintRequest::takeRights(const ItemRights &rights)
{
    aPrice = rights.reportAPrice;
    priceRight = rights.price;
    cg = hasRight(Right::caigou) ? QStringLiteral("1") : QStringLiteral("0");
    xs = hasRight(Right::xiaoshou) ? QStringLiteral("1") : QStringLiteral("0");
    printRight = rights.exportRight;
}

PrintRequest PrintRequest::ofRecord(int moduleCode, const QString &key, const Dataset &header, int layout, const ItemRights &rights)
{
    // Fields not set below keep their defaults, such as full print and output to the hub.
    PrintRequest r;
    r.moduleCode = moduleCode;
    r.key = key;
    r.companyId = header.str(QStringLiteral("company_id"));
    r.custId = header.str(QStringLiteral("cust_id"));
    r.layout = layout;
    r.takeRights(rights);
    return r;
}

namespace {
RecordReportBinder &binder()
{
    static RecordReportBinder b;
    return b;
}
} // namespace

void setRecordReportBinder(RecordReportBinder b) { binder() = std::move(b); }

bool bindRecordReport(report::ReportEngine &engine, const PrintRequest &request, QString *error)
{
    if (!binder()) {
        if (error)
            *error = QStringLiteral("打印系统尚未启动。");
        return false;
    }
    return binder()(engine, request, error);
}

QString noSuchLayoutText() { return QStringLiteral("没有该格式"); }

QString reportFolder() { return QDir(installFolder()).filePath(QStringLiteral("report")); }

TemplateVariant variantOf(const PrintEntry &entry, const PrintRequest &request, const QString &category)
{
    // Tested first, so for these kinds neither the category nor mainTemplate has a say.
    if (entry.fullOverlay)
        return request.full ? TemplateVariant::Main : TemplateVariant::Alternate;
    if (entry.mainCategory.isEmpty() || request.mainTemplate)
        return TemplateVariant::Main;
    // Only the record's side is trimmed, so mainCategory must be declared without surrounding
    // blanks.
    return category.trimmed() == entry.mainCategory ? TemplateVariant::Main : TemplateVariant::Alternate;
}

TemplateChoice chooseTemplate(const PrintEntry &entry, const PrintRequest &request, const QString &category,
                              const QString &reportDir)
{
    const TemplateVariant v = variantOf(entry, request, category);
    const TemplateRow *row = nullptr;
    // The first match wins, so the order of the rows matters: an AnyLayout row with variant Any
    // placed ahead of a row for layout 2 would hide it.
    for (const TemplateRow &r : entry.templates)
        if ((r.layout == request.layout || r.layout == TemplateRow::AnyLayout) && (r.variant == TemplateVariant::Any || r.variant == v)) {
            row = &r;
            break;
        }
    if (!row)
        return {{}, noSuchLayoutText()};
    // A row with a message ends the choice here, whatever file it names.
    if (!row->message.isEmpty())
        return {{}, row->message};
    QString path;
    if (row->custom) {
        if (request.customTemplate.trimmed().isEmpty())
            return {{}, QStringLiteral("请选择自定义的报表格式文件。")};
        path = request.customTemplate;
    } else {
        path = QDir(reportDir.isEmpty() ? reportFolder() : reportDir).filePath(row->file);
    }
    // isFile() also turns down a directory, so a successful choice names a regular file that
    // existed at this moment.
    if (!QFileInfo(path).isFile())
        return {{}, QStringLiteral("找不到报表格式文件“%1”。").arg(QDir::toNativeSeparators(path))};
    return {QFileInfo(path).absoluteFilePath(), {}, row->twoColumn};
}

} // namespace kv::lists
