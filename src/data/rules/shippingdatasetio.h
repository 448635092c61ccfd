#pragma once
// Small helpers that the rule installers of documents, costs, payments and warehouse share:
// reading figures from a dataset row and writing results back, empty kept apart from 0.
#include "data/engine/dataset.h"
#include "data/rules/numeric.h"

#include <QDate>
#include <QVariant>
#include <initializer_list>

namespace kv::rules::io {

inline num::Real real(const Dataset &ds, const QString &field) { return ds.num(field); }
inline num::Opt opt(const Dataset &ds, const QString &field)
{
    const auto v = ds.optNum(field);
    return v ? num::Opt(*v) : std::nullopt;
}
inline QVariant variant(const num::Opt &x) { return x ? QVariant(num::toStored(*x)) : QVariant(); }
inline QVariant variant(num::Real x) { return QVariant(num::toStored(x)); }

// Calculated field: the value, or empty.
inline void calc(Dataset &ds, const QString &field, const num::Opt &x) { ds.setCalc(field, variant(x)); }
// Data field set with its rules, only when the rule produced a value (else it keeps its own).
inline void setIf(Dataset &ds, const QString &field, const num::Opt &x)
{
    if (x)
        ds.setValue(field, num::toStored(*x));
}
// Declares the calculated fields a rule fills unless the dataset already has them.
inline void declare(Dataset &ds, std::initializer_list<const char *> names,
                    FieldType type = FieldType::Double)
{
    for (const char *n : names) {
        const QString name = QString::fromUtf8(n);
        if (!ds.hasField(name))
            ds.addCalculatedField(name, type);
    }
}
// Runs one rule for several fields.
inline void onChanges(Dataset &ds, std::initializer_list<const char *> fields, const Dataset::Rule &rule)
{
    for (const char *f : fields)
        ds.onChange(QString::fromUtf8(f), rule);
}

// Carries a figure into the current row of a linked dataset of the same record (`key` equal
// on both rows, without regard to case), only when it differs: two rules that carry a figure
// back and forth stop after one round.
inline void carry(const Dataset &from, const QString &fromField, Dataset *to, const QString &toField,
                  const QString &key = QStringLiteral("invoice_id"))
{
    if (!to || !to->isOpen() || to->recNo() < 0 || from.recNo() < 0 || !to->hasField(toField))
        return;
    if (to->str(key).compare(from.str(key), Qt::CaseInsensitive) != 0)
        return;
    const QVariant v = from.value(fromField), now = to->value(toField);
    if (v.isNull() == now.isNull() && (v.isNull() || v.toDouble() == now.toDouble()))
        return;
    to->setValue(toField, v);
}

} // namespace kv::rules::io
