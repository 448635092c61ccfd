#pragma once
// A table model over a dataset for QTableView grids: one column per visible field, display
// formats applied, edits go through the dataset's field rules, the view's current row follows
// the dataset's current row.
//
// The model shows the rows that the dataset has read so far (rowCount()) and reads on as the
// view scrolls towards the end (canFetchMore()/fetchMore(), as Qt's views ask). Code that
// needs every row asks the dataset (recordCount(), fetchAll()), not rowCount().
#include "data/engine/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace kv {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *ds, QObject *parent = nullptr);

    // The fields shown, in order (default: every field of the open dataset).
    void setColumns(const QStringList &fields);
    QStringList columns() const { return columns_; }
    Dataset *dataset() const { return ds_; }
    void setEditable(bool editable) { editable_ = editable; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Sum of a numeric column over the visible rows (grid footers): Dataset::columnSum.
    double columnSum(const QString &field) const;

signals:
    // A typed value the dataset refused (no number, or outside its column's range), with the
    // sentence that says why; the value shown stays the field's.
    void valueRefused(const QString &message);

private:
    int fieldOf(int column) const;
    void rebuildColumns();

    QPointer<Dataset> ds_;
    QStringList columns_;
    bool explicitColumns_ = false;
    std::vector<int> fieldIdx_;
    bool editable_ = true;
    int rows_ = 0; // rows shown; changes only between the begin/end notifications
};

} // namespace kv
