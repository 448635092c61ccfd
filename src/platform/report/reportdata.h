#pragma once
// Data that a report reads: named data links, each bound to a data source of rows whose
// fields are addressed by name. A source may be a dataset of the data layer (see
// printing/reportdatasetsource.h) or rows held in memory.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kv::report {

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    virtual int fieldIndex(const QString &name) const = 0; // -1 when unknown; case-insensitive
    virtual QVariant value(int row, int field) const = 0;  // blobs come as QByteArray
    virtual QStringList fieldNames() const = 0;
    // Called before the rows of detail links are read for this row, so that a source whose
    // details follow its current row (a master dataset) can move there.
    virtual void setCurrentRow(int row) { Q_UNUSED(row); }
    // Called when the engine starts reading the source; a detail source that a master
    // reopens may have changed its rows.
    virtual void refresh() {}
};

// Rows held in memory; the tests and simple callers fill it directly.
class MemoryDataSource : public DataSource {
public:
    MemoryDataSource() = default;
    explicit MemoryDataSource(const QStringList &fields);
    void setFields(const QStringList &fields);
    // A further name of field `field`: it reads that field's values (nothing is copied) and
    // is listed after the fields.
    void addAlias(const QString &name, int field);
    void addRow(const QVariantList &values);       // values in field order
    void addRow(const QVariantMap &values);        // values by field name
    void clear() { rows_.clear(); }

    int rowCount() const override { return int(rows_.size()); }
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override;
    QStringList fieldNames() const override { return fields_ + aliases_; }

private:
    QStringList fields_, aliases_;
    QHash<QString, int> index_;
    std::vector<QVariantList> rows_;
};

} // namespace kv::report
