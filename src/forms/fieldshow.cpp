/*
 * Picks captions by measure, and follows one field of a dataset's current row: each signal
 * re-reads the field, and a changed value goes through the rule to the callback.
 */
#include "forms/fieldshow.h"

#include "data/engine/dataset.h"

namespace kv::forms {

QString MeasureCaptions::of(Measure m) const
{
    switch (m) {
    case Measure::Weight: return weight;
    case Measure::Length: return length;
    case Measure::Volume: return volume;
    case Measure::None: break;
    }
    return {};
}

MeasureFollower::MeasureFollower(Dataset *source, const QString &field, MeasureRule rule, Apply apply, QObject *parent)
    : QObject(parent), source_(source), field_(field), rule_(std::move(rule)), apply_(std::move(apply))
{
    if (source) {
        connect(source, &Dataset::rowChanged, this, &MeasureFollower::follow);
        connect(source, &Dataset::currentChanged, this, &MeasureFollower::follow);
        connect(source, &Dataset::rowsReset, this, &MeasureFollower::follow);
        connect(source, &Dataset::opened, this, &MeasureFollower::follow);
    }
    // The callback already runs during construction, so whatever it uses must exist by then.
    applyNow();
}

void MeasureFollower::applyNow()
{
    // Forgetting the last value makes follow() apply the rule even when the field is unchanged.
    shown_.reset();
    follow();
}

void MeasureFollower::follow()
{
    const bool hasRow = source_ && source_->isOpen() && !source_->isEmpty();
    const QString system = hasRow ? source_->str(field_) : QString();
    if (shown_ && *shown_ == system)
        return;
    // Stored before the callback, so a signal it raises with the same value ends at the check
    // above.
    shown_ = system;
    if (rule_ && apply_)
        apply_(rule_(system));
}

} // namespace kv::forms
