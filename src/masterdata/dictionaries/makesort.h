#pragma once
// `MakeSort`: sorting a grid by a click on a column title. Each grid keeps its own sort state
// (a SortToggle): the first click on a column sorts it descending, each further click on the
// same column reverses it; another grid or another column starts again with descending.
#include <QHash>
#include <QString>
#include <Qt>

class QTableView;

namespace kv {

class Dataset;
class DatasetModel;

class SortToggle {
public:
    // The direction of the next sort of `field`, remembered for the click after.
    Qt::SortOrder next(const QString &field);

private:
    QHash<QString, Qt::SortOrder> last_; // lower-case field → direction of its last sort
};

// Sorts `ds` by `field` in the next direction of `grid` for that field; returns that direction.
Qt::SortOrder MakeSort(Dataset &ds, const QString &field, SortToggle &grid);

// Sorts `view` (over `model`) through MakeSort when a column title is clicked, with a sort
// state of its own; the view's own sorting is switched off.
void installMakeSort(QTableView *view, DatasetModel *model);

} // namespace kv
