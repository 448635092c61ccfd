/*
 * Looks up cells by row and field number, with a name index deciding which number a name reads.
 * Numbers below fields_.size() lie in the rows, found through places_ when that is set; higher
 * numbers are columns held apart. Names are folded to lower case in index_. setFields drops
 * aliases and added columns but leaves the rows, so it has to come before addAlias and addColumn.
 */
#include "platform/report/reportdata.h"

namespace kv::report {

MemoryDataSource::MemoryDataSource(const QStringList &fields) { setFields(fields); }

void MemoryDataSource::setFields(const QStringList &fields)
{
    fields_ = fields;
    aliases_.clear();
    index_.clear();
    columns_.clear();
    for (int i = 0; i < fields.size(); ++i)
        index_.insert(fields[i].toLower(), i);
}

void MemoryDataSource::addAlias(const QString &name, int field)
{
    if (field < 0 || field >= int(fields_.size() + columns_.size()))
        return;
    const QString key = name.toLower();
    // Listed only when new, so that fieldNames does not give it twice.
    if (!index_.contains(key))
        aliases_ << name;
    index_.insert(key, field);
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

void MemoryDataSource::setRows(const QList<QVariantList> &rows, const QList<int> &places, const QVariantList &nulls)
{
    rows_ = rows;
    places_ = places;
    nulls_ = nulls;
}

int MemoryDataSource::addColumn(const QString &name, QVariantList values)
{
    const int field = int(fields_.size() + columns_.size());
    columns_.push_back(std::move(values));
    addAlias(name, field);
    return field;
}

// Only the name index changes: with 3 fields and no columns yet, new values for field 1 become
// field 3, and the names of field 1 now point there. A field number looked up earlier still reads
// the old values.
void MemoryDataSource::replaceColumn(int field, QVariantList values)
{
    const int apart = int(fields_.size() + columns_.size());
    if (field < 0 || field >= apart)
        return;
    columns_.push_back(std::move(values));
    for (auto it = index_.begin(); it != index_.end(); ++it)
        if (*it == field)
            *it = apart;
}

int MemoryDataSource::fieldIndex(const QString &name) const
{
    return index_.value(name.toLower(), -1);
}

const QVariant &MemoryDataSource::at(int row, int field) const
{
    // Static, so that the reference returned for a missing cell stays valid.
    static const QVariant none;
    if (row < 0 || row >= rowCount() || field < 0)
        return none;
    if (field < fields_.size()) {
        const QVariantList &r = rows_.at(row);
        if (places_.isEmpty())
            return field < r.size() ? r.at(field) : none;
        if (field >= places_.size())
            return none;
        const int slot = places_.at(field);
        if (slot >= 0 && slot < r.size())
            return r.at(slot);
        return field < nulls_.size() ? nulls_.at(field) : none;
    }
    const size_t apart = size_t(field - fields_.size());
    if (apart >= columns_.size())
        return none;
    const QVariantList &c = columns_[apart];
    return row < c.size() ? c.at(row) : none;
}

} // namespace kv::report
