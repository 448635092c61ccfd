/*
 * Routes a clipboard command by the kind of widget that has the focus. Line edits are tried first,
 * then rich and plain text edits, and last the parents are walked up to an item view; the first
 * match alone decides the result. Text fields run the command through their own slots, while a
 * cell goes through its model.
 */
#include "forms/clipboard.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kv::forms {

namespace {

// A template because the three edit classes share these slots by name but not through a common
// base. True means the command was handed over, even if the field had nothing to do.
template <class Edit>
bool onText(Edit *e, ClipboardCommand command)
{
    switch (command) {
    case ClipboardCommand::Cut: e->cut(); break;
    case ClipboardCommand::Copy: e->copy(); break;
    case ClipboardCommand::Paste: e->paste(); break;
    case ClipboardCommand::Undo: e->undo(); break;
    }
    return true;
}

// A combo that is not editable yields null here, so the search goes on. The spin box's own
// accessor is protected, hence the child lookup.
QLineEdit *lineEditOf(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e;
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->lineEdit();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        return s->findChild<QLineEdit *>();
    return nullptr;
}

bool onCell(QAbstractItemView *view, ClipboardCommand command)
{
    const QModelIndex cell = view->currentIndex();
    if (!cell.isValid() || command == ClipboardCommand::Undo)
        return false;
    // The text is copied before anything is emptied, since the cell is its only source.
    if (command != ClipboardCommand::Paste)
        QApplication::clipboard()->setText(cell.data(Qt::DisplayRole).toString());
    if (command == ClipboardCommand::Copy)
        return true;
    QAbstractItemModel *model = view->model();
    if (!(model->flags(cell) & Qt::ItemIsEditable) || view->editTriggers() == QAbstractItemView::NoEditTriggers)
        return false;
    // Cut stores an invalid QVariant, not an empty string.
    const QVariant value = command == ClipboardCommand::Paste ? QVariant(QApplication::clipboard()->text()) : QVariant();
    return model->setData(cell, value, Qt::EditRole);
}

} // namespace

bool runClipboardCommand(QWidget *focus, ClipboardCommand command)
{
    if (!focus)
        return false;
    if (QLineEdit *e = lineEditOf(focus))
        return onText(e, command);
    if (auto *t = qobject_cast<QTextEdit *>(focus))
        return onText(t, command);
    if (auto *t = qobject_cast<QPlainTextEdit *>(focus))
        return onText(t, command);
    // A grid: the focus is on its view or the view's viewport.
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(w))
            return onCell(view, command);
    return false;
}

} // namespace kv::forms
