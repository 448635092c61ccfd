#include "linesources/excellines.h"

#include "data/engine/dataset.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/utils.h"
#include "platform/excel/workbook.h"

#include <QRegularExpression>

namespace kv::linesources {

namespace {

namespace K = rules::DocKind;

bool shipping(int kind) { return kind == K::ShippingA || kind == K::ShippingB; }

// The line field of each slot, in the map's row order; for shipping documents the fields they
// take instead ("-" skips the slot, "a+b" fills two fields from the one cell).
struct Slot {
    const char *field;
    const char *shipping;
};
constexpr Slot kSlots[kExcelSlots] = {
    {"gsitem", "gsitem"},         {"khitem", "客户货号"},       {"order_id", "order_id"},   {"commodity", "commodity"},
    {"description", "description"}, {"quantity", "quantity"},   {"unit", "unit"},           {"unitprice", "unitprice"},
    {"amount", "amount"},         {"gcitem", "-"},              {"description_c", "description_c+commodity_c"},
    {"commodity_c", "中文品名描述"}, {"inner", "-"},             {"outer", "-"},             {"qtyctn", "qtyctn"},
    {"grsctn", "grsctn"},         {"netctn", "netctn"},         {"length", "length"},       {"width", "width"},
    {"height", "height"},         {"color", "color"},           {"报关单价", "报关单价"},   {"yjcgdj", "yjcgdj"},
    {"packunit", "packunit"},
};

// A cell as the value of a field of `type`; nullopt when it cannot be converted. An empty
// cell leaves the field empty.
std::optional<QVariant> convert(const excel::Cell &cell, FieldType type)
{
    if (cell.isEmpty())
        return QVariant();
    switch (type) {
    case FieldType::Integer:
    case FieldType::Double:
        if (const auto n = excel::cellNumber(cell))
            return QVariant(*n);
        return std::nullopt;
    case FieldType::Date:
    case FieldType::DateTime:
        if (const auto d = excel::cellDate(cell))
            return QVariant(*d);
        return std::nullopt;
    case FieldType::Bool:
        if (const auto n = excel::cellNumber(cell))
            return QVariant(*n != 0);
        return std::nullopt;
    case FieldType::Blob:
        return std::nullopt;
    case FieldType::String:
    case FieldType::Unknown:
        break;
    }
    return QVariant(excel::cellText(cell));
}

// One row's field values, in slot order, and its log lines.
struct RowValues {
    QList<std::pair<QString, QVariant>> values;
};

// The fields of each slot resolved once against the lines dataset: their index and type, or
// none when the dataset has not the field (then each of its cells is logged as an error).
struct ResolvedSlot {
    int column = 0;
    QStringList fields;
    QList<FieldType> types;
    bool missing = false;
};

QList<ResolvedSlot> resolveSlots(const Dataset &lines, int documentKind, const QList<int> &columns)
{
    QList<ResolvedSlot> out;
    for (int s = 0; s < kExcelSlots && s < columns.size(); ++s) {
        if (columns.at(s) <= 0)
            continue;
        const QStringList fields = excelSlotFields(s, documentKind);
        if (fields.isEmpty())
            continue;
        ResolvedSlot r;
        r.column = columns.at(s);
        for (const QString &f : fields) {
            const int i = lines.fieldIndex(f);
            if (i < 0) {
                r.missing = true;
                continue;
            }
            r.fields << f;
            r.types << lines.fieldDef(i).type;
        }
        out.append(r);
    }
    return out;
}

QString cellLog(int row, int col, bool ok)
{
    return QStringLiteral("EXCEL中第%1行第%2列%3").arg(row).arg(col).arg(ok ? QStringLiteral("OK.") : QStringLiteral("错误."));
}

} // namespace

bool takesExcelLines(int documentKind)
{
    switch (documentKind) {
    case K::Quotation:
    case K::ExportContract:
    case K::PurchaseContract:
    case K::ImportContract:
    case K::SalesContract:
    case K::FactoryOrder:
    case K::Proforma:
    case K::ProcessingContract:
    case K::ShippingA:
    case K::ShippingB:
        return true;
    default:
        return false;
    }
}

int excelMapColumn(const QString &letters)
{
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{1,2}$"));
    const QString l = letters.trimmed();
    return twoLetters.match(l).hasMatch() ? excel::columnNumber(l.toUpper()) : 0;
}

std::optional<QList<int>> readExcelColumns(const Db &db, DbError *err)
{
    auto q = db.exec(QStringLiteral("select lihao from excel order by id"), {}, err);
    if (!q)
        return std::nullopt;
    QList<int> out;
    while (out.size() < kExcelSlots && q->next())
        out << excelMapColumn(q->value(0).toString());
    while (out.size() < kExcelSlots)
        out << 0;
    return out;
}

QStringList excelSlotFields(int slot, int documentKind)
{
    if (slot < 0 || slot >= kExcelSlots)
        return {};
    const QString f = QString::fromUtf8(shipping(documentKind) ? kSlots[slot].shipping : kSlots[slot].field);
    if (f == QStringLiteral("-"))
        return {};
    // Quotation lines keep their quantity in MOD.
    if (f == QStringLiteral("quantity"))
        return {quantityField(documentKind == K::Quotation ? LineKind::Quotation : LineKind::Contract)};
    return f.split(QLatin1Char('+'));
}

ExcelLinesOutcome importExcelLines(LineTarget &target, const excel::Sheet &sheet, const QList<int> &columns, int firstRow,
                                   int lastRow, const ExcelProgress &progress)
{
    ExcelLinesOutcome out;
    if (!takesExcelLines(target.documentKind())) {
        out.message = QStringLiteral("这种单据不能从EXCEL导入明细。");
        return out;
    }
    if (const auto refused = exportRefusal(target)) {
        out.message = *refused;
        return out;
    }
    Dataset &lines = *target.lines();
    const QList<ResolvedSlot> mapped = resolveSlots(lines, target.documentKind(), columns);
    // First every row is read and converted (this is what takes long, and a cancel stops
    // it); only then are the lines appended, all of them.
    QList<RowValues> rows;
    const int total = lastRow - firstRow + 1;
    for (int r = firstRow; r <= lastRow; ++r) {
        RowValues row;
        for (const ResolvedSlot &s : mapped) {
            const excel::Cell &cell = sheet.cell(r, s.column);
            bool ok = !s.missing;
            for (int i = 0; i < s.fields.size(); ++i) {
                const auto v = convert(cell, s.types.at(i));
                if (!v) {
                    ok = false;
                    continue;
                }
                if (!v->isNull())
                    row.values.append({s.fields.at(i), *v});
            }
            out.log << cellLog(r, s.column, ok);
        }
        rows.append(std::move(row));
        if (progress && !progress(r - firstRow + 1, total) && r < lastRow) {
            out.cancelled = true;
            out.log.clear();
            return out;
        }
    }
    const LineKind kind = target.kind();
    const QString keyField = documentKeyField(kind);
    const QString documentNo = target.document().key;
    DbError err;
    double item = rules::nextLineNumber(lines.db(), kind, documentNo, &lines, &err);
    // The cells are the line: no catalogue fill; the contract's total summed once at the end.
    ImportingRows importing(lines);
    rules::ContractTotalHeld held(lines);
    Dataset::ControlsDisabled quiet(lines);
    for (const RowValues &row : rows) {
        lines.append();
        for (const auto &[field, value] : row.values)
            lines.setValue(field, value);
        if (!documentNo.isEmpty() && lines.fieldIndex(keyField) >= 0)
            lines.setValue(keyField, documentNo);
        lines.setValue(QStringLiteral("item"), item++);
        if (!lines.post(&err)) {
            lines.cancel();
            out.message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
            break;
        }
        ++out.lines;
    }
    out.log << QStringLiteral("导入完成.");
    return out;
}

} // namespace kv::linesources
