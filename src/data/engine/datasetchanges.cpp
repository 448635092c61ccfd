/*
 * Keeps one running count that the signals of the watched datasets raise, and answers whether a
 * figure is out of date by comparing an earlier count with the present one.
 */
#include "data/engine/datasetchanges.h"

#include "data/engine/dataset.h"

#include <algorithm>

namespace kv {

void DatasetChanges::watch(const Dataset &ds)
{
    watchOne(ds);
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const FieldDef &f = ds.fieldDef(i);
        if (f.kind == FieldKind::Lookup && f.lookupSource)
            watchOne(*f.lookupSource);
    }
}

void DatasetChanges::watchOne(const Dataset &ds)
{
    // A destroyed dataset leaves a null pointer here, so a new one at the same address is still
    // connected.
    if (std::any_of(watched_.cbegin(), watched_.cend(), [&ds](const QPointer<const Dataset> &w) { return w == &ds; }))
        return;
    watched_.emplace_back(&ds);
    auto count = [this] { ++count_; };
    connect(&ds, &Dataset::opened, this, count);
    connect(&ds, &Dataset::closed, this, count);
    connect(&ds, &Dataset::rowsReset, this, count);
    connect(&ds, &Dataset::rowChanged, this, count);
    connect(&ds, &Dataset::rowsChanged, this, count);
    connect(&ds, &Dataset::rowInserted, this, count);
    connect(&ds, &Dataset::rowRemoved, this, count);
    // A dataset let go changes whatever was computed from it.
    connect(&ds, &QObject::destroyed, this, count);
}

bool DatasetChanges::changedSince(quint64 mark) const
{
    // Disabled controls make even a fresh mark stale. Destroyed datasets are skipped, as their end
    // was counted already.
    return mark != count_
        || std::any_of(watched_.cbegin(), watched_.cend(), [](const QPointer<const Dataset> &w) { return w && w->controlsDisabled(); });
}

} // namespace kv
