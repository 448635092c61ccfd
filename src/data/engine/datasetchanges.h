#pragma once
// Counts the changes that datasets tell of their rows, so that a figure computed from the rows
// can be kept while nothing it was computed from changed:
//
//   DatasetChanges changes;
//   changes.watch(lines); // and the datasets that its lookup fields read from
//   const quint64 mark = changes.mark();
//   … sum the rows …
//   later: if (changes.changedSince(mark)) → sum again
//
// Every change a dataset tells counts: rows read again, filtered or sorted (opened, closed,
// rowsReset), a row's values (rowChanged, rowsChanged), rows added or removed. A dataset whose
// controls are disabled tells its changes only when they are enabled again: meanwhile every
// mark counts as changed. Values that a calculated-fields rule sets are not told (they are
// computed from the values that are).
#include <QObject>
#include <QPointer>

#include <vector>

namespace kv {

class Dataset;

class DatasetChanges : public QObject {
public:
    explicit DatasetChanges(QObject *parent = nullptr) : QObject(parent) {}
    // Counts the changes of `ds` and of the datasets that its lookup fields read from.
    void watch(const Dataset &ds);
    quint64 mark() const { return count_; }
    bool changedSince(quint64 mark) const;

private:
    void watchOne(const Dataset &ds);
    quint64 count_ = 0;
    std::vector<QPointer<const Dataset>> watched_;
};

} // namespace kv
