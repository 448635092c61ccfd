#pragma once
// The grids of shipping-mark rows (a partner's default marks in `custmark`, a contract's in
// `cntrmark`): 行号, 文字描述, 对应数据 (one of the fourteen data items a mark line may show).
// Every row of a grid is of one kind (`leibie` 1 to 4): a row appended takes it, and leaving
// the 行号 column gives it to the row being typed, so rows typed straight into the grid carry
// their kind too.
#include <QStringList>

class QWidget;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
}
}

namespace kv::partners {

// The fourteen data items, in the order offered.
const QStringList &markItems();
// A grid over `marks`, all of kind `leibie`, named `caption` for screen readers.
forms::LineGrid *makeMarkGrid(Dataset *marks, int leibie, const QString &caption, QWidget *parent);
// Appends a row of kind `leibie` numbered after the rows held, with `link` (the owner's key
// field and value) set; posted, pending with the owner's record.
bool appendMarkRow(Dataset &marks, int leibie, const QString &linkField, const QVariant &link);

} // namespace kv::partners
