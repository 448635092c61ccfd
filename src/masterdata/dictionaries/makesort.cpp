/*
 * Sorts a dataset when a grid's column title is clicked, alternating the direction column by
 * column. The click handler finds the field behind the section, MakeSort asks the grid's
 * SortToggle for the next direction and gives the dataset a sort text, and the returned order sets
 * the header arrow. The toggle belongs to the view, so grids never share a direction.
 */
#include "masterdata/dictionaries/makesort.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"

#include <QHeaderView>
#include <QTableView>

namespace kv {

Qt::SortOrder SortToggle::next(const QString &field)
{
    // Lower-casing makes "Price" and "price" share one entry.
    const QString key = field.toLower();
    const auto it = last_.constFind(key);
    // Only a remembered descending turns to ascending, so one column runs DESC, ASC, DESC. Columns
    // keep their own memory: clicking A, B, A sorts A DESC, B DESC, A ASC.
    const Qt::SortOrder order = it != last_.constEnd() && *it == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    last_.insert(key, order);
    return order;
}

Qt::SortOrder MakeSort(Dataset &ds, const QString &field, SortToggle &grid)
{
    const Qt::SortOrder order = grid.next(field);
    // The space before the direction is part of the text: field "price" becomes "price DESC".
    ds.setSort(field + (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    return order;
}

namespace {

// Ties the toggle's lifetime to a QObject parent, so it is deleted with the view.
class SortState : public QObject {
public:
    using QObject::QObject;
    SortToggle toggle;
};

} // namespace

void installMakeSort(QTableView *view, DatasetModel *model)
{
    // With the view's own sorting on, setting the arrow below would make the view sort a second
    // time. This call also hides the arrow, so it has to stand before setSortIndicatorShown.
    view->setSortingEnabled(false);
    QHeaderView *header = view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    auto *state = new SortState(view);
    // The view is the connection's context, which ends the connection with it. The model is
    // captured as a plain pointer and must live as long as the view can be clicked.
    QObject::connect(header, &QHeaderView::sectionClicked, view, [state, header, model](int section) {
        Dataset *ds = model->dataset();
        // value() gives an empty name for a section outside the column list, and such a click is
        // ignored.
        const QString field = model->columns().value(section);
        if (!ds || field.isEmpty())
            return;
        // The arrow shows the order MakeSort really applied.
        header->setSortIndicator(section, MakeSort(*ds, field, state->toggle));
    });
}

} // namespace kv
