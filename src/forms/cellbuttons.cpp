/*
 * A delegate set on single columns draws a small button beside the value, and the same object
 * filters the view's events for the keyboard. refresh() matches each column's field against the
 * registered handlers and puts the delegate on or takes it off. Clicks arrive through
 * editorEvent() and keys through eventFilter(); both end in press(), which looks the handler up
 * again by field. Value painting, size and editing go to the view's earlier delegate while it
 * exists.
 */
#include "forms/cellbuttons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace kv::forms {

namespace {

// Keeps the buttons of a view findable from the view.
const char *const kProperty = "kvCellButtons";

} // namespace

// base_ is read before this delegate goes on a column, so it is the view-wide delegate. The view
// is the parent and deletes this object.
CellButtons::CellButtons(QAbstractItemView *view, FieldOf fieldOf, RowOf rowOf)
    : QStyledItemDelegate(view), view_(view), base_(view->itemDelegate()), fieldOf_(std::move(fieldOf)), rowOf_(std::move(rowOf))
{
    // Stored as QObject * because of() reads the property back as exactly that type before
    // casting.
    view->setProperty(kProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    view->installEventFilter(this);
    watchModel();
}

CellButtons *CellButtons::install(QAbstractItemView *view, FieldOf fieldOf, RowOf rowOf)
{
    // On a repeated call the new fieldOf and rowOf are dropped; the first pair stays in force.
    if (CellButtons *existing = of(view))
        return existing;
    return new CellButtons(view, std::move(fieldOf), std::move(rowOf));
}

CellButtons *CellButtons::of(const QAbstractItemView *view)
{
    return view ? qobject_cast<CellButtons *>(view->property(kProperty).value<QObject *>()) : nullptr;
}

void CellButtons::addColumn(const QString &field, Handler handler)
{
    // Adding the same field again, in whatever case, replaces its handler.
    handlers_.insert(field.toLower(), std::move(handler));
    refresh();
}

QString CellButtons::fieldAt(int column) const { return fieldOf_ ? fieldOf_(column).toLower() : QString(); }

void CellButtons::watchModel()
{
    QAbstractItemModel *model = view_->model();
    // Returning for an unchanged model keeps refresh() from adding a second set of connections on
    // every call.
    if (model == watched_)
        return;
    if (watched_)
        disconnect(watched_, nullptr, this, nullptr);
    watched_ = model;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &CellButtons::refresh);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CellButtons::refresh);
    connect(model, &QAbstractItemModel::columnsInserted, this, &CellButtons::refresh);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &CellButtons::refresh);
    connect(model, &QAbstractItemModel::columnsMoved, this, &CellButtons::refresh);
    // A model may name its new columns after inserting them.
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
        if (o == Qt::Horizontal)
            refresh();
    });
}

void CellButtons::refresh()
{
    // Nothing here signals that the view was given another model; it is noticed at the next
    // refresh().
    watchModel();
    const QAbstractItemModel *model = view_->model();
    const int columns = model ? model->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        // When a button field moves from column 2 to column 4, column 2 gets a null delegate and
        // falls back to the view's own, while column 4 gets this one. Another delegate on a column
        // without a button is left alone.
        const bool button = handlers_.contains(fieldAt(c));
        if (button && view_->itemDelegateForColumn(c) != this)
            view_->setItemDelegateForColumn(c, this);
        else if (!button && view_->itemDelegateForColumn(c) == this)
            view_->setItemDelegateForColumn(c, nullptr);
    }
}

bool CellButtons::hasButton(const QModelIndex &index) const
{
    if (!index.isValid() || !handlers_.contains(fieldAt(index.column())))
        return false;
    return !rowOf_ || rowOf_(index) >= 0;
}

bool CellButtons::press(const QModelIndex &index)
{
    if (!hasButton(index))
        return false;
    // The handler receives the field as fieldOf_ spells it; only the lookup is in lower case.
    const QString field = fieldOf_(index.column());
    const Handler handler = handlers_.value(field.toLower()); // a copy: the handler may rebuild the grid
    const int row = rowOf_ ? rowOf_(index) : index.row();
    // An empty handler still counts as pressed, so the click or key is consumed.
    if (handler)
        handler(row, field);
    return true;
}

QRect CellButtons::buttonRect(const QRect &cell)
{
    // QRect::right() is the last pixel inside. A cell at x 0 to 99 gives w = 18 and a button from
    // 82 to 98, leaving pixel 99 free; a cell 20 wide gives w = 10, so the value keeps half.
    const int w = std::min(18, cell.width() / 2);
    return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
}

void CellButtons::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!hasButton(index)) {
        base_ ? base_->paint(painter, option, index) : QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The value beside the button, so that a right-aligned amount stays whole.
    const QRect button = buttonRect(option.rect);
    QStyleOptionViewItem value = option;
    value.rect.setRight(button.left() - 1);
    base_ ? base_->paint(painter, value, index) : QStyledItemDelegate::paint(painter, value, index);
    QStyleOptionButton b;
    b.rect = button;
    b.text = QStringLiteral("…");
    // The button greys out together with a disabled cell.
    b.state = QStyle::State_Raised | (option.state & QStyle::State_Enabled);
    const QWidget *w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, painter, w);
}

QSize CellButtons::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = base_ ? base_->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    // Matches the widest strip that buttonRect() takes, so a column sized to its contents has room
    // for value and button.
    if (hasButton(index))
        s.rwidth() += 18;
    return s;
}

QWidget *CellButtons::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A button cell is worked through its button.
    if (hasButton(index))
        return nullptr;
    return base_ ? base_->createEditor(parent, option, index) : QStyledItemDelegate::createEditor(parent, option, index);
}

bool CellButtons::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    const auto type = event->type();
    if (hasButton(index) && (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())) {
            // The release runs the button; the second click of a double click is its own.
            if (type == QEvent::MouseButtonRelease)
                press(index);
            return true;
        }
    }
    return base_ ? base_->editorEvent(event, model, option, index) : QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CellButtons::eventFilter(QObject *watched, QEvent *event)
{
    // The keys reach the view itself only while no cell editor is open (that takes them).
    if (watched != view_)
        return QStyledItemDelegate::eventFilter(watched, event); // an editor of a cell without a button
    // The view's own events must not reach the base filter, which treats the watched widget as an
    // open editor and would swallow keys such as Tab.
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        // True for no modifier or the keypad one alone, which the keypad's Enter carries; Ctrl or
        // Shift makes the two sides differ.
        const bool plain = (ke->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier;
        // press() comes last, so it runs for these keys only. Where the current cell has no button
        // it returns false and the key goes on to the view.
        if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && press(view_->currentIndex()))
            return true;
    }
    return false;
}

} // namespace kv::forms
