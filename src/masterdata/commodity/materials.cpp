/*
 * Turns a material search into a bound select, merges worksheet rows into an open dataset in
 * memory, and words the outcome. The merge first indexes the codes already held; a sheet row then
 * moves to the matching record or appends one, has its fields set and is posted. Rows posted
 * before a cancel stay in the dataset, so the caller decides what becomes of them. The returned
 * counts and bad row numbers feed the closing message.
 */
#include "masterdata/commodity/materials.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/engine/progresssink.h"
#include "platform/excel/excelcell.h"
#include "platform/excel/workbook.h"

#include <QHash>

namespace kv::commodity {

BoundQuery materialQuery(int databaseKind, MaterialSearch by, const QString &text)
{
    const QString t = text.trimmed();
    if (by == MaterialSearch::All || t.isEmpty())
        return {QStringLiteral("select * from material order by dm"), {}};
    const QString column = by == MaterialSearch::ByCode ? QStringLiteral("dm") : QStringLiteral("item");
    return {QStringLiteral("select * from material where ") + sql::likeNoCase(databaseKind, column, QStringLiteral("text"))
                + QStringLiteral(" order by dm"),
            {{QStringLiteral("text"), QStringLiteral("%") + sql::likeLiteral(t) + QStringLiteral("%")}}};
}

namespace {
// Both held and imported codes pass through here, so " AB1 " and "ab1" meet under the same key
// "ab1".
QString codeKey(const QString &code) { return code.trimmed().toLower(); }
}

MaterialImport importMaterialRows(Dataset &materials, const excel::Sheet &sheet, int lastRow, ProgressSink *progress)
{
    MaterialImport r;
    const int dm = materials.fieldIndex(QStringLiteral("dm"));
    QHash<QString, int> rowOf;
    const int held = materials.recordCount();
    for (int i = 0; i < held; ++i)
        rowOf.insert(codeKey(materials.valueAt(i, dm).toString()), i);
    // Row 2 is step 1: with lastRow 10 the sink is told 9 steps, with 0 or 1 it is told 0 and the
    // loop below does not run.
    if (progress)
        progress->start(QStringLiteral("正在导入材料…"), std::max(0, lastRow - 1));
    materials.disableControls();
    for (int row = 2; row <= lastRow; ++row) {
        // Leaving by break, not return, lets the controls be enabled again and the sink be
        // finished.
        if (progress && !progress->step(row - 1)) {
            r.cancelled = true;
            break;
        }
        const QString code = excel::cellText(sheet.cell(row, 1)).trimmed();
        if (code.isEmpty())
            continue;
        ++r.rows;
        const auto found = rowOf.constFind(codeKey(code));
        if (found != rowOf.cend()) {
            materials.moveTo(*found);
            ++r.updated;
        } else {
            materials.append();
            // Indexed at once, so a code repeated further down the sheet updates this new row: it
            // then counts once as added and once as updated.
            rowOf.insert(codeKey(code), materials.recordCount() - 1);
            ++r.added;
        }
        materials.setValue(QStringLiteral("dm"), code);
        materials.setValue(QStringLiteral("item"), excel::cellText(sheet.cell(row, 2)));
        materials.setValue(QStringLiteral("unit"), excel::cellText(sheet.cell(row, 3)));
        const excel::Cell &priceCell = sheet.cell(row, 4);
        const std::optional<double> price = excel::cellNumber(priceCell);
        // A blank price cell clears the stored price and still takes the category; text such as
        // "abc" skips both.
        if (price || excel::cellText(priceCell).trimmed().isEmpty()) {
            materials.setValue(QStringLiteral("unitprice"), price ? QVariant(*price) : QVariant());
            materials.setValue(QStringLiteral("category"), excel::cellText(sheet.cell(row, 5)));
        } else {
            r.badPrices << row;
        }
        materials.post();
    }
    materials.enableControls();
    if (progress)
        progress->finish();
    return r;
}

QString materialImportText(const MaterialImport &result)
{
    QString text = QStringLiteral("导入完成");
    if (!result.badPrices.isEmpty()) {
        QStringList rows;
        for (int r : result.badPrices)
            rows << QString::number(r);
        text += QStringLiteral("\n第 %1 行的单价不是数字，这些行的单价和材料类别未导入。").arg(rows.join(QStringLiteral("、")));
    }
    return text;
}

} // namespace kv::commodity
