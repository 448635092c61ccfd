/*
 * Builds the data of a quotation's Excel output and passes it to fillExcelTemplate. The field
 * tables pair the names templates use with database columns, so one table drives both the SELECT
 * list and the order of the values. exportToExcel reads the header first, then the lines, either
 * as a plain query or as pairs of lines laid side by side in memory. Field lists and value lists
 * are matched by position, so the tables, the loops that fill rows and the excel...Fields() lists
 * have to change together. The other functions decide beforehand whether export is allowed, which
 * template applies and where the workbook goes.
 */
#include "quotations/quotation/quotationexcel.h"

#include "quotations/quotation/excelparts.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/engine/progresssink.h"
#include "data/rules/commodity.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "platform/excel/templatefiller.h"
#include "printing/printhub.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlRecord>

namespace kv::quotations {

namespace {

// The prefixes p and c are the aliases of price and customer in the header query of exportToExcel;
// a new entry has to be valid against that join.
const ExcelField kMain[] = {
    {"附言", "p.fuye"},
    {"付款方法", "p.payment"},
    {"装运港", "p.loadport"},
    {"目的港", "p.destport"},
    {"价格条款", "p.terms"},
    {"编号", "p.pricelist_id"},
    {"日期", "p.wdate", FieldType::DateTime},
    {"客户名称", "c.customer"},
    {"联系人", "c.contactor"},
    {"客户电话", "c.tel"},
    {"客户邮件", "c.email"},
    {"装运期限", "p.shipment"},
    {"货币", "p.curency"},
    {"有效天数", "p.expiry", FieldType::Integer},
    {"业务员", "p.salesman"},
};

// Names alone, without columns: no query in exportToExcel reads them, it passes on just the
// company id.
const char *const kCompany[] = {"中文公司名称", "英文公司名称", "简称", "英文地址", "中文地址",
                                "电话",         "传真",         "电子邮件", "通讯方式"};

// Columns of pricelst. 产品图片 and 箱规 have an empty column because no stored column supplies them.
// The names description_c and commodity_c stand for the ordinary kinds; columnOf() exchanges them
// where a kind stores them the other way round.
const ExcelField kProduct[] = {
    {"公司货号", "gsitem"},
    {"英文品名描述", "description"},
    {"英文商品名称", "commodity"},
    {"中文商品名称", "description_c"},
    {"产品图片", ""},
    {"中文品名描述", "commodity_c"},
    {"客户货号", "khitem"},
    {"最小订量", "MOD", FieldType::Double},
    {"单位", "unit"},
    {"每箱数量", "qtyctn", FieldType::Double},
    {"每箱净重", "netctn", FieldType::Double},
    {"金额", "amount", FieldType::Double},
    {"每箱毛重", "grsctn", FieldType::Double},
    {"外箱长", "length", FieldType::Double},
    {"外箱宽", "width", FieldType::Double},
    {"外箱高", "height", FieldType::Double},
    {"单价", "unitprice", FieldType::Double},
    {"包装描述", "package"},
    {"箱规", ""},
    {"规格型号", "型号"},
    {"材料", "material"},
    {"重量", "weight"},
    {"装箱量", "cnterqty"},
    {"箱数", "packnum", FieldType::Double},
    {"颜色", "color"},
    {"HSCode", "hscode"},
    {"材料型号", "supplier_id"},
    {"备注", "remark"},
};

// One side of a two-column row: the stored fields (without the suffix 1 or 2) and their line
// columns, then the cell texts of catalogueCellTexts().
const ExcelField kSide[] = {
    {"公司货号", "gsitem"},
    {"英文品名描述", "description"},
    {"英文商品名称", "commodity"},
    {"中文商品名称", "description_c"},
    {"中文品名描述", "commodity_c"},
    {"最小订量", "MOD"},
    {"单价", "unitprice"},
    {"包装描述", "packunit"},
    {"每箱数量", "qtyctn"},
    {"内盒数量", "inner"},
    {"每箱内盒", "outer"},
    {"每箱毛重", "grsctn"},
    {"每箱净重", "netctn"},
    {"外箱长", "length"},
    {"外箱宽", "width"},
    {"外箱高", "height"},
    {"metric", ""},
    {"备注", "remark"},
    {"颜色", "color"},
    {"规格型号", "型号"},
    {"材料", "material"},
    {"重量", "weight"},
};
// The order is that of the cell list at the end of twoColumnRows(): gross, net, volume, size,
// picture. Reordering one without the other puts texts under the wrong names.
const char *const kSideTexts[] = {"毛重", "净重", "外箱体积", "外箱尺码", "产品图片"};

QString name(const char *n) { return QString::fromUtf8(n); }
QString name(const ExcelField &f) { return name(f.name); }

// Works for both table types through the two name() overloads, which have to be declared above it:
// for a plain const char * the call finds just what is visible here.
template <class T, size_t N>
QStringList namesOf(const T (&fields)[N])
{
    QStringList l;
    for (const T &f : fields)
        l << name(f);
    return l;
}

// The column of a field for the kind: inquiries take the Chinese name and description the
// other way round.
QString columnOf(const KindSpec &kind, const char *column)
{
    const QString c = name(column);
    // For a swapped kind 中文商品名称, listed with description_c, is read from commodity_c, and 中文品名描述
    // from description_c. Other columns pass unchanged.
    if (kind.excelNamesSwapped) {
        if (c == QLatin1String("description_c"))
            return QStringLiteral("commodity_c");
        if (c == QLatin1String("commodity_c"))
            return QStringLiteral("description_c");
    }
    return c;
}

// Expects the bare field name. 单价1 or 单价2 would match nothing here and stay visible, so two-column
// code has to ask before it adds the side's suffix.
bool hidden(const QString &field, const ExcelVisibility &v)
{
    if (field == QStringLiteral("单价") || field == QStringLiteral("金额"))
        return !v.prices;
    if (field == QStringLiteral("材料型号"))
        return !v.supplier;
    return false;
}

// Null becomes 0, and so does text that QVariant cannot read as a number.
double number(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

} // namespace

std::optional<QString> excelExportRefusal(const KindSpec &kind, const forms::GuardContext &context,
                                          const forms::RecordFacts &record)
{
    // Tested before the kind's own rule, so a person who fails both is told about the missing
    // right.
    if (!context.rights.exportRight)
        return QStringLiteral("您没有导出数据的权限。");
    return commandRefusal(kind, Command::ExcelExport, context, record);
}

std::optional<ExcelTemplate> excelTemplate(const KindSpec &kind, int layout, const QString &picked)
{
    // Has to come before layouts.at(), which requires an index within the list.
    if (layout < 0 || layout >= kind.layouts.size())
        return std::nullopt;
    const OutputLayout &l = kind.layouts.at(layout);
    // An empty template name marks the custom layout. Its section is the file name, so
    // D:/t/offer.xlsx uses the section offer.xlsx, and it is filled with one line per row.
    if (l.excelTemplate.isEmpty()) {
        if (picked.isEmpty())
            return std::nullopt;
        return ExcelTemplate{picked, QFileInfo(picked).fileName(), false};
    }
    return ExcelTemplate{QDir(excel::excelTemplateFolder()).filePath(l.excelTemplate), l.excelSection, l.twoColumn};
}

std::optional<QString> pickedTemplateRefusal(const QString &file)
{
    // Goes by the extension, ignoring case: offer.XLSX is accepted, offer.xls gets the message.
    if (QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return QStringLiteral("“%1”不是.xlsx格式的工作簿。请先在电子表格程序中把它另存为.xlsx格式，再选用它作为模版。")
        .arg(QFileInfo(file).fileName());
}

QString xlsxTarget(const QString &chosen)
{
    const QFileInfo f(chosen);
    if (f.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return chosen;
    // completeBaseName() drops just the last extension, so offer.a.xls becomes offer.a.xlsx, while
    // a plain Q12 becomes Q12.xlsx in the same folder.
    const QString base = f.suffix().isEmpty() ? f.fileName() : f.completeBaseName();
    return f.dir().filePath(base + QStringLiteral(".xlsx"));
}

const QStringList &excelMainFields()
{
    // Built on the first call and kept, so the returned reference stays valid for callers.
    static const QStringList out = namesOf(kMain);
    return out;
}

const QStringList &excelCompanyFields()
{
    static const QStringList out = namesOf(kCompany);
    return out;
}

const QStringList &excelProductFields()
{
    static const QStringList out = namesOf(kProduct);
    return out;
}

const QStringList &excelTwoColumnFields()
{
    // All names of side 1 come first, then all of side 2, each side being kSide followed by
    // kSideTexts. With 22 and 5 entries, 公司货号1 is at index 0 and 公司货号2 at index 27.
    static const QStringList out = [] {
        QStringList l;
        for (const char *side : {"1", "2"}) {
            for (const ExcelField &f : kSide)
                l << name(f.name) + QLatin1String(side);
            for (const char *t : kSideTexts)
                l << name(t) + QLatin1String(side);
        }
        return l;
    }();
    return out;
}

QList<QVariantList> twoColumnRows(const KindSpec &kind, const QList<LineValues> &lines, const QString &metric,
                                  const ExcelVisibility &visibility)
{
    // 22 stored fields plus 5 texts make 27 cells a side and 54 a row.
    const int perSide = int(std::size(kSide) + std::size(kSideTexts));
    QList<QVariantList> rows;
    for (int i = 0; i < lines.size(); ++i) {
        const LineValues &line = lines.at(i);
        // An even index opens a row of null cells, so rows.last() exists from the first line on.
        // Three lines give two rows: index 2 fills cells 0 to 26 of the second, and cells 27 to 53
        // stay null.
        if (i % 2 == 0)
            rows.append(QVariantList(2 * perSide));
        // Taken after the append, which may move the list's elements; the reference must not be
        // kept beyond this pass.
        QVariantList &row = rows.last();
        const int base = (i % 2) * perSide;
        int at = base;
        for (const ExcelField &f : kSide) {
            const QString field = name(f.name);
            // An empty column stands for the measurement system. The lower-casing is needed
            // because LineValues keys are lower case: MOD is looked up as mod.
            QVariant v = *f.column ? line.value(columnOf(kind, f.column).toLower()) : QVariant(metric);
            row[at++] = hidden(field, visibility) ? QVariant() : v;
        }
        CatalogueSide side;
        side.item = line.value(QStringLiteral("gsitem")).toString().trimmed();
        side.metric = metric;
        side.gross = number(line.value(QStringLiteral("grsctn")));
        side.net = number(line.value(QStringLiteral("netctn")));
        side.length = number(line.value(QStringLiteral("length")));
        side.width = number(line.value(QStringLiteral("width")));
        side.height = number(line.value(QStringLiteral("height")));
        const CatalogueCells cells = catalogueCellTexts(side);
        // Five texts for the five names of kSideTexts; one more would run into the other side's
        // cells, or past the row's end on the right side.
        for (const QString &t : {cells.gross, cells.net, cells.volume, cells.size, cells.picture})
            row[at++] = t;
    }
    return rows;
}

ExcelExportResult exportToExcel(PrintHub &hub, const KindSpec &kind, const ExcelExportRequest &request,
                                ProgressSink *progress)
{
    ExcelExportResult result;
    // Trimmed once, so the header, lines, packages and pictures are all looked up by the same
    // value. Within this function the name hides the helper number().
    const QString number = request.number.trimmed();
    const Db db = hub.ExcelMain->db();
    DbError err;
    // Sets the error and returns the result with ok still false, so a failed query ends the export
    // before the template is touched.
    auto dbFailure = [&](const DbError &e) {
        result.error = excelDbError(e);
        return result;
    };
    ExcelFill fill;
    fill.tmpl = request.tmpl;
    fill.iniPath = request.iniPath;
    fill.target = request.target;
    fill.companyId = request.companyId;

    // Main: the header with its customer.
    hub.ExcelMain->setSql(QStringLiteral("select %1 from price p left outer join customer c on c.cust_id = p.cust_id"
                                         " where p.pricelist_id = :pricelist_id")
                              .arg(excelSelectList(kMain, *hub.ExcelMain)));
    hub.ExcelMain->setParam(QStringLiteral("pricelist_id"), number);
    if (!hub.ExcelMain->open(&err))
        return dbFailure(err);
    fill.mainFields = excelMainFields();
    fill.mainValues = excelRowValues(*hub.ExcelMain, fill.mainFields);

    // Product: one row per line, or two lines per row.
    QList<QVariantList> &rows = fill.rows;
    if (request.tmpl.twoColumn) {
        // Lines come in the header's chosen order here, while the one-line layout sorts by item.
        auto q = db.exec(lineOrderSql(request.paixv), {{QStringLiteral("pricelist_id"), number}}, &err);
        if (!q)
            return dbFailure(err);
        QList<LineValues> lines;
        while (q->next()) {
            LineValues line;
            const QSqlRecord rec = q->record();
            // Keys are lowered whatever case the driver reports, as twoColumnRows() looks them up
            // in lower case.
            for (int i = 0; i < rec.count(); ++i)
                line.insert(rec.fieldName(i).toLower(), q->value(i));
            lines << line;
        }
        // 包装描述 is the English package of the line's unit when the package list has it.
        auto packages = db.exec(QStringLiteral("select distinct p.package_e from package p inner join pricelst a"
                                               " on a.packunit = p.package_e where a.pricelist_id = :pricelist_id"),
                                {{QStringLiteral("pricelist_id"), number}}, &err);
        if (!packages)
            return dbFailure(err);
        // Folding makes the match ignore case: if the list yields Carton, a line with carton shows
        // Carton. A unit that is not found gives a null string, so its cell is empty. Entries
        // differing just by case share a key, and the last one read wins.
        QHash<QString, QString> known; // folded → as listed
        while (packages->next())
            known.insert(packages->value(0).toString().trimmed().toCaseFolded(), packages->value(0).toString().trimmed());
        // Replaces the stored unit and therefore has to run before twoColumnRows() copies the
        // values into cells.
        for (LineValues &line : lines)
            line.insert(QStringLiteral("packunit"),
                        known.value(line.value(QStringLiteral("packunit")).toString().trimmed().toCaseFolded()));
        rows = twoColumnRows(kind, lines, request.metric, request.visibility);
    } else {
        // The callback applies the kind's column swap and quotes the result as an identifier, so
        // the template names stay the same for all kinds.
        const QString columns = excelSelectList(kProduct, *hub.ExcelProduct,
                                                [&kind](const QString &c) { return sql::ident(columnOf(kind, c.toUtf8().constData())); });
        hub.ExcelProduct->setSql(QStringLiteral("select %1 from pricelst where pricelist_id = :pricelist_id order by item").arg(columns));
        hub.ExcelProduct->setParam(QStringLiteral("pricelist_id"), number);
        if (!hub.ExcelProduct->open(&err))
            return dbFailure(err);
        rows = excelProductRows(*hub.ExcelProduct, kProduct, request.metric,
                                [&request](const QString &field) { return hidden(field, request.visibility); });
    }
    // Must follow the same choice as the rows above, since names and cells are paired by position.
    fill.productFields = request.tmpl.twoColumn ? excelTwoColumnFields() : excelProductFields();
    // Pictures: the quotation's own, looked up by the code with every value bound.
    fill.codeFields = {QStringLiteral("公司货号"), QStringLiteral("公司货号1"), QStringLiteral("公司货号2")};
    // The %1 is deliberately still open in this text; the number goes in as a parameter through
    // photoParams.
    fill.photoSql = QStringLiteral("select gsitem, photo from pricephoto where pricelist_id = :pricelist_id and gsitem in (%1)");
    fill.photoParams = {{QStringLiteral("pricelist_id"), number}};
    return fillExcelTemplate(hub, fill, progress);
}

} // namespace kv::quotations
