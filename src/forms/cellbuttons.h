#pragma once
// Button columns of a grid: every cell of a chosen column shows a small "…" button at its right
// edge (the cell's value beside it). A click on the button, or Space or Enter on the cell that
// has the focus, runs the column's handler with the cell's row and the column's field. The
// buttons run whether or not the grid is editable; a button cell is never edited in place.
//
//   auto *buttons = forms::CellButtons::install(view, [model](int c) { return model->columns().value(c); });
//   buttons->addColumn(QStringLiteral("已付货款"), [](int row, const QString &field) { … });
//
// Columns are named by their field, so the buttons follow the columns when the grid's columns
// are set again, hidden or moved. `rowOf` maps a view index to the row the handler is given
// (a grouped view maps its data rows to the dataset's; -1 for a row that shows no button).
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

namespace kv::forms {

class CellButtons : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Handler = std::function<void(int row, const QString &field)>;
    using FieldOf = std::function<QString(int column)>;
    using RowOf = std::function<int(const QModelIndex &index)>;

    // Puts the buttons on `view` (which owns them); the cells keep the view's own delegate for
    // their value. Null `rowOf`: the index's row.
    static CellButtons *install(QAbstractItemView *view, FieldOf fieldOf, RowOf rowOf = {});
    // The buttons of `view` (null when none are installed).
    static CellButtons *of(const QAbstractItemView *view);

    // Shows a button in every cell of the column of `field` (lower and upper case alike).
    void addColumn(const QString &field, Handler handler);
    bool hasButton(const QModelIndex &index) const;
    // Runs the handler of the cell; false when the cell shows no button.
    bool press(const QModelIndex &index);
    // The button within a cell's rectangle (in the viewport's coordinates when the cell's are).
    static QRect buttonRect(const QRect &cell);
    // The delegate goes on the columns that show buttons; again whenever the model's columns change.
    void refresh();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CellButtons(QAbstractItemView *view, FieldOf fieldOf, RowOf rowOf);
    QString fieldAt(int column) const;
    void watchModel();

    QAbstractItemView *view_;
    QPointer<QAbstractItemDelegate> base_; // paints the value beside the button
    FieldOf fieldOf_;
    RowOf rowOf_;
    QHash<QString, Handler> handlers_; // lower-case field → handler
    QPointer<QAbstractItemModel> watched_;
};

} // namespace kv::forms
