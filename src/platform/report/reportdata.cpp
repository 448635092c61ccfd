#include "platform/report/reportdata.h"

namespace kv::report {

MemoryDataSource::MemoryDataSource(const QStringList &fields) { setFields(fields); }

void MemoryDataSource::setFields(const QStringList &fields)
{
    fields_ = fields;
    aliases_.clear();
    index_.clear();
    for (int i = 0; i < fields.size(); ++i)
        index_.insert(fields[i].toLower(), i);
}

void MemoryDataSource::addAlias(const QString &name, int field)
{
    if (field < 0 || field >= fields_.size())
        return;
    aliases_ << name;
    index_.insert(name.toLower(), field);
}

void MemoryDataSource::addRow(const QVariantList &values)
{
    QVariantList row = values;
    while (row.size() < fields_.size())
        row.append(QVariant());
    rows_.push_back(row);
}

void MemoryDataSource::addRow(const QVariantMap &values)
{
    QVariantList row;
    row.reserve(fields_.size());
    for (const QString &f : fields_)
        row.append(values.value(f));
    rows_.push_back(row);
}

int MemoryDataSource::fieldIndex(const QString &name) const
{
    return index_.value(name.toLower(), -1);
}

QVariant MemoryDataSource::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fields_.size())
        return {};
    return rows_[size_t(row)].at(field);
}

} // namespace kv::report
