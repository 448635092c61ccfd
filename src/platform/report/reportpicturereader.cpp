/*
 * Puts picture references in place of the picture lengths found in a data source's rows, by field
 * indexes that refresh() looks up and value() then uses.
 */
#include "platform/report/reportpicturereader.h"

namespace kv::report {

QVariant pictureRef(const std::shared_ptr<PictureReader> &reader, const QString &table, const QStringList &keyColumns,
                    const QVariantList &key, const QString &column)
{
    return QVariant::fromValue(PictureRef{reader, table, keyColumns, key, column});
}

PictureRows::PictureRows(std::shared_ptr<DataSource> rows, Pictures pictures) : rows_(std::move(rows)), p_(std::move(pictures))
{
    refresh();
}

void PictureRows::refresh()
{
    rows_->refresh();
    keys_.clear();
    columns_.clear();
    for (const QString &f : p_.keyFields)
        keys_ << rows_->fieldIndex(f);
    // A column missing from the rows gets no entry, so value() never makes a reference for it.
    for (const QString &c : p_.columns)
        if (const int f = rows_->fieldIndex(c); f >= 0)
            columns_.insert(f, c);
}

QVariant PictureRows::value(int row, int field) const
{
    const QVariant v = rows_->value(row, field);
    const auto column = columns_.constFind(field);
    if (column == columns_.constEnd())
        return v;
    // The field holds a length here: null, 0 or less means no picture.
    if (v.isNull() || v.toLongLong() <= 0)
        return {};
    QVariantList key;
    for (int k : keys_)
        key << rows_->value(row, k);
    return pictureRef(p_.reader, p_.table, p_.keyColumns, key, column.value());
}

} // namespace kv::report
