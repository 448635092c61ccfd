/*
 * Limits what can be typed into a column-letter cell and normalises it on the way to the model, so
 * "ab" is stored as "AB".
 */
#include "forms/columnletters.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kv::forms {

QWidget *ColumnLettersDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Without an editor the view cannot open column 0 for typing.
    if (index.column() == 0)
        return nullptr;
    auto *e = new QLineEdit(parent);
    // Zero letters must stay acceptable, or a cell could not be emptied. The editor owns the
    // validator.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]{0,2}")), e));
    e->setAccessibleName(QStringLiteral("对应列号"));
    return e;
}

void ColumnLettersDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The cast relies on createEditor() making nothing but QLineEdit.
    const QString letters = static_cast<QLineEdit *>(editor)->text().trimmed().toUpper();
    model->setData(index, letters.isEmpty() ? QVariant() : QVariant(letters));
}

} // namespace kv::forms
