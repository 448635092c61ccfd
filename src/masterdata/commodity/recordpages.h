#pragma once
// The parts of the commodity record's pages that the editor (commodityedit.h) and the view
// (commodityview.h) share: the packing fields, the suppliers' price grid and the technical
// standard's two tabs. Each window binds them to its own datasets and adds its own commands.
#include "forms/form.h"

#include <functional>

class QTabWidget;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
}
namespace rtf {
class RichTextEditor;
}
} // namespace kv

namespace kv::commodity {

// Memos of a page full of fields take a few lines, so that the pictures and grids below keep
// their room.
void limitMemoHeights(QWidget *host);

// "包装及供货商价格": the packing fields of the commodity row; `onPackingButton` runs for the
// "..." of "包装描述".
QList<forms::FieldSpec> packingFields(std::function<void()> onPackingButton);

// The grid of the commodity's suppliers' prices (`othersupplier` rows with the supplier's
// name, phone, fax, e-mail and web address), read-only: the rows change in their own dialog.
forms::LineGrid *supplierPriceGrid(Dataset *suppliers, QWidget *parent);

// "技术标准": the standard and the remark as text ("文本格式") and the standard as rich text
// ("多媒体格式").
struct TechTabs {
    QTabWidget *tabs = nullptr;
    forms::Form *text = nullptr;
    rtf::RichTextEditor *pane = nullptr;
};
TechTabs techTabs(Dataset *commodity, QObject *owner, QWidget *parent);

} // namespace kv::commodity
