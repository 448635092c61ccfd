#pragma once
// The delegate of a column-map grid (字段名, 对应列号) of the Excel import windows: the
// captions are read-only, the column letters one or two letters, stored in upper case (an
// emptied cell stores nothing).
#include <QStyledItemDelegate>

namespace kv::forms {

class ColumnLettersDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

} // namespace kv::forms
