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

// Rows held in memory; the tests and simple callers fill it directly. Rows may be shared with
// other sources (setRows: nothing is copied), and columns added to them are held apart
// (addColumn, replaceColumn), so that a list made of another's rows adds a column without
// copying a row.
class MemoryDataSource : public DataSource {
public:
    MemoryDataSource() = default;
    explicit MemoryDataSource(const QStringList &fields);
    void setFields(const QStringList &fields);
    // A further name of field `field`: it reads that field's values (nothing is copied) and
    // is listed after the fields. A name the source has already reads `field` from then on.
    void addAlias(const QString &name, int field);
    void addRow(const QVariantList &values);       // values in field order
    void addRow(const QVariantMap &values);        // values by field name
    // The rows, shared with `rows`: values in field order, or with `places` field i is value
    // places[i] of a row (-1: none), a field without its value reading nulls[i]. A row
    // shorter than the fields reads null past its end.
    void setRows(const QList<QVariantList> &rows, const QList<int> &places = {}, const QVariantList &nulls = {});
    // A further field whose values are held apart, one per row (a row past their end reads
    // null); its index. A name the source has already reads this field from then on.
    int addColumn(const QString &name, QVariantList values);
    // Every name that reads field `field` reads `values` instead (held apart as addColumn
    // holds them); the rows are not touched.
    void replaceColumn(int field, QVariantList values);
    void clear()
    {
        rows_.clear();
        places_.clear();
        nulls_.clear();
    }

    int rowCount() const override { return int(rows_.size()); }
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override { return at(row, field); }
    // The value by reference: an invalid value for a row or field out of range.
    const QVariant &at(int row, int field) const;
    QStringList fieldNames() const override { return fields_ + aliases_; }

private:
    QStringList fields_, aliases_;
    QHash<QString, int> index_;
    QList<QVariantList> rows_;
    QList<int> places_;
    QVariantList nulls_;
    // Fields fields_.size() + i, held apart.
    std::vector<QVariantList> columns_;
};

} // namespace kv::report
