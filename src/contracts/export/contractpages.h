#pragma once
// Two pages of the export contract editor that look beyond the contract's own lines:
// "备货数量" (each export line beside what purchase contracts have bought for it) and
// "供货厂商" (the purchase lines that serve the contract). Purchase lines serve an export
// line through their `wxht` (the export contract) and `xvhao` (the export line's own number),
// with the same item and customer item.
//
//   stocking = new Dataset(db, "adoBeihuo", this);
//   prepareStocking(*stocking);
//   openStocking(*stocking, number, &err);
//   pages->addTab(buildStockingPage(pages, stocking), "备货数量");
#include <QString>
#include <QVariant>

class QWidget;

namespace kv {
class Dataset;
struct DbError;
namespace forms {
class LineGrid;
}
}

namespace kv::contracts {

// What is still to buy of an export line: its quantity less the quantity bought (none
// bought counts as 0).
double shortage(const QVariant &quantity, const QVariant &bought);

// The stocking query of one contract (parameter :cntr_id): gsitem, khitem, order_id,
// quantity, qty (bought, null when nothing), commodity, by line number.
QString stockingSql();
// Declares the stocking dataset: read-only, its query, the shortage `qty1`, the formats.
void prepareStocking(Dataset &stocking);
// Opens the stocking of contract `number`.
bool openStocking(Dataset &stocking, const QString &number, DbError *err);

// The purchase lines that serve contract `number` (its `wxht`), by supplier and line number:
// gsitem, khitem, gcitem, quantity, unit_c (the Chinese name of the line's unit), ps_id and
// supplier (the factory's name).
QString supplierLinesSql();
void prepareSupplierLines(Dataset &lines);
bool openSupplierLines(Dataset &lines, const QString &number, DbError *err);

// The pages: read-only grids with their sums. The supplier page's column `supplier` hides
// with the line grid's "供货厂商" (the rights' hidden columns).
forms::LineGrid *buildStockingPage(QWidget *parent, Dataset *stocking);
forms::LineGrid *buildSupplierPage(QWidget *parent, Dataset *purchaseLines);

} // namespace kv::contracts
