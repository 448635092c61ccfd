#pragma once
// The material list (table `material`) without windows: the search of TfrmMaterial and the
// import of a workbook of the fixed layout (one material per row from row 2: A code `dm`,
// B name `item`, C unit, D unit price, E category).
#include "data/engine/boundquery.h"
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kv {
class Dataset;
class ProgressSink;
namespace excel {
class Sheet;
}
}

namespace kv::commodity {

enum class MaterialSearch { ByCode, ByName, All };

// The select of the list: the materials whose code or name contains `text`, ignoring letter
// case, the text taken literally (% and _ are no wildcards); all for MaterialSearch::All or an
// empty text. The text is bound.
BoundQuery materialQuery(int databaseKind, MaterialSearch by, const QString &text);

struct MaterialImport {
    int rows = 0;          // rows read
    int added = 0;
    int updated = 0;
    QList<int> badPrices;  // rows whose price was no number (price and category left as they were)
    bool cancelled = false;
};
// Reads rows 2 to `lastRow` of `sheet` into the open list `materials` (in memory; the caller
// writes it in one batch, or drops it when cancelled): a row whose code matches a material's,
// ignoring case and blanks, updates it; another row appends one. Code, name and unit are set
// from A to C; a price that is no number leaves the price and the category as they were (empty
// on a new material) and names the row in `badPrices`. An empty code is skipped. `progress`
// sees each row and may cancel.
MaterialImport importMaterialRows(Dataset &materials, const excel::Sheet &sheet, int lastRow, ProgressSink *progress);

// The message at the end of an import: "导入完成" and the rows whose price was not taken.
QString materialImportText(const MaterialImport &result);

} // namespace kv::commodity
