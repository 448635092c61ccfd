/*
 * Presents a dataset to Qt views while holding no values itself: cells are read from the dataset
 * on request, through a table that maps view columns to field indexes. Signals of the dataset
 * drive the row notifications, and the model keeps its own row count so that views see the old
 * number until a begin call has been made. Edits and sorting go the other way, into the dataset,
 * and the model emits no data or layout change for them itself.
 */
#include "data/engine/datasetmodel.h"

#include "platform/gridoutput/gridoutput.h"

#include <typeinfo>

namespace kv {

DatasetModel::DatasetModel(Dataset *ds, QObject *parent) : QAbstractTableModel(parent), ds_(ds)
{
    // The fields may differ after a reset, so columns and row count are both taken anew inside it.
    connect(ds, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        rebuildColumns();
        rows_ = ds_ ? ds_->fetchedCount() : 0;
        endResetModel();
    });
    connect(ds, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(ds, &Dataset::rowsChanged, this, [this](int first, int last) {
        // The range is cut to the rows shown: with 10 rows, 8 to 14 becomes 8 to 9. With no rows,
        // last is -1 and nothing is emitted.
        last = std::min(last, rowCount() - 1);
        if (first >= 0 && first <= last)
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
    connect(ds, &Dataset::rowInserted, this, [this](int row) {
        // The dataset may hold the new row already, but Qt expects rowCount() to grow only after
        // this call, hence the separate counter.
        beginInsertRows({}, row, row);
        ++rows_;
        endInsertRows();
    });
    connect(ds, &Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --rows_;
        endRemoveRows();
    });
    connect(ds, &Dataset::rowsFetched, this, [this](int first, int last) {
        beginInsertRows({}, first, last);
        // Both ends are inclusive: rows 100 to 149 add 50.
        rows_ += last - first + 1;
        endInsertRows();
    });
    // A dataset that was open before the model existed may send no reset, so its present state is
    // read here.
    rebuildColumns();
    rows_ = ds ? ds->fetchedCount() : 0;
}

void DatasetModel::setColumns(const QStringList &fields)
{
    beginResetModel();
    columns_ = fields;
    // An empty list returns to showing all fields of the dataset.
    explicitColumns_ = !fields.isEmpty();
    rebuildColumns();
    rows_ = ds_ ? ds_->fetchedCount() : 0;
    endResetModel();
}

void DatasetModel::rebuildColumns()
{
    if (!explicitColumns_)
        columns_ = ds_ ? ds_->fieldNames() : QStringList();
    // Stays parallel to columns_: a name the dataset lacks keeps its place with -1, so later
    // columns do not shift.
    fieldIdx_.clear();
    for (const QString &c : columns_)
        fieldIdx_.push_back(ds_ ? ds_->fieldIndex(c) : -1);
}

int DatasetModel::fieldOf(int column) const
{
    // An invalid index has column -1 and so ends up here as "no field", which callers check.
    return column >= 0 && column < int(fieldIdx_.size()) ? fieldIdx_[size_t(column)] : -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !ds_ ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    const int f = fieldOf(index.column());
    if (!ds_ || f < 0)
        return {};
    const FieldDef &def = ds_->fieldDef(f);
    switch (role) {
    case Qt::DisplayRole: {
        if (def.type == FieldType::Blob)
            return {};
        return formatValue(ds_->valueAt(index.row(), f), def.displayFormat);
    }
    case Qt::EditRole:
        return ds_->valueAt(index.row(), f);
    case Qt::TextAlignmentRole:
        if (def.type == FieldType::Double || def.type == FieldType::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case gridout::DisplayFormatRole:
        return def.displayFormat;
    // Compares the exact class, so a subclass gets the empty answer even if it overrides nothing.
    case gridout::ShowsTextValueRole:
        // formatValue shows a text as it is; a subclass may show another text for it.
        if (typeid(*this) == typeid(DatasetModel))
            return QVariant::fromValue(quintptr(static_cast<const QAbstractItemModel *>(this)));
        return {};

    case Qt::CheckStateRole:
        if (def.type == FieldType::Bool)
            return ds_->valueAt(index.row(), f).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int f = fieldOf(index.column());
    if (!ds_ || f < 0 || !editable_)
        return false;
    // setValue() takes no row and writes to the current one, so the dataset must stand on the
    // edited row first.
    if (!ds_->moveTo(index.row()))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    if (!ds_->setValue(ds_->fieldDef(f).name, v)) {
        emit valueRefused(ds_->lastError().message);
        return false;
    }
    return true;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    const int f = fieldOf(section);
    // A column without a field is headed by the name it was asked for; a section out of range
    // gives an empty text.
    if (!ds_ || f < 0)
        return columns_.value(section);
    const FieldDef &def = ds_->fieldDef(f);
    return def.caption.isEmpty() ? def.name : def.caption;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const int f = fieldOf(index.column());
    if (!ds_ || f < 0)
        return fl;
    const FieldDef &def = ds_->fieldDef(f);
    // Lookup fields and others not of the Data kind stay uneditable even when the model and
    // dataset allow edits.
    if (editable_ && !ds_->isReadOnly() && !def.readOnly && def.kind == FieldKind::Data) {
        fl |= Qt::ItemIsEditable;
        if (def.type == FieldType::Bool)
            fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}

void DatasetModel::sort(int column, Qt::SortOrder order)
{
    const int f = fieldOf(column);
    if (!ds_ || f < 0)
        return;
    // Descending order on a field named qty gives "qty DESC"; ascending gives the bare name.
    ds_->setSort(ds_->fieldDef(f).name + (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString()));
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && ds_ && ds_->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && ds_)
        ds_->fetchMore(); // the rows come through rowsFetched
}

double DatasetModel::columnSum(const QString &field) const
{
    return ds_ ? ds_->columnSum(field) : 0;
}

} // namespace kv

#include "moc_datasetmodel.cpp"
