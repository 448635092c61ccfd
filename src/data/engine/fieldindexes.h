#pragma once
// The indexes of a fixed list of fields of a dataset, found by name once per set of fields
// (Dataset::fieldsStamp: every open makes them anew) instead of at every read: for rules that
// read or set many fields of every row, such as a line's price build-up.
//
//   enum { Length, Width, Height };
//   const FieldIndexes names{{"length", "width", "height"}};   // kept with the rule
//   const std::vector<int> &f = names.of(lines);
//   lines.num(f[Length]) …                                      // -1: no such field, reads empty
//
// One FieldIndexes serves one dataset at a time: given another, it finds the names again.
#include "data/engine/dataset.h"

#include <QStringList>
#include <vector>

namespace kv {

class FieldIndexes {
public:
    explicit FieldIndexes(QStringList names) : names_(std::move(names)) {}
    // The index of each name in `ds` (Dataset::fieldIndex, -1 where it has none), in the order
    // of the names; valid until the next call with another dataset or set of fields.
    const std::vector<int> &of(const Dataset &ds) const
    {
        if (stamp_ == 0 || ds.fieldsStamp() != stamp_) {
            indexes_.clear();
            for (const QString &n : names_)
                indexes_.push_back(ds.fieldIndex(n));
            stamp_ = ds.fieldsStamp();
        }
        return indexes_;
    }
    const QStringList &names() const { return names_; }

private:
    QStringList names_;
    mutable quint64 stamp_ = 0;
    mutable std::vector<int> indexes_;
};

} // namespace kv
